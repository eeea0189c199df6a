// The window's commands: the menus and tool buttons, linking from the
// target list, the clipboard, Delete All Resolutions, Undo all, Save and
// the history, new targets, automatic resolution and orphan decisions.
#include "controls/decisioneditor/DecisionWindow.h"
#include "controls/decisioneditor/DockSplitter.h"
#include "controls/decisioneditor/EditorTexts.h"
#include "controls/decisioneditor/HostResolution.h"
#include "controls/decisioneditor/NewTargetDialog.h"
#include "controls/decisioneditor/ProgressBand.h"

#include "controls/decisioneditor/core/CrossReference.h"
#include "controls/decisioneditor/core/DecisionSession.h"
#include "controls/decisioneditor/core/History.h"
#include "controls/decisioneditor/core/TargetNames.h"
#include "dialogs/DialogService.h"
#include "guikit/ActivityLogView.h"
#include "guikit/HelpPage.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/OptionsDialog.h"
#include "repository/Repository.h"
#include "workspace/ErrorFile.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <set>

namespace decisioneditor {
namespace {

// Item data role for the id a row stands for. In the target list, column 0 holds the target
// object's id; in the decision list, column 0 holds the id of the object the decision is listed
// under and column 2 the decision's own id. Commands look rows up by these ids because handling a
// check can rebuild the list and destroy the items.
constexpr int kTagRole = Qt::UserRole;
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

}  // namespace

// Must run once, after the actions, tool bars, lists, splitter, progress band and log view exist,
// since it uses all of them directly. A second call would connect the handlers again, and one
// click would then run its command twice.
void DecisionWindow::ConnectCommands() {
    const auto on = [this](const char* name, auto handler) {
        connect(Command(QLatin1String(name)), &QAction::triggered, this, handler);
    };
    on("mnuFileSave", [this] { SaveChanges(); });
    on("mnuFileClearHistory", [this] { ClearHistory(); });
    // close() delivers the close event before it returns, so the flag has to be set first to be
    // visible while that event is handled.
    on("mnuFileClose", [this] {
        closing_ = true;
        close();
    });
    on("mnuFileDelete", [this] { DeleteOrphanDecisions(); });
    on("mnuEditLinkNew", [this] { LinkNewTarget(); });
    on("mnuEditLink", [this] { LinkSelectedTargets(true); });
    on("mnuEditUnlink", [this] { LinkSelectedTargets(false); });
    on("mnuEditUnlinkAll", [this] { DeleteAllResolutions(); });
    on("mnuEditCopy", [this] { CopyTargets(); });
    on("mnuEditPaste", [this] { PasteTargets(); });
    on("mnuEditUndoAll", [this] { UndoChanges(); });
    on("mnuViewProjectRestricted", [this] { ToggleRestriction(); });
    on("mnuViewDecisions", [this] { splitter_->SetActive(QStringLiteral("Decisions"), true); });
    on("mnuViewObjects", [this] {
        splitter_->SetActive(QStringLiteral("Objects"), true);
        UpdateDecisionPanes();
    });
    on("mnuViewSource", [this] {
        splitter_->SetPaneVisible(QStringLiteral("Source"), true);
        splitter_->SetActive(QStringLiteral("Source"), true);
        UpdateDecisionPanes();
    });
    // The View tool button is checked here to match the pane. setChecked() does not emit
    // triggered, so this does not run ViewToolClicked in turn.
    on("mnuViewLog", [this] {
        splitter_->SetPaneVisible(QStringLiteral("Log"), true);
        ToolButton(QStringLiteral("View"), QStringLiteral("Log"))->setChecked(true);
    });
    on("mnuViewOrphans", [this] {
        if (session_ && !ReloadDecisions()) ReloadFailed();
    });
    // A checkable action changes its state before it emits triggered, so isChecked() already gives
    // the state the user has just chosen. The same holds for the next command.
    on("mnuViewVariable", [this] { ShowDecisionColumn(2, Command(QStringLiteral("mnuViewVariable"))->isChecked()); });
    on("mnuViewUnreachable", [this] { ShowDecisionColumn(4, Command(QStringLiteral("mnuViewUnreachable"))->isChecked()); });
    // RunAutoResolve casts this number to decisions::AutoResolveScope, so the values 2, 0 and 1
    // used by these three commands must stay in step with that enumeration.
    on("mnuExecuteAutoResolve", [this] { RunAutoResolve(2); });
    on("mnuExecuteAutoResolveSel", [this] { RunAutoResolve(0); });
    on("mnuExecuteAutoResolveNRes", [this] { RunAutoResolve(1); });
    on("mnuEditcompleteOn", [this] { SetCompleted(true); });
    on("mnuEditcompleteOff", [this] { SetCompleted(false); });
    on("mnuEditProperties", [this] { ShowDecisionProperties(); });
    on("mnuPropertiesObject", [this] { ShowTargetProperties(); });
    // Without a workspace options document nothing opens and no message appears; the user options
    // below behave alike.
    on("mnuToolsWorkspaceOptions", [this] {
        if (OptionsDocument* options = frontEnd_.WorkspaceOptions()) ShowOptionsDialog(*options, 145);
    });
    on("mnuToolsProjectOptions", [this] { ShowProjectOptions(); });
    on("mnuToolsUserOptions", [this] {
        if (OptionsDocument* options = frontEnd_.UserOptions()) ShowOptionsDialog(*options, 147);
    });
    // Shared by the two help commands, which capture it by copy because this local is gone by the
    // time they run. When the page cannot be shown, the message names the path where it was
    // expected.
    const auto help = [this](const QString& topic) {
        const QString data = Q(frontEnd_.GetZivoName(FrontEnd::kDataFolder));
        if (!ShowHelpPage(this, data, topic))
            Message(DeText(544) + QLatin1Char('\n') + QDir::toNativeSeparators(HelpPagePath(data)), 1);
    };
    on("mnuHelpTopics", [help] { help({}); });
    on("mnuHelpWindow", [this, help] { help(HelpTopicAt(this)); });
    on("mnuHelpAbout", [this] {
        DialogService::MessageBox(ProductName() + QLatin1Char('\n') + ToolName(), ToolName(), {QStringLiteral("OK")},
                                  DialogIcon::Information);
    });
    // Keys without an action are skipped. The key is captured by value, as the loop variable does
    // not outlive the loop.
    for (const QString& key : tbEdit_->Keys())
        if (QAction* button = tbEdit_->Button(key))
            connect(button, &QAction::triggered, this, [this, key] { EditToolClicked(key); });
    for (const QString& key : tbView_->Keys())
        if (QAction* button = tbView_->Button(key))
            connect(button, &QAction::triggered, this, [this, key] { ViewToolClicked(key); });
    // The list is unsorted until a column is clicked; then each click on the
    // sort column reverses the order.
    connect(lvDecisions_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Once sorting is enabled the view answers header clicks itself. Going on here would force
        // the clicked column back to ascending each time, and the order could no longer be
        // reversed.
        if (lvDecisions_->isSortingEnabled()) return;
        lvDecisions_->setSortingEnabled(true);
        lvDecisions_->sortByColumn(column, Qt::AscendingOrder);
    });
    // The activated signal comes only from a choice by the user, so filling the box or setting its
    // index from code does not start DecisionTypeChosen.
    connect(cbxEntities_, &QComboBox::activated, this, [this] { DecisionTypeChosen(); });
    // A click on a check box is handled once the list is done with the item:
    // the handling rebuilds the list, and the item goes with it.
    connect(lvObjects_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // itemChanged is also emitted when code sets a row's text, data or check state. Code that
        // does so raises fillingTargets_ around the change, so that only the user's own clicks
        // pass this point.
        if (fillingTargets_ || !item) return;
        const QString id = item->data(0, kTagRole).toString();
        const bool checked = item->checkState(0) == Qt::Checked;
        // The id and the check state travel by value because the item may no longer exist when the
        // queued call runs. With the window as context, a call still waiting when the window is
        // destroyed is dropped.
        QMetaObject::invokeMethod(this, [this, id, checked] { CheckTargetId(id, checked); }, Qt::QueuedConnection);
    });
    connect(lvDecisions_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupDecision_->popup(lvDecisions_->viewport()->mapToGlobal(at)); });
    // The link commands are updated before the menu opens, so that its entries fit the rows
    // selected at that moment.
    connect(lvObjects_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateLinkButtons();
        popupObject_->popup(lvObjects_->viewport()->mapToGlobal(at));
    });
    connect(splitter_, &DockSplitter::layoutChanged, this, [this] { ArrangePanes(); });
    // Activating a pane moves the keyboard focus into its widget. The reverse path, from focus to
    // active pane, is in eventFilter, which blocks the splitter's signals so that the two do not
    // call each other.
    connect(splitter_, &DockSplitter::paneActivated, this, [this](const QString& key) {
        if (key == QLatin1String("Log")) logView_->setFocus();
        if (key == QLatin1String("Decisions")) lvDecisions_->setFocus();
        if (key == QLatin1String("Source")) cwSource_->setFocus();
        if (key == QLatin1String("Objects")) lvObjects_->setFocus();
    });
    connect(progress_, &ProgressBand::busyStarted, this, [this] { SetBusy(true); });
    connect(progress_, &ProgressBand::busyEnded, this, [this] { SetBusy(false); });
    connect(logView_, &ActivityLogView::showErrors, this, &DecisionWindow::ShowErrors);
    // Focus and key events reach the widget itself, but mouse events go to its viewport, so the
    // filter is installed on both. eventFilter maps either object back to the same pane key.
    for (QWidget* widget : {static_cast<QWidget*>(lvDecisions_), static_cast<QWidget*>(lvObjects_),
                            static_cast<QWidget*>(cwSource_), static_cast<QWidget*>(logView_)}) {
        widget->installEventFilter(this);
        if (auto* view = qobject_cast<QAbstractScrollArea*>(widget)) view->viewport()->installEventFilter(this);
    }
}

// Watches the four panes to keep the active pane, the selected decision and the link commands in
// step with keyboard and mouse. Events are passed on to their widget, except Shift+F10 in one of
// the two lists, which is consumed. For other objects the pane key is empty and the pane branches
// do not apply.
bool DecisionWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto paneOf = [this](QObject* object) -> QString {
        if (object == lvDecisions_ || object == lvDecisions_->viewport()) return QStringLiteral("Decisions");
        if (object == lvObjects_ || object == lvObjects_->viewport()) return QStringLiteral("Objects");
        if (object == cwSource_ || object == cwSource_->viewport()) return QStringLiteral("Source");
        if (object == logView_ || object == logView_->viewport()) return QStringLiteral("Log");
        return {};
    };
    const QString pane = paneOf(watched);
    if (event->type() == QEvent::FocusIn && !pane.isEmpty()) {
        if (DockPane* dock = splitter_->Pane(pane); dock && !dock->ActiveMark()) {
            // The focus is already in this pane. Without the blocker, paneActivated would reach
            // the handler in ConnectCommands, which sets the focus again.
            const QSignalBlocker quiet(splitter_);
            splitter_->SetActive(pane, true);
        }
    } else if (event->type() == QEvent::FocusOut && !pane.isEmpty()) {
        splitter_->SetActive(pane, false);
    } else if (event->type() == QEvent::KeyRelease && (pane == QLatin1String("Decisions") || pane == QLatin1String("Objects"))) {
        // Arrow keys are handled on release because the list moves its current row on the press;
        // by now the new row is the current one and SelectDecision or UpdateLinkButtons works from
        // it.
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidget* list = pane == QLatin1String("Decisions") ? lvDecisions_ : lvObjects_;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            if (list == lvDecisions_)
                SelectDecision();
            else
                UpdateLinkButtons();
        } else if (ctrl && key->key() == Qt::Key_A) {
            list->selectAll();
        } else if (ctrl && key->key() == Qt::Key_U) {
            list->clearSelection();
        }
    } else if (event->type() == QEvent::KeyPress && (pane == QLatin1String("Decisions") || pane == QLatin1String("Objects"))) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)) {
            (pane == QLatin1String("Decisions") ? popupDecision_ : popupObject_)->popup(QCursor::pos());
            // Stops the key here, so that the list does not handle it as well after the menu has
            // been opened.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == lvDecisions_->viewport()) {
        // Only a left click on a row changes the decision; a click on the empty area below the
        // rows leaves it. The event was sent to the viewport, so its position is already in the
        // coordinates itemAt() expects.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && lvDecisions_->itemAt(mouse->position().toPoint())) SelectDecision();
    } else if (event->type() == QEvent::MouseButtonRelease && watched == lvObjects_->viewport()) {
        UpdateLinkButtons();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Turns a tool button's key into the menu command of the same purpose and triggers that, so button
// and menu share one handler. Clicks during startup are ignored, and a key missing from the table
// does nothing. The table is walked rather than searched with find() because keys are compared
// without regard to case.
void DecisionWindow::EditToolClicked(const QString& key) {
    if (startupInProgress_) return;
    static const std::map<QString, const char*> commands = {
        {QStringLiteral("Link"), "mnuEditLink"},     {QStringLiteral("Unlink"), "mnuEditUnlink"},
        {QStringLiteral("UndoAll"), "mnuEditUndoAll"}, {QStringLiteral("Copy"), "mnuEditCopy"},
        {QStringLiteral("Paste"), "mnuEditPaste"},   {QStringLiteral("AutoResolve"), "mnuExecuteAutoResolve"},
        {QStringLiteral("UnlinkAll"), "mnuEditUnlinkAll"}};
    for (const auto& [name, command] : commands)
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            Command(QLatin1String(command))->trigger();
            return;
        }
}

// Sets the tool button and the menu entry together so that they cannot disagree. Commands that
// record changes enable them; a successful save or an undo of everything disables them.
void DecisionWindow::SetUndoEnabled(bool enabled) {
    ToolButton(QStringLiteral("Edit"), QStringLiteral("UndoAll"))->setEnabled(enabled);
    Command(QStringLiteral("mnuEditUndoAll"))->setEnabled(enabled);
}

// Links the selected targets to the decision, or unlinks them, one after another through
// CheckTarget, and then selects the same targets again. The ids are collected first, and each row
// is looked up afresh, because a row found earlier may be gone after the previous target was
// handled.
void DecisionWindow::LinkSelectedTargets(bool link) {
    if (!session_) return;
    std::vector<QString> keys;
    for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
        if (lvObjects_->topLevelItem(i)->isSelected()) keys.push_back(lvObjects_->topLevelItem(i)->data(0, kTagRole).toString());
    BandCaption(QStringLiteral("Progress"))->setText(DeText(link ? 527 : 528));
    ShowProgressBar(static_cast<int>(keys.size()));
    for (const QString& key : keys) {
        // Cancel takes effect between targets, and what was done before it stays. With three ids
        // and Cancel noticed before the third, the first two keep their new state.
        if (CancelPressed()) break;
        IncreaseProgressBar(1);
        for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = lvObjects_->topLevelItem(i); item->data(0, kTagRole).toString() == key) {
                // The flag keeps the itemChanged handler from queuing CheckTargetId for this
                // change; CheckTarget below does that work at once, so the target is not handled
                // twice.
                fillingTargets_ = true;
                item->setCheckState(0, link ? Qt::Checked : Qt::Unchecked);
                fillingTargets_ = false;
                CheckTarget(item);
                // CheckTarget may have rebuilt the list, so neither the item nor this walk over
                // the rows may be used any further.
                break;
            }
    }
    HideProgressBar();
    BandCaption(QStringLiteral("Progress"))->clear();
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Unlink"))->setEnabled(link);
    Command(QStringLiteral("mnuEditUnlink"))->setEnabled(link);
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Link"))->setEnabled(!link);
    Command(QStringLiteral("mnuEditLink"))->setEnabled(!link);
    SelectDecision();
    // The selection is restored by id, since the rows may be new items. NoUpdate moves the current
    // row without touching the selection; otherwise each step could drop the rows selected before
    // it.
    lvObjects_->clearSelection();
    for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
        if (std::find(keys.begin(), keys.end(), lvObjects_->topLevelItem(i)->data(0, kTagRole).toString()) != keys.end()) {
            lvObjects_->topLevelItem(i)->setSelected(true);
            lvObjects_->setCurrentItem(lvObjects_->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
        }
}

void DecisionWindow::CopyTargets() {
    if (!session_) return;
    session_->CopyTargets();
    // Paste works from the session's list of ids, so it is offered only while that list holds
    // something.
    const bool any = !session_->Clipboard().empty();
    ToolButton(QStringLiteral("Edit"), QStringLiteral("Paste"))->setEnabled(any);
    Command(QStringLiteral("mnuEditPaste"))->setEnabled(any);
}

// Checks the row of each copied id and links it as a click would. Paste only adds links: ids
// without a row and rows already checked are passed over. With ids A, B and C, where B is checked
// and C is not listed, only A is linked, though the progress bar still counts three steps.
void DecisionWindow::PasteTargets() {
    if (!session_ || lvObjects_->topLevelItemCount() == 0) return;
    // A copy, so that nothing CheckTarget sets off can change the list while it is being walked.
    const std::vector<std::string> ids = session_->Clipboard();
    BandCaption(QStringLiteral("Progress"))->setText(DeText(530));
    ShowProgressBar(static_cast<int>(ids.size()));
    for (const std::string& id : ids) {
        if (CancelPressed()) break;
        IncreaseProgressBar(1);
        for (int i = 0; i < lvObjects_->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = lvObjects_->topLevelItem(i);
                S(item->data(0, kTagRole).toString()) == id && item->checkState(0) != Qt::Checked) {
                fillingTargets_ = true;
                item->setCheckState(0, Qt::Checked);
                fillingTargets_ = false;
                CheckTarget(item);
                break;
            }
    }
    HideProgressBar();
    BandCaption(QStringLiteral("Progress"))->clear();
    UpdateLinkButtons();
}

void DecisionWindow::DeleteAllResolutions() {
    if (!session_) return;
    SyncSelectionToRows();
    // With no resolved row there is no question, and the command goes on to log that nothing was
    // deleted. Otherwise only the answer "&Yes" continues. The answer is compared with the
    // button's label including the ampersand, so both texts must be changed together.
    const int resolved = session_->ResolvedRowCount();
    // Deleting every resolution of the list cannot be taken back row by row: ask first.
    if (resolved > 0 && Question(DeCountText(542, 549, std::size_t(resolved)), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 4) !=
                            QLatin1String("&Yes"))
        return;
    BandCaption(QStringLiteral("Progress"))->setText(DeText(508));
    ShowProgressBar(lvDecisions_->topLevelItemCount());
    // Held for the whole bulk change; the window is brought up to date by the one reload at the
    // end.
    session_->ignoreEvents = true;
    const decisions::DeleteAllResult result = session_->DeleteAllResolutions();
    session_->ignoreEvents = false;
    HideProgressBar();
    BandCaption(QStringLiteral("Progress"))->clear();
    const QString summary = result.count == 0 ? DeText(510)
                            : result.count == 1 ? DeText(511, {QString::number(result.count)})
                                                : DeText(512, {QString::number(result.count)});
    // Each failure gets its own entry with its object, ahead of the summary. The summary has
    // separate texts for none, one and several deletions.
    for (const decisions::CommandFailure& failure : result.failures) log_->Add(S(DeText(509)), 2, failure.objectId, failure.text, {});
    log_->Add(S(DeText(509)), result.kind, {}, S(summary), {});
    // Forgets the chosen target type before the list is loaded again. While it is empty,
    // LinkNewTarget does nothing.
    session_->currentTargetType.clear();
    // Undo is enabled only if the session has recorded changes; a run that deleted nothing does
    // not switch it on by itself.
    if (!session_->Changes().Changes().empty()) SetUndoEnabled(true);
    if (!ReloadDecisions()) ReloadFailed();
}

void DecisionWindow::UndoChanges() {
    if (!session_) return;
    BandCaption(QStringLiteral("Progress"))->setText(DeText(529));
    // The number of changes is read before UndoAll, while the record still describes the work to
    // be done.
    ShowProgressBar(static_cast<int>(session_->Changes().Changes().size()));
    session_->ignoreEvents = true;
    session_->UndoAll();
    session_->ignoreEvents = false;
    HideProgressBar();
    BandCaption(QStringLiteral("Progress"))->clear();
    SetUndoEnabled(false);
    if (!ReloadDecisions()) ReloadFailed();
}

// False means only that saving failed; the user has then seen the error and Undo stays as it was.
// Without a session or a history there is nothing to save, which counts as success.
bool DecisionWindow::SaveChanges() {
    if (!session_ || !history_) return true;
    std::string error;
    if (!session_->Save(*history_, error)) {
        Message(Q(error), 3);
        return false;
    }
    SetUndoEnabled(false);
    return true;
}

void DecisionWindow::ClearHistory() {
    if (!history_) return;
    std::string error;
    if (!history_->Clear(error)) Message(Q(error), 3);
}

// Asks for a name, has the session create or reuse a target of the current type, and links it to
// the focused decision. It needs both a target type and a focused row.
void DecisionWindow::LinkNewTarget() {
    if (!session_ || session_->currentTargetType.empty()) return;
    // This pointer is used again after the dialog has closed, so the decision rows must not be
    // reloaded in between.
    const decisions::DecisionRow* row = FocusedRow();
    if (!row) return;
    SyncSelectionToRows();
    QString proposed;
    NewTargetDialog dialog(frontEnd_, *session_, Records(), Restricted(), this);
    const std::optional<QString> name = dialog.DisplayDialog(Q(session_->currentTargetType), proposed);
    if (!name || name->isEmpty()) return;
    const decisions::NewTargetResult result = session_->AddNewEntity(S(*name), *row);
    // Only Created and Reused go on to the linking below. The other results end here, with a
    // message where there is something to tell, and leave Undo as it was.
    switch (result.kind) {
    case decisions::NewTargetResult::TooLong: Message(DeText(522, {Q(result.name)}), 2); return;
    case decisions::NewTargetResult::Exists: Message(DeText(523, {Q(result.name)}), 2); return;
    case decisions::NewTargetResult::Refused: Message(DeText(524) + Q(result.error), 3); return;
    case decisions::NewTargetResult::Nothing: return;
    case decisions::NewTargetResult::Created:
    case decisions::NewTargetResult::Reused: break;
    }
    SetUndoEnabled(true);
    // The new object's row, checked: the check handling links the decision to it.
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < lvObjects_->topLevelItemCount() && !item; ++i)
        if (S(lvObjects_->topLevelItem(i)->data(0, kTagRole).toString()) == result.objectId) item = lvObjects_->topLevelItem(i);
    // Covers the new row's text and data as well as its check mark, since each of these changes
    // emits itemChanged. A reused object may already have a row, which is then checked instead of
    // adding a second one.
    fillingTargets_ = true;
    if (!item) {
        item = new QTreeWidgetItem(lvObjects_);
        item->setText(0, Q(result.name));
        item->setData(0, kTagRole, Q(result.objectId));
        item->setData(0, Qt::UserRole + 1, Q(result.objectId));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    item->setCheckState(0, Qt::Checked);
    fillingTargets_ = false;
    CheckTarget(item);
}

// Runs the automatic resolution for the given scope, reloads the list and logs what was newly
// resolved. The result is found by comparing the rows before and after the run.
void DecisionWindow::RunAutoResolve(int scope) {
    if (!session_) return;
    SyncSelectionToRows();
    BandCaption(QStringLiteral("Progress"))->setText(DeText(531));
    // The decisions that had a target before the run. If D1 has a target and D2 has none, the set
    // holds only D1, so a target found for D2 is reported as new and D1 is not.
    std::set<std::string> resolvedBefore;
    for (const decisions::DecisionRow& row : session_->Decisions().Rows())
        if (!row.targetId.empty()) resolvedBefore.insert(row.decisionId);
    std::string error;
    const bool ran = session_->RunAutoResolve(static_cast<decisions::AutoResolveScope>(scope), error);
    BandCaption(QStringLiteral("Progress"))->clear();
    if (!ran) log_->Add(S(ToolName()), 2, {}, error, {});
    session_->currentTargetType.clear();
    // The reload follows a failed run too, so the list shows the session's state in either case.
    // The report below needs both a successful run and the reloaded rows.
    if (!ReloadDecisions()) {
        ReloadFailed();
        return;
    }
    if (!ran) return;
    // What the run resolved: each decision with its targets, then the count.
    const std::string title = S(DeText(531).remove(QLatin1Char(':')));
    const std::vector<decisions::Resolution> resolved = session_->Decisions().ResolvedSince(resolvedBefore);
    for (const decisions::Resolution& decision : resolved)
        log_->Add(title, 0, decision.decisionId,
                  S(DeText(546, {Q(decision.variableName), Q(decision.sourceName), Q(decision.targets)})), {});
    log_->Add(title, 0, {}, S(DeText(547, {QString::number(resolved.size())})), {});
}

void DecisionWindow::DeleteOrphanDecisions() {
    if (!session_) return;
    // The ids serve only for the count in the question and the length of the progress bar; the
    // session finds the decisions to delete itself. Without orphans no question is asked.
    const std::vector<std::string> orphans = session_->OrphanDecisions();
    if (!orphans.empty() && Question(DeCountText(543, 550, orphans.size()),
                                     {QStringLiteral("&Yes"), QStringLiteral("&No")}, 4) != QLatin1String("&Yes"))
        return;
    ShowProgressBar(static_cast<int>(orphans.size()));
    session_->DeleteOrphanDecisions();
    HideProgressBar();
    if (!ReloadDecisions()) ReloadFailed();
}

// Reached from the log view's showErrors signal with an object and the number of one of its
// errors. If the source, its cross-reference, the error file or a usable position is missing, it
// ends quietly and the selection stays as it is.
void DecisionWindow::ShowErrors(const QString& objectId, int errorNumber) {
    // An error of an object (a program) leads to its decision at the error's
    // position in the source: the decision whose cross-reference element
    // starts there.
    if (!session_) return;
    ObjectModel& objects = session_->Objects();
    const std::string id = S(objectId);
    const auto source = SourceOf(frontEnd_, id);
    const Repository* records = Records();
    if (!source || !records) return;
    const decisions::CrossReference elements = decisions::CrossReference::Read(*records, source->id);
    const ModelEntityType* type = frontEnd_.Model().Entity(source->type);
    // The error file lies beside the source: its path is the source attribute with
    // kErrorFileSuffix appended, resolved within the workspace. A type without a source attribute
    // therefore has no error file.
    const auto relative = type && !type->sourceAttribute.empty() ? objects.Attribute(source->id, type->sourceAttribute)
                                                                 : std::nullopt;
    const auto path = relative ? frontEnd_.WorkspacePath(*relative + kErrorFileSuffix) : std::nullopt;
    const QStringList lines = path ? ReadErrorFile(Q(*path)) : QStringList();
    if (elements.Empty() || lines.isEmpty()) return;
    // Error numbers count from 1, and one outside the file takes the nearest line: of five lines,
    // 0 gives the first and 9 the last. The check for an empty list above must stay ahead of this,
    // as clamp needs an upper limit of at least 1.
    const QString& line = lines[std::clamp(errorNumber, 1, static_cast<int>(lines.size())) - 1];
    const std::optional<int> errorLine = ErrorNumber(GetErrorField(line, 3));
    const std::optional<int> errorColumn = ErrorNumber(GetErrorField(line, 4));
    if (!errorLine || !errorColumn) return;
    // The file the error lies in: the program's, or the member the error
    // line names (its registered object, else its file name).
    const std::string programFile = relative.value_or("");
    const std::string errorType = S(GetErrorField(line, 1)), errorName = S(GetErrorField(line, 2));
    const auto holder = objects.FindObject(errorType, errorName);
    const ModelEntityType* holderType = holder ? frontEnd_.Model().Entity(holder->type) : nullptr;
    const std::optional<std::string> holderFile =
        holder && holderType && !holderType->sourceAttribute.empty() ? objects.Attribute(holder->id, holderType->sourceAttribute)
                                                                     : std::nullopt;
    const std::string workspace = frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder);
    // With a registered holder, the element's whole file path must equal the holder's source
    // attribute. Without one, only the last part of the path is compared, so an element in
    // "copy/A.inc" fits the error name "A.inc".
    const auto inErrorFile = [&](const decisions::XrefElement& element) {
        const std::string file = decisions::ElementFile(element, programFile, workspace);
        if (holderFile) return file == *holderFile;
        return std::filesystem::path(file).filename().string() == errorName;
    };
    bool selected = false;
    for (int i = 0; i < lvDecisions_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvDecisions_->topLevelItem(i);
        if (item->data(0, kTagRole).toString().compare(objectId, Qt::CaseInsensitive) != 0) continue;
        // Of a program two sources define, only the decisions found in this one.
        const std::string decisionId = S(item->data(2, kTagRole).toString());
        const auto own = DecisionSourceOf(frontEnd_, records, decisionId, id);
        if (!own || own->id != source->id) continue;
        const std::string cwid = objects.Attribute(decisionId, "CWID").value_or(std::string());
        if (cwid.find(':') != std::string::npos) break;
        const auto element = elements.ElementOf(cwid);
        // The error file counts lines and columns from 1, the cross-reference records from 0.
        if (!element || element->line + 1 != *errorLine || element->column + 1 != *errorColumn || !inErrorFile(*element))
            continue;
        item->setSelected(true);
        lvDecisions_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        // Several rows can match and all are selected, but the panes are updated only for the
        // first.
        if (!selected) SelectDecision();
        selected = true;
    }
    if (!selected) return;
    // Rows of other objects are deselected only after a match was found, so a failed search keeps
    // the user's selection. selectedItems() returns its own list, which makes it possible to
    // deselect while walking it.
    for (QTreeWidgetItem* item : lvDecisions_->selectedItems())
        if (item->data(0, kTagRole).toString().compare(objectId, Qt::CaseInsensitive) != 0) item->setSelected(false);
}

// The title is a menu text, so its ampersand is removed before it becomes a caption. A subject is
// added after a dash, as in "Options - DEMO".
void DecisionWindow::ShowOptionsDialog(OptionsDocument& document, int title, const QString& subject) {
    QString caption = DeText(title).remove(QLatin1Char('&'));
    if (!subject.isEmpty()) caption += QStringLiteral(" - ") + subject;
    OptionsDialog dialog(this, document, caption, QStringLiteral("//OPTIONS/CASE[@NAME='Zivolt']"));
    DialogService::ExecModal(dialog);
}

// The project's options are read from its folder each time, as the
// workbench's own Project Options does.
void DecisionWindow::ShowProjectOptions() {
    // A local document is enough because the dialog is modal: it has closed before this method
    // returns.
    OptionsDocument document;
    std::string error;
    if (!frontEnd_.LoadProjectOptions(document, error)) return Message(Q(error), 1);
    ShowOptionsDialog(document, 146, Q(frontEnd_.GetZivoName(FrontEnd::kCurrentProject)));
}

}  // namespace decisioneditor
