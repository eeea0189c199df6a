// The change history "ZUR.mdb": its table made from its list of fields,
// Save appending the redo entries, the replay of a history
// (only the editor's own entries, counted for the question) and Clear.
#include "tests/decisioneditor/core/Fixture.h"

#include "controls/decisioneditor/core/History.h"
#include "workspace/FrontEnd.h"

#include <fstream>

namespace decisions::testing {
namespace {

TEST(TableSpecification, TheHistoryTable) {
    TableSpec spec;
    std::string error;
    ASSERT_TRUE(ParseTableSpec(kHistoryFields, "", spec, error)) << error;
    ASSERT_EQ(spec.fields.size(), 5u);
    EXPECT_EQ(spec.fields[0].name, "Id");
    EXPECT_EQ(spec.fields[0].type, 4);
    EXPECT_EQ(spec.fields[0].size, 4);
    EXPECT_EQ(spec.fields[0].attributes, 16);
    EXPECT_FALSE(spec.fields[0].allowZeroLength);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(spec.fields[i].type, 10);
        EXPECT_EQ(spec.fields[i].size, 220);
        EXPECT_TRUE(spec.fields[i].allowZeroLength);
    }
    EXPECT_TRUE(spec.indexes.empty());
}

TEST(TableSpecification, WordsAndEntries) {
    const std::pair<const char*, int> types[] = {
        {"Long", 4}, {" date / time ", 8}, {"TEXT", 10}, {"Memo", 12}, {"Guid", 15}, {"LongBinary", 11}, {"Blob", 0},
    };
    for (const auto& [word, code] : types) EXPECT_EQ(FieldTypeFromName(word), code) << word;
    const std::pair<const char*, int> attributes[] = {
        {"AutoIncr", 16}, {"Automatic", 16}, {"des", 1}, {"Fixed", 1}, {"Hyperlink", 32768}, {"Upd", 32}, {"Au", 0},
    };
    for (const auto& [word, value] : attributes) EXPECT_EQ(FieldAttributesFromName(word), value) << word;

    TableSpec spec;
    std::string error;
    ASSERT_TRUE(ParseTableSpec("A||B,Memo|C,Long,8,Var, AutoIncr|D,Text,7,Des,Nonsense", "Ix/ Primary /Odd,A,B||", spec,
                               error));
    ASSERT_EQ(spec.fields.size(), 4u);
    EXPECT_FALSE(spec.fields[0].hasType);  // name only: neither type nor size
    EXPECT_FALSE(spec.fields[0].size);
    EXPECT_TRUE(spec.fields[1].hasType);   // name and type: no size
    EXPECT_FALSE(spec.fields[1].size);
    EXPECT_TRUE(spec.fields[1].allowZeroLength);
    EXPECT_EQ(spec.fields[2].attributes, 18);
    EXPECT_EQ(spec.fields[3].attributes, 1);
    ASSERT_EQ(spec.indexes.size(), 1u);
    EXPECT_TRUE(spec.indexes[0].primary);
    EXPECT_FALSE(spec.indexes[0].unique);
    EXPECT_EQ(spec.indexes[0].fields, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(ParseTableSpec("A,Long,four", "", spec, error));
    EXPECT_NE(error.find("four"), std::string::npos);
}

class HistoryTest : public WorkspaceFixture {
protected:
    std::string HistoryPath() const { return (folder_ / kHistoryFile).string(); }
    std::unique_ptr<History> OpenHistory() {
        std::string error;
        auto history = History::Open(HistoryPath(), error);
        EXPECT_TRUE(history) << error;
        return history;
    }
    // A decision of PROGA, an entry it may resolve to, and a session that
    // linked them and made a data port.
    void MakeChanges() {
        program_ = Make("PROGRAM", "PROGA");
        decision_ = Decision(program_, "CallsDecision", "PROGRAMENTRY", "V");
        entry_ = Make("PROGRAMENTRY", "E");
        objects_->Link(program_, "Has", entry_);
        DecisionSession& session = Session();
        session.SetLink(decision_, entry_, true);
    }
    std::string program_, decision_, entry_;
};

TEST_F(HistoryTest, SaveAppendsEachChangeOnce) {
    MakeChanges();
    auto history = OpenHistory();
    std::string error;
    ASSERT_TRUE(session_->Save(*history, error)) << error;
    ASSERT_TRUE(session_->Save(*history, error)) << error;
    EXPECT_FALSE(session_->Changes().HasUnsavedChanges());
    EXPECT_TRUE(session_->Changes().Changes().empty());  // no undo across a Save
    const auto rows = history->Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operation, "Linked");
    EXPECT_EQ(rows[0].type, "DECISION");
    EXPECT_EQ(rows[0].name, "PROGA.V");
    EXPECT_EQ(rows[0].parameter, "PROGRAMENTRY\nE\nResolvesToProgramentry");

    // A change after a Save is asked about again.
    session_->SetLink(decision_, entry_, false);
    EXPECT_TRUE(session_->Changes().HasUnsavedChanges());

    // An "Added" row has no parameter.
    ChangeLog log;
    log.Added({"DATAPORT#1", "DATAPORT", "PROGA.P"});
    ASSERT_TRUE(history->Append(log.Save(), error));
    EXPECT_FALSE(history->Rows().back().parameter);
}

// The next start offers the history: Yes applies it to the repository in
// order, No leaves the repository as it is; either way the history stays.
TEST_F(HistoryTest, ReplayYesAndNo) {
    MakeChanges();
    const std::string port = Port("PROGA.P", "IN");
    session_->Changes().Attribute(*objects_->Object(port), "Direction", "IN", "INOUT");
    {
        auto history = OpenHistory();
        std::string error;
        ASSERT_TRUE(session_->Save(*history, error));
    }
    // The repository loses what the session did.
    objects_->Unlink(decision_, "ResolvesToPROGRAMENTRY", entry_);
    session_.reset();

    auto history = OpenHistory();
    std::string error;
    auto rows = history->ReplayableRows(error);
    ASSERT_TRUE(rows) << error;
    EXPECT_EQ(rows->size(), 2u);  // the count the question shows

    // No: nothing is applied.
    EXPECT_FALSE(Resolves(decision_, entry_, "ResolvesToPROGRAMENTRY"));
    EXPECT_EQ(Attr(port, "Direction"), "IN");
    // Yes: each row in order.
    EXPECT_EQ(History::Replay(*objects_, *rows), 2);
    EXPECT_TRUE(Resolves(decision_, entry_, "ResolvesToPROGRAMENTRY"));
    EXPECT_EQ(Attr(port, "Direction"), "INOUT");
    EXPECT_EQ(history->Rows().size(), 2u);

    ASSERT_TRUE(history->Clear(error));
    EXPECT_TRUE(history->Rows().empty());

    // One foreign row refuses the whole replay.
    ASSERT_TRUE(history->Append({"Added\nDATAPORT\nPROGA.Q", "Linked\nVAZ\nA\nPLIINCLUDE\nI\nIncludes"}, error));
    EXPECT_FALSE(history->ReplayableRows(error));
    EXPECT_NE(error.find("\"Includes\""), std::string::npos) << error;
}

// The editor opened again after a Save: what the repository shows already
// is not offered again; of several rows on one link only the last counts.
TEST_F(HistoryTest, OnlyWhatTheRepositoryLacksIsOffered) {
    MakeChanges();
    const std::string port = Port("PROGA.P", "IN");
    session_->Changes().Attribute(*objects_->Object(port), "Direction", "IN", "INOUT");
    Set(port, "Direction", "INOUT");
    auto history = OpenHistory();
    std::string error;
    ASSERT_TRUE(session_->Save(*history, error)) << error;
    session_.reset();
    auto rows = history->ReplayableRows(error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_TRUE(History::Outstanding(*objects_, *rows).empty());

    objects_->Unlink(decision_, "ResolvesToPROGRAMENTRY", entry_);
    auto outstanding = History::Outstanding(*objects_, *rows);
    ASSERT_EQ(outstanding.size(), 1u);
    EXPECT_EQ(outstanding[0].operation, "Linked");

    // Linked, then Unlinked: the unlink is what the repository shows now.
    ASSERT_TRUE(history->Append({"Unlinked\nDECISION\nPROGA.V\nPROGRAMENTRY\nE\nResolvesToProgramentry"}, error));
    rows = history->ReplayableRows(error);
    ASSERT_TRUE(rows) << error;
    EXPECT_TRUE(History::Outstanding(*objects_, *rows).empty());
    // A data port the history added and the repository lost is offered.
    ASSERT_TRUE(history->Append({"Added\nDATAPORT\nPROGA.GONE"}, error));
    rows = history->ReplayableRows(error);
    outstanding = History::Outstanding(*objects_, *rows);
    ASSERT_EQ(outstanding.size(), 1u);
    EXPECT_EQ(outstanding[0].name, "PROGA.GONE");
}

// A history from another file is replayed only when every row is one the
// editor writes; otherwise nothing is applied and the row is named.
TEST(HistoryRows, OnlyTheEditorsOwnVocabularyIsReplayed) {
    struct RowCase {
        HistoryRow row;
        const char* fault;  // empty: accepted
    } cases[] = {
        {{1, "Added", "DATAPORT", "PROGA.P", std::nullopt}, ""},
        {{2, "linked", "DECISION", "D", "DATAPORT\nPROGA.P\nResolvesToDataport"}, ""},
        {{3, "Unlinked", "DATAPORT", "PROGA.P", "DECISION\nD\nIsResolvedIn"}, ""},
        {{4, "Attribute", "DATAPORT", "PROGA.P", "Direction\nINOUT"}, ""},
        {{5, "Deleted", "DATAPORT", "PROGA.P", std::nullopt}, "operation \"Deleted\""},
        {{6, "Linked", "PROGRAM", "PROGA", "VAZ\nA\nDefinesProgram"}, "relation \"DefinesProgram\""},
        {{7, "Linked", "DECISION", "D", "DATAPORT\nPROGA.P"}, "needs a type, a name and a relation"},
        {{8, "Attribute", "VAZ", "A", "Source\n/etc/passwd"}, "attribute \"Source\""},
        {{9, "Attribute", "DATAPORT", "P", std::nullopt}, "needs an attribute and a value"},
        {{10, "Added", "", "", std::nullopt}, "names no object"},
    };
    for (const RowCase& c : cases) {
        const std::string fault = CheckHistoryRow(c.row);
        if (*c.fault == 0) {
            EXPECT_EQ(fault, "") << c.row.id;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
            EXPECT_EQ(fault.rfind("Row " + std::to_string(c.row.id) + " ", 0), 0u) << fault;
        }
    }
}

// The history of a workspace's current project lies in its project folder.
TEST(HistoryPath, InTheCurrentProjectsFolder) {
    char pattern[] = "/tmp/zvhistory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    {
        FrontEnd frontEnd(ZIVO_DATA_DIR);
        std::string error;
        ASSERT_TRUE(frontEnd.Start(error)) << error;
        EXPECT_FALSE(History::PathOf(frontEnd));  // no workspace
        ASSERT_TRUE(frontEnd.CreateWorkspace(root.string(), "Bank", error)) << error;
        const auto path = History::PathOf(frontEnd);
        ASSERT_TRUE(path);
        EXPECT_EQ(std::filesystem::path(*path).lexically_relative(root).generic_string(), "Bank/Projects/Bank/ZUR.mdb");
        EXPECT_TRUE(History::Open(*path, error)) << error;
        EXPECT_TRUE(std::filesystem::exists(*path));
        frontEnd.CloseWorkspace();
    }
    std::filesystem::remove_all(root);
}

TEST_F(HistoryTest, AFileThatIsNoHistoryIsRefused) {
    {
        std::ofstream junk(HistoryPath());
        junk << "Standard Jet DB, or anything else";
    }
    std::string error;
    EXPECT_FALSE(History::Open(HistoryPath(), error));
    EXPECT_NE(error.find(HistoryPath()), std::string::npos);
}

}  // namespace
}  // namespace decisions::testing
