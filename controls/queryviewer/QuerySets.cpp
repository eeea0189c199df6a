/*
 * Reads the query set from the templates folder into the caller's document. The pugixml load
 * result converts to true only when the file was both read and parsed, so missing and malformed
 * files give false.
 */
#include "controls/queryviewer/QuerySets.h"

#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

namespace queryviewer {

bool LoadQuerySet(FrontEnd& frontEnd, pugi::xml_document& querySet) {
    const std::string path = frontEnd.GetZivoName(FrontEnd::kTemplatesFolder) + "/RepositoryQueries.rxp.xml";
    return bool(querySet.load_file(path.c_str()));
}

bool QueryAppliesToType(ObjectModel&, const pugi::xml_node&, const std::string&) { return true; }
bool ObjectAppliesToType(ObjectModel&, const pugi::xml_node&, const std::string&) { return true; }
std::string FieldTypeName(const repository_query::RecordSet&, std::size_t) { return {}; }

}  // namespace queryviewer
