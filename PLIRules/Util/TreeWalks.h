#pragma once
// Small walks and node tests over the program tree that the rules share.
#include "PLIRules/Export.h"

#include <functional>

class CNode;
class CSequence;
class NodeRef;

// Null, marked empty (flag bit 24), the empty node kind, or a sequence
// without a node.
PLIRULES_API bool IsEmptyNode(CNode* node);
PLIRULES_API bool IsEmptyRef(NodeRef* ref);
// A nesting of new sequences that follows the tree, one per visited node,
// holding the nodes of kind `mark`.
PLIRULES_API CSequence* CollectByKind(CNode* node, int mark);
// The slot before the one holding `node`, counting only slots with a node;
// null when there is none.
PLIRULES_API NodeRef* PreviousRef(CSequence* sequence, CNode* node);
// Sons before their father; the callback gets null for a null node.
PLIRULES_API void VisitNodesPostOrder(CNode* node, const std::function<void(CNode*)>& visit);
PLIRULES_API void VisitRefsPostOrder(NodeRef* ref, const std::function<void(NodeRef*)>& visit);
// The father first; its sons only when the callback says true and the slot
// is not empty.
PLIRULES_API void VisitRefsPreOrder(NodeRef* ref, const std::function<bool(NodeRef*)>& visit);
// The counterpart of `node` (in a DO group's own body) in the group's
// prosynthesis body, or null.
PLIRULES_API CNode* FindInDoProsynthesis(CNode* group, CNode* node);
