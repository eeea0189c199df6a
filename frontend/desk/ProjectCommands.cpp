/*
 * Runs the main window's project commands and keeps the combo, the browsers and the scope in step.
 * The scope is held by FrontEnd as a state: 0 without a workspace, 1 for the current project, 2
 * for the whole workspace. Combo choices and commands that change the scope end in
 * SetWholeWorkspace, often by way of MakeCurrent; it sets the state, rebuilds the browsers and
 * shows the scope in the combo. Refresh then brings the status bar and the command states up to
 * date. Install has to run before UpdateCommandStates, which looks up the actions created there.
 */
#include "frontend/desk/ProjectCommands.h"

#include "dialogs/DialogService.h"
#include "dialogs/ListSelection.h"
#include "services/content/ProjectClosure.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/ObjectNames.h"
#include "frontend/desk/PaneFrame.h"
#include "frontend/desk/SelectProjectDialog.h"
#include "frontend/desk/SubtreeText.h"
#include "guikit/RepositoryBrowser.h"
#include "repository/ObjectModel.h"
#include "services/content/Registrator.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/WorkspaceFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <filesystem>
#include <set>

namespace {
const QString kProductName = DialogService::ProductName();
// Projects are stored in the repository as objects of this type, so listing, counting, naming and
// finding a project all go through it.
constexpr const char* kProjectType = "FOLDER";

std::vector<std::string> Std(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(std::size_t(list.size()));
    for (const QString& text : list) out.push_back(text.toStdString());
    return out;
}
// The table's "\n\r" pairs as one line end.
QString Lines(QString text) { return text.replace(QLatin1String("\n\r"), QLatin1String("\n")); }
// Ignores case like the Qt::MatchFixedString lookups in the combo, so both agree on whether a
// project is the one shown.
bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The items this class adds to the browser pop-up, after Copy: name, caption
// and the command they run.
struct PopupItem {
    const char* name;
    const char* caption;
    // Empty for the items without a menu command of their own; the handler in Install then tells
    // them apart by name.
    const char* runs;
};
// The order here is the order in the pop-up. An entry named "-" becomes a separator.
constexpr PopupItem kPopupItems[] = {
    {"mnuBrowserLinkObjects", "Include into Pr&oject...", "mnuProjectAddTo"},
    {"mnuBrowserUnlinkObjects", "Ex&clude From Project", "mnuProjectExcludeFrom"},
    {"mnuBrowserFillUpProject", "Incl&ude All Referenced Objects", "mnuProjectFillUp"},
    {"mnuBrowserFillRefsAll", "Include All &Referencing Objects", "mnuProjectFillRefsAll"},
    {"mnuBrowserFillRefs", "Include Directly Re&ferencing Objects", "mnuProjectFillRefs"},
    {"mnuBrowserCleanUpProject", "Compact Pro&ject", "mnuProjectCleanUp"},
    {"-", "", ""},
    {"mnuBrowserExpandSubtree", "Exp&and Subtree", ""},
    {"mnuBrowserPrintSubtree", "Save Su&btree", ""},
};
// Commands that need a project as the scope (not the whole workspace).
// (Exclude from Project follows the browser's rule, which holds the scope.)
const QStringList kProjectScoped = {QStringLiteral("mnuProjectFillUp"),
                                    QStringLiteral("mnuProjectFillRefsAll"), QStringLiteral("mnuProjectFillRefs"),
                                    QStringLiteral("mnuProjectCleanUp"), QStringLiteral("mnuEditSelectSearchList")};
}  // namespace

ProjectCommands::ProjectCommands(Parts parts) : QObject(&parts.window), parts_(std::move(parts)) {
    connect(&parts_.combo, &QComboBox::activated, this, [this](int) { ProjectChosen(); });
    parts_.combo.installEventFilter(this);
}

// Returning true ends the event here; false lets the combo handle it as usual. The type is checked
// first because the cast to QKeyEvent holds only for these three types.
bool ProjectCommands::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (watched == &parts_.combo) return ComboKey(key);
    return false;
}

// The combo decides on the key's release, so that a choice made in its
// open list is settled first. Ctrl+L is taken from the menu's shortcut and
// run here once, on release, and only with a workspace open. Tab moves the
// focus on its press, so it restores the shown project then.
bool ProjectCommands::ComboKey(QKeyEvent& key) {
    const bool ctrlL = key.key() == Qt::Key_L && key.modifiers().testFlag(Qt::ControlModifier);
    if (key.type() == QEvent::ShortcutOverride || key.type() == QEvent::KeyPress) {
        if (ctrlL) {
            // Accepting ShortcutOverride makes Qt deliver the key as a plain press instead of
            // firing the menu shortcut. That press is swallowed here as well, which leaves the
            // release as the one place that runs the command.
            key.accept();
            return true;
        }
        // The function still returns false after this, so Tab goes on to move the focus.
        if (key.type() == QEvent::KeyPress && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)) {
            if (parts_.window.Front().State() != 0) ShowCurrentScope();
        }
        return false;
    }
    const int state = parts_.window.Front().State();
    // A key held down sends repeated releases; only the final one counts.
    if (state == 0 || key.isAutoRepeat()) return false;
    if (ctrlL) {
        parts_.window.RunCommand(QStringLiteral("mnuViewLog"));
        return true;
    }
    // With the current project in force and its name in the combo there is nothing to choose or
    // restore, so Return and Escape pass through. In state 2 the keys are handled whatever the
    // text is.
    if (state != 2 && Same(parts_.combo.currentText(), Text(parts_.window.Front().GetZivoName(FrontEnd::kCurrentProject))))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ProjectChosen(); return true;
    case Qt::Key_Escape: ShowCurrentScope(); return true;
    default: return false;
    }
}

// Shows the scope in force again: the current project, or "(none)" for the
// whole workspace, without choosing anything.
void ProjectCommands::ShowCurrentScope() {
    FrontEnd& front = parts_.window.Front();
    const QString shown = front.State() == 1 ? Text(front.GetZivoName(FrontEnd::kCurrentProject)) : String(663);
    // The former value is put back rather than false, so a call made while an outer update is
    // running does not lift that update's guard.
    const bool wasUpdating = std::exchange(updating_, true);
    parts_.combo.setCurrentIndex(parts_.combo.findText(shown, Qt::MatchFixedString));
    updating_ = wasUpdating;
}

// Takes text number id from the string table, fills in the values and evens out its line ends.
QString ProjectCommands::String(int id, const std::vector<std::string>& values) const {
    return Lines(Text(parts_.window.Front().Strings().Fill(id, values)));
}

// An empty title stands for the product name. Callers with a question compare the returned text
// with "Yes".
QString ProjectCommands::Message(int icon, const QString& text, const QStringList& buttons, const QString& title) {
    return parts_.window.Dialogs().Message(&parts_.window, QMessageBox::Icon(icon), title.isEmpty() ? kProductName : title,
                                           text, buttons);
}

void ProjectCommands::Install(std::map<QString, std::function<void()>>& handlers, QMenu& browserPopup) {
    handlers[QStringLiteral("mnuProjectNew")] = [this] { NewProject(); };
    handlers[QStringLiteral("mnuProjectOpen")] = [this] { SelectProject(); };
    handlers[QStringLiteral("mnuProjectDelete")] = [this] { DeleteCurrentProject(); };
    handlers[QStringLiteral("mnuProjectAddTo")] = [this] { IncludeSelection(); };
    handlers[QStringLiteral("mnuProjectExcludeFrom")] = [this] { ExcludeSelection(); };
    // The name is copied into each handler as a QString, since RunClosure picks its operation by
    // it.
    for (const char* name : {"mnuProjectFillUp", "mnuProjectFillRefsAll", "mnuProjectFillRefs", "mnuProjectCleanUp"})
        handlers[QLatin1String(name)] = [this, command = QString::fromLatin1(name)] { RunClosure(command); };

    QAction* copy = parts_.window.Command(QStringLiteral("mnuEditCopy"));
    const QList<QAction*> existing = browserPopup.actions();
    // Finds the action that follows Copy. With Copy as the last entry, value() is out of range and
    // gives null, and inserting before null appends. With Copy absent, indexOf gives -1 and the
    // items go before the first entry. Inserting each item before this same action keeps the
    // table's order.
    QAction* before = existing.value(existing.indexOf(copy) + 1);
    browserPopup.insertSeparator(before);
    for (const PopupItem& item : kPopupItems) {
        if (QLatin1String(item.name) == QLatin1String("-")) {
            browserPopup.insertSeparator(before);
            continue;
        }
        auto* action = new QAction(tr(item.caption), &browserPopup);
        action->setObjectName(QLatin1String(item.name));
        browserPopup.insertAction(before, action);
        const QString runs = QLatin1String(item.runs);
        const QString name = QLatin1String(item.name);
        // Items with a command go through the window's RunCommand, the same way as the menu item,
        // rather than calling the handler directly. Both strings are captured by value because the
        // lambda outlives the loop.
        connect(action, &QAction::triggered, this, [this, runs, name] {
            if (!runs.isEmpty()) parts_.window.RunCommand(runs);
            else if (name == QLatin1String("mnuBrowserExpandSubtree")) ExpandSubtree();
            else SaveSubtree();
        });
    }
    // Select Search List: in the Edit menu and the pop-up's Select submenu.
    auto* search = new QAction(tr("Select Search &List..."), &parts_.window);
    // UpdateCommandStates asks the window for the action by this name, through kProjectScoped.
    search->setObjectName(QStringLiteral("mnuEditSelectSearchList"));
    connect(search, &QAction::triggered, this, [this] { SelectSearchList(); });
    if (auto* edit = parts_.window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"))) edit->addAction(search);
    if (auto* select = browserPopup.findChild<QMenu*>(QStringLiteral("mnuBrowserSelect"))) {
        auto* item = select->addAction(tr("Select Search &List"));
        item->setObjectName(QStringLiteral("mnuBrowserSelectSearchList"));
        connect(item, &QAction::triggered, this, [this] { SelectSearchList(); });
    }
    // The ToDo list has no component here: its item stays hidden.
    if (auto* view = parts_.window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuView"))) {
        auto* todo = view->addAction(tr("&ToDo List"));
        todo->setObjectName(QStringLiteral("mnuViewToDo"));
        todo->setVisible(false);
    }
}

// Has to run after the browser's own rule has set mnuProjectAddTo and mnuProjectExcludeFrom: their
// present state is read and only narrowed here, so a command disabled once stays so until that
// rule enables it again.
void ProjectCommands::UpdateCommandStates(bool open, bool busy) {
    const bool project = open && !busy && parts_.window.Front().State() == 1;
    for (const QString& name : kProjectScoped)
        if (QAction* action = parts_.window.Command(name)) action->setEnabled(project);
    if (QAction* item = parts_.window.Command(QStringLiteral("mnuBrowserSelectSearchList"))) item->setEnabled(project);
    // The browser's rule (seed objects, the scope) set them; they need a selection too.
    const bool hasSelection = open && !busy && !SelectionWithoutProject().isEmpty();
    for (const char* name : {"mnuProjectAddTo", "mnuProjectExcludeFrom"}) {
        QAction* action = parts_.window.Command(QLatin1String(name));
        action->setEnabled(action->isEnabled() && hasSelection);
    }
    // The pop-up items copy the state of the command they run, so this comes after all those
    // commands have been set.
    for (const PopupItem& item : kPopupItems)
        if (*item.runs)
            if (QAction* action = parts_.window.Command(QLatin1String(item.name)))
                action->setEnabled(parts_.window.Command(QLatin1String(item.runs))->isEnabled());
    // Every browser other than "List" counts as a tree. SaveSubtree uses the same test, so the
    // caption set below matches what it will write.
    const bool tree = parts_.frame.ActiveBrowser() != QLatin1String("List");
    parts_.window.Command(QStringLiteral("mnuBrowserExpandSubtree"))->setEnabled(open && !busy && tree);
    QAction* save = parts_.window.Command(QStringLiteral("mnuBrowserPrintSubtree"));
    save->setEnabled(open && !busy);
    save->setText(tree ? String(576) : String(577));
}

// Takes the current project's own id out, so that a project is not included into or excluded from
// itself. Only the first place is looked at. With nothing but the project selected the result is
// empty, and the include and exclude commands are disabled.
QStringList ProjectCommands::SelectionWithoutProject() const {
    QStringList ids = parts_.window.SelectedObjects();
    if (!ids.isEmpty() && ids.front() == Text(parts_.window.Front().CurrentProjectId())) ids.removeFirst();
    return ids;
}

void ProjectCommands::Refresh() {
    parts_.window.UpdateStatusBar({}, 1);
    parts_.window.UpdateCommandStates();
}

// The combo: every project, sorted, and "(none)" for the whole workspace.
void ProjectCommands::UpdateProjectList() {
    FrontEnd& front = parts_.window.Front();
    QComboBox& combo = parts_.combo;
    const QString none = String(663);
    // Stays true in state 2, where the current project is not looked up. Only a project missing
    // from the refilled list turns it false.
    bool found = true;
    {
        // The guard ends with this block on purpose: ProjectChosen, called below for a missing
        // project, returns at once while updating_ is set.
        const bool wasUpdating = std::exchange(updating_, true);
        const auto restore = qScopeGuard([&] { updating_ = wasUpdating; });
        combo.clear();
        if (ObjectModel* repository = front.Repository())
            for (const ObjectRef& folder : repository->ObjectsOfType(kProjectType)) combo.addItem(Text(folder.name));
        combo.addItem(none);
        // "(none)" is sorted in with the names, and its bracket puts it ahead of names that begin
        // with a letter.
        combo.model()->sort(0);
        if (front.State() == 2) {
            combo.setCurrentIndex(combo.findText(none, Qt::MatchFixedString));
        } else {
            const int current = combo.findText(Text(front.GetZivoName(FrontEnd::kCurrentProject)), Qt::MatchFixedString);
            found = current >= 0;
            // With "(none)", "Alpha" and "Beta" listed and the current project gone, index 1 shows
            // "Alpha", which ProjectChosen then opens. With "(none)" alone, min(1, 0) gives 0, and
            // ProjectChosen does nothing for fewer than two entries.
            combo.setCurrentIndex(found ? current : std::min(1, combo.count() - 1));
        }
    }
    // The current project went: the entry shown now becomes the scope.
    if (!found) ProjectChosen();
}

// Turns the combo's entry into the scope. "(none)" switches to the whole workspace, another
// project is opened, and the current project's name seen from state 2 only narrows the scope
// without opening the project again. Choosing the scope already in force leads to nothing but a
// Refresh.
void ProjectCommands::ProjectChosen() {
    FrontEnd& front = parts_.window.Front();
    QComboBox& combo = parts_.combo;
    if (updating_ || front.State() == 0 || combo.count() < 2 || combo.currentIndex() < 0) return;
    const QString chosen = combo.currentText();
    if (Same(chosen, String(663))) {
        if (front.State() != 2) SetWholeWorkspace(true);
    } else if (!Same(chosen, Text(front.GetZivoName(FrontEnd::kCurrentProject)))) {
        MakeCurrent(chosen);
    } else if (front.State() == 2) {
        SetWholeWorkspace(false);
    }
    Refresh();
}

void ProjectCommands::MakeCurrent(const QString& projectName) {
    FrontEnd& front = parts_.window.Front();
    // When the project can't be opened, SetWholeWorkspace is not reached and the browsers are not
    // rebuilt.
    if (!front.OpenProject(projectName.toStdString())) return;
    SetWholeWorkspace(false);
}

// The state is set first because ShowCurrentScope reads it to decide between the project's name
// and "(none)". The browsers are rebuilt even when the scope stays the same, and MakeCurrent
// relies on that when one project follows another.
void ProjectCommands::SetWholeWorkspace(bool whole) {
    FrontEnd& front = parts_.window.Front();
    front.SetState(whole ? 2 : 1);
    parts_.window.Command(QStringLiteral("mnuViewWorkspace"))->setChecked(whole);
    parts_.resetBrowsers(whole);
    ShowCurrentScope();
    parts_.window.UpdateStatusBar({}, 1);
}

void ProjectCommands::NewProject() {
    FrontEnd& front = parts_.window.Front();
    parts_.window.repaint();
    ObjectNameDialog ask(front, QString::fromLatin1(kProjectType), false, &parts_.window);
    if (parts_.window.Dialogs().Exec(ask) != QDialog::Accepted || ask.Name().isEmpty()) return;
    const QString name = ask.Name();
    if (front.CreateProject(name.toStdString())) {
        // The combo is refilled before the scope is set: ShowCurrentScope looks the project up by
        // name, and a name not yet listed would give index -1 and leave the combo blank.
        UpdateProjectList();
        SetWholeWorkspace(false);
    } else {
        Message(QMessageBox::Critical, QStringLiteral("%1 '%2'").arg(String(623), name), {tr("OK")}, String(622));
    }
    Refresh();
}

void ProjectCommands::SelectProject() {
    FrontEnd& front = parts_.window.Front();
    const QString kept = Text(front.GetZivoName(FrontEnd::kCurrentProject));
    // Two entries are one project and "(none)", so there is nothing to pick from. In project scope
    // a message says so; from the whole workspace the command goes straight to that project.
    if (parts_.combo.count() == 2) {
        if (front.State() == 1) Message(QMessageBox::Warning, String(624, {kept.toStdString()}), {tr("OK")});
        else MakeCurrent(kept);
        Refresh();
        return;
    }
    SelectProjectDialog dialog(front, parts_.window.Dialogs(), SelectProjectDialog::Mode::Select, front.State() == 1,
                               &parts_.window);
    parts_.window.Dialogs().Exec(dialog);
    if (dialog.RetCode() == SelectProjectDialog::kChosen && !dialog.ProjectName().isEmpty()) {
        MakeCurrent(dialog.ProjectName());
    } else if (!Same(Text(front.GetZivoName(FrontEnd::kCurrentProject)), kept)) {
        MakeCurrent(kept);  // New in the dialog made another one current
    }
    // Needed after a cancelled dialog too, since New in it may have added a project. It also sets
    // the combo right when MakeCurrent has just opened a project that was not listed yet.
    UpdateProjectList();
    Refresh();
}

void ProjectCommands::DeleteCurrentProject() {
    FrontEnd& front = parts_.window.Front();
    ObjectModel* repository = front.Repository();
    if (!repository) return;
    // The last project can't be deleted, so a neighbour to switch to exists in the steps below.
    if (repository->CountObjects(kProjectType) <= 1) {
        Message(QMessageBox::Warning, String(607, {kProductName.toStdString()}), {tr("OK")});
        return;
    }
    if (!Same(Message(QMessageBox::Warning, String(608), {tr("&Yes"), tr("&No")}), tr("Yes"))) return;
    // Id and name are read before the deletion, as the folder and the neighbour are still found by
    // them afterwards.
    const std::string projectId = front.CurrentProjectId();
    const QString name = Text(front.GetZivoName(FrontEnd::kCurrentProject));
    // The neighbour in the list takes its place: the next one, or the one
    // before when it was the last.
    QStringList others;
    for (const ObjectRef& project : repository->ObjectsOfType(kProjectType)) others << Text(project.name);
    others.sort(Qt::CaseInsensitive);
    const qsizetype at = others.indexOf(name);
    // With A, B and C, deleting B (at 1) gives position 2, C. Deleting C (at 2) fails the test 3 <
    // 3 and gives position 1, B. The list still holds the project to be deleted, so it has to be
    // read before DeleteObjects.
    const QString next = others.value(at + 1 < others.size() ? at + 1 : at - 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        // A failure here leaves the method before the folder is removed or another project opened.
        repository->DeleteObjects({projectId});
    } catch (const RepositoryError& e) {
        Message(QMessageBox::Critical, Text(e.what()), {tr("OK")});
        return;
    }
    // The project's own folder goes with it.
    if (auto folder = front.WorkspacePath("Projects/" + name.toStdString())) {
        // The project is already gone from the repository, so a folder that can't be removed does
        // not stop the switch to the neighbour. The error_code overload reports a file error
        // instead of throwing it.
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
    }
    // Opened before the combo is refilled. Otherwise UpdateProjectList would miss the deleted
    // project and fall back to the entry at index 1 instead of the neighbour.
    front.OpenProject(next.toStdString());
    UpdateProjectList();
    SetWholeWorkspace(false);
    Refresh();
}

void ProjectCommands::IncludeSelection() {
    const QStringList ids = SelectionWithoutProject();
    if (ids.isEmpty()) return;
    CopyObjectsToProject(ids);
}

// Copies or moves the objects into a project picked in a dialog. Scope and selections are noted
// first, because New in that dialog can change the current project even when the dialog is then
// cancelled.
void ProjectCommands::CopyObjectsToProject(const QStringList& objectIds) {
    FrontEnd& front = parts_.window.Front();
    ObjectModel* repository = front.Repository();
    if (!repository) return;
    const std::string startId = front.CurrentProjectId();
    const QString startName = Text(front.GetZivoName(FrontEnd::kCurrentProject));
    const bool wasWhole = front.State() == 2;
    RepositoryTree& tree = *parts_.frame.Tree();
    QList<QStringList> selected;
    // Paths are kept instead of indexes, since a QModelIndex does not survive a rebuild of the
    // tree.
    for (const QModelIndex& index : tree.selectionModel()->selectedRows()) selected << tree.PathOf(index);
    RepositoryList& list = *parts_.frame.List();
    QList<int> listed;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) listed << index.row();

    SelectProjectDialog dialog(front, parts_.window.Dialogs(), SelectProjectDialog::Mode::Copy, false, &parts_.window);
    parts_.window.Dialogs().Exec(dialog);
    const QString target = dialog.ProjectName();
    if (dialog.RetCode() == SelectProjectDialog::kChosen && !target.isEmpty()) {
        const auto project = repository->FindObject(kProjectType, target.toStdString());
        if (!project) return;
        const SelectProjectDialog::Transfer transfer = dialog.ChosenTransfer();
        const bool move = transfer != SelectProjectDialog::Transfer::Copy;
        // The source tells where a move takes the objects from: "All" for every project, otherwise
        // the project that was current before the dialog opened. Taking startId matters, as the
        // current project may have changed since.
        const std::string source = transfer == SelectProjectDialog::Transfer::MoveFromAll ? "All" : startId;
        const std::vector<std::string> ids = Std(objectIds);
        // The chosen objects go in first; the optional closures then start from the same ids and
        // use the same move and source values.
        Registrator(front).IncludeIntoProject(project->id, ids, move, source);
        ProjectClosure closure(front);
        if (dialog.IncludeReferenced()) closure.IncludeAllReferenced(project->id, move, source, &ids);
        if (dialog.IncludeReferencing()) closure.IncludeAllReferencing(project->id, move, source, &ids);
        UpdateProjectList();
        // A target other than the current project, or a move out of all projects, makes the target
        // the scope. Copying into the current project from the whole workspace only rebuilds the
        // browsers and leaves the whole workspace in force.
        if (front.CurrentProjectId() != project->id || transfer == SelectProjectDialog::Transfer::MoveFromAll)
            MakeCurrent(target);
        else
            parts_.resetBrowsers(wasWhole);
    } else if (front.CurrentProjectId() != startId) {
        // New in the dialog made another project current: back to the first,
        // with the nodes that were selected.
        front.OpenProject(startName.toStdString());
        UpdateProjectList();
        // Rebuilds the browsers, so the selections can be restored only after it.
        SetWholeWorkspace(wasWhole);
        for (const QStringList& path : selected)
            if (QStandardItem* item = tree.FindPath(path))
                tree.selectionModel()->select(item->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The list's selection by place, as it was.
        list.selectionModel()->clearSelection();
        // Rows are matched by number, not by object; a number past the end of the rebuilt list
        // gives an invalid index and is skipped.
        for (const int row : listed)
            if (const QModelIndex index = list.model()->index(row, 0); index.isValid())
                list.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else {
        UpdateProjectList();
    }
    Refresh();
}

void ProjectCommands::ExcludeSelection() {
    const QStringList ids = SelectionWithoutProject();
    if (ids.isEmpty()) return;
    ExcludeObjectsFromProject(ids);
}

void ProjectCommands::ExcludeObjectsFromProject(const QStringList& objectIds) {
    FrontEnd& front = parts_.window.Front();
    // The empty check is repeated because other windows call this method directly. Excluding needs
    // one project as the scope, so the whole workspace is turned away.
    if (objectIds.isEmpty() || front.State() != 1) return;
    const QString question = String(606, {std::to_string(objectIds.size()), front.GetZivoName(FrontEnd::kCurrentProject)});
    const QString answer = Message(QMessageBox::Question, question, {tr("&Yes"), tr("&No")});
    if (!Same(answer, tr("Yes"))) return;
    // Clears a Cancel left over from an earlier operation.
    front.SetCancelPressed(false);
    Registrator(front).ExcludeFromProject(front.CurrentProjectId(), Std(objectIds));
    parts_.resetBrowsers(false);
    Refresh();
}

// Runs one of the four closure commands on the current project. Any name not compared below ends
// in CompactProject, so a further command handled here needs its own branch before the last else.
void ProjectCommands::RunClosure(const QString& command) {
    FrontEnd& front = parts_.window.Front();
    if (front.State() != 1) return;
    const std::string project = front.CurrentProjectId();
    ProjectClosure closure(front);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (command == QLatin1String("mnuProjectFillUp")) closure.IncludeAllReferenced(project);
    else if (command == QLatin1String("mnuProjectFillRefsAll")) closure.IncludeAllReferencing(project);
    else if (command == QLatin1String("mnuProjectFillRefs")) closure.IncludeDirectlyReferencing(project);
    else
        closure.CompactProject(project, project_closure::PlainCaption(
                                            parts_.window.Command(QStringLiteral("mnuBrowserCleanUpProject"))->text().toStdString()));
    QApplication::restoreOverrideCursor();
    // The project's contents may have changed, so the browsers are rebuilt with the project still
    // as the scope.
    parts_.resetBrowsers(false);
    Refresh();
}

namespace {
// An object node whose object is open above it: a relation led back.
bool OpenAbove(const QModelIndex& node) {
    // Only object nodes can close a circle. Ids are compared rather than nodes, because the same
    // object has a separate node at each place: in A, B, A the lower A finds its own id two levels
    // up.
    if (node.data(browser::kSortRole).toInt() != browser::kObject) return false;
    const QVariant id = node.data(browser::kObjectIdRole);
    for (QModelIndex above = node.parent(); above.isValid(); above = above.parent())
        if (above.data(browser::kSortRole).toInt() == browser::kObject && above.data(browser::kObjectIdRole) == id)
            return true;
    return false;
}
}  // namespace

// Expands every selected node with everything below it, depth first with a
// stack of its own. An object open above (a relation leading back) is not
// expanded again, and a run stops after kExpandSubtreeLimit nodes, since
// objects that reach each other by many roads can make a tree without end
// in all but name.
int ProjectCommands::ExpandSubtree() {
    RepositoryTree& tree = *parts_.frame.Tree();
    FrontEnd& front = parts_.window.Front();
    const QModelIndexList selected = tree.selectionModel()->selectedRows();
    if (selected.isEmpty()) return 0;
    // Paired with the call that passes false after the loop. The old Cancel is cleared as well, or
    // the loop would end before its first node.
    parts_.window.SetBrowserOperationRunning(true);
    front.SetCancelPressed(false);
    front.Progress().Show(int(selected.size()));
    // Counted over all selected nodes together, so the limit holds for the whole run and not for
    // each one. A node selected along with its parent is visited, and counted, twice.
    int expanded = 0;
    for (const QModelIndex& top : selected) {
        // Persistent indexes follow their nodes when expanding adds rows. A node removed meanwhile
        // becomes invalid and is skipped by the isValid test.
        std::vector<QPersistentModelIndex> stack{top};
        while (!stack.empty() && expanded < kExpandSubtreeLimit && !front.CancelPressed()) {
            const QModelIndex node = stack.back();
            stack.pop_back();
            if (!node.isValid() || OpenAbove(node)) continue;
            // Comes before rowCount is read below, so that rows added by the expansion are walked
            // too.
            tree.ExpandDeferred(node);
            if (++expanded % 200 == 0) front.Progress().Increase(0);  // a turn for the Cancel button
            // Children are pushed from last to first, so the top one is taken next: rows 0, 1, 2
            // are pushed as 2, 1, 0, and 0 is popped first.
            for (int row = tree.model()->rowCount(node); row-- > 0;) stack.emplace_back(tree.model()->index(row, 0, node));
        }
        front.Progress().Increase(1);
        if (expanded >= kExpandSubtreeLimit || front.CancelPressed()) break;
    }
    front.Progress().Hide();
    parts_.window.SetBrowserOperationRunning(false);
    // Reaching the limit is written to the log; a cancel is not.
    if (expanded >= kExpandSubtreeLimit) {
        const QString operation = parts_.window.Command(QStringLiteral("mnuBrowserExpandSubtree"))->text().remove(u'&');
        front.Log().Add(operation.toStdString(), 1, {}, tr("Stopped after %1 nodes").arg(kExpandSubtreeLimit).toStdString(), {});
    }
    return expanded;
}

void ProjectCommands::SaveSubtree() {
    FrontEnd& front = parts_.window.Front();
    const QString output = QDir(Text(front.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QStringLiteral("Output"));
    QDir().mkpath(output);
    const bool tree = parts_.frame.ActiveBrowser() != QLatin1String("List");
    QStringList lines;
    if (tree) {
        // The current cell may lie in another column, while the node itself is the one in column
        // 0.
        lines = SubtreeLines(*parts_.frame.Tree(), parts_.frame.Tree()->currentIndex().siblingAtColumn(0));
    } else {
        QAbstractItemModel& model = *parts_.frame.List()->model();
        // Writes the whole list and not just the selected rows, one line per row with tabs between
        // the columns.
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList fields;
            for (int column = 0; column < model.columnCount(); ++column) fields << model.index(row, column).data().toString();
            lines << fields.join(u'\t');
        }
    }
    // With nothing to write, the file dialog does not open.
    if (lines.isEmpty()) return;
    // Proposed file name and folder; the dialog gets the variables themselves, and the name they
    // hold afterwards is the one written.
    QString file = tree ? QStringLiteral("Subtree") : QStringLiteral("List");
    QString folder = output;
    int filterIndex = 0;
    if (!DialogService::FileDialog(String(604), kSaveAsDialog, String(605) + QStringLiteral(" (*.txt)|*.txt"), file,
                                   filterIndex, folder))
        return;
    QString error;
    if (!WriteSubtreeFile(file, lines, error)) Message(QMessageBox::Critical, error, {tr("OK")});
}

// Select Search List: the project's search lists ("CWSearch.xml" in its
// folder), one chosen, and its objects with matches selected in the tree.
void ProjectCommands::SelectSearchList() {
    FrontEnd& front = parts_.window.Front();
    const std::string project = front.GetZivoName(FrontEnd::kCurrentProject);
    const QString none = String(597, {project});
    const auto path = front.WorkspacePath("Projects/" + project + "/CWSearch.xml");
    // The nodes collected in matches point into this document, so it has to live as long as they
    // are used.
    pugi::xml_document lists;
    std::string bytes, why;
    // The order of the tests counts: the path is dereferenced only once it is known to exist, and
    // the bytes are parsed only after a successful read. A missing, unreadable or malformed file
    // gives the same message as a project without search lists.
    if (!path || !ReadWorkspaceFile(front.GetZivoName(FrontEnd::kWorkspaceFolder), *path, kMaxWorkspaceFileBytes, bytes,
                                    why) ||
        !lists.load_buffer(bytes.data(), bytes.size())) {
        Message(QMessageBox::Warning, none, {tr("OK")});
        return;
    }
    // Captions of list and category names; a name without one shows itself.
    pugi::xml_document captions;
    // The result is not checked: without the file the document stays empty and caption falls back
    // to the plain names.
    captions.load_file((front.GetZivoName(FrontEnd::kTemplatesFolder) + "/CWSearch.xrc").c_str());
    auto caption = [&](const char* element, const char* name) {
        for (const pugi::xpath_node& found : captions.select_nodes(("//" + std::string(element)).c_str()))
            if (std::string(found.node().attribute("name").value()) == name && found.node().attribute("caption"))
                return Text(found.node().attribute("caption").value());
        return Text(name);
    };
    std::vector<pugi::xml_node> matches;
    QStringList rows;
    for (pugi::xpath_node found : lists.select_nodes("//MODEL/MATCHES")) {
        const pugi::xml_node list = found.node();
        const ModelEntityType* type = front.Model().Entity(list.parent().attribute("Name").value());
        // matches and rows grow together, so a row's position in the dialog is also the position
        // of its node.
        matches.push_back(list);
        rows << QStringLiteral("%1\t%2\t%3")
                    .arg(caption("list", list.attribute("ListName").value()),
                         caption("category", list.attribute("CategoryName").value()),
                         type ? Text(type->caption) : Text(list.parent().attribute("Name").value()));
    }
    // Counted from 1, with 0 for no choice. A single list is taken without asking; position 3 in
    // the dialog means matches[2].
    int chosen = matches.size() == 1 ? 1 : 0;
    if (matches.empty()) {
        Message(QMessageBox::Warning, none, {tr("OK")});
    } else if (matches.size() > 1) {
        ListSelectionDialog dialog(rows, String(665) + u'\t' + String(666) + u'\t' + String(667), &parts_.window);
        if (parts_.window.Dialogs().Exec(dialog) == QDialog::Accepted) chosen = dialog.ChosenPosition();
    }
    if (chosen > 0) {
        const pugi::xml_node list = matches[std::size_t(chosen - 1)];
        parts_.frame.ShowBrowser(QStringLiteral("Tree"));
        RepositoryTree& tree = *parts_.frame.Tree();
        // Holding Ctrl adds the matches to the present selection instead of replacing it.
        if (!(QApplication::keyboardModifiers() & Qt::ControlModifier)) tree.clearSelection();
        QStandardItem* root = tree.Items().item(0);
        const QString type = Text(list.parent().attribute("ObjectType").value());
        if (root) {
            // Root and type node are each expanded before their rows are counted, so that rows
            // added by expanding are included.
            tree.expand(root->index());
            for (int row = 0; row < root->rowCount(); ++row) {
                QStandardItem* typeNode = root->child(row);
                if (typeNode->data(browser::kSortRole).toInt() != browser::kEntityType ||
                    !Same(typeNode->data(browser::kTypeRole).toString(), type))
                    continue;
                tree.expand(typeNode->index());
                for (int child = 0; child < typeNode->rowCount(); ++child) {
                    QStandardItem* node = typeNode->child(child);
                    const std::string id = node->data(browser::kObjectIdRole).toString().toStdString();
                    // The id is compared as a value, never put into a query.
                    const pugi::xml_node object = list.find_child_by_attribute("OBJECT", "ObjID", id.c_str());
                    // An object that is not in the list, or whose Count is missing or 0, is left
                    // unselected.
                    if (object && object.attribute("Count").as_llong(0) != 0)
                        tree.selectionModel()->select(node->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
                // The type has been found, so the remaining type nodes need no look.
                break;
            }
        }
    }
    Refresh();
}
