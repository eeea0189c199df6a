// The models committed with their sources' rows, put in place after, and
// the identity that ties each to the rows that describe it.
#include "repository/PendingModels.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Files.h"
#include "baselib/SavedFileHeader.h"
#include "repository/Sqlite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_set>

namespace repository_sql {

const char* const kPendingModelsTable = R"sql(
CREATE TABLE IF NOT EXISTS ZvtPendingModels(
  Source TEXT PRIMARY KEY, Model TEXT NOT NULL, Temporary TEXT NOT NULL, Size INTEGER NOT NULL, Hash INTEGER NOT NULL,
  PriorSize INTEGER NOT NULL DEFAULT -2, PriorHash INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS ZvtModels(
  Model TEXT PRIMARY KEY, Source TEXT NOT NULL, Size INTEGER NOT NULL, Hash INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ZvtWorkspace(Key TEXT PRIMARY KEY, Value TEXT NOT NULL);
)sql";

// The model in place before the row (what its temporary may replace), read
// before the new identity is recorded: the prior model of a row this one
// supersedes (whose temporary was never put in place), else the one the rows
// describe.
#define ZV_PRIOR_MODEL(column, none)                                                            \
    "coalesce((SELECT Prior" column " FROM ZvtPendingModels WHERE Source = ?1 AND Model = ?2), " \
    "(SELECT " column " FROM ZvtModels WHERE Model = ?2), " none ")"
const char* const kRecordPendingModel =
    "INSERT OR REPLACE INTO ZvtPendingModels(Source, Model, Temporary, Size, Hash, PriorSize, PriorHash) "
    "VALUES(?1, ?2, ?3, ?4, ?5, " ZV_PRIOR_MODEL("Size", "-1") ", " ZV_PRIOR_MODEL("Hash", "0") ")";
// The earlier model's identity names what may be removed.
const char* const kRecordModelRemoval =
    "INSERT OR REPLACE INTO ZvtPendingModels(Source, Model, Temporary, Size, Hash, PriorSize, PriorHash) "
    "SELECT ?1, ?2, '', PriorSize, PriorHash, PriorSize, PriorHash FROM (SELECT " ZV_PRIOR_MODEL("Size", "-1")
    " AS PriorSize, " ZV_PRIOR_MODEL("Hash", "0") " AS PriorHash)";
#undef ZV_PRIOR_MODEL
const char* const kRecordModelIdentity =
    "INSERT OR REPLACE INTO ZvtModels(Model, Source, Size, Hash) VALUES(?2, ?1, ?3, ?4)";

namespace {

namespace fs = std::filesystem;

using saved_file::kHashAt;
// The letters or digits that start the names of a workspace's pending
// temporaries (six of the twelve random ones).
constexpr std::size_t kTagLength = 6;

const char* const kMarkNeedsVerify =
    "INSERT OR REPLACE INTO ZvtModels(Model, Source, Size, Hash) VALUES(?1, ?2, -2, 0)";

std::string FolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// The folder SQLite keeps the workspace's files in, whatever link it was named through.
int OpenFolder(const std::string& path) {
    return open(FolderOf(PathSqliteOpens(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

struct PendingRow {
    std::string source, model, temporary;
    ModelIdentity identity;
    ModelIdentity prior;  // the model its temporary may replace
};

bool HasRows(sqlite3* db, const char* table, const char* sql) {
    if (!HasTable(db, table)) return false;
    Statement any(db, sql);
    return any.Step();
}

bool HasRunMark(sqlite3* db) {
    return HasRows(db, "ZvtWorkspace", "SELECT 1 FROM ZvtWorkspace WHERE Key LIKE 'Running%'");
}

std::vector<PendingRow> PendingRows(sqlite3* db) {
    std::vector<PendingRow> rows;
    if (!HasTable(db, "ZvtPendingModels")) return rows;
    Statement select(db, "SELECT Source, Model, Temporary, Size, Hash, PriorSize, PriorHash FROM ZvtPendingModels "
                         "ORDER BY Source");
    while (select.Step())
        rows.push_back({select.Text(0), select.Text(1), select.Text(2),
                        {select.Number(3), std::uint64_t(select.Number(4))},
                        {select.Number(5), std::uint64_t(select.Number(6))}});
    return rows;
}

// Whether `model` is a model's path from the project folder: "Models/", a
// confined name (no "..", not absolute) ending ".tree".
bool IsModelPath(const std::string& model) {
    std::string confined;
    return model.starts_with("Models/") && model.ends_with(".tree") &&
           ConfinePath(std::string(), String(model), confined) && confined == model &&
           model.find("/../") == std::string::npos;
}

// Whether `project` is a recorded path from the workspace's folder to its
// project, which verify requires to hold the workspace: "." or ".." parts.
bool IsProjectPath(const std::string& project) {
    if (project == ".") return true;
    std::string_view rest = project;
    for (; rest.starts_with("../"); rest.remove_prefix(3)) {}
    return rest == "..";
}

std::string WorkspaceValue(sqlite3* db, const char* key) {
    if (!HasTable(db, "ZvtWorkspace")) return {};
    Statement select(db, "SELECT Value FROM ZvtWorkspace WHERE Key = ?1");
    return select.Bind(std::string(key)).Step() ? select.Text(0) : std::string();
}

// Whether the workspace file `path` is not the one its tag was recorded for
// (a copy, or the workspace restored from a copy): an open that may write
// records it, and a restored one removes the temporaries the file it
// replaced left.
bool TagFileChanged(sqlite3* db, const std::string& path) {
    const std::string owner = WorkspaceValue(db, "TagFile");
    return !owner.empty() && owner != FileIdentityText(path);
}

// Rows to finish, a run that may have left temporaries behind, or a
// workspace file that is not the one its tag belongs to.
bool HasWorkLeft(sqlite3* db, const std::string& path) {
    return HasRows(db, "ZvtPendingModels", "SELECT 1 FROM ZvtPendingModels LIMIT 1") || HasRunMark(db) ||
           TagFileChanged(db, path);
}

// The folder of the workspace's real path (links resolved), or empty.
std::string WorkspaceFolder(const std::string& workspace) {
    const std::string real = RealPath(workspace);
    return real.empty() ? real : FolderOf(real);
}

// The project folder the workspace's rows may act in, from what the user
// gave, or empty (nothing is then done outside the workspace's own rows).
// The workspace records it as a path from its folder; it is taken only when
// it is the folder of the workspace's real path, or lies in the project
// folder the command names (`project`), or is the folder verify found there
// (its device and inode). A row never widens it.
std::string ProjectRoot(sqlite3* db, const std::string& workspace, const std::string& project) {
    const std::string recorded = WorkspaceValue(db, "Project");
    const std::string folder = WorkspaceFolder(workspace);
    if (!IsProjectPath(recorded) || folder.empty()) return {};
    const std::string root = RealPath(folder + "/" + recorded);
    if (root.empty()) return {};
    if (root == folder) return root;
    if (const std::string given = project.empty() ? std::string() : RealPath(project);
        !given.empty() && PathInside(given, root))
        return root;
    const std::string id = WorkspaceValue(db, "ProjectFolder");
    return !id.empty() && id == FileIdentityText(root) ? root : std::string();
}

enum class RowEnd { Done, NeedsVerify };

// Does what the row asks, confined to the project folder `root` (empty:
// unknown, nothing is done) and only to files of the row's identity: a
// temporary of the workspace's tag `tag` whose writer has ended, put over no
// file or over the model in place when the row was written (or one of its
// own identity).
RowEnd FinishRow(const std::string& root, const PendingRow& row, std::string_view tag) {
    if (root.empty() || !IsModelPath(row.model)) return RowEnd::NeedsVerify;
    const ConfinedFileCheck check = [&row](int fd) { return FileHasIdentity(fd, row.identity); };
    std::string failure;
    if (row.temporary.empty()) {
        // Not the earlier model of these rows (another's, a user's file): it stays.
        if (row.identity.size >= 0) RemoveConfinedFile(root, row.model, failure, check);
        return RowEnd::Done;
    }
    if (!IsPendingFileName(row.temporary)) return RowEnd::NeedsVerify;
    const ConfinedFileCheck replaceable = [&row](int fd) {
        return FileHasIdentity(fd, row.prior) || FileHasIdentity(fd, row.identity);
    };
    // Another tag's temporary (another workspace's, or a crafted row's) is never taken.
    const PlaceResult placed = IsPendingFileOfTag(row.temporary, tag)
                                   ? PlaceTemporaryFile(root, row.model, row.temporary, failure, check, replaceable)
                                   : PlaceResult::NoTemporary;
    switch (placed) {
    case PlaceResult::Placed: return RowEnd::Done;
    case PlaceResult::NoTemporary:
        // Renamed already only when the model in place is the one named.
        return InspectConfinedFile(root, row.model, check) == ConfinedFileState::Passes ? RowEnd::Done
                                                                                         : RowEnd::NeedsVerify;
    case PlaceResult::Failed: break;
    }
    return RowEnd::NeedsVerify;
}

void MarkNeedsVerify(sqlite3* db, const std::string& source, const std::string& model) {
    Statement mark(db, kMarkNeedsVerify);
    mark.Bind(model).Bind(source).Run();
}

bool IsTag(const std::string& tag) { return tag.size() == kTagLength && AreRandomLetters(tag); }

void SetWorkspaceValue(sqlite3* db, const char* key, const std::string& value) {
    Statement record(db, "INSERT OR REPLACE INTO ZvtWorkspace(Key, Value) VALUES(?1, ?2)");
    record.Bind(std::string(key)).Bind(value).Run();
}

// The tag of the pending temporaries of the workspace file `workspace`
// (written in the open transaction), or empty. A tag belongs to one file (its
// device and inode, "TagFile") at one place (its real path, "TagPath"): a
// copy of the workspace elsewhere (`cp A.db B.db`) gets a tag of its own
// here, on its first open that may write, so it never takes the original's
// temporaries for its own; a copy put in the original's place (a restore)
// is that workspace again and keeps its tag, so the temporaries a killed run
// of the file it replaced left are removed. A workspace that recorded no file
// yet keeps its tag.
std::string OwnTag(sqlite3* db, const std::string& workspace) {
    const std::string file = FileIdentityText(workspace);
    const std::string place = RealPath(workspace);
    if (file.empty() || place.empty()) return {};
    const std::string tag = WorkspaceValue(db, "Tag");
    const std::string owner = WorkspaceValue(db, "TagFile");
    const std::string ownerPlace = WorkspaceValue(db, "TagPath");
    if (IsTag(tag) && owner == file && ownerPlace == place) return tag;
    const bool same = IsTag(tag) && (owner.empty() || owner == file || ownerPlace == place);
    const std::string own = same ? tag : RandomLetters(kTagLength);
    SetWorkspaceValue(db, "Tag", own);
    SetWorkspaceValue(db, "TagFile", file);
    SetWorkspaceValue(db, "TagPath", place);
    return own;
}

// The rows finished (or dropped) and the killed runs' temporaries removed
// (those no row names now that every row is done), in the open transaction.
void FinishRows(sqlite3* db, const std::string& workspace, const std::string& project) {
    const std::string root = ProjectRoot(db, workspace, project);
    const std::string tag = OwnTag(db, workspace);
    Statement drop(db, "DELETE FROM ZvtPendingModels WHERE Source = ?1");
    // One row acts on a model: another naming it (a crafted table) would only read it again.
    std::unordered_set<std::string> actedOn;
    for (const PendingRow& row : PendingRows(db)) {
        if (!actedOn.insert(row.model).second || FinishRow(root, row, tag) == RowEnd::NeedsVerify)
            MarkNeedsVerify(db, row.source, row.model);
        drop.Bind(row.source).Run();
    }
    // No writer holds the lock: every run's mark is an ended run's.
    if (!root.empty()) RemoveStaleTemporariesUnder(root, "Models", tag);
    Exec(db, "DELETE FROM ZvtWorkspace WHERE Key LIKE 'Running%'");
}

}  // namespace

ModelIdentity IdentityOfModel(std::string_view bytes) {
    ModelIdentity identity{(long long)bytes.size(), 0};
    if (bytes.size() >= kHashAt + sizeof identity.hash) std::memcpy(&identity.hash, bytes.data() + kHashAt, sizeof identity.hash);
    return identity;
}

bool FileHasIdentity(int fd, const ModelIdentity& identity) {
    struct stat info;
    std::uint64_t hash = 0;
    return identity.size >= 0 && fstat(fd, &info) == 0 && info.st_size == identity.size &&
           saved_file::FileIsWhole(fd, hash) && hash == identity.hash;
}

void AddModelIdentities(sqlite3* db) {
    std::vector<std::pair<std::string, std::string>> pending;  // source, model from the workspace's folder
    if (HasTable(db, "ZvtPendingModels")) {
        Statement select(db, "SELECT Source, Model FROM ZvtPendingModels");
        while (select.Step()) pending.emplace_back(select.Text(0), select.Text(1));
        Exec(db, "DROP TABLE ZvtPendingModels");
    }
    Exec(db, kPendingModelsTable);
    for (auto& [source, model] : pending) {
        std::string_view fromProject = model;
        while (fromProject.starts_with("../")) fromProject.remove_prefix(3);
        MarkNeedsVerify(db, source, std::string(fromProject));
    }
}

void AddPriorModels(sqlite3* db) {
    Exec(db, "ALTER TABLE ZvtPendingModels ADD COLUMN PriorSize INTEGER NOT NULL DEFAULT -2;"
             "ALTER TABLE ZvtPendingModels ADD COLUMN PriorHash INTEGER NOT NULL DEFAULT 0");
}

std::string StartRun(sqlite3* db, const std::string& path, const std::string& projectFromWorkspace, std::string& mark) {
    const std::string folder = WorkspaceFolder(path);
    SetWorkspaceValue(db, "Project", projectFromWorkspace);
    SetWorkspaceValue(db, "ProjectFolder", folder.empty() ? folder : FileIdentityText(folder + "/" + projectFromWorkspace));
    mark = "Running " + RandomLetters(kTagLength);
    SetWorkspaceValue(db, mark.c_str(), "1");
    return OwnTag(db, path);
}

void FinishRun(sqlite3* db, const std::string& mark) {
    Statement drop(db, "DELETE FROM ZvtWorkspace WHERE Key = ?1");
    drop.Bind(mark).Run();
}

int HoldModelsLock(const std::string& path) {
    const int fd = OpenFolder(path);
    if (fd >= 0) flock(fd, LOCK_SH);
    return fd;
}

void ReleaseModelsLock(int fd) {
    if (fd >= 0) close(fd);
}

bool ModelsBusy(const std::string& path) {
    const int fd = OpenFolder(path);
    const bool busy = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) close(fd);
    return busy;
}

void FinishPendingModels(sqlite3* db, const std::string& path, const std::string& project) {
    try {
        if (!HasWorkLeft(db, path)) return;
    } catch (const DbError&) {
        return;
    }
    const int fd = OpenFolder(path);
    if (fd < 0) return;
    // A writer still at work finishes its own.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        try {
            Exec(db, "BEGIN IMMEDIATE");
            try {
                FinishRows(db, path, project);
                Exec(db, "COMMIT");
            } catch (const DbError&) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        } catch (const DbError&) {
            // The rows stay: a reader refuses their models, a later open finishes them.
        }
    }
    close(fd);
}

void FinishPendingModelsIfAllowed(sqlite3* reader, const std::string& path, const std::string& project) {
    try {
        if (!HasWorkLeft(reader, path) || !MayWrite(path)) return;
    } catch (const DbError&) {
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        SetBusyTimeout(db);
        FinishPendingModels(db, path, project);
    }
    sqlite3_close(db);
}

void SettleModels(sqlite3* db, const std::string& projectRoot, std::vector<ModelToSettle>& models,
                  const PreparedStatements& prepared) {
    using Outcome = ModelToSettle::Outcome;
    Exec(db, "BEGIN IMMEDIATE");
    try {
        Statement& take = prepared("DELETE FROM ZvtPendingModels WHERE Source = ?1 AND Temporary = ?2");
        Statement& removal = prepared("SELECT Model, Size, Hash FROM ZvtPendingModels WHERE Source = ?1 AND Temporary = ''");
        for (ModelToSettle& settled : models) {
            if (settled.temporary.empty()) {
                // One path for every removal: confined, and only of the file the rows named.
                removal.BindKept(settled.source);
                const bool ours = removal.Step();
                const PendingRow row{settled.source, ours ? removal.Text(0) : std::string(), {},
                                     {ours ? removal.Number(1) : kNoModel, std::uint64_t(ours ? removal.Number(2) : 0)},
                                     {}};
                removal.Reset();
                if (ours) FinishRow(projectRoot, row, {});
            }
            take.BindKept(settled.source).BindKept(settled.temporary).Step();
            take.Reset();
            if (sqlite3_changes(db) == 0) settled.outcome = Outcome::Superseded;  // a later run's row stands
            else if (settled.temporary.empty() || settled.place()) settled.outcome = Outcome::Placed;
            else MarkNeedsVerify(db, settled.source, settled.model);
        }
        Exec(db, "COMMIT");
    } catch (const DbError&) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

namespace {

// Whether a verify of this workspace is at work: one has marked its run in
// the workspace and a writer holds the lock of the workspace's folder (which
// the verifies of the other workspaces in that folder share).
bool VerifyAtWork(sqlite3* db, const std::string& path) { return HasRunMark(db) && ModelsBusy(path); }

// Why a reader of the pending model `model` must wait or verify again, or
// empty when no row names it as pending.
std::string PendingRefusal(sqlite3* db, const std::string& path, const std::string& model) {
    Statement pending(db, "SELECT Source FROM ZvtPendingModels WHERE Model = ?1");
    if (!pending.Bind(model).Step()) return {};
    const std::string source = pending.Text(0);
    if (VerifyAtWork(db, path))
        return "a verify of the workspace is at work and has not yet put the model of " + source +
               " in place; read it once the verify has ended";
    return "the workspace holds newer records of " + source +
           " than this model (a verify ended before putting it in place); open the workspace where it may be "
           "written, or verify " + source + " again";
}

// The source and identity the rows record for `model`; false when they keep none.
bool DescribedModel(sqlite3* db, const std::string& model, std::string& source, ModelIdentity& identity) {
    Statement select(db, "SELECT Source, Size, Hash FROM ZvtModels WHERE Model = ?1");
    if (!select.Bind(model).Step()) return false;
    source = select.Text(0);
    identity = {select.Number(1), std::uint64_t(select.Number(2))};
    return true;
}

}  // namespace

std::string ModelRefusal(sqlite3* db, const std::string& path, const std::string& model,
                         std::optional<std::string_view> bytes) {
    if (!HasTable(db, "ZvtModels")) return {};
    if (std::string waiting = PendingRefusal(db, path, model); !waiting.empty()) return waiting;
    if (!bytes) return {};  // the reader says it is missing
    std::string source;
    ModelIdentity described;
    if (!DescribedModel(db, model, source, described)) return {};  // verified before identities were kept
    const std::string again = "; verify " + source + " again into this workspace";
    if (described.size == kNeedsVerify)
        return "it may not be the model the workspace's rows of " + source +
               " describe (a verify ended before putting it in place)" + again;
    if (IdentityOfModel(*bytes) == described) return {};
    if (described.size == kNoModel) return "the workspace's rows of " + source + " describe no model" + again;
    return "it is not the model the workspace's rows of " + source +
           " describe (a verify of another workspace of the project, or a later one, wrote it)" + again;
}

std::string SaveReadModel(sqlite3* db, const std::string& path, const std::string& model, const ModelIdentity& read,
                          const std::function<bool(ModelIdentity&)>& save) {
    Exec(db, "BEGIN IMMEDIATE");
    try {
        std::string refusal;
        std::string source;
        ModelIdentity described;
        if (VerifyAtWork(db, path))
            refusal = "a verify of the workspace is at work";
        else if (!PendingRefusal(db, path, model).empty())
            refusal = "the workspace holds newer records of the model's source than the model (a verify ended before "
                      "putting it in place)";
        else if (DescribedModel(db, model, source, described) && described != read)
            refusal = "a verify wrote the workspace's rows of " + source + " since the model was read";
        ModelIdentity saved;
        if (refusal.empty() && save(saved)) {
            Statement update(db, "UPDATE ZvtModels SET Size = ?2, Hash = ?3 WHERE Model = ?1 AND Size >= 0");
            update.Bind(model).Bind(saved.size).Bind((long long)saved.hash).Run();
        }
        Exec(db, "COMMIT");
        return refusal;
    } catch (const DbError&) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace repository_sql
