// The View and Window menus' tool windows: opening objects in their tools, the
// Window list, the merged control menu and the file commands the tools drive.
#include "frontend/desk/MainWindowImpl.h"

namespace {
// Turns a tool's file command into the name of the window's own menu command. FileCommandEnabled
// and EnableFileCommand use the command found under this name directly, so a case added here needs
// a command of that name in the window.
const char* FileCommandName(ToolControl::FileCommand command) {
    switch (command) {
    case ToolControl::kSave: return "mnuFileSave";
    case ToolControl::kSaveAs: return "mnuFileSaveAs";
    case ToolControl::kPrint: return "mnuFilePrint";
    }
    return "";
}
}  // namespace

// Builds the band first and the ToolWindows object after it. coolBar and frame are used at once
// and must exist by now; dialogs and projectCombo are touched only when one of the callbacks runs.
void MainWindow::Impl::BuildToolWindows() {
    // The band "Tool": the active tool control's buttons go before
    // "BeginStatusBar"; "Status" shows status panel 2.
    toolBand = &coolBar->Band(QStringLiteral("Tool"), QStringLiteral("Tool"));
    toolBand->setObjectName(QStringLiteral("tbTool"));
    QAction* begin = toolBand->addSeparator();
    begin->setObjectName(QStringLiteral("BeginStatusBar"));
    toolBand->AddButton(QStringLiteral("BeginStatusBar"), begin);
    toolStatus = new QLabel(toolBand);
    toolStatus->setObjectName(QStringLiteral("ToolStatus"));
    // Plain text keeps a status that looks like markup from being rendered as rich text.
    toolStatus->setTextFormat(Qt::PlainText);
    QAction* status = toolBand->addWidget(toolStatus);
    status->setObjectName(QStringLiteral("Status"));
    toolBand->AddButton(QStringLiteral("Status"), status);
    QAction* end = toolBand->addSeparator();
    end->setObjectName(QStringLiteral("EndOfButtons"));
    end->setVisible(false);
    toolBand->AddButton(QStringLiteral("EndOfButtons"), end);
    // The band starts hidden; SetToolBandVisible shows it, and the windowsChanged handler below
    // hides it again.
    toolBand->setVisible(false);
    // No tool window is open yet, so there is nothing to close, save or print. EnableFileCommand
    // and the close callback below switch these commands on later.
    for (const char* name : {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuFilePrint"})
        window.Command(QLatin1String(name))->setEnabled(false);

    QMdiArea& mdi = *frame->Mdi();
    // The initializers are positional and must keep the order of the fields of ToolWindows::Frame.
    // The options callback reads userOptions at each call, so a document set later through
    // SetUserOptions is the one the tools get.
    tools = std::make_unique<ToolWindows>(ToolWindows::Frame{
        window, Front(), methods, mdi, [this](QDialog& dialog) { return dialogs->Exec(dialog); },
        [this](bool enabled) { window.Command(QStringLiteral("mnuFileClose"))->setEnabled(enabled); },
        [this] {
            // The project combo takes the focus only while it is enabled and this window is the
            // active one.
            if (projectCombo->isEnabled() && window.isActiveWindow())
                projectCombo->setFocus();
        },
        [this] { return userOptions; }});
    // Once no tool window is left there is no control whose buttons the band could show.
    QObject::connect(tools.get(), &ToolWindows::windowsChanged, &window, [this] {
        if (tools->ActiveProcessList().isEmpty())
            window.SetToolBandVisible(false);
    });
    // The list is rebuilt each time the menu opens, so titles and the checked entry are current
    // without tracking the windows in between.
    if (auto* windows = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuWindows")))
        QObject::connect(windows, &QMenu::aboutToShow, &window, [this, windows] { FillWindowList(*windows); });
}

// The Window menu ends with the open tool windows, the active one checked.
void MainWindow::Impl::FillWindowList(QMenu& menu) {
    // actions() returns a copy of the list, so deleting while looping does not disturb the loop,
    // and a deleted action leaves its menu by itself. Fixed entries have no windowList property,
    // which reads as false, and stay.
    for (QAction* action : menu.actions())
        if (action->property("windowList").toBool())
            delete action;
    const QList<QMdiSubWindow*> windows = frame->Mdi()->subWindowList();
    if (windows.isEmpty())
        return;
    // The separator carries the mark too; without it one more separator would pile up at every
    // opening of the menu.
    menu.addSeparator()->setProperty("windowList", true);
    int number = 0;
    for (QMdiSubWindow* sub : windows) {
        // The title is filled in last, so a "%1" inside it is not taken for a placeholder. The
        // first window, titled Orders, gives "&1 Orders", with the digit as its access key.
        QAction* item = menu.addAction(QStringLiteral("&%1 %2").arg(++number).arg(MenuItemText(sub->windowTitle())));
        item->setProperty("windowList", true);
        item->setObjectName(QStringLiteral("mnuWindowList%1").arg(number));
        item->setCheckable(true);
        item->setChecked(sub == frame->Mdi()->activeSubWindow());
        // The guarded pointer turns null when the window is destroyed, so an entry chosen after
        // that does nothing.
        QPointer<QMdiSubWindow> target = sub;
        QObject::connect(item, &QAction::triggered, &window, [this, target] {
            if (target)
                frame->Mdi()->setActiveSubWindow(target);
        });
    }
}

// The selected object's properties; on the tree's root in the project view
// those of the current project.
void MainWindow::Impl::ShowProperties() {
    QString id = CurrentObjectId();
    // An empty selection alone is not enough: the fallback also needs the tree to be active and
    // its root to be the current row. The kind of a row is read from column 0, whichever column is
    // current. If the id is still empty, ShowObjectProperties returns without a dialog.
    if (id.isEmpty() && TreeActive() && Front().State() == 1 &&
        Tree().currentIndex().siblingAtColumn(0).data(browser::kSortRole).toInt() == browser::kRoot)
        id = Text(Front().CurrentProjectId());
    window.ShowObjectProperties(id);
}

void MainWindow::ShowObjectProperties(const QString& objectId) {
    if (objectId.isEmpty() || !d_->Repository())
        return;
    PropertiesDialog dialog(*d_->Repository(), objectId.toStdString(), this);
    d_->dialogs->Exec(dialog);
}

// Returns how many windows the command led to, counting those that were already open, and 0 when
// the command is not available.
int MainWindow::Impl::OpenSelection(const QString& command) {
    static const std::map<QString, QString> kActions = {{QStringLiteral("mnuBrowserEdit"), QStringLiteral("EditAll")},
                                                       {QStringLiteral("mnuBrowserView"), QStringLiteral("ViewAll")},
                                                       {QStringLiteral("mnuBrowserDiag"), QStringLiteral("ShowErrors")}};
    QAction* item = window.Command(command);
    // The states are refreshed before they are read, so the decision follows the present selection
    // and not the one of the last update.
    window.UpdateCommandStates();
    if (!item || !item->isEnabled() || !item->isVisible())
        return 0;
    // at() throws for a command outside the table, so a new caller must add its command there
    // first.
    const QString actionId = kActions.at(command);
    return int(window.OpenObjects(actionId, window.SelectedObjects(actionId)).size());
}

ToolWindows& MainWindow::Tools() { return *d_->tools; }

QToolBar* MainWindow::ToolBar() { return d_->toolBand; }

void MainWindow::SetToolBandVisible(bool visible) { d_->toolBand->setVisible(visible); }

void MainWindow::ShowUserOptions() { RunCommand(QStringLiteral("mnuToolsUserOptions")); }

// Shows the control's menu in place of the Edit menu; a null menu takes the merged one out and
// brings Edit back.
void MainWindow::MergeControlMenu(QMenu* menu) {
    QMenu* edit = menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    if (!edit) return;
    // The former menu goes only when another one, or none, replaces it. A repeated call with the
    // same menu leaves it where it is, and the contains() test below keeps it from being inserted
    // twice.
    if (d_->mergedMenu && d_->mergedMenu != menu) menuBar()->removeAction(d_->mergedMenu->menuAction());
    d_->mergedMenu = menu;
    // A control whose menu is hidden (the error list alone) leaves the Edit menu.
    const bool merged = menu && menu->menuAction()->isVisible();
    // The Edit menu is hidden and never removed, so its action remains a valid place to insert
    // before.
    if (merged && !menuBar()->actions().contains(menu->menuAction())) menuBar()->insertMenu(edit->menuAction(), menu);
    edit->menuAction()->setVisible(!merged);
}

// Only the pointer is kept, so the document must outlive its use here or be replaced by another
// call.
void MainWindow::SetUserOptions(OptionsDocument* options) { d_->userOptions = options; }

OptionsDocument* MainWindow::UserOptions() const { return d_->userOptions; }

bool MainWindow::FileCommandEnabled(ToolControl::FileCommand command) const {
    return Command(QLatin1String(FileCommandName(command)))->isEnabled();
}

void MainWindow::EnableFileCommand(ToolControl::FileCommand command, bool enabled) {
    Command(QLatin1String(FileCommandName(command)))->setEnabled(enabled);
}

void MainWindow::SourceWritten(const QString& path) { d_->sourceWatch->Accept(path); }

QList<ToolWindow*> MainWindow::ActiveProcessList() const { return d_->tools->ActiveProcessList(); }

ToolWindow* MainWindow::OpenToolWindow(const QString& progId, const QString& actionId, const QString& objectId) {
    return d_->tools->Open(progId, actionId, objectId);
}

namespace {
// A repository object of a type with sources whose source attribute is
// empty: an analysis met a reference to it, nothing registered it.
bool KnownWithoutSource(FrontEnd& frontEnd, const QString& objectId) {
    const ObjectModel* repository = frontEnd.Repository();
    const std::string id = objectId.toStdString();
    const ModelEntityType* type = frontEnd.Model().Entity(ObjectModel::TypeOfId(id));
    // The object itself must be known: an id the repository does not hold gives false and goes on
    // to the tool. A missing attribute counts as an empty one.
    return repository && type && !type->sourceAttribute.empty() && repository->Object(id) &&
           repository->Attribute(id, type->sourceAttribute).value_or(std::string()).empty();
}
}  // namespace

// Returns the windows that now show the objects, whether found open or newly opened. Objects the
// action does not apply to, and tools that give no window, are left out, so the list can be
// shorter than objectIds.
QList<ToolWindow*> MainWindow::OpenObjects(const QString& actionId, const QStringList& objectIds) {
    QList<ToolWindow*> opened;
    const MethodAction* action = d_->methods.Action(actionId.toStdString());
    if (!action)
        return opened;
    for (const QString& id : objectIds) {
        const std::string type = ObjectModel::TypeOfId(id.toStdString());
        if (!action->AppliesTo(type))
            continue;
        // An action that stands for several tools hands each object to its type's own.
        const QString opener = QString::fromStdString(action->opens.empty() ? action->id : action->OpenerOf(type));
        if (opener == QLatin1String("EditSource") && KnownWithoutSource(frontEnd_, id)) {
            // Nothing to edit, and the user is told.
            const auto object = frontEnd_.Repository() ? frontEnd_.Repository()->Object(id.toStdString()) : std::nullopt;
            d_->dialogs->Message(this, QMessageBox::Information, kProductName,
                                 Text(frontEnd_.Strings().Fill(612, {object ? object->name : id.toStdString()})),
                                 {QStringLiteral("OK")});
            continue;
        }
        // The search uses the resolved opener and not actionId, so an object already open in its
        // type's tool is brought forward when a general action such as EditAll asks for it.
        ToolWindow* window = d_->tools->FindWindow(opener, id);
        if (window)
            window->Activate();
        else
            window = d_->tools->Open({}, opener, id);
        if (window)
            opened.append(window);
        // A source that was merely brought forward is noted as recent too.
        if (window && opener == QLatin1String("EditSource"))
            d_->recentSources->AddToFilesMenu(id);
    }
    return opened;
}

// Collects the answers and saves the sources before it closes anything, so a refusal at either
// step returns false with the windows still open.
bool MainWindow::CloseAllWindows() {
    const auto answered = Front().AskWorkspaceWindows();
    if (!answered || d_->tools->SaveChangedSources(true) != 0) return false;
    // Each entry is a close that was already answered for; it runs only now that the sources were
    // dealt with.
    for (const FrontEnd::CloseAsAnswered& close : *answered) close();
    return d_->tools->CloseAll();
}

// Closes the tool windows alone and does not ask about the workspace windows, unlike
// CloseAllWindows. With none open it succeeds without offering to save.
bool MainWindow::CloseToolWindows() {
    if (d_->tools->ActiveProcessList().isEmpty())
        return true;
    if (d_->tools->SaveChangedSources(true) != 0)
        return false;
    return d_->tools->CloseAll();
}
