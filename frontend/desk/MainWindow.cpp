#include "frontend/desk/MainWindow.h"

#include "frontend/desk/WindowServices.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>

struct MainWindow::Impl {
    Impl(MainWindow& window, const MethodsRegistry& methods, MethodExecutor& executor)
        : methods(methods), executor(executor), directShell(window) {}
    const MethodsRegistry& methods;
    MethodExecutor& executor;
    PlainDialogs plainDialogs;
    DirectWorkspaceShell directShell;
    WindowDialogs* dialogs = &plainDialogs;
    WorkspaceShell* shell = &directShell;
};

MainWindow::MainWindow(FrontEnd& frontEnd, const MethodsRegistry& methods, MethodExecutor& executor, QWidget* parent)
    : QMainWindow(parent), d_(std::make_unique<Impl>(*this, methods, executor)), frontEnd_(frontEnd) {
    auto* mdi = new QMdiArea(this);
    mdi->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdi);
}

MainWindow::~MainWindow() = default;

void MainWindow::SetDialogs(WindowDialogs* dialogs) { d_->dialogs = dialogs ? dialogs : &d_->plainDialogs; }
WindowDialogs& MainWindow::Dialogs() { return *d_->dialogs; }
void MainWindow::SetWorkspaceShell(WorkspaceShell* shell) { d_->shell = shell ? shell : &d_->directShell; }
WorkspaceShell& MainWindow::Shell() { return *d_->shell; }

void MainWindow::WorkspaceOpened() { emit workspaceOpened(); }
void MainWindow::WorkspaceClosing() { emit workspaceClosed(); }
bool MainWindow::OpenWorkspace(const QString& zvpPath) { return Shell().OpenWorkspace(zvpPath); }
bool MainWindow::CloseWorkspace() { return Shell().CloseWorkspace(); }

bool MainWindow::RunCommand(const QString& id) {
    QAction* action = Command(id);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

QAction* MainWindow::Command(const QString& id) const { return findChild<QAction*>(id); }
void MainWindow::UpdateCommandStates() {}
QStringList MainWindow::SelectedObjects(const QString&) const { return {}; }
QStringList MainWindow::SelectedEntityNames() const { return {}; }
QString MainWindow::ActiveBrowser() const { return QStringLiteral("None"); }
void MainWindow::RefreshBrowsers() {}
void MainWindow::UpdateStatusBar(const QString&, int) {}
bool MainWindow::CancelPressed() const { return frontEnd_.CancelPressed(); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (CloseWorkspace())
        event->accept();
    else
        event->ignore();
}
