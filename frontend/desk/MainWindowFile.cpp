// The File menu: workspaces (open, new, delete, close, the recent ones), the
// recent sources and new objects.
#include "frontend/desk/MainWindowImpl.h"
#include "services/registration/EncodingSettings.h"

// "Recent Sources" stands after Print, before the recent workspaces.
void MainWindow::Impl::BuildRecentSources() {
    QMenu* file = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuFile"));
    const QList<QAction*> items = file->actions();
    const qsizetype print = items.indexOf(window.Command(QStringLiteral("mnuFilePrint")));
    auto* submenu = new QMenu(tr("Recent So&urces"), file);
    // When Print is the last entry, value() gives null and insertMenu() appends the submenu. When
    // Print is not found, indexOf() gives -1, so the submenu lands before entry 0, at the top of
    // the menu.
    file->insertMenu(items.value(print + 1), submenu);
    // Opening and closing a workspace use this object without a null test, so the menu has to be
    // built before the first workspace opens.
    recentSources = std::make_unique<RecentSourcesMenu>(*submenu, Front(), window);
}

QString MainWindow::Impl::LayoutPath() const {
    return QDir(Text(window.frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(kLayoutFile));
}

// Gives null, after logging the fault, when the layout file cannot be used. Both the opening and
// the closing of a workspace test for that and go on without the layout. The caller owns the
// settings object.
std::unique_ptr<QSettings> MainWindow::Impl::OpenLayout() const {
    const QString path = LayoutPath();
    if (const QString fault = SettingsFileFault(path); !fault.isEmpty()) {
        window.frontEnd_.Log().Add("Layout", 1, {}, fault.toStdString(), {});
        return nullptr;
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void MainWindow::WorkspaceOpened() {
    ObjectModel* repository = frontEnd_.Repository();
    if (!repository)
        return;
    // The saved log first: what the open finds is added to it.
    QString error;
    const QString logPath = QDir(Text(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(ActivityLogView::kFileName));
    // A log that cannot be loaded is itself only logged; like the language strings and the layout
    // below, it does not stop the workspace from opening.
    if (!d_->frame->Log()->Load(logPath, error))
        frontEnd_.Log().Add("Activity Log", 1, {}, error.toStdString(), {});
    // The texts read from now on in the workspace locale's language.
    std::string stringsError;
    if (!frontEnd_.UseStringsOf(WorkspaceLocale(frontEnd_), stringsError))
        frontEnd_.Log().Add("Locale Settings", 1, {}, stringsError, {});
    // A layout file that cannot serve leaves the window as a new workspace has it.
    const std::unique_ptr<QSettings> layout = d_->OpenLayout();
    // Without a layout every key reads as an invalid QVariant, which converts to an empty string
    // or list. The window then starts in project view with nothing to expand.
    const auto saved = [&layout](const char* key) { return layout ? layout->value(QLatin1String(key)) : QVariant(); };
    const bool wholeWorkspace = saved("Browser/Workspace").toString() == QLatin1String("1");
    Command(QStringLiteral("mnuViewWorkspace"))->setChecked(wholeWorkspace);
    // 2 stands for the whole workspace and 1 for the current project. The command states take any
    // value but 0 as an open workspace, and pasting objects is refused in state 2.
    frontEnd_.SetState(wholeWorkspace ? 2 : 1);
    d_->ResetTree(wholeWorkspace);
    d_->Tree().RestoreExpanded(saved("Browser/Expanded").toStringList());
    // A saved node that is no longer in the tree gives null, and the current index is then left
    // alone.
    if (auto* current = d_->Tree().FindPath(saved("Browser/Current").toStringList()))
        d_->Tree().setCurrentIndex(current->index());
    d_->frame->RestoreLayout();
    d_->frame->ActivatePane(PaneFrame::Pane::Repository, true);
    // A key of a repository closed without WorkspaceClosing is stale.
    d_->subscription = repository->Subscribe([this](const RepositoryEvent& event) {
        // A deleted object leaves the recent sources at the refresh.
        d_->recentSourcesStale |= event.kind == RepositoryEventKind::Deleted;
        // Projects that come or go change the project list.
        d_->projectsStale |= (event.kind == RepositoryEventKind::Added || event.kind == RepositoryEventKind::Deleted) &&
                             ObjectModel::TypeOfId(event.objectId) == "FOLDER";
        // A registered source is watched for changes by other programs.
        d_->sourcesAdded |= event.kind == RepositoryEventKind::Added || event.kind == RepositoryEventKind::Modified;
        d_->ScheduleRefresh();
    });
    d_->FillProjects();
    d_->sourceWatch->Sync();
    // Saving the workspace options marks the Java class path changed.
    d_->optionsWatcher = ComponentRegistry::Instance().Create(QStringLiteral("JavaIntake.Daemon"));
    if (auto* watcher = ProtocolOf<WorkspaceWatcher>(d_->optionsWatcher.get())) watcher->Start(frontEnd_);
    d_->toolCaption.clear();
    UpdateStatusBar({}, 1);
    d_->RefreshRecent();
    d_->recentSources->AddToFilesMenu({});
    // Comes after the state, the tree and the project list are set, since the commands are worked
    // out from them. The signal goes last, so its listeners find the window filled.
    UpdateCommandStates();
    emit workspaceOpened();
}

// Has to run while the repository is still there: it saves what the views show, then detaches from
// the repository and empties them. Without a repository it does nothing.
void MainWindow::WorkspaceClosing() {
    if (!frontEnd_.Repository())
        return;
    // The layout and the tree's paths are taken first, because the steps below release the tree
    // and hide the panes.
    d_->frame->SaveLayout();
    if (const std::unique_ptr<QSettings> layout = d_->OpenLayout()) {
        layout->setValue(QStringLiteral("Browser/Workspace"), Command(QStringLiteral("mnuViewWorkspace"))->isChecked() ? "1" : "0");
        layout->setValue(QStringLiteral("Browser/Expanded"), d_->Tree().ExpandedPaths());
        layout->setValue(QStringLiteral("Browser/Current"), d_->Tree().PathOf(d_->Tree().currentIndex()));
        layout->sync();
    }
    QString error;
    // Written before clear() below empties the view; the next opening loads the same file.
    d_->frame->Log()->Save(QDir(Text(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(ActivityLogView::kFileName)), error);
    // The exchange leaves 0, meaning no subscription, so the same key is not handed back twice.
    if (d_->subscription)
        frontEnd_.Repository()->Unsubscribe(std::exchange(d_->subscription, 0));
    d_->sourceWatch->Stop();
    d_->optionsWatcher.reset();
    d_->Tree().Release();
    d_->List().Release();
    d_->frame->Log()->clear();
    d_->frame->ObjectInfo()->clear();
    // Files copied out of the closing workspace are not to be pasted elsewhere.
    if (const QMimeData* copied = QApplication::clipboard()->mimeData(); copied && copied->hasUrls())
        QApplication::clipboard()->clear();
    d_->recentSources->Clear();
    d_->frame->SetRepositoryVisible(false);
    d_->frame->SetLogVisible(false);
    d_->projectCombo->clear();
    d_->projectCombo->addItem(tr("(none)"));
    d_->toolCaption.clear();
    setWindowTitle(kProductName);
    emit workspaceClosed();
    // The repository still exists at this point, so states computed now would be those of an open
    // workspace. The zero timer puts the update off until control is back in the event loop.
    QTimer::singleShot(0, this, [this] { UpdateCommandStates(); });
}

bool MainWindow::OpenWorkspace(const QString& zvpPath) { return Shell().OpenWorkspace(zvpPath); }

bool MainWindow::CloseWorkspace() { return Shell().CloseWorkspace(); }

void MainWindow::Impl::OpenOrNewWorkspace(bool isNew, bool& showAgain) {
    QString path = shell->PromptForWorkspace(isNew, showAgain);
    if (path.isEmpty())
        return;
    // The extension is ensured first because the folder's name is the path less its last four
    // characters: "demo" becomes "demo.zvp", and the folder looked for is "demo". If it exists the
    // workspace is opened, even when a new one was asked for.
    if (!path.endsWith(QLatin1String(".zvp"), Qt::CaseInsensitive))
        path += QLatin1String(".zvp");
    // The folder beside the file decides, not the command chosen.
    if (QFileInfo(path.chopped(4)).isDir())
        shell->OpenWorkspace(path);
    else
        shell->NewWorkspace(path);
}

void MainWindow::Impl::DeleteWorkspace() {
    QString answer = dialogs->Message(&window, QMessageBox::Warning, kProductName,
                                      tr("Do you want to delete current workspace and all related sources?"),
                                      {tr("&Yes"), tr("&No")});
    // Any other answer, or a deletion that fails, ends here with the recent list untouched and no
    // prompt.
    if (answer != tr("Yes") || !shell->DeleteWorkspace())
        return;
    // The deleted workspace leaves the File menu now, whatever the prompt
    // that may follow answers.
    RefreshRecent();
    const QString section = QStringLiteral("OpenDialog"), key = QStringLiteral("ShowAfterDelete");
    // A setting never stored counts as True, so the prompt appears until the user turns it off.
    bool showAgain = UserSettings::Value(section, key, QStringLiteral("True")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (!showAgain)
        return;
    OpenOrNewWorkspace(true, showAgain);
    // Stored even if the prompt was cancelled. Once False is stored, the return above keeps this
    // method from setting it back.
    UserSettings::SetValue(section, key, showAgain ? QStringLiteral("True") : QStringLiteral("False"));
}

void MainWindow::Impl::OpenRecent(int index) {
    // The index counts from 1, as the menu items do. With two recent workspaces, index 3 reads
    // value(2), which is empty, and is ignored.
    const QString path = recent.value(index - 1);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        shell->OpenWorkspace(path);
        return;
    }
    dialogs->Message(&window, QMessageBox::Critical, tr("Open workspace"),
                     tr("The workspace %1 was deleted while %2 was running").arg(path, kProductName), {QStringLiteral("OK")});
    RefreshRecent();
}

// The list and the menu items are renewed together because OpenRecent looks up the path by the
// item's number. Items past the end of the list are hidden, not removed.
void MainWindow::Impl::RefreshRecent() {
    recent = shell->RecentWorkspaces();
    for (int i = 1; i <= kRecentCount; ++i) {
        QAction* item = window.Command(QStringLiteral("mnuWks%1").arg(i));
        const bool shown = i <= recent.size();
        item->setVisible(shown);
        if (shown)
            item->setText(QStringLiteral("&%1 %2").arg(i).arg(MenuItemText(recent[i - 1])));
    }
    window.Command(QStringLiteral("mnuWksSeparator"))->setVisible(!recent.isEmpty());
}

// No workspace, an unknown object and a cancelled dialog all give an empty string, not an empty
// optional, so callers have to test the text.
std::optional<QString> MainWindow::GetSaveAsObjectName(const QString& objectId) {
    if (!d_->Repository())
        return QString();
    const auto object = d_->Repository()->Object(objectId.toStdString());
    if (!object)
        return QString();
    ObjectNameDialog dialog(frontEnd_, QString::fromStdString(object->type), false, this);
    dialog.SetSaveAs(QString::fromStdString(object->name));
    if (d_->dialogs->Exec(dialog) != QDialog::Accepted)
        return QString();
    return dialog.Name();
}

// File > New: a name and a type, the object made from the type's template,
// then opened in its editor.
void MainWindow::Impl::NewObject() {
    if (!Repository())
        return;
    const QString current = CurrentObjectId();
    // The type of the current object is passed to the dialog, or an empty one when there is none.
    ObjectNameDialog dialog(Front(), current.isEmpty() ? QString() : Text(ObjectModel::TypeOfId(current.toStdString())),
                            true, &window);
    if (dialogs->Exec(dialog) != QDialog::Accepted || dialog.Name().isEmpty())
        return;
    QString error;
    const bool projectView = !window.Command(QStringLiteral("mnuViewWorkspace"))->isChecked();
    const QString id = CreateNewObject(Front(), dialog.Type(), dialog.Name(), projectView, error);
    // An empty id is the sign of failure, and the error text then says why.
    if (id.isEmpty()) {
        ShowError(error);
        return;
    }
    // The browsers are refreshed before the editor opens on the new object.
    window.RefreshBrowsers();
    window.OpenObjects(QStringLiteral("EditAll"), {id});
}

void MainWindow::DeleteFromWorkspace(const QStringList& objectIds) {
    // Works on a copy, so the caller's list stays as it was given.
    QStringList ids = objectIds;
    d_->sources->DeleteFromWorkspace(ids);
}
