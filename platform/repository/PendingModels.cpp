// The models committed with their sources' rows and put in place after.
#include "repository/PendingModels.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Files.h"
#include "repository/Sqlite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace repository_sql {

const char* const kPendingModelsTable = R"sql(
CREATE TABLE IF NOT EXISTS ZvtPendingModels(Source TEXT PRIMARY KEY, Model TEXT NOT NULL, Temporary TEXT NOT NULL);
)sql";

const char* const kRecordPendingModel =
    "INSERT OR REPLACE INTO ZvtPendingModels(Source, Model, Temporary) VALUES(?1, ?2, ?3)";

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

int OpenFolder(const std::string& path) { return open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The folders whose lock this process holds, and the workspaces it opened.
struct Watched {
    std::mutex lock;
    std::vector<std::string> held;
    std::vector<std::string> workspaces;
};
Watched& Watch() {
    static Watched* const watched = new Watched;  // the clean-up may run at exit
    return *watched;
}

struct PendingRow {
    std::string source, model, temporary;
};

bool HasPendingRows(sqlite3* db) {
    if (!HasTable(db, "ZvtPendingModels")) return false;
    Statement any(db, "SELECT 1 FROM ZvtPendingModels LIMIT 1");
    return any.Step();
}

std::vector<PendingRow> PendingRows(sqlite3* db) {
    std::vector<PendingRow> rows;
    if (!HasTable(db, "ZvtPendingModels")) return rows;
    Statement select(db, "SELECT Source, Model, Temporary FROM ZvtPendingModels ORDER BY Source");
    while (select.Step()) rows.push_back({select.Text(0), select.Text(1), select.Text(2)});
    return rows;
}

// A row's model split into the folder it is confined to (the workspace's
// folder or one above it) and its path from there ("Models/....tree");
// false for any other form.
bool ConfinedModel(const std::string& workspace, const std::string& model, std::string& root, std::string& target) {
    root = FolderOf(workspace);
    std::string_view rest = model;
    for (; rest.starts_with("../"); rest.remove_prefix(3)) root += "/..";
    std::string confined;
    if (!rest.starts_with("Models/") || !rest.ends_with(".tree") ||
        !ConfinePath(std::string(), String(std::string(rest)), confined) || confined != rest)
        return false;
    target = confined;
    return true;
}

// Does what the row asks; false when it must stay (it could not be done).
bool FinishRow(const std::string& workspace, const PendingRow& row) {
    std::string root, target, failure;
    if (!ConfinedModel(workspace, row.model, root, target)) return true;  // nothing this system makes
    if (row.temporary.empty()) return RemoveConfinedFile(root, target, failure);
    if (!IsTemporaryFileName(row.temporary)) return true;
    return PlaceTemporaryFile(root, target, row.temporary, failure) != PlaceResult::Failed;
}

void DeleteRows(sqlite3* db, const std::vector<std::string>& sources, const char* sql) {
    Statement statement(db, sql);
    for (const std::string& source : sources) {
        statement.BindKept(source);
        statement.Run();
    }
}

// Whether `name` is a temporary another process is about to rename (it
// holds the lock of a workspace this process opened) or a pending row of
// one names.
bool KeepNamedTemporary(const char* name) {
    std::vector<std::string> workspaces, held;
    {
        std::lock_guard<std::mutex> hold(Watch().lock);
        workspaces = Watch().workspaces;
        held = Watch().held;
    }
    for (const std::string& workspace : workspaces) {
        const std::string folder = FolderOf(workspace);
        if (std::find(held.begin(), held.end(), folder) == held.end()) {
            const int fd = OpenFolder(workspace);
            const bool busy = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (fd >= 0) close(fd);
            if (busy) return true;
        }
        std::string error;
        sqlite3* db = OpenForReading(workspace, error);
        if (!db) continue;
        bool named = false;
        try {
            if (HasTable(db, "ZvtPendingModels")) {
                Statement find(db, "SELECT 1 FROM ZvtPendingModels WHERE Temporary = ?1");
                named = find.Bind(std::string(name)).Step();
            }
        } catch (const DbError&) {
            named = true;  // unreadable now: kept for a later clean-up
        }
        sqlite3_close(db);
        if (named) return true;
    }
    return false;
}

}  // namespace

int HoldModelsLock(const std::string& path) {
    const int fd = OpenFolder(path);
    if (fd < 0) return fd;
    flock(fd, LOCK_SH);
    std::lock_guard<std::mutex> hold(Watch().lock);
    Watch().held.push_back(FolderOf(path));
    return fd;
}

void ReleaseModelsLock(int fd, const std::string& path) {
    if (fd < 0) return;
    close(fd);
    std::lock_guard<std::mutex> hold(Watch().lock);
    std::vector<std::string>& held = Watch().held;
    if (const auto at = std::find(held.begin(), held.end(), FolderOf(path)); at != held.end()) held.erase(at);
}

void FinishPendingModels(sqlite3* db, const std::string& path) {
    try {
        if (!HasPendingRows(db)) return;
    } catch (const DbError&) {
        return;
    }
    const int fd = OpenFolder(path);
    if (fd < 0) return;
    // A writer still at work finishes its own.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        try {
            std::vector<std::string> done;
            for (const PendingRow& row : PendingRows(db))
                if (FinishRow(path, row)) done.push_back(row.source);
            Exec(db, "BEGIN IMMEDIATE");
            try {
                DeleteRows(db, done, "DELETE FROM ZvtPendingModels WHERE Source = ?1");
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

void FinishPendingModelsIfAllowed(sqlite3* reader, const std::string& path) {
    try {
        if (!HasPendingRows(reader) || !MayWrite(path)) return;
    } catch (const DbError&) {
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        FinishPendingModels(db, path);
    }
    sqlite3_close(db);
}

void SettleModels(sqlite3* db, const std::vector<std::string>& placed, const std::vector<std::string>& lost) {
    Exec(db, "BEGIN IMMEDIATE");
    try {
        DeleteRows(db, placed, "DELETE FROM ZvtPendingModels WHERE Source = ?1");
        DeleteRows(db, lost, "UPDATE ZvtPendingModels SET Temporary = '' WHERE Source = ?1");
        Exec(db, "COMMIT");
    } catch (const DbError&) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string SourceOfPendingModel(sqlite3* db, const std::string& path, const std::string& model) {
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(fs::absolute(model, ec), ec);
    const fs::path folder = fs::absolute(FolderOf(path), ec);
    for (const PendingRow& row : PendingRows(db))
        if (fs::weakly_canonical(folder / row.model, ec) == wanted) return row.source;
    return {};
}

void WatchPendingModels(const std::string& path) {
    std::lock_guard<std::mutex> hold(Watch().lock);
    std::vector<std::string>& workspaces = Watch().workspaces;
    if (std::find(workspaces.begin(), workspaces.end(), path) == workspaces.end()) workspaces.push_back(path);
    KeepTemporaries(&KeepNamedTemporary);
}

}  // namespace repository_sql
