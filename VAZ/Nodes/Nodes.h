#pragma once
// The PL/I syntax-tree node classes (generated from VAZ/Nodes/gen) and the
// module-level functions that go with them.
#include "VAZ/Nodes/GeneratedNodes.h"

#include <string>

// Registers the 166 node classes as one family (once) and sets
// CpliNode::iFamily; no node may be created or kind-tested before. Returns the
// family base.
VAZ_API int RegisterNodeFamily();

// Gives the context stacks their links to the node classes (a block's parent,
// the procedure test, a program's type table); part of the load.
VAZ_API void RegisterContextNodeLinks();

// The family table, one line per class: "index class base file".
VAZ_API std::string NodeFamilyText();

// True for the same pointer (two nulls included), false when exactly one is
// null, otherwise a->IsEqualTo(b).
VAZ_API bool TypesEqual(CType* a, CType* b);
