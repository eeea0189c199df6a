#pragma once
// The functions every generator shares: node tests, the keyword lexemes handed
// to the writers, the placeholder comment, the dominant column of a sequence
// and the prosynthesis marks of a pass.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/Helpers.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

class CNode;
class CSequence;
class NodeRef;
class CpliNode;
class CpliExpr;
class CpliExec;
class CpliEntryConstructor;
class CpliBuiltinSubroutine;

// Node attributes the generators test (they never set them).
inline constexpr int kImplicitAttribute = 4;
inline constexpr int kSyntheticAttribute = 6;
inline constexpr int kOmittedAttribute = 7;
inline constexpr int kEmbeddedGeneratedAttribute = 3;

VAZ_API bool IsOmittedNode(const CNode* node);
VAZ_API bool IsSyntheticNode(const CNode* node);
VAZ_API bool IsImplicitNode(const CNode* node);
VAZ_API bool IsEmbeddedGenerated(const CNode* node);

// The class mark of the embedded-SQL model's include node (the member of
// EXEC SQL INCLUDE, CSQLFileName): an EXEC whose body holds such a node has no
// text of its own, the included member stands for it.
VAZ_API int SqlStatementMark();
// EXEC SQL INCLUDE: the body holds the SQL model's include node; the
// writers write its members in its place.
bool IsExecInclude(CpliExec& exec);

// True for null and for a sequence whose entries all hold no node or an empty
// sequence (recursively); false for any other node.
VAZ_API bool IsEmptySequence(const CNode* node);

// The node as a sequence, or null when it is none (or null).
VAZ_API CSequence* AsSequence(CNode* node);

// A sequence entry's node through the checked casts (null for an empty entry).
VAZ_API CpliNode* RefToCpliNode(NodeRef* entry);
VAZ_API CpliExpr* RefToCpliExpr(NodeRef* entry);
// What a CALL statement's text names: a call written without parentheses
// and arguments (`CALL P;`, which name resolution makes a call of P) is its
// entry alone, as CALL reads it and as the source wrote it.
VAZ_API CpliExpr* CalledAsWritten(CNode* call);

// The token a writer receives for a keyword: kind 18, the text, the record's
// positions and id. Present and changed are not read.
VAZ_API lex MakeKeywordLex(const KeyLex& key, const String& text);
// The record of a keyword written at the node's own place: the node's start
// and end, the start's file as id, present and changed set.
VAZ_API KeyLex NodeKeyLex(const CNode& node);
// The spelling of a keyword that has a short form, as the source wrote it:
// `shortForm` when the mark spans exactly its length on one line, else
// `full` (also for a keyword the source did not write).
VAZ_API const char16_t* WrittenSpelling(const KeyLex& key, const char16_t* full, const char16_t* shortForm);

// Whether the source wrote the keyword `later` in front of `earlier` (both
// present, in one file): options a statement takes in any order are
// written in the source's order (`DO I = 1 BY 2 TO 5`).
VAZ_API bool WrittenBefore(const KeyLex& later, const KeyLex& earlier);

// "/* " + message 5301 + "*/": written for what a generator cannot write.
VAZ_API String PlaceholderComment();
// "/* " + message 5302 + " */": written for a type taken from an expression,
// which has no attribute text of its own.
VAZ_API String ExpressionTypeComment();

// True when one of the seven option keywords of an entry is present.
VAZ_API bool HasEntryOptions(const CpliEntryConstructor* entry);

// The start column most items of the sequence share, -1 when there is none
// or no pass is running (see DominantColumnPass).
VAZ_API int DominantColumn(const CSequence* sequence);

// The counting map of DominantColumn exists while one of these lives: the
// program generator makes one for its pass.
class VAZ_API DominantColumnPass {
public:
    DominantColumnPass();
    ~DominantColumnPass();
    DominantColumnPass(const DominantColumnPass&) = delete;
    DominantColumnPass& operator=(const DominantColumnPass&) = delete;

    // A program's text is being written (its marks were reset at its start).
    static bool Running();

private:
    bool owner_ = false;  // a pass inside a pass keeps the outer map
};

// While the descriptors of a GENERIC alternative (WHEN) are written: such a
// descriptor selects by the attributes it names, so a precision the source
// left to its default stays unwritten (`WHEN (FIXED)` is not `WHEN (FIXED (5))`).
class VAZ_API GenericDescriptorScope {
public:
    GenericDescriptorScope();
    ~GenericDescriptorScope();
    GenericDescriptorScope(const GenericDescriptorScope&) = delete;
    GenericDescriptorScope& operator=(const GenericDescriptorScope&) = delete;

    static bool Inside();
};

// The prosynthesis mark of a pass: a prosynthesis written in this pass
// (text or header) holds it and writes nothing more until it is reset.
inline constexpr int kWrittenMark = 555;
VAZ_API bool WrittenInThisPass(const CpliNode& prosynthesis);
VAZ_API void MarkWrittenInThisPass(CpliNode& prosynthesis);

// Clears the marks of the prosyntheses of the node and of every statement
// below it, so that the next pass writes them again. Null does nothing.
VAZ_API void ResetProsyntheses(CNode* node);
// Empties the prosynthesis reference of the node and of its direct sons
// (those statements are written from their own members from then on), and
// resets the marks further down.
VAZ_API void DropProsyntheses(CNode* node);

// Texts of coded members, empty for a code outside their table (a restored
// tree is not trusted): the builtin subroutine's name, the varying kind of
// INITIAL TO, the organization of a file; the keyword of a string kind (null
// outside the table).
VAZ_API String BuiltinSubroutineName(const CpliBuiltinSubroutine& call);
VAZ_API String InitialToName(int initialto);
VAZ_API const char16_t* StringKindName(int kind);
VAZ_API String OrganizationName(int organization);
