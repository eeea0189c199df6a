#pragma once
// The Locate window: a small tool window that shows the whole drawing with a
// rectangle over the part the view shows. Dragging the rectangle with the
// left button scrolls the view along; releasing the button closes the window.
#include "controls/diagramview/Export.h"

#include <QDialog>
#include <QImage>
#include <QRectF>
#include <QSizeF>

namespace diagramview {

class DiagramCanvas;

// The overview's geometry: its inner size (the longer side `longSide`
// pixels, the drawing's proportions), the scale from scene units to it, and
// the rectangle of the visible part. An empty drawing gives a square whose
// rectangle covers it all.
struct LocateGeometry {
    QSizeF size;
    qreal scale = 0;
    QRectF rectangle;
};
ZVDIAGRAMVIEW_API LocateGeometry ComputeLocateGeometry(const QRectF& drawing, const QRectF& visible, qreal longSide);

// The rectangle centred on `pointer` and kept inside `area`.
ZVDIAGRAMVIEW_API QRectF DragRectangle(const QPointF& pointer, const QSizeF& rectangle, const QSizeF& area);

class ZVDIAGRAMVIEW_API LocateWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr qreal kLongSide = 267;  // pixels: about 4000 twips

    LocateWindow(DiagramCanvas& canvas, const QString& caption, QWidget* owner);
    // Shows the window modally until the left button goes up.
    void Display();
    const LocateGeometry& Geometry() const { return geometry_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void MoveTo(const QPointF& pointer);

    DiagramCanvas& canvas_;
    QRectF drawing_;
    LocateGeometry geometry_;
    QImage picture_;
};

}  // namespace diagramview
