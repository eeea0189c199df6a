#pragma once
// The object list that Copy, Cut and Paste of the diagram view exchange: the
// workbench's own object-list MIME type (guikit/ObjectList.h), whose first
// entry is the blank separator, then object ids. A list that starts with
// anything else (files from a file manager) holds no objects to paste.
#include "controls/diagramview/Export.h"

#include <QStringList>

#include <functional>

class QMimeData;

namespace diagramview {

// The clipboard data for the ids of the selected boxes (an empty list too).
ZVDIAGRAMVIEW_API QMimeData* ObjectListForClipboard(const QStringList& objectIds);

// The object ids a paste takes from the entries of an object list: those
// after a leading separator up to the first empty entry, without folders
// (`isFolder`) and without ids the repository does not know (`exists`).
ZVDIAGRAMVIEW_API QStringList PastedObjectIds(const QStringList& entries,
                                              const std::function<bool(const QString&)>& exists,
                                              const std::function<bool(const QString&)>& isFolder);

// True when the clipboard data carries an object list of the workbench.
ZVDIAGRAMVIEW_API bool OffersObjectList(const QMimeData* data);

}  // namespace diagramview
