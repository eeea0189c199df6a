/*
 * Copies chosen objects of the open workspace, with what they lead to, into another workspace,
 * which is created when its folder does not exist. Export sets the two folders and clears
 * `newIds_`, gathers the objects by following relations, and copies them, noting each old id's new
 * id in `newIds_`. Relationships and project membership come after that, because they find their
 * ends only through this map. A cancel or an exception during the copy removes the workspace or
 * repository this call made; one that was there before is not removed.
 */
#include "services/content/ExportToWorkspace.h"

#include "repository/ObjectModel.h"
#include "repository/Query.h"
#include "workspace/FrontEnd.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectType = "FOLDER";
// Files of the source workspace's folder that the new one takes over, when
// they exist; the repository, the activity log and the recent sources are
// the new workspace's own.
constexpr const char* kWorkspaceFiles[] = {"Scopes.dtd", "Scopes.xml", "Options.WorkSpace.xml"};

// The casts matter: toupper is undefined for a negative char, which a byte of UTF-8 text can be.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(a, b, [](char x, char y) { return std::toupper((unsigned char)x) == std::toupper((unsigned char)y); });
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// `relative` under `root`, or nullopt when it would lead outside (absolute,
// "..", or a link out of the folder). Paths come from stored attributes and
// list files, so they are never trusted to stay inside.
std::optional<fs::path> Confined(const fs::path& root, std::string relative) {
    std::ranges::replace(relative, '\\', '/');
    // Normalising first lets one look at the front find an escape: "a/../b" becomes "b" and
    // passes, "a/../../b" becomes "../b" and is refused.
    const fs::path path = fs::path(relative).lexically_normal();
    if (relative.empty() || path.is_absolute() || path.empty() || *path.begin() == "..") return std::nullopt;
    const fs::path full = root / path;
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and takes the rest as
    // written, so a target that has not been made yet can be checked too.
    const fs::path real = fs::weakly_canonical(full, ec), realRoot = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    // Compared part by part, not as text, so "/work/ws2" does not count as being inside
    // "/work/ws".
    const auto [end, _] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    if (end != realRoot.end()) return std::nullopt;
    return full;
}

// Makes the missing folders above `to` and replaces an existing file. Failures come back as false,
// not as an exception.
bool CopyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// The contents of `from` go into `to`; files already there under other names stay, so this merges
// and does not mirror.
bool CopyFolder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// The files beside `from` named `stem` or `stem` "." more, into `toFolder`.
void CopyFamily(const fs::path& from, const std::string& stem, const fs::path& toFolder) {
    std::error_code ec;
    fs::create_directories(toFolder, ec);
    for (const auto& entry : fs::directory_iterator(from.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // The dot keeps neighbours out: stem "PAY.cbl" takes "PAY.cbl" and "PAY.cbl.x" but not
        // "PAY.cblx".
        if (entry.is_regular_file(ec) && (name == stem || name.starts_with(stem + ".")))
            CopyFile(entry.path(), toFolder / name);
    }
}

// Each file or folder a component list names (relative to the list's
// folder), then the list itself; the first failure ends the copy.
bool CopyComponentList(const fs::path& from, const fs::path& to) {
    std::ifstream list(from);
    if (!list) return false;
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The same relative entry is placed under both lists' folders. One that leads out of
        // either folder is passed over, as is one that names nothing existing; neither fails the
        // copy.
        const auto source = Confined(from.parent_path(), ListEntryPath(line));
        const auto target = Confined(to.parent_path(), ListEntryPath(line));
        if (!source || !target) continue;
        std::error_code ec;
        if (fs::is_regular_file(*source, ec)) {
            if (!CopyFile(*source, *target)) return false;
        } else if (fs::is_directory(*source, ec) && !CopyFolder(*source, *target)) {
            return false;
        }
    }
    return CopyFile(from, to);
}

// Builds the "TYPE#ID" form in which objects are known here: type "SLICE" and ID "7" give
// "SLICE#7". The object lists, the relation maps and `newIds_` are all keyed by it.
std::string Id(const repository_query::RecordSet& rows, std::size_t row, const char* type, const char* id) {
    return rows.Value(row, type) + "#" + rows.Value(row, id);
}

}  // namespace

// The set answers whether an id is known, the vector keeps the order of first arrival. A repeated
// id changes neither, so ids added first stay in front; Export relies on this to find its seeds
// again.
bool ObjectIdList::Add(const std::string& id) {
    if (!index_.insert(id).second) return false;
    ids_.push_back(id);
    return true;
}

// Follows the map to its end. With A in the list and A to B, B to C in the map, index 0 adds B and
// index 1 then adds C. A cycle ends because Add refuses ids already listed.
void MergeRelated(ObjectIdList& objects, const RelationMap& map) {
    // The list grows while it is walked, so indexes, not iterators.
    for (std::size_t i = 0; i < objects.Size(); ++i) {
        const auto found = map.find(objects.Ids()[i]);
        if (found == map.end()) continue;
        for (const std::string& right : found->second.Ids()) objects.Add(right);
    }
}

// Takes the path out of a list line. "dir/a.cbl" stays as it is, "//X:dir/a" gives "dir/a", and
// "//SOURCE:x,dir/a.cbl" gives "dir/a.cbl". A "//SOURCE" line without a comma after its colon
// comes back whole; its leading slash makes Confined refuse it.
std::string ListEntryPath(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (line.size() <= 2 || !line.starts_with("//") || colon == std::string::npos) return line;
    if (!StartsWithNoCase(line, "//SOURCE")) return line.substr(colon + 1);
    const std::size_t comma = line.find(',', colon + 1);
    return comma == std::string::npos ? line : line.substr(comma + 1);
}

// The result is empty when the target can be used, else the message for the user. With no
// workspace open only the file name is checked.
std::string ExportTargetProblem(const std::string& openWorkspaceFolder, const std::string& zvpPath) {
    if (zvpPath.size() <= 4 || !zvpPath.ends_with(".zvp")) return zvpPath + " is not a workspace file (.zvp)";
    if (openWorkspaceFolder.empty()) return {};
    std::error_code ec;
    // The workspace's folder is the file's path without ".zvp": "/w/new.zvp" stands for "/w/new".
    // Both paths are resolved so that two spellings of one folder compare equal.
    const fs::path target = fs::weakly_canonical(zvpPath.substr(0, zvpPath.size() - 4), ec);
    const fs::path open = fs::weakly_canonical(openWorkspaceFolder, ec);
    const auto within = [](const fs::path& inner, const fs::path& outer) {
        const auto [end, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
        return end == outer.end();
    };
    // Equal folders lie within each other, so this test catches both the same folder and one above
    // the open workspace; the message then tells them apart.
    if (within(open, target))
        return target == open ? "The project cannot be exported into the open workspace"
                              : "The project cannot be exported into a folder that holds the open workspace";
    if (within(target, open)) return "The project cannot be exported into a folder inside the open workspace";
    return {};
}

// The ids have the form Export expects, so the list can be passed on as it is. When the query
// gives no result the list is empty.
std::vector<std::string> ProjectExport::ProjectSeeds(FrontEnd& source) {
    std::vector<std::string> seeds;
    std::string error;
    const auto rows = repository_query::ExecuteQuery(*source.Repository(), repository_query::SeedObjectsQuery(false),
                                                     source.CurrentProjectId(), error);
    for (std::size_t row = 0; rows && row < rows->Size(); ++row) seeds.push_back(Id(*rows, row, "Type", "ID"));
    return seeds;
}

// Needs `sourceFolder_` and `targetFolder_` to be set. On false, parts of the new workspace may
// exist already; Export removes them.
bool ProjectExport::CreateWorkspace(const std::string& parent, const std::string& name, const std::string& project,
                                    std::string& error) {
    // A front end of its own makes the file, the folder, the repository and
    // the first project; the source's stays as it is.
    FrontEnd target(source_.GetZivoName(FrontEnd::kDataFolder));
    if (!target.Start(error) || !target.CreateWorkspace(parent, name, error)) return false;
    // The new workspace's first project is looked up under the workspace's own name. Its object
    // and its folder both have to be renamed before the project is opened under the new name.
    if (project != name) {
        // The first project takes the exported project's name.
        try {
            if (const auto first = target.Repository()->FindObject(kProjectType, name))
                target.Repository()->Rename(first->id, project);
        } catch (const RepositoryError& failure) {
            error = failure.what();
            return false;
        }
        std::error_code ec;
        fs::rename(fs::path(targetFolder_) / "Projects" / name, fs::path(targetFolder_) / "Projects" / project, ec);
        target.OpenProject(project);
    }
    // Closed here because Export opens the same repository file itself afterwards.
    target.CloseWorkspace();
    const fs::path from = fs::path(sourceFolder_) / "Projects" / project;
    std::error_code ec;
    // The source project's folder is laid over the new one; a project without a folder is no
    // error.
    if (fs::is_directory(from, ec)) CopyFolder(from, fs::path(targetFolder_) / "Projects" / project);
    for (const char* file : kWorkspaceFiles)
        if (fs::is_regular_file(fs::path(sourceFolder_) / file, ec))
            CopyFile(fs::path(sourceFolder_) / file, fs::path(targetFolder_) / file);
    return true;
}

ExportOutcome ProjectExport::Export(const std::vector<std::string>& seeds, const std::string& parent,
                                    const std::string& name) {
    ObjectModel& old = *source_.Repository();
    ProgressSink& progress = source_.Progress();
    const std::string project = source_.GetZivoName(FrontEnd::kCurrentProject);
    const std::string projectId = source_.CurrentProjectId();
    sourceFolder_ = source_.GetZivoName(FrontEnd::kWorkspaceFolder);
    targetFolder_ = (fs::path(parent) / name).string();
    const std::string zvpFile = targetFolder_ + ".zvp";
    // Ids noted by an earlier export belong to another target and must not be found in this one.
    newIds_.clear();

    // Each return below goes through this, so the progress display is hidden however the export
    // ends.
    const auto end = [&](ExportOutcome outcome) {
        progress.Status({}, 1);
        progress.Hide();
        return outcome;
    };
    progress.Show(100);
    std::error_code ec;
    // Noted before anything is created, since afterwards the folder exists either way. This
    // decides whether a failure may remove the whole folder.
    const bool madeWorkspace = !fs::exists(targetFolder_, ec);
    std::string error;
    if (madeWorkspace) {
        progress.Status("Creating " + name + " Workspace...", 1);
        if (!CreateWorkspace(parent, name, project, error)) {
            fs::remove(zvpFile, ec);
            fs::remove_all(targetFolder_, ec);
            return end({ExportOutcome::Failed, error});
        }
    }
    const std::string repositoryFile = targetFolder_ + "/" + FrontEnd::kRepositoryFile;
    const bool madeRepository = !fs::exists(repositoryFile, ec);
    const auto removeWhatWasMade = [&] {
        if (madeWorkspace) {
            fs::remove(zvpFile, ec);
            fs::remove_all(targetFolder_, ec);
        } else if (madeRepository) {
            // SQLite keeps "-wal" and "-shm" files beside a database in write-ahead mode; they
            // have to go with it.
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(repositoryFile + suffix, ec);
        }
    };
    auto target = ObjectModel::Open(repositoryFile, source_.Model(), error);
    if (!target) {
        removeWhatWasMade();
        return end({ExportOutcome::Failed, error});
    }

    // A half-made workspace is of no use: it goes on a cancel and on a failure.
    const auto discard = [&](ExportOutcome result) {
        // The repository is let go before its files are removed.
        target.reset();
        removeWhatWasMade();
        return end(std::move(result));
    };
    ExportOutcome outcome;
    try {
        // A project of this name that the target already has is used again, so exporting twice
        // adds to it.
        auto folder = target->FindObject(kProjectType, project);
        if (!folder) folder = target->NewObject(kProjectType, project);
        // An empty description is not posted, so it cannot blank one the target's project has.
        if (const auto description = old.Attribute(projectId, "Description"); description && !description->empty())
            target->Post(ObjectEdit(folder->id).Set("Description", *description));

        progress.Status("Collecting References...", 1);
        ObjectIdList objects;
        for (const std::string& seed : seeds) objects.Add(seed);
        // Counted after Add has dropped duplicates, so it can be less than `seeds.size()`. The
        // first `seedCount` ids of the list are the seeds, whatever is merged later.
        const std::size_t seedCount = objects.Size();
        // Each merge starts from all that is listed so far and follows one kind of relation, so
        // the order of the three decides what is reached. If P uses C and C refers to D, the list
        // is P, C, D and the snapshot P, C: D is copied without its source.
        MergeRelated(objects, CollectRelations("USE"));
        MergeRelated(objects, CollectRelations("PRODUCE"));
        const ObjectIdList snapshot = objects;  // what REFER alone reaches is copied without its sources
        MergeRelated(objects, CollectRelations("REFER"));

        if (!CopyObjects(*target, objects, snapshot)) return discard({ExportOutcome::Cancelled, {}});
        // Counts the objects that have a counterpart in the target, including those that were
        // there already and were left alone.
        outcome.objects = newIds_.size();
        // The components' folder is copied whole, and only when the target holds a SLICE object;
        // CopySources leaves out the single files of that type.
        if (target->CountObjects("SLICE") > 0 && fs::is_directory(fs::path(sourceFolder_) / "Components", ec)) {
            progress.Status("Copying Logical Components Sources...", 1);
            CopyFolder(fs::path(sourceFolder_) / "Components", fs::path(targetFolder_) / "Components");
        }
        progress.Status("Copying Relationships...", 1);
        if (!CopyRelationships(*target, objects)) return discard({ExportOutcome::Cancelled, {}});
        AddSeedsToProject(*target, {objects.Ids().begin(), objects.Ids().begin() + std::ptrdiff_t(seedCount)}, folder->id);
    } catch (const std::exception& failure) {
        return discard({ExportOutcome::Failed, failure.what()});
    }
    return end(outcome);
}

// Only the seeds become members, and only those of seed types.
void ProjectExport::AddSeedsToProject(ObjectModel& target, const std::vector<std::string>& seeds,
                                      const std::string& folderId) const {
    for (const std::string& seed : seeds) {
        const ModelEntityType* type = source_.Model().Entity(ObjectModel::TypeOfId(seed));
        const auto mapped = newIds_.find(seed);
        // A seed without a new id was not copied, for instance because its object is gone from the
        // repository, so there is nothing to link.
        if (!type || !type->Has(kSeed) || mapped == newIds_.end()) continue;
        try {
            target.Link(mapped->second, "BelongsTo", folderId);
        } catch (const RepositoryError&) {  // it stays outside the project
        }
    }
}

// Gives, for each left object, the right objects in the order the query returned them, without
// repeats. MergeRelated walks this map.
RelationMap ProjectExport::CollectRelations(const std::string& kind) const {
    RelationMap map;
    std::string error;
    const auto rows = repository_query::ExecuteQuery(*source_.Repository(), repository_query::RelationshipsQuery(kind),
                                                     source_.CurrentProjectId(), error);
    ProgressSink& progress = source_.Progress();
    progress.Status("Collect references", 1);
    // A step of 0 lets the progress's Cancel be pressed; a cancel stops the
    // reading and the object copy that follows ends the export.
    for (std::size_t row = 0; rows && row < rows->Size(); ++row) {
        progress.Increase(0);
        if (source_.CancelPressed()) break;
        map[Id(*rows, row, "LeftType", "LeftID")].Add(Id(*rows, row, "RightType", "RightID"));
    }
    return map;
}

// False means only that the user cancelled. An object that no longer exists or whose type the
// model does not know is skipped, and so gets no entry in `newIds_`.
bool ProjectExport::CopyObjects(ObjectModel& target, const ObjectIdList& objects, const ObjectIdList& snapshot) {
    const ObjectModel& old = *source_.Repository();
    ProgressSink& progress = source_.Progress();
    progress.Show(int(objects.Size()));
    progress.Status("Copying Objects...", 1);
    for (const std::string& oldId : objects.Ids()) {
        progress.Increase(1);
        if (source_.CancelPressed()) return false;
        const auto object = old.Object(oldId);
        const ModelEntityType* type = old.Model().Entity(ObjectModel::TypeOfId(oldId));
        if (!object || !type) continue;
        // Looked up by type and name, because the two repositories give out ids of their own.
        std::optional<ObjectRef> copy = target.FindObject(object->type, object->name);
        if (copy) {
            // An object the target has already is refilled only when it has
            // no source of its own.
            if (!type->sourceAttribute.empty() && !target.Attribute(copy->id, type->sourceAttribute).value_or("").empty()) {
                // The object is left untouched, but its id is still noted so that relationships
                // can be linked to it.
                newIds_[oldId] = copy->id;
                continue;
            }
        } else {
            copy = target.NewObject(object->type, object->name);
        }
        // Noted before the attributes are read, so an object whose "Sid" names itself finds its
        // own new id.
        newIds_[oldId] = copy->id;
        progress.Status("Copying Object (" + type->caption + " : " + object->name + ")", 1);
        ObjectEdit edit(copy->id);
        for (const std::string& attribute : type->attributeOrder) {
            if (source_.CancelPressed()) return false;
            if (EqualNoCase(attribute, "RestrictRelsCount")) continue;
            const auto value = old.Attribute(oldId, attribute);
            if (!value || value->empty()) continue;
            // "Sid" holds an object's id in the old repository, so it has to be translated: if
            // "X#5" was copied as "X#2", the copy gets "X#2".
            if (!EqualNoCase(attribute, "Sid")) {
                edit.Set(attribute, *value);
            } else if (const auto mapped = newIds_.find(*value); mapped != newIds_.end()) {
                edit.Set(attribute, mapped->second);  // an object not copied yet leaves it unset
            }
        }
        const bool referOnly = !snapshot.Contains(oldId);
        if (referOnly && !type->sourceAttribute.empty()) {
            // The loop above has set these along with the rest; they are taken back because the
            // file they stand for is not copied for such an object.
            edit.Unset(type->sourceAttribute);
            if (type->attributes.contains("Sid")) edit.Unset("Sid");
        }
        target.Post(edit);
        // Has to come after the Post, because CopySources reads the new object's source attribute
        // back from the target to learn where the file goes.
        if (!referOnly) CopySources(oldId, target, copy->id);
    }
    return true;
}

// Copies the files that belong to one object. Paths are relative to the workspace folder and are
// confined on both sides; one that is empty or leads out is passed over.
void ProjectExport::CopySources(const std::string& oldId, ObjectModel& target, const std::string& newId) const {
    const ObjectModel& old = *source_.Repository();
    // The files derived from the object (its models), so what is copied as
    // verified has what its verification made.
    for (const DerivedFile& file : old.DerivedFiles(oldId)) {
        const auto from = Confined(sourceFolder_, file.path), to = Confined(targetFolder_, file.path);
        std::error_code ec;
        if (!from || !to || !fs::exists(*from, ec)) continue;
        // The derived file is recorded only once its copy has succeeded, so the target lists no
        // file that failed to arrive.
        if (fs::is_directory(*from, ec) ? CopyFolder(*from, *to) : CopyFile(*from, *to)) target.AddDerivedFile(newId, file);
    }
    const ModelEntityType* type = old.Model().Entity(ObjectModel::TypeOfId(oldId));
    if (!type || type->sourceAttribute.empty()) return;
    const auto from = Confined(sourceFolder_, old.Attribute(oldId, type->sourceAttribute).value_or(""));
    const auto to = Confined(targetFolder_, target.Attribute(newId, type->sourceAttribute).value_or(""));
    if (!from || !to) return;
    // The type's storage chooses how much is copied. A legacy source "PAY.cbl" brings the files
    // named "PAY.cbl" or "PAY.cbl." and more; an extract goes by its stem, so "PAY.a" also brings
    // "PAY.b". Other file types copy the one file, except SLICE and RULE.
    if (type->storage == "file") {
        if (type->Has(kLegacy)) {
            CopyFamily(*from, from->filename().string(), to->parent_path());
            // The verification's model beside the source's path under "Models".
            const std::string oldSource = old.Attribute(oldId, type->sourceAttribute).value_or("");
            const std::string newSource = target.Attribute(newId, type->sourceAttribute).value_or("");
            const auto model = Confined(sourceFolder_, "Models/" + oldSource), copy = Confined(targetFolder_, "Models/" + newSource);
            // For the source "src/PAY.cbl" this takes "Models/src/PAY.cbl" and the files beside it
            // whose names continue with a dot.
            if (model && copy) CopyFamily(*model, model->filename().string(), copy->parent_path());
        }
        else if (type->Has(kExtract)) CopyFamily(*from, from->stem().string(), to->parent_path());
        else if (const std::string name = ObjectModel::TypeOfId(oldId); !EqualNoCase(name, "SLICE") && !EqualNoCase(name, "RULE"))
            CopyFile(*from, *to);
    } else if (type->storage == "list") {
        CopyComponentList(*from, *to);
    } else if (type->storage == "folder") {
        CopyFolder(*from, *to);
    }
}

// Asks for relationships of all kinds without naming a project, then keeps those whose two ends
// were copied. False means the user cancelled.
bool ProjectExport::CopyRelationships(ObjectModel& target, const ObjectIdList& objects) const {
    std::string error;
    const auto rows = repository_query::ExecuteQuery(*source_.Repository(), repository_query::RelationshipsQuery(""),
                                                     {}, error);
    for (std::size_t row = 0; rows && row < rows->Size(); ++row) {
        source_.Progress().Increase(0);  // lets the progress's Cancel be pressed
        if (source_.CancelPressed()) return false;
        const std::string left = Id(*rows, row, "LeftType", "LeftID");
        if (!objects.Contains(left)) continue;
        const auto newLeft = newIds_.find(left);
        const auto newRight = newIds_.find(Id(*rows, row, "RightType", "RightID"));
        // A relationship to an object that was not exported is left out.
        if (newLeft == newIds_.end() || newRight == newIds_.end()) continue;
        try {
            // The relation goes by name and both ends by their new ids. One that the target
            // refuses is left out and the rest go on.
            target.Link(newLeft->second, rows->Value(row, "RelName"), newRight->second);
        } catch (const RepositoryError&) {
        }
    }
    return true;
}
