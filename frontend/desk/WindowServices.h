#pragma once
// The window's defaults for the services the start-up normally provides:
// plain message boxes, and a workspace shell straight over the front-end API
// object (no prompt, no recent list).
#include "frontend/desk/MainWindow.h"

class PlainDialogs final : public WindowDialogs {
public:
    QString Message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QStringList& buttons) override;
    int Exec(QDialog& dialog) override;
};

class DirectWorkspaceShell final : public WorkspaceShell {
public:
    explicit DirectWorkspaceShell(MainWindow& window) : window_(window) {}
    QString PromptForWorkspace(bool, bool&) override { return {}; }
    bool OpenWorkspace(const QString& zvpPath) override;
    bool NewWorkspace(const QString& zvpPath) override;
    bool CloseWorkspace() override;
    bool DeleteWorkspace() override { return false; }
    QStringList RecentWorkspaces() override { return {}; }
    void AddFilesToWorkspace(const QString&) override {}

private:
    bool Report(bool ok, const std::string& error);
    MainWindow& window_;
};
