/*
 * Paints the pictures of the tool buttons with QPainter calls. ToolbarImage finds the drawing
 * function for a key in a table built on first use and hands it, with a thin ink pen, to the tool
 * band's PaintedImage. The drawing functions work in a square of 16 by 16 units and set their own
 * brushes; most keep the pen they are given for the outlines.
 */
#include "controls/codeeditor/ToolbarImages.h"

#include "guikit/ToolBand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace {

constexpr int kSize = 16;
const QColor kInk(40, 60, 110);
const QColor kPaper(250, 250, 245);

// Leaves the paper brush set, so a shape drawn next in another fill must set its own brush first.
void Page(QPainter& p, const QRectF& r) {
    p.setBrush(kPaper);
    p.drawRect(r);
}

// The lines are 2.5 apart: four from y = 4 lie at 4, 6.5, 9 and 11.5, inside the Extraction page,
// which ends at 13.5.
void Lines(QPainter& p, qreal x, qreal y, qreal width, int count) {
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(x, y + 2.5 * i), QPointF(x + width, y + 2.5 * i));
}

void Arrow(QPainter& p, bool left) {
    QPainterPath path;
    // One path serves both directions, mirrored about x = 8: the tip is at 3 or 13 and the back of
    // the head at 7 or 9.
    const qreal dir = left ? 1 : -1, x0 = left ? 3 : 13;
    path.moveTo(x0, 7);
    path.lineTo(x0 + 4 * dir, 3);
    path.lineTo(x0 + 4 * dir, 5.5);
    // The two curves are the outer and inner edge of the tail and meet in its point at y = 13.
    path.cubicTo(x0 + 10 * dir, 5.5, x0 + 11 * dir, 10, x0 + 8 * dir, 13);
    path.cubicTo(x0 + 9 * dir, 10, x0 + 7 * dir, 8.5, x0 + 4 * dir, 8.5);
    path.lineTo(x0 + 4 * dir, 11);
    path.closeSubpath();
    p.setBrush(kInk);
    p.drawPath(path);
}

// Changes the painter's font and pen for good, so it comes last in a picture. The size is in
// pixels, which keeps the letters in the lower strip whatever the screen's resolution.
void Letters(QPainter& p, const QString& text, const QColor& colour) {
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 7, kSize, 9), Qt::AlignCenter, text);
}

using Painter = std::function<void(QPainter&)>;

// Within a picture later shapes cover earlier ones, so the order of the calls counts: the front
// page of Copy must follow the back one.
const std::map<QString, Painter>& Painters() {
    static const std::map<QString, Painter> painters = {
        {"ZvCodeEditor.Save",
         [](QPainter& p) {
             p.setBrush(kInk);
             p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
             p.setBrush(kPaper);
             p.drawRect(QRectF(4, 2, 8, 5));
             p.drawRect(QRectF(4.5, 10, 7, 4.5));
         }},
        {"ZvCodeEditor.Print",
         [](QPainter& p) {
             Page(p, QRectF(4.5, 1.5, 7, 5));
             p.setBrush(QColor(150, 150, 160));
             p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
             Page(p, QRectF(4.5, 10.5, 7, 4));
         }},
        {"ZvCodeEditor.Extraction",
         [](QPainter& p) {
             Page(p, QRectF(1.5, 1.5, 9, 12));
             Lines(p, 3, 4, 5, 4);
             p.setBrush(QColor(230, 180, 60));
             p.drawRect(QRectF(8.5, 7.5, 6, 7));
         }},
        {"ZvCodeEditor.Expansion",
         [](QPainter& p) {
             Page(p, QRectF(2.5, 1.5, 11, 13));
             Lines(p, 4.5, 4, 7, 2);
             p.setBrush(QColor(230, 180, 60));
             p.drawRect(QRectF(4.5, 8.5, 7, 4));
         }},
        {"ZvCodeEditor.Cut",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 1), QPointF(10, 10));
             p.drawLine(QPointF(12, 1), QPointF(6, 10));
             // Keeps the finger rings open instead of filled with whatever brush is set.
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(5, 12.5), 2.5, 2.5);
             p.drawEllipse(QPointF(11, 12.5), 2.5, 2.5);
         }},
        {"ZvCodeEditor.Copy",
         [](QPainter& p) {
             Page(p, QRectF(1.5, 1.5, 8, 10));
             Page(p, QRectF(6.5, 4.5, 8, 10));
             Lines(p, 8.5, 7.5, 4, 3);
         }},
        {"ZvCodeEditor.Paste",
         [](QPainter& p) {
             p.setBrush(QColor(190, 150, 90));
             p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
             Page(p, QRectF(6.5, 5.5, 8, 9));
             Lines(p, 8.5, 8, 4, 3);
         }},
        {"ZvCodeEditor.Undo", [](QPainter& p) { Arrow(p, true); }},
        {"ZvCodeEditor.Redo", [](QPainter& p) { Arrow(p, false); }},
        {"ZvCodeEditor.Find",
         [](QPainter& p) {
             p.setBrush(QColor(200, 225, 250));
             p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
             // Widens a copy of the current pen, keeping its colour, and only after the lens is
             // drawn, so that the rim stays thin and just the handle is thick.
             QPen pen = p.pen();
             pen.setWidthF(2.5);
             p.setPen(pen);
             p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
         }},
        {"ZvCodeEditor.Comment",
         [](QPainter& p) {
             Page(p, QRectF(1.5, 1.5, 13, 6));
             Letters(p, "/*", QColor(0, 140, 0));
         }},
        {"ZvCodeEditor.UnComment",
         [](QPainter& p) {
             Page(p, QRectF(1.5, 1.5, 13, 6));
             Letters(p, "*/", QColor(160, 0, 0));
         }},
    };
    return painters;
}

}  // namespace

// The key must match exactly, case included; an unknown key gives a null icon.
QIcon ToolbarImage(const QString& key) {
    const auto it = Painters().find(key);
    if (it == Painters().end()) return {};
    return toolband::PaintedImage(QPen(kInk, 1), it->second);
}
