#pragma once
// The "nextStat" relations of the cross-reference export: where control goes
// after each RETURN and LEAVE statement, taken from the program's
// control-flow graph.
class CNode;

namespace xref {

// Sends the relations of `program` (after both walks).
void GenNextStatements(CNode* program);

}  // namespace xref
