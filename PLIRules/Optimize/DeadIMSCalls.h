#pragma once
// The IMS DL/I calls of a program that lie in code that never runs: in a
// branch that constant propagation decides is never taken (branch pruning in
// set mode, the tree unchanged) or in a statement that no path reaches. The
// IMS analysis neither records nor writes them; each is reported (19550).
#include "PLIRules/Export.h"

#include <vector>

class CNode;
class CpliCall;
class CpliProgram;

// The program must have been analysed by PliFlow. In source order.
PLIRULES_API std::vector<CpliCall*> DeadIMSCalls(CpliProgram* program);

// The calls below `root` (builtin functions and subroutines too), in
// source order.
PLIRULES_API std::vector<CpliCall*> CallsInSourceOrder(CNode* root);
