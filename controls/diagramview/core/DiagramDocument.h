#pragma once
// The diagram document (".dgm.xml"): Diagram with its drawing-wide
// settings, Boxes with one Box each, Edges with one Edge each holding its
// two EdgeEnd elements (start, then end). Written through pugixml; read back
// strictly: a document that is not well formed, of a newer version, too
// large, with unknown elements, missing or duplicate ids and keys, edge ends
// naming no box or values of the wrong form is refused with a message and
// leaves the target diagram untouched.
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Export.h"

#include <QByteArray>
#include <QString>

namespace diagram {

inline constexpr int kDocumentVersion = 1;
// Refused beyond these: the file's size and its boxes and edges.
inline constexpr qint64 kMaxDocumentBytes = 64ll << 20;
inline constexpr int kMaxDocumentItems = 200000;

// True when the file name ends in ".dgm.xml" (letter case ignored).
ZVDIAGRAMCORE_API bool IsDiagramDocumentName(const QString& path);

ZVDIAGRAMCORE_API QByteArray WriteDiagramDocument(const Diagram& diagram);
// Writes the file whole or not at all; false with `error`.
ZVDIAGRAMCORE_API bool SaveDiagramDocument(const Diagram& diagram, const QString& path, QString& error);

// Replaces `diagram` by the document; false with `error` (and `diagram`
// unchanged) when it is refused.
ZVDIAGRAMCORE_API bool ReadDiagramDocument(const QByteArray& text, Diagram& diagram, QString& error);
ZVDIAGRAMCORE_API bool LoadDiagramDocument(const QString& path, Diagram& diagram, QString& error);

}  // namespace diagram
