#pragma once
// A query of the viewer made concrete for the objects it starts from: each
// top-level object element is copied, its fetch columns numbered by level
// with two hidden key columns per level (the entity type and the number of
// that level's object, by which the viewer finds the object behind a cell),
// and restricted to the input objects of each entity type it applies to.
// The query the viewer was given is never changed.
#include "controls/queryviewer/Export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace queryviewer {

// Input ids of one entity type: its name and its numbers joined by ",".
struct TypeGroup {
    QString type;
    QString numbers;
};

// Groups "TYPE#n" ids by type (any case), in the order the types first
// occur; an id that is not TYPE#number is passed over.
ZVQUERYREP_API std::vector<TypeGroup> GroupByType(const QStringList& ids);

// The captions of the hidden key columns of level `level`.
ZVQUERYREP_API QString TypeKeyCaption(int level);  // "~type~N~"
ZVQUERYREP_API QString IdKeyCaption(int level);    // "~id~N~"

// Numbers the fetch elements of `object` and of its first chain of nested
// objects with their level (attribute "tag") and appends the hidden key
// fetches of each level that has fetch elements.
ZVQUERYREP_API void TagFetchLevels(pugi::xml_node object, int level);

// Whether an object element applies to an entity type (the query's own
// type and relation conditions against the model).
using AppliesToType = std::function<bool(const pugi::xml_node& object, const std::string& type)>;

// Limits `object` to the objects `numbers` of `type`; false (and nothing
// added) for FOLDER or a type the element does not apply to.
ZVQUERYREP_API bool RestrictToObjects(pugi::xml_node object, const QString& type, const QString& numbers,
                                      const AppliesToType& applies);

// `query` made concrete for `inputIds`: one restricted copy of each of its
// object elements per input type it applies to. The query keeps its name;
// with no input that applies it has no object (and nothing to run).
struct QueryInstance {
    std::string text;
    std::size_t objects = 0;
};
ZVQUERYREP_API QueryInstance InstantiateQuery(const pugi::xml_node& query, const QStringList& inputIds,
                                              const AppliesToType& applies);

}  // namespace queryviewer
