// Stand-ins, until the walk and the control-flow graph are built in: weak,
// so the real definitions replace them.
#include "PLIBind/Crossweb/NextStatements.h"
#include "PLIBind/Crossweb/Walk.h"

namespace xref {
__attribute__((weak)) void BeginWalk(int) {}
__attribute__((weak)) void CrosswebWalk(CNode*, CNode*) {}
__attribute__((weak)) void EndWalks() {}
__attribute__((weak)) bool HasValidPosition(const CNode*) { return true; }
__attribute__((weak)) CNode* Representative(CNode* node) { return node; }
__attribute__((weak)) void GenNextStatements(CNode*) {}
}  // namespace xref
