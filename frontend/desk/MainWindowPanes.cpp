// The panes: the repository browsers (their pop-up, selection, refresh),
// Object Information and the activity log.
#include "frontend/desk/MainWindowImpl.h"
#include "workspace/OptionQueries.h"

#include <QApplication>
#include <QClipboard>

// Builds the pop-ups of the panes and wires the panes' signals to window commands, so that a
// click, key or drop ends in the same command as the menu. Changes to the repository ask for a
// refresh through ScheduleRefresh, which gathers them into one later RefreshBrowsers; that
// rebuilds tree and list and puts back what the user had open, selected and in view. A hold, fast
// invalidation or a closed pane postpones the rebuild, and the flags refreshPending, browsersHeld
// and browsersStale remember that it is due. Command states are worked out again after a change of
// selection or pane and before the browser pop-up opens.
void MainWindow::Impl::BuildBrowserPopup() {
    browserPopup = new QMenu(&window);
    browserPopup->setObjectName(QStringLiteral("mnuControlsBrowser"));
    // Opening the selected objects in their tools; Edit is also the double click.
    for (const auto& [name, caption, shortcut] : {std::tuple{"mnuBrowserEdit", "&Edit", ""},
                                                  std::tuple{"mnuBrowserView", "&View", ""},
                                                  std::tuple{"mnuBrowserDiag", "Sh&ow Errors", "Ctrl+E"}}) {
        QAction* item = browserPopup->addAction(tr(caption));
        item->setObjectName(QLatin1String(name));
        // The shortcut has to sit on an action that belongs to the frame: with
        // WidgetWithChildrenShortcut it fires while the frame or one of its children has the
        // focus, so Ctrl+E stays free for other windows.
        if (*shortcut) {
            item->setShortcut(QKeySequence(QLatin1String(shortcut)));
            item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            frame->addAction(item);
        }
        // The lambda needs its own string by value; it runs long after the loop variables are
        // gone.
        const QString command = QLatin1String(name);
        QObject::connect(item, &QAction::triggered, &window, [this, command] { OpenSelection(command); });
    }
    // Quick Diagram: one diagram view of the whole selection, offered while
    // the methods registry carries the diagram methods.
    QAction* diagram = browserPopup->addAction(tr("Quick Dia&gram"));
    diagram->setObjectName(QStringLiteral("mnuBrowserDiagramView"));
    diagram->setVisible(methods.Action("NewDiagram") != nullptr);
    QObject::connect(diagram, &QAction::triggered, &window, [this] {
        // The states are brought up to date first, because the visibility and enabling tested next
        // may date from an earlier selection.
        window.UpdateCommandStates();
        if (QAction* item = window.Command(QStringLiteral("mnuBrowserDiagramView")); item->isVisible() && item->isEnabled())
            window.OpenToolWindow({}, QStringLiteral("DiagramViewPopup"), {});
    });
    browserPopup->addSeparator();
    // The method items meant for the pop-up, each its own entry that runs
    // the item and shows only while the item can be chosen.
    for (const auto& item : methodsMenu.Items()) {
        if (!item->popup)
            continue;
        // Caption and name are copied once, so methodsMenu must be filled before this runs. A
        // click is passed on to the original action, which keeps a single place where the method
        // starts.
        QAction* entry = browserPopup->addAction(item->qaction->text());
        entry->setObjectName(item->qaction->objectName());
        QObject::connect(entry, &QAction::triggered, item->qaction, &QAction::trigger);
        // The pair keeps a plain pointer to the item, which stays owned by methodsMenu and must
        // live as long as the pop-up uses it.
        popupMethodItems.emplace_back(entry, item.get());
    }
    browserPopup->addSeparator();
    QMenu* select = browserPopup->addMenu(tr("&Select"));
    select->setObjectName(QStringLiteral("mnuBrowserSelect"));
    // These are the window's own actions, not copies: enabling or disabling the command shows here
    // too. They must exist before the pop-up is built.
    for (const char* name : {"mnuEditUnselectAll", "mnuEditSelectAll", "mnuEditSelectUnverified", "mnuEditSelectVerified",
                             "mnuEditSelectVerifiedRelaxed", "mnuEditSelectVerifiedErrors"})
        select->addAction(window.Command(QLatin1String(name)));
    browserPopup->addAction(window.Command(QStringLiteral("mnuEditCopy")));
    browserPopup->addSeparator();
    browserPopup->addAction(window.Command(QStringLiteral("mnuFileAddToWorkspace")));
    browserPopup->addSeparator();
    QAction* properties = browserPopup->addAction(tr("&Properties"));
    properties->setObjectName(QStringLiteral("mnuBrowserAttr"));
    QObject::connect(properties, &QAction::triggered, &window, [this] { ShowProperties(); });
    browserPopup->addSeparator();
    QAction* hide = browserPopup->addAction(tr("&Hide"));
    hide->setObjectName(QStringLiteral("mnuBrowserHide"));
    QObject::connect(hide, &QAction::triggered, &window, [this] { frame->HideActiveBrowser(); });
    // The casts give both elements one type, without which the braced list has no deducible
    // element type.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&Tree()), static_cast<QAbstractItemView*>(&List())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, &window,
                         [this, view](const QPoint& at) { ShowBrowserPopup(*view, at); });
    }
}

void MainWindow::Impl::ConnectPanes() {
    QObject::connect(&Tree(), &RepositoryTree::currentNodeChanged, &window,
                     [this](const QModelIndex& index) { ShowCurrentInformation(index); });
    QObject::connect(&List(), &RepositoryList::currentNodeChanged, &window,
                     [this](const QModelIndex& index) { ShowCurrentInformation(index); });
    // The states are updated before the signal goes out, so that a listener that looks at a
    // command sees the state for the new selection.
    auto selectionChanged = [this] {
        window.UpdateCommandStates();
        emit window.selectionChanged();
    };
    QObject::connect(&Tree(), &RepositoryTree::selectionChangedByUser, &window, selectionChanged);
    QObject::connect(&List(), &RepositoryList::selectionChangedByUser, &window, selectionChanged);
    QObject::connect(frame, &PaneFrame::activeBrowserChanged, &window, [this](const QString&) { window.UpdateCommandStates(); });
    // A closed Repository pane holds its browsers; they catch up when it is
    // shown again.
    QObject::connect(frame, &PaneFrame::browsersShownChanged, &window, [this] {
        // Visibility is tested first: while the pane is still closed the exchange is not reached
        // and browsersStale stays set for the next showing.
        if (frame->RepositoryVisible() && std::exchange(browsersStale, false)) window.RefreshBrowsers();
        window.UpdateCommandStates();
    });
    // Paste follows what the clipboard holds.
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &window, [this] { window.UpdateCommandStates(); });
    // The pane can also be hidden from its own pop-up, so the menu's check mark follows the pane's
    // signal rather than the menu click.
    QObject::connect(frame, &PaneFrame::objectInfoVisibilityChanged, &window, [this](bool visible) {
        window.Command(QStringLiteral("mnuViewObjectInformation"))->setChecked(visible);
    });
    QObject::connect(frame, &PaneFrame::logVisibilityChanged, &window,
                     [this](bool visible) { window.Command(QStringLiteral("mnuViewLog"))->setChecked(visible); });
    // An id that the repository does not know, or one asked for while no repository is open, is
    // shown as it is.
    frame->Log()->SetObjectNamer([this](const QString& id) {
        auto object = Repository() ? Repository()->Object(id.toStdString()) : std::nullopt;
        return object ? Text(object->name) : id;
    });
    QObject::connect(&Tree(), &RepositoryTree::filesDropped, &window,
                     [this](const QStringList& paths) { shell->RegisterDroppedFiles(paths); });
    QObject::connect(frame->Log(), &ActivityLogView::showErrors, &window,
                     [this](const QString& id, int errorIndex) { ShowErrors(id, errorIndex); });
    // The activated object's id is ignored; the whole selection is opened, as with Edit in the
    // pop-up.
    QObject::connect(&Tree(), &RepositoryTree::objectActivated, &window, [this](const QString&) {
        OpenSelection(QStringLiteral("mnuBrowserEdit"));
    });
    QObject::connect(&List(), &RepositoryList::objectActivated, &window, [this](const QString&) {
        OpenSelection(QStringLiteral("mnuBrowserEdit"));
    });
}

void MainWindow::Impl::ResetTree(bool wholeWorkspace) {
    // Needs an open repository, since it is used below without a test; RefreshBrowsers checks this
    // before calling.
    const QString workspace = WorkspaceName();
    if (wholeWorkspace)
        Tree().Reset(Repository(), {}, workspace);
    else
        Tree().Reset(Repository(), Text(Front().CurrentProjectId()), Text(Front().GetZivoName(FrontEnd::kCurrentProject)));
    std::vector<std::string> ids;
    // The same choice as for the tree: an empty scope goes with the whole workspace, otherwise the
    // list is limited to the current project. Types without the kSeed trait are left out of the
    // list.
    const std::string scope = wholeWorkspace ? std::string() : Front().CurrentProjectId();
    for (const std::string& type : Repository()->Model().EntityOrder())
        if (Repository()->Model().Entity(type)->Has(kSeed))
            for (const ObjectRef& object : Repository()->ObjectsOfType(type, scope))
                ids.push_back(object.id);
    List().Show(Repository(), ids);
    // The text described a node of the old tree. It comes back when a node becomes current again
    // and ShowCurrentInformation runs.
    frame->ObjectInfo()->clear();
}

QString MainWindow::Impl::CurrentObjectId() const {
    QAbstractItemView* view = frame->ActiveBrowser() == QLatin1String("List") ? static_cast<QAbstractItemView*>(frame->List())
                                                                                : static_cast<QAbstractItemView*>(frame->Tree());
    // The roles are read from the first column, whichever column the current cell is in. A node
    // that is no object, such as a root, gives an empty id.
    QModelIndex current = view->currentIndex().siblingAtColumn(0);
    return current.data(browser::kSortRole).toInt() == browser::kObject ? current.data(browser::kObjectIdRole).toString()
                                                                        : QString();
}

void MainWindow::Impl::ShowCurrentInformation(const QModelIndex& index) {
    ObjectModel* repository = Repository();
    QString text;
    // Several selected nodes have no one description.
    const QAbstractItemView* view = TreeActive() ? static_cast<QAbstractItemView*>(&Tree()) : &List();
    const bool several = view->selectionModel()->selectedRows().size() > 1;
    // The text stays empty if none of the cases applies, and it is still set below, so the
    // description of the previous node does not linger.
    if (repository && index.isValid() && !several) {
        // A root with an object id is described like an object. A root without one shows the
        // workspace description, provided the workspace options are there.
        const int sort = index.data(browser::kSortRole).toInt();
        if (sort == browser::kObject || (sort == browser::kRoot && !index.data(browser::kObjectIdRole).toString().isEmpty()))
            text = ObjectInformation(*repository, index.data(browser::kObjectIdRole).toString().toStdString());
        else if (sort == browser::kRoot && Front().WorkspaceOptions())
            text = Text(Front().WorkspaceOptions()->Value(option_queries::kWorkspaceDescription));
    }
    frame->ObjectInfo()->setPlainText(text);
    window.UpdateCommandStates();
}

// The activity log asks for an object's messages: in its editor when its
// source is there (an open editor of it is reused), else in the error list.
void MainWindow::Impl::ShowErrors(const QString& objectId, int errorIndex) {
    ObjectModel* repository = Repository();
    if (!window.isVisible() || !repository)
        return;
    const std::string id = objectId.toStdString();
    const auto object = repository->Object(id);
    const ModelEntityType* type = object ? repository->Model().Entity(object->type) : nullptr;
    // Stays empty for an unknown object, a type without a source attribute or an unset attribute;
    // all three then end in the message below.
    const std::string source = type && !type->sourceAttribute.empty()
                                   ? repository->Attribute(id, type->sourceAttribute).value_or(std::string())
                                   : std::string();
    const auto sourcePath = source.empty() ? std::nullopt : Front().WorkspacePath(source);
    // The messages lie beside the source under its full name plus a suffix: a source "A.pli" has
    // its messages in "A.pli.errors".
    const auto errorsPath = source.empty() ? std::nullopt : Front().WorkspacePath(source + ".errors");
    if (!errorsPath || !QFileInfo::exists(Text(*errorsPath))) {
        dialogs->Message(&window, QMessageBox::Information, kProductName, tr("No info for this object"),
                         {QStringLiteral("OK")});
        return;
    }
    // The messages can outlast the source. With the source file gone, ShowErrors opens the error
    // list instead of an editor.
    const bool editable = sourcePath && QFileInfo::exists(Text(*sourcePath));
    ToolWindow* shown = tools->FindWindow(QStringLiteral("EditSource"), objectId);
    // If nothing could be opened, value(0) on the empty list gives null, which is why the window
    // is tested again before the error is located.
    if (shown)
        shown->Activate();
    else
        shown = window.OpenObjects(editable ? QStringLiteral("EditAll") : QStringLiteral("ShowErrors"), {objectId}).value(0);
    // Only a line that names a diagnostic locates one: the first row may be
    // the filter's notice (which opens the user options) or lie in an
    // include member (whose editor it would bring forward).
    if (shown && shown->ControlObject() && errorIndex > 0)
        QMetaObject::invokeMethod(shown->ControlObject(), "LocateError", Q_ARG(int, errorIndex));
}

// Many changes in one go cost one rebuild: the first call queues a timer, later ones return while
// refreshPending is set. If the timer finds the browsers held, it leaves the flag set on purpose.
// Whoever ends the hold, fast invalidation or progress takes the flag back to false and calls this
// again; without that reset the new call would return at once.
void MainWindow::Impl::ScheduleRefresh() {
    if (std::exchange(refreshPending, true))
        return;
    QTimer::singleShot(0, &window, [this] {
        // Refreshed once the control's save is over, the browsers are
        // released, or the window's own run has ended.
        if (fastInvalidation || browsersHeld || (progress->Active() && !executor.IsRunning()))
            return;
        // Cleared before the work starts, so that a change made by the steps below can queue
        // another pass.
        refreshPending = false;
        // Each of these flags is taken and cleared in one step, so the slower lists are renewed
        // just when something marked them.
        if (std::exchange(recentSourcesStale, false))
            recentSources->AddToFilesMenu({});
        if (std::exchange(projectsStale, false) && Repository())
            projects->UpdateProjectList();
        if (std::exchange(sourcesAdded, false) && Repository())
            sourceWatch->Sync();
        if (!executor.IsRunning())
            window.RefreshBrowsers();
    });
}

QStringList MainWindow::SelectedObjects(const QString& methodId) const {
    if (!frontEnd_.Repository())
        return {};
    // The method decides which types count, so a selection of mixed types yields just the objects
    // the method applies to.
    const TypeFilter applies = ActionTypeFilter(d_->methods, methodId);
    const QString projectId = QString::fromStdString(frontEnd_.CurrentProjectId());
    // The leading :: picks the free function; without it the name would find this member.
    return d_->TreeActive() ? ::SelectedObjects(*d_->frame->Tree(), projectId, applies)
                            : ::SelectedObjects(*d_->frame->List(), projectId, applies);
}

QStringList MainWindow::SelectedEntityNames() const {
    return d_->TreeActive() ? ::SelectedEntityNames(*d_->frame->Tree()) : ::SelectedEntityNames(*d_->frame->List());
}

QString MainWindow::ActiveBrowser() const {
    // A closed Repository pane answers "None", although the frame still knows which browser was
    // last active.
    return d_->frame->RepositoryVisible() ? d_->frame->ActiveBrowser() : QStringLiteral("None");
}

void MainWindow::RefreshBrowsers() {
    if (!frontEnd_.Repository())
        return;
    if (!d_->frame->RepositoryVisible()) {
        // Nothing is rebuilt unseen; the handler of browsersShownChanged makes up for it.
        d_->browsersStale = true;
        return;
    }
    RepositoryTree& tree = d_->Tree();
    // Everything is noted as paths of texts before the reset, because model indexes do not survive
    // the rebuild while a path can be looked up in the new tree.
    const QStringList expanded = tree.ExpandedPaths();
    const QStringList current = tree.PathOf(tree.currentIndex());
    const QList<QStringList> selected = tree.SelectedPaths();
    const QStringList top = tree.PathOf(tree.indexAt(QPoint(0, 0)));
    d_->ResetTree(Command(QStringLiteral("mnuViewWorkspace"))->isChecked());
    // Expansion comes before scrolling: opening nodes afterwards would push rows down and lose the
    // position.
    tree.RestoreExpanded(expanded);
    // The view stays where the user had it (the new tree starts at its
    // top), and the current object in it.
    if (QStandardItem* item = tree.FindPath(top))
        tree.scrollTo(item->index(), QAbstractItemView::PositionAtTop);
    if (QStandardItem* item = tree.FindPath(current)) {
        // Making an item current also changes the selection in the view, so the noted selection is
        // restored after this, not before. An object that has disappeared has no item and is
        // skipped.
        tree.setCurrentIndex(item->index());
        // Scrolls just when the current item lies outside the view, so the restored top row
        // otherwise stays.
        tree.scrollTo(item->index(), QAbstractItemView::EnsureVisible);
    }
    // And the selection a command worked on (F7 on many programs) with it.
    tree.RestoreSelection(selected);
}

void MainWindow::BrowserControl(const QString& func) {
    // Words are compared without regard to case, so "hold" and "HOLD" both work.
    const auto is = [&func](const char* value) { return func.compare(QLatin1String(value), Qt::CaseInsensitive) == 0; };
    if (is("Hold")) {
        d_->browsersHeld = true;
        return;
    }
    // An unknown word must leave before the hold is lifted below.
    if (!is("Release") && !is("Reset") && !is("ResetTree") && !is("ResetList"))
        return;
    d_->browsersHeld = false;
    if (d_->Repository())
        d_->projects->UpdateProjectList();
    // Release rebuilds only if a change came in during the hold: Hold, a change that sets
    // refreshPending, then Release gives one scheduled refresh, while Hold and Release alone give
    // none.
    if (is("Release")) {
        // Changes made while held show now.
        if (std::exchange(d_->refreshPending, false))
            d_->ScheduleRefresh();
        return;
    }
    // The three resets act alike and rebuild both browsers at once, which covers any postponed
    // request; clearing the flag lets the next change be scheduled normally.
    d_->refreshPending = false;
    RefreshBrowsers();
}

void MainWindow::Impl::ConnectPaneCommands() {
    // Keys have no mouse position, so the pop-up opened by key appears at the middle of the
    // current item. The error callback reports whether anything was opened.
    browserKeys = new BrowserKeys({window, Tree(), List(),
                                   [this](QAbstractItemView& view) {
                                       ShowBrowserPopup(view, view.visualRect(view.currentIndex()).center());
                                   },
                                   [this] { return OpenSelection(QStringLiteral("mnuBrowserDiag")) > 0; },
                                   [this](bool tree) { PasteObjects(tree); }});
    BuildObjectInfoPopup();
    QObject::connect(frame, &PaneFrame::repositoryCloseClicked, &window, [this] { RepositoryCloseClicked(); });
    QObject::connect(frame, &PaneFrame::activePaneChanged, &window, [this] { window.UpdateCommandStates(); });
    QObject::connect(&Tree(), &RepositoryTree::objectsDropped, &window,
                     [this](const QStringList& ids, const QModelIndex& node) { ObjectsDropped(ids, node); });
    // The progress control's start and end lock the window and give it back
    // with the command states of the selection; a method locks the window
    // for its whole run, so its bars leave the lock alone.
    QObject::connect(progress, &ProgressControl::started, &window, [this] {
        window.LockUserInterface(true);
        // Comes after the lock, so the states are worked out for a locked window.
        window.UpdateCommandStates();
    });
    QObject::connect(progress, &ProgressControl::ended, &window, [this] { ProgressEnded(); });
    // A question during a run unlocks the panes (held true gives lock false) and its end locks
    // them again. LockUserInterface keeps the commands locked as long as the progress is held.
    QObject::connect(progress, &ProgressControl::holdChanged, &window, [this](bool held) {
        if (!executor.IsRunning())
            window.LockUserInterface(!held);
    });
}

void MainWindow::Impl::ShowBrowserPopup(QAbstractItemView& view, const QPoint& at) {
    window.UpdateCommandStates();
    // The position is relative to the viewport, not to the view with its header and frame. popup()
    // returns at once, so nothing here waits for the choice.
    browserPopup->popup(view.viewport()->mapToGlobal(at));
}

// Object Information's pop-up: Copy (while there is a text) and Hide. Hide
// chosen with the mouse waits until the click is over.
void MainWindow::Impl::BuildObjectInfoPopup() {
    objectInfoPopup = new QMenu(&window);
    objectInfoPopup->setObjectName(QStringLiteral("mnuObjectInfo"));
    QAction* copy = objectInfoPopup->addAction(tr("&Copy"));
    copy->setObjectName(QStringLiteral("mnuObjectInfoCopy"));
    QObject::connect(copy, &QAction::triggered, &window,
                     [this] { QApplication::clipboard()->setText(frame->ObjectInfo()->toPlainText()); });
    objectInfoPopup->addSeparator();
    QAction* hide = objectInfoPopup->addAction(tr("&Hide"));
    hide->setObjectName(QStringLiteral("mnuObjectInfoHide"));
    QObject::connect(hide, &QAction::triggered, &window, [this] {
        // Set by ShowObjectInfoPopup just before the menu opens, so it tells how this very menu
        // was called up.
        if (objectInfoPopupFromMouse)
            QTimer::singleShot(0, frame, &PaneFrame::HideObjectInfo);
        else
            frame->HideObjectInfo();
    });
    QWidget* info = frame->ObjectInfo();
    info->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(info, &QWidget::customContextMenuRequested, &window, [this] { ShowObjectInfoPopup(true); });
    info->installEventFilter(&window);
}

void MainWindow::Impl::ShowObjectInfoPopup(bool fromMouse) {
    QWidget* info = frame->ObjectInfo();
    // Found by the object name given in BuildObjectInfoPopup; the two names must stay the same.
    window.Command(QStringLiteral("mnuObjectInfoCopy"))->setEnabled(!frame->ObjectInfo()->toPlainText().isEmpty());
    // Must be set before the menu opens, since Hide reads it.
    objectInfoPopupFromMouse = fromMouse;
    // Without a mouse the menu opens at the middle of the pane: for one of 400 by 100 pixels at
    // (199, 49) inside it.
    objectInfoPopup->popup(fromMouse ? QCursor::pos() : info->mapToGlobal(info->rect().center()));
}
