#include "frontend/desk/startup/Desk.h"

#include "frontend/desk/startup/WorkspaceLocale.h"
#include "services/content/Archivers.h"
#include "services/registration/EncodingSettings.h"
#include "services/registration/Locales.h"

#include "dialogs/DialogService.h"
#include "frontend/desk/ExplorerWindow.h"
#include "frontend/desk/PaneFrame.h"
#include "frontend/desk/startup/AskForVerify.h"
#include "frontend/desk/startup/DeskApplication.h"
#include "frontend/desk/startup/ExportProjectCommand.h"
#include "frontend/desk/startup/OpenWorkspacePrompt.h"
#include "guikit/OptionsDialog.h"
#include "frontend/desk/startup/RecentWorkspaces.h"
#include "frontend/desk/startup/Registration.h"
#include "frontend/desk/startup/StartupSequence.h"
#include "guikit/ProgressControl.h"
#include "methods/Executor.h"
#include "methods/IncludeSearch.h"
#include "methods/Methods.h"
#include "services/content/Registrator.h"
#include "workspace/FrontEnd.h"
#include "workspace/Settings.h"
#include "workspace/Strings.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

constexpr const char* kAutoRegCall = "//BOOL[@ID='AutoRegCall']";

DialogIcon IconOf(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Information: return DialogIcon::Information;
    case QMessageBox::Question: return DialogIcon::Question;
    case QMessageBox::Critical: return DialogIcon::Critical;
    case QMessageBox::NoIcon: return DialogIcon::None;
    default: return DialogIcon::Warning;
    }
}

std::pair<std::string, std::string> SplitWorkspacePath(const QString& zvpPath) {
    const QFileInfo info(zvpPath);
    return {info.absolutePath().toStdString(), info.completeBaseName().toStdString()};
}

}  // namespace

QString ServiceDialogs::Message(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                                const QStringList& buttons) {
    return DialogService::MessageBox(text, title, buttons, IconOf(icon)).remove(u'&');
}

int ServiceDialogs::Exec(QDialog& dialog) { return DialogService::ExecModal(dialog); }

PostponedCommands::PostponedCommands(QWidget& window) : window_(window) {
    timer_.setSingleShot(true);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &PostponedCommands::Tick);
}

void PostponedCommands::Post(Code code, const QStringList& files) {
    if (code_ == kAddFiles && code != kAddFiles) ReleaseWindow();
    code_ = code;
    files_ = files;
    timer_.start();
}

void PostponedCommands::Tick() {
    const Code code = std::exchange(code_, kNone);
    const QStringList files = std::exchange(files_, {});
    // A command for a window the user cannot see is dropped, not retried.
    if (!window_.isVisible() || window_.isMinimized() || !run) {
        if (code == kAddFiles) ReleaseWindow();
        return;
    }
    run(code, files);
}

// The window is disabled while Add Files waits; an Add Files that never runs
// (replaced by a later request, or dropped for a hidden or minimised window)
// must not leave it so.
void PostponedCommands::ReleaseWindow() { window_.setEnabled(true); }

void ProgressPump::operator()() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - last_ < intervalMs_) return;
    last_ = now;
    QCoreApplication::processEvents();
}

namespace {

// A text of the start-up's table, read before any workspace (and before the
// desk) exists. The start may be failing because the table cannot be read:
// then the English wording given here stands in.
QString StartupText(int id, const char* english, const std::vector<std::string>& values = {}) {
    const std::string text = ShippedStringTable("startup.txt").Text(id);
    return QString::fromStdString(FillPlaceholders(text.empty() ? english : text, values));
}

}  // namespace

bool CheckTemporaryFolder() {
    const QString folder = qEnvironmentVariable("TMPDIR").trimmed();
    if (folder.isEmpty() || QFileInfo(folder).isDir()) return true;
    const std::vector<std::string> named = {folder.toStdString()};
    DialogService::MessageBox(StartupText(578, "The TMP directory '%1' does not exist. It will be created now.", named),
                              DialogService::ProductName(), {"OK"});
    if (QDir().mkpath(folder)) return true;
    DialogService::MessageBox(StartupText(579, "Cannot create directory: '%1' ", named), DialogService::ProductName(),
                              {"OK"}, DialogIcon::Critical);
    return false;
}

Desk::Desk(const QString& dataFolder, const QString& hostPath) : dataFolder_(dataFolder), hostPath_(hostPath) {}

Desk::~Desk() {
    if (explorer_) explorer_->close();  // keeps its placement, layout and toolbars
    explorer_.reset();
    DialogService::SetOwner(nullptr);
    DeskApplication::SetFailureHandler({});
    OptionsDialog::SetSavedListener({});
    if (window_) {
        window_->SetWorkspaceShell(nullptr);
        window_->SetDialogs(nullptr);
    }
    window_.reset();
    executor_.reset();  // a run still going ends before its workspace closes
    if (frontEnd_) frontEnd_->CloseWorkspace();
}

// The services' folder question, in the folder chooser over the window; a
// run's progress is held (the window unlocked) while it is open.
std::optional<std::string> Desk::AskForFolder(const std::string& title) {
    ProgressSink& progress = frontEnd_->Progress();
    progress.Hold();
    QString folder = QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFolder));
    const bool chosen = DialogService::ChooseDirectory(QString::fromStdString(title), folder);
    progress.Release();
    if (!chosen) return std::nullopt;
    return folder.toStdString();
}

// An exception a command let out of its event handler: the repository has
// rolled back what it was writing; a run whose step is gone is ended (its
// end unlocks the window), the browsers show the repository again, and the
// user and the activity log learn what failed. A run still on its way (the
// failure came in one of its turns or questions) goes on.
void Desk::ReportUnexpectedFailure(const QString& what, const QString& where) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    auto* progress = window_ ? window_->findChild<ProgressControl*>(QStringLiteral("Progress")) : nullptr;
    if (progress && progress->Active() && !progress->Held() && !progress->InTurn() && !executor_->IsRunning())
        progress->Hide();
    const QString text = QStringLiteral("The command was stopped by an unexpected error in %1:\n%2").arg(where, what);
    frontEnd_->Log().Add("Unexpected error", 2, {}, QStringLiteral("%1: %2").arg(where, what).toStdString(), {});
    if (window_ && frontEnd_->Repository()) window_->RefreshBrowsers();
    DialogService::ErrorBox(QStringLiteral("Unexpected Error"), text);
}

void Desk::ReportStartFailure(const QString& error) {
    const QString title = StartupText(593, "%1 environment establishing error.", {DialogService::ProductName().toStdString()});
    DialogService::MessageBox(title + "\n" + error, DialogService::ProductName(), {"OK"}, DialogIcon::Critical);
}

QString Desk::Text(int id) const { return QString::fromStdString(strings_->Text(id)); }

bool Desk::Start(QString& error) {
    std::string problem;
    const std::string data = dataFolder_.toStdString();
    frontEnd_ = std::make_unique<FrontEnd>(data);
    methods_ = std::make_unique<MethodsRegistry>();
    strings_ = std::make_unique<StringTable>();
    userOptions_ = std::make_unique<OptionsDocument>();
    const std::string userFolder = frontEnd_->GetZivoName(FrontEnd::kUserFolder);
    const std::string userFile = userFolder + "/Options.User.xml";
    // The activation's steps in order; the box of a failure names its step.
    struct Step {
        int id;
        const char* english;
        std::function<bool()> run;
    };
    const Step steps[] = {
        {584, "Global Options", [&] { return frontEnd_->Start(problem); }},
        {583, "Methods", [&] { return methods_->Load(data + "/methods.xml", problem); }},
        {587, "StartUp Settings", [&] { return strings_->Load(data + "/strings/startup.txt", problem); }},
        {588, "User preferences",
         [&] {
             return QDir().mkpath(QString::fromStdString(userFolder)) &&
                    EnsureOptionsFile(userFile, data + "/options/Options.User.xml", problem) &&
                    userOptions_->Load(userFile, problem);
         }},
    };
    for (const Step& step : steps) {
        if (step.run()) continue;
        error = StartupText(step.id, step.english) + ": " +
                QString::fromStdString(problem.empty() ? "cannot make the user folder " + userFolder : problem);
        return false;
    }
    frontEnd_->SetMethods(methods_.get());
    frontEnd_->SetUserOptions(userOptions_.get());  // the Java verify reads its runtime there
    executor_ = std::make_unique<MethodExecutor>(hostPath_);
    window_ = std::make_unique<MainWindow>(*frontEnd_, *methods_, *executor_);
    window_->SetDialogs(&dialogs_);
    window_->SetWorkspaceShell(this);
    window_->SetUserOptions(userOptions_.get());
    DialogService::SetOwner(window_.get());
    DeskApplication::SetFailureHandler(
        [this](const QString& what, const QString& where) { ReportUnexpectedFailure(what, where); });
    frontEnd_->SetFolderQuestion([this](const std::string& title) { return AskForFolder(title); });
    // The workspace options saved from any window (Tools, the decision
    // editor, a new workspace's pages) may name another encoding.
    OptionsDialog::SetSavedListener([this](OptionsDocument& saved) {
        if (&saved == frontEnd_->WorkspaceOptions()) CheckWorkspaceEncoding();
    });
    AddExportProjectCommand(*window_, *frontEnd_);
    postponed_ = std::make_unique<PostponedCommands>(*window_);
    postponed_->run = [this](PostponedCommands::Code code, const QStringList& files) {
        switch (code) {
        case PostponedCommands::kAddFiles:
            window_->setEnabled(true);
            AddFilesToWorkspace({});
            break;
        case PostponedCommands::kDroppedFiles: RegisterFiles(files); break;
        case PostponedCommands::kHideObjectInfo:
            // View > Object Information only ever shows the pane; the frame hides it.
            if (auto* frame = window_->findChild<PaneFrame*>()) frame->HideObjectInfo();
            break;
        case PostponedCommands::kFocusRepository:
            if (auto* browser = window_->findChild<QWidget*>("ZvBrowser")) browser->setFocus();
            break;
        default: break;
        }
    };
    return true;
}

namespace {

// The window is drawn before a workspace opens: opening a large one takes
// seconds, and a window shown but not yet drawn stays black meanwhile.
void DrawNow(QWidget& window) {
    QElapsedTimer waited;
    waited.start();
    const QWindow* handle = window.windowHandle();
    while (handle && !handle->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    window.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

bool Desk::ChooseWorkspace(const QStringList& arguments) {
    window_->show();
    DrawNow(*window_);
    // The profile's "IDE" = "SDI" (exactly) opens the Repository Browser
    // beside the main window.
    if (UserSettings::Value("Debug", "IDE", "MDI") == "SDI") {
        explorer_ = std::make_unique<ExplorerWindow>(dataFolder_);
        // The program lives as long as its main window: File > Exit there
        // closes the Repository Browser too.
        connect(window_.get(), &MainWindow::closed, explorer_.get(), &QWidget::close);
        explorer_->show();
    }
    StartupActions actions;
    actions.fileExists = [](const QString& path) { return QFileInfo(path).isFile(); };
    actions.folderExists = [](const QString& path) { return QFileInfo(path).isDir(); };
    actions.askRecreate = [this](const QString& file) {
        const QString text = QString::fromStdString(strings_->Fill(580, {file.toStdString()})) + "\n" + Text(581);
        return DialogService::MessageBox(text, Text(582), {"Yes", "No", "Cancel"}, DialogIcon::Critical);
    };
    actions.promptOpenWorkspace = [this](bool& promptOnStart) {
        return PromptOpenWorkspace(QDir::homePath(), ReadStartChoice(*userOptions_).workspace, promptOnStart);
    };
    actions.recordStartChoice = [this](bool promptOnStart) { WriteStartChoice(*userOptions_, promptOnStart); };
    actions.openWorkspace = [this](const QString& path) { return OpenWorkspace(path); };
    actions.newWorkspace = [this](const QString& path) { return NewWorkspace(path); };
    const StartupEnd end = ::ChooseWorkspace(arguments, ReadStartChoice(*userOptions_), actions);
    // A start that ends without a workspace remembers none, so the next
    // start does not ask again about the workspace that was deleted.
    if (end == StartupEnd::NoWorkspace) RememberWorkspace({});
    return end != StartupEnd::Quit;
}

void Desk::BringForward(const QStringList& arguments) {
    qInfo("zivodesk: brought forward by another start");
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (arguments.size() != 1 || QApplication::activeModalWidget()) return;
    const QString path = QDir::cleanPath(QFileInfo(arguments.front()).absoluteFilePath());
    if (path != QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFile)) && QFileInfo(path).isFile())
        OpenWorkspace(path);
}

QString Desk::PromptForWorkspace(bool, bool& showAgain) {
    return PromptOpenWorkspace(QDir::homePath(), ReadStartChoice(*userOptions_).workspace, showAgain);
}

bool Desk::ReportFailure(int titleId, const std::string& error, int fallbackId) {
    // The services' reasons are phrases ("the workspace repository ..."); in
    // a box of their own they read as a sentence.
    QString text = QString::fromStdString(error.empty() ? strings_->Text(fallbackId) : error);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    DialogService::ErrorBox(Text(titleId), text);
    return false;
}

namespace {

// The workspace locale last checked against the user's (program lifetime).
EncodingCheck g_encodingCheck;

}  // namespace

void Desk::CheckWorkspaceEncoding() {
    const QString warning =
        g_encodingCheck.Check(WorkspaceLocale(*frontEnd_), DetailsOfLocale(kUserDefaultLocale), *strings_);
    if (!warning.isEmpty()) DialogService::MessageBox(warning, DialogService::ProductName(), {"OK"}, DialogIcon::Warning);
}

bool Desk::OpenWorkspace(const QString& zvpPath) {
    if (!CloseWorkspace()) return frontEnd_->State() != 0;
    const QString path = QDir::cleanPath(QFileInfo(zvpPath).absoluteFilePath());
    if (WorkspaceFolderOf(path).isEmpty())
        return ReportFailure(654, QString("%1 is not a workspace file (.zvp)").arg(path).toStdString(), 653);
    const auto [dir, name] = SplitWorkspacePath(path);
    std::string error;
    QApplication::setOverrideCursor(Qt::WaitCursor);  // opening and showing a large workspace takes a while
    const bool opened = frontEnd_->OpenWorkspace(dir, name, error);
    if (opened) {
        RememberWorkspace(path);  // first, so the window's File menu lists it as item 1
        window_->WorkspaceOpened();
    }
    QApplication::restoreOverrideCursor();
    if (!opened) return ReportFailure(654, error, 653);
    if (frontEnd_->ReadOnly())
        DialogService::MessageBox(QString::fromStdString(strings_->Fill(665, {path.toStdString()})),
                                  DialogService::ProductName(), {"OK"}, DialogIcon::Information);
    g_encodingCheck.Forget();
    CheckWorkspaceEncoding();
    return true;
}

bool Desk::NewWorkspace(const QString& zvpPath) {
    if (!CloseWorkspace()) return false;
    const QString path = QDir::cleanPath(QFileInfo(zvpPath).absoluteFilePath());
    const auto [dir, name] = SplitWorkspacePath(path);
    std::string error;
    if (WorkspaceFolderOf(path).isEmpty() || !QDir().mkpath(QString::fromStdString(dir)) ||
        !frontEnd_->CreateWorkspace(dir, name, error))
        return ReportFailure(656, error, 655);
    RememberWorkspace(path);
    window_->WorkspaceOpened();
    ShowNewWorkspaceOptions();
    CheckWorkspaceEncoding();
    // Files are added at once unless the user switched it off ("false",
    // exactly as written).
    if (std::string(userOptions_->Select(kAutoRegCall).attribute("VALUE").value()) != "false") {
        window_->setEnabled(false);
        postponed_->Post(PostponedCommands::kAddFiles);
    }
    return true;
}

bool Desk::CloseWorkspace() {
    if (frontEnd_->State() == 0) return true;
    // Not from inside a run's turn: the run works on this workspace.
    if (window_->RunGoingOn()) return false;
    if (!window_->CloseAllWindows()) return false;
    window_->WorkspaceClosing();
    g_encodingCheck.Remember(WorkspaceLocale(*frontEnd_));
    return frontEnd_->CloseWorkspace();
}

bool Desk::DeleteWorkspace() {
    const QString file = QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFile));
    const QString folder = QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFolder));
    if (!CloseWorkspace()) return false;
    if (!QFile::remove(file)) DialogService::ErrorBox(Text(657), QString("Cannot delete %1").arg(file));
    if (!QDir(folder).removeRecursively())
        DialogService::MessageBox(QString::fromStdString(strings_->Fill(658, {file.toStdString()})),
                                  DialogService::ProductName(), {"OK"});
    RemoveRecentWorkspace(file);
    return true;
}

QStringList Desk::RecentWorkspaces() { return ReadRecentWorkspaces(); }

void Desk::RememberWorkspace(const QString& zvpPath) {
    UpdateRecentWorkspaces(zvpPath);
    WriteRecentWorkspace(*userOptions_, zvpPath);
}

void Desk::AddFilesToWorkspace(const QString& entityType) {
    if (frontEnd_->State() == 0 || window_->RunGoingOn()) return;
    const FileFilter filter = BuildFileFilter(*frontEnd_, entityType, Archivers(*userOptions_).Extensions());
    QString folder = UserSettings::Value("Registration", "Directory", QDir::homePath());
    int index = filter.index;
    QStringList files;
    if (DialogService::MultiFileDialog(Text(502), filter.filter, files, index, folder)) {
        const QString type = index < 2 || index - 2 >= filter.types.size() ? QString() : filter.types[index - 2];
        UserSettings::SetValue("Registration", "Directory", folder);
        RegisterFiles(files, type);
    }
    window_->activateWindow();
    postponed_->Post(PostponedCommands::kFocusRepository);
}

// The pages of an options document: those of its product's case.
const QString kOptionPages = QStringLiteral("//OPTIONS/CASE[@NAME='Zivolt']");

namespace {
// The workspace options refuse include folders the host would never read.
void CheckIncludeFolders(OptionsDialog& dialog, const FrontEnd& frontEnd) {
    const std::string workspace = frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder);
    dialog.SetFieldCheck(QStringLiteral("IncludeDirectories"),
                         [workspace](const QString& value) { return IncludeFolderRefusal(value, workspace); });
}
}  // namespace

void Desk::ShowOptions(const QString& which) {
    if (which == "Project") return ShowProjectOptions();
    // "Global:ROOT": a page of the global options, ROOT its element's place.
    if (which.startsWith("Global:")) {
        OptionsDialog dialog(DialogService::Owner(), frontEnd_->GlobalOptions(), "Global Options", which.mid(7));
        DialogService::ExecModal(dialog);
        return;
    }
    OptionsDocument* document = which == "User" ? userOptions_.get()
                                : which == "Workspace" ? frontEnd_->WorkspaceOptions()
                                                       : nullptr;
    if (!document) return;
    OptionsDialog dialog(DialogService::Owner(), *document, which == "User" ? "User Preferences" : "Workspace Options",
                         kOptionPages);
    if (document != userOptions_.get()) CheckIncludeFolders(dialog, *frontEnd_);
    DialogService::ExecModal(dialog);
}

// A new workspace's registration and encoding pages, when the user's
// "OpenDialog" setting "Show Workspace Options" asks for them (not by default).
void Desk::ShowNewWorkspaceOptions() {
    const QString show = UserSettings::Value("OpenDialog", "Show Workspace Options", "False");
    if (show.compare("true", Qt::CaseInsensitive) != 0 && show != "1") return;
    OptionsDocument* document = frontEnd_->WorkspaceOptions();
    if (!document) return;
    OptionsDialog dialog(DialogService::Owner(), *document, "Workspace Options", kOptionPages,
                         {"//CASE[@ID='Registration']", "//CASE[@ID='Encoding']", "//CASE[@ID='Dialects']"});
    CheckIncludeFolders(dialog, *frontEnd_);
    DialogService::ExecModal(dialog);
}

void Desk::ShowProjectOptions() {
    if (frontEnd_->GetZivoName(FrontEnd::kCurrentProject).empty()) return;
    std::string error;
    OptionsDocument document;
    if (!frontEnd_->LoadProjectOptions(document, error)) {
        DialogService::ErrorBox("Project Options", QString::fromStdString(error));
        return;
    }
    // The title names the project the options apply to.
    OptionsDialog dialog(DialogService::Owner(), document,
                         "Project Options - " + QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kCurrentProject)),
                         kOptionPages);
    DialogService::ExecModal(dialog);
}

void Desk::RegisterDroppedFiles(const QStringList& paths) { postponed_->Post(PostponedCommands::kDroppedFiles, paths); }

void Desk::RegisterFiles(const QStringList& paths, const QString& entityType) {
    if (frontEnd_->State() == 0) return;
    // A registration never starts inside another run: files dropped or
    // pasted meanwhile are refused, and the user is told.
    if (window_->RunGoingOn()) {
        DialogService::MessageBox(QStringLiteral("The files were not added: another operation is running.\n"
                                                 "Add them again when it has ended."),
                                  Text(502), {"OK"}, DialogIcon::Warning);
        return;
    }
    ProgressSink& progress = frontEnd_->Progress();
    progress.Status(Text(525).toStdString(), 1);
    const Archivers archivers(*userOptions_);
    const Collection collection = CollectFiles(paths, &archivers);
    progress.Status("", 1);
    if (!collection.missing.isEmpty()) {
        DialogService::MessageBox(QString("Bad file name: %1").arg(collection.missing), Text(502), {"OK"});
        return;
    }
    RegistrationRun run(*frontEnd_, *strings_);
    run.ReportUnpacking(collection);
    // The progress control's steps let events in (marked as the run's turns,
    // never while a question holds it): no second pump of its own.
    run.showOptions = [this] { ShowOptions("Workspace"); };
    const QStringList ids = run.Register(collection, entityType);
    progress.Hide();
    window_->RefreshBrowsers();
    if (ids.isEmpty()) return;
    const QString project = QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kCurrentProject));
    const bool projectCurrent = !frontEnd_->CurrentProjectId().empty();
    const auto openOptions = [this](const QString& key) {
        ShowOptions(key == "UserPreferences"    ? "User"
                    : key == "WorkspaceOptions" ? "Workspace"
                    : key == "ProjectOptions"   ? "Project"
                                                : key);
    };
    const VerifyChoice choice = AskForVerify(*userOptions_, int(ids.size()), project, projectCurrent, openOptions);
    std::vector<std::string> objectIds;
    for (const QString& id : ids) objectIds.push_back(id.toStdString());
    Registrator registrator(*frontEnd_);
    if (choice.assign && !registrator.IncludeIntoProject(frontEnd_->CurrentProjectId(), objectIds, false, {})) return;
    window_->RefreshBrowsers();
    if (choice.verify) registrator.VerifyRegisteredObjects(*executor_, objectIds);
}
