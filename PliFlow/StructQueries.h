#pragma once
// Structure and parameter queries over the declarations of the model, shared
// by the rules and the repository export.
#include "PliFlow/Export.h"

#include <utility>
#include <vector>

class CNode;
class CSequence;
class CpliDeclare;
class CpliStructureConstructor;

// The structure a declaration (or each element of its array) is; null for
// another type or no declaration.
// The declaration a reference designates: the variable's declaration
// through calls, subscripts (resolved or not), casts, qualification and
// locators; a declaration designates itself. Null for anything else.
PLIFLOW_API CpliDeclare* DesignatedDeclaration(CNode* node);

PLIFLOW_API CpliStructureConstructor* StructureOfDeclaration(const CpliDeclare* declaration);
// Appends `head` (when given) and every member of `structure`, every level in
// declaration order, to `out`.
PLIFLOW_API void GatherStructLeafsAndSubstucts(CpliStructureConstructor* structure, CSequence* out,
                                               CpliDeclare* head);
// Whether two members have the same names up their structures.
PLIFLOW_API bool IsSameStructField(CNode* first, CNode* second);
// The members of a structure, every level in declaration order, after
// `head` (the structure's declaration, first in the list).
PLIFLOW_API std::vector<CpliDeclare*> StructMembers(CpliDeclare* head);
// The leaf members (members that are no structures) of `head`, in order.
PLIFLOW_API std::vector<CpliDeclare*> StructLeaves(CpliDeclare* head);
// The pairs of leaves a BY NAME assignment from `source` to `target`
// assigns: each source leaf, in order, with every target leaf of the same
// names up to (not including) the two structures.
PLIFLOW_API std::vector<std::pair<CpliDeclare*, CpliDeclare*>> ByNamePairs(CpliDeclare* source, CpliDeclare* target);
// Whether the parameter at `position` of an entry is passed BYVALUE.
PLIFLOW_API bool IsByValue(CpliDeclare* entry, long position);
