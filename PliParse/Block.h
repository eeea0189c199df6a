#pragma once
// The block structure of the statement parser: the groups open while
// statements are parsed (program block, PACKAGE, PROCEDURE, BEGIN, DO,
// SELECT), END matching, the scoped state restored when a group is left
// (block and procedure stacks, label and parameter tables, DEFAULT rules,
// diagnostic scopes), label and entry declarations, prelude declarations and
// the generated temporaries "_0", "_1", ...
//
// An END closes groups by throwing EndInfo; the statement loop of every open
// group catches it, completes its node and either consumes it (its group is
// the target) or throws it on. The common END, read by the statement loop of
// the one group it closes, is handed back to that loop without throwing
// (BodyStatement): the frames between do nothing else on either path.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <vector>

class CNode;
class CpliCompound;
class CSequence;
class NodeRef;
class PliAttr;
class CpliEnd;
class CpliExpr;
class CpliIdentifier;
class CpliStatement;
class CpliVarDeclare;

// Thrown (by value) when an END closes groups: the outermost group closed and
// where the END keyword stands.
struct EndInfo {
    NodeRef* target = nullptr;
    Pos where;
};

// The innermost open CpliBlock / CpliProcedure, or null.
PLIPARSE_API NodeRef* CurrentBlock();
PLIPARSE_API NodeRef* CurrentProcedureBlock();

// Opens a group whose node is held by `block` (a CpliCompound): a block
// becomes a sub-block of the current block first. `token` is the PROCEDURE
// keyword for a procedure (checked only), null otherwise.
PLIPARSE_API void OpenBlock(NodeRef* block, CSequence* labels, const lex* token);
PLIPARSE_API void EnterBlock(NodeRef* block, CSequence* labels);

// Leaves the groups `end` closes (all groups up to the one its label names,
// else the innermost; `end` null: the innermost) and returns their nodes'
// references, outermost first; 5709 when there is nothing to close.
PLIPARSE_API std::vector<NodeRef*> LeaveBlocks(CpliEnd* end, const Pos& where);
// Leaves them, places `end` in the outermost group and a generated END in
// every inner one, then throws EndInfo. Returns without throwing when `end`
// is null or nothing was closed, and when `bodyStatement` (the END is the
// statement a group's loop reads, see BodyStatement) and that group alone
// was closed: the loop then learns it from TakeClosedBody.
PLIPARSE_API void CloseBlocks(CpliEnd* end, const Pos& where, bool bodyStatement = false);

// The statement loop of a group offers the statement it reads next; the
// statement reader takes the offer first thing (null when the reader was
// not called by a group's loop) and marks where the statement starts, after
// its prefixes, for as long as it reads it.
PLIPARSE_API void OfferBodyStatement(CpliCompound* compound);
PLIPARSE_API CpliCompound* TakeBodyStatementOffer();
class PLIPARSE_API BodyStatement {
public:
    BodyStatement(CpliCompound* compound, int start);
    ~BodyStatement();
    BodyStatement(const BodyStatement&) = delete;
    BodyStatement& operator=(const BodyStatement&) = delete;
    // An END closed the group without throwing: the statement is done.
    bool ClosedByEnd() const;

private:
    CpliCompound* compound_;
    CpliCompound* savedCompound_;
    int savedStart_;
};
// True when the END keyword at token `position` starts the marked statement.
PLIPARSE_API bool IsBodyStatementStart(int position);
// True once, after an END closed `compound` without throwing.
PLIPARSE_API bool TakeClosedBody(CpliCompound* compound);

// Declares a statement's labels in the current block (installed as the label
// declarer of AttachLabelMarks).
PLIPARSE_API void DeclareLabels(CpliStatement* statement, CSequence* labels);
// Declares the labels of a PROCEDURE or ENTRY statement as entry constants of
// `entry`; condition prefixes go to the procedure.
PLIPARSE_API void DeclareEntryLabels(NodeRef* entry, PliAttr& attributes, CSequence* labels, NodeRef* procedure,
                                     NodeRef* block);
// Parameters of the group just opened; IsParameterName asks that group only.
PLIPARSE_API void RegisterParameters(CSequence* parameters);
PLIPARSE_API bool IsParameterName(const String& name);

// DECLARE statements read between the prelude's markers.
PLIPARSE_API void AddPreludeDeclaration(CNode* statement);
PLIPARSE_API bool IsPreludeDeclaration(const CNode* statement);

// Appends to `statements` a generated DECLARE of a new temporary and the
// generated assignment of `source` to it; the DECLARE gets `labels`. Out: the
// temporary's identifier and declaration.
PLIPARSE_API void MakeTemporary(CpliExpr* source, CSequence& statements, CSequence* labels, NodeRef* prosynthesis,
                                CpliIdentifier*& identifier, CpliVarDeclare*& declaration);

// Empties the stacks, tables and prelude set (a new parse starts); the
// temporary counter runs on.
PLIPARSE_API void ResetBlocks();
