/*
 * Plans where a regenerated program is written and, once the host has run, records the result in
 * the repository. PlanTarget comes before the run, since it fixes the paths and notes the start
 * time; RegisterTarget takes the same Target afterwards and uses that time to tell a new component
 * list from an old one. It then finds or creates the target object, links the program to it, files
 * the derived files and logs how complete the text is.
 */
#include "methods/Targets.h"

#include "baselib/ConfinedFiles.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/WorkspaceFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace targets {

namespace {

constexpr const char* kTargetType = "TARGET";
constexpr const char* kTargetsFolder = "Output/Targets/";
// The host's default name of a component list (PL/I setting CMPFileName).
constexpr const char* kListName = "bre.cmp";
constexpr const char* kOperation = "Regenerate";
constexpr const char* kBadStatus = "2";  // "ParseStatus" of a program that verified bad

// An object name as one plain folder name.
std::string FolderName(std::string name) {
    // "PAY/ROLL 1" becomes "PAY_ROLL_1", so a name cannot add a folder level.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) {
            return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '$' ||
                     c == '@');
        },
        '_');
    // "." and ".." consist of permitted characters and pass the replacement, but would lead to the
    // targets folder itself or its parent.
    return name.empty() || name == "." || name == ".." ? std::string("_") : name;
}

// The lines of a text and, among them, the %PROCESS (or *PROCESS) and
// %INCLUDE lines.
struct LineCounts {
    int lines = 0, process = 0, include = 0;
};

// The text "A\n  %include x;\n" counts 2 lines and 1 include: leading blanks and letter case do
// not matter, and the final line end opens no further line.
LineCounts CountLines(const std::string& text) {
    LineCounts counts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        for (char& c : line) c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::size_t first = line.find_first_not_of(" \t");
        // The view points into `line`, so it must not outlive this turn of the loop.
        const std::string_view word = first == std::string::npos ? std::string_view() : std::string_view(line).substr(first);
        ++counts.lines;
        if (word.starts_with("%PROCESS") || word.starts_with("*PROCESS")) ++counts.process;
        else if (word.starts_with("%INCLUDE")) ++counts.include;
        start = end + 1;
    }
    return counts;
}

// Without a path the text is empty and counts as no lines, so a target that has no path lacks
// whatever the source has.
std::string ReadText(const std::optional<std::string>& path) {
    std::string text;
    if (path) ReadFileInItsFolder(*path, kMaxWorkspaceFileBytes, text);
    return text;
}

std::string Counted(int n, const char* word) { return std::to_string(n) + " " + word; }

}  // namespace

// Reports shortages alone; extra lines in the target are no fault. A source with 3 %INCLUDE lines
// and a target with 1 give "2 %INCLUDE line(s) are missing". An empty result means nothing is
// lacking by these counts.
std::string TargetShortfall(const std::string& sourceText, const std::string& targetText, bool withLines) {
    const LineCounts source = CountLines(sourceText), target = CountLines(targetText);
    std::string lacks;
    auto add = [&](const std::string& part) { lacks += (lacks.empty() ? "" : ", ") + part; };
    if (withLines && target.lines < source.lines)
        add("it has " + std::to_string(target.lines) + " of the source's " + std::to_string(source.lines) + " lines");
    if (target.process < source.process)
        add(Counted(source.process - target.process, "%PROCESS line(s) are missing"));
    if (target.include < source.include)
        add(Counted(source.include - target.include, "%INCLUDE line(s) are missing"));
    return lacks;
}

// An unknown object gives a default Target, with none of the fields below filled in.
Target PlanTarget(FrontEnd& frontEnd, const std::string& sourceId, const std::string& source) {
    Target target;
    const auto object = frontEnd.Repository()->Object(sourceId);
    if (!object) return target;
    target.sourceId = sourceId;
    target.source = source;
    target.name = object->name;
    target.folder = kTargetsFolder + FolderName(object->name);
    target.output = target.folder + "/" + fs::path(source).filename().string();
    target.list = target.folder + "/" + kListName;
    // Taken from the clock that file times use, so that RegisterTarget can compare the two
    // directly.
    target.started = fs::file_time_type::clock::now();
    return target;
}

// True means the target was registered, even if it is incomplete; the log entry tells the
// difference.
bool RegisterTarget(FrontEnd& frontEnd, const Target& target) {
    ObjectModel& repository = *frontEnd.Repository();
    const std::optional<std::string> list = frontEnd.WorkspacePath(target.list);
    std::error_code error;
    // A list left by an earlier run is older than `started` and does not count. If its time cannot
    // be read, last_write_time gives the lowest time, which is refused as well.
    if (!list || !fs::is_regular_file(*list, error) || fs::last_write_time(*list, error) < target.started) {
        frontEnd.Log().Add(kOperation, 2, target.sourceId, target.name + ": no component list was written", {});
        return false;
    }
    try {
        // Regenerating a program again reuses the object of that name, hence the checks below
        // before a link or a derived file is added.
        const auto existing = repository.FindObject(kTargetType, target.name);
        const ObjectRef object = existing ? *existing : repository.NewObject(kTargetType, target.name);
        repository.Post(ObjectEdit(object.id).Set("Components", target.list));
        const std::vector<ObjectRef> programs = repository.RelatedBy(object.id, "Regenerates", false);
        if (std::none_of(programs.begin(), programs.end(), [&](const ObjectRef& p) { return p.id == target.sourceId; }))
            repository.Link(target.sourceId, "Regenerates", object.id);
        // The files go with the object: what the list names, the list, the folder.
        const std::vector<DerivedFile> known = repository.DerivedFiles(object.id);
        for (const DerivedFile& file : {DerivedFile{':', target.list}, DerivedFile{'/', target.folder}})
            if (std::find(known.begin(), known.end(), file) == known.end()) repository.AddDerivedFile(object.id, file);
        if (!frontEnd.CurrentProjectId().empty()) repository.IncludeInFolder(frontEnd.CurrentProjectId(), {object.id});
        // A lossy result is no success: say what the target lacks.
        const std::string status = repository.Attribute(target.sourceId, "ParseStatus").value_or("");
        // Line totals are compared just for a program that verified bad; for others the %PROCESS
        // and %INCLUDE counts decide.
        const std::string lacks = TargetShortfall(ReadText(frontEnd.WorkspacePath(target.source)),
                                                  ReadText(frontEnd.WorkspacePath(target.output)), status == kBadStatus);
        std::string text = target.name + ": regenerated into " + target.folder;
        if (status == kBadStatus) text += "; the program has errors";
        if (!lacks.empty()) text += "; the target is incomplete: " + lacks;
        // Level 0 needs both a complete target and a program that did not verify bad; otherwise it
        // is 1. The entry belongs to the target object, while the failures, at level 2, are logged
        // on the source program.
        frontEnd.Log().Add(kOperation, lacks.empty() && status != kBadStatus ? 0 : 1, object.id, text, {});
        return true;
    } catch (const RepositoryError& e) {
        frontEnd.Log().Add(kOperation, 2, target.sourceId, target.name + ": " + e.what(), {});
        return false;
    }
}

}  // namespace targets
