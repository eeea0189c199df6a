/*
 * Holds the tables of the Tool band's buttons and of the drawing's own toolbar, and paints their
 * pictures in code instead of loading image files. A button's key ties the parts together: the
 * tables list it, and ButtonImage looks up its painter by it. A new button thus needs a table row
 * and, to get a picture, a painter under exactly the same key. The table functions hand out views
 * of constant arrays, so nothing is copied and the views stay valid while the library is loaded.
 */
#include "controls/diagramview/ToolButtons.h"

#include "guikit/ToolBand.h"

#include <QPainter>
#include <QPixmap>

#include <functional>
#include <map>

namespace diagramview {
namespace {

// These entries have no painter of their own, so ButtonImage gives an empty icon for their keys;
// the same holds for the zoom entries below.
constexpr DropDownEntry kExpandEntries[] = {
    {"ZvDiagramView.ExpandRight", 505},
    {"ZvDiagramView.ExpandLeft", 506},
    {"ZvDiagramView.CollapseRight", 507},
    {"ZvDiagramView.CollapseLeft", 508},
};
constexpr DropDownEntry kZoomEntries[] = {
    {"ZvDiagramView.OriginalSize", 516},
    {"ZvDiagramView.FitToWindow", 517},
};

// The rows stand in groups divided by separators. A separator has a null key and the number 0, so
// code that walks the table must look at the style before it uses either. The last member is
// filled for drop-down buttons alone and refers to the entry tables above, which must be declared
// first.
constexpr ToolButton kButtons[] = {
    {"ZvDiagramView.Refresh", ButtonStyle::Plain, 503, {}},
    {"ZvDiagramView.Report", ButtonStyle::Plain, 566, {}},
    {nullptr, ButtonStyle::Separator, 0, {}},
    {"ZvDiagramView.Project", ButtonStyle::Check, 504, {}},
    {nullptr, ButtonStyle::Separator, 0, {}},
    {"ZvDiagramView.Expand", ButtonStyle::DropDown, 509, kExpandEntries},
    {"ZvDiagramView.AutoPlace", ButtonStyle::Plain, 510, {}},
    {nullptr, ButtonStyle::Separator, 0, {}},
    {"ZvDiagramView.Cut", ButtonStyle::Plain, 511, {}},
    {"ZvDiagramView.Copy", ButtonStyle::Plain, 512, {}},
    {"ZvDiagramView.Paste", ButtonStyle::Plain, 513, {}},
    {"ZvDiagramView.Delete", ButtonStyle::Plain, 514, {}},
    {nullptr, ButtonStyle::Separator, 0, {}},
    {"ZvDiagramView.LocateDiagram", ButtonStyle::Plain, 515, {}},
    {"ZvDiagramView.Zoom", ButtonStyle::DropDown, 518, kZoomEntries},
    {nullptr, ButtonStyle::Separator, 0, {}},
    {"ZvDiagramView.Properties", ButtonStyle::Plain, 519, {}},
};

// These keys carry no prefix, so \"Copy\" here and \"ZvDiagramView.Copy\" above are different
// buttons with different pictures.
constexpr DiagramButton kDiagramButtons[] = {
    {"Print", 523}, {"Save", 524}, {"Copy", 525}, {"Search", 526}, {"Edit", 527},
};

const QColor kPaper(250, 250, 245);

// A box is 6 wide and 4 high, so one at (1, 6) has the middle of its right edge at (7, 8), where
// the painters below start their connecting lines. The paper brush stays set afterwards, so a
// shape filled in another colour needs its own brush after this call.
void SmallBox(QPainter& p, qreal x, qreal y) {
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(x, y, 6, 4), 1, 1);
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    // The head's strokes run back against the horizontal direction only. From (7, 4) to (9, 7) the
    // arrow points right, dx is -2.5, and the strokes end at (6.5, 5) and (6.5, 9). A vertical
    // arrow would get the head of one pointing left.
    const qreal dx = to.x() > from.x() ? -2.5 : 2.5;
    p.drawLine(to, to + QPointF(dx, -2));
    p.drawLine(to, to + QPointF(dx, 2));
}

}  // namespace

std::span<const ToolButton> ToolButtons() { return kButtons; }
std::span<const DiagramButton> DiagramButtons() { return kDiagramButtons; }

QIcon ButtonImage(const QString& key) {
    using Painter = std::function<void(QPainter&)>;
    // Built on the first call and kept for later ones. The shapes use coordinates from 1 to 15,
    // and later shapes cover earlier ones, so the order of calls within a painter matters.
    static const std::map<QString, Painter> painters = {
        {"ZvDiagramView.Refresh", [](QPainter& p) {
             // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
             // o'clock. The arc starts at 30 degrees and spans 280, leaving a gap of 80 degrees on
             // the right, with the arrowhead at its upper end.
             p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 280 * 16);
             // Filling with the pen's own colour makes the arrowhead solid.
             p.setBrush(p.pen().color());
             p.drawPolygon(QPolygonF({QPointF(10, 2), QPointF(14, 5), QPointF(10, 7)}));
         }},
        {"ZvDiagramView.Report", [](QPainter& p) {
             p.setBrush(kPaper);
             p.drawRect(QRectF(3, 1.5, 10, 13));
             // Four lines of writing at y 4.5, 7.5, 10.5 and 13.5, the last just above the page's
             // lower edge at 14.5.
             for (int i = 0; i < 4; ++i) p.drawLine(QPointF(5, 4.5 + 3 * i), QPointF(11, 4.5 + 3 * i));
         }},
        {"ZvDiagramView.Project", [](QPainter& p) {
             p.setBrush(QColor(240, 210, 120));
             p.drawRect(QRectF(1.5, 4.5, 13, 9));
             p.drawRect(QRectF(1.5, 2.5, 6, 2));
         }},
        {"ZvDiagramView.Expand", [](QPainter& p) {
             SmallBox(p, 1, 6);
             SmallBox(p, 9, 2);
             SmallBox(p, 9, 10);
             p.drawLine(QPointF(7, 8), QPointF(9, 4));
             p.drawLine(QPointF(7, 8), QPointF(9, 12));
         }},
        {"ZvDiagramView.Collapse", [](QPainter& p) {
             SmallBox(p, 1, 6);
             p.drawLine(QPointF(9, 8), QPointF(14, 8));
         }},
        {"ZvDiagramView.AutoPlace", [](QPainter& p) {
             SmallBox(p, 1, 2);
             SmallBox(p, 9, 6);
             SmallBox(p, 1, 10);
             Arrow(p, QPointF(7, 4), QPointF(9, 7));
             Arrow(p, QPointF(7, 12), QPointF(9, 9));
         }},
        {"ZvDiagramView.Cut", [](QPainter& p) {
             p.drawEllipse(QRectF(2, 10, 4, 4));
             p.drawEllipse(QRectF(10, 10, 4, 4));
             p.drawLine(QPointF(5, 10), QPointF(11, 2));
             p.drawLine(QPointF(11, 10), QPointF(5, 2));
         }},
        {"ZvDiagramView.Copy", [](QPainter& p) {
             p.setBrush(kPaper);
             p.drawRect(QRectF(2, 1.5, 8, 10));
             // Drawn second, so its fill hides the corner of the sheet behind it.
             p.drawRect(QRectF(6, 4.5, 8, 10));
         }},
        {"ZvDiagramView.Paste", [](QPainter& p) {
             p.setBrush(QColor(200, 160, 100));
             p.drawRect(QRectF(2, 2.5, 10, 12));
             p.setBrush(kPaper);
             p.drawRect(QRectF(7, 6.5, 7, 8));
         }},
        {"ZvDiagramView.Delete", [](QPainter& p) {
             p.setPen(QPen(QColor(170, 30, 30), 2));
             p.drawLine(QPointF(4, 4), QPointF(12, 12));
             p.drawLine(QPointF(12, 4), QPointF(4, 12));
         }},
        {"ZvDiagramView.LocateDiagram", [](QPainter& p) {
             p.setBrush(kPaper);
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
             p.setPen(QPen(QColor(0, 90, 200), 1.5));
             // Without this the frame would be filled with the paper colour left from the page.
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(5, 5, 6, 5));
         }},
        {"ZvDiagramView.Zoom", [](QPainter& p) {
             p.drawEllipse(QRectF(2, 2, 8, 8));
             // The thicker pen is set after the lens is drawn, so it affects the handle alone.
             p.setPen(QPen(p.pen().color(), 2));
             p.drawLine(QPointF(9, 9), QPointF(14, 14));
         }},
        {"ZvDiagramView.Properties", [](QPainter& p) {
             p.setBrush(kPaper);
             p.drawRect(QRectF(2, 2, 12, 12));
             for (int i = 0; i < 3; ++i) p.drawLine(QPointF(4, 5 + 3 * i), QPointF(12, 5 + 3 * i));
         }},
        // The drawing's own toolbar.
        {"Print", [](QPainter& p) {
             p.setBrush(kPaper);
             p.drawRect(QRectF(4.5, 1.5, 7, 5));
             p.setBrush(QColor(170, 170, 180));
             p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
             // The printed sheet comes last so that it lies over the printer's body, which ends at
             // y 12.5.
             p.setBrush(kPaper);
             p.drawRect(QRectF(4.5, 10.5, 7, 4));
         }},
        {"Save", [](QPainter& p) {
             p.setBrush(QColor(70, 110, 180));
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
             p.setBrush(kPaper);
             p.drawRect(QRectF(4.5, 1.5, 7, 5));
             p.drawRect(QRectF(3.5, 9.5, 9, 5));
         }},
        {"Copy", [](QPainter& p) {
             SmallBox(p, 1, 2);
             SmallBox(p, 9, 2);
             p.drawLine(QPointF(7, 4), QPointF(9, 4));
             p.setBrush(kPaper);
             p.drawRect(QRectF(5.5, 8.5, 9, 6));
         }},
        {"Search", [](QPainter& p) {
             p.setBrush(kPaper);
             p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
             p.setPen(QPen(p.pen().color(), 2.5));
             p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
         }},
        {"Edit", [](QPainter& p) {
             SmallBox(p, 1, 10);
             p.setBrush(QColor(240, 200, 90));
             p.drawPolygon(QPolygonF({QPointF(6, 9), QPointF(13, 2), QPointF(15, 4), QPointF(8, 11), QPointF(5.5, 11.5)}));
         }},
    };
    // The lookup is exact, letter case included, although OnDiagramButton accepts its keys in any
    // case. An unknown key yields an empty icon, not an error.
    const auto painter = painters.find(key);
    if (painter == painters.end()) return {};
    return toolband::PaintedImage(QPen(QColor(50, 50, 60), 1), painter->second);
}

}  // namespace diagramview
