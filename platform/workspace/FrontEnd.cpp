/*
 * Holds the state of the workbench around one open workspace: its repository, options, current
 * project and windows. Start loads the model and must come first, since opening a repository needs
 * it. Creating or opening a workspace closes the current one, lets OpenFolder load repository and
 * options, records the workspace file and then settles on a project. Closing asks the registered
 * windows before the state is cleared. Paths built from project names go through PathInsideFolder,
 * which keeps them within the workspace.
 */
#include "workspace/FrontEnd.h"

#include "workspace/OptionQueries.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The marker of a workspace file: without it a ".zvp" file is not ours.
constexpr const char* kMarkerKey = "Workspace/Marker";
// OpenWorkspace compares this text exactly, so changing it would shut out the workspaces already
// made.
constexpr const char* kMarker = "ZivoltWorkspace";
constexpr const char* kFormatKey = "Workspace/Format";
constexpr const char* kProjectKey = "Project/Folder";
constexpr const char* kProjectType = "FOLDER";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

FrontEnd::FrontEnd(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

FrontEnd::~FrontEnd() = default;

// The loads stop at the first failure, so error speaks of that file and the later ones stay
// unloaded.
bool FrontEnd::Start(std::string& error) {
    return model_.Load(dataFolder_ + "/repository.model", error) &&
           globalOptions_.Load(dataFolder_ + "/options/Options.Global.xml", error) &&
           strings_.Load(dataFolder_ + "/strings/frontend.txt", error);
}

bool FrontEnd::UseStringsOf(int locale, std::string& error) {
    // A locale id's low ten bits are its primary language.
    constexpr int kLanguageMask = 0x3FF, kJapanese = 0x11, kKorean = 0x12;
    // Locale 0x0411 masked with 0x3FF leaves 0x11 and picks the Japanese file; 0x0409 leaves 0x09
    // and falls to the default one.
    const char* file = (locale & kLanguageMask) == kJapanese ? "frontend.ja.txt"
                       : (locale & kLanguageMask) == kKorean ? "frontend.ko.txt"
                                                             : "frontend.txt";
    // Loaded apart first, so a failure keeps the strings in use.
    StringTable table;
    if (!table.Load(dataFolder_ + "/strings/" + file, error)) return false;
    strings_ = std::move(table);
    return true;
}

std::string FrontEnd::GetZivoName(int kind) const {
    switch (kind) {
    case kInstallationFolder:
    case kDataFolder: return dataFolder_;
    case kIconFolder: return dataFolder_ + "/icons";
    case kTemplatesFolder: return dataFolder_ + "/options";
    case kWorkspaceFolder: return workspaceFolder_;
    case kWorkspaceFile: return workspaceFile_;
    case kOpenWorkspace: return repository_ ? workspaceFile_ : std::string();
    // Just the id is kept, so the name is looked up on each call; a project no longer found gives
    // the empty text.
    case kCurrentProject: {
        if (!repository_ || projectId_.empty()) return {};
        auto project = repository_->Object(projectId_);
        return project ? project->name : std::string();
    }
    case kUserFolder: return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    default: return {};
    }
}

bool FrontEnd::WriteWorkspaceFile(const std::string& path, const std::string& project, std::string& error) const {
    QSettings file(Q(path), QSettings::IniFormat);
    file.setValue(kMarkerKey, kMarker);
    file.setValue(kFormatKey, 1);
    file.setValue(kProjectKey, Q(project));
    // QSettings holds values back; without the sync, status could not yet tell of a failed write.
    file.sync();
    if (file.status() != QSettings::NoError) {
        error = "cannot write the workspace file " + path;
        return false;
    }
    return true;
}

bool FrontEnd::OpenFolder(const std::string& folder, std::string& error) {
    // A workspace this user may not write is opened for reading: browsing
    // and queries work, nothing is written to it (not even its options).
    const std::string database = folder + "/" + kRepositoryFile;
    const bool readOnly = !ObjectModel::MayWrite(database);
    auto repository = ObjectModel::Open(database, model_, error,
                                        readOnly ? ObjectModel::OpenFor::Reading : ObjectModel::OpenFor::Writing);
    if (!repository) return false;
    std::string options = folder + "/" + kWorkspaceOptionsFile;
    const std::string optionsTemplate = dataFolder_ + "/options/Options.Workspace.xml";
    std::error_code ec;
    // A read-only workspace without options of its own borrows the shipped template, so no file is
    // made in it. The path then equals optionsTemplate, which below gives Load an empty folder and
    // skips the adding of pages.
    if (readOnly && !fs::exists(options, ec)) options = optionsTemplate;
    else if (!EnsureOptionsFile(options, optionsTemplate, error)) return false;
    if (!workspaceOptions_.Load(options, error, options == optionsTemplate ? std::string() : folder)) return false;
    // A workspace made by an earlier version gains the pages added since.
    if (options != optionsTemplate && fs::exists(optionsTemplate, ec) && !AddMissingPages(workspaceOptions_, optionsTemplate, error))
        return false;
    // Set last: a failed step above leaves the repository and folder members as they were.
    repository_ = std::move(repository);
    workspaceFolder_ = folder;
    return true;
}

bool FrontEnd::CreateWorkspace(const std::string& dir, const std::string& name, std::string& error) {
    // The name becomes a folder under dir, so it must be a single path part: with dir "/w", the
    // name ".." would mean "/w/.." itself.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        error = "\"" + name + "\" is not a workspace name";
        return false;
    }
    CloseWorkspace();
    const std::string file = dir + "/" + name + ".zvp", folder = dir + "/" + name;
    std::error_code ec;
    if (fs::exists(file, ec) || fs::exists(folder, ec)) {
        error = "a workspace " + file + " exists already";
        return false;
    }
    for (const char* sub : {"", "/Projects", "/Output"}) {
        fs::create_directories(folder + sub, ec);
        if (ec) {
            error = "cannot make the folder " + folder + sub + ": " + ec.message();
            return false;
        }
    }
    if (!WriteWorkspaceFile(file, name, error) || !OpenFolder(folder, error)) return false;
    // Must be set before CreateProject, whose OpenProject writes the project's name into this
    // file.
    workspaceFile_ = file;
    if (!CreateProject(name)) {
        error = "cannot make the project " + name;
        CloseWorkspace();
        return false;
    }
    return true;
}

bool FrontEnd::OpenWorkspace(const std::string& dir, const std::string& name, std::string& error) {
    CloseWorkspace();
    const std::string file = dir + "/" + name + ".zvp", folder = dir + "/" + name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || !fs::is_directory(folder, ec)) {
        error = "no workspace " + file;
        return false;
    }
    QSettings settings(Q(file), QSettings::IniFormat);
    if (settings.value(kMarkerKey).toString() != kMarker) {
        error = file + " is not a workspace file of this program";
        return false;
    }
    // An existing workspace keeps its objects in its repository: one that is
    // gone or cut to nothing is damage, never the start of a new one.
    const std::string database = folder + "/" + kRepositoryFile;
    // On failure file_size gives its largest value, not 0, hence the test of ec after it.
    if (!fs::is_regular_file(database, ec) || fs::file_size(database, ec) == 0 || ec) {
        error = "the workspace repository " + database + " cannot be used: " +
                (fs::exists(database, ec) ? "the file is empty" : "the file is missing");
        return false;
    }
    if (!OpenFolder(folder, error)) return false;
    workspaceFile_ = file;
    if (!ChooseProject(name)) {
        error = "no project can be opened in " + file;
        CloseWorkspace();
        return false;
    }
    return true;
}

// Tries the project the workspace file names, then the one called fallback, then the first in the
// repository, and last makes fallback anew. A read-only workspace without projects therefore fails
// here, and OpenWorkspace closes it again.
bool FrontEnd::ChooseProject(const std::string& fallback) {
    QSettings settings(Q(workspaceFile_), QSettings::IniFormat);
    const std::string named = settings.value(kProjectKey).toString().toStdString();
    if (!named.empty() && repository_->ObjectExists(kProjectType, named)) return OpenProject(named);
    if (repository_->ObjectExists(kProjectType, fallback)) return OpenProject(fallback);
    const auto projects = repository_->ObjectsOfType(kProjectType);
    if (!projects.empty() && OpenProject(projects.front().name)) return true;
    return !ReadOnly() && CreateProject(fallback);
}

void FrontEnd::AddWorkspaceWindow(const void* window, std::function<CloseAsAnswered()> ask) {
    // Keeps one entry per window; adding a window again moves it to the end, where it is asked
    // first.
    RemoveWorkspaceWindow(window);
    workspaceWindows_.emplace_back(window, std::move(ask));
}

void FrontEnd::RemoveWorkspaceWindow(const void* window) {
    std::erase_if(workspaceWindows_, [window](const auto& entry) { return entry.first == window; });
}

std::optional<std::vector<FrontEnd::CloseAsAnswered>> FrontEnd::AskWorkspaceWindows() {
    // A copy: a question's own events may add or remove windows.
    const auto windows = workspaceWindows_;
    std::vector<CloseAsAnswered> answered;
    // Newest first. With A, B and C added in that order, C is asked, and if B then refuses by an
    // empty answer, A is not asked and none is closed, because the answers are run by
    // CloseWorkspaceWindows only once all are in.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        CloseAsAnswered close = window->second();
        if (!close) return std::nullopt;
        answered.push_back(std::move(close));
    }
    return answered;
}

bool FrontEnd::CloseWorkspaceWindows() {
    const auto answered = AskWorkspaceWindows();
    if (!answered) return false;
    for (const CloseAsAnswered& close : *answered) close();  // each leaves the list by its own close
    return true;
}

bool FrontEnd::CloseWorkspace() {
    // The windows go while the repository is still there; a refusal leaves the whole state
    // untouched.
    if (!CloseWorkspaceWindows()) return false;
    repository_.reset();
    workspaceOptions_ = OptionsDocument();
    workspaceFile_.clear();
    workspaceFolder_.clear();
    projectId_.clear();
    wholeWorkspace_ = false;
    return true;
}

bool FrontEnd::ReadOnly() const { return repository_ && repository_->ReadOnly(); }

bool FrontEnd::OpenProject(const std::string& name) {
    if (!repository_) return false;
    auto project = repository_->FindObject(kProjectType, name);
    if (!project) return false;
    projectId_ = project->id;
    if (ReadOnly()) return true;  // the workspace file is not written either
    QSettings settings(Q(workspaceFile_), QSettings::IniFormat);
    settings.setValue(kProjectKey, Q(project->name));
    return true;
}

bool FrontEnd::CreateProject(const std::string& name) {
    // The name also becomes a folder under Projects, so the rule for workspace names holds here
    // too.
    if (!repository_ || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    try {
        repository_->NewObject(kProjectType, name);
    } catch (const RepositoryError&) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(workspaceFolder_ + "/Projects/" + name, ec);
    return OpenProject(name);
}

// The folder set for the type in the global options, with backslashes turned to slashes: "Src\JOB"
// gives "Src/JOB". Without a value, type JOB gets "Sources/JOB".
std::string FrontEnd::SourceDirectory(const std::string& type) const {
    std::string directory = globalOptions_.Value(option_queries::kSourceDirectory, {{"type", type}});
    for (char& c : directory)
        if (c == '\\') c = '/';
    return directory.empty() ? "Sources/" + type : directory;
}

std::optional<std::string> PathInsideFolder(const std::string& folder, const std::string& relative) {
    if (folder.empty() || relative.empty()) return std::nullopt;
    std::string normalised = relative;
    for (char& c : normalised)
        if (c == '\\') c = '/';
    const fs::path path(normalised);
    if (path.is_absolute()) return std::nullopt;
    // Whole parts are compared: "a/../b" is refused though it would stay inside, while a file
    // named "a..b" passes.
    for (const fs::path& part : path)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    // Resolves links in the part that exists and accepts a tail that does not, so a path for a
    // file still to be made works.
    const fs::path full = fs::weakly_canonical(root / path, ec);
    if (ec) return std::nullopt;
    // A link inside the folder may still lead out: compare the real paths.
    auto [rootEnd, fullAt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // Compared part by part: for root /w/bank the path /w/bank2/x stops at bank against bank2 and
    // is refused, where a plain text prefix would have matched.
    if (rootEnd != root.end()) return std::nullopt;
    return full.string();
}

bool FrontEnd::LoadProjectOptions(OptionsDocument& document, std::string& error, const std::string& named) const {
    const std::string project = named.empty() ? GetZivoName(kCurrentProject) : named;
    if (project.empty()) {
        error = "No project is open";
        return false;
    }
    const auto path = ProjectOptionsPath(project, error);
    if (!path) return false;
    std::error_code failure;
    // The project's folder may not be there yet, and the options file needs it before
    // EnsureOptionsFile runs.
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), failure);
    if (failure) {
        error = "Cannot make the project's folder: " + failure.message();
        return false;
    }
    const std::string shipped = ProjectOptionsTemplate();
    return EnsureOptionsFile(*path, shipped, error) && document.Load(*path, error, GetZivoName(kWorkspaceFolder)) &&
           AddMissingPages(document, shipped, error);
}

// Unlike LoadProjectOptions, makes no folder and no options file: the project's own file is read
// when it exists, otherwise the template. With neither, the document stays as the caller gave it
// and the result is still true.
bool FrontEnd::ReadProjectOptions(OptionsDocument& document, std::string& error) const {
    const auto own = ProjectOptionsPath(GetZivoName(kCurrentProject), error);
    if (!own) return false;
    const std::string shipped = ProjectOptionsTemplate();
    const bool hasTemplate = std::filesystem::exists(shipped);
    if (std::filesystem::exists(*own))
        return document.Load(*own, error, GetZivoName(kWorkspaceFolder)) &&
               (!hasTemplate || AddMissingPages(document, shipped, error));
    return !hasTemplate || document.Load(shipped, error);
}

std::optional<std::string> FrontEnd::ProjectOptionsPath(const std::string& project, std::string& error) const {
    // Project Pay gives Projects/Pay/Options.Project.xml below the workspace folder; a name with a
    // ".." part is refused.
    auto path = WorkspacePath("Projects/" + project + "/Options.Project.xml");
    if (!path) error = "The project's folder lies outside the workspace";
    return path;
}

std::string FrontEnd::ProjectOptionsTemplate() const { return GetZivoName(kTemplatesFolder) + "/Options.Project.xml"; }

// With no workspace open the folder is empty, and the result is nullopt.
std::optional<std::string> FrontEnd::WorkspacePath(const std::string& relative) const {
    return PathInsideFolder(workspaceFolder_, relative);
}
