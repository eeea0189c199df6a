#pragma once
// The relationship table of the cross-reference export: one record per
// relation kind (Walk.h), made at the start of an export and freed at its end.
#include "PLIBind/Crossweb/Walk.h"
#include "PLIBind/Export.h"

namespace xref {

// Makes the records in the order of RelationKind; a record that cannot be
// made stays null and the next is made all the same.
PLIBIND_API void BuildRelationshipTable();
// Frees the records in the same order and clears their slots.
PLIBIND_API void DeleteRelationshipTable();

}  // namespace xref
