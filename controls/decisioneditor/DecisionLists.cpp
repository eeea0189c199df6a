// The decision list and the target list: filling them from the session's
// rows, the selection routine, the decision-type choice, the check marks,
// the restriction to the current project and the source pane.
#include "controls/decisioneditor/DecisionWindow.h"

#include "baselib/TextDecode.h"
#include "controls/decisioneditor/DockSplitter.h"
#include "controls/decisioneditor/EditorLayout.h"
#include "controls/decisioneditor/EditorTexts.h"
#include "controls/decisioneditor/HostResolution.h"
#include "controls/decisioneditor/ProgressBand.h"

#include "controls/decisioneditor/core/CrossReference.h"
#include "controls/decisioneditor/core/DecisionSession.h"
#include "dialogs/DialogService.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/ObjectDetails.h"
#include "guikit/PaneGeometry.h"
#include "repository/Repository.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

namespace decisioneditor {
namespace {

// An item carries ids beside its texts. Under kTagRole, column 0 of a decision item holds the
// source id, column 2 the decision id and column 5 the target id; the items of the target list
// hold their target id in column 0.
constexpr int kTagRole = Qt::UserRole;
// The key of a row, stored in column 0. It ties a list item to its session row, because the list
// can be sorted and an item's index then says nothing about the row's place in the session.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kTargetColumn = 5;
const QColor kGrey(0x80, 0x80, 0x80);

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }
QString Plus(bool value) { return value ? QStringLiteral("+") : QString(); }

// Fits the columns of a report list to their texts (AutoSizeColumns).
void AutoSizeColumns(QTreeWidget& list) {
    const PaneGeometry geometry(list.logicalDpiX());
    const QFontMetrics metrics(list.font());
    const int columns = list.columnCount();
    std::vector<std::vector<int>> widths(static_cast<std::size_t>(columns));
    std::vector<int> current(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        auto& column = widths[static_cast<std::size_t>(c)];
        // The header's own hint holds its sort icon and margins beside the text.
        column.push_back(geometry.ToTwips(std::max(metrics.horizontalAdvance(list.headerItem()->text(c)),
                                                   list.header()->sectionSizeHint(c))));
        // Each cell counts as its text's advance plus 20 pixels, so a text of 100 pixels asks for
        // 120. The header, pushed before the cells, is the first entry of each column's widths.
        for (int r = 0; r < list.topLevelItemCount(); ++r)
            column.push_back(geometry.ToTwips(metrics.horizontalAdvance(list.topLevelItem(r)->text(c)) + 20));
        // A hidden column goes in with a current width of 0, and its fitted width is not applied
        // below, so setColumnHidden remains the one thing that decides whether it shows.
        current[static_cast<std::size_t>(c)] = list.isColumnHidden(c) ? 0 : geometry.ToTwips(list.columnWidth(c));
    }
    const std::vector<int> fitted = FitColumns(widths, current, geometry.ToTwips(list.viewport()->width()));
    for (int c = 0; c < columns; ++c)
        if (!list.isColumnHidden(c)) list.setColumnWidth(c, geometry.ToPixels(fitted[static_cast<std::size_t>(c)]));
}

}  // namespace

// ---- decision types --------------------------------------------------------

void DecisionWindow::FillDecisionTypes() {
    // Clearing and refilling change the current index; with signals blocked, none of these interim
    // changes looks like a choice by the user.
    const QSignalBlocker quiet(cbxEntities_);
    cbxEntities_->clear();
    typeNames_.clear();
    // This leading entry is not put into typeNames_, so the lookup in ReloadDecisions misses it
    // and leaves the session's selected type empty.
    cbxEntities_->addItem(DeText(500));
    for (const decisions::DecisionType& type : session_->Types()) {
        const QString caption = Q(type.caption);
        // emplace refuses a caption it already holds, and the combo entry is skipped with it. Two
        // types that are both captioned "File" give one entry, which stands for the first of them.
        if (!typeNames_.emplace(caption, Q(type.type)).second) continue;  // the first type of a caption decides
        cbxEntities_->addItem(entityIcons_.count(Q(type.type)) ? entityIcons_[Q(type.type)] : QIcon(), caption);
    }
    cbxEntities_->setCurrentIndex(0);
}

// Falls back to the type's own name when the model does not know the type, so the status bar has
// something to show.
QString DecisionWindow::TypeCaption(const QString& type) const {
    const ModelEntityType* entity = frontEnd_.Model().Entity(S(type));
    return entity ? Q(entity->caption) : type;
}

// ---- decision list ---------------------------------------------------------

bool DecisionWindow::ReloadDecisions() {
    const auto found = typeNames_.find(cbxEntities_->currentText());
    session_->selectedDecisionType = found == typeNames_.end() ? std::string() : S(found->second);
    BandCaption(QStringLiteral("Progress"))->setText(DeText(517));
    ShowProgressBar(static_cast<int>(session_->Types().size()));
    UpdateStatusBar(DeText(519), 1);
    std::string error;
    const bool loaded = session_->LoadDecisions(error);
    HideAdditionalProgressBar();
    HideProgressBar();
    if (!error.empty()) Message(Q(error), 3);
    const int sortColumn = lvDecisions_->sortColumn();
    // The rows are shown even after a failed load, so the list matches what the session now holds
    // before the early return.
    ShowDecisionRows();
    if (!loaded) {
        UpdateStatusBar({}, 1);
        return false;
    }
    BandCaption(QStringLiteral("Progress"))->clear();
    // The list is sorted before the selection routine runs, because SyncSelectionToRows copies the
    // list's order into the session's rows.
    if (sortColumn >= 0 && lvDecisions_->isSortingEnabled())
        lvDecisions_->sortItems(sortColumn, lvDecisions_->header()->sortIndicatorOrder());
    UpdateStatusBar({}, 1);
    // Stays disabled unless SelectDecision gets as far as filling the target list, which enables
    // it again.
    Command(QStringLiteral("mnuEditLinkNew"))->setEnabled(false);
    if (lvDecisions_->currentItem()) {
        SelectDecision();
    } else {
        // With no focused row SelectDecision is not called, so the targets of the previous
        // decision are removed here.
        lvObjects_->clear();
        session_->currentTargetType.clear();
    }
    splitter_->Pane(QStringLiteral("Decisions"))->SetCaption(DeText(518, {QString::number(lvDecisions_->topLevelItemCount())}));
    AutoSizeColumns(*lvDecisions_);
    return true;
}

// Rebuilds the list from the session's rows and restores the selection from their selected flags.
// Signals are blocked throughout, so the selection routine does not run by itself; ReloadDecisions
// calls it afterwards.
void DecisionWindow::ShowDecisionRows() {
    const QSignalBlocker quiet(lvDecisions_);
    const bool sorting = lvDecisions_->isSortingEnabled();
    // With sorting on, an item could move as soon as its texts are written. Switching it back on
    // at the end sorts the finished list once; the items keep their addresses, so the focus set
    // before stays on the same row.
    lvDecisions_->setSortingEnabled(false);
    lvDecisions_->clear();
    QTreeWidgetItem* focused = nullptr;
    for (const decisions::DecisionRow& row : session_->Decisions().Rows()) {
        QTreeWidgetItem* item = AddDecisionItem(row);
        if (row.selected) {
            item->setSelected(true);
            if (!focused) focused = item;
        }
    }
    // Without a selected row the first one takes the focus, and two lines below it is selected as
    // well. topLevelItem gives null for an empty list, which leaves both focus and selection
    // empty.
    if (!focused) focused = lvDecisions_->topLevelItem(0);
    // NoUpdate moves the focus only. A plain setCurrentItem would reduce a restored selection of
    // several rows to this one.
    if (focused) lvDecisions_->setCurrentItem(focused, 0, QItemSelectionModel::NoUpdate);
    if (focused && lvDecisions_->selectedItems().isEmpty()) focused->setSelected(true);
    lvDecisions_->setSortingEnabled(sorting);
}

QTreeWidgetItem* DecisionWindow::AddDecisionItem(const decisions::DecisionRow& row) {
    auto* item = new QTreeWidgetItem(lvDecisions_);
    WriteDecisionItem(item, row);
    return item;
}

// Writes all columns of one row, for new items and for updates in place. The column numbers follow
// the order of DecisionColumns, and the ids stored here are read back by the selection, check and
// properties methods, so a moved column has to be changed in all these places.
void DecisionWindow::WriteDecisionItem(QTreeWidgetItem* item, const decisions::DecisionRow& row) {
    item->setData(0, kKeyRole, Q(row.key));
    item->setData(0, kTagRole, Q(row.sourceId));
    item->setText(0, Q(row.sourceName));
    // Without an entry in entityIcons_ the item's icon is left as it is.
    if (const auto icon = entityIcons_.find(Q(row.sourceType)); icon != entityIcons_.end()) item->setIcon(0, icon->second);
    item->setText(1, Q(row.sourceCaption));
    item->setData(2, kTagRole, Q(row.decisionId));
    item->setText(2, Q(row.variableName));
    item->setText(3, Plus(row.completed));
    item->setTextAlignment(3, Qt::AlignHCenter);
    item->setText(4, Plus(row.dead));
    item->setTextAlignment(4, Qt::AlignHCenter);
    item->setData(kTargetColumn, kTagRole, Q(row.targetId));
    item->setText(kTargetColumn, Q(row.targetText));
    item->setForeground(kTargetColumn, row.targetInScope ? QBrush(Qt::black) : QBrush(kGrey));
    if (const auto icon = entityIcons_.find(Q(row.decisionType)); icon != entityIcons_.end())
        item->setIcon(kTargetColumn, icon->second);
}

// Carries the list's state into the session: first the selected flags, then the order.
// CheckTargetId needs both before it asks for SelectedDecisions. If the list shows C, A, B while
// the session holds A, B, C, the positions are C=0, A=1, B=2 and the rows are sorted to C, A, B.
void DecisionWindow::SyncSelectionToRows() {
    std::map<QString, bool> selected;
    for (int i = 0; i < lvDecisions_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvDecisions_->topLevelItem(i);
        selected[item->data(0, kKeyRole).toString()] = item->isSelected();
    }
    // A key without a list item gets the map's default, false, so a row that is not shown cannot
    // stay selected.
    for (decisions::DecisionRow& row : session_->Decisions().Rows()) row.selected = selected[Q(row.key)];
    // The session reads the selected rows in list order: keep its rows in the list's order.
    std::vector<decisions::DecisionRow>& rows = session_->Decisions().Rows();
    std::map<QString, int> position;
    for (int i = 0; i < lvDecisions_->topLevelItemCount(); ++i)
        position[lvDecisions_->topLevelItem(i)->data(0, kKeyRole).toString()] = i;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return position[Q(a.key)] < position[Q(b.key)];
    });
}

// The pointer leads into the session's rows. SyncSelectionToRows reorders those rows, so fetch it
// after the sync, as SelectDecision does, and do not keep it across a reload.
const decisions::DecisionRow* DecisionWindow::FocusedRow() const {
    const QTreeWidgetItem* item = lvDecisions_->currentItem();
    if (!item || !session_) return nullptr;
    return session_->Decisions().Find(S(item->data(0, kKeyRole).toString()));
}

// The selection routine: it settles the focus, carries the selection into the session, fills the
// target list for the focused decision and updates the panes, in that order. Buttons other than 1
// are ignored, so a click with another button does not refill the targets.
void DecisionWindow::SelectDecision(int button) {
    if (!session_ || button != 1) return;
    QTreeWidgetItem* current = lvDecisions_->currentItem();
    if (current && !current->isSelected()) {
        // The click took the focused row out of the selection: focus the first selected row.
        QTreeWidgetItem* first = nullptr;
        for (int i = 0; i < lvDecisions_->topLevelItemCount() && !first; ++i)
            if (lvDecisions_->topLevelItem(i)->isSelected()) first = lvDecisions_->topLevelItem(i);
        const QSignalBlocker quiet(lvDecisions_);
        // If no row is selected, first is null and the list loses its current item. The code below
        // then takes the branch without a row and empties the target list and the source pane.
        lvDecisions_->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    }
    SyncSelectionToRows();
    session_->currentTargetType.clear();
    const decisions::DecisionRow* row = lvDecisions_->currentItem() ? FocusedRow() : nullptr;
    if (!row) {
        lvObjects_->clear();
        UpdateDecisionPanes();
        return;
    }
    // For a type that cannot be shown the routine stops here; the user has already had the message
    // from UnsupportedType.
    if (!FillTargetList(*row)) return;
    UpdateDecisionPanes();
    Command(QStringLiteral("mnuEditLinkNew"))->setEnabled(true);
    if (lvDecisions_->currentItem() && !lvDecisions_->currentItem()->isSelected()) lvDecisions_->currentItem()->setSelected(true);
}

// Reloads the list for the type now in the combo box. The link commands are disabled first because
// the target rows they act on are about to be replaced.
void DecisionWindow::DecisionTypeChosen() {
    if (!session_ || session_->ignoreEvents) return;
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Link"))->setEnabled(false);
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Unlink"))->setEnabled(false);
    Command(QStringLiteral("mnuEditLink"))->setEnabled(false);
    Command(QStringLiteral("mnuEditUnlink"))->setEnabled(false);
    if (!ReloadDecisions()) {
        ReloadFailed();
        return;
    }
    if (lvDecisions_->topLevelItemCount() == 0) ClearSourcePane();
    UpdateDecisionPanes();
    cbxEntities_->setFocus();
}

// Chooses a type by its caption. A text that is not in the box or is already current changes
// nothing, so asking for the same type twice costs no second reload.
void DecisionWindow::ChooseDecisionType(const QString& text) {
    const int index = cbxEntities_->findText(text);
    if (index < 0 || index == cbxEntities_->currentIndex()) return;
    cbxEntities_->setCurrentIndex(index);  // activation runs the reload
    DecisionTypeChosen();
}

void DecisionWindow::ReloadFailed() {
    // A cancelled reload ends the editor: the list is no longer the repository's.
    log_->Add(S(actionId_), -3, frontEnd_.QueryScope(), {}, {});
    closing_ = true;
    // Closing waits for the event loop, so that DecisionTypeChosen and its callers return before
    // the window closes. With this as the context object, the call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { close(); });
}

void DecisionWindow::ShowDecisionColumn(int column, bool visible) {
    lvDecisions_->setColumnHidden(column, !visible);
    AutoSizeColumns(*lvDecisions_);
}

// Posts the mark to the decision object of each selected row. selectedItems returns its own list,
// so deselecting items inside the loop does not disturb the iteration.
void DecisionWindow::SetCompleted(bool completed) {
    ObjectModel& objects = session_->Objects();
    for (QTreeWidgetItem* item : lvDecisions_->selectedItems()) {
        try {
            objects.Post(ObjectEdit(S(item->data(2, kTagRole).toString())).Set("Completed", completed ? "true" : "false"));
        } catch (const std::exception&) {
            // A decision that cannot be updated keeps its mark; the others go on.
        }
        item->setSelected(false);
    }
    SelectDecision();
}

void DecisionWindow::ShowDecisionProperties() {
    const QTreeWidgetItem* item = lvDecisions_->currentItem();
    if (!item) return;
    const std::string id = S(item->data(2, kTagRole).toString());
    if (!session_->Objects().Object(id)) return;
    PropertiesDialog dialog(session_->Objects(), id, this);
    DialogService::ExecModal(dialog);
}

// Brings the list in line with changed session rows without rebuilding it: known keys are
// rewritten in place, new ones added and vanished ones deleted. Items that stay keep their
// selection, which clearing the list would lose.
void DecisionWindow::DecisionRowsChanged() {
    const QString current = lvDecisions_->currentItem() ? lvDecisions_->currentItem()->data(0, kKeyRole).toString() : QString();
    {
        const QSignalBlocker quiet(lvDecisions_);
        const bool sorting = lvDecisions_->isSortingEnabled();
        lvDecisions_->setSortingEnabled(false);
        std::map<QString, QTreeWidgetItem*> items;
        // The map is filled before anything is added, so the deletion below considers just the
        // items that were there at the start.
        for (int i = 0; i < lvDecisions_->topLevelItemCount(); ++i)
            items[lvDecisions_->topLevelItem(i)->data(0, kKeyRole).toString()] = lvDecisions_->topLevelItem(i);
        std::map<QString, bool> kept;
        for (const decisions::DecisionRow& row : session_->Decisions().Rows()) {
            const QString key = Q(row.key);
            kept[key] = true;
            const auto found = items.find(key);
            QTreeWidgetItem* item = found == items.end() ? AddDecisionItem(row) : found->second;
            WriteDecisionItem(item, row);
            // The row's flag counts only for a new item. An existing item keeps the selection the
            // user sees, which may be newer than the flag.
            if (row.selected && found == items.end()) item->setSelected(true);
        }
        // Deleting an item also takes it out of the tree. This walks the map and not the list,
        // whose indexes shift with each removal.
        for (const auto& [key, item] : items)
            if (!kept.count(key)) delete item;
        for (int i = 0; i < lvDecisions_->topLevelItemCount(); ++i)
            if (lvDecisions_->topLevelItem(i)->data(0, kKeyRole).toString() == current)
                lvDecisions_->setCurrentItem(lvDecisions_->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
        lvDecisions_->setSortingEnabled(sorting);
    }
    AutoSizeColumns(*lvDecisions_);
}

// ---- target list -----------------------------------------------------------

bool DecisionWindow::Restricted() const { return Command(QStringLiteral("mnuViewProjectRestricted"))->isChecked(); }

void DecisionWindow::UnsupportedType(const QString& type) {
    DialogService::MessageBox(DeText(515, {type}), DeText(516), {QStringLiteral("OK")}, DialogIcon::Critical);
}

// Loads and shows the possible targets of one decision, then sets the Copy, Link and Unlink
// buttons and their menu commands. It returns false, after a message, when the model lacks the
// target type or the session reports an error. A fill that returns false without an error text
// still goes on to show the session's rows.
bool DecisionWindow::FillTargetList(const decisions::DecisionRow& row) {
    const std::string type = session_->TargetTypeOf(row);
    if (!frontEnd_.Model().Entity(type)) {
        UnsupportedType(Q(type));
        return false;
    }
    std::string error;
    UpdateStatusBar(TypeCaption(Q(type)), 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool filled = session_->FillTargets(row, Restricted(), error);
    QApplication::restoreOverrideCursor();
    UpdateStatusBar({}, 1);
    if (!filled && !error.empty()) {
        UnsupportedType(Q(type));
        return false;
    }
    ShowTargetRows();
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Link"))->setEnabled(false);
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Unlink"))->setEnabled(false);
    bool anyChecked = false;
    for (const decisions::TargetRow& target : session_->Targets()) anyChecked = anyChecked || target.checked;
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Copy"))->setEnabled(anyChecked);
    // The decision's present target is selected, focused and scrolled into view. Ids are compared
    // without regard to case, so "ab12" finds "AB12". As this target is linked, Unlink becomes
    // available.
    if (!row.targetId.empty())
        for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = lvObjects_->topLevelItem(i);
                item->data(0, kTagRole).toString().compare(Q(row.targetId), Qt::CaseInsensitive) == 0) {
                item->setSelected(true);
                lvObjects_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
                lvObjects_->scrollToItem(item);
                ToolButton(QStringLiteral("Edit"), QStringLiteral("Unlink"))->setEnabled(true);
            }
    // Copies the button states to the menu commands last, after Unlink may have been enabled
    // above. This relies on the names: button "Copy" belongs to command "mnuEditCopy".
    for (const char* key : {"Copy", "Link", "Unlink"})
        Command(QStringLiteral("mnuEdit") + QLatin1String(key))->setEnabled(ToolButton(QStringLiteral("Edit"), QLatin1String(key))->isEnabled());
    return true;
}

void DecisionWindow::ShowTargetRows() {
    // An item belongs to the list from its construction, so setting its text and check state
    // raises itemChanged. While this flag is set CheckTarget returns at once; otherwise filling
    // the list could be taken for the user ticking targets.
    fillingTargets_ = true;
    lvObjects_->clear();
    for (const decisions::TargetRow& target : session_->Targets()) {
        auto* item = new QTreeWidgetItem(lvObjects_);
        item->setText(0, Q(target.text));
        item->setData(0, kTagRole, Q(target.id));
        item->setData(0, kKeyRole, Q(target.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, target.checked ? Qt::Checked : Qt::Unchecked);
        if (target.grey) item->setForeground(0, QBrush(kGrey));
    }
    fillingTargets_ = false;
}

void DecisionWindow::TargetRowsChanged() {
    // An object of the list was deleted: keep the rows as the session has them.
    const QString current = lvObjects_->currentItem() ? lvObjects_->currentItem()->data(0, kTagRole).toString() : QString();
    ShowTargetRows();
    for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
        if (lvObjects_->topLevelItem(i)->data(0, kTagRole).toString() == current)
            lvObjects_->setCurrentItem(lvObjects_->topLevelItem(i));
}

// Updates what depends on the focused decision: the target pane's caption, the paste commands and
// the source pane. The caption counts the rows of the target list, so that list has to be filled
// before.
void DecisionWindow::UpdateDecisionPanes() {
    const decisions::DecisionRow* row = lvDecisions_->currentItem() ? FocusedRow() : nullptr;
    DockPane* objects = splitter_->Pane(QStringLiteral("Objects"));
    if (!row) {
        ClearSourcePane();
        objects->SetCaption(DeText(513));
        return;
    }
    // While progress is showing, the caption, paste state and source are left as they are;
    // clearing for a missing row, above, still happens.
    if (ProgressVisible()) return;
    const std::optional<std::string> decisionType = session_->Objects().Attribute(row->decisionId, "DecisionType");
    const ModelEntityType* type = frontEnd_.Model().Entity(decisionType.value_or(std::string()));
    if (!type) {
        UnsupportedType(Q(decisionType.value_or(std::string())));
        return;
    }
    objects->SetCaption(DeText(514, {Q(type->caption), QString::number(lvObjects_->topLevelItemCount())}));
    const bool paste = session_->CanPaste(*decisionType);
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Paste"))->setEnabled(paste);
    Command(QStringLiteral("mnuEditPaste"))->setEnabled(paste);
    ShowSourceOf(row);
}

// Shows the source text around a decision. The program's file comes from the attribute the model
// names for the source type; if the cross-reference has the decision's element, that element
// decides the file and the line. Without an element the program's file is shown and no line is
// marked.
void DecisionWindow::ShowSourceOf(const decisions::DecisionRow* row) {
    if (!row || row->sourceId.empty()) {
        ClearSourcePane();
        return;
    }
    // A hidden source pane costs no reading of the cross-reference or the file.
    if (!splitter_->PaneVisible(QStringLiteral("Source"))) return;
    ObjectModel& objects = session_->Objects();
    const auto source = DecisionSourceOf(frontEnd_, Records(), row->decisionId, row->sourceId);
    if (!source) {
        ClearSourcePane();
        return;
    }
    // The decision's element, in the program's text or in a member it includes.
    const ModelEntityType* type = frontEnd_.Model().Entity(source->type);
    const std::string programFile =
        type && !type->sourceAttribute.empty() ? objects.Attribute(source->id, type->sourceAttribute).value_or("") : "";
    std::optional<decisions::XrefElement> element;
    if (const auto cwid = objects.Attribute(row->decisionId, "CWID"); cwid && Records())
        element = decisions::CrossReference::Read(*Records(), source->id).ElementOf(*cwid);
    const std::string file =
        element ? decisions::ElementFile(*element, programFile, frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder)) : programFile;
    // The file's text from the workspace folder (never outside it), decoded
    // as the source editor decodes it (UTF-8, else the single-byte code page
    // registration stores it in).
    if (cwSource_->property("sourceFile").toString() != Q(file)) {
        QString text;
        if (const auto path = file.empty() ? std::nullopt : frontEnd_.WorkspacePath(file)) {
            SourceCopyText copy;
            std::string error;
            if (ReadSourceCopy(*path, SourceEncoding::Auto, copy, error)) text = QString::fromStdU16String(copy.units);
        }
        cwSource_->setPlainText(text);
        cwSource_->setProperty("sourceFile", Q(file));
    }
    // Named as the user knows it: its variable and the program that makes it.
    cwWorkspace_->setText(DeText(545, {Q(row->variableName), Q(row->sourceName)}));
    // Position the view at the decision's element (its lines count from 0).
    cwSource_->setExtraSelections({});
    if (element && element->line >= 0) {
        QTextCursor cursor(cwSource_->document()->findBlockByNumber(element->line));
        cwSource_->setTextCursor(cursor);
        cwSource_->centerCursor();
        // The decision's line stands out, as the current element of the view.
        QTextEdit::ExtraSelection mark;
        // The cursor selects no characters; the full-width property makes the background cover the
        // whole line all the same.
        mark.cursor = cursor;
        mark.format.setBackground(cwSource_->palette().color(QPalette::AlternateBase).darker(110));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        cwSource_->setExtraSelections({mark});
    }
    // A member is named with the program that includes it.
    const bool member = file != programFile;
    const QString memberName = Q(std::filesystem::path(file).filename().string());
    // For a member "inc/ABC.cpy" of program PGM the title reads "ABC.cpy (included by PGM)"; for
    // the program's own file it is just "PGM".
    ShowSourcePane(member ? memberName + QStringLiteral(" (included by ") + Q(source->name) + ')' : Q(source->name));
}

void DecisionWindow::CheckTarget(QTreeWidgetItem* row) {
    if (fillingTargets_ || !row) return;
    CheckTargetId(row->data(0, kTagRole).toString(), row->checkState(0) == Qt::Checked);
}

// Links or unlinks one target for all selected decisions, then narrows the selection to one
// decision and runs the selection routine, so the target list shows the new state. The undo
// command is enabled once the session has recorded changes.
void DecisionWindow::CheckTargetId(const QString& id, bool checked) {
    if (!session_) return;
    const std::string targetId = S(id);
    // The focus is remembered by key and not by item, because the list's items may be replaced
    // while links are set.
    const QString rememberedKey = lvDecisions_->currentItem() ? lvDecisions_->currentItem()->data(0, kKeyRole).toString() : QString();
    SyncSelectionToRows();
    const std::vector<std::string> decisionIds = session_->SelectedDecisions();
    std::string lastDecision;
    try {
        for (const std::string& decisionId : decisionIds) {
            // Cancelling is looked at before each decision. Links set up to then are not taken
            // back here, and the code below still refreshes the lists.
            if (CancelPressed()) break;
            session_->SetLink(decisionId, targetId, checked);
            lastDecision = decisionId;
            if (LoadCancelled()) {
                close();
                return;
            }
        }
    } catch (const std::exception& failure) {
        // The try block surrounds the whole loop, so the first failure is logged and the remaining
        // decisions are not handled.
        log_->Add(ToolName().toStdString(), 2, targetId, failure.what(), {});
    }
    // Select the decision again: the one that was focused, else the last handled.
    QTreeWidgetItem* again = nullptr;
    for (int i = 0; i < lvDecisions_->topLevelItemCount() && !again; ++i)
        if (lvDecisions_->topLevelItem(i)->data(0, kKeyRole).toString() == rememberedKey) again = lvDecisions_->topLevelItem(i);
    // Used when the remembered key is no longer in the list: the last decision handled is then
    // found by its decision id in column 2.
    for (int i = 0; i < lvDecisions_->topLevelItemCount() && !again; ++i)
        if (S(lvDecisions_->topLevelItem(i)->data(2, kTagRole).toString()) == lastDecision) again = lvDecisions_->topLevelItem(i);
    if (again) {
        const QSignalBlocker quiet(lvDecisions_);
        lvDecisions_->clearSelection();
        again->setSelected(true);
        lvDecisions_->setCurrentItem(again, 0, QItemSelectionModel::NoUpdate);
        lvDecisions_->scrollToItem(again);
    }
    SelectDecision();
    lvObjects_->clearSelection();
    for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
        if (S(lvObjects_->topLevelItem(i)->data(0, kTagRole).toString()) == targetId) {
            lvObjects_->topLevelItem(i)->setSelected(true);
            lvObjects_->setCurrentItem(lvObjects_->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
        }
    if (!session_->Changes().Changes().empty()) SetUndoEnabled(true);
}

// Looks at the selected targets: a checked one allows Unlink, an unchecked one allows Link. With
// one of each selected both are enabled, and the loop stops early because nothing more can change.
void DecisionWindow::UpdateLinkButtons() {
    bool linked = false, unlinked = false;
    for (int i = 0; i < lvObjects_->topLevelItemCount() && !(linked && unlinked); ++i)
        if (const QTreeWidgetItem* item = lvObjects_->topLevelItem(i); item->isSelected())
            (item->checkState(0) == Qt::Checked ? linked : unlinked) = true;
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Unlink"))->setEnabled(linked);
    Command(QStringLiteral("mnuEditUnlink"))->setEnabled(linked);
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Link"))->setEnabled(unlinked);
    Command(QStringLiteral("mnuEditLink"))->setEnabled(unlinked);
}

void DecisionWindow::ToggleRestriction() {
    QAction* item = Command(QStringLiteral("mnuViewProjectRestricted"));
    QAction* button = ToolButton(QStringLiteral("View"), QStringLiteral("Target"));
    // The side that was clicked passes its state to the other. A call from anywhere but the button
    // takes the menu item's state. This has to come before FillTargetList, which reads the menu
    // item through Restricted.
    if (sender() == button)
        item->setChecked(button->isChecked());
    else
        button->setChecked(item->isChecked());
    session_->currentTargetType.clear();
    if (lvDecisions_->selectedItems().isEmpty()) {
        lvObjects_->clear();
    } else if (const decisions::DecisionRow* row = FocusedRow()) {
        FillTargetList(*row);
    }
    UpdateDecisionPanes();
}

void DecisionWindow::ShowTargetProperties() {
    const QTreeWidgetItem* item = lvObjects_->currentItem();
    // An item can be current without being selected, for instance after a Ctrl+click has
    // deselected it; no dialog opens then.
    if (!item || !item->isSelected()) return;
    const std::string id = S(item->data(0, kTagRole).toString());
    if (!session_->Objects().Object(id)) return;
    PropertiesDialog dialog(session_->Objects(), id, this);
    DialogService::ExecModal(dialog);
}

}  // namespace decisioneditor
