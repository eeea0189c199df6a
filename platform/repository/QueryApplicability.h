#pragma once
// Whether a query could start from objects of an entity type, read from the
// query's type and relation conditions against the repository model alone
// (no objects are read). The main window's Query Repository menus offer a
// query when it applies to a selected object's type; the query viewer asks
// it of single `object` elements when it narrows a query to a selection.
//
// Conditions are recognised by name in any case; the structural elements
// (object, objecttype, related, reltype) only by their exact names. `flag`
// and `name` compare without regard to case; `negate` and `incoming` are set
// when they read "true" in any case; a missing attribute reads as empty.
// Relation ends at which FOLDER stands, on either side, are never followed.
#include "repository/Export.h"
#include "repository/Model.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace repository_query {

// One end of a relation type, seen from the entity type standing at it.
struct RelationEnd {
    std::string relation;                     // the relation type's name
    const ModelRelationType* type = nullptr;  // its model entry
    int direction = 0;                        // 0: the first end (outgoing), 1: the second (incoming)

    const ModelRelationEnd& Here() const { return direction == 0 ? type->from : type->to; }
    const ModelRelationEnd& Opposite() const { return direction == 0 ? type->to : type->from; }
};

// The relation ends an entity type stands at, in the model's order.
REPOSITORY_API std::vector<RelationEnd> RelationEndsOf(const std::string& entityType, const RepositoryModel& model);

// True when one of the query's `object` children accepts the type.
REPOSITORY_API bool QueryAppliesToType(pugi::xml_node query, const std::string& entityType,
                                       const RepositoryModel& model);
// True when the `object` element (none: true) accepts objects of the type:
// its type filter holds and one of the type's relation ends passes its
// related part (without one: an outgoing end) and leads to a type its
// nested object accepts. A nested object without a related part of its own
// accepts every type its filter accepts.
REPOSITORY_API bool ObjectMatches(pugi::xml_node object, const std::string& entityType, const RepositoryModel& model);
// The `objecttype` element (none: every type; no child: no type).
REPOSITORY_API bool ObjectTypeMatches(pugi::xml_node objecttype, const std::string& entityType,
                                      const RepositoryModel& model);
REPOSITORY_API bool TypeConditionHolds(pugi::xml_node condition, const std::string& entityType,
                                       const RepositoryModel& model);
// The `reltype` element (none: the outgoing ends only; no child: no end).
REPOSITORY_API bool RelTypeMatches(pugi::xml_node reltype, const RelationEnd& end, const RepositoryModel& model);
REPOSITORY_API bool RelationConditionHolds(pugi::xml_node condition, const RelationEnd& end,
                                           const RepositoryModel& model);

// Parses `text` into `document` and returns its top element; an element
// "empty-document" when it holds none; when it is not well-formed, an
// element "wrong-document" with the attributes line, pos and reason, which
// holds no query parts.
REPOSITORY_API pugi::xml_node LoadXMLDocument(pugi::xml_document& document, const std::string& text);

}  // namespace repository_query
