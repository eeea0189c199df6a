/*
 * Runs message boxes and dialogs directly through Qt, and opens, creates and closes workspaces on
 * the window's front end. Opening and creating take the same path: a workspace still open is
 * closed first, the file path is split into folder and name, and Report passes the front end's
 * result to the window or into an error box.
 */
#include "frontend/desk/WindowServices.h"

#include "workspace/FrontEnd.h"

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>

QString PlainDialogs::Message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                              const QStringList& buttons) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    for (const QString& caption : buttons)
        box.addButton(caption, QMessageBox::AcceptRole);
    box.exec();
    auto* pressed = box.clickedButton();
    // The mnemonic mark is stripped, so "&Yes" comes back as "Yes"; an empty string means no
    // button was clicked.
    return pressed ? pressed->text().remove(QLatin1Char('&')) : QString();
}

int PlainDialogs::Exec(QDialog& dialog) { return dialog.exec(); }

namespace {
// "DIR/NAME.zvp" -> DIR and NAME.
std::pair<std::string, std::string> SplitWorkspacePath(const QString& zvpPath) {
    QFileInfo info(zvpPath);
    // Only the last suffix is cut: "a.b.zvp" gives the name "a.b".
    return {info.absolutePath().toStdString(), info.completeBaseName().toStdString()};
}
}  // namespace

bool DirectWorkspaceShell::Report(bool ok, const std::string& error) {
    if (ok)
        window_.WorkspaceOpened();
    else
        window_.Dialogs().Message(&window_, QMessageBox::Critical, window_.windowTitle(),
                                  QString::fromStdString(error), {QStringLiteral("OK")});
    return ok;
}

bool DirectWorkspaceShell::OpenWorkspace(const QString& zvpPath) {
    // A refused close returns without Report, so no error box appears.
    if (window_.Front().State() != 0 && !CloseWorkspace())
        return false;
    auto [dir, name] = SplitWorkspacePath(zvpPath);
    std::string error;
    bool ok = window_.Front().OpenWorkspace(dir, name, error);
    return Report(ok, error);
}

bool DirectWorkspaceShell::NewWorkspace(const QString& zvpPath) {
    if (window_.Front().State() != 0 && !CloseWorkspace())
        return false;
    auto [dir, name] = SplitWorkspacePath(zvpPath);
    std::string error;
    bool ok = window_.Front().CreateWorkspace(dir, name, error);
    return Report(ok, error);
}

bool DirectWorkspaceShell::CloseWorkspace() {
    if (window_.Front().State() == 0)
        return true;
    if (!window_.CloseAllWindows())
        return false;
    // The window is told while the front end still has its workspace.
    window_.WorkspaceClosing();
    return window_.Front().CloseWorkspace();
}
