#pragma once
// Untouched statements under a layout-keeping writer: a statement that no
// user or rule changed comes out as its source text, whatever the analysis
// passes (name resolution, typing) replaced inside it. Only the marks a
// change leaves count as a touch: a changed keyword that stands in the
// source, a synthesized node that stands on source text, an omitted node, a
// nested statement (its own turn decides for it).
#include "VAZ/Common/Export.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/FileCoordinate.h"

#include <optional>

class CNode;
class CpliEntry;
class CpliPackage;
class CpliProcedure;
class CpliStatement;
class KeyLex;

// While a program is written, what a rules run changing it changed counts
// as a change (Invalidator::ChangesOfRun): nodes it made or marked and
// keywords cut from their tokens. A run's untouched statements are copied
// like any others. Scopes nest; the writers run on one thread.
class VAZ_API RunChangesScope {
public:
    explicit RunChangesScope(const CNode* program);
    ~RunChangesScope();
    RunChangesScope(const RunChangesScope&) = delete;
    RunChangesScope& operator=(const RunChangesScope&) = delete;

private:
    const Invalidator::RunChanges* outer_;
};

// A mark the parser made without source text (the standard file of PUT and
// GET): an empty extent, its start one column past its stop.
VAZ_API bool IsEmptyExtentMark(const KeyLex& key);

// A node a rules run made while it changes the program (a folded literal).
VAZ_API bool MadeByTheRun(const CNode& node);

// Whether a declaration's name mark says it was renamed: flagged changed
// where the source wrote the name. The name of a declaration the parser made
// from a name's use (an undeclared SYSIN, the standard file of a GET) stands
// nowhere or at an empty extent and reads as changed: that is no rename.
VAZ_API bool MarksARename(const KeyLex& name);

struct StatementSource {
    FileCoordinate start;  // the first label or condition prefix, else the statement
    FileCoordinate stop;   // the ";"
};

// The source a statement stands on, in one file; none without a position.
VAZ_API std::optional<StatementSource> SourceOfStatement(CpliStatement& statement);
// True when nothing in the statement (nested statements aside, which make it
// a compound one and never untouched) carries the mark of a change.
VAZ_API bool IsUntouchedSimpleStatement(CpliStatement& statement);
// An IF or ON statement nobody touched whose units are simple statements or
// such decisions again: copied whole, units included.
VAZ_API bool IsUntouchedDecision(CpliStatement& statement);
// A DO group the parser made of one source statement (a PUT or GET with
// several EDIT pairs: a statement per pair), none of whose statements holds a
// change: the source statement is copied for all of them.
VAZ_API bool IsUntouchedMadeGroup(CpliStatement& statement);
// The source of a PROCEDURE statement (its prefix and labels to its ";"),
// when nothing it holds carries the mark of a change: its own keywords, its
// main entry's labels and parameters, the entry's declared name and its
// options and RETURNS. Its body does not count.
VAZ_API std::optional<StatementSource> SourceOfUntouchedProcedureHeader(CpliProcedure& procedure, CpliEntry* main);
// The source of a PACKAGE statement (its prefix and labels to its ";"), when
// nothing it holds carries the mark of a change: its keywords, labels,
// EXPORTS and RESERVES names. Its options are copied as written (they are
// put in one order only where the statement is written anew).
VAZ_API std::optional<StatementSource> SourceOfUntouchedPackageHeader(CpliPackage& package);
// True when an expression of the statement holds a token the preprocessor
// put there (the value of a %-variable, standing where its name was): the
// statement is written, not copied, as this writer writes what the
// preprocessor made.
VAZ_API bool HoldsPreprocessorText(CNode& statement);
// True when a keyword below `part` was cut from its source token or made
// without one (a rules run rewrote it: `DO LOOP` for `DO WHILE(F())`).
VAZ_API bool HoldsKeyWrittenAnew(CNode& part);
// The source of a part of a statement (an expression, a condition) that no
// user or rule touched, parentheses included; none for a part that is not
// copied that way, stands on no source text or holds a change.
VAZ_API std::optional<StatementSource> SourceOfUntouchedPart(CNode& part);
// The source of a parameter descriptor of an ENTRY attribute (the text
// between its "," or parentheses) that nobody touched; none for one the
// parser supplied (an empty position) or that holds a change.
VAZ_API std::optional<StatementSource> SourceOfUntouchedDescriptor(CNode& descriptor);
