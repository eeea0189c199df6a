// Names bound to their declaration: the constructors that bind a node.
#include "VAZ/Nodes/Nodes.h"

// Each makes a new slot holding `node` (null included: the getter then
// answers null). The node never frees the slot, and copies share it; the
// arena that owns the tree releases it with the rest.
CpliVar::CpliVar(CNode* node) : Declare(new NodeRef(node)) {}
CpliTypeRef::CpliTypeRef(CNode* node) : Define(new NodeRef(node)) {}
CpliVarNode::CpliVarNode(CNode* node) : Declare(new NodeRef(node)) {}
