#pragma once
// The entries that join the typing walk and the builtin typing rules. The walk
// (Walk*.cpp) types every node of a son chain and calls the builtin rules for
// each builtin call; the rules call back into the walk to type the arguments.
#include "RAROrer/Export.h"

class NodeRef;
class CpliBuiltinCall;
class CpliDeclare;

// Types every node of the sibling chain that starts at `first`, in order,
// marking each node as typed; stops at the first node already typed.
RARORER_API void TypesCastList(NodeRef* first);

// Types a builtin call by the rule of its builtin id (the caller has pushed
// context code 3).
RARORER_API void TypesCastBuiltin(CpliBuiltinCall* call);

// Checks a BASED or DEFINED declaration whose base names the declaration
// itself; runs right after the declaration's type is built.
RARORER_API void TypesCastDeclareBase(CpliDeclare* declaration);
