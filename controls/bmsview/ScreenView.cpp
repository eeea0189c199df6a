#include "controls/bmsview/ScreenView.h"

#include "controls/bmsview/core/FieldLook.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace bmsview {
namespace {

constexpr int kFontPoints = 10;
const QColor kFrameColour(192, 192, 192);
const QColor kMarkerColour(255, 0, 0);

QColor ToColor(const bms::Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

}  // namespace

ScreenView::ScreenView(QWidget* parent) : QWidget(parent) {
    setObjectName("ScreenView");
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setPointSize(kFontPoints);
    font_.setStyleHint(QFont::TypeWriter);
    italicFont_ = font_;
    italicFont_.setItalic(true);
    const QFontMetrics metrics(font_);
    cell_ = QSize(metrics.horizontalAdvance(QLatin1Char('H')), metrics.height());
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint event fills every cell
    setFocusPolicy(Qt::ClickFocus);
    SetScreen(nullptr);
}

void ScreenView::SetScreen(const bms::FieldFile* screen) {
    screen_ = screen;
    current_ = 0;
    const int columns = screen ? screen->width : 0;
    const int rows = screen ? screen->height : 0;
    // One cell more on the right: the last column's fields end there.
    setFixedSize(cell_.width() * (columns + 1), cell_.height() * rows);
    update();
}

void ScreenView::SetCurrentField(int field) {
    current_ = field;
    update();
}

QRect ScreenView::CellsToPixels(int x, int y, int width, int height) const {
    return QRect(x * cell_.width(), y * cell_.height(), width * cell_.width(), height * cell_.height());
}

// A field outside the screen would stand out of sight: it has no place
// (and its position, which may be any 32-bit number, is never scaled).
QRect ScreenView::FieldRect(int field) const {
    if (!screen_ || field < 1 || field > int(screen_->fields.size()) || !screen_->Inside(field)) return {};
    const bms::CellRect cells = bms::FieldCells(screen_->Field(field));
    return CellsToPixels(cells.x, cells.y, cells.width, cells.height);
}

int ScreenView::FieldAt(const QPoint& point) const {
    if (!screen_) return 0;
    // Later fields are drawn over earlier ones.
    for (int field = int(screen_->fields.size()); field >= 1; --field)
        if (FieldRect(field).contains(point)) return field;
    return 0;
}

void ScreenView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, ToColor(bms::kScreenBackground));
    if (!screen_) return;
    for (int field = 1; field <= int(screen_->fields.size()); ++field)
        if (FieldRect(field).intersects(dirty)) DrawField(painter, field);
    DrawCurrentMark(painter);
}

void ScreenView::DrawField(QPainter& painter, int field) const {
    const bms::BmsField& record = screen_->Field(field);
    const QRect rect = FieldRect(field);
    if (rect.isEmpty()) return;
    const bms::FieldColours colours = bms::ColoursOf(record);
    painter.fillRect(rect, ToColor(colours.background));
    painter.setPen(ToColor(colours.text));
    const bms::TextStyle style = bms::TextStyleOf(record);
    painter.setFont(style.italic ? italicFont_ : font_);
    // One line of text at the top of the field, cell by cell.
    const QString caption = bms::FieldCaption(record);
    const int baseline = rect.top() + QFontMetrics(font_).ascent();
    for (qsizetype i = 0; i < caption.size(); ++i)
        painter.drawText(QPoint(rect.left() + int(i) * cell_.width(), baseline), QString(caption[i]));
    if (style.underline) DrawUnderline(painter, rect, ToColor(colours.text));
}

// A 3270 underline runs under every cell of the field, blanks included, on
// each of its lines.
void ScreenView::DrawUnderline(QPainter& painter, const QRect& field, const QColor& colour) const {
    const QFontMetrics metrics(font_);
    const int thickness = std::max(1, metrics.lineWidth());
    const int below = std::min(metrics.ascent() + metrics.underlinePos(), cell_.height() - thickness);
    for (int top = field.top(); top < field.top() + field.height(); top += cell_.height())
        painter.fillRect(QRect(field.left(), top + below, field.width(), thickness), colour);
}

void ScreenView::DrawCurrentMark(QPainter& painter) const {
    if (!screen_ || current_ < 1 || current_ > int(screen_->fields.size())) return;
    const QRect label = FieldRect(current_);
    painter.setPen(kFrameColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(label.adjusted(-1, 0, 0, -1));
    // The marker: a triangle pointing right in the cell left of the field.
    const QRect marker(label.left() - cell_.width(), label.top(), cell_.width(), cell_.height());
    QPainterPath triangle;
    triangle.moveTo(marker.left() + 1, marker.top() + 2);
    triangle.lineTo(marker.right() - 1, marker.center().y());
    triangle.lineTo(marker.left() + 1, marker.bottom() - 2);
    triangle.closeSubpath();
    painter.fillPath(triangle, kMarkerColour);
}

void ScreenView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        if (const int field = FieldAt(event->position().toPoint()); field > 0) emit fieldClicked(field);
    QWidget::mousePressEvent(event);
}

}  // namespace bmsview
