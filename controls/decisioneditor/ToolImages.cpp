/*
 * Paints the tool button pictures from code. ToolImage looks a key up in a table of small drawing
 * functions and hands the one found to the tool band, which makes the icon. Shapes used by several
 * pictures are helpers, and the coordinates lie between 1 and 15 in both directions.
 */
#include "controls/decisioneditor/ToolImages.h"

#include "guikit/ToolBand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace decisioneditor {
namespace {

const QColor kInk(40, 60, 110);
const QColor kPaper(250, 250, 245);
const QColor kLink(30, 130, 60);
const QColor kCut(190, 40, 40);

// Text lines sit 2.5 units apart, starting 3 below the top: three lines on a sheet from 4.5 to
// 14.5 fall at 7.5, 10 and 12.5. The outline uses whatever pen the painter already has.
void Sheet(QPainter& p, const QRectF& r, int lines) {
    p.setBrush(kPaper);
    p.drawRect(r);
    for (int i = 0; i < lines; ++i)
        p.drawLine(QPointF(r.left() + 2, r.top() + 3 + 2.5 * i), QPointF(r.right() - 2, r.top() + 3 + 2.5 * i));
}

// The two links overlap between 7.5 and 8.5, which makes them look joined. With `broken`, the
// painter is left with the cut pen.
void Chain(QPainter& p, const QColor& colour, bool broken) {
    QPen pen(colour, 1.6);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 5.5, 7, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(7.5, 5.5, 7, 5), 2.5, 2.5);
    if (broken) {
        p.setPen(QPen(kCut, 1.8));
        p.drawLine(QPointF(6, 2), QPointF(10, 14));
    }
}

void Pane(QPainter& p, const QRectF& highlight) {
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(QColor(90, 120, 190));
    p.drawRect(highlight);
}

using Painter = std::function<void(QPainter&)>;

// Built on the first call and kept, so the reference returned stays valid for later look-ups.
const std::map<QString, Painter>& Painters() {
    static const std::map<QString, Painter> painters = {
        {"Decisions", [](QPainter& p) { Pane(p, QRectF(1.5, 1.5, 6.5, 6.5)); }},
        {"Objects", [](QPainter& p) { Pane(p, QRectF(1.5, 8, 6.5, 6.5)); }},
        {"Source", [](QPainter& p) { Pane(p, QRectF(8, 1.5, 6.5, 13)); }},
        {"Log", [](QPainter& p) { Pane(p, QRectF(1.5, 11, 13, 3.5)); }},
        {"Copy",
         [](QPainter& p) {
             // Filled paper hides what lies below it, so the rear sheet is drawn first and needs
             // no text lines.
             Sheet(p, QRectF(1.5, 1.5, 8, 10), 0);
             Sheet(p, QRectF(6.5, 4.5, 8, 10), 3);
         }},
        {"Paste",
         [](QPainter& p) {
             p.setBrush(QColor(190, 150, 90));
             p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
             Sheet(p, QRectF(6.5, 5.5, 8, 9), 3);
         }},
        {"Undo",
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(3, 7);
             path.lineTo(7, 3);
             path.lineTo(7, 5.5);
             path.cubicTo(13, 5.5, 14, 10, 11, 13);
             path.cubicTo(12, 10, 10, 8.5, 7, 8.5);
             path.lineTo(7, 11);
             path.closeSubpath();
             p.setBrush(kInk);
             p.drawPath(path);
         }},
        {"Link", [](QPainter& p) { Chain(p, kLink, false); }},
        {"Unlink", [](QPainter& p) { Chain(p, kInk, true); }},
        {"UnlinkAll",
         [](QPainter& p) {
             Chain(p, kInk, true);
             p.setPen(QPen(kCut, 1.8));
             p.drawLine(QPointF(10, 2), QPointF(14, 14));
         }},
        {"AutoResolve",
         [](QPainter& p) {
             const QPointF bolt[] = {{9, 1}, {3, 9}, {7.5, 9}, {6, 15}, {13, 6}, {8.5, 6}};
             p.setBrush(QColor(230, 180, 40));
             p.drawPolygon(bolt, int(std::size(bolt)));
         }},
        {"Target",
         [](QPainter& p) {
             // Drawn from the largest disc to the smallest, as each covers the middle of the one
             // before.
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
             p.setBrush(QColor(190, 60, 60));
             p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
         }},
    };
    return painters;
}

}  // namespace

QIcon ToolImage(const QString& key) {
    const auto found = Painters().find(key);
    // Keys are matched with their case, so "link" finds nothing and gives an empty icon.
    if (found == Painters().end()) return {};
    return toolband::PaintedImage(QPen(kInk, 1), found->second);
}

}  // namespace decisioneditor
