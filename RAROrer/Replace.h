#pragma once
// Rewrites of the tree in place: a resolved name, call, slice, builtin or
// qualification replaces the node a son reference holds. The reference stays
// where it is (the owner's son chain stays valid); the new node takes the old
// one's source range and the replaced node keeps visit mark 0. Nothing here
// frees a node: the arena that holds the tree does.
#include "RAROrer/Export.h"
#include "VAZ/Nodes/Nodes.h"

// Stores `node` in `ref`, taking the range of the node it held.
RARORER_API void Replace(NodeRef* ref, CNode* node);
RARORER_API CpliVar* ReplaceByVar(NodeRef* ref, CpliDeclare* declare);
RARORER_API CpliVarNode* ReplaceByVarNode(NodeRef* ref, CNode* declare);
RARORER_API CpliCall* ReplaceByCall(NodeRef* ref, CpliDeclare* declare);
RARORER_API CpliCall* ReplaceByCallOf(NodeRef* ref, CpliExpr* value);
RARORER_API CpliSlice* ReplaceBySlice(NodeRef* ref, CpliDeclare* declare);
RARORER_API void ReplaceByBuiltinCall(NodeRef* ref, CpliBuiltinCall* call);
RARORER_API void ReplaceByBuiltinSubroutine(NodeRef* ref, CpliBuiltinSubroutine* call);
RARORER_API void SetCallStatementCall(CpliCallStatement* statement, CpliCall* call);

// A name (an identifier, a subscripted name or a rough qualification)
// resolved to `declare` becomes a variable, call, slice or structure
// qualification. `arguments` are the subscript lists collected from the
// written qualification (may be null).
RARORER_API void ReplaceReference(NodeRef* ref, CpliDeclare* declare, CSequence* arguments);
// A subscripted name resolved to `declare` becomes a call of an entry or a
// slice. `arrayFlag`: a declaration met while resolving it is dimensioned.
RARORER_API void ReplaceCallOrSlice(NodeRef* ref, CpliDeclare* declare, CSequence* arguments, bool arrayFlag);

// Dimensions of the declaration's own array constructor; 0 when it has none.
RARORER_API int DeclareDims(CpliDeclare* declare);
// Its own dimensions plus those of every enclosing structure.
RARORER_API int InheritedDims(CpliDeclare* declare);
