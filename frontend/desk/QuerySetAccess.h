#pragma once
// The query set and the applicability test, as the main window's query
// menus use them.
#include <string>

#include <pugixml.hpp>

class FrontEnd;
class ObjectModel;

namespace desk {
bool LoadQuerySet(FrontEnd& frontEnd, pugi::xml_document& querySet);
bool QueryAppliesToType(ObjectModel& repository, const pugi::xml_node& query, const std::string& type);
}  // namespace desk
