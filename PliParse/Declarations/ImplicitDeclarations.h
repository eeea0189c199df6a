#pragma once
// Declarations of names that a program uses without declaring them. A use
// that tells something about the name (BASED(P), FILE(F), ...) registers a
// contextual declaration: the name with an attribute set. The end-of-parse
// pass declares every still undeclared name from its registration, or else
// implicitly with default attributes only.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "baselib/String.h"

#include <initializer_list>

class CNode;
class CpliBlock;
class CpliDeclare;
class CpliIdentifier;
class NodeRef;
class PliAttr;

// Adds `declaration` to `block`'s implicit declarations, which own it; the
// slot that holds it (the caller lists it with the block's declarations).
PLIPARSE_API NodeRef* HoldImplicitDeclaration(CpliBlock* block, CpliDeclare* declaration);

// Files `set` under the name of `node` (a CpliIdentifier or CpliIdentNode;
// anything else is ignored) for the outermost block around the current
// block; nothing happens while no block is open. The registry keeps `set`.
// A later registration of the same name in the same outermost block wins.
PLIPARSE_API void RegisterContextualDeclare(CNode* node, PliAttr* set);
// The same with a new set holding `implied`, each added at `at` when given.
PLIPARSE_API void RegisterContextualUse(CNode* node, std::initializer_list<Attr> implied, const Pos* at = nullptr);
// The dialect makes an undeclared callee an external entry (else a builtin).
PLIPARSE_API bool UndeclaredCalleesAreExternal();
// Registers ENTRY EXTERNAL or BUILTIN INTERNAL for `node`, by the dialect.
PLIPARSE_API void RegisterUndeclaredCallee(CNode* node);

// The declaration made from the identifier's registration, added to
// `block`'s implicit declarations; null when the block is null or nothing is
// registered for the name. Reports 5934 with the completed attributes unless
// the set is BUILTIN for a known builtin name.
PLIPARSE_API CpliDeclare* ApplyImplicitDeclares(CpliIdentifier* identifier, CpliBlock* block,
                                                bool parameter);

// Declares the identifier with default attributes only (PARAMETER when
// `parameter`; SYSIN and SYSPRINT become files) and adds the declaration to
// `block`'s implicit declarations; null when the block is null. `flag` is
// not read.
PLIPARSE_API CpliDeclare* CreateImplicitDeclare(CpliIdentifier* identifier, CpliBlock* block,
                                                bool parameter, bool flag);

// Declares the identifier BUILTIN in `block` (a builtin function used
// without arguments and not declared) and reports it (5995); null when the
// block is null.
PLIPARSE_API CpliDeclare* DeclareAsBuiltin(CpliIdentifier* identifier, CpliBlock* block);

// Forgets every registration; called when a new program's parse starts.
PLIPARSE_API void ResetContextualDeclares();

// Equal after upper-casing and full-width normalisation. Both names are
// upper-cased in place (a temporary second argument is upper-cased as a copy).
PLIPARSE_API bool EqualNormalisedNames(String& a, String& b);
PLIPARSE_API bool EqualNormalisedNames(String& a, const String& b);
