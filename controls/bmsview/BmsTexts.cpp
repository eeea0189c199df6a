/*
 * Serves the map view's texts from its shipped table; a null value returns the entry unfilled, a
 * non-null one fills it, even when empty.
 */
#include "controls/bmsview/BmsTexts.h"

#include "workspace/Strings.h"

namespace bmsview {

QString Text(int id, const QString& value) {
    const StringTable& table = ShippedStringTable("bmsview.txt");
    return QString::fromStdString(value.isNull() ? table.Text(id) : table.Fill(id, {value.toStdString()}));
}

}  // namespace bmsview
