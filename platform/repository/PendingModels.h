#pragma once
// The models a verify commits with their sources' rows, and what a model
// must be to belong to them.
//
// A model file is shared by every workspace of its project folder
// (Models/NAME.tree), rows are a workspace's own: so each workspace records,
// with a source's rows, the identity of the model they describe (its size and
// the hash its header holds, ZvtModels) and every reader checks the file
// against it. A verify of another workspace, or a second verify of this one,
// may replace the file; a reader then refuses it ("verify S again") rather
// than read another run's model beside these rows.
//
// A worker's model is written into a temporary file beside its place, which
// its writer keeps locked, and renamed to the pending form (which no
// clean-up removes) before the group's commit; the commit holds, with the
// rows, a row of ZvtPendingModels naming it with its identity. After the
// commit the writer, in one transaction, drops each row that is still its
// own (a later verify of the same workspace may have replaced it: its model
// then wins) and renames the temporary into place. A process that ends
// between the two leaves rows that name what is still to be done: the next
// open that may write the workspace does it before anything reads a model.
//
// What a row names is from a file and so confined: the model's path is from
// the project folder verify recorded (ZvtWorkspace, "Project", the path from
// the workspace's folder), taken only where what the user gave establishes
// it (the workspace's real folder, the command's project folder, or the
// folder verify found there by device and inode), "Models/" and a name
// ending ".tree" with no ".." in it, every folder walked without a link
// leading out; the temporary is a pending temporary's name; a file is
// renamed or removed only when it is a whole saved model of the row's
// identity (its body hashed again). A row of any other form is dropped and
// touches nothing (its source then needs a verify).
//
// A process writing such models holds a shared lock on the workspace's
// folder (flock: SQLite's own locks on the database are POSIX locks, which a
// close of another descriptor of the file would drop). Another process's
// open finishes the rows, and removes the temporaries a killed run left in
// Models/ (stale ones, and pending ones of the workspace's tag no row names
// once the rows are done), only with the lock held exclusively. Each run
// keeps its own mark, and the tag is the workspace file's own (a copy makes
// its own), so neither another run's end nor a copy's open loses what a
// killed run left.
#include "repository/Repository.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace repository_sql {

class Statement;

extern const char* const kPendingModelsTable;

// A model's identity: its size and its header's hash. `size` below 0: the
// rows describe no model (kNoModel) or must be verified again (kNeedsVerify).
struct ModelIdentity {
    long long size = -1;
    std::uint64_t hash = 0;
    bool operator==(const ModelIdentity&) const = default;
};
constexpr long long kNoModel = -1;
constexpr long long kNeedsVerify = -2;

// The identity of a model's saved bytes (size and the hash in its header).
REPOSITORY_API ModelIdentity IdentityOfModel(std::string_view bytes);
// Whether the file open at `fd` is the model of `identity`: of its size, a
// whole saved file (its body hashes to its header's hash, read again to its
// end) whose header holds the hash.
bool FileHasIdentity(int fd, const ModelIdentity& identity);

// Moves a workspace of schema 10 or older to the tables of these models: a
// pending row of the old form marks its source as needing a verify.
void AddModelIdentities(sqlite3* db);
// Moves a workspace of schema 11 to pending rows that keep the model in place
// when they were written (unknown for its rows: they replace no file).
void AddPriorModels(sqlite3* db);

// Statements of the open transaction that record a source's model (?1),
// its path from the project folder (?2): its row pending, naming its
// temporary (?3) and its identity (?4, ?5); the row that asks for the
// earlier model's removal (the source has none now: before the identity is
// recorded); the identity its rows now describe (?3, ?4; size -1: none).
extern const char* const kRecordPendingModel;
extern const char* const kRecordModelRemoval;
extern const char* const kRecordModelIdentity;
// Records, for the workspace `path`, the project folder's path from the
// workspace's folder with the folder's device and inode, and that this run
// is at work (its own mark, `mark`, until FinishRun: a run that ends leaves
// another's mark standing); the tag that starts the names of the
// workspace's pending temporaries (made on the first run of this workspace
// file), by which the clean-up after a killed run knows its own (empty when
// unknown).
std::string StartRun(sqlite3* db, const std::string& path, const std::string& projectFromWorkspace, std::string& mark);
void FinishRun(sqlite3* db, const std::string& mark);

// Holds the lock of the workspace `path` for a process that writes models,
// shared, until the descriptor is closed; -1 when the folder cannot be opened.
int HoldModelsLock(const std::string& path);
void ReleaseModelsLock(int fd);
// Whether another process holds that lock now (a verify at work).
bool ModelsBusy(const std::string& path);

// Finishes what an ended run left in the workspace `path` on `db` (open
// for writing) when no writer holds the lock: the pending rows, the stale
// temporaries of Models/. Only in the project folder the workspace records
// where it is the folder of the workspace's real path, lies in `project`
// (the command's project folder, when it names one) or is the folder
// verify recorded; rows are dropped otherwise, touching nothing.
void FinishPendingModels(sqlite3* db, const std::string& path, const std::string& project);
// For an open for reading: the same through a connection of its own when
// there is anything to finish and this user may write the workspace.
void FinishPendingModelsIfAllowed(sqlite3* reader, const std::string& path, const std::string& project);

// In one transaction: each model whose row is still this run's is put in
// place (or its earlier model removed) and its row dropped; a model that
// could not be placed marks its source as needing a verify. `projectRoot`:
// the project folder.
// `prepared`: the connection's statement of a text, prepared once and reset.
using PreparedStatements = std::function<Statement&(const char* sql)>;
void SettleModels(sqlite3* db, const std::string& projectRoot, std::vector<ModelToSettle>& models,
                  const PreparedStatements& prepared);

// The model `model`, read as `read` beside the rows, saved again by `save`
// (which gives the identity of what it wrote) and recorded, in one
// transaction: only while no verify holds the workspace or has a row of it
// pending, and the rows still describe what was read (a verify committed
// since has replaced them). The reason it was not saved, or empty.
std::string SaveReadModel(sqlite3* db, const std::string& path, const std::string& model, const ModelIdentity& read,
                          const std::function<bool(ModelIdentity&)>& save);

// Why the model `model` (its path from the project folder), whose bytes a
// reader holds (`bytes`, the one read it decodes; none: it is missing), may
// not be read beside the workspace's rows, or empty when it may.
std::string ModelRefusal(sqlite3* db, const std::string& path, const std::string& model,
                         std::optional<std::string_view> bytes);

}  // namespace repository_sql
