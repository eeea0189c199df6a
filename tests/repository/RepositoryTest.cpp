// The workspace repository: one source's records per transaction, replaced on
// re-verify, checked against the shipped model, values always bound.
#include "repository/Repository.h"
#include "repository/PendingModels.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/SavedFileHeader.h"

#include "support/MemoryBudget.h"
#include "support/ProcessTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        char pattern[] = "/tmp/zvrepo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        repository = Repository::Open((folder / "workspace.db").string(), model, error);
        ASSERT_TRUE(repository) << error;
    }
    void TearDown() override {
        repository.reset();
        std::filesystem::remove_all(folder);
    }

    // A source defining `program`, which reads `file` and calls `callee`.
    static ProgramRecords Source(const std::string& source, const std::string& program, const std::string& file,
                                 const std::string& callee) {
        ProgramRecords r;
        r.source = source;
        r.entities.push_back({"VAZ", source, {{"ParseStatus", "1", 1}, {"IncludeStatementsNum", "0", 1}}, {}});
        r.entities.push_back({"PROGRAM", program, {{"StatementsNum", "4", 1}, {"MainProgram", "true", 3}}, {{"CyclomaticComplexity", 2}}});
        r.entities.push_back({"DATAPORT", program + "." + file, {{"Direction", "IN", 0}, {"Direction", "INOUT", 0}}, {}});
        r.relations.push_back({"VAZ", source, "PROGRAM", program, "DefinesProgram"});
        r.relations.push_back({"PROGRAM", program, "DATAPORT", program + "." + file, "ReadsDataPort"});
        r.relations.push_back({"PROGRAM", program, "PROGRAMENTRY", callee, "Calls"});
        return r;
    }

    // Writes `records` under `source` as a worker hands them over (their
    // cross-reference record packed).
    void WriteHandedOver(const ProgramRecords& records, const char* source) {
        ProgramRecords handedOver;
        std::string error;
        ASSERT_TRUE(DecodeRecords(EncodeRecords(records), handedOver, error, XrefForm::Stored)) << error;
        handedOver.source = source;
        Write(handedOver);
    }
    void Write(const ProgramRecords& records) {
        std::string error;
        ASSERT_TRUE(repository->WriteProgram(records, error)) << error;
    }

    RepositoryModel model;
    std::filesystem::path folder;
    std::unique_ptr<Repository> repository;
};

TEST_F(RepositoryTest, ObjectsAttributesAndRelationsAreWritten) {
    Write(Source("A.pli", "A", "IN", "B"));
    EXPECT_EQ(repository->Describe(),
              "object DATAPORT#1 \"A.IN\" [A.pli]\n"
              "  from [A.pli]\n"
              "    Direction = \"INOUT\" (text)\n"
              "object PROGRAM#1 \"A\" [A.pli]\n"
              "  from [A.pli]\n"
              "    StatementsNum = \"4\" (integer)\n"
              "    MainProgram = \"true\" (boolean)\n"
              "    metric CyclomaticComplexity = 2\n"
              "object PROGRAMENTRY#1 \"B\" [A.pli]\n"
              "object VAZ#1 \"A.pli\" [A.pli]\n"
              "  from [A.pli]\n"
              "    ParseStatus = \"1\" (integer)\n"
              "    IncludeStatementsNum = \"0\" (integer)\n"
              "relation Calls PROGRAM#1 \"A\" -> PROGRAMENTRY#1 \"B\" [A.pli]\n"
              "relation DefinesProgram VAZ#1 \"A.pli\" -> PROGRAM#1 \"A\" [A.pli]\n"
              "relation ReadsDataPort PROGRAM#1 \"A\" -> DATAPORT#1 \"A.IN\" [A.pli]\n");
}

TEST_F(RepositoryTest, VerifyingAgainReplacesAndKeepsIds) {
    Write(Source("A.pli", "A", "IN", "B"));
    Write(Source("B.pli", "B", "OUT", "C"));
    const std::string once = repository->Describe();
    Write(Source("A.pli", "A", "IN", "B"));
    EXPECT_EQ(repository->Describe(), once);
    // A changed source drops what it no longer mentions; what another source
    // mentions stays.
    Write(Source("A.pli", "A", "OTHER", "B"));
    const std::string changed = repository->Describe();
    EXPECT_EQ(changed.find("\"A.IN\""), std::string::npos);
    EXPECT_NE(changed.find("object DATAPORT#3 \"A.OTHER\" [A.pli]"), std::string::npos);
    EXPECT_NE(changed.find("object PROGRAM#2 \"B\" [B.pli]"), std::string::npos) << changed;
}

// A write that fails half-way, through the database or through a record the
// model does not define, leaves the repository as it was.
TEST_F(RepositoryTest, AFailedWriteLeavesTheRepositoryUnchanged) {
    Write(Source("A.pli", "A", "IN", "B"));
    const std::string before = repository->Describe();
    struct Case {
        const char* what;
        ProgramRecords records;
        int failAfterRows;
        const char* error;
    };
    ProgramRecords unknownAttribute = Source("A.pli", "A", "NEW", "C");
    unknownAttribute.entities.back().attrs.push_back({"Colour", "red", 0});
    ProgramRecords wrongType = Source("A.pli", "A", "NEW", "C");
    wrongType.entities[0].attrs[0].type = 0;
    ProgramRecords unknownRelation = Source("A.pli", "A", "NEW", "C");
    unknownRelation.relations.push_back({"PROGRAM", "A", "PROGRAM", "Z", "Likes"});
    ProgramRecords wrongEnds = Source("A.pli", "A", "NEW", "C");
    wrongEnds.relations.push_back({"PROGRAM", "A", "DATAPORT", "X", "Calls"});
    for (const Case& c : {Case{"database failure", Source("A.pli", "A", "NEW", "C"), 6, "write failure"},
                          Case{"unknown attribute", unknownAttribute, -1, "attribute Colour is not defined for DATAPORT"},
                          Case{"attribute type", wrongType, -1, "ParseStatus of VAZ is integer, not text"},
                          Case{"unknown relation", unknownRelation, -1, "relation Likes is not defined"},
                          Case{"relation ends", wrongEnds, -1, "goes from PROGRAM to PROGRAMENTRY"}}) {
        SCOPED_TRACE(c.what);
        repository->FailWriteAfterRows(c.failAfterRows);
        std::string error;
        EXPECT_FALSE(repository->WriteProgram(c.records, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        repository->FailWriteAfterRows(-1);
        EXPECT_EQ(repository->Describe(), before);
    }
}

// The writer keeps the ids of objects earlier sources named: an object dropped
// since (by this connection or by another) or made by a write that failed is
// made again, numbered on from what the workspace holds.
TEST_F(RepositoryTest, AnObjectGoneSinceAnEarlierSourceIsMadeAgain) {
    Write(Source("A.pli", "A", "IN", "B"));  // PROGRAMENTRY#1 B
    Write(Source("A.pli", "A", "IN", "C"));  // #2 C; B dropped here
    Write(Source("D.pli", "D", "IN", "B"));  // #3 B
    {
        std::string error;
        auto other = Repository::Open((folder / "workspace.db").string(), model, error);
        ASSERT_TRUE(other) << error;
        ASSERT_TRUE(other->WriteProgram(Source("D.pli", "D", "IN", "C"), error)) << error;  // B dropped there
    }
    Write(Source("E.pli", "E", "IN", "B"));  // #4 B
    // Fails at the row after X's object and its mention (the 16th row).
    repository->FailWriteAfterRows(16);
    std::string error;
    EXPECT_FALSE(repository->WriteProgram(Source("F.pli", "F", "IN", "X"), error));
    repository->FailWriteAfterRows(-1);
    Write(Source("G.pli", "G", "IN", "X"));  // #5 X
    const std::string content = repository->Describe();
    for (const char* line : {"object PROGRAMENTRY#2 \"C\" [A.pli] [D.pli]\n", "object PROGRAMENTRY#4 \"B\" [E.pli]\n",
                             "object PROGRAMENTRY#5 \"X\" [G.pli]\n"})
        EXPECT_NE(content.find(line), std::string::npos) << line << content;
    EXPECT_EQ(content.find("PROGRAMENTRY#3"), std::string::npos) << content;
}

// Two sources defining one program: one PROGRAM object, each source's set
// apart and named, and the clash reported to the later source, naming the
// earlier one.
TEST_F(RepositoryTest, AProgramDefinedByTwoSourcesKeepsEachSourcesSet) {
    std::vector<ProgramClash> clashes;
    std::string error;
    ASSERT_TRUE(repository->WriteProgram(Source("A.pli", "P", "IN", "X"), error, &clashes)) << error;
    EXPECT_TRUE(clashes.empty());
    ProgramRecords second = Source("sub/A.pli", "P", "IN", "Y");
    second.entities[1].attrs[0].value = "9";
    second.entities[1].metrics[0].value = 5;
    ASSERT_TRUE(repository->WriteProgram(second, error, &clashes)) << error;
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].program, "P");
    EXPECT_EQ(clashes[0].otherSource, "A.pli");
    const std::string content = repository->Describe();
    EXPECT_NE(content.find("object PROGRAM#1 \"P\" [A.pli] [sub/A.pli]\n"
                           "  from [A.pli]\n"
                           "    StatementsNum = \"4\" (integer)\n"
                           "    MainProgram = \"true\" (boolean)\n"
                           "    metric CyclomaticComplexity = 2\n"
                           "  from [sub/A.pli]\n"
                           "    StatementsNum = \"9\" (integer)\n"
                           "    MainProgram = \"true\" (boolean)\n"
                           "    metric CyclomaticComplexity = 5\n"),
              std::string::npos)
        << content;
    // Verifying the first again reports the clash the other way round.
    ASSERT_TRUE(repository->WriteProgram(Source("A.pli", "P", "IN", "X"), error, &clashes)) << error;
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].otherSource, "sub/A.pli");
}

// Sources written as one group: a source that fails fails alone and its
// neighbours are written; so they are when the group's commit fails; a
// writer that fails for good writes nothing. Every outcome and the content
// are those of writing the sources one by one.
TEST_F(RepositoryTest, AGroupOfSourcesKeepsEachSourceAllOrNothing) {
    Write(Source("OLD.pli", "OLD", "IN", "A"));
    const std::string before = repository->Describe();
    ProgramRecords broken = Source("B.pli", "B", "NEW", "C");
    broken.entities.back().attrs.push_back({"Colour", "red", 0});
    const std::vector<ProgramRecords> sources{Source("A.pli", "A", "IN", "B"), broken, Source("sub/A.pli", "A", "OUT", "D")};
    std::string error;
    auto alone = Repository::Open((folder / "alone.db").string(), model, error);
    ASSERT_TRUE(alone) << error;
    ASSERT_TRUE(alone->WriteProgram(Source("OLD.pli", "OLD", "IN", "A"), error)) << error;
    std::vector<ProgramWrite> expected;
    for (const ProgramRecords& records : sources) {
        ProgramWrite& one = expected.emplace_back(ProgramWrite{&records, false, {}, {}});
        one.written = alone->WriteProgram(records, one.error, &one.clashes);
    }
    ASSERT_EQ(expected[2].clashes.size(), 1u);
    struct Case {
        const char* what;
        bool failCommit;
        int failAfterRows;
    };
    for (const Case& c : {Case{"a source fails", false, -1}, Case{"the commit fails", true, -1},
                          Case{"every write fails", false, 0}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "workspace.db");
        repository = Repository::Open((folder / "workspace.db").string(), model, error);
        ASSERT_TRUE(repository) << error;
        Write(Source("OLD.pli", "OLD", "IN", "A"));
        repository->FailGroupCommit(c.failCommit);
        repository->FailWriteAfterRows(c.failAfterRows);
        std::vector<ProgramWrite> writes;
        for (const ProgramRecords& records : sources) writes.push_back({&records, false, {}, {}});
        repository->WritePrograms(writes);
        repository->FailWriteAfterRows(-1);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const bool fails = c.failAfterRows == 0 || !expected[i].written;
            EXPECT_EQ(writes[i].written, !fails) << i;
            EXPECT_EQ(writes[i].error.empty(), !fails) << i << writes[i].error;
            if (c.failAfterRows != 0) {
                EXPECT_EQ(writes[i].error, expected[i].error) << i;
                ASSERT_EQ(writes[i].clashes.size(), expected[i].clashes.size()) << i;
                for (std::size_t k = 0; k < writes[i].clashes.size(); ++k)
                    EXPECT_EQ(writes[i].clashes[k].otherSource, expected[i].clashes[k].otherSource);
            }
        }
        EXPECT_EQ(repository->Describe(), c.failAfterRows == 0 ? before : alone->Describe());
    }
}

// A group's sources become visible together: a writer killed between two
// of them, or before its commit, leaves every source as it was; killed after
// the commit, every source is new. No source is ever half old, half new.
TEST_F(RepositoryTest, AWriterKilledInAGroupLeavesEachSourceWhollyOldOrNew) {
    const std::vector<ProgramRecords> old{Source("A.pli", "A", "IN", "X"), Source("B.pli", "B", "IN", "Y"),
                                          Source("C.pli", "C", "IN", "Z")};
    const std::vector<ProgramRecords> fresh{Source("A.pli", "A", "OUT", "Q"), Source("B.pli", "B2", "OUT", "R"),
                                            Source("C.pli", "C", "LOG", "S")};
    std::string error;
    auto alone = Repository::Open((folder / "alone.db").string(), model, error);
    ASSERT_TRUE(alone) << error;
    for (const ProgramRecords& records : old) ASSERT_TRUE(alone->WriteProgram(records, error)) << error;
    const std::string before = alone->Describe();
    for (const ProgramRecords& records : fresh) ASSERT_TRUE(alone->WriteProgram(records, error)) << error;
    const std::string after = alone->Describe();
    alone.reset();
    struct Case {
        const char* what;
        int killAfterSource;  // -1: after the commit
    };
    for (const Case& c : {Case{"after the first source", 0}, Case{"after the second", 1},
                          Case{"after the last, before the commit", 2}, Case{"after the commit", -1}}) {
        SCOPED_TRACE(c.what);
        repository.reset();  // no connection crosses the fork
        std::filesystem::remove(folder / "workspace.db");
        std::filesystem::remove(folder / "workspace.db-wal");
        std::filesystem::remove(folder / "workspace.db-shm");
        repository = Repository::Open((folder / "workspace.db").string(), model, error);
        ASSERT_TRUE(repository) << error;
        for (const ProgramRecords& records : old) Write(records);
        repository.reset();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto writer = Repository::Open((folder / "workspace.db").string(), model, error);
            if (!writer) _exit(3);
            writer->AfterGroupSource([&](std::size_t source) {
                if (int(source) == c.killAfterSource) raise(SIGKILL);
            });
            std::vector<ProgramWrite> writes;
            for (const ProgramRecords& records : fresh) writes.push_back({&records, false, {}, {}});
            writer->WritePrograms(writes);
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        repository = Repository::Open((folder / "workspace.db").string(), model, error);
        ASSERT_TRUE(repository) << error;
        EXPECT_EQ(repository->Describe(), c.killAfterSource < 0 ? after : before);
    }
}

// Groups committed one after another, as a verify writes them, with their
// log checkpointed beside the writer: the log is restarted as it goes (it
// stays far below what the groups wrote in all) and what is stored is what
// writing the sources one by one stores.
TEST_F(RepositoryTest, GroupAfterGroupKeepsTheLogBoundedAndTheContentWhole) {
    std::vector<ProgramRecords> sources;
    for (int n = 0; n < 800; ++n) {
        const std::string id = std::to_string(n);
        sources.push_back(Source("S" + id + ".pli", "P" + id, "F" + id, "P" + std::to_string(n + 1)));
    }
    std::string error;
    auto alone = Repository::Open((folder / "alone.db").string(), model, error);
    ASSERT_TRUE(alone) << error;
    for (const ProgramRecords& records : sources) ASSERT_TRUE(alone->WriteProgram(records, error)) << error;
    constexpr std::size_t kGroup = 2;
    for (std::size_t first = 0; first < sources.size(); first += kGroup) {
        std::vector<ProgramWrite> writes;
        for (std::size_t i = first; i < first + kGroup; ++i) writes.push_back({&sources[i], false, {}, {}});
        repository->WritePrograms(writes);
        for (const ProgramWrite& write : writes) ASSERT_TRUE(write.written) << write.error;
    }
    // Every group's commit writes several pages of log: far more than a log
    // of a few thousand pages holds.
    const auto log = std::filesystem::file_size(folder / "workspace.db-wal");
    EXPECT_LT(log, std::uintmax_t(8000) * (4096 + 24)) << log;
    EXPECT_EQ(repository->Describe(), alone->Describe());
}

// No name, value or source can forge a line of the description.
TEST_F(RepositoryTest, TheDescriptionEscapesWhatItQuotes) {
    ProgramRecords r = Source("a\nobject VAZ#9 \"forged\".pli", "P\"\\", "IN", "X");
    r.entities[0].attrs.push_back({"SourceLinesNum", "1\r\x01", 1});
    Write(r);
    const std::string content = repository->Describe();
    EXPECT_EQ(content.find("\nobject VAZ#9"), std::string::npos) << content;
    EXPECT_NE(content.find("object PROGRAM#1 \"P\\\"\\\\\" [a\\nobject VAZ#9 \\\"forged\\\".pli]\n"), std::string::npos)
        << content;
    EXPECT_NE(content.find("SourceLinesNum = \"1\\r\\x01\" (integer)"), std::string::npos) << content;
}

TEST_F(RepositoryTest, ValuesAreStoredAsTheyAre) {
    const std::string hostile = "X'); DROP TABLE ZvtObjects; --\t\"quoted\"";
    Write(Source("A.pli", hostile, "IN", "B"));
    bool found = false;
    for (const RepositoryObject& object : repository->Objects()) found |= object.name == hostile;
    EXPECT_TRUE(found);
}

TEST_F(RepositoryTest, AFileThatIsNoDatabaseIsRefused) {
    const auto path = folder / "notes.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fputs("not a database, but long enough to be read as one................................\n", file);
    std::fclose(file);
    std::string error;
    EXPECT_FALSE(Repository::Open(path.string(), model, error));
    EXPECT_NE(error.find("is not a repository"), std::string::npos) << error;
}

// Runs SQL on the database file outside the repository, as another program would.
void RunSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows `sql` gives on the database file, a line each, columns apart by a space.
std::string Rows(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string rows;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const auto addRow = [](void* out, int columns, char** values, char**) {
        auto& text = *static_cast<std::string*>(out);
        for (int i = 0; i < columns; ++i) text.append(i ? " " : "").append(values[i] ? values[i] : "NULL");
        text += '\n';
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, sql, addRow, &rows, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
}

// An attribute or metric set twice keeps its first place and its last value
// (and type), within one entity and across two entities of one object in a
// source; the rows go in in the order their names are first set. A relation
// named twice is one row.
TEST_F(RepositoryTest, AnAttributeSetTwiceKeepsItsFirstPlaceAndItsLastValue) {
    ProgramRecords r;
    r.source = "A.pli";
    r.entities.push_back({"DATAPORT",
                          "A.IN",
                          {{"Direction", "IN", 0}, {"PortType", "FILE", 0}, {"Direction", "INOUT", 0}},
                          {{"Lines", 1}, {"Size", 2}, {"Lines", 3}}});
    r.entities.push_back({"PROGRAM", "A", {{"MainProgram", "false", 3}, {"MainProgram", "true", 3}}, {{"Lines", 9}}});
    r.entities.push_back(
        {"DATAPORT", "A.IN", {{"PortName", "IN", 0}, {"PortType", "DB", 0}}, {{"Size", 4}, {"Calls", 5}}});
    r.relations.push_back({"PROGRAM", "A", "DATAPORT", "A.IN", "ReadsDataPort"});
    r.relations.push_back({"PROGRAM", "A", "DATAPORT", "A.IN", "ReadsDataPort"});
    Write(r);
    const auto workspace = folder / "workspace.db";
    EXPECT_EQ(Rows(workspace, "SELECT ObjectId, Name, Value, Type, Position FROM ZvtAttributes ORDER BY rowid"),
              "DATAPORT#1 Direction INOUT 0 0\nDATAPORT#1 PortType DB 0 1\nPROGRAM#1 MainProgram true 3 0\n"
              "DATAPORT#1 PortName IN 0 0\n");
    EXPECT_EQ(Rows(workspace, "SELECT ObjectId, Name, Value FROM ZvtMetrics ORDER BY rowid"),
              "DATAPORT#1 Lines 3.0\nDATAPORT#1 Size 4.0\nPROGRAM#1 Lines 9.0\nDATAPORT#1 Calls 5.0\n");
    EXPECT_EQ(Rows(workspace, "SELECT Type, FromId, ToId FROM ZvtRelations"), "ReadsDataPort PROGRAM#1 DATAPORT#1\n");
}

// A source written again leaves none of its earlier attributes and metrics,
// also in an older workspace, which had an index of their source; another
// source's rows on the same object stay.
TEST_F(RepositoryTest, WritingASourceAgainReplacesItsAttributesAndMetrics) {
    const auto workspace = folder / "workspace.db";
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older workspace" : "new workspace");
        if (older) {
            repository.reset();
            for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(workspace.string() + suffix);
            std::string error;
            repository = Repository::Open(workspace.string(), model, error);
            ASSERT_TRUE(repository) << error;
            repository.reset();
            RunSql(workspace, "CREATE INDEX ZvxAttributesSource ON ZvtAttributes(Source);"
                              "CREATE INDEX ZvxMetricsSource ON ZvtMetrics(Source);");
            repository.reset();
            repository = Repository::Open(workspace.string(), model, error);
            ASSERT_TRUE(repository) << error;
        }
        ProgramRecords b = Source("B.pli", "B", "IN", "C");
        b.entities.push_back({"PROGRAM", "A", {{"StatementsNum", "7", 1}}, {{"Lines", 7}}});
        b.relations.push_back({"VAZ", "B.pli", "PROGRAM", "A", "DefinesProgram"});
        Write(Source("A.pli", "A", "IN", "B"));
        Write(b);
        ProgramRecords a = Source("A.pli", "A", "IN", "B");
        a.entities[1].attrs = {{"StatementsNum", "9", 1}};
        a.entities[1].metrics.clear();
        Write(a);
        EXPECT_EQ(Rows(workspace, "SELECT ObjectId, Source, Name, Value FROM ZvtAttributes "
                                  "WHERE ObjectId = 'PROGRAM#1' ORDER BY rowid"),
                  "PROGRAM#1 B.pli StatementsNum 7\nPROGRAM#1 A.pli StatementsNum 9\n");
        EXPECT_EQ(Rows(workspace, "SELECT ObjectId, Source, Name FROM ZvtMetrics WHERE ObjectId = 'PROGRAM#1'"),
                  "PROGRAM#1 B.pli Lines\n");
        EXPECT_EQ(Rows(workspace, "SELECT count(*) FROM sqlite_master WHERE name IN "
                                  "('ZvxAttributesSource', 'ZvxMetricsSource')"),
                  "0\n");
    }
}

// A database that is not a workspace is refused by either access, and
// reading leaves every file as it was.
TEST_F(RepositoryTest, ForeignDatabasesAreRefusedAndNeverChanged) {
    struct Case {
        const char* what;
        const char* sql;
        const char* error;
    };
    for (const Case& c : {Case{"another program's database", "CREATE TABLE Notes(Text TEXT);", "tables of another kind"},
                          Case{"a table of another schema", "CREATE TABLE ZvtObjects(Key TEXT);", "is of another kind"},
                          Case{"an empty database", "", "has no table ZvtObjects"}}) {
        SCOPED_TRACE(c.what);
        const auto path = folder / "other.db";
        std::filesystem::remove(path);
        std::ofstream(path).close();
        RunSql(path, c.sql);
        const std::string before = Bytes(path);
        std::string error;
        EXPECT_FALSE(Repository::Open(path.string(), model, error, Repository::Access::Read));
        EXPECT_NE(error.find("is not a repository"), std::string::npos) << error;
        EXPECT_TRUE(Bytes(path) == before);
        if (std::string(c.sql).empty()) continue;  // an empty database is a new workspace to write
        error.clear();
        EXPECT_FALSE(Repository::Open(path.string(), model, error, Repository::Access::Write));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(Bytes(path) == before);
    }
}

// Rows that name a missing object, or a damaged file, are reported, never a crash.
TEST_F(RepositoryTest, ADamagedWorkspaceIsReported) {
    Write(Source("A.pli", "A", "IN", "B"));
    const auto path = folder / "workspace.db";
    struct Case {
        const char* what;
        const char* sql;
        const char* error;
    };
    for (const Case& c :
         {Case{"an attribute", "INSERT INTO ZvtAttributes VALUES('PROGRAM#7', 'A.pli', 'X', '1', 1, 0);",
               "an attribute of the missing object PROGRAM#7"},
          Case{"a metric", "INSERT INTO ZvtMetrics VALUES('PROGRAM#7', 'A.pli', 'X', 1);", "a metric of the missing object"},
          Case{"a source", "INSERT INTO ZvtObjectSources VALUES('VAZ#7', 'A.pli');", "a source of the missing object"},
          Case{"a relation", "INSERT INTO ZvtRelations VALUES('Calls', 'PROGRAM#1', 'PROGRAMENTRY#7', 'A.pli');",
               "a relation of the missing object PROGRAMENTRY#7"}}) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto copy = Repository::Open(path.string(), model, error, Repository::Access::Read);
        ASSERT_TRUE(copy) << error;
        RunSql(path, c.sql);
        try {
            copy->Describe();
            ADD_FAILURE() << "no error";
        } catch (const RepositoryError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        RunSql(path, "DELETE FROM ZvtAttributes WHERE ObjectId LIKE '%#7'; DELETE FROM ZvtMetrics WHERE ObjectId LIKE '%#7';"
                     "DELETE FROM ZvtObjectSources WHERE ObjectId LIKE '%#7'; DELETE FROM ZvtRelations WHERE ToId LIKE '%#7';");
    }
    // A file whose pages were overwritten.
    repository.reset();
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        const std::string junk(3000, '\x5a');
        file.write(junk.data(), std::streamsize(junk.size()));
    }
    std::string error;
    auto damaged = Repository::Open(path.string(), model, error, Repository::Access::Read);
    if (damaged) EXPECT_THROW(damaged->Describe(), RepositoryError);
    else EXPECT_NE(error.find("workspace"), std::string::npos) << error;
}

// A run's lists replace the stored ones of the same name, whole and in order;
// the others stay; a failed write keeps them all; a list with a lost record
// is refused; a workspace from before the lists reads as none and gains them.
TEST_F(RepositoryTest, CrossReferenceListsAreReplacedWholeByName) {
    std::string error;
    ASSERT_TRUE(repository->ReplaceCrossReferenceLists(
        {{"Results", {"1   :7", "1   :3", "2   :9"}}, {"Starts", {"1   :1"}}}, error)) << error;
    // Shorter than before, so a stale tail would show; 'x' is no SQL.
    ASSERT_TRUE(repository->ReplaceCrossReferenceLists({{"Results", {"2   :4", "x'); DROP TABLE ZvtObjects; --"}}}, error))
        << error;
    const CrossReferenceLists expected{{"Results", {"2   :4", "x'); DROP TABLE ZvtObjects; --"}}, {"Starts", {"1   :1"}}};
    EXPECT_EQ(repository->ReadCrossReferenceLists(), expected);

    repository->FailWriteAfterRows(1);
    EXPECT_FALSE(repository->ReplaceCrossReferenceLists({{"Results", {"a", "b"}}, {"Starts", {}}}, error));
    EXPECT_NE(error.find("cross-reference lists were not written"), std::string::npos) << error;
    repository->FailWriteAfterRows(-1);
    EXPECT_EQ(repository->ReadCrossReferenceLists(), expected);
    // An empty list is replaced by nothing and so reads as gone.
    ASSERT_TRUE(repository->ReplaceCrossReferenceLists({{"Starts", {}}}, error)) << error;
    EXPECT_EQ(repository->ReadCrossReferenceLists().count("Starts"), 0u);

    const auto path = folder / "workspace.db";
    RunSql(path, "DELETE FROM ZvtCrossRefLists WHERE Name = 'Results' AND Position = 0;");
    try {
        repository->ReadCrossReferenceLists();
        ADD_FAILURE() << "no error";
    } catch (const RepositoryError& e) {
        EXPECT_NE(std::string(e.what()).find("the cross-reference list Results has no record at position 0"),
                  std::string::npos)
            << e.what();
    }
    // The failed read left no transaction open: the next write goes through.
    ASSERT_TRUE(repository->ReplaceCrossReferenceLists({{"Results", {"1   :00000010"}}}, error)) << error;
    EXPECT_EQ(repository->ReadCrossReferenceLists().at("Results"), std::vector<std::string>{"1   :00000010"});

    // A workspace of the version before the lists.
    repository.reset();
    RunSql(path, "DROP TABLE ZvtCrossRefLists; PRAGMA user_version = 2;");
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(reader->ReadCrossReferenceLists().empty());
    reader.reset();
    repository = Repository::Open(path.string(), model, error);
    ASSERT_TRUE(repository) << error;
    ASSERT_TRUE(repository->ReplaceCrossReferenceLists({{"Results", {"1   :2"}}}, error)) << error;
    EXPECT_EQ(repository->ReadCrossReferenceLists(), (CrossReferenceLists{{"Results", {"1   :2"}}}));
}

// A reader sees each source's records whole, however a writer goes on.
TEST_F(RepositoryTest, ReadingWhileAnotherProcessWritesSeesWholeSources) {
    const auto path = (folder / "workspace.db").string();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::string error;
        auto other = Repository::Open(path, model, error);
        for (int i = 0; other && i < 40; ++i) {
            const std::string n = std::to_string(i);
            other->WriteProgram(Source("S" + n + ".pli", "P" + n, "F", "E" + n), error);
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        try {
            for (const RepositoryObject& object : repository->Objects()) {
                if (object.type == "PROGRAM") {
                    EXPECT_EQ(object.attributes.size(), 2u) << object.name;
                }
            }
        } catch (const RepositoryError& e) {
            ADD_FAILURE() << e.what();
            break;
        }
        ++reads;
    }
    writer.join();
    EXPECT_EQ(repository->Objects().size(), 160u);
}

// Another connection holding the workspace's lock for a moment (a verify's
// commit) is waited for by every open from its first statement: the busy
// timeout used to be set after the first reads of the schema, so a rules or
// query reader meeting the lock there got "database is locked" at once.
TEST_F(RepositoryTest, AnOpenWaitsForALockHeldForAMoment) {
    Write(Source("A.pli", "A", "F", "E"));
    const std::size_t objects = repository->Objects().size();
    repository.reset();
    const std::string path = (folder / "workspace.db").string();
    for (const Repository::Access access : {Repository::Access::Read, Repository::Access::Write}) {
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
        // Taken on its first write and kept until the connection closes.
        ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(holder);
        std::thread release([holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_close(holder);
        });
        std::string error;
        std::unique_ptr<Repository> opened = Repository::Open(path, model, error, access);
        release.join();
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(opened->Objects().size(), objects);
    }
}

TEST(RepositoryModelTest, MalformedModelsAreRejected) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"attr X text\n", "line 1: attribute outside an entity type"},
                          Case{"entity A\n  attr X colour\n", "line 2: unknown attribute type 'colour'"},
                          Case{"entity A\nrelation R A B:To\n", "line 2: a relation end is TYPE:ROLE"},
                          Case{"entity A\nrelation R A:From B:To\n", "names the unknown entity type B"},
                          Case{"entity A\nmystery\n", "line 2: not understood"}}) {
        RepositoryModel model;
        std::string error;
        EXPECT_FALSE(model.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(RecordsTest, EncodingRoundTripsEveryCharacter) {
    ProgramRecords r;
    r.source = "dir/A.pli";
    r.entities.push_back({"PROGRAM", "A\tB\nC\\D", {{"Source", "line1\r\nline2", 0}}, {{"HalsteadVolume", 12.25}}});
    r.relations.push_back({"VAZ", "dir/A.pli", "PROGRAM", "A\tB\nC\\D", "DefinesProgram"});
    // Every field of a line escaped, short and long (each is unescaped into a
    // room of its own that later fields must not move).
    r.relations.push_back({"a\tb", std::string(40, '\\'), "\n", "x\ry" + std::string(30, 'z'), "\t\t"});
    ProgramRecords back;
    std::string error;
    ASSERT_TRUE(DecodeRecords(EncodeRecords(r), back, error)) << error;
    EXPECT_EQ(EncodeRecords(back), EncodeRecords(r));
    EXPECT_EQ(back.entities[0].name, "A\tB\nC\\D");
    EXPECT_EQ(back.entities[0].metrics[0].value, 12.25);
    ASSERT_EQ(back.relations.size(), 2u);
    EXPECT_EQ(back.relations[1].fromKind, "a\tb");
    EXPECT_EQ(back.relations[1].fromName, std::string(40, '\\'));
    EXPECT_EQ(back.relations[1].toName, "x\ry" + std::string(30, 'z'));
    EXPECT_EQ(back.relations[1].relation, "\t\t");
    for (const char* bad : {"entity\tA\n", "attr\tX\t1\t1\n", "source\tA", "relation\ta\tb\n", "entity\tA\tB\\q\n"}) {
        EXPECT_FALSE(DecodeRecords(bad, back, error)) << bad;
    }
}

}  // namespace

// Fields are searched for special characters many bytes at a time (a long
// one in blocks, a short one as words that may overlap): each one is escaped
// wherever it stands, the first, the last, several in one block, one in the
// short tail, and bytes next to them (one off, the high bit set) are kept.
TEST(RecordsTest, AFieldIsEscapedWhereverItsSpecialCharactersStand) {
    const std::pair<char, const char*> kEscapes[] = {{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\\', "\\\\"}};
    const std::string kPlain = "x\x89\x8a\x8d\xdc\x08\x0b[";
    for (const auto& [special, escape] : kEscapes) {
        for (const std::size_t size : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 20}) {
            for (std::size_t at = 0; at <= size; ++at) {  // at the size: none
                ProgramRecords r;
                for (std::size_t i = 0; i < size; ++i) r.source += kPlain[i % kPlain.size()];
                if (at < size) r.source[at] = special;
                if (at < size && at % 3 == 0) r.source[size - 1 - at] = special;  // a second one, in another word or the same
                r.entities.push_back({"K", r.source, {}, {}});
                std::string escaped;
                for (const char c : r.source) escaped += c == special ? std::string(escape) : std::string(1, c);
                EXPECT_EQ(EncodeRecords(r), "source\t" + escaped + "\nentity\tK\t" + escaped + "\n")
                    << int(special) << " at " << at << " of " << size;
                ProgramRecords back;
                std::string error;
                ASSERT_TRUE(DecodeRecords(EncodeRecords(r), back, error)) << error;
                EXPECT_EQ(back.source, r.source);
            }
        }
    }
}

namespace {

// A source's cross-reference records: a program holding a statement that
// uses a declaration, its file and module.
XrefRecords Xref(const std::string& text) {
    XrefRecords x;
    x.entities = {{1, 0, 0, "PROGRAM", "P", 0, 0, 1}, {2, 1, 1, "STAT", text, 0, 3, 4}, {3, 1, 1, "DECL", "X", 1, 2, 0}};
    x.attributes = {{3, "Name", "X", 0}, {3, "IsIndex", "true", 3}, {2, "Faked", "false", 3}};
    x.relations = {{"vardecl", "Instances", "Decl", 2, 3}, {"nextStat", "prevStat", "nextStat", 2, 0}};
    x.files = {{0, "A.pli"}, {1, "INC.pli"}};
    x.moduleKind = "Program";
    x.moduleName = "A.pli";
    return x;
}

bool operator==(const XrefRecords& a, const XrefRecords& b) {
    auto entities = [](const XrefRecords& r) {
        std::string s;
        for (const auto& e : r.entities)
            s += std::to_string(e.id) + ',' + std::to_string(e.container) + ',' + std::to_string(e.parent) + ',' +
                 e.kind + ',' + e.text + ',' + std::to_string(e.file) + ',' + std::to_string(e.line) + ',' +
                 std::to_string(e.column) + ';';
        for (const auto& a : r.attributes) s += std::to_string(a.entity) + a.name + '=' + a.value + std::to_string(a.type) + ';';
        for (const auto& x : r.relations)
            s += x.tag + x.firstRole + x.secondRole + std::to_string(x.first) + '>' + std::to_string(x.second) + ';';
        for (const auto& f : r.files) s += std::to_string(f.number) + f.name + ';';
        return s + r.moduleKind + r.moduleName;
    };
    return entities(a) == entities(b);
}

}  // namespace

// The cross-reference records of a source are written with its other records,
// replaced when it is verified again, kept apart from another source's, and a
// rules run's records are read after the source's own.
TEST_F(RepositoryTest, CrossReferenceRecordsAreKeptBySource) {
    ProgramRecords a = Source("A.pli", "A", "IN", "B");
    a.xref = Xref("A = 1;");
    Write(a);
    ProgramRecords b = Source("AB.pli", "B", "IN", "C");  // a name that starts like A.pli's owners
    b.xref = Xref("B = 2;");
    Write(b);
    ProgramRecords rules;
    rules.source = "A.pli:deadcode";
    rules.xref.attributes = {{1, "Dead", "true", 3}};
    Write(rules);

    auto owners = repository->ReadXref("A.pli");
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0].first, "A.pli");
    EXPECT_TRUE(owners[0].second == a.xref);
    EXPECT_EQ(owners[1].first, "A.pli:deadcode");
    EXPECT_TRUE(owners[1].second == rules.xref);

    a.xref = Xref("A = 3;");
    a.xref.files.pop_back();
    Write(a);
    owners = repository->ReadXref("A.pli");
    EXPECT_TRUE(owners[0].second == a.xref);
    EXPECT_TRUE(repository->ReadXref("AB.pli")[0].second == b.xref);
    EXPECT_TRUE(repository->ReadXref("C.pli").empty());

    // A failed write keeps the records as they were.
    ProgramRecords broken = a;
    broken.xref = Xref("A = 4;");
    repository->FailWriteAfterRows(8);
    std::string error;
    EXPECT_FALSE(repository->WriteProgram(broken, error));
    repository->FailWriteAfterRows(-1);
    EXPECT_TRUE(repository->ReadXref("A.pli")[0].second == a.xref);
}

// A worker hands the records to its parent as text: every field comes back,
// and a damaged line is refused.
TEST_F(RepositoryTest, CrossReferenceRecordsSurviveTheirTextForm) {
    ProgramRecords records = Source("A.pli", "A", "IN", "B");
    records.xref = Xref("A = 'tab\there\\n';");
    ProgramRecords decoded;
    std::string error;
    ASSERT_TRUE(DecodeRecords(EncodeRecords(records), decoded, error)) << error;
    EXPECT_TRUE(decoded.xref == records.xref);
    // Numbers at their longest, texts empty: the packed form is nearly all numbers.
    ProgramRecords extremes;
    extremes.source = "A.pli";
    for (const int number : {INT_MIN, INT_MAX, -1}) {
        extremes.xref.entities.push_back({UINT_MAX, UINT_MAX, UINT_MAX, "", "", number, number, number});
        extremes.xref.attributes.push_back({UINT_MAX, "", "", number});
        extremes.xref.relations.push_back({"", "", "", UINT_MAX, UINT_MAX});
        extremes.xref.files.push_back({number, ""});
    }
    ProgramRecords back;
    ASSERT_TRUE(DecodeRecords(EncodeRecords(extremes), back, error)) << error;
    EXPECT_TRUE(back.xref == extremes.xref);
    // Texts of every length about the packer's word copies, each byte its own.
    ProgramRecords lengths;
    lengths.source = "A.pli";
    for (unsigned size = 0; size <= 40; ++size) {
        std::string text;
        for (unsigned at = 0; at < size; ++at) text += char('A' + (at * 7 + size) % 26);
        lengths.xref.entities.push_back({size + 1, 0, 0, text, text + "!", 0, 1, 1});
        lengths.xref.attributes.push_back({size + 1, text, text.substr(size / 2), 0});
    }
    ProgramRecords lengthsBack;
    ASSERT_TRUE(DecodeRecords(EncodeRecords(lengths), lengthsBack, error)) << error;
    EXPECT_TRUE(lengthsBack.xref == lengths.xref);
    EXPECT_EQ(decoded.entities.size(), records.entities.size());
    for (const char* bad : {"xentity\t1\t0\t0\tSTAT\ttext\t0\tx\t0\n", "xattr\t1\tName\n", "xrelation\t\t\t\t1\t-\n"}) {
        EXPECT_FALSE(DecodeRecords(bad, decoded, error)) << bad;
    }
}

// A workspace from before the cross-reference records: a reader finds none,
// a writer adds the tables and writes them.
TEST_F(RepositoryTest, AnOlderWorkspaceGainsTheCrossReferenceTables) {
    Write(Source("A.pli", "A", "IN", "B"));
    repository.reset();
    const auto path = folder / "workspace.db";
    RunSql(path,
           "DROP TABLE ZvtXrefRecords; PRAGMA user_version = 3;");
    std::string error;
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(reader->ReadXref("A.pli").empty());
    reader.reset();
    repository = Repository::Open(path.string(), model, error);
    ASSERT_TRUE(repository) << error;
    ProgramRecords a = Source("A.pli", "A", "IN", "B");
    a.xref = Xref("A = 1;");
    Write(a);
    EXPECT_TRUE(repository->ReadXref("A.pli").at(0).second == a.xref);
}

namespace {

// The tables of a workspace that kept a row per cross-reference record.
const char* const kXrefRowTables = R"sql(
CREATE TABLE ZvtXrefEntities(
  Source TEXT NOT NULL, Id INTEGER NOT NULL, Position INTEGER NOT NULL, Container INTEGER NOT NULL,
  Parent INTEGER NOT NULL, Kind TEXT NOT NULL, Text TEXT NOT NULL, File INTEGER NOT NULL, Line INTEGER NOT NULL,
  Col INTEGER NOT NULL, PRIMARY KEY(Source, Id));
CREATE TABLE ZvtXrefAttributes(
  Source TEXT NOT NULL, Entity INTEGER NOT NULL, Name TEXT NOT NULL, Value TEXT NOT NULL, Type INTEGER NOT NULL,
  Position INTEGER NOT NULL, PRIMARY KEY(Source, Entity, Name));
CREATE TABLE ZvtXrefRelations(
  Source TEXT NOT NULL, Position INTEGER NOT NULL, Tag TEXT NOT NULL, FirstRole TEXT NOT NULL,
  SecondRole TEXT NOT NULL, First INTEGER NOT NULL, Second INTEGER NOT NULL, PRIMARY KEY(Source, Position));
CREATE TABLE ZvtXrefFiles(
  Source TEXT NOT NULL, Number INTEGER NOT NULL, Name TEXT NOT NULL, PRIMARY KEY(Source, Number));
CREATE TABLE ZvtXrefModules(Source TEXT PRIMARY KEY, Kind TEXT NOT NULL, Name TEXT NOT NULL);
DROP TABLE ZvtXrefRecords;
PRAGMA user_version = 7;
)sql";

// Runs `sql` with the values bound in order (texts and numbers).
void RunBound(sqlite3* db, const char* sql, const std::vector<std::variant<std::string, long long>>& values) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int at = 0;
    for (const auto& value : values) {
        if (const auto* text = std::get_if<std::string>(&value))
            sqlite3_bind_text(stmt, ++at, text->c_str(), int(text->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt, ++at, std::get<long long>(value));
    }
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
}

// Turns the workspace into one that keeps a row per cross-reference record,
// holding `owners`' records (the files in the order given).
void MakeRowForm(const std::filesystem::path& path, const std::vector<std::pair<std::string, XrefRecords>>& owners) {
    RunSql(path, kXrefRowTables);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const auto& [owner, x] : owners) {
        long long at = 0;
        for (const XrefEntityRecord& e : x.entities)
            RunBound(db, "INSERT INTO ZvtXrefEntities VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {owner, (long long)e.id, at++, (long long)e.container, (long long)e.parent, e.kind, e.text,
                      (long long)e.file, (long long)e.line, (long long)e.column});
        at = 0;
        for (const XrefAttrRecord& a : x.attributes)
            RunBound(db, "INSERT INTO ZvtXrefAttributes VALUES(?, ?, ?, ?, ?, ?)",
                     {owner, (long long)a.entity, a.name, a.value, (long long)a.type, at++});
        at = 0;
        for (const XrefRelationRecord& r : x.relations)
            RunBound(db, "INSERT INTO ZvtXrefRelations VALUES(?, ?, ?, ?, ?, ?, ?)",
                     {owner, at++, r.tag, r.firstRole, r.secondRole, (long long)r.first, (long long)r.second});
        for (const XrefFileRecord& f : x.files)
            RunBound(db, "INSERT INTO ZvtXrefFiles VALUES(?, ?, ?)", {owner, (long long)f.number, f.name});
        if (!x.moduleKind.empty() || !x.moduleName.empty())
            RunBound(db, "INSERT INTO ZvtXrefModules VALUES(?, ?, ?)", {owner, x.moduleKind, x.moduleName});
    }
    sqlite3_close(db);
}

long long SqlNumber(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    long long number = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        number = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return number;
}

}  // namespace

// A workspace that kept a row per cross-reference record is read as it is
// (a reader changes nothing), and opened for writing it has its rows moved
// into the stored records, every owner's read back as before.
TEST_F(RepositoryTest, AWorkspaceWithARowPerCrossReferenceRecordKeepsThem) {
    Write(Source("A.pli", "A", "IN", "B"));
    repository.reset();
    const auto path = folder / "workspace.db";
    XrefRecords own = Xref("A = 1;");
    own.files = {{1, "INC.pli"}, {0, "A.pli"}};  // the rows come back by number
    XrefRecords rules;
    rules.attributes = {{3, "Dead", "true", 3}};
    XrefRecords other = Xref("B = 2;");
    XrefRecords relationsOnly;  // never read back: no entity, attribute or module
    relationsOnly.relations = {{"calls", "Caller", "Callee", 1, 2}};
    MakeRowForm(path, {{"A.pli", own}, {"A.pli:deadcode", rules}, {"AB.pli", other}, {"A.pli:paths", relationsOnly}});
    std::swap(own.files[0], own.files[1]);
    const auto expectOwners = [&](const Repository& read) {
        const auto owners = read.ReadXref("A.pli");
        ASSERT_EQ(owners.size(), 2u);
        EXPECT_EQ(owners[0].first, "A.pli");
        EXPECT_TRUE(owners[0].second == own);
        EXPECT_EQ(owners[1].first, "A.pli:deadcode");
        EXPECT_TRUE(owners[1].second == rules);
        EXPECT_TRUE(read.ReadXref("AB.pli").at(0).second == other);
    };

    const std::string before = Bytes(path);
    std::string error;
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    expectOwners(*reader);
    reader.reset();
    EXPECT_TRUE(Bytes(path) == before);

    repository = Repository::Open(path.string(), model, error);
    ASSERT_TRUE(repository) << error;
    expectOwners(*repository);
    EXPECT_EQ(SqlNumber(path, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'ZvtXref%' AND name <> 'ZvtXrefRecords'"),
              0);
    EXPECT_EQ(SqlNumber(path, "SELECT count(*) FROM ZvtXrefRecords"), 4);
    EXPECT_EQ(SqlNumber(path, "PRAGMA user_version"), 12);
    // Verified again, the source's records are replaced, its rules run's stay.
    ProgramRecords a = Source("A.pli", "A", "IN", "B");
    a.xref = Xref("A = 3;");
    Write(a);
    const auto owners = repository->ReadXref("A.pli");
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_TRUE(owners[0].second == a.xref);
    EXPECT_TRUE(owners[1].second == rules);
}

// The stored records give back what a row per record gave: an attribute set
// twice at its first place with its last value, the files by number, an
// owner with neither entities, attributes nor a module of its own left out;
// two entities of one id, or two files of one number, are refused and the
// source's records stay as they were.
TEST_F(RepositoryTest, StoredCrossReferenceRecordsReadAsRowsDid) {
    ProgramRecords a = Source("A.pli", "A", "IN", "B");
    a.xref = Xref("A = 1;");
    a.xref.attributes.push_back({3, "Name", "Y", 1});
    a.xref.files = {{1, "INC.pli"}, {0, "A.pli"}};
    Write(a);
    ProgramRecords relations;
    relations.source = "A.pli:paths";
    relations.xref.relations = {{"calls", "Caller", "Callee", 1, 2}};
    relations.xref.files = {{0, "A.pli"}};
    Write(relations);
    ProgramRecords module;
    module.source = "M.pli";
    module.xref.moduleKind = "Program";
    module.xref.moduleName = "M";
    Write(module);

    XrefRecords expected = Xref("A = 1;");
    expected.attributes[0] = {3, "Name", "Y", 1};
    auto owners = repository->ReadXref("A.pli");
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_TRUE(owners[0].second == expected);
    ASSERT_EQ(repository->ReadXref("M.pli").size(), 1u);
    EXPECT_EQ(repository->ReadXref("M.pli")[0].second.moduleName, "M");

    struct Case {
        const char* what;
        void (*damage)(XrefRecords&);
        const char* error;
    };
    for (const Case& c : {Case{"an entity id twice", [](XrefRecords& x) { x.entities[2].id = 1; },
                               "two cross-reference entities have the id 1"},
                          Case{"a file number twice", [](XrefRecords& x) { x.files[1].number = 0; },
                               "two cross-reference files have the number 0"}}) {
        SCOPED_TRACE(c.what);
        ProgramRecords bad = Source("A.pli", "A", "IN", "B");
        bad.xref = Xref("A = 2;");
        c.damage(bad.xref);
        std::string error;
        EXPECT_FALSE(repository->WriteProgram(bad, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(repository->ReadXref("A.pli").at(0).second == expected);
    }
}

// A hand-over decoded for writing keeps the records in their stored form;
// written, they read back as the same records written from their lists
// would, also when the form is not the one the writer makes (an attribute
// twice, the files out of order), and a fault is refused alike.
TEST_F(RepositoryTest, AHandOverInTheStoredFormIsWrittenAsItsRecordsWouldBe) {
    struct Case {
        const char* what;
        void (*change)(XrefRecords&);
        const char* error;  // null: written
    };
    for (const Case& c :
         {Case{"as the writer makes it", [](XrefRecords&) {}, nullptr},
          Case{"an attribute twice, the files out of order",
               [](XrefRecords& x) {
                   x.attributes.push_back({3, "Name", "Y", 1});
                   std::swap(x.files[0], x.files[1]);
               },
               nullptr},
          Case{"an entity id twice", [](XrefRecords& x) { x.entities[2].id = 1; },
               "two cross-reference entities have the id 1"}}) {
        SCOPED_TRACE(c.what);
        ProgramRecords lists = Source("A.pli", "A", "IN", "B");
        lists.xref = Xref("A = 1;");
        c.change(lists.xref);
        ProgramRecords stored;
        std::string error;
        ASSERT_TRUE(DecodeRecords(EncodeRecords(lists), stored, error, XrefForm::Stored)) << error;
        EXPECT_TRUE(stored.xref.IsEmpty());
        EXPECT_FALSE(stored.storedXref.empty());
        EXPECT_TRUE(stored.storedXrefShape.has_value());
        stored.source = "B.pli";
        // The same form as a caller that did not decode it hands it over: the
        // writer walks it itself.
        ProgramRecords unwalked = stored;
        unwalked.source = "C.pli";
        unwalked.storedXrefShape.reset();
        std::string listsError, storedError, unwalkedError;
        EXPECT_EQ(repository->WriteProgram(lists, listsError), c.error == nullptr);
        EXPECT_EQ(repository->WriteProgram(stored, storedError), c.error == nullptr);
        EXPECT_EQ(repository->WriteProgram(unwalked, unwalkedError), c.error == nullptr);
        if (c.error) {
            EXPECT_NE(storedError.find(c.error), std::string::npos) << storedError;
            EXPECT_EQ(listsError.substr(listsError.find(':')), storedError.substr(storedError.find(':')));
            EXPECT_EQ(unwalkedError.substr(unwalkedError.find(':')), storedError.substr(storedError.find(':')));
            continue;
        }
        const auto a = repository->ReadXref("A.pli");
        const auto b = repository->ReadXref("B.pli");
        const auto unwalkedBack = repository->ReadXref("C.pli");
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        ASSERT_EQ(unwalkedBack.size(), 1u);
        EXPECT_TRUE(a[0].second == b[0].second);
        EXPECT_TRUE(a[0].second == unwalkedBack[0].second);
    }
    // A damaged stored form in a hand-over is refused by either decoding.
    ProgramRecords records = Source("A.pli", "A", "IN", "B");
    records.xref = Xref("A = 1;");
    std::string text = EncodeRecords(records);
    text[text.find("ZXZ") + 3] ^= 0x5A;  // the frame's first byte
    ProgramRecords decoded;
    std::string error;
    EXPECT_FALSE(DecodeRecords(text, decoded, error, XrefForm::Stored));
    EXPECT_FALSE(DecodeRecords(text, decoded, error, XrefForm::Records));
}

// A worker hands its packed record over with its shape; the parent checks the
// frame, not what is inside it. A frame cut, extended, followed by another or
// claiming more than any record, and a malformed shape, are refused at the
// hand-over; damage inside a whole frame is refused when the record is read,
// or at the hand-over when the worker claims a form to be walked.
TEST_F(RepositoryTest, AHandOverChecksThePackedFrameAndTheShapeItCameWith) {
    ProgramRecords lists = Source("A.pli", "A", "IN", "B");
    lists.xref = Xref("A = 1;");
    ProgramRecords first;
    std::string error;
    ASSERT_TRUE(DecodeRecords(EncodeRecords(lists), first, error, XrefForm::Stored)) << error;
    ASSERT_TRUE(first.storedXrefShape.has_value());
    EXPECT_EQ(first.storedXrefShape->rows, 11u);
    EXPECT_TRUE(first.storedXrefShape->canonical);
    const std::string packed = first.storedXref;
    ProgramRecords others = lists;
    others.xref = {};
    const std::string head = EncodeRecords(others);
    std::string inside = packed;
    inside[20] = char(inside[20] ^ 0x5A);
    const std::string checksum = packed.substr(0, packed.size() - 4) + std::string(4, '\0');
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string rows, canonical, stored;
        bool handedOver;  // accepted at the hand-over (and then refused when read)
    };
    for (const Case& c :
         {Case{"cut short", "11", "1", packed.substr(0, packed.size() - 3), false},
          Case{"a byte more", "11", "1", packed + '\0', false},
          Case{"a second frame after it", "11", "1", packed + packed.substr(3), false},
          Case{"the mark alone", "11", "1", packed.substr(0, 3), false},
          Case{"no frame", "11", "1", "ZXZ" + std::string(40, 'x'), false},
          // A frame that claims 2^40 bytes and holds none.
          Case{"a size beyond any record", "11", "1",
               "ZXZ\x28\xB5\x2F\xFD\xE0"s + std::string(5, '\0') + "\x01"s + std::string(2, '\0') + "\x01"s +
                   std::string(2, '\0'),
               false},
          Case{"rows not a number", "x", "1", packed, false}, Case{"rows below zero", "-1", "1", packed, false},
          Case{"canonical neither 0 nor 1", "11", "2", packed, false},
          Case{"a byte inside changed, claimed to be walked", "11", "0", inside, false},
          Case{"a byte inside changed", "11", "1", inside, true},
          Case{"its checksum changed", "11", "1", checksum, true}}) {
        SCOPED_TRACE(c.what);
        const std::string text = head + "xrecords\t" + c.rows + '\t' + c.canonical + '\t' +
                                 std::to_string(c.stored.size()) + '\n' + c.stored + '\n';
        ProgramRecords decoded;
        EXPECT_EQ(DecodeRecords(text, decoded, error, XrefForm::Stored), c.handedOver) << error;
        if (!c.handedOver) {
            EXPECT_FALSE(DecodeRecords(text, decoded, error, XrefForm::Records));
            continue;
        }
        decoded.source = "D.pli";
        Write(decoded);
        try {
            repository->ReadXref("D.pli");
            ADD_FAILURE() << "no error";
        } catch (const RepositoryError& e) {
            EXPECT_NE(std::string(e.what()).find("the cross-reference records of D.pli are damaged"), std::string::npos)
                << e.what();
        }
    }
    // The bytes not as long as the line says, or the line without its length.
    const std::string length = std::to_string(packed.size());
    for (const std::string& bad : {head + "xrecords\t11\t1\t" + length + '\n' + packed,
                                   head + "xrecords\t11\t1\t" + length + '\n' + packed + "x\n",
                                   head + "xrecords\t11\t1\t" + length + '\n' + packed.substr(1) + '\n',
                                   head + "xrecords\t11\t1\n" + packed + '\n'})
        EXPECT_FALSE(DecodeRecords(bad, first, error, XrefForm::Stored));
}

namespace {

// Names of one entity, as long as a few words, each a byte apart from
// another at every place of the name.
void AddLongNames(XrefRecords& xref) {
    const std::string base = "Attribute.Name.Long.";
    for (std::size_t at = 0; at < base.size(); ++at)
        for (const char c : {'x', 'y'}) {
            std::string name = base;
            name[at] = c;
            xref.attributes.push_back({xref.entities[3].id, name, "1", 0});
        }
}

}  // namespace

// The decode tells a stored form the writer may keep as it is from one with an
// entity id or an attribute twice, at any size and wherever the second comes.
TEST(RecordsTest, TheDecodeFindsAnEntityOrAnAttributeTwice) {
    struct Case {
        const char* what;
        unsigned entities;
        void (*change)(XrefRecords&);
        bool canonical;
    };
    for (const Case& c : {Case{"one entity", 1, [](XrefRecords&) {}, true},
                          Case{"thousands", 3000, [](XrefRecords&) {}, true},
                          Case{"the first id again last", 3000,
                               [](XrefRecords& x) { x.entities.back().id = x.entities.front().id; }, false},
                          Case{"two neighbours' ids the same", 3000,
                               [](XrefRecords& x) { x.entities[1501].id = x.entities[1500].id; }, false},
                          Case{"an attribute again last", 3000,
                               [](XrefRecords& x) { x.attributes.push_back(x.attributes[7]); }, false},
                          Case{"an attribute named again with another value", 3000,
                               [](XrefRecords& x) { x.attributes.push_back({x.entities[9].id, "Name", "Z", 0}); }, false},
                          Case{"long names a byte apart, at every place", 3000, AddLongNames, true},
                          Case{"a long name again", 3000,
                               [](XrefRecords& x) {
                                   AddLongNames(x);
                                   x.attributes.push_back(x.attributes.back());
                               },
                               false}}) {
        SCOPED_TRACE(c.what);
        ProgramRecords records;
        records.source = "A.pli";
        for (unsigned at = 0; at < c.entities; ++at) {
            const unsigned id = (at * 7919u) % 100003u + 1;  // neither in order nor dense
            records.xref.entities.push_back({id, 0, 0, "DECL", "X", 0, 1, 1});
            records.xref.attributes.push_back({id, "Name", "X", 0});
            records.xref.attributes.push_back({id, "IsIndex", "true", 3});
        }
        c.change(records.xref);
        ProgramRecords decoded;
        std::string error;
        ASSERT_TRUE(DecodeRecords(EncodeRecords(records), decoded, error, XrefForm::Stored)) << error;
        ASSERT_TRUE(decoded.storedXrefShape.has_value());
        EXPECT_EQ(decoded.storedXrefShape->canonical, c.canonical);
    }
}

// A record written by the hand-over is stored packed as the worker packed it;
// it reads back as the same records stored plain (as builds before wrote
// them) do.
TEST_F(RepositoryTest, PackedAndPlainCrossReferenceRecordsReadBackAlike) {
    ProgramRecords lists = Source("A.pli", "A", "IN", "B");
    // A statement long enough that packing pays (a record of a few dozen
    // bytes packs into more).
    lists.xref = Xref("A = " + std::string(200, '1') + ";");
    Write(lists);
    WriteHandedOver(lists, "B.pli");
    std::string error;
    repository.reset();
    const auto path = folder / "workspace.db";
    EXPECT_EQ(SqlNumber(path, "SELECT substr(Records, 1, 3) = x'5A5801' FROM ZvtXrefRecords WHERE Source = 'A.pli'"), 1);
    EXPECT_EQ(SqlNumber(path, "SELECT substr(Records, 1, 3) = x'5A585A' FROM ZvtXrefRecords WHERE Source = 'B.pli'"), 1);
    EXPECT_LT(SqlNumber(path, "SELECT length(Records) FROM ZvtXrefRecords WHERE Source = 'B.pli'"),
              SqlNumber(path, "SELECT length(Records) FROM ZvtXrefRecords WHERE Source = 'A.pli'"));
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    const auto a = reader->ReadXref("A.pli");
    const auto b = reader->ReadXref("B.pli");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(a[0].second == b[0].second);
}

// A stored record that is not what the writer wrote is reported with its
// owner, never read past its end nor sized by a count its bytes cannot hold,
// plain (A.pli) or packed (P.pli, written by the hand-over).
TEST_F(RepositoryTest, DamagedCrossReferenceRecordsAreReported) {
    ProgramRecords a = Source("A.pli", "A", "IN", "B");
    a.xref = Xref("A = 1;");
    Write(a);
    WriteHandedOver(a, "P.pli");
    repository.reset();
    const auto path = folder / "workspace.db";
    struct Case {
        const char* what;
        const char* records;  // an SQL expression of the stored record
        const char* source = "A.pli";
    };
    for (const Case& c : {Case{"empty", "x''"}, Case{"another mark", "x'5A5802' || substr(Records, 4)"},
                          Case{"cut short", "substr(Records, 1, length(Records) - 3)"},
                          Case{"a byte more", "Records || x'00'"}, Case{"a count beyond its end", "x'5A5801FFFFFF7F'"},
                          Case{"a number that never ends", "x'5A5801FFFFFFFFFFFFFFFFFFFFFF01'"},
                          Case{"an id beyond 32 bits", "x'5A580101FFFFFFFF7F'"}, Case{"a text", "'ZX'"},
                          // 1,000,000 entities in 1,000,000 bytes: an entity takes 8 bytes at least.
                          Case{"a count beyond its bytes / 8", "x'5A5801C0843D' || zeroblob(1000000)"},
                          // Entity 5 (kind "X"), then a relation 5 -> 9 or a parent 7.
                          Case{"a relation to no entity", "x'5A5801010500000158000000000001017200000509000000'"},
                          Case{"a parent that is no entity", "x'5A5801010500070158000000000000000000'"},
                          Case{"packed, cut short", "substr(Records, 1, length(Records) - 3)", "P.pli"},
                          Case{"packed, a byte more", "Records || x'00'", "P.pli"},
                          Case{"packed, a second frame after it", "Records || substr(Records, 4)", "P.pli"},
                          Case{"packed, the mark alone", "x'5A585A'", "P.pli"},
                          Case{"packed, its checksum changed", "substr(Records, 1, length(Records) - 4) || x'00000000'",
                               "P.pli"},
                          Case{"packed, a byte inside changed",
                               "substr(Records, 1, 20) || x'A5' || substr(Records, 22)", "P.pli"},
                          // A frame that claims 2^40 bytes and holds none: refused before anything is sized by it.
                          Case{"packed, a size beyond any record",
                               "x'5A585A' || x'28B52FFDE0' || x'0000000000010000' || x'010000'", "P.pli"}}) {
        SCOPED_TRACE(c.what);
        RunSql(path, "DROP TABLE IF EXISTS Kept; CREATE TABLE Kept AS SELECT * FROM ZvtXrefRecords;");
        RunSql(path, (std::string("UPDATE ZvtXrefRecords SET Records = ") + c.records + " WHERE Source = '" +
                      c.source + "';")
                         .c_str());
        std::string error;
        auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
        ASSERT_TRUE(reader) << error;
        try {
            reader->ReadXref(c.source);
            ADD_FAILURE() << "no error";
        } catch (const RepositoryError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("the cross-reference records of ") + c.source +
                                                 " are damaged"),
                      std::string::npos)
                << e.what();
        }
        reader.reset();
        RunSql(path, "DELETE FROM ZvtXrefRecords; INSERT INTO ZvtXrefRecords SELECT * FROM Kept;");
    }
}

// Hostile records cost no more memory than their bytes can hold: a packed
// record may claim no more than its frame can hold (32768 bytes a byte) and
// is unpacked into a room grown as the data come (refused at its first bytes
// when they are no plain form); a damaged plain record's lists grow as their
// entries decode, not sized by their counts first (2,000,000 entities, some
// 200 MB of lists, in 16 MB of bytes damaged at the first). Each is read in a
// child that may take 128 MB more than it holds (the record's bytes, as
// SQLite and the reader hold them, take some 60 MB of it).
TEST_F(RepositoryTest, HostileCrossReferenceRecordsAreRefusedWithinASmallBudget) {
    ProgramRecords a = Source("A.pli", "A", "IN", "B");
    a.xref = Xref("A = 1;");
    Write(a);
    repository.reset();
    const auto path = folder / "workspace.db";
    // 4096 runs of 128 KiB zeros, claiming their 512 MiB (a frame of 16 KB).
    std::string zeros = "x'28B52FFD803800000020";
    for (int i = 1; i < 4096; ++i) zeros += "02001000";
    zeros += "03001000'";
    // The plain form's mark (a raw block of 3 bytes, then `padding` raw bytes
    // of 'x'), then `runs` runs of 128 KiB zeros; the frame declares
    // `declared` (4 bytes, hex, little-endian).
    const auto markThenZeros = [](const char* declared, int padding, int runs) {
        std::string hex = std::string("x'28B52FFD8038") + declared + "1800005A5801'";
        if (padding) {
            const unsigned header = unsigned(padding) << 3;
            char block[7];
            std::snprintf(block, sizeof block, "%02X%02X%02X", header & 0xFF, (header >> 8) & 0xFF,
                          (header >> 16) & 0xFF);
            hex += " || x'" + std::string(block) + "' || replace(hex(zeroblob(" + std::to_string(padding) +
                   ")), '00', 'x')";
        }
        hex += " || x'";
        for (int i = 1; i < runs; ++i) hex += "02001000";
        return hex + "03001000'";
    };
    struct Case {
        const char* what;
        std::string records;  // an SQL expression of the stored record
    };
    for (const Case& c : {// 16 bytes: the mark and a frame claiming 1 GiB with one run of 128 KiB.
                          Case{"a 16-byte packed record claiming 1 GiB", "x'5A585A28B52FFDA000000040' || x'03001000'"},
                          Case{"a packed record of zeros", "x'5A585A' || " + zeros},
                          // The room is made once, at the size the frame
                          // really unpacks to, counted first: a declared
                          // size the data do not bear out makes none.
                          Case{"the mark and 512 MiB of zeros, declaring 256 MiB",
                               "x'5A585A' || " + markThenZeros("00000010", 0, 4096)},
                          Case{"the mark and 16 MiB, declaring 512 MiB",
                               "x'5A585A' || " + markThenZeros("00000020", 16000, 128)},
                          Case{"a plain record damaged at its first entity",
                               "x'5A5801' || x'80897A' || x'000000FFFFFFFF0F' || zeroblob(16000000)"},
                          // Counts the bytes can hold, the entries all zero
                          // bytes: each decodes, and no writer makes its twin
                          // (an entity id, an attribute of an entity, a file
                          // number twice) nor a relation without a tag, so
                          // the second entry (the first relation) is refused.
                          Case{"2,000,000 entities of zero bytes", "x'5A5801' || x'80897A' || zeroblob(16000000)"},
                          Case{"4,000,000 attributes of zero bytes",
                               "x'5A5801' || x'00' || x'8092F401' || zeroblob(16000000)"},
                          Case{"3,200,000 relations of zero bytes",
                               "x'5A5801' || x'0000' || x'80A8C301' || zeroblob(16000000)"},
                          Case{"8,000,000 files of zero bytes",
                               "x'5A5801' || x'000000' || x'80A4E803' || zeroblob(16000000)"}}) {
        SCOPED_TRACE(c.what);
        RunSql(path, ("UPDATE ZvtXrefRecords SET Records = " + c.records + " WHERE Source = 'A.pli';").c_str());
        EXPECT_TRUE(zv_test::WithinMemoryBudget(128 << 20, [&] {
            std::string error;
            auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
            if (!reader) return false;
            try {
                reader->ReadXref("A.pli");
            } catch (const RepositoryError& e) {
                return std::string(e.what()).find("the cross-reference records of A.pli are damaged") !=
                       std::string::npos;
            }
            return false;
        }));
    }
}

namespace {

TEST_F(RepositoryTest, LookUpsBindWhatTheyAreGiven) {
    Write(Source("A.pli", "A", "IN", "B"));
    Write(Source("B.pli", "B", "OUT", "A"));
    std::string error;
    auto reader = Repository::Open((folder / "workspace.db").string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    const auto a = reader->FindObjectId("PROGRAM", "Name", "A");
    ASSERT_TRUE(a);
    // Names and values are compared as they are, never read as SQL.
    EXPECT_FALSE(reader->FindObjectId("PROGRAM", "Name", "A' OR '1'='1"));
    EXPECT_FALSE(reader->FindObjectId("PROGRAM", "Name", "a"));
    EXPECT_EQ(reader->FindObjectId("VAZ", "ParseStatus", "1"), reader->FindObjectId("VAZ", "Name", "A.pli"));
    EXPECT_FALSE(reader->FindObjectId("VAZ", "ParseStatus\" OR 1=1 --", "1"));
    // Relations both ways: A is defined by A.pli; the entry A is called by B.
    const auto source = reader->RelatedIds(*a, "DefinesProgram", false);
    ASSERT_EQ(source.size(), 1u);
    EXPECT_EQ(reader->AttributeValue(source[0], "Name"), "A.pli");
    const auto entry = reader->FindObjectId("PROGRAMENTRY", "Name", "A");
    ASSERT_TRUE(entry);
    const auto callers = reader->RelatedIds(*entry, "Calls", false);
    ASSERT_EQ(callers.size(), 1u);
    EXPECT_EQ(reader->AttributeValue(callers[0], "Name"), "B");
    EXPECT_EQ(reader->AttributeValue(*a, "MainProgram"), "true");
    EXPECT_FALSE(reader->AttributeValue(*a, "Language"));
    EXPECT_EQ(reader->ObjectIds("PROGRAM", "").size(), 2u);
    EXPECT_TRUE(reader->ObjectIds("PROGRAM", "FOLDER#1").empty());
}

}  // namespace
// A workspace from before the flow database: a reader finds none, a writer
// adds the tables; the flow records go by owner, so a verify of the source
// keeps its rules run's flow.
TEST_F(RepositoryTest, AnOlderWorkspaceGainsTheFlowTablesAndKeepsThemByOwner) {
    Write(Source("A.pli", "A", "IN", "B"));
    repository.reset();
    const auto path = folder / "workspace.db";
    RunSql(path,
           "DROP TABLE ZvtFlowNodes; DROP TABLE ZvtFlowConstructs; DROP TABLE ZvtFlowRelations; "
           "DROP TABLE ZvtFlowExtRelations; PRAGMA user_version = 4;");
    std::string error;
    FlowRecords flow;
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->ReadFlow("A.pli:gdf", flow));
    reader.reset();
    repository = Repository::Open(path.string(), model, error);
    ASSERT_TRUE(repository) << error;
    ProgramRecords rules;
    rules.source = "A.pli:gdf";
    rules.flow.nodes = {{7, "pliVarDeclare", "X"}, {9, "pliConst", "'it''s'\n"}};
    rules.flow.constructs = {{7, 0, "X", 1, 4, 0, false}, {7, 0, "X", 5, 4, 1, true}};
    rules.flow.relations = {{0, 9, 7, 9, 8, 0, 2, 1, 4}};
    rules.flow.extRelations = {{3, 7, 8, "INOUT", "PROGRAMENTRY", "CALL", "SUB", "A", 0, 1, 4, true}};
    ASSERT_TRUE(repository->WriteProgram(rules, error)) << error;
    Write(Source("A.pli", "A", "IN", "B"));
    ASSERT_TRUE(repository->ReadFlow("A.pli:gdf", flow));
    ASSERT_EQ(flow.nodes.size(), 2u);
    EXPECT_EQ(flow.nodes[1].text, "'it''s'\n");
    ASSERT_EQ(flow.constructs.size(), 2u);
    EXPECT_EQ(flow.constructs[1].location, 5);
    EXPECT_TRUE(flow.constructs[1].several);
    ASSERT_EQ(flow.relations.size(), 1u);
    EXPECT_EQ(flow.relations[0].toSize, 4);
    ASSERT_EQ(flow.extRelations.size(), 1u);
    EXPECT_EQ(flow.extRelations[0].portName, "SUB");
    EXPECT_EQ(flow.extRelations[0].program, "A");
    EXPECT_TRUE(flow.extRelations[0].dynamic);
    EXPECT_FALSE(repository->ReadFlow("A.pli", flow));
}

TEST_F(RepositoryTest, AnOlderWorkspaceGainsTheExecutionPathTables) {
    Write(Source("A.pli", "A", "IN", "B"));
    repository.reset();
    const auto path = folder / "workspace.db";
    RunSql(path,
           "DROP TABLE ZvtFlowControl; DROP TABLE ZvtFlowDependencies; DROP TABLE ZvtFlowControlDeps; "
           "PRAGMA user_version = 5;");
    std::string error;
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    FlowRecords flow;
    EXPECT_FALSE(reader->ReadFlow("A.pli:paths", flow));
    reader.reset();
    repository = Repository::Open(path.string(), model, error);
    ASSERT_TRUE(repository) << error;
    ProgramRecords paths;
    paths.source = "A.pli:paths";
    paths.flow.controlFlow = {{0, 3, 4}, {1, 4, 5}};
    paths.flow.controlDependences = {{4, 3, 0}};
    paths.flow.dependencies = {{1, 7, 8, 9, 10, 1, 4, 5, 2}};
    ASSERT_TRUE(repository->WriteProgram(paths, error)) << error;
    ASSERT_TRUE(repository->ReadFlow("A.pli:paths", flow));
    ASSERT_EQ(flow.controlFlow.size(), 2u);
    EXPECT_EQ(flow.controlFlow[1].kind, 1);
    EXPECT_EQ(flow.controlFlow[1].to, 5u);
    ASSERT_EQ(flow.controlDependences.size(), 1u);
    EXPECT_EQ(flow.controlDependences[0].condition, 0u);
    ASSERT_EQ(flow.dependencies.size(), 1u);
    EXPECT_EQ(flow.dependencies[0].rightDeclaration, 10u);
    EXPECT_EQ(flow.dependencies[0].rightSize, 2);
    // A later write of the same owner replaces the rows.
    paths.flow.controlFlow.pop_back();
    ASSERT_TRUE(repository->WriteProgram(paths, error)) << error;
    ASSERT_TRUE(repository->ReadFlow("A.pli:paths", flow));
    EXPECT_EQ(flow.controlFlow.size(), 1u);
}

TEST_F(RepositoryTest, AnOlderWorkspaceGainsThePortValueTable) {
    Write(Source("A.pli", "A", "IN", "B"));
    repository.reset();
    const auto path = folder / "workspace.db";
    RunSql(path, "DROP TABLE ZvtFlowPortValues; PRAGMA user_version = 6;");
    std::string error;
    auto reader = Repository::Open(path.string(), model, error, Repository::Access::Read);
    ASSERT_TRUE(reader) << error;
    FlowRecords flow;
    EXPECT_FALSE(reader->ReadFlow("A.pli:ims", flow));
    reader.reset();
    repository = Repository::Open(path.string(), model, error);
    ASSERT_TRUE(repository) << error;
    ProgramRecords ims;
    ims.source = "A.pli:ims";
    ims.flow.portValues = {{3, 4, "'GU  '", "OUT", "Data", "", "A", 1}, {3, 5, "PSB.DB", "OUT", "PCB Ptr", "", "A", 2}};
    ASSERT_TRUE(repository->WriteProgram(ims, error)) << error;
    ASSERT_TRUE(repository->ReadFlow("A.pli:ims", flow));
    ASSERT_EQ(flow.portValues.size(), 2u);
    EXPECT_EQ(flow.portValues[0].value, "'GU  '");
    EXPECT_EQ(flow.portValues[1].kind, "PCB Ptr");
    EXPECT_EQ(flow.portValues[1].argument, 5u);
    EXPECT_EQ(flow.portValues[1].index, 2);
    // A later write of the same owner replaces the rows.
    ims.flow.portValues.pop_back();
    ASSERT_TRUE(repository->WriteProgram(ims, error)) << error;
    ASSERT_TRUE(repository->ReadFlow("A.pli:ims", flow));
    EXPECT_EQ(flow.portValues.size(), 1u);
}

TEST_F(RepositoryTest, AFlowTableOfAnotherKindIsRefused) {
    Write(Source("A.pli", "A", "IN", "B"));
    repository.reset();
    const auto path = folder / "workspace.db";
    RunSql(path, "DROP TABLE ZvtFlowNodes; CREATE TABLE ZvtFlowNodes(Source TEXT);");
    std::string error;
    EXPECT_FALSE(Repository::Open(path.string(), model, error, Repository::Access::Read));
    EXPECT_NE(error.find("ZvtFlowNodes is of another kind"), std::string::npos) << error;
}

// A whole saved file as far as its identity goes: the header of version 1
// (the mark, the version, the hash of the body) and `text` as its body.
std::string ModelBytes(const std::string& text) {
    const std::uint64_t hash = saved_file::ContinueHash(
        saved_file::kHashBasis, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string bytes(saved_file::kMagic, sizeof saved_file::kMagic);
    for (int i = 0; i < 4; ++i) bytes += char(saved_file::kPlainVersion >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes += char(hash >> (8 * i));
    return bytes + text;
}

// Why the workspace refuses the model file `file` as a reader reads it.
std::string RefusalOf(const Repository& repository, const std::string& model, const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return repository.ModelRefusal(model, std::nullopt);
    return repository.ModelRefusal(model, Bytes(file));
}

PendingModel PendingOf(const std::string& model, const std::string& temporary, const std::string& bytes) {
    const repository_sql::ModelIdentity identity = repository_sql::IdentityOfModel(bytes);
    return {model, temporary, identity.size, identity.hash};
}

// A model committed as pending with its source's rows (a verify ended before
// renaming it): the next open that may write does what the row asks and
// drops it; a missing temporary counts as renamed only when the model in
// place is the one named, else the source needs a verify and a reader says so.
TEST_F(RepositoryTest, APendingModelIsFinishedByTheNextOpenThatMayWrite) {
    const std::string newModel = ModelBytes("new model"), oldModel = ModelBytes("old model");
    struct Case {
        const char* what;
        bool removal;          // the source has no model now
        bool temporaryThere;
        const char* inPlace;   // the model before the open: "old", "new"
        Repository::Access access;
        const char* after;     // the model after the open ("": none)
        bool needsVerify;
    };
    const Case cases[] = {
        {"the temporary is there", false, true, "old", Repository::Access::Write, "new", false},
        {"opened to read", false, true, "old", Repository::Access::Read, "new", false},
        {"renamed already", false, false, "new", Repository::Access::Write, "new", false},
        {"taken by another process", false, false, "old", Repository::Access::Write, "old", true},
        {"the source has no model now", true, false, "old", Repository::Access::Write, "", false},
        {"no model now, another's in place", true, false, "new", Repository::Access::Write, "new", false},
    };
    const auto sub = folder / "Models" / "sub";
    const auto workspace = (folder / "workspace.db").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(sub);
        std::ofstream(sub / "A.pli.tree") << (std::string(c.inPlace) == "new" ? newModel : oldModel);
        std::string error;
        const std::string tag = repository->HoldModels(".");
        ASSERT_FALSE(tag.empty());
        const std::string temporary = ".~zvpnd-" + tag + "012345";
        if (c.temporaryThere) std::ofstream(sub / temporary) << newModel;
        // The earlier verify's model.
        const PendingModel earlier = PendingOf("Models/sub/A.pli.tree", temporary, oldModel);
        ASSERT_TRUE(repository->WriteProgram(Source("A.pli", "A", "IN", "B"), error, nullptr, &earlier)) << error;
        RunSql(folder / "workspace.db", "DELETE FROM ZvtPendingModels");
        const PendingModel pending = c.removal ? PendingModel{"Models/sub/A.pli.tree", "", -1, 0}
                                               : PendingOf("Models/sub/A.pli.tree", temporary, newModel);
        ASSERT_TRUE(repository->WriteProgram(Source("A.pli", "A", "IN", "B"), error, nullptr, &pending)) << error;
        EXPECT_NE(repository->ModelRefusal(pending.model, Bytes(sub / "A.pli.tree")), "");
        repository.reset();
        auto opened = Repository::Open(workspace, model, error, c.access);
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(Rows(folder / "workspace.db", "SELECT count(*) FROM ZvtPendingModels"), "0\n");
        const std::string refusal = RefusalOf(*opened, pending.model, sub / "A.pli.tree");
        EXPECT_EQ(refusal.find("verify A.pli again") != std::string::npos, c.needsVerify || (c.removal && *c.after))
            << refusal;
        const std::string after = std::string(c.after) == "new" ? newModel : std::string(c.after) == "old" ? oldModel : "";
        EXPECT_EQ(std::filesystem::exists(sub / "A.pli.tree") ? Bytes(sub / "A.pli.tree") : std::string(), after);
        EXPECT_FALSE(std::filesystem::exists(sub / temporary));
        opened.reset();
        std::filesystem::remove_all(folder / "Models");
        repository = Repository::Open(workspace, model, error);
        ASSERT_TRUE(repository) << error;
    }
}

// Crafted pending rows (a workspace is a file from outside) name files
// outside the project, through links, or a user's own files: the next open
// drops each and moves or deletes nothing but the workspace's own pending
// temporaries, even where the row claims the file's true identity. The
// project folder is the one the workspace's real folder gives, never one a
// row records above it, nor the folder of a link to the workspace.
TEST_F(RepositoryTest, ACraftedPendingRowTouchesNothingOutsideTheWorkspacesTemporaries) {
    const auto project = folder / "project";
    const auto outside = folder / "outside";
    const auto elsewhere = folder / "elsewhere";  // a folder holding a link to the workspace
    std::filesystem::create_directories(project / "Models");
    std::filesystem::create_directories(outside / "Models");
    std::filesystem::create_directories(folder / "Models");
    std::filesystem::create_directories(elsewhere / "Models");
    std::filesystem::create_symlink(outside, project / "Models" / "link");
    const std::string victim = ModelBytes("a user's file");
    const std::string pendingName = ".~zvpnd-crafted0000a";
    const auto workspace = project / "workspace.db";
    std::string error;
    // This workspace's tag, and the pending temporaries of it and of another workspace's.
    std::string tag;
    {
        auto writer = Repository::Open(workspace.string(), model, error);
        ASSERT_TRUE(writer) << error;
        tag = writer->HoldModels(".");
        ASSERT_EQ(tag.size(), 6u);
    }
    const std::string own = ".~zvpnd-" + tag + "killed", ownLive = ".~zvpnd-" + tag + "atwork";
    const std::string another = ".~zvpnd-" + std::string(tag == "zzzzzz" ? "yyyyyy" : "zzzzzz") + "killed";
    const std::string anotherModel = ModelBytes("another workspace's model");
    // A user's text of the saved form's length, and one shorter than a header.
    const std::string text = "a user's notes, not a model at all", shortText = "ten bytes!";
    const repository_sql::ModelIdentity identity = repository_sql::IdentityOfModel(victim);
    // The files a row may aim at: each must stay as it is.
    const std::vector<std::pair<std::filesystem::path, std::string>> kept = {
        {outside / "Models" / "victim.tree", victim}, {outside / "victim.tree", victim},
        {outside / pendingName, victim}, {outside / "Models" / pendingName, victim},
        {project / "Models" / "user.tree", victim}, {project / "notes.txt", victim},
        {project / "Models" / ".~zvtmp-crafted0000b", victim},
        {folder / "Models" / "victim.tree", victim}, {folder / "Models" / pendingName, victim},
        {folder / "Models" / ".~zvtmp-crafted0000c", victim},
        {elsewhere / "Models" / "victim.tree", victim}, {elsewhere / "Models" / pendingName, victim},
        {project / "Models" / "notes.tree", text}, {project / "Models" / "short.tree", shortText},
        {project / "Models" / ownLive, victim},
        {project / "Models" / another, victim}, {project / "Models" / "other.tree", anotherModel}};
    std::filesystem::create_symlink(workspace, elsewhere / "workspace.db");
    // The temporaries held by a live writer: one of this system's form, one of this workspace's tag.
    std::vector<int> live;
    for (const std::string& name : {std::string(".~zvtmp-crafted0000b"), ownLive}) {
        std::ofstream(project / "Models" / name) << victim;
        live.push_back(open((project / "Models" / name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(live.back(), 0);
        ASSERT_EQ(flock(live.back(), LOCK_SH), 0);
    }
    struct Case {
        const char* what;
        std::string project;  // the project folder recorded
        std::string model, temporary;
        repository_sql::ModelIdentity named;  // what the row says the file is
        std::filesystem::path openedAs;       // the workspace's path as opened
        repository_sql::ModelIdentity prior{repository_sql::kNeedsVerify, 0};  // what it says is in place
    };
    const repository_sql::ModelIdentity otherIdentity{3, identity.hash};
    const std::filesystem::path link = elsewhere / "workspace.db";
    const Case cases[] = {
        {"a model leading up", ".", "../outside/Models/victim.tree", pendingName, identity, workspace},
        {"a model leading up, to remove", ".", "../outside/Models/victim.tree", "", identity, workspace},
        {"a model under Models leading up", ".", "Models/../../outside/victim.tree", "", identity, workspace},
        {"an absolute model", ".", (outside / "Models" / "victim.tree").string(), "", identity, workspace},
        {"a model through a link", ".", "Models/link/victim.tree", "", identity, workspace},
        {"a model through a link, renamed", ".", "Models/link/victim.tree", pendingName, identity, workspace},
        {"a project recorded elsewhere", "../outside", "Models/victim.tree", "", identity, workspace},
        {"an absolute project", outside.string(), "Models/victim.tree", pendingName, identity, workspace},
        {"a project recorded above, to remove", "..", "Models/victim.tree", "", identity, workspace},
        {"a project recorded above, a pending-form file there", "..", "Models/victim.tree", pendingName, identity,
         workspace},
        {"a link to the workspace from another folder", ".", "Models/victim.tree", "", identity, link},
        {"a link to the workspace, a pending-form file there", ".", "Models/victim.tree", pendingName, identity, link},
        {"a user's file as the temporary", ".", "Models/user.tree", "../notes.txt", identity, workspace},
        {"another process's temporary", ".", "Models/user.tree", ".~zvtmp-crafted0000b", identity, workspace},
        {"a user's model of another identity", ".", "Models/user.tree", "", otherIdentity, workspace},
        {"a user's text named by its size and header bytes", ".", "Models/notes.tree", "",
         repository_sql::IdentityOfModel(text), workspace},
        {"a file under 16 bytes named by its size", ".", "Models/short.tree", "", {10, 0}, workspace},
        {"another workspace's temporary over a user's text", ".", "Models/notes.tree", another, identity, workspace},
        {"another workspace's temporary where no file is", ".", "Models/placed.tree", another, identity, workspace},
        {"this workspace's temporary over a user's text", ".", "Models/notes.tree", own, identity, workspace},
        {"this workspace's temporary over a user's text named as in place", ".", "Models/notes.tree", own, identity,
         workspace, repository_sql::IdentityOfModel(text)},
        {"this workspace's temporary over another workspace's model", ".", "Models/other.tree", own, identity,
         workspace},
        {"this workspace's temporary its writer holds", ".", "Models/placed.tree", ownLive, identity, workspace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [file, bytes] : kept) std::ofstream(file) << bytes;
        // This workspace's killed run's temporary: removed once the rows are done, never placed here.
        std::ofstream(project / "Models" / own) << victim;
        {
            auto writer = Repository::Open(workspace.string(), model, error);
            ASSERT_TRUE(writer) << error;
            ASSERT_TRUE(writer->WriteProgram(Source("A.pli", "A", "IN", "B"), error)) << error;
        }
        const auto text = [](const repository_sql::ModelIdentity& identity) {
            return std::to_string(identity.size) + ", " + std::to_string((long long)identity.hash);
        };
        RunSql(workspace, ("INSERT OR REPLACE INTO ZvtWorkspace VALUES('Project', '" + c.project + "');"
                           "INSERT OR REPLACE INTO ZvtWorkspace VALUES('Running', '1');"
                           "INSERT OR REPLACE INTO ZvtModels VALUES('" + c.model + "', 'A.pli', " + text(c.named) +
                           ");"
                           "INSERT INTO ZvtPendingModels VALUES('A.pli', '" + c.model + "', '" + c.temporary + "', " +
                           text(c.named) + ", " + text(c.prior) + ");")
                              .c_str());
        ASSERT_TRUE(Repository::Open(c.openedAs.string(), model, error)) << error;
        EXPECT_EQ(Rows(workspace, "SELECT count(*) FROM ZvtPendingModels"), "0\n");
        for (const auto& [file, bytes] : kept) {
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
            EXPECT_EQ(Bytes(file), bytes) << file;
        }
        EXPECT_FALSE(std::filesystem::exists(project / "Models" / "victim.tree"));
        EXPECT_FALSE(std::filesystem::exists(project / "Models" / "placed.tree"));
        EXPECT_TRUE(std::filesystem::is_symlink(project / "Models" / "link"));
        // A row that placed nothing leaves its source needing a verify.
        if (!c.temporary.empty()) {
            EXPECT_EQ(Rows(workspace, ("SELECT Size FROM ZvtModels WHERE Model = '" + c.model + "'").c_str()), "-2\n");
        }
    }
    for (const int fd : live) close(fd);
}

// Removal rows of many sources naming one model (a crafted table) act on it
// once: a model of the rows' size is read whole to refuse it once, not once
// a row (4,000 rows took 5.5 s), and the model is marked as needing a verify.
TEST_F(RepositoryTest, RowsNamingOneModelActOnItOnce) {
    const auto models = folder / "Models";
    std::filesystem::create_directories(models);
    const std::string bytes = ModelBytes(std::string(16 << 20, 'x'));
    const repository_sql::ModelIdentity identity = repository_sql::IdentityOfModel(bytes);
    const auto workspace = folder / "workspace.db";
    std::string error;
    // The CPU time of the next open with `rows` rows naming the model with a
    // hash it does not have (so the model stays).
    const auto finish = [&](int rows) {
        std::string sql = "INSERT OR REPLACE INTO ZvtWorkspace VALUES('Project', '.');";
        for (int i = 0; i < rows; ++i)
            sql += "INSERT INTO ZvtPendingModels(Source, Model, Temporary, Size, Hash) VALUES('S" + std::to_string(i) +
                   ".pli', 'Models/A.pli.tree', '', " + std::to_string(identity.size) + ", " +
                   std::to_string((long long)identity.hash + 1) + ");";
        RunSql(workspace, sql.c_str());
        repository.reset();
        const double start = zv_test::ProcessSeconds();
        repository = Repository::Open(workspace.string(), model, error);
        const double seconds = zv_test::ProcessSeconds() - start;
        EXPECT_TRUE(repository) << error;
        EXPECT_EQ(Rows(workspace, "SELECT count(*) FROM ZvtPendingModels"), "0\n");
        return seconds;
    };
    std::ofstream(models / "A.pli.tree") << bytes;
    const double one = finish(1);
    const double many = finish(400);
    EXPECT_LT(many, 5 * one + 0.05) << many << " s against " << one << " s for one row";
    EXPECT_EQ(Bytes(models / "A.pli.tree"), bytes);
    EXPECT_EQ(Rows(workspace, "SELECT count(*) FROM ZvtModels WHERE Model = 'Models/A.pli.tree' AND Size = -2"), "1\n");
}

// A workspace in a folder of its project records the project above it: the
// next open puts an ended run's model in place there when the command names
// that project or the folder is the one the run recorded (its device and
// inode), and leaves the project alone otherwise (the source then needs a
// verify).
TEST_F(RepositoryTest, APendingModelIsPlacedOnlyInAProjectTheOpenEstablishes) {
    const auto sub = folder / "sub";
    const auto workspace = sub / "ws.db";
    const auto models = folder / "Models";
    const std::string bytes = ModelBytes("the model");
    struct Case {
        const char* what;
        std::filesystem::path project;  // the command's project folder
        bool folderRecorded;
        bool placed;
    };
    const Case cases[] = {
        {"the command names the project", folder, false, true},
        {"the run recorded the folder", {}, true, true},
        {"a project inside the workspace's folder named", sub, false, false},
        {"neither", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(sub);
        std::filesystem::remove_all(models);
        std::filesystem::create_directories(sub);
        std::filesystem::create_directories(models);
        std::string error;
        auto writer = Repository::Open(workspace.string(), model, error);
        ASSERT_TRUE(writer) << error;
        const std::string tag = writer->HoldModels("..");
        ASSERT_EQ(tag.size(), 6u);
        const std::string temporary = ".~zvpnd-" + tag + "waited";
        std::ofstream(models / temporary) << bytes;
        const PendingModel pending = PendingOf("Models/A.pli.tree", temporary, bytes);
        ASSERT_TRUE(writer->WriteProgram(Source("A.pli", "A", "IN", "B"), error, nullptr, &pending)) << error;
        if (!c.folderRecorded) RunSql(workspace, "DELETE FROM ZvtWorkspace WHERE Key = 'ProjectFolder'");
        writer.reset();  // ended before its renames
        ASSERT_TRUE(Repository::Open(workspace.string(), model, error, Repository::Access::Write, c.project.string()))
            << error;
        EXPECT_EQ(std::filesystem::exists(models / "A.pli.tree"), c.placed);
        EXPECT_EQ(std::filesystem::exists(models / temporary), !c.placed);
        EXPECT_EQ(Rows(workspace, "SELECT count(*) FROM ZvtPendingModels"), "0\n");
    }
}

// While a writer holds the workspace's models, another open leaves its
// pending models to it, a reader is told a verify is at work, and the
// clean-up of stale temporaries keeps the pending one and the one a live
// writer holds (and removes one no writer holds).
TEST_F(RepositoryTest, AWritersPendingModelIsLeftToIt) {
    const auto models = folder / "Models";
    std::filesystem::create_directories(models);
    // Another process's clean-up of the folder, started before this one swept it, run when told.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        char byte = 0;
        close(go[1]);
        if (read(go[0], &byte, 1) != 1) _exit(2);
        OutputFile output;
        _exit(output.Open(folder.string(), String("Models/other.tree")) ? 0 : 1);
    }
    close(go[0]);
    const std::string bytes = ModelBytes("the model");
    std::string error;
    const std::string tag = repository->HoldModels(".");
    ASSERT_EQ(tag.size(), 6u);
    OutputFile written;
    ASSERT_TRUE(written.Open(folder.string(), String("Models/A.pli.tree"), false, OutputStart::Empty, tag));
    written.Write(bytes.data(), bytes.size());
    ASSERT_TRUE(written.Close());
    OutputFile waiting;  // closed, waiting for its commit
    ASSERT_TRUE(waiting.Open(folder.string(), String("Models/B.pli.tree")));
    ASSERT_TRUE(waiting.Close());
    const PendingModel pending = PendingOf("Models/A.pli.tree", written.TemporaryName(), bytes);
    std::ofstream(models / ".~zvtmp-stale0stale0") << "left";
    ASSERT_TRUE(repository->WriteProgram(Source("A.pli", "A", "IN", "B"), error, nullptr, &pending)) << error;
    auto other = Repository::Open((folder / "workspace.db").string(), model, error);
    ASSERT_TRUE(other) << error;
    const std::string refusal = RefusalOf(*other, pending.model, models / "A.pli.tree");
    EXPECT_NE(refusal.find("a verify of the workspace is at work"), std::string::npos) << refusal;
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(models / pending.temporary));
    EXPECT_TRUE(std::filesystem::exists(models / waiting.TemporaryName()));
    EXPECT_FALSE(std::filesystem::exists(models / ".~zvtmp-stale0stale0"));
    std::vector<ModelToSettle> settled{{"A.pli", pending.model, pending.temporary, [&] { return written.Commit(); }}};
    ASSERT_TRUE(repository->SettleModels(settled, folder.string(), error)) << error;
    EXPECT_EQ(settled[0].outcome, ModelToSettle::Outcome::Placed);
    EXPECT_EQ(Bytes(models / "A.pli.tree"), bytes);
    EXPECT_EQ(RefusalOf(*other, pending.model, models / "A.pli.tree"), "");
    // A later verify's row for the same source supersedes this one: its model is not placed.
    const PendingModel later = PendingOf("Models/A.pli.tree", ".~zvpnd-later0later00", ModelBytes("later"));
    ASSERT_TRUE(other->WriteProgram(Source("A.pli", "A", "IN", "B"), error, nullptr, &later)) << error;
    std::vector<ModelToSettle> stale{{"A.pli", pending.model, ".~zvpnd-older0older00", [] { return true; }}};
    ASSERT_TRUE(repository->SettleModels(stale, folder.string(), error)) << error;
    EXPECT_EQ(stale[0].outcome, ModelToSettle::Outcome::Superseded);
    // The run ends killed, leaving pending temporaries no row names: the next
    // open removes this workspace's (its tag), not another's.
    std::filesystem::create_directories(models / "sub");
    const std::vector<std::string> own = {".~zvpnd-" + tag + "orphan", "sub/.~zvpnd-" + tag + "orphan"};
    const std::string another = ".~zvpnd-" + std::string(tag == "zzzzzz" ? "yyyyyy" : "zzzzzz") + "orphan";
    for (const std::string& name : own) std::ofstream(models / name) << "orphan";
    std::ofstream(models / another) << "another's";
    other.reset();
    repository.reset();
    repository = Repository::Open((folder / "workspace.db").string(), model, error);
    ASSERT_TRUE(repository) << error;
    for (const std::string& name : own) EXPECT_FALSE(std::filesystem::exists(models / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(models / another));
}
