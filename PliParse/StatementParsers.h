#pragma once
// The statement parsers the dispatcher routes to, and the readers they share
// across statement families.
//
// Simple statements: (parser, keyword token already read) -> the node (a
// CpliStatement, or a parser-made CpliDo group where a statement is split) or
// null after a message. Block-level statements: (parser, enclosing
// statements, labels or null, keyword token) -> accepted.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/NodeArena.h"

class CSequence;
class NodeRef;
class PliAttr;
class PliParser;
class CpliBound;
class CpliCondition;
class CpliDimension;
class CpliEntry;
class CpliFactorisedDeclare;
class CpliStatement;

// Simple statements ---------------------------------------------------------
PLIPARSE_API CpliStatement* EatAllocate(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatFree(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatCall(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatDefault(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatDefine(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatAttach(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatDetach(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatDelay(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatDisplay(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatExit(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatFetch(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatRelease(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatWait(PliParser& parser, const lex& keyword);  // both WAIT forms
PLIPARSE_API CpliStatement* EatGoto(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatSignal(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatRevert(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatResignal(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatStop(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatLeave(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatIterate(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatReturn(PliParser& parser, const lex& keyword);
// Record I/O: the statement starts at the keyword.
PLIPARSE_API CpliStatement* EatRead(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatWrite(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatRewrite(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatLocate(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatDelete(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatUnlock(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatFlush(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatPut(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatGet(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatFormat(PliParser& parser, const lex& keyword);

// Block-level statements ----------------------------------------------------
PLIPARSE_API bool EatBegin(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatProcedure(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatEntry(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatPackage(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatDeclare(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatDoGroup(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatSelectGroup(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatIf(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatOn(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatOpen(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
PLIPARSE_API bool EatClose(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
// EXEC: the marker tokens of the EXEC fiber, host expressions, a CpliExec.
PLIPARSE_API bool EatExec(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);

// Shared readers ------------------------------------------------------------
// A condition of a condition prefix (NO forms allowed).
PLIPARSE_API CpliCondition* EatPrefixCondition(PliParser& parser);
// The iteration part of a DO statement (also repetitive data and format
// items): a sequence of CpliDoHeader, or null.
PLIPARSE_API CSequence* EatDoSpecifications(PliParser& parser, const lex& keyword);
// Data lists and format lists of stream I/O and FORMAT.
PLIPARSE_API CSequence* EatDataList(PliParser& parser);
PLIPARSE_API CSequence* EatFormatList(PliParser& parser);

// The flat lists of declared names and their CpliElementaryDeclare nodes are
// working objects of a declaration: while one of these lives (innermost
// wins), they are made in its own arena, released with it, instead of the
// program's. Nothing of the finished tree may point to them.
class PLIPARSE_API DeclaredNamesArena {
public:
    DeclaredNamesArena();
    ~DeclaredNamesArena();
    DeclaredNamesArena(const DeclaredNamesArena&) = delete;
    DeclaredNamesArena& operator=(const DeclaredNamesArena&) = delete;

    const NodeArena& Arena() const { return arena_; }

private:
    NodeArena arena_;
    NodeArena* previous_;
};
// An empty flat list of declared names, made where the names are.
PLIPARSE_API CSequence* NewNameList();

// Declaration items and descriptors: every name read is appended to `flat`
// as one CpliElementaryDeclare; the result holds the items as written
// (factored ones included), never null for EatDescriptor.
PLIPARSE_API CSequence* EatDescriptor(PliParser& parser, bool descriptorMode, CSequence& flat);
PLIPARSE_API CpliFactorisedDeclare* EatDeclarationItem(PliParser& parser, bool descriptorMode, CSequence& flat);
// The descriptor lists inside ENTRY( ), GENERIC( ) and WHEN( ), up to but
// not including ")"; null on failure.
PLIPARSE_API CSequence* EatEntryDescriptors(PliParser& parser, CSequence& flat);
PLIPARSE_API CSequence* EatGenericDescriptors(PliParser& parser, CSequence& flat);
PLIPARSE_API CSequence* EatWhenDescriptors(PliParser& parser, CSequence& flat);
// Nests a flat sequence of declarations by their levels into structures and
// returns the top-level declarations.
PLIPARSE_API CSequence* EatDeclareItems(CSequence* flat);
// One bound pair (lower ":" upper, or an upper bound with lower 1).
PLIPARSE_API CpliDimension* EatDimensionItem(PliParser& parser);
// One bound: an expression or "*", with an optional REFER (expression).
PLIPARSE_API CpliBound* EatBound(PliParser& parser);
// The optional parameter list of PROCEDURE and ENTRY.
PLIPARSE_API bool EatEntryParameters(PliParser& parser, PliAttr& attributes, CpliEntry* entry);
