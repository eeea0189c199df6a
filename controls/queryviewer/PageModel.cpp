/*
 * Presents one page of the result list to the grid as a table model, and paints the images for the
 * viewer's buttons and sort marks. SetPage fixes which records are on the page; cell texts and
 * captions are then read from result_ on demand, not copied. When rows leave the result, SetPage
 * must therefore follow, or the row count no longer fits. Sort marks belong to the page and are
 * cleared with it; headerData turns them into icons.
 */
#include "controls/queryviewer/PageModel.h"

#include "guikit/ToolBand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace queryviewer {

namespace {

const QColor kInk(40, 60, 110);

QIcon Draw(const std::function<void(QPainter&)>& paint) { return toolband::PaintedImage(QPen(kInk, 1.2), paint); }

// Centred on y = 8, with x as its left edge: size 6 spans y 5 to 11. When `down` is set the flat
// side is on top and the point below.
void Triangle(QPainter& p, bool down, qreal x, qreal size) {
    QPainterPath path;
    const qreal top = 8 - size / 2, bottom = 8 + size / 2;
    path.moveTo(x, down ? top : bottom);
    path.lineTo(x + size, down ? top : bottom);
    path.lineTo(x + size / 2, down ? bottom : top);
    path.closeSubpath();
    p.setBrush(kInk);
    p.drawPath(path);
}

void Lines(QPainter& p, qreal x, qreal width) {
    // Four rules, at y = 3.5, 6.5, 9.5 and 12.5.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(x, 3.5 + 3 * i), QPointF(x + width, 3.5 + 3 * i));
}

}  // namespace

// The table of painters is built once, but each call paints a new icon. An unknown key gives a
// null icon.
QIcon ButtonImage(const QString& key) {
    static const std::map<QString, std::function<void(QPainter&)>> painters = {
        {"Query.Refresh", [](QPainter& p) {
             // Qt counts arc angles in sixteenths of a degree. The arc runs from 30 to 310
             // degrees, leaving a gap on the right for the arrowhead.
             p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 280 * 16);
             Triangle(p, true, 10, 5);
         }},
        {"Query.Report", [](QPainter& p) {
             p.setBrush(QColor(250, 250, 245));
             p.drawRect(QRectF(3, 1.5, 10, 13));
             Lines(p, 5, 6);
         }},
        {"Query.Copy", [](QPainter& p) {
             p.setBrush(QColor(250, 250, 245));
             p.drawRect(QRectF(2, 1.5, 8, 10));
             p.drawRect(QRectF(6, 4.5, 8, 10));
         }},
        {"Query.Delete", [](QPainter& p) {
             p.setPen(QPen(QColor(170, 30, 30), 2));
             p.drawLine(QPointF(4, 4), QPointF(12, 12));
             p.drawLine(QPointF(12, 4), QPointF(4, 12));
         }},
        {"Query.Down", [](QPainter& p) {
             Lines(p, 1, 7);
             Triangle(p, true, 9, 6);
         }},
        {"Query.Up", [](QPainter& p) {
             Lines(p, 1, 7);
             Triangle(p, false, 9, 6);
         }},
        {"Query.Properties", [](QPainter& p) {
             p.setBrush(QColor(250, 250, 245));
             p.drawRect(QRectF(2, 2, 12, 12));
             p.drawLine(QPointF(5, 6), QPointF(11, 6));
             p.drawLine(QPointF(5, 9), QPointF(11, 9));
         }},
    };
    const auto found = painters.find(key);
    return found == painters.end() ? QIcon() : Draw(found->second);
}

const char* MarkKey(SortMark mark) {
    switch (mark) {
    case SortMark::Down: return "Sort.Down";
    case SortMark::Up: return "Sort.Up";
    case SortMark::None: break;
    }
    return "Sort.None";
}

QIcon SortImage(SortMark mark) {
    // Painted on the first call and shared afterwards, as headerData asks for them at every
    // repaint. Being local, they are not created before the application object that pixmaps need.
    // None is an image with nothing drawn on it.
    static const QIcon none = Draw([](QPainter&) {});
    static const QIcon down = Draw([](QPainter& p) { Triangle(p, true, 4, 7); });
    static const QIcon up = Draw([](QPainter& p) { Triangle(p, false, 4, 7); });
    switch (mark) {
    case SortMark::Down: return down;
    case SortMark::Up: return up;
    case SortMark::None: break;
    }
    return none;
}

// Both ends are record numbers counted from 1 and belong to the page: 21 and 40 give 20 rows. A
// first of 0, or a last below first, gives an empty page without columns. The reset also makes
// attached views drop their selection.
void PageModel::SetPage(std::size_t first, std::size_t last) {
    beginResetModel();
    first_ = first;
    rows_ = first > 0 && last >= first ? last - first + 1 : 0;
    columns_ = rows_ > 0 ? result_.ColumnCount() : 0;
    // Digits of the largest number on the page, used to pad the row numbers: with last = 120,
    // record 98 is shown as " 98".
    numberWidth_ = static_cast<int>(QString::number(last).size());
    marks_.assign(columns_, SortMark::None);
    endResetModel();
}

SortMark PageModel::Mark(int column) const {
    return column >= 0 && static_cast<std::size_t>(column) < marks_.size() ? marks_[column] : SortMark::None;
}

void PageModel::SetMark(int column, SortMark mark) {
    if (column < 0 || static_cast<std::size_t>(column) >= marks_.size()) return;
    marks_[column] = mark;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void PageModel::ResetMarks() {
    std::fill(marks_.begin(), marks_.end(), SortMark::None);
    // Without columns the signal would name the range 0 to -1.
    if (!marks_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(marks_.size()) - 1);
}

// A table has no children, so a valid parent has neither rows nor columns.
int PageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_); }
int PageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_);
}

QVariant PageModel::data(const QModelIndex& index, int role) const {
    // Checked before ListRow and Cell, which need a row that stands for a record.
    if (!index.isValid() || !HasRecord(index.row())) return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole) return result_.Cell(ListRow(index.row()), column);
    if (role == Qt::TextAlignmentRole) {
        switch (result_.Columns()[column].alignment) {
        case Alignment::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
        case Alignment::Centre: return int(Qt::AlignCenter);
        case Alignment::Left: break;
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant PageModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Row 0 carries the number first_, so numbering continues from page to page.
        if (role == Qt::DisplayRole) return QString::number(first_ + section).rightJustified(numberWidth_, u' ');
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (section < 0 || static_cast<std::size_t>(section) >= columns_) return {};
    if (role == Qt::DisplayRole) return result_.Columns()[section].caption;
    if (role == Qt::DecorationRole) return SortImage(Mark(section));
    // The mark as text, which can be compared where an icon cannot.
    if (role == Qt::UserRole) return QLatin1String(MarkKey(Mark(section)));
    return {};
}

}  // namespace queryviewer
