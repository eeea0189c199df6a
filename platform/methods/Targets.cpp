#include "methods/Targets.h"

#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace targets {

namespace {

constexpr const char* kTargetType = "TARGET";
constexpr const char* kTargetsFolder = "Output/Targets/";
// The host's default name of a component list (PL/I setting CMPFileName).
constexpr const char* kListName = "bre.cmp";
constexpr const char* kOperation = "Regenerate";

// An object name as one plain folder name.
std::string FolderName(std::string name) {
    std::replace_if(
        name.begin(), name.end(),
        [](char c) {
            return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '$' ||
                     c == '@');
        },
        '_');
    return name.empty() || name == "." || name == ".." ? std::string("_") : name;
}

}  // namespace

Target PlanTarget(FrontEnd& frontEnd, const std::string& sourceId, const std::string& source) {
    Target target;
    const auto object = frontEnd.Repository()->Object(sourceId);
    if (!object) return target;
    target.sourceId = sourceId;
    target.name = object->name;
    target.folder = kTargetsFolder + FolderName(object->name);
    target.output = target.folder + "/" + fs::path(source).filename().string();
    target.list = target.folder + "/" + kListName;
    target.started = fs::file_time_type::clock::now();
    return target;
}

bool RegisterTarget(FrontEnd& frontEnd, const Target& target) {
    ObjectModel& repository = *frontEnd.Repository();
    const std::optional<std::string> list = frontEnd.WorkspacePath(target.list);
    std::error_code error;
    if (!list || !fs::is_regular_file(*list, error) || fs::last_write_time(*list, error) < target.started) {
        frontEnd.Log().Add(kOperation, 2, target.sourceId, target.name + ": no component list was written", {});
        return false;
    }
    try {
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
        frontEnd.Log().Add(kOperation, 0, object.id, target.name + ": regenerated into " + target.folder, {});
        return true;
    } catch (const RepositoryError& e) {
        frontEnd.Log().Add(kOperation, 2, target.sourceId, target.name + ": " + e.what(), {});
        return false;
    }
}

}  // namespace targets
