#pragma once
// What the viewer asks of the query engine's helpers: the shipped query set
// with its localisation, whether a query (or one of its object elements)
// can start from an entity type, and the type name of a result field.
#include "repository/Query.h"

#include <string>

#include <pugixml.hpp>

class FrontEnd;
class ObjectModel;

namespace queryviewer {

// The query set "RepositoryQueries.rxp.xml" of the templates folder with its
// texts localised; false when it cannot be read (the reason is shown).
bool LoadQuerySet(FrontEnd& frontEnd, pugi::xml_document& querySet);
bool QueryAppliesToType(ObjectModel& repository, const pugi::xml_node& query, const std::string& type);
bool ObjectAppliesToType(ObjectModel& repository, const pugi::xml_node& object, const std::string& type);
// "INTEGER", "BOOLEAN", "STRING", ...; empty when the set does not say.
std::string FieldTypeName(const repository_query::RecordSet& records, std::size_t column);

}  // namespace queryviewer
