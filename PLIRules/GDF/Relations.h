#pragma once
// Data relations: turning two expressions that exchange data into relation
// records of the flow database, location by location. "From" is always the
// side the data comes from, "to" the receiving side.
#include "PLIRules/Export.h"
#include "PLIRules/GDF/FlowMaps.h"

class CNode;
class CpliAssignment;
class CpliArray;
class CpliDeclare;
class CpliDoHeader;

// The relation kinds are gdf::RelationKind (servicelib/GdfDB.h); -1 leaves
// the choice to the rules of RelateExpressions.

// Relates the data of `from` to `to`; `memberWise` relates equal-shaped
// structures member by member.
PLIRULES_API void RelateExpressions(CNode* from, CNode* to, bool memberWise, int kind);
// One relation between two nodes, expanded into location pairs.
PLIRULES_API void WriteRelation(int kind, CNode* from, CNode* to, CNode* fromExpr, CNode* toExpr);
// One record; false when a side is a declaration of size 0.
PLIRULES_API bool WriteRelationRecord(int kind, CNode* from, CNode* to, CNode* fromExpr, CNode* toExpr,
                                      long fromLocation, long toLocation);

// INITIAL values, named constants and LIKE of one declaration.
PLIRULES_API void RelateDeclaration(CpliDeclare* declaration);
// The control variable's values and the WHILE/UNTIL comparisons of a DO header.
PLIRULES_API void RelateDoHeader(CpliDoHeader* header);
// An assignment; BY NAME relates the whole (kind 6), then each pair of
// fields named alike.
PLIRULES_API void RelateAssignment(CpliAssignment* assignment);
// The pairs of fields named alike of a BY NAME assignment from `source` to
// `target`, each as an assignment of its own.
PLIRULES_API void RelateByNamePairs(CNode* source, CNode* target);

// The declaration's array type; null for any other.
PLIRULES_API CpliArray* IsArrayDeclaration(const CpliDeclare* declaration);
// The expression without its qualifications and slices.
PLIRULES_API CNode* StripFieldsAndSlices(CNode* expression);
