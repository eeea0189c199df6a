// The repository's schema and its versions.
#include "repository/PendingModels.h"
#include "repository/Sqlite.h"
#include "repository/XrefStore.h"

#include "baselib/ConfinedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <limits>
#include <string>

namespace repository_sql {
namespace {

// Version 1: the verify records. Version 2: user ownership (the empty
// owner), project membership, derived files, creation order. Version 3: the
// flow database's named cross-reference lists, kept between rules runs.
// Version 4: the cross-reference records of each source. Version 5: the flow
// database of each source. Version 6: its execution paths and dependencies.
// Version 7: its port values. Version 8: the cross-reference records of a
// source in one stored record per owner in place of a row per record.
// Version 9: that record may be packed (zstd) behind a mark of its own; no
// table changes, and the plain records of version 8 read as they are, but a
// program that knows only the plain form refuses the workspace as newer
// rather than calling its records damaged.
// Version 10: the models a verify commits with their sources' rows and puts
// in place after the commit (ZvtPendingModels, PendingModels.h): a program
// that does not know them would read the earlier model beside the new rows,
// so it refuses the workspace as newer.
// Version 11: the identity of the model each source's rows describe
// (ZvtModels), the pending rows' models named from the project folder the
// workspace records (ZvtWorkspace) with their identity; a pending row of
// version 10 marks its source as needing a verify.
// Version 12: each pending row keeps the identity of the model in place when
// it was written (PriorSize, PriorHash), the only file its temporary may
// replace; a row of version 11 (prior unknown) places its temporary only
// where no file is, and a program that does not know them would replace any.
constexpr int kSchemaVersion = 12;

const char* const kVersion1 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtObjects(
  Id TEXT PRIMARY KEY, Type TEXT NOT NULL, Number INTEGER NOT NULL, Name TEXT NOT NULL,
  UNIQUE(Type, Name));
CREATE TABLE IF NOT EXISTS ZvtTypeCounters(Type TEXT PRIMARY KEY, Last INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ZvtObjectSources(
  ObjectId TEXT NOT NULL, Source TEXT NOT NULL, PRIMARY KEY(ObjectId, Source));
CREATE TABLE IF NOT EXISTS ZvtAttributes(
  ObjectId TEXT NOT NULL, Source TEXT NOT NULL, Name TEXT NOT NULL, Value TEXT NOT NULL,
  Type INTEGER NOT NULL, Position INTEGER NOT NULL, PRIMARY KEY(ObjectId, Source, Name));
CREATE TABLE IF NOT EXISTS ZvtMetrics(
  ObjectId TEXT NOT NULL, Source TEXT NOT NULL, Name TEXT NOT NULL, Value REAL NOT NULL,
  PRIMARY KEY(ObjectId, Source, Name));
CREATE TABLE IF NOT EXISTS ZvtRelations(
  Type TEXT NOT NULL, FromId TEXT NOT NULL, ToId TEXT NOT NULL, Source TEXT NOT NULL,
  PRIMARY KEY(Type, FromId, ToId, Source));
)sql";

const char* const kVersion2 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtFolderIncludes(
  FolderId TEXT NOT NULL, ObjectId TEXT NOT NULL, Position INTEGER NOT NULL,
  PRIMARY KEY(FolderId, ObjectId));
CREATE INDEX IF NOT EXISTS ZvxFolderIncludesObject ON ZvtFolderIncludes(ObjectId);
CREATE TABLE IF NOT EXISTS ZvtDerivedFiles(
  ObjectId TEXT NOT NULL, Kind TEXT NOT NULL, Path TEXT NOT NULL, PRIMARY KEY(ObjectId, Path));
CREATE INDEX IF NOT EXISTS ZvxRelationsTo ON ZvtRelations(ToId);
CREATE INDEX IF NOT EXISTS ZvxObjectsName ON ZvtObjects(Type, Name COLLATE NOCASE);
)sql";

const char* const kVersion3 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtCrossRefLists(
  Name TEXT NOT NULL, Position INTEGER NOT NULL, Record TEXT NOT NULL, PRIMARY KEY(Name, Position));
)sql";

// Version 4 kept each cross-reference record in a row of its own
// (ZvtXref*); version 8 holds a source's records as one stored record per
// owner (XrefStore.h), and moves an older workspace's rows into them.
const char* const kVersion8 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtXrefRecords(Source TEXT PRIMARY KEY, Records BLOB NOT NULL);
)sql";

// Rows of one source's flow database, in the order the export wrote them;
// nodes by cross-reference id as in the cross-reference tables.
const char* const kVersion5 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtFlowNodes(
  Source TEXT NOT NULL, Id INTEGER NOT NULL, Kind TEXT NOT NULL, Text TEXT NOT NULL, PRIMARY KEY(Source, Id));
CREATE TABLE IF NOT EXISTS ZvtFlowConstructs(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Node INTEGER NOT NULL, Name TEXT NOT NULL,
  Location INTEGER NOT NULL, Size INTEGER NOT NULL, Parent INTEGER NOT NULL, Number INTEGER NOT NULL,
  Several INTEGER NOT NULL, PRIMARY KEY(Source, Position));
CREATE TABLE IF NOT EXISTS ZvtFlowRelations(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Kind INTEGER NOT NULL, FromNode INTEGER NOT NULL,
  ToNode INTEGER NOT NULL, FromExpr INTEGER NOT NULL, ToExpr INTEGER NOT NULL, FromLocation INTEGER NOT NULL,
  FromSize INTEGER NOT NULL, ToLocation INTEGER NOT NULL, ToSize INTEGER NOT NULL, PRIMARY KEY(Source, Position));
CREATE TABLE IF NOT EXISTS ZvtFlowExtRelations(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Port INTEGER NOT NULL, Declaration INTEGER NOT NULL,
  Data INTEGER NOT NULL, Direction TEXT NOT NULL, Entity TEXT NOT NULL, PortKind TEXT NOT NULL,
  PortName TEXT NOT NULL, ArgPosition INTEGER NOT NULL, Program TEXT NOT NULL, Dynamic INTEGER NOT NULL,
  Location INTEGER NOT NULL, Size INTEGER NOT NULL, PRIMARY KEY(Source, Position));
)sql";

const char* const kVersion6 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtFlowControl(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Kind INTEGER NOT NULL, FromNode INTEGER NOT NULL,
  ToNode INTEGER NOT NULL, PRIMARY KEY(Source, Position));
CREATE TABLE IF NOT EXISTS ZvtFlowDependencies(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Type INTEGER NOT NULL, LeftNode INTEGER NOT NULL,
  RightNode INTEGER NOT NULL, LeftDeclaration INTEGER NOT NULL, RightDeclaration INTEGER NOT NULL,
  LeftLocation INTEGER NOT NULL, LeftSize INTEGER NOT NULL, RightLocation INTEGER NOT NULL,
  RightSize INTEGER NOT NULL, PRIMARY KEY(Source, Position));
CREATE TABLE IF NOT EXISTS ZvtFlowControlDeps(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Dependent INTEGER NOT NULL, Branch INTEGER NOT NULL,
  Condition INTEGER NOT NULL, PRIMARY KEY(Source, Position));
)sql";

const char* const kVersion7 = R"sql(
CREATE TABLE IF NOT EXISTS ZvtFlowPortValues(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, CallNode INTEGER NOT NULL, Value TEXT NOT NULL,
  ArgumentNode INTEGER NOT NULL, Direction TEXT NOT NULL, ArgIndex INTEGER NOT NULL, Kind TEXT NOT NULL,
  Third TEXT NOT NULL, Procedure TEXT NOT NULL, PRIMARY KEY(Source, Position));
)sql";

// A write replaces one source's rows: without these, each write would read
// the whole of every table it clears. Indexes change no reader, so a
// workspace of any version gets them when it is opened for writing. The
// attributes and metrics of a source are found through the objects it
// mentions (their keys start with the object and the source), so an index
// of their source, a third b-tree for every row written, is dropped.
const char* const kSourceIndexes = R"sql(
DROP INDEX IF EXISTS ZvxAttributesSource;
DROP INDEX IF EXISTS ZvxMetricsSource;
CREATE INDEX IF NOT EXISTS ZvxRelationsSource ON ZvtRelations(Source);
CREATE INDEX IF NOT EXISTS ZvxObjectSourcesSource ON ZvtObjectSources(Source);
)sql";

int UserVersion(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    version.Step();
    return int(version.Number(0));
}

bool HasTables(sqlite3* db) {
    Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    tables.Step();
    return tables.Number(0) > 0;
}

bool HasObjectsTable(sqlite3* db) {
    Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ZvtObjects'");
    tables.Step();
    return tables.Number(0) > 0;
}

void RefuseNewer(int version) {
    if (version > kSchemaVersion)
        throw DbError("it was made by a newer version of the program (schema " + std::to_string(version) +
                      "; this program reads up to " + std::to_string(kSchemaVersion) + ")");
}

}  // namespace

namespace {

// `path` as the path of a "file:" URI, every byte but the plain ones escaped.
std::string UriOf(const std::string& path, const char* query) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + query;
}

// Opens and reads the schema once: a connection that cannot use the WAL
// fails only at its first read. The SQLite result code of the failure.
int TryOpen(const std::string& uri, sqlite3*& db, std::string& error) {
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) SetBusyTimeout(db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return rc;
    error = db ? WithSystemReason(sqlite3_errmsg(db), sqlite3_system_errno(db)) : "out of memory";
    sqlite3_close(db);
    db = nullptr;
    return rc;
}

bool HasUnmergedLog(const std::string& path) {
    struct stat info;
    return stat((PathSqliteOpens(path) + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

bool MayWrite(const std::string& path) {
    const std::string folder = std::filesystem::path(PathSqliteOpens(path)).parent_path().string();
    return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 &&
           (access(path.c_str(), W_OK) == 0 || access(path.c_str(), F_OK) != 0);
}

namespace {
// How many links in a row SQLite follows at a path's last component.
constexpr int kMaxLinksFollowed = 100;
}  // namespace

std::string PathSqliteOpens(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path at = path;
    std::error_code error;
    for (int followed = 0; followed < kMaxLinksFollowed && fs::is_symlink(fs::symlink_status(at, error)); ++followed) {
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    const std::string folder = RealPath(at.has_parent_path() ? at.parent_path().string() : std::string("."));
    return folder.empty() ? path : (fs::path(folder) / at.filename()).string();
}

std::string WorkspaceFileFault(const std::string& path) {
    // A database is read a page at a time: its size needs no bound here.
    const auto fault = [](const std::string& file) {
        const InputResult checked = CheckInputFile(file, std::numeric_limits<std::size_t>::max());
        if (checked.fault == InputFault::None || checked.fault == InputFault::Missing) return std::string();
        return InputFaultReason(checked, 0);
    };
    if (std::string reason = fault(path); !reason.empty()) return reason;
    // SQLite opens these by name too, beside the file a link leads to: a hot
    // journal's check waits on a FIFO "-journal" for ever.
    const std::string opened = PathSqliteOpens(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string beside = opened + suffix;
        if (const std::string reason = fault(beside); !reason.empty())
            return "the file " + beside + " beside it cannot serve: " + reason;
    }
    return {};
}

void SetBusyTimeout(sqlite3* db) { sqlite3_busy_timeout(db, kBusyTimeoutMs); }

sqlite3* OpenForReading(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (error = WorkspaceFileFault(path); !error.empty()) return nullptr;
    const int rc = TryOpen(UriOf(path, "?mode=ro"), db, error);
    if (db) return db;
    const int primary = rc & 0xff;
    if (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) return nullptr;
    if (access(path.c_str(), R_OK) != 0) return nullptr;
    if (HasUnmergedLog(path)) {
        error = "its folder may not be written and its log " + path + "-wal holds changes not yet merged";
        return nullptr;
    }
    TryOpen(UriOf(path, "?immutable=1"), db, error);
    return db;
}

void CheckSchemaVersion(sqlite3* db) {
    RefuseNewer(UserVersion(db));
}

void PrepareSchema(sqlite3* db) {
    Exec(db, "PRAGMA foreign_keys = ON");
    Exec(db, "BEGIN IMMEDIATE");
    try {
        int version = UserVersion(db);
        RefuseNewer(version);
        if (HasTables(db) && !HasObjectsTable(db)) throw DbError("it holds tables of another kind");
        // A file from before the versions holds version 1's tables.
        if (version == 0 && HasTables(db)) version = 1;
        // Version 1's tables are made when missing also in a version 1 file
        // (a table it never used may not be there).
        if (version <= 1) Exec(db, kVersion1);
        if (version < 2) Exec(db, kVersion2);
        if (version < 3) Exec(db, kVersion3);
        if (version < 5) Exec(db, kVersion5);
        if (version < 6) Exec(db, kVersion6);
        if (version < 7) Exec(db, kVersion7);
        if (version < 8) {
            Exec(db, kVersion8);
            if (HasTable(db, "ZvtXrefEntities")) MoveXrefRowsIntoRecords(db);
        }
        if (version < 11) AddModelIdentities(db);
        else if (version < 12) AddPriorModels(db);
        Exec(db, kSourceIndexes);
        if (version < kSchemaVersion) Exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        Exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // WAL outside the transaction; a database on a file system without
    // shared memory stays in its journal mode.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

}  // namespace repository_sql
