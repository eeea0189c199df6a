// The main window: its making, its command table and what the frame asks of it.
// The other parts of the class live beside it, one file to a menu or pane
// (MainWindowFile.cpp, ...Edit, ...Project, ...Tools, ...Panes, ...Run,
// ...Menus, ...CommandStates); their shared state is MainWindowImpl.h.
#include "frontend/desk/MainWindowImpl.h"
#include "guikit/ElidedLabel.h"

namespace {
// Window > Close All: the other windows in the order they opened, the active
// one last; each asks its own questions, and one that refuses stays open.
void CloseAllSubWindows(QMdiArea& mdi) {
    const QPointer<QMdiSubWindow> active = mdi.currentSubWindow();
    QList<QPointer<QMdiSubWindow>> others;
    for (QMdiSubWindow* window : mdi.subWindowList(QMdiArea::CreationOrder))
        if (window != active) others.append(window);
    for (const QPointer<QMdiSubWindow>& window : others)
        if (window) window->close();
    if (active) active->close();
}
}  // namespace

MainWindow::MainWindow(FrontEnd& frontEnd, const MethodsRegistry& methods, MethodExecutor& executor, QWidget* parent)
    : QMainWindow(parent), d_(std::make_unique<Impl>(*this, methods, executor)), frontEnd_(frontEnd) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kProductName);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    d_->frame = new PaneFrame(this);
    setCentralWidget(d_->frame);
    d_->coolBar = std::make_unique<CoolBar>(*this);
    d_->BuildMenus();
    d_->BuildToolbars();
    d_->BuildBrowserPopup();
    d_->BuildStatusBar();
    d_->BuildToolWindows();
    d_->ConnectPanes();
    d_->InstallHandlers();
    d_->ConnectPaneCommands();
    QueryMenus::Install(*this);
    d_->AddListSearchCommands();
    d_->InstallHelpKey();
    d_->LoadCaptions();
    d_->BuildGlobalOptionPages();
    frontEnd_.SetLog(d_->frame->Log());
    frontEnd_.SetProgress(d_->progress);
    // A long run's hold shows as the frozen (red) button, which releases it.
    frontEnd_.SetBrowserHold([this] { d_->FreezeBrowsers(); });
    // A hold for a long run ends with the run's progress.
    connect(d_->progress, &ProgressControl::ended, this, [this] { HoldBrowsers(false); });
    connect(&executor, &MethodExecutor::finished, this, [this](int exitCode) {
        QString action = std::exchange(d_->runningAction, QString());
        LockUserInterface(false);
        for (auto& waiter : std::exchange(d_->methodWaiters, {}))
            waiter(exitCode == 0);
        RefreshBrowsers();
        UpdateCommandStates();
        emit methodFinished(action, exitCode);
    });
    connect(&d_->methodsMenu, &MethodsMenu::itemTriggered, this, [this](int index) {
        const MethodItem* item = d_->methodsMenu.ItemAt(index);
        if (!item)
            return;
        const bool webGen = item->key == QLatin1String("WebGen");
        DispatchMethodItem(*item, d_->methods, *d_);
        // The page the web generation writes joins the recent profiles.
        if (webGen && frontEnd_.State())
            d_->methodsMenu.UpdateRecentProfiles(QDir(Text(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder)))
                                                     .filePath(QStringLiteral("Projects/%1/WebGen/main.htm")
                                                                   .arg(Text(frontEnd_.GetZivoName(FrontEnd::kCurrentProject)))));
    });
    const QByteArray geometry = QByteArray::fromBase64(
        UserSettings::Value(QStringLiteral("Main Window"), QStringLiteral("Geometry")).toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        d_->PlaceAtFirstStart();
    d_->RefreshRecent();
    UpdateCommandStates();
    // Made last: the application's filters run newest first, and the menu
    // bar's own takes Alt+letter presses for its mnemonics.
    d_->heldKeys = new HeldKeys(this);
    d_->commandLock = new CommandLock(*this);
}

MainWindow::~MainWindow() {
    // Tool windows report their end to the window's parts, which go first.
    if (d_->frame)
        qDeleteAll(d_->frame->Mdi()->subWindowList());
    if (d_->subscription && frontEnd_.Repository())
        frontEnd_.Repository()->Unsubscribe(d_->subscription);
    frontEnd_.SetLog(nullptr);
    frontEnd_.SetProgress(nullptr);
    frontEnd_.SetBrowserHold({});
}

// Without a stored placement the window takes 95 % of the screen, a
// fortieth of its width from the left, 10 twips from the top.
void MainWindow::Impl::PlaceAtFirstStart() {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1100, 760);
    constexpr int kTopPixels = 1;  // 10 twips, under a pixel at 15 twips a pixel
    window.move(area.left() + qRound(area.width() * 0.025), area.top() + kTopPixels);
    window.resize(qRound(area.width() * 0.95), qRound(area.height() * 0.95));
}

void MainWindow::Impl::BuildStatusBar() {
    QStatusBar* bar = window.statusBar();
    for (int i = 0; i < 3; ++i) {
        // The first pane gives way to the progress band during a run: its
        // text is shortened with "…", whole in its tooltip.
        statusPanes[i] = i == 0 ? new ElidedLabel(&window) : new QLabel(&window);
        statusPanes[i]->setObjectName(QStringLiteral("StatusPane%1").arg(i + 1));
        statusPanes[i]->setTextFormat(Qt::PlainText);
        if (i == 0)
            bar->addWidget(statusPanes[i], 1);
        else
            bar->addPermanentWidget(statusPanes[i]);
    }
    progress = new ProgressControl(&window);
    progress->SetCaption(Text(Front().Strings().Text(651)));
    bar->addPermanentWidget(progress);
    QObject::connect(progress, &ProgressControl::statusChanged, &window,
                     [this](const QString& text, int panel) { window.UpdateStatusBar(text, panel); });
    QObject::connect(progress, &ProgressControl::cancelRequested, &window, [this] {
        Front().SetCancelPressed(true);
        if (executor.IsRunning())
            executor.Cancel();
    });
}

void MainWindow::Impl::InstallHandlers() {
    projects = new ProjectCommands({window, *frame, *projectCombo, [this](bool whole) { ResetTree(whole); }});
    projects->Install(handlers, *browserPopup);
    sources = new SourceCommands({window, [this](bool hold) { window.SetFastInvalidation(hold); },
                                  [this] { return Tree().currentIndex().siblingAtColumn(0).data(browser::kSortRole).toInt() == browser::kRoot; }});
    sources->Install(handlers, *browserPopup);
    sourceWatch = new SourceWatch(Front(), &window);
    handlers[QStringLiteral("mnuFileNewWorkspace")] = [this] {
        bool showAgain = false;
        OpenOrNewWorkspace(true, showAgain);
    };
    handlers[QStringLiteral("mnuFileOpenWorkspace")] = [this] {
        bool showAgain = false;
        OpenOrNewWorkspace(false, showAgain);
    };
    handlers[QStringLiteral("mnuFileDeleteWorkspace")] = [this] { DeleteWorkspace(); };
    handlers[QStringLiteral("mnuFileCloseWorkspace")] = [this] { shell->CloseWorkspace(); };
    handlers[QStringLiteral("mnuFileAddToWorkspace")] = [this] { shell->AddFilesToWorkspace({}); };
    for (int i = 1; i <= kRecentCount; ++i)
        handlers[QStringLiteral("mnuWks%1").arg(i)] = [this, i] { OpenRecent(i); };
    handlers[QStringLiteral("mnuFileExit")] = [this] { window.close(); };
    handlers[QStringLiteral("mnuFileNewObject")] = [this] { NewObject(); };
    handlers[QStringLiteral("mnuFileSave")] = [this] { tools->SendFileCommand(ToolControl::kSave); };
    handlers[QStringLiteral("mnuFileSaveAs")] = [this] { tools->SendFileCommand(ToolControl::kSaveAs); };
    handlers[QStringLiteral("mnuFilePrint")] = [this] { tools->SendFileCommand(ToolControl::kPrint); };
    handlers[QStringLiteral("mnuFileClose")] = [this] {
        if (QMdiSubWindow* active = frame->Mdi()->activeSubWindow())
            active->close();
    };
    handlers[QStringLiteral("mnuEditCopy")] = [this] { CopySelection(); };
    // Paste goes to the tree's key, whichever browser is active.
    handlers[QStringLiteral("mnuEditPaste")] = [this] { PasteObjects(true); };
    handlers[QStringLiteral("mnuEditUnselectAll")] = [this] {
        (TreeActive() ? static_cast<QAbstractItemView&>(Tree()) : List()).clearSelection();
    };
    handlers[QStringLiteral("mnuEditSelectAll")] = [this] {
        if (TreeActive())
            Tree().SelectAllObjects();
        else
            List().selectAll();
    };
    using browser::Verification;
    handlers[QStringLiteral("mnuEditSelectUnverified")] = [this] { SelectByVerification(Verification::Unverified); };
    handlers[QStringLiteral("mnuEditSelectVerified")] = [this] { SelectByVerification(Verification::Verified); };
    handlers[QStringLiteral("mnuEditSelectVerifiedRelaxed")] = [this] { SelectByVerification(Verification::Relaxed); };
    handlers[QStringLiteral("mnuEditSelectVerifiedErrors")] = [this] { SelectByVerification(Verification::Errors); };
    handlers[QStringLiteral("mnuViewTreeBrowser")] = [this] { ShowBrowser(QStringLiteral("Tree")); };
    handlers[QStringLiteral("mnuViewListBrowser")] = [this] { ShowBrowser(QStringLiteral("List")); };
    // Shown when hidden, then active with the focus in them.
    handlers[QStringLiteral("mnuViewObjectInformation")] = [this] {
        frame->SetObjectInfoVisible(true);
        window.Command(QStringLiteral("mnuViewObjectInformation"))->setChecked(true);
        frame->ActivatePane(PaneFrame::Pane::ObjectInfo, true);
    };
    handlers[QStringLiteral("mnuViewLog")] = [this] {
        frame->SetLogVisible(true);
        window.Command(QStringLiteral("mnuViewLog"))->setChecked(true);
        frame->ActivatePane(PaneFrame::Pane::Log, true);
    };
    handlers[QStringLiteral("mnuViewPojectList")] = [this] {
        projectCombo->setFocus(Qt::OtherFocusReason);
        if (projectCombo->isEnabled())
            projectCombo->showPopup();
    };
    handlers[QStringLiteral("mnuViewWorkspace")] = [this] {
        projects->SetWholeWorkspace(window.Command(QStringLiteral("mnuViewWorkspace"))->isChecked());
        window.UpdateCommandStates();
    };
    handlers[QStringLiteral("mnuViewUseDescr")] = [this] { ToggleBrowserOption("mnuViewUseDescr", "UseDescr"); };
    handlers[QStringLiteral("mnuViewExtensions")] = [this] {
        ToggleBrowserOption("mnuViewExtensions", "ShowExtensions");
    };
    handlers[QStringLiteral("mnuViewProperties")] = [this] { ShowProperties(); };
    handlers[QStringLiteral("mnuToolsWorkspaceOptions")] = [this] { shell->ShowOptions(QStringLiteral("Workspace")); };
    handlers[QStringLiteral("mnuToolsProjectOptions")] = [this] { shell->ShowOptions(QStringLiteral("Project")); };
    handlers[QStringLiteral("mnuToolsUserOptions")] = [this] { shell->ShowOptions(QStringLiteral("User")); };
    handlers[QStringLiteral("mnuToolsMethodsMenu")] = [this] { CustomizeMenu(); };
    handlers[QStringLiteral("mnuToolsResolveDecisions")] = [this] { RunComponentAction(QStringLiteral("ResolveDecisions")); };
    handlers[QStringLiteral("mnuCloseAll")] = [this] { CloseAllSubWindows(*frame->Mdi()); };
    handlers[QStringLiteral("mnuWindowsCascade")] = [this] { frame->Mdi()->cascadeSubWindows(); };
    handlers[QStringLiteral("mnuWindowsTile")] = [this] { frame->Mdi()->tileSubWindows(); };
    handlers[QStringLiteral("mnuHelpTopics")] = [this] { ShowHelpTopics(); };
    handlers[QStringLiteral("mnuAbout")] = [this] {
        dialogs->Message(&window, QMessageBox::Information, tr("About %1").arg(kProductName),
                         tr("%1\nA workbench for analysing and modernising PL/I sources.").arg(kProductName),
                         {QStringLiteral("OK")});
    };
}

WindowDialogs& MainWindow::Dialogs() { return d_->holdingDialogs; }

void MainWindow::SetDialogs(WindowDialogs* dialogs) { d_->dialogs = dialogs ? dialogs : &d_->plainDialogs; }

void MainWindow::SetWorkspaceShell(WorkspaceShell* shell) {
    d_->shell = shell ? shell : &d_->directShell;
    d_->RefreshRecent();
}

WorkspaceShell& MainWindow::Shell() { return *d_->shell; }

bool MainWindow::RunCommand(const QString& id) {
    QAction* action = Command(id);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

QAction* MainWindow::Command(const QString& id) const {
    if (auto key = d_->toolbarKeys.find(id); key != d_->toolbarKeys.end())
        return key->second;
    if (const MethodItem* item = d_->methodsMenu.Item(id))
        return item->qaction;
    return findChild<QAction*>(id);
}

void MainWindow::UpdateStatusBar(const QString& text, int panel) {
    if (panel == 1) {
        // The window caption: workspace (project) - product - what runs now.
        QMdiSubWindow* active = d_->frame->Mdi()->activeSubWindow();
        const QString tool = active && active->isMaximized() ? QString() : text;
        if (tool.isEmpty() || tool.compare(d_->toolCaption, Qt::CaseInsensitive) != 0) {
            d_->toolCaption = tool;
            setWindowTitle(d_->ComposeCaption());
        }
    }
    if (panel >= 1 && panel <= 3)
        d_->statusPanes[panel - 1]->setText(text);
    // The caption reaches the window system at once; the pane that names the
    // same file is drawn with it, not at the next pass of the event loop,
    // which a long run (a registration) reaches only after its next step.
    if (panel == 1 && d_->statusPanes[0]->isVisible())
        d_->statusPanes[0]->repaint();
    if (panel == 2)
        d_->toolStatus->setText(text);
}

QString MainWindow::Impl::ComposeCaption() {
    QStringList parts;
    if (Front().State()) {
        const QString project = Text(Front().GetZivoName(FrontEnd::kCurrentProject));
        parts.append(project.isEmpty() ? WorkspaceName() : QStringLiteral("%1 (%2)").arg(WorkspaceName(), project));
    }
    parts.append(kProductName);
    if (!toolCaption.isEmpty())
        parts.append(toolCaption);
    return parts.join(QLatin1String(" - "));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running method must end (or be cancelled) first.
    if (RunGoingOn() || !CloseAllWindows() || !CloseWorkspace()) {
        event->ignore();
        return;
    }
    UserSettings::SetValue(QStringLiteral("Main Window"), QStringLiteral("Geometry"),
                           QString::fromLatin1(saveGeometry().toBase64()));
    event->accept();
    emit closed();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Shift+F10 in Object Information opens its pop-up.
    if (watched == d_->frame->ObjectInfo() && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        if (key.key() == Qt::Key_F10 && key.modifiers().testFlag(Qt::ShiftModifier)) {
            d_->ShowObjectInfoPopup(false);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
