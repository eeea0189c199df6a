#pragma once
// The 23 rows of the property grid for one field: a label and the value
// shown, codes as their words and flags as True or False. The texts come
// from the view's string table through `text`.
#include "controls/bmsview/core/Export.h"
#include "controls/bmsview/core/FieldFile.h"

#include <QString>

#include <functional>
#include <vector>

namespace bms {

struct PropertyRow {
    QString label, value;
};

using TextOf = std::function<QString(int id)>;

inline constexpr int kPropertyRows = 23;

ZVBMSCORE_API std::vector<PropertyRow> FieldProperties(const BmsField& field, const TextOf& text);

}  // namespace bms
