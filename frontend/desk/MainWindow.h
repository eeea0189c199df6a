#pragma once
// The workbench's main window: a QMainWindow whose central widget is the MDI
// area for tool windows, with the menu bar and the keyed toolbars built from
// the methods description, the repository pane (tree and list browsers over
// the repository, Object Information), the activity log pane and the progress
// band. The start-up owns the front-end API object, the methods registry and
// the executor; it opens workspaces through the workspace shell below and
// tells the window about them.
//
// Object names a driver or a test finds the widgets by:
//   "ZvBrowser" (tree browser), "ZvBrowserLst" (list browser), "BrowserTab",
//   "BrowserHint" (Object Information), "Log" (activity log), "Progress",
//   "ControlPane" (repository pane), "LogPane", "cbProjectName",
//   "StatusPane1".."StatusPane3", "MdiArea";
//   menus "mnuFile", "mnuEdit", "mnuView", "mnuProject", "mnuMethods",
//   "mnuTools", "mnuWindows", "mnuHelp", the browsers' popup
//   "mnuControlsBrowser";
//   fixed commands by their item names ("mnuFileNewWorkspace",
//   "mnuViewProperties", "mnuEditSelectVerified", "mnuWks1".."mnuWks5", ...),
//   method items by the action id ("VerifyAll").
#include "components/ToolWindow.h"
#include "frontend/desk/Export.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>

#include <memory>

class FrontEnd;
class MethodsRegistry;
struct MethodAction;
class MethodExecutor;
class QAction;
class QDialog;
class OptionsDocument;
class ToolWindows;

// What the window asks the user through. The start-up's dialog service
// implements it, so a test helper answers every box; without one the window
// shows plain QMessageBoxes.
class ZIVODESK_API WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // A message box with these buttons (captions, "&" marks allowed); returns
    // the caption of the button pressed without its "&" marks, empty when the
    // box was closed. Texts are shown as plain text.
    virtual QString Message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                            const QStringList& buttons) = 0;
    // Runs a modal dialog the window built (Properties, ...); returns what
    // QDialog::exec returns.
    virtual int Exec(QDialog& dialog) = 0;
};

// The workspace services of the start-up that the window's workspace commands
// call. Each of them reports its own failures to the user. After a workspace
// is opened or created the shell calls MainWindow::WorkspaceOpened; before
// the front-end API object closes one it calls MainWindow::WorkspaceClosing.
class ZIVODESK_API WorkspaceShell {
public:
    virtual ~WorkspaceShell() = default;
    // The open-or-new prompt: a .zvp path, or empty when cancelled.
    // `showAgain` is the prompt's "show after delete" check box.
    virtual QString PromptForWorkspace(bool isNew, bool& showAgain) = 0;
    virtual bool OpenWorkspace(const QString& zvpPath) = 0;
    virtual bool NewWorkspace(const QString& zvpPath) = 0;
    virtual bool CloseWorkspace() = 0;
    virtual bool DeleteWorkspace() = 0;
    // The recent workspaces, most recent first, only files that exist.
    virtual QStringList RecentWorkspaces() = 0;
    // Add Files to Workspace (of `entityType`, or by extension when empty).
    virtual void AddFilesToWorkspace(const QString& entityType) = 0;
    // Local files and folders dropped or pasted onto the browsers, in order.
    virtual void RegisterDroppedFiles(const QStringList& paths) {}
    // An options dialog: "Workspace", "Project", "User", or "Global:ROOT"
    // (the page of the global options at the element ROOT selects).
    virtual void ShowOptions(const QString& which) {}
};

class ZIVODESK_API MainWindow : public QMainWindow, public ToolWindowHost {
    Q_OBJECT
public:
    MainWindow(FrontEnd& frontEnd, const MethodsRegistry& methods, MethodExecutor& executor,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    FrontEnd& Front() { return frontEnd_; }
    // Not owned; nullptr restores the defaults (plain message boxes; a shell
    // that opens, creates and closes through the front-end API object and
    // prompts for nothing).
    void SetDialogs(WindowDialogs* dialogs);
    WindowDialogs& Dialogs();
    void SetWorkspaceShell(WorkspaceShell* shell);
    WorkspaceShell& Shell();

    // Workspace state, told by the shell.
    void WorkspaceOpened();   // panes shown, browsers reset, layout restored
    void WorkspaceClosing();  // layout saved, panes hidden, browsers released
    // Convenience for tests and drivers: the shell opens `zvpPath`.
    bool OpenWorkspace(const QString& zvpPath);
    bool CloseWorkspace();

    // Commands: a fixed item name, a toolbar key ("NewWorkspace", "Properties")
    // or a method action id. Runs it when it exists and is enabled; false
    // otherwise.
    bool RunCommand(const QString& id);
    QAction* Command(const QString& id) const;
    // Menus and enabled states follow the selection; call after a change
    // the window did not see (a test selecting through the widget does not
    // need it).
    void UpdateCommandStates();

    // The selection of the active browser: ids of objects in browser order,
    // each once; the current project's id first when the project itself is
    // selected. With a method id, only objects the action applies to.
    QStringList SelectedObjects(const QString& methodId = {}) const;
    // Entity type names of the selection, "FOLDER" standing for the project.
    QStringList SelectedEntityNames() const;
    // "Tree", "List" or "None".
    QString ActiveBrowser() const;
    // Rebuilds the browsers from the repository, keeping expansion and
    // selection where the objects still exist.
    void RefreshBrowsers();

    // Status bar pane 1..3.
    void UpdateStatusBar(const QString& text, int panel) override;

    // Tool windows (ToolWindowHost and what the window does with them).
    QWidget* MainWidget() override { return this; }
    QToolBar* ToolBar() override;
    void SetToolBandVisible(bool visible) override;
    void MergeControlMenu(QMenu* menu) override;
    void ShowUserOptions() override;
    bool FileCommandEnabled(ToolControl::FileCommand command) const override;
    void EnableFileCommand(ToolControl::FileCommand command, bool enabled) override;
    bool ProgressWorking() const override;
    void SetFastInvalidation(bool fast) override;
    // Holds the browsers for a long run (they stop following the
    // repository's changes) or lets them go, refreshed once.
    void HoldBrowsers(bool hold);
    bool BrowsersHeld() const;
    void SourceWritten(const QString& path) override;
    QList<ToolWindow*> ActiveProcessList() const override;
    ToolWindow* OpenToolWindow(const QString& progId, const QString& actionId, const QString& objectId) override;
    bool ExecuteAction(const QString& actionId, const QStringList& objectIds,
                       std::function<void(bool ok)> finished = {}) override;
    // Opens the objects in the tool control an action names (one window
    // each; an object already open in that action is brought to the front);
    // the windows opened or found.
    QList<ToolWindow*> OpenObjects(const QString& actionId, const QStringList& objectIds);
    QStringList WorkspaceSelection() const override { return SelectedObjects(); }
    void ShowObjectProperties(const QString& objectId) override;
    std::optional<QString> GetSaveAsObjectName(const QString& objectId) override;
    // Includes the objects into a project the user chooses (copied or
    // moved, with their closure if asked) / takes them out of the current
    // project after asking.
    void CopyObjectsToProject(const QStringList& objectIds) override;
    // Deletes the objects from the workspace after the confirmation.
    void DeleteFromWorkspace(const QStringList& objectIds) override;
    void ExcludeObjectsFromProject(const QStringList& objectIds) override;
    ToolWindows& Tools();
    // Offers unsaved changes of every tool window for saving, then closes
    // them all; false when the user cancelled or a window stayed open.
    bool CloseToolWindows();
    // Every window that may hold the user's changes answers first (the
    // decision editor's question, then the sources' Save Changes); none
    // closes until all have answered, and Cancel at any question keeps them
    // all as they were. Exit and Close Workspace both close through it.
    bool CloseAllWindows();
    // Disables (true) or enables again the toolbars, browsers, the log and
    // the tool windows while a long operation runs; the menu bar stays.
    void LockUserInterface(bool lock);
    // A run goes on: a method, a progress run (held for a question too) or
    // a lock of the window's own. Every command is off meanwhile, and the
    // entries that bypass the commands (ExecuteAction, the shell's
    // workspace and registration commands) refuse.
    bool RunGoingOn() const;
    // The user options document (the editor's verification option); not owned.
    void SetUserOptions(OptionsDocument* options);
    OptionsDocument* UserOptions() const override;
    // True while a bar runs and the user asked to cancel it.
    bool CancelPressed() const;
    // Set while the window runs an operation over the whole tree (Expand
    // Subtree): a lock then takes the whole Repository pane.
    void SetBrowserOperationRunning(bool running);
    // "Hold" (the browsers stop following the repository), "Release",
    // "Reset", "ResetTree", "ResetList" (reloaded); letter case is ignored,
    // other values do nothing.
    void BrowserControl(const QString& func);

signals:
    void workspaceOpened();
    void workspaceClosed();
    // A method started or ended (the executor runs it asynchronously).
    void methodStarted(const QString& actionId);
    void methodFinished(const QString& actionId, int exitCode);
    void selectionChanged();
    // The window closed for good (File > Exit, its close box): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RunActionComponent(const MethodAction& action, const QStringList& objectIds,
                            const std::function<void(bool ok)>& finished);
    struct Impl;
    std::unique_ptr<Impl> d_;
    FrontEnd& frontEnd_;
};
