#pragma once
// The statement dispatcher and the program block.
//
// PL/I has no reserved words: a statement is tried as a simple keyword
// statement, then as a block-level keyword statement, then as an
// assignment, each from the same token position; the first reading that
// succeeds wins (see Diagnostics.h for how the messages of failed readings
// are kept or dropped).
//
// Calling conventions of the statement parsers routed from here:
//  - simple statements: (parser, keyword token already read) -> node or
//    null; the dispatcher sets the extent, appends the node and attaches the
//    labels;
//  - block-level statements: (parser, enclosing statements, labels or null,
//    keyword token) -> accepted; they append their own nodes and attach
//    their own labels.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"

class CNode;
class CSequence;
class NodeRef;
class PliParser;
class CpliAssignment;
class CpliCompound;
class CpliEnd;
class CpliLabel;
class CpliProgramBlock;
class CpliStatement;

using SimpleStatementParser = CpliStatement* (*)(PliParser& parser, const lex& keyword);
using BlockStatementParser = bool (*)(PliParser& parser, CSequence& statements, CSequence* labels,
                                      const lex& keyword);

// One statement with its prefixes into `statements`; false (after the
// messages of the earliest failed reading, the statement skipped) when no
// reading fits.
PLIPARSE_API bool EatStatement(PliParser& parser, CSequence& statements);
// The unit of ON, IF, WHEN or OTHERWISE into `son`; several statements (a
// multiple assignment) become one parser-made DO group. Extends `enclosing`
// to the unit's end.
PLIPARSE_API bool EatUnitStatement(PliParser& parser, NodeRef& son, CpliStatement* enclosing);
PLIPARSE_API CpliStatement* MakeUnitStatement(CSequence* unit, CpliStatement* enclosing, const Pos& first);

// Label and condition prefixes, in source order; null when there are none.
PLIPARSE_API CSequence* EatPrefixes(PliParser& parser);
PLIPARSE_API CpliLabel* EatLabel(PliParser& parser);

PLIPARSE_API bool EatSimpleStatement(PliParser& parser, CSequence& statements, CSequence* labels);
PLIPARSE_API bool EatBlockStatement(PliParser& parser, CSequence& statements, CSequence* labels);
PLIPARSE_API bool EatAssignment(PliParser& parser, CSequence& statements, CSequence* labels);
PLIPARSE_API CpliAssignment* EatAssignmentSource(PliParser& parser);
// Marks a statement completed in a procedure-start or -end region.
PLIPARSE_API void MarkRegionStatement(PliParser& parser, CNode* statement);

// The whole program into a new program block stored in `programBlock`.
PLIPARSE_API bool EatProgramBlock(PliParser& parser, NodeRef& programBlock);
// Statements into `compound`'s body up to the END that closes it.
PLIPARSE_API bool EatBlockBody(PliParser& parser, CpliCompound* compound, CSequence* labels);
PLIPARSE_API bool EatEnd(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword);
// Moves the statements of procedure-start and -end regions into the next
// procedure.
PLIPARSE_API void RelocateRegionStatements(CpliProgramBlock* programBlock);
