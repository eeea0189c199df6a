/*
 * Builds the object-id lists that the diagram view puts on the clipboard and reads those that
 * pastes and drops bring, leaving the format to guikit.
 */
#include "controls/diagramview/DiagramClipboard.h"

#include "guikit/ObjectList.h"

#include <QMimeData>

namespace diagramview {

QMimeData* ObjectListForClipboard(const QStringList& objectIds) {
    return ObjectListMimeData(MakeObjectList({}, objectIds));
}

QStringList PastedObjectIds(const QStringList& entries, const std::function<bool(const QString&)>& exists,
                            const std::function<bool(const QString&)>& isFolder) {
    QStringList ids;
    if (entries.isEmpty() || entries.front() != kObjectListSeparator) return ids;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const QString& id = entries[i];
        // An empty entry ends the list instead of being skipped: of the separator, "a", "", "b"
        // only "a" is taken.
        if (id.isEmpty()) break;
        if (!exists(id) || isFolder(id) || ids.contains(id)) continue;
        ids << id;
    }
    return ids;
}

bool OffersObjectList(const QMimeData* data) {
    return data && data->hasFormat(QLatin1String(kObjectListMimeType));
}

}  // namespace diagramview
