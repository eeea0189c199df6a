#pragma once
// Tree dumps under a name: the node and its subtree as indented text (the
// base library's node dump) in a file of the project folder.
#include "baselib/String.h"
#include "servicelib/Export.h"

class CNode;

// Writes the tree of `node` (null: an empty dump) into the file `name`,
// resolved under the project folder as every output is (ConfinedFiles.h:
// confined by real path, replaced only when complete, failures reported).
// False when nothing could be written.
SERVICELIB_API bool DumpTree(const String& name, const CNode* node);
