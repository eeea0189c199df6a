#pragma once
// The workspace repository: one SQLite database file per workspace holding
// objects (ids "TYPE#n"), their attributes and metrics, and the relations
// between them, each record kept under the source whose verify wrote it.
// Every statement binds its values; nothing from the records is ever part
// of SQL text.
#include "repository/Export.h"
#include "repository/Model.h"
#include "repository/Records.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

struct RepositoryAttribute {
    std::string source, name, value;
    int type = 0;
};

struct RepositoryObject {
    std::string id, type, name;
    std::vector<std::string> sources;
    std::vector<RepositoryAttribute> attributes;  // by source, then in order of first writing
    std::vector<std::pair<std::string, double>> metrics;
};

struct RepositoryRelation {
    std::string type, fromId, toId, source;
};

class REPOSITORY_API Repository {
public:
    // Opens (creating when missing) the database file; null with `error` set
    // when it cannot be opened or is not a repository.
    static std::unique_ptr<Repository> Open(const std::string& path, const RepositoryModel& model, std::string& error);
    ~Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    // Writes one source's records in one transaction, replacing whatever that
    // source wrote before; objects no source mentions any more are removed.
    // A record the model does not define, or any database failure, leaves the
    // repository as it was and returns false with `error` set.
    bool WriteProgram(const ProgramRecords& records, std::string& error);

    // Objects ordered by type, then id number; relations by type, ends, source.
    std::vector<RepositoryObject> Objects() const;
    std::vector<RepositoryRelation> Relations() const;
    // A plain text of the whole content, for people and tests.
    std::string Describe() const;

    // Tests: the write fails after this many rows (-1: never).
    void FailWriteAfterRows(int rows) { failAfterRows_ = rows; }

private:
    Repository(sqlite3* db, const RepositoryModel& model) : db_(db), model_(model) {}
    class Writer;

    sqlite3* db_;
    RepositoryModel model_;
    int failAfterRows_ = -1;
};
