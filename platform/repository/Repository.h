#pragma once
// The workspace repository: one SQLite database file per workspace holding
// objects (ids "TYPE#n"), their attributes and metrics, and the relations
// between them, each record kept under the source whose verify wrote it.
// Every statement binds its values; nothing from the records is ever part
// of SQL text.
#include "repository/Export.h"
#include "repository/Model.h"
#include "repository/Records.h"
#include "repository/RepositoryError.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
class Checkpointer;
namespace repository_sql {
class Statement;
struct ModelIdentity;
}

struct RepositoryAttribute {
    std::string source, name, value;
    int type = 0;
};

struct RepositoryMetric {
    std::string source, name;
    double value = 0;
};

struct RepositoryObject {
    std::string id, type, name;
    std::vector<std::string> sources;
    std::vector<RepositoryAttribute> attributes;  // by source, then in order of first writing
    std::vector<RepositoryMetric> metrics;        // by source, then name
};

struct RepositoryRelation {
    std::string type, fromId, toId, source;
};

// The whole content, read at one moment.
struct RepositoryContent {
    std::vector<RepositoryObject> objects;  // by type, then id number
    std::vector<RepositoryRelation> relations;  // by type, ends, source
};


// The flow database's named cross-reference lists: each list's records in
// order, by list name.
using CrossReferenceLists = std::map<std::string, std::vector<std::string>>;

// A program that another source defines as well: each source's records stay
// apart, under the one PROGRAM object.
struct ProgramClash {
    std::string program, otherSource;
};

// A source's model written into a temporary file beside its place, to be
// renamed into place once the source's rows are committed: the rows name it
// (PendingModels.h) until Repository::SettleModels, so a process that ends
// between the two leaves the renaming to the next open.
struct PendingModel {
    std::string model;      // its path from the project folder ("Models/S.pli.tree")
    std::string temporary;  // its pending temporary's name beside it; empty: the model is to be removed
    long long size = -1;    // the model's size (-1: the source has none now)
    std::uint64_t hash = 0; // the hash its header holds
};

// A model of a group just committed (Repository::SettleModels): its source,
// path and temporary as pending, and what renames it into place.
struct ModelToSettle {
    std::string source, model, temporary;
    std::function<bool()> place;
    enum class Outcome { Placed, Superseded, Failed } outcome = Outcome::Failed;
};

// One source of a group written together (Repository::WritePrograms): its
// records (and its model, when given) in, the outcome out, as WriteProgram
// gives it.
struct ProgramWrite {
    const ProgramRecords* records = nullptr;
    bool written = false;
    std::string error;
    std::vector<ProgramClash> clashes;
    const PendingModel* model = nullptr;
};

class REPOSITORY_API Repository {
public:
    // For a process that writes many rows, called before its threads and its
    // first SQLite call: SQLite's allocator then keeps no statistics, whose
    // process-wide lock the writer otherwise takes at every allocation
    // (nothing here reads them). Called later, it changes nothing.
    static void SetUpProcess();

    enum class Access { Write, Read };
    // Opens the database file: for writing creates it and its tables when
    // missing; for reading creates and changes nothing. Null with `error` set
    // when it cannot be opened or its tables are not a repository's.
    // `project`: the project folder the command names (empty: none), in
    // which an ended run's pending models may be finished (PendingModels.h).
    static std::unique_ptr<Repository> Open(const std::string& path, const RepositoryModel& model, std::string& error,
                                            Access access = Access::Write, const std::string& project = {});
    ~Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    // Writes one source's records in one transaction, replacing whatever that
    // source wrote before; objects no source mentions any more are removed.
    // A record the model does not define, or any database failure, leaves the
    // repository as it was and returns false with `error` set. `clashes`
    // (when given) gets every program of the records that another source
    // defines as well.
    // `model` (when given) is recorded as pending in the same transaction.
    bool WriteProgram(const ProgramRecords& records, std::string& error, std::vector<ProgramClash>* clashes = nullptr,
                      const PendingModel* model = nullptr);
    // Writes several sources in one transaction (one commit, one wait for the
    // disk), in order. Should any of it fail (a source's records, the
    // commit), the whole transaction is undone and every source is written
    // again in a transaction of its own: the source at fault fails alone and
    // the others are written, each all or nothing, and each outcome is
    // WriteProgram's. A source counts as written only once the commit
    // holding it has returned.
    void WritePrograms(std::vector<ProgramWrite>& writes);
    // Groups are about to be written: their log's checkpoints move to a
    // thread of their own now, while the process has descriptors and threads
    // to spare (WritePrograms does it on its first call otherwise).
    void PrepareGroups();

    // Pending models (PendingModel, PendingModels.h): an open that may write
    // the workspace first puts in place those an ended process left. A
    // process that writes them holds the workspace's models lock from here
    // until it closes the repository, and records its project folder (its
    // path from the workspace's folder) and that a run is at work until
    // FinishModels: no other process's open touches its pending models or
    // its temporaries then. The tag of the workspace's pending temporaries
    // (OutputFile::Open), or empty.
    std::string HoldModels(const std::string& projectFromWorkspace);
    void FinishModels();
    // In one transaction, each model whose pending row is still this run's
    // is put in place (`place`; a removal is done here, confined to
    // `projectRoot`, the project folder, and only of the earlier model the
    // rows named) and its row dropped; Superseded: a later verify's row
    // replaced it. A model not placed marks its source as needing a verify.
    // False with `error` set when the rows cannot be written (they then stay
    // for the next open).
    bool SettleModels(std::vector<ModelToSettle>& models, const std::string& projectRoot, std::string& error);
    // Why the model `model` (its path from the project folder), read as
    // `bytes` (none: it is missing), may not be read beside this workspace's
    // rows (not yet in place, or not the model they describe), or empty when
    // it may.
    std::string ModelRefusal(const std::string& model, std::optional<std::string_view> bytes) const;
    // The model `model` (its path from the project folder), read as `read`
    // beside the rows, saved again by `save` (a rules run's marks; it gives
    // the identity of what it wrote) and recorded, only while no verify holds
    // the workspace and the rows still describe what was read: the reason it
    // was not saved, or empty. RepositoryError when the rows cannot be read.
    std::string SaveReadModel(const std::string& model, const repository_sql::ModelIdentity& read,
                              const std::function<bool(repository_sql::ModelIdentity&)>& save);

    // The content, read in one transaction; RepositoryError when it cannot be
    // read or is inconsistent.
    RepositoryContent Read() const;
    std::vector<RepositoryObject> Objects() const { return Read().objects; }
    // A plain text of the whole content, for people and tests: each object
    // with the sources that mention it, then its attributes and metrics set
    // by set, each set under the source that wrote it; then the relations.
    // Names, values and sources have quotes, backslashes and control
    // characters escaped, so no content can make a line of its own.
    std::string Describe() const;

    // Every stored cross-reference list; RepositoryError when they cannot be
    // read or a list has a gap. A workspace from before the lists has none.
    CrossReferenceLists ReadCrossReferenceLists() const;
    // Replaces, in one transaction, each stored list named in `lists` by its
    // records there; lists not named stay. A failure leaves them as they were
    // and returns false with `error` set.
    bool ReplaceCrossReferenceLists(const CrossReferenceLists& lists, std::string& error);

    // The cross-reference records of `source` by owner: the source's own
    // (verify's) first, then those of its rules runs ("SOURCE:MODE"), by
    // name. Empty for a source without any, and for a workspace from before
    // the cross-reference records. RepositoryError when they cannot be read.
    std::vector<std::pair<std::string, XrefRecords>> ReadXref(const std::string& source) const;

    // Structured look-ups for the rules runs; every value is bound, none is
    // part of SQL text. RepositoryError when the database cannot be read.
    // The first object of `type` (in creation order) whose attribute equals
    // `value` exactly; the attribute "Name" is the object's name.
    std::optional<std::string> FindObjectId(const std::string& type, const std::string& attribute,
                                            const std::string& value) const;
    // The objects at the far end of `relation` from `id`, following it from
    // its first end (`forward`) or back from its second, in creation order.
    std::vector<std::string> RelatedIds(const std::string& id, const std::string& relation, bool forward) const;
    // An attribute's value: the user's when set, else the one written last;
    // "Name" is the object's name. nullopt when unset.
    std::optional<std::string> AttributeValue(const std::string& id, const std::string& name) const;
    // The owners whose records mention the object (sources, their rules runs
    // "SOURCE:MODE", the user), in the order they first wrote it.
    std::vector<std::string> OwnersOf(const std::string& id) const;
    // The objects of `type` in creation order; with a folder id, only the
    // folder's members, in the order they were included.
    std::vector<std::string> ObjectIds(const std::string& type, const std::string& folderId) const;
    // The flow database that `owner` (a "SOURCE:gdf" rules run) wrote; false
    // when it wrote none, also for a workspace from before the flow tables.
    // RepositoryError when they cannot be read.
    bool ReadFlow(const std::string& owner, FlowRecords& flow) const;
    // Whether `owner` (a source, or a rules run's "SOURCE:MODE") wrote any
    // records: a run that found nothing to record still wrote its program's.
    bool HasRecordsOf(const std::string& owner) const;
    // The "IN" port values other programs' runs stored for the entry of
    // `program` (their calls of it), in the order they were written.
    std::vector<FlowPortValueRecord> ReadEntryPortValues(const std::string& program) const;

    // Tests: the write fails after this many rows (-1: never).
    void FailWriteAfterRows(int rows) { failAfterRows_ = rows; }
    // Tests: the commit of a group (WritePrograms) fails.
    void FailGroupCommit(bool fail) { failGroupCommit_ = fail; }
    // Tests: called inside a group's transaction once each source's records
    // are in it, with the source's place in the group (a test ends the
    // process there to show a group is seen whole or not at all).
    void AfterGroupSource(std::function<void(std::size_t)> hook) { afterGroupSource_ = std::move(hook); }

private:
    Repository(sqlite3* db, const std::string& path, const RepositoryModel& model);
    class Writer;
    struct PreparedStatements;
    struct WriteCache;
    // A write transaction: Begin (DbError when it cannot), Commit (DbError
    // when it fails), RollBack. What the writers keep beyond a source lives
    // as long as what it describes: the type counters for the transaction,
    // the known objects until a rollback, a dropped object or another
    // connection's commit.
    void Begin();
    void Commit();
    void RollBack();
    // One source's records into the open transaction; DbError on a failure.
    void WriteRecords(const ProgramRecords& records, std::vector<ProgramClash>* clashes);
    // The connection's statement of `sql`, prepared on its first use, reset.
    repository_sql::Statement& Prepared(const char* sql);
    // `pending` into the open transaction (PendingModels.h).
    void RecordPendingModel(const std::string& source, const PendingModel& pending);
    // Writes the group in one transaction; false when any of it failed
    // (nothing of the group is then written).
    bool WriteGroup(std::vector<ProgramWrite>& writes);

    sqlite3* db_;
    std::string path_;
    int modelsLock_ = -1;
    std::string runMark_;  // this run's mark in the workspace (HoldModels)
    RepositoryModel model_;
    int failAfterRows_ = -1;
    bool failGroupCommit_ = false;
    // Whether groups were written: their log is merged as far as it can be at the close.
    bool writingGroups_ = false;
    // The groups' log checkpointed beside the writer (WAL mode only).
    std::unique_ptr<Checkpointer> checkpointer_;
    std::function<void(std::size_t)> afterGroupSource_;
    // The writer's statements, prepared on first use and kept for the
    // connection's life (a verify writes many sources through one).
    std::unique_ptr<PreparedStatements> prepared_;
    std::unique_ptr<WriteCache> cache_;
};
