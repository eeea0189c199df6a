/*
 * Renders the drawing of a DiagramCanvas as SVG, PNG or PDF bytes and sends it to a file, the
 * clipboard or a printer. The renderers share PictureSize, which takes the extent from the canvas,
 * and let RenderDrawing fill a target of that shape. WriteDiagramFile picks the format by the
 * path's extension and has the bytes complete before it opens the file; ViewFileWriter goes the
 * same way with a hidden canvas of its own.
 */
#include "controls/diagramview/DiagramOutput.h"

#include "controls/diagramview/DiagramCanvas.h"
#include "controls/diagramview/DiagramFiles.h"
#include "controls/diagramview/core/DiagramDocument.h"

#include "dialogs/DialogService.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

namespace diagramview {
namespace {

constexpr qreal kMargin = 20;
constexpr qreal kPngScale = 2;  // pixels per scene unit: sharp on high-density screens

QSizeF PictureSize(DiagramCanvas& canvas) {
    const QRectF drawing = canvas.DrawingRect();
    // A drawing of 200 by 100 becomes a picture of 240 by 140; without a drawing it is 40 by 40,
    // so that no renderer gets an empty size.
    return drawing.isNull() ? QSizeF(2 * kMargin, 2 * kMargin) : drawing.size() + QSizeF(2 * kMargin, 2 * kMargin);
}

QByteArray RenderSvg(DiagramCanvas& canvas) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSizeF size = PictureSize(canvas);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(), size));
    QPainter painter(&generator);
    canvas.RenderDrawing(painter, QRectF(QPointF(), size));
    // The generator completes the document when painting ends, so this must come before the bytes
    // are returned.
    painter.end();
    return bytes;
}

QImage RenderImage(DiagramCanvas& canvas) {
    const QSizeF size = PictureSize(canvas) * kPngScale;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are undefined; white also makes the picture opaque.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    canvas.RenderDrawing(painter, QRectF(QPointF(), size));
    painter.end();
    return image;
}

QByteArray RenderPng(DiagramCanvas& canvas) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RenderImage(canvas).save(&buffer, "PNG");
    return bytes;
}

QByteArray RenderPdf(DiagramCanvas& canvas) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Zivolt Tessaron"));
    const QSizeF size = PictureSize(canvas);
    // One scene unit becomes one point. With the margins at zero, width() and height() cover the
    // whole page in device pixels, so the drawing fills it.
    writer.setPageSize(QPageSize(size, QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    canvas.RenderDrawing(painter, QRectF(QPointF(), QSizeF(writer.width(), writer.height())));
    painter.end();
    return bytes;
}

}  // namespace

QByteArray RenderPicture(DiagramCanvas& canvas, PictureFormat format) {
    switch (format) {
    case PictureFormat::Svg: return RenderSvg(canvas);
    case PictureFormat::Png: return RenderPng(canvas);
    case PictureFormat::Pdf: return RenderPdf(canvas);
    }
    return {};
}

bool WriteDiagramFile(DiagramCanvas& canvas, const diagram::Diagram& model, const QString& path, QString& error) {
    const QString extension = SplitDestination(path).extension.toLower();
    QByteArray bytes;
    if (extension == QLatin1String(kDiagramExtension)) bytes = diagram::WriteDiagramDocument(model);
    else if (extension == QLatin1String("svg")) bytes = RenderPicture(canvas, PictureFormat::Svg);
    else if (extension == QLatin1String("png")) bytes = RenderPicture(canvas, PictureFormat::Png);
    else if (extension == QLatin1String("pdf")) bytes = RenderPicture(canvas, PictureFormat::Pdf);
    else {
        error = QStringLiteral("unknown file type \"%1\"").arg(extension);
        return false;
    }
    // QSaveFile replaces the file at the path only on commit, so a failed open, a short write or a
    // failed commit leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString ViewFileWriter::FileFilter() const { return DiagramFileFilter(); }

bool ViewFileWriter::Write(const diagram::Diagram& diagram, const QString& path, QString& error) {
    DiagramCanvas canvas;
    // Read-only, since the model is const and an editable canvas would write moves and selection
    // back into it.
    canvas.ShowReadOnly(diagram);
    return WriteDiagramFile(canvas, diagram, path, error);
}

void CopyPictureToClipboard(DiagramCanvas& canvas) {
    auto* data = new QMimeData;
    data->setImageData(RenderImage(canvas));
    data->setData(QStringLiteral("image/svg+xml"), RenderSvg(canvas));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void PrintPreview(DiagramCanvas& canvas, QWidget* owner, const QString& title) {
    QPrinter printer(QPrinter::HighResolution);
    const QRectF drawing = canvas.DrawingRect();
    printer.setPageOrientation(drawing.width() > drawing.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, owner);
    preview.setObjectName(QStringLiteral("DiagramPrintPreview"));
    preview.setWindowTitle(title);
    // The preview asks for a repaint whenever its page setup changes, so page and scale are worked
    // out anew each time. At 1200 dpi the cap is 1200 / 72 = 16.67 pixels a unit; a page with room
    // for only 12 wins over it.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&canvas](QPrinter* target) {
        QPainter painter(target);
        const QRectF page = target->pageLayout().paintRectPixels(target->resolution());
        const QSizeF picture = PictureSize(canvas);
        // The whole drawing on one page, never enlarged beyond its own size at 72 dpi.
        const qreal scale = std::min({page.width() / picture.width(), page.height() / picture.height(),
                                      target->resolution() / 72.0});
        canvas.RenderDrawing(painter, QRectF(QPointF(), picture * scale));
    });
    DialogService::ExecModal(preview, title);
}

}  // namespace diagramview
