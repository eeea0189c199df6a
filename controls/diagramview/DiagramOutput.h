#pragma once
// Drawing a diagram into files, onto the clipboard and onto the printer. The
// pictures are rendered in memory and written in one step (never through a
// fixed temporary file); the ".dgm.xml" document comes from the caller.
#include "controls/diagramview/Export.h"
#include "controls/diagramview/core/Batch.h"

#include <QByteArray>
#include <QString>


class QWidget;

namespace diagramview {

class DiagramCanvas;

enum class PictureFormat { Svg, Png, Pdf };

// The picture of the whole drawing in `format`.
ZVDIAGRAMVIEW_API QByteArray RenderPicture(DiagramCanvas& canvas, PictureFormat format);

// Writes the drawing that `canvas` shows to `path` in the format of its
// extension: the diagram document, SVG, PNG or PDF. False with `error` set
// for an unknown extension or a file that cannot be written.
ZVDIAGRAMVIEW_API bool WriteDiagramFile(DiagramCanvas& canvas, const diagram::Diagram& model, const QString& path,
                                        QString& error);

// The writer of Save Multiple, the batch and ZvDisplayDiagram: each drawing
// is rendered on a canvas of its own that is never shown.
class ZVDIAGRAMVIEW_API ViewFileWriter : public diagram::DiagramFileWriter {
public:
    QString FileFilter() const override;
    bool Write(const diagram::Diagram& diagram, const QString& path, QString& error) override;
};

// The drawing as a picture on the clipboard.
ZVDIAGRAMVIEW_API void CopyPictureToClipboard(DiagramCanvas& canvas);

// The print preview of the drawing, owned by `owner`; printing from there.
ZVDIAGRAMVIEW_API void PrintPreview(DiagramCanvas& canvas, QWidget* owner, const QString& title);

}  // namespace diagramview
