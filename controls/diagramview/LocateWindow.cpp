/*
 * Shows a small picture of the whole canvas with a frame over its visible part, and turns dragging
 * on that picture into scrolling. The constructor works out the geometry and renders the picture
 * once, so a repaint only copies the picture and draws the frame. Presses and moves go through
 * MoveTo, which shifts the frame and scrolls the canvas from the same rectangle. A scale of 0
 * marks an empty drawing and is tested before anything is divided by it.
 */
#include "controls/diagramview/LocateWindow.h"

#include "controls/diagramview/DiagramCanvas.h"
#include "dialogs/DialogService.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace diagramview {

LocateGeometry ComputeLocateGeometry(const QRectF& drawing, const QRectF& visible, qreal longSide) {
    LocateGeometry geometry;
    if (drawing.width() <= 0 || drawing.height() <= 0) {
        geometry.size = QSizeF(longSide, longSide);
        geometry.rectangle = QRectF(QPointF(), geometry.size);
        return geometry;
    }
    // The longer side sets the scale: a drawing of 2670 x 1335 at the origin with longSide 267
    // gives scale 0.1 and size 267 x 133.5. A visible part at (1000, 500) of 800 x 600 then
    // becomes the rectangle (100, 50) of 80 x 60.
    geometry.scale = longSide / std::max(drawing.width(), drawing.height());
    geometry.size = drawing.size() * geometry.scale;
    const QRectF shown = visible.intersected(drawing);
    geometry.rectangle = QRectF((shown.topLeft() - drawing.topLeft()) * geometry.scale, shown.size() * geometry.scale);
    return geometry;
}

QRectF DragRectangle(const QPointF& pointer, const QSizeF& rectangle, const QSizeF& area) {
    // With a rectangle 80 wide, a pointer at x 10 gives -30, which is clamped to 0. The inner max
    // keeps the upper bound from falling below 0, as std::clamp requires ordered bounds.
    const qreal left = std::clamp(pointer.x() - rectangle.width() / 2, 0.0, std::max(0.0, area.width() - rectangle.width()));
    const qreal top = std::clamp(pointer.y() - rectangle.height() / 2, 0.0, std::max(0.0, area.height() - rectangle.height()));
    return QRectF(QPointF(left, top), rectangle);
}

LocateWindow::LocateWindow(DiagramCanvas& canvas, const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), canvas_(canvas) {
    setObjectName("frmLocate");
    setWindowTitle(caption);
    // The drawing with its margin, so the frame never covers a box at its edge.
    drawing_ = canvas.DrawingRect().isEmpty() ? QRectF() : canvas.scene()->sceneRect();
    geometry_ = ComputeLocateGeometry(drawing_, canvas.VisibleRect(), kLongSide);
    // Never narrower than twice its caption.
    const int width = std::max(int(geometry_.size.width()), 2 * fontMetrics().horizontalAdvance(caption));
    setFixedSize(width, int(geometry_.size.height()));
    if (geometry_.scale > 0) {
        picture_ = QImage(geometry_.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        picture_.fill(canvas.palette().base().color());
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        canvas.RenderDrawing(painter, QRectF(QPointF(), geometry_.size));
    }
}

void LocateWindow::Display() { DialogService::ExecModal(*this); }

void LocateWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), canvas_.palette().base());
    if (!picture_.isNull()) painter.drawImage(QPointF(), picture_);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    // Drawn one pixel inwards so that the two-pixel pen stays within the rectangle.
    painter.drawRect(geometry_.rectangle.adjusted(1, 1, -1, -1));
}

void LocateWindow::MoveTo(const QPointF& pointer) {
    if (geometry_.scale <= 0) return;  // nothing to locate in an empty drawing
    geometry_.rectangle = DragRectangle(pointer, geometry_.rectangle.size(), geometry_.size);
    // The reverse of the mapping in ComputeLocateGeometry: at scale 0.1, a frame 50 pixels from
    // the left scrolls to 500 scene units right of the drawing's left edge.
    canvas_.ScrollTo(drawing_.topLeft() + geometry_.rectangle.topLeft() / geometry_.scale);
    update();
}

void LocateWindow::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton) MoveTo(event->position());
}

void LocateWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton) MoveTo(event->position());
}

void LocateWindow::mouseReleaseEvent(QMouseEvent* event) {
    // On a release, buttons() no longer holds the released button, so button() is asked here.
    if (event->button() == Qt::LeftButton) accept();
}

}  // namespace diagramview
