#pragma once
// The thin SQLite layer of the repository: prepared statements with bound
// values (never pasted), plain statements, and the error they throw.
#include "repository/Export.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace repository_sql {

// A database failure; `code` is SQLite's primary result code and `system`
// the system's error number under it when SQLite gave them (0 for a fault
// the repository found itself).
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
    DbError(const std::string& text, int sqliteCode, int systemError)
        : std::runtime_error(text), code(sqliteCode & 0xff), system(systemError) {}
    int code = 0;
    int system = 0;
};

// `text` followed by the system's reason for `systemError` (none for 0):
// SQLite's "disk I/O error" of a full disk then says "No space left on device".
inline std::string WithSystemReason(std::string text, int systemError) {
    if (systemError != 0) text += " (" + std::string(std::strerror(systemError)) + ")";
    return text;
}

// SQLite's failure `rc` on `db`, as it said it.
inline DbError SqliteError(sqlite3* db, const std::string& text, int rc) {
    return DbError(text, rc, sqlite3_system_errno(db));
}
inline DbError SqliteError(sqlite3* db) { return SqliteError(db, sqlite3_errmsg(db), sqlite3_errcode(db)); }

// One prepared statement; values are bound in order, never pasted.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw SqliteError(db);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(const std::string& text) {
        Check(sqlite3_bind_text(stmt_, ++bound_, text.data(), int(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Text that stays in place, unchanged, until the statement is reset:
    // bound without a copy.
    Statement& BindKept(std::string_view text) {
        Check(sqlite3_bind_text(stmt_, ++bound_, text.data(), int(text.size()), SQLITE_STATIC));
        return *this;
    }
    // Bytes that stay in place, unchanged, until the statement is reset.
    Statement& BindBlob(std::string_view bytes) {
        Check(sqlite3_bind_blob64(stmt_, ++bound_, bytes.data(), bytes.size(), SQLITE_STATIC));
        return *this;
    }
    Statement& Bind(long long number) {
        Check(sqlite3_bind_int64(stmt_, ++bound_, number));
        return *this;
    }
    Statement& Bind(double number) {
        Check(sqlite3_bind_double(stmt_, ++bound_, number));
        return *this;
    }
    // True while a row is there.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw SqliteError(db_);
        return false;
    }
    void Run() {
        Step();
        Reset();
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        bound_ = 0;
    }
    // Readies a statement whose every parameter will be bound again: the old
    // values are overwritten then, not cleared one by one now.
    void Rewind() {
        sqlite3_reset(stmt_);
        bound_ = 0;
    }
    // Runs a statement whose every parameter was bound, then rewinds it.
    void RunRebound() {
        Step();
        Rewind();
    }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    // The column's bytes, valid until the next step or reset.
    std::string_view Blob(int column) const {
        const void* bytes = sqlite3_column_blob(stmt_, column);
        return bytes ? std::string_view(static_cast<const char*>(bytes), std::size_t(sqlite3_column_bytes(stmt_, column)))
                     : std::string_view();
    }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    long long Number(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw SqliteError(db_);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int bound_ = 0;
};

inline void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message); rc != SQLITE_OK) {
        std::string text = message ? message : "unknown database error";
        sqlite3_free(message);
        throw SqliteError(db, text, rc);
    }
}

inline bool HasTable(sqlite3* db, const char* table) {
    Statement find(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    return find.Bind(std::string(table)).Step();
}

// Brings the database to the current schema: a new file is made, an older
// one upgraded in one transaction, a newer one refused. WAL mode and a busy
// timeout let a reader work while another process writes.
// A database with tables but none of ours is refused untouched.
void PrepareSchema(sqlite3* db);
// For a reader: refuses a schema newer than this program's.
void CheckSchemaVersion(sqlite3* db);

// The path SQLite opens for the database `path`, beside which it makes its
// "-journal", "-wal" and "-shm": links followed (also one whose target does
// not exist yet), its folder's real path; `path` when it cannot be resolved.
std::string PathSqliteOpens(const std::string& path);
// Whether this user may write the database at `path` and its folder (WAL
// writes its log and shared-memory files beside the database).
bool MayWrite(const std::string& path);
// Why the database file at `path` may not be opened: empty when it and the
// files SQLite keeps beside it ("-journal", "-wal", "-shm") are regular files
// or do not exist (a writer makes them); else the reason ("it is not a
// regular file", naming the file beside it). Checked before SQLite opens
// them, which would wait for ever on a FIFO's writer.
REPOSITORY_API std::string WorkspaceFileFault(const std::string& path);
// How long a connection waits for another's lock before "database is locked".
inline constexpr int kBusyTimeoutMs = 10000;
// Set on every connection before its first statement: the first read of the
// schema meets a verify's lock as well as any later one.
void SetBusyTimeout(sqlite3* db);
// Opens the database at `path` for reading only. In a folder the user may not
// write, SQLite cannot make the WAL's shared-memory file: the database is then
// read as immutable, which is sound while its log holds nothing unmerged
// (else it is refused). Null with `error` (the reason) when it cannot be read.
sqlite3* OpenForReading(const std::string& path, std::string& error);

// The owner key of what a user (not a verify) wrote.
inline constexpr const char* kUserOwner = "";

}  // namespace repository_sql
