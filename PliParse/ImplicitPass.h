#pragma once
// The end-of-parse pass that declares every name a program uses without
// declaring it: undeclared parameters in their procedure, any other name in
// the external procedure (or package) around the use.
#include "PliParse/Export.h"

class CNode;
class CpliBlock;
class CpliDeclare;
class CpliIdentifier;
class NameHashTable;

// Walks the tree below `node` (the program at the top call) and declares
// the undeclared names it meets; nothing happens for a null node.
PLIPARSE_API void ImplicitDeclarationPass(CNode* node);

// Enters the declaration's name, and the names of its structure members at
// every depth (also of arrays of structures), at the table's current level.
PLIPARSE_API void RegisterDeclaredNames(CpliDeclare* declaration, NameHashTable& table);

// The contextual declaration of the identifier in `block`, or else its
// default implicit declaration, with the identifier's coordinates and the
// Implicit flag; reports 5822 unless the name is a builtin. Null when
// neither can be made.
PLIPARSE_API CpliDeclare* DeclareImplicitly(CpliIdentifier* identifier, CpliBlock* block, bool parameter);

// Forgets the block and level of the previous program; called when a parse
// starts, since the previous tree may be gone.
PLIPARSE_API void ResetImplicitPass();
