#pragma once
// The workbench as a program: the front-end API object, the methods, the
// executor, the user options and the main window, started in order; the
// workspace services the window's commands call (open, create, close, the
// open-or-new prompt, Add Files and the registration road); the commands
// deferred until the current event is over; and the choice of the workspace
// to open at start. `zivodesk` and the scenario driver both run it.
#include "frontend/desk/Export.h"
#include "frontend/desk/MainWindow.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

class ExplorerWindow;
class FrontEnd;
class MethodExecutor;
class MethodsRegistry;
class OptionsDocument;
class StringTable;

// The window's dialogs through the dialog service (and its hook).
class ZIVODESK_API ServiceDialogs final : public WindowDialogs {
public:
    QString Message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QStringList& buttons) override;
    int Exec(QDialog& dialog) override;
};

// One pending command, run right after the current event: the last request
// wins. Nothing runs while the window is hidden or minimised. The window,
// disabled while Add Files (1) waits, is enabled again whether it runs or not.
class ZIVODESK_API PostponedCommands : public QObject {
    Q_OBJECT
public:
    enum Code { kNone = 0, kAddFiles = 1, kDroppedFiles = 2, kFocusRepository = 3, kHideObjectInfo = 4 };
    explicit PostponedCommands(QWidget& window);
    void Post(Code code, const QStringList& files = {});
    Code Pending() const { return code_; }
    // What each command does; set by the desk.
    std::function<void(Code, const QStringList& files)> run;

private:
    void Tick();
    void ReleaseWindow();
    QWidget& window_;
    QTimer timer_;
    Code code_ = kNone;
    QStringList files_;
};

// Lets the window paint and take input while a long run holds the event
// loop, at most every `intervalMs`.
class ZIVODESK_API ProgressPump {
public:
    explicit ProgressPump(int intervalMs = 150) : intervalMs_(intervalMs) {}
    void operator()();

private:
    int intervalMs_;
    qint64 last_ = 0;
};

// The temporary folder ($TMPDIR) is made when it is named but missing, after
// saying so; false (with the reason shown) when it cannot be made.
ZIVODESK_API bool CheckTemporaryFolder();

class ZIVODESK_API Desk final : public QObject, public WorkspaceShell {
    Q_OBJECT
public:
    // `dataFolder` holds the shipped data; `hostPath` the analysis host.
    Desk(const QString& dataFolder, const QString& hostPath);
    ~Desk() override;

    // Reads the model, options, strings and methods and builds the window;
    // false with `error` set when something shipped is missing or broken.
    bool Start(QString& error);
    // The box that ends a start that failed: what could not be read, named.
    static void ReportStartFailure(const QString& error);
    // Shows the window and chooses the workspace (command line arguments
    // after the program's name); false when the program is to end.
    bool ChooseWorkspace(const QStringList& arguments);

    // Another start of the program handed over its command line: the window
    // comes forward, and a workspace file named there that is not the open
    // one is opened (unless a modal dialog is up).
    void BringForward(const QStringList& arguments);

    MainWindow& Window() { return *window_; }
    FrontEnd& Front() { return *frontEnd_; }
    MethodExecutor& Executor() { return *executor_; }
    OptionsDocument& UserOptions() { return *userOptions_; }
    PostponedCommands& Postponed() { return *postponed_; }

    // WorkspaceShell.
    QString PromptForWorkspace(bool isNew, bool& showAgain) override;
    bool OpenWorkspace(const QString& zvpPath) override;
    bool NewWorkspace(const QString& zvpPath) override;
    bool CloseWorkspace() override;
    bool DeleteWorkspace() override;
    QStringList RecentWorkspaces() override;
    void AddFilesToWorkspace(const QString& entityType) override;

    // Files and folders dropped or pasted on a browser: registered once the
    // drop is over (deferred command 2).
    void RegisterDroppedFiles(const QStringList& paths) override;
    // The options dialog of the workspace ("Workspace"), the current project
    // ("Project") or the user ("User"); nothing without such a document.
    void ShowOptions(const QString& which) override;

    // One registration run over chosen, dropped or pasted files and folders
    // (of `entityType`, or typed by extension when empty).
    void RegisterFiles(const QStringList& paths, const QString& entityType = {});

private:
    void ShowProjectOptions();
    void ShowNewWorkspaceOptions();
    // Warns once per workspace locale when it does not match the user's.
    void CheckWorkspaceEncoding();
    bool ReportFailure(int titleId, const std::string& error, int fallbackId);
    void RememberWorkspace(const QString& zvpPath);
    std::optional<std::string> AskForFolder(const std::string& title);
    void ReportUnexpectedFailure(const QString& what, const QString& where);
    QString Text(int id) const;

    QString dataFolder_, hostPath_;
    std::unique_ptr<FrontEnd> frontEnd_;
    std::unique_ptr<MethodsRegistry> methods_;
    std::unique_ptr<MethodExecutor> executor_;
    std::unique_ptr<OptionsDocument> userOptions_;
    std::unique_ptr<StringTable> strings_;
    ServiceDialogs dialogs_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<PostponedCommands> postponed_;
    std::unique_ptr<ExplorerWindow> explorer_;  // the single-document mode's Repository Browser
};
