// The workspace repository: one source's records per transaction, replaced on
// re-verify, checked against the shipped model, values always bound.
#include "repository/Repository.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
              "  Direction = \"INOUT\" (text)\n"
              "object PROGRAM#1 \"A\" [A.pli]\n"
              "  StatementsNum = \"4\" (integer)\n"
              "  MainProgram = \"true\" (boolean)\n"
              "  metric CyclomaticComplexity = 2\n"
              "object PROGRAMENTRY#1 \"B\" [A.pli]\n"
              "object VAZ#1 \"A.pli\" [A.pli]\n"
              "  ParseStatus = \"1\" (integer)\n"
              "  IncludeStatementsNum = \"0\" (integer)\n"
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
    ProgramRecords back;
    std::string error;
    ASSERT_TRUE(DecodeRecords(EncodeRecords(r), back, error)) << error;
    EXPECT_EQ(EncodeRecords(back), EncodeRecords(r));
    EXPECT_EQ(back.entities[0].name, "A\tB\nC\\D");
    EXPECT_EQ(back.entities[0].metrics[0].value, 12.25);
    for (const char* bad : {"entity\tA\n", "attr\tX\t1\t1\n", "source\tA", "relation\ta\tb\n", "entity\tA\tB\\q\n"}) {
        EXPECT_FALSE(DecodeRecords(bad, back, error)) << bad;
    }
}

}  // namespace
