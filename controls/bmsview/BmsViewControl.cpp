/*
 * Shows one BMS screen beside a read-only grid with the current field's properties, and exports
 * the screen as RTF. The loaded screen, the field order built from it and the current field number
 * are the shared state: clicks and arrow keys change the number, then the view and the grid are
 * brought up to it. Field numbers start at 1, and 0 means no field. Loading only marks the first
 * field; Activate afterwards scrolls to it and fills the grid.
 */
#include "controls/bmsview/BmsViewControl.h"

#include "components/Registry.h"
#include "controls/bmsview/BmsTexts.h"
#include "controls/bmsview/ScreenView.h"
#include "controls/bmsview/core/FieldLook.h"
#include "controls/bmsview/core/FieldProperties.h"
#include "controls/bmsview/core/ScreenRtf.h"
#include "dialogs/DialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

namespace bmsview {
namespace {

// Runs during static initialisation, so that the registry can create the canvas by its ProgID, as
// BMSEditControl does.
const bool kRegistered = RegisterComponent<BmsViewControl>(BmsViewControl::kProgId);

constexpr int kGridWidth = 190;  // pixels: the left margin of the screen area
constexpr int kFaultsListed = 10;

// Used for the canvas and for the scroll area's viewport, so both show the same background around
// the screen.
QPalette ScreenPalette(QPalette palette) {
    const bms::Rgb& colour = bms::kScreenBackground;
    palette.setColor(QPalette::Window, QColor(colour.r, colour.g, colour.b));
    return palette;
}

QTableWidgetItem* ReadOnlyItem() {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// The grid and the screen area must exist before Init and ShowFieldProperties, which use them
// without a null check.
BmsViewControl::BmsViewControl(QWidget* parent) : QWidget(parent) {
    setObjectName("BmsViewControl");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setPalette(ScreenPalette(palette()));
    BuildGrid();
    BuildScreenArea();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grdProperties_);
    layout->addWidget(area_, 1);
    // The canvas sees the keys before the grid and before Qt's own Tab handling.
    installEventFilter(this);
    Init(0, 0);
    ShowFieldProperties();
}

// 23 rows of label and value, read-only, one text line each.
void BmsViewControl::BuildGrid() {
    grdProperties_ = new QTableWidget(bms::kPropertyRows, 2, this);
    grdProperties_->setObjectName("grdProperties");
    grdProperties_->setFixedWidth(kGridWidth);
    grdProperties_->horizontalHeader()->hide();
    grdProperties_->verticalHeader()->hide();
    grdProperties_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdProperties_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdProperties_->verticalHeader()->setDefaultSectionSize(grdProperties_->fontMetrics().height() + 4);
    grdProperties_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdProperties_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProperties_->setWordWrap(false);
    for (int row = 0; row < bms::kPropertyRows; ++row) {
        grdProperties_->setItem(row, 0, ReadOnlyItem());
        grdProperties_->setItem(row, 1, ReadOnlyItem());
        grdProperties_->item(row, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Starts in the value column, so Tab from the screen lands on a value and not on a label.
    grdProperties_->setCurrentCell(0, 1);
    grdProperties_->installEventFilter(this);
}

// The screen in a scroll area whose empty part shows the screen's background.
void BmsViewControl::BuildScreenArea() {
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    view_ = new ScreenView;
    view_->installEventFilter(this);
    connect(view_, &ScreenView::fieldClicked, this, &BmsViewControl::SelectField);
    area_ = new QScrollArea(this);
    area_->setObjectName("ScreenArea");
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidget(view_);
    area_->viewport()->setPalette(ScreenPalette(area_->viewport()->palette()));
    area_->viewport()->setBackgroundRole(QPalette::Window);
    area_->viewport()->setAutoFillBackground(true);
    // One arrow click scrolls one cell.
    area_->horizontalScrollBar()->setSingleStep(view_->CellSize().width());
    area_->verticalScrollBar()->setSingleStep(view_->CellSize().height());
}

// The view gets a pointer to screen_, not to a temporary, so the member must be the record that is
// filled. The order and the current field are cleared with it, since their numbers belong to the
// old screen.
void BmsViewControl::Init(int width, int height) {
    screen_ = bms::FieldFile();
    screen_.width = width;
    screen_.height = height;
    order_.Clear();
    currField_ = 0;
    view_->SetScreen(&screen_);
    area_->horizontalScrollBar()->setValue(0);
    area_->verticalScrollBar()->setValue(0);
}

bool BmsViewControl::LoadFromFile(const QString& fileName, QString* error) {
    fileName_ = fileName;
    // Emptying first means a failed load leaves a 0 by 0 screen with no field, not the previous
    // map.
    Init(0, 0);
    bms::FieldFile file = bms::ReadFieldFile(fileName);
    if (!file.HasScreen()) {
        if (error) *error = file.problems.empty() ? QString() : file.problems.front().Describe();
        return false;
    }
    // The view already holds this address, but is given it again now that the contents have
    // changed. The order is built from the new screen before its first field is asked for.
    screen_ = std::move(file);
    view_->SetScreen(&screen_);
    order_.Build(screen_);
    currField_ = order_.First();
    view_->SetCurrentField(currField_);
    // Faults in a file that still yields a screen are shown but do not fail the load.
    if (!screen_.problems.empty()) ReportFaults();
    return true;
}

// Once per canvas: the file's name on a line of its own, then its faults.
void BmsViewControl::ReportFaults() {
    if (std::exchange(failureShown_, true)) return;
    QStringList lines;
    const auto& problems = screen_.problems;
    for (std::size_t i = 0; i < problems.size() && i < std::size_t(kFaultsListed); ++i)
        lines << problems[i].Describe();
    // With 13 problems ten are listed and the last line gets "3"; with exactly ten there is no
    // such line.
    if (problems.size() > std::size_t(kFaultsListed))
        lines << Text(574, QString::number(problems.size() - std::size_t(kFaultsListed)));
    const QString text = Text(543, "\n" + fileName_ + "\n") + "\n\n" + lines.join(u'\n');
    DialogService::MessageBox(text, Text(506), {"OK"}, DialogIcon::Critical);
}

void BmsViewControl::Activate() { ShowCurrentField(); }

void BmsViewControl::SelectField(int field) {
    // A number outside 1 to MaxField() is ignored and the current field stays.
    if (field < 1 || field > MaxField()) return;
    currField_ = field;
    // The arrow keys set currField_ without coming through here, so they leave the goal column to
    // the navigator.
    navigator_.ClearGoalColumn();
    ShowCurrentField();
}

// The vertical margin is counted from the field's centre: with cells 20 pixels high and a field of
// one row it is 10 + 20 = 30, which keeps one row visible above and below. A null rectangle skips
// the scrolling, but the grid is still refreshed.
void BmsViewControl::ShowCurrentField() {
    view_->SetCurrentField(currField_);
    // The field's start and its marker come into view.
    if (const QRect rect = view_->FieldRect(currField_); !rect.isNull())
        area_->ensureVisible(rect.left(), rect.center().y(), 2 * view_->CellSize().width(),
                             rect.height() / 2 + view_->CellSize().height());
    ShowFieldProperties();
}

// The current field's rows; with no field, the empty record.
void BmsViewControl::ShowFieldProperties() {
    // Static, so the reference below can bind to it without copying a record.
    static const bms::BmsField kEmpty;
    const bms::BmsField& field = currField_ >= 1 && currField_ <= MaxField() ? screen_.Field(currField_) : kEmpty;
    const auto rows = bms::FieldProperties(field, [](int id) { return Text(id); });
    for (int row = 0; row < bms::kPropertyRows; ++row) {
        grdProperties_->item(row, 0)->setText(rows[std::size_t(row)].label);
        grdProperties_->item(row, 1)->setText(rows[std::size_t(row)].value);
    }
    // Measured after the labels are set; the value column stretches over what remains of the fixed
    // width.
    grdProperties_->resizeColumnToContents(0);
    // Rich text with the initial text escaped, so that it shows as written.
    grdProperties_->setToolTip(field.InitText.isEmpty() ? QString()
                                                        : "<p style='white-space:pre'>" + field.InitText.toHtmlEscaped() + "</p>");
}

// True means the key is used up and goes no further; false lets the watched widget handle it.
// Shift+Tab arrives as Key_Backtab and so falls to the default.
bool BmsViewControl::HandleKey(int key) {
    int field = 0;
    switch (key) {
    case Qt::Key_Tab:
        // Into the grid; inside it Tab moves between its cells.
        if (grdProperties_->hasFocus()) return false;
        grdProperties_->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Left: field = navigator_.PreviousField(order_, currField_); break;
    case Qt::Key_Right: field = navigator_.NextField(order_, currField_); break;
    case Qt::Key_Up: field = navigator_.FieldAbove(screen_, order_, currField_); break;
    case Qt::Key_Down: field = navigator_.FieldBelow(screen_, order_, currField_); break;
    default: return false;
    }
    // A result of 0 means there is no field to move to, so the current one stays.
    if (field > 0) {
        currField_ = field;
        ShowCurrentField();
    }
    return true;  // an arrow never reaches the grid
}

// Watches the canvas, the grid and the screen view, so the arrows move between fields whichever of
// them has the focus. Modifiers are not looked at: Ctrl+Left acts like Left.
bool BmsViewControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    return QWidget::eventFilter(watched, event);
}

void BmsViewControl::SaveAsRTF() {
    const QFileInfo source(fileName_);
    // Proposes the folder above the source's: for /ws/maps/A.B.map the name becomes /ws/A.B.rtf,
    // as only the last suffix is dropped.
    QString folder = QDir::cleanPath(source.absolutePath() + "/..");
    QString name = QDir(folder).filePath(source.completeBaseName() + ".rtf");
    int filterIndex = 0;
    if (!DialogService::FileDialog(Text(565), kSaveAsDialog, Text(566, "(*.rtf;*.doc)|*.rtf;*.doc"), name, filterIndex,
                                   folder))
        return;
    // The file is replaced only once the whole document is written: a
    // failure leaves what was there before.
    QSaveFile output(name);
    // The steps stop at the first failure, and errorString() then tells which it was. Without a
    // commit, QSaveFile discards what it wrote.
    if (!output.open(QIODevice::WriteOnly) || output.write(bms::ScreenRtf(screen_, order_)) < 0 || !output.commit())
        DialogService::ErrorBox(Text(569), output.errorString() + " - " + name);
}

}  // namespace bmsview
