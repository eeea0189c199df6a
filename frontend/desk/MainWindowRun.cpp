// Runs and progress: methods and actions, the lock of the window during a run,
// the browsers' hold and the freeze button.
#include "frontend/desk/MainWindowImpl.h"

// A program that verified bad regenerates without what could not be read
// (its %PROCESS and %INCLUDE lines among it): the user is asked first.
bool MainWindow::Impl::RegenerateDespiteErrors(const QStringList& objectIds) {
    ObjectModel* repository = Repository();
    if (!repository || objectIds.size() != 1) return true;
    const std::string id = objectIds.front().toStdString();
    if (repository->Attribute(id, "ParseStatus").value_or(std::string()) != "2") return true;
    const auto object = repository->Object(id);
    const QString name = object ? Text(object->name) : objectIds.front();
    const QString answer = dialogs->Message(
        &window, QMessageBox::Warning, kProductName,
        tr("%1 has errors (see its error list). Its regenerated program will lack what could not be read, "
           "such as %PROCESS and %INCLUDE lines.\n\nRegenerate it anyway?")
            .arg(name),
        {tr("&Yes"), tr("&No")});
    return answer == tr("Yes");
}

void MainWindow::Impl::VerifyObjects(const QStringList& objectIds) {
    std::vector<std::string> ids;
    for (const QString& id : objectIds)
        ids.push_back(id.toStdString());
    BeginMethod(QStringLiteral("VerifyAll"));
    Registrator(Front()).VerifyObjects(executor, ids);
    if (!executor.IsRunning() && !runningAction.isEmpty()) {
        // Nothing to verify, or the host did not start: finished at once.
        emit window.methodFinished(std::exchange(runningAction, QString()), executor.IsRunning() ? 0 : -1);
    }
}

// A method item runs its action on the selected objects it applies to.
void MainWindow::Impl::RunAction(const QString& actionId) { window.ExecuteAction(actionId, window.SelectedObjects(actionId)); }

void MainWindow::Impl::BeginMethod(const QString& actionId) {
    runningAction = actionId;
    window.LockUserInterface(true);
    Front().SetCancelPressed(false);
    emit window.methodStarted(actionId);
    window.UpdateCommandStates();
}

bool MainWindow::ProgressWorking() const { return d_->executor.IsRunning(); }

void MainWindow::SetFastInvalidation(bool fast) {
    d_->fastInvalidation = fast;
    if (!fast && std::exchange(d_->refreshPending, false))
        d_->ScheduleRefresh();
}

void MainWindow::HoldBrowsers(bool hold) {
    if (std::exchange(d_->browsersHeld, hold) && !hold && !d_->fastInvalidation &&
        std::exchange(d_->refreshPending, false))
        d_->ScheduleRefresh();
}

bool MainWindow::BrowsersHeld() const { return d_->browsersHeld; }

// An action whose component is no tool control runs once over the objects
// it applies to (the export of target files, ...).
bool MainWindow::RunActionComponent(const MethodAction& action, const QStringList& objectIds,
                                    const std::function<void(bool ok)>& finished) {
    if (action.progId.empty()) return false;
    std::unique_ptr<QObject> component = ComponentRegistry::Instance().Create(QString::fromStdString(action.progId));
    Action* runner = ProtocolOf<Action>(component.get());
    if (!runner || ProtocolOf<ToolControl>(component.get())) return false;
    QStringList ids;
    for (const QString& id : objectIds)
        if (action.AppliesTo(ObjectModel::TypeOfId(id.toStdString()))) ids << id;
    const bool ok = runner->Run(frontEnd_, ids);
    if (finished) finished(ok);
    return true;
}

bool MainWindow::RunGoingOn() const { return d_->executor.IsRunning() || d_->locked || d_->progress->Active(); }

bool MainWindow::ExecuteAction(const QString& actionId, const QStringList& objectIds, std::function<void(bool ok)> finished) {
    const MethodAction* action = d_->methods.Action(actionId.toStdString());
    // Nothing runs nested in a run: it would end the run's progress.
    if (!action || RunGoingOn()) {
        if (finished)
            finished(false);
        return false;
    }
    if (RunActionComponent(*action, objectIds, finished)) return true;
    if (!action->progId.empty() || !action->opens.empty()) {
        const bool ok = !OpenObjects(actionId, objectIds).isEmpty();
        if (finished)
            finished(ok);
        return ok;
    }
    if (d_->executor.IsRunning()) {
        if (finished)
            finished(false);
        return false;
    }
    if (action->hostCommand == "regenerate" && !d_->RegenerateDespiteErrors(objectIds)) {
        if (finished)
            finished(false);
        return false;
    }
    if (finished)
        d_->methodWaiters.push_back(std::move(finished));
    if (action->id == "VerifyAll")
        d_->VerifyObjects(objectIds);
    else {
        d_->BeginMethod(QString::fromStdString(action->id));
        d_->executor.Run(QString::fromStdString(action->id), frontEnd_, objectIds);
        if (!d_->executor.IsRunning() && !d_->runningAction.isEmpty())
            emit methodFinished(std::exchange(d_->runningAction, QString()), -1);
    }
    if (!d_->executor.IsRunning()) {
        LockUserInterface(false);
        for (auto& waiter : std::exchange(d_->methodWaiters, {}))
            waiter(false);
        return false;
    }
    return true;
}

// No count of nested calls: the last call wins. During a run over the
// whole tree the Repository pane as a whole is locked (no freeze then);
// during any other the Repository close button becomes the freeze button.
void MainWindow::LockUserInterface(bool lock) {
    d_->locked = lock;
    // A question in the middle of a run unlocks the panes, not the commands
    // nor the other windows (tool windows among them).
    if (lock)
        d_->commandLock->Lock();
    else if (!d_->progress->Held())
        d_->commandLock->Unlock();
    // The window itself takes the focus, so that it does not wander into
    // whichever pane is still enabled; the unlock gives it back.
    if (QWidget* focus = QApplication::focusWidget(); lock && focus && focus != this && isAncestorOf(focus) && !d_->focusBeforeLock) {
        d_->focusBeforeLock = focus;
        setFocus(Qt::OtherFocusReason);
    }
    if (lock && !d_->browserOperationRunning)
        d_->SetFreeze(PaneFrame::Freeze::Freezable);
    for (KeyedToolBar* band : d_->coolBar->Bands())
        band->setEnabled(!lock);
    for (QWidget* pane : std::initializer_list<QWidget*>{d_->frame->BrowserTab(), &d_->Tree(), &d_->List(), d_->frame->LogPane()})
        pane->setEnabled(!lock);
    if (d_->browserOperationRunning || !lock)
        d_->frame->ControlPane()->setEnabled(!lock);
    if (!lock) {
        if (d_->frame->FreezeState() == PaneFrame::Freeze::Frozen)
            BrowserControl(QStringLiteral("Release"));
        d_->SetFreeze(PaneFrame::Freeze::Plain);
        const QPointer<QWidget> kept = std::exchange(d_->focusBeforeLock, nullptr);
        if (kept && kept->isVisible() && kept->isEnabled() && QApplication::focusWidget() == this)
            kept->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::SetBrowserOperationRunning(bool running) { d_->browserOperationRunning = running; }

bool MainWindow::CancelPressed() const {
    return d_->progress->Active() && (d_->progress->CancelPressed() || frontEnd_.CancelPressed());
}

std::unique_ptr<void, std::function<void(void*)>> MainWindow::Impl::HoldProgress() {
    if (!progress->Active() || progress->Held())
        return {nullptr, [](void*) {}};
    progress->Hold();
    return {progress, [this](void*) { progress->Release(); }};
}

void MainWindow::Impl::ProgressEnded() {
    if (executor.IsRunning())
        return;
    window.LockUserInterface(false);
    ReapplyCommandStates();
    if (std::exchange(refreshPending, false))
        ScheduleRefresh();
}

void MainWindow::Impl::SetFreeze(PaneFrame::Freeze state) {
    const int text = state == PaneFrame::Freeze::Frozen ? 631 : state == PaneFrame::Freeze::Freezable ? 632 : 0;
    frame->SetFreeze(state, text ? Text(Front().Strings().Text(text)) : QString());
}

void MainWindow::Impl::FreezeBrowsers() {
    SetFreeze(PaneFrame::Freeze::Frozen);
    window.BrowserControl(QStringLiteral("Hold"));
}

// Plain: closes the Repository pane. During a long run (cyan) it freezes
// the browsers' updates; frozen (red) it releases them. A click while Alt
// and P are held does nothing.
void MainWindow::Impl::RepositoryCloseClicked() {
    if (heldKeys->AllHeld({Qt::Key_Alt, Qt::Key_P}))
        return;
    switch (frame->FreezeState()) {
    case PaneFrame::Freeze::Freezable: FreezeBrowsers(); break;
    case PaneFrame::Freeze::Frozen:
        SetFreeze(PaneFrame::Freeze::Freezable);
        window.BrowserControl(QStringLiteral("Release"));
        break;
    case PaneFrame::Freeze::Plain: frame->SetRepositoryVisible(false); break;
    }
}
