#pragma once
// The look-ups the passes keep making of a reference expression: the
// declaration it designates, the variable reference at its heart, its name,
// its subscripts. With `report` set, a look-up that cannot answer raises 5010
// on the node where it stopped; otherwise it answers null or "" in silence.
#include "RAROrer/Export.h"
#include "VAZ/Nodes/Nodes.h"

#include <string_view>

RARORER_API CpliDeclare* GetDeclareByNode(CNode* node, bool report);
RARORER_API CpliVar* GetVarByNode(CNode* node, bool report);
RARORER_API String GetNameByNode(CNode* node, bool report);
// The same name as a view, without a copy: into the node's text, or, for a
// builtin (whose name is no node's text), into `spare`, which then holds it.
RARORER_API std::u16string_view NameViewByNode(CNode* node, bool report, String& spare);
// The subscripts of a slice; any other PL/I node gives a new empty sequence
// (the caller's to place), a node of another family null.
RARORER_API CSequence* GetArgumentsByNode(CNode* node, bool report);

// The message of a look-up that cannot follow a node.
inline constexpr int msgCannotFindDeclaration = 5010;
