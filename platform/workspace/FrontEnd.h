#pragma once
// The front-end API object: what the workbench and every component reach the
// workspace through. It owns the workspace environment: the workspace file
// NAME.zvp (a settings file whose marker proves it is ours) beside the
// workspace folder NAME/ with the repository, the workspace options,
// Projects/, the per-type source folders (made on first use) and Output/.
// Projects are FOLDER objects of the repository.
#include "repository/ObjectModel.h"
#include "workspace/Export.h"
#include "workspace/Options.h"
#include "workspace/Strings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MethodsRegistry;

// The full path of `relative` inside `folder` (links followed); nullopt when
// it would lead outside (absolute, "..", a link out) or either is empty.
WORKSPACE_API std::optional<std::string> PathInsideFolder(const std::string& folder, const std::string& relative);

// The activity log a window shows; entries go to it as they happen.
class WORKSPACE_API ActivityLog {
public:
    virtual ~ActivityLog() = default;
    virtual void Open(const std::string& title) = 0;
    // kind: 0 done, 1 warning, 2 failure, -3 cancelled.
    virtual void Add(const std::string& operation, int kind, const std::string& objectId, const std::string& text,
                     const std::string& detail) = 0;
    virtual void Close(int kind) = 0;
};

// The progress bar and status line a window shows.
class WORKSPACE_API ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void Show(int maximum) = 0;
    virtual void Increase(int step) = 0;
    virtual void Hide() = 0;
    virtual void Status(const std::string& text, int panel) = 0;
    // The main bar's position; a second bar for an inner run (its end ends
    // the display when the main bar is not running); a hold around a modal
    // question in the middle of a run. A sink without them ignores them.
    virtual void Set(int /*value*/) {}
    virtual void ShowAdditional(int /*maximum*/) {}
    virtual void IncreaseAdditional(int /*step*/) {}
    virtual void SetAdditional(int /*value*/) {}
    virtual void HideAdditional() {}
    virtual void Hold() {}
    virtual void Release() {}
};

// A log and a progress that keep what they receive (no window, tests).
class WORKSPACE_API RecordingLog : public ActivityLog {
public:
    struct Entry {
        std::string operation;
        int kind;
        std::string objectId, text, detail;
    };
    void Open(const std::string& title) override { titles.push_back(title); }
    void Add(const std::string& operation, int kind, const std::string& objectId, const std::string& text,
             const std::string& detail) override {
        entries.push_back({operation, kind, objectId, text, detail});
    }
    void Close(int kind) override { closedWith.push_back(kind); }
    std::vector<std::string> titles;
    std::vector<Entry> entries;
    std::vector<int> closedWith;
};

class WORKSPACE_API RecordingProgress : public ProgressSink {
public:
    void Show(int max) override {
        maximum = max;
        value = 0;
        shown = true;
    }
    void Increase(int step) override { value += step; }
    void Hide() override { shown = false; }
    void Status(const std::string& text, int) override { status = text; }
    int maximum = 0, value = 0;
    bool shown = false;
    std::string status;
};

class WORKSPACE_API FrontEnd {
public:
    // Kinds of GetZivoName.
    enum NameKind {
        kInstallationFolder = 1,
        kIconFolder = 2,
        kDataFolder = 3,
        kWorkspaceFolder = 4,
        kWorkspaceFile = 5,
        kOpenWorkspace = 6,
        kCurrentProject = 7,
        kUserFolder = 9,
        kTemplatesFolder = 13,
    };
    static constexpr const char* kRepositoryFile = "Repository.db";
    static constexpr const char* kWorkspaceOptionsFile = "Options.WorkSpace.xml";

    // `dataFolder` holds the shipped data: the repository model, the option
    // documents and their templates (options/), the string tables (strings/).
    explicit FrontEnd(std::string dataFolder);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Reads the model, the global options and the string tables; false with
    // `error` set when one of them is missing or malformed.
    bool Start(std::string& error);

    std::string GetZivoName(int kind) const;

    // dir/NAME.zvp and dir/NAME/; refused when either exists. The first
    // project, named NAME, is made and current.
    bool CreateWorkspace(const std::string& dir, const std::string& name, std::string& error);
    // Refuses a file without our marker, or a repository of a newer version.
    bool OpenWorkspace(const std::string& dir, const std::string& name, std::string& error);
    // Asks the workspace's windows to close first (CloseWorkspaceWindows):
    // false, the workspace still open, when one stays.
    bool CloseWorkspace();
    // Windows outside the workbench's own that work on the open repository
    // (the decision editor) put their close question when asked and answer
    // how they close as the user answered (without asking again), or
    // nothing when the user keeps the window. The workspace never closes
    // under one of them.
    using CloseAsAnswered = std::function<void()>;
    void AddWorkspaceWindow(const void* window, std::function<CloseAsAnswered()> ask);
    void RemoveWorkspaceWindow(const void* window);
    // Each such window's question, newest first; none at the first the user
    // keeps: then every window stays as it was. Closing follows only when
    // every other window of the program has answered too.
    std::optional<std::vector<CloseAsAnswered>> AskWorkspaceWindows();
    // Asks them all, then closes them all; false, none closed, when one stays.
    bool CloseWorkspaceWindows();
    // 0 no workspace open, 1 the current project is the scope, 2 the whole
    // workspace is (the current project stays named).
    int State() const { return !repository_ ? 0 : wholeWorkspace_ ? 2 : 1; }
    void SetState(int state) { wholeWorkspace_ = repository_ && state == 2; }
    // The project that queries take their project-bound objects from: the
    // current one, or none (the whole workspace) in state 2.
    std::string QueryScope() const { return State() == 2 ? std::string() : projectId_; }

    ObjectModel* Repository() { return repository_.get(); }
    // True when the open workspace could only be opened for reading (the
    // user may not write its folder or its repository).
    bool ReadOnly() const;
    const RepositoryModel& Model() const { return model_; }
    OptionsDocument& GlobalOptions() { return globalOptions_; }
    OptionsDocument* WorkspaceOptions() { return repository_ ? &workspaceOptions_ : nullptr; }
    // A project's options ("Projects/NAME/Options.Project.xml", made from
    // the template on first use) loaded into `document`: the named project's,
    // or the current one's; false with `error` when there is no project or
    // the file cannot be made or read.
    bool LoadProjectOptions(OptionsDocument& document, std::string& error, const std::string& project = {}) const;
    // The current project's options as they stand, without making a file:
    // its own with the template's missing pages, else the template's, else
    // none (true and `document` empty); false with `error` when a file cannot
    // be read or the project's folder lies outside the workspace.
    bool ReadProjectOptions(OptionsDocument& document, std::string& error) const;
    const StringTable& Strings() const { return strings_; }
    // The string table in the language of a locale id (the workspace's):
    // Japanese, Korean, else English; false, the table kept, with `error`
    // when it cannot be read.
    bool UseStringsOf(int locale, std::string& error);

    bool OpenProject(const std::string& name);
    bool CreateProject(const std::string& name);
    bool SetCurrentProject(const std::string& name) { return OpenProject(name); }
    const std::string& CurrentProjectId() const { return projectId_; }

    // The source folder of an entity type relative to the workspace folder:
    // the global options' "Directory" of the type, else "Sources/TYPE".
    std::string SourceDirectory(const std::string& type) const;
    // A path inside the workspace folder for a stored relative path; nullopt
    // when it would lead outside (absolute, "..", a link out).
    std::optional<std::string> WorkspacePath(const std::string& relative) const;

    ActivityLog& Log() { return *log_; }
    void SetLog(ActivityLog* log) { log_ = log ? log : &defaultLog_; }
    ProgressSink& Progress() { return *progress_; }
    void SetProgress(ProgressSink* progress) { progress_ = progress ? progress : &defaultProgress_; }
    bool CancelPressed() const { return cancelPressed_; }
    void SetCancelPressed(bool pressed) { cancelPressed_ = pressed; }
    // What the last command that reports one left: kCommandFailed, or
    // kCommandDeclined when the user said no; 0 until one is reported.
    static constexpr int kCommandFailed = -1, kCommandDeclined = -3;
    int CommandResult() const { return commandResult_; }
    void SetCommandResult(int result) { commandResult_ = result; }
    // Holds the window's browsers for a long run: they stop following the
    // repository until the window lets them go (when the run's progress
    // ends). Nothing happens without a window.
    void HoldBrowsers() const {
        if (holdBrowsers_) holdBrowsers_();
    }
    void SetBrowserHold(std::function<void()> hold) { holdBrowsers_ = std::move(hold); }
    // Asks the user for a folder in the window's folder chooser under this
    // title: the folder chosen, or nullopt when cancelled. Without a window
    // there is no one to ask: nullopt, and `CanAskForFolder` is false.
    std::optional<std::string> AskForFolder(const std::string& title) const {
        return askForFolder_ ? askForFolder_(title) : std::nullopt;
    }
    bool CanAskForFolder() const { return bool(askForFolder_); }
    void SetFolderQuestion(std::function<std::optional<std::string>(const std::string&)> ask) {
        askForFolder_ = std::move(ask);
    }

    const MethodsRegistry* Methods() const { return methods_; }
    void SetMethods(const MethodsRegistry* methods) { methods_ = methods; }

    // What the tools of one user operation leave for each other (a standing
    // answer, a "done" mark); the workbench empties it before each batch.
    const std::string& ToolData() const { return toolData_; }
    void SetToolData(std::string value) { toolData_ = std::move(value); }
    // The object ids the running operation works on, in selection order.
    const std::vector<std::string>& SelectedObjects() const { return selectedObjects_; }
    void SetSelectedObjects(std::vector<std::string> ids) { selectedObjects_ = std::move(ids); }
    // The user's options document, when the workbench has loaded one.
    OptionsDocument* UserOptions() const { return userOptions_; }
    void SetUserOptions(OptionsDocument* options) { userOptions_ = options; }

private:
    // A project's options file inside the workspace, nullopt with `error`
    // when it would lie outside; and the template it is made from.
    std::optional<std::string> ProjectOptionsPath(const std::string& project, std::string& error) const;
    std::string ProjectOptionsTemplate() const;
    bool WriteWorkspaceFile(const std::string& path, const std::string& project, std::string& error) const;
    bool OpenFolder(const std::string& folder, std::string& error);
    bool ChooseProject(const std::string& fallback);

    std::string dataFolder_;
    RepositoryModel model_;
    OptionsDocument globalOptions_, workspaceOptions_;
    StringTable strings_;
    std::unique_ptr<ObjectModel> repository_;
    std::string workspaceFile_, workspaceFolder_, projectId_;
    RecordingLog defaultLog_;
    RecordingProgress defaultProgress_;
    ActivityLog* log_ = &defaultLog_;
    ProgressSink* progress_ = &defaultProgress_;
    bool cancelPressed_ = false;
    int commandResult_ = 0;
    std::function<void()> holdBrowsers_;
    std::function<std::optional<std::string>(const std::string&)> askForFolder_;
    bool wholeWorkspace_ = false;
    const MethodsRegistry* methods_ = nullptr;
    std::string toolData_;
    std::vector<std::string> selectedObjects_;
    OptionsDocument* userOptions_ = nullptr;
    std::vector<std::pair<const void*, std::function<CloseAsAnswered()>>> workspaceWindows_;
};
