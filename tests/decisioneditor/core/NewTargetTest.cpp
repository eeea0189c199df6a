// New targets: the name a quoted literal offers, the "Names Like" patterns
// of the literal list, and the object made (or, for a data port, reused)
// for a decision with its change entries.
#include "tests/decisioneditor/core/Fixture.h"

#include "controls/decisioneditor/core/TargetNames.h"

namespace decisions::testing {
namespace {

TEST(TargetNames, LiteralsOfferNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"'PROGB'", "PROGB"},
        {"'  PROGB '", "PROGB"},
        {"'A1$#@'", "A1$#@"},
        {"PROGB", ""},          // no quotes
        {"'", ""},              // one character
        {"''", ""},             // empty
        {"'TWO WORDS'", ""},
        {"'SYS.PROG'", ""},     // . ! ] [ ) ( = and the name check's characters
        {"'F(1)'", ""},
        {"'A=B'", ""},
        {"'C:\\X'", ""},
        {"'A\tB'", ""},
    };
    for (const auto& [literal, name] : cases) EXPECT_EQ(LiteralName(literal), name) << literal;
    EXPECT_TRUE(IsUsableTargetName(std::string(kMaxTargetName, 'A')));
    EXPECT_FALSE(IsUsableTargetName(std::string(kMaxTargetName + 1, 'A')));
}

TEST(TargetNames, NamesLikePatterns) {
    struct LikeCase {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"PROGA", "*", true},     {"", "*", true},          {"PROGA", "PROG?", true},  {"PROG", "PROG?", false},
        {"PROGA", "prog*", false}, {"FILE7", "FILE#", true}, {"FILEX", "FILE#", false}, {"BX", "[A-C]X", true},
        {"DX", "[A-C]X", false},  {"DX", "[!A-C]X", true},  {"A[", "A[", true},        {"ABCABD", "*AB?", true},
        {"ABCABD", "*AB", false}, {"AXXB", "A*B*", true},   {"AB", "A**B", true},      {"*", "[*]", true},
    };
    for (const LikeCase& c : cases) EXPECT_EQ(MatchesLike(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
    // A long text against many stars ends at once.
    EXPECT_FALSE(MatchesLike(std::string(5000, 'A'), std::string(50, '*') + "B"));
}

TEST(TargetNames, NameAttributes) {
    EXPECT_EQ(NameAttributeOf("hisegment"), "SegmentName");
    EXPECT_EQ(NameAttributeOf("JOB"), "JobName");
    EXPECT_EQ(NameAttributeOf("PROGRAMENTRY"), "");
    EXPECT_EQ(DataPortName("PROGA", "PORT1"), "PROGA.PORT1");
}

TEST(TargetNames, TypedNamesAreCutWhole) {
    EXPECT_EQ(CutName(std::string(300, 'A')).size(), kMaxEnteredName);
    // A two-byte character that would end past the limit goes whole.
    const std::string cut = CutName(std::string(217, 'A') + "\xc3\xa9" + "B");
    EXPECT_EQ(cut, std::string(217, 'A'));
    EXPECT_EQ(CutName("SHORT"), "SHORT");
    EXPECT_EQ(TrimBlanks("  A B  "), "A B");
}

using NameCheckTest = WorkspaceFixture;

TEST_F(NameCheckTest, TheDialogsVerdicts) {
    Make("PROGRAMENTRY", "TAKEN");
    const std::pair<const char*, NameCheck> cases[] = {
        {"", NameCheck::Empty},           {"A.B", NameCheck::Unusable}, {"A/B", NameCheck::Unusable},
        {"taken", NameCheck::InUse},      {"FRESH", NameCheck::Usable},
    };
    for (const auto& [name, verdict] : cases)
        EXPECT_EQ(CheckNewTargetName(*objects_, "PROGRAMENTRY", name), verdict) << name;
    EXPECT_EQ(CheckNewTargetName(*objects_, "DATAPORT", "TAKEN"), NameCheck::Usable);
}

class NewTargetTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        program_ = Make("PROGRAM", "PROGA");
        decision_ = Decision(program_, "ReadsDataPortDecision", "DATAPORT", "F");
        Set(decision_, "CWID", "31");
        row_.sourceId = program_;
        row_.sourceName = "PROGA";
        row_.decisionId = decision_;
        Session().currentTargetType = "DATAPORT";
    }
    std::vector<std::string> Log() const { return session_->Changes().Changes(); }
    std::string program_, decision_;
    DecisionRow row_;
};

TEST_F(NewTargetTest, ADataPortIsNamedAfterTheSourceAndLinked) {
    const NewTargetResult made = session_->AddNewEntity("PORT1", row_);
    ASSERT_EQ(made.kind, NewTargetResult::Created) << made.error;
    EXPECT_EQ(made.name, "PROGA.PORT1");
    EXPECT_EQ(Attr(made.objectId, "PortName"), "PORT1");
    EXPECT_EQ(Attr(made.objectId, "CWID"), "31");
    EXPECT_EQ(Log(), (std::vector<std::string>{"Added\nDATAPORT\nPROGA.PORT1",
                                               "Attribute\nDATAPORT\nPROGA.PORT1\nPortName\n",
                                               "Attribute\nDATAPORT\nPROGA.PORT1\nCWID\n"}));
    EXPECT_EQ(session_->Changes().Modifications()[1], "Attribute\nDATAPORT\nPROGA.PORT1\nPortName\nPORT1");
    ASSERT_EQ(session_->Targets().size(), 1u);
    EXPECT_TRUE(session_->Targets()[0].checked);
    EXPECT_TRUE(session_->SetLink(decision_, made.objectId, true));
    EXPECT_TRUE(Resolves(decision_, made.objectId, "ResolvesToDataPort"));

    // A second decision of PROGA naming PORT1 finds the port; only what is
    // still empty is filled and recorded, and its row is not doubled.
    Set(made.objectId, "CWID", "");
    const NewTargetResult again = session_->AddNewEntity("PORT1", row_);
    EXPECT_EQ(again.kind, NewTargetResult::Reused);
    EXPECT_EQ(again.objectId, made.objectId);
    EXPECT_EQ(Log().size(), 6u);
    EXPECT_EQ(Log().back(), "Attribute\nDATAPORT\nPROGA.PORT1\nCWID\n");
    EXPECT_EQ(session_->Targets().size(), 1u);

    // Undo all removes the port again.
    session_->UndoAll();
    EXPECT_FALSE(objects_->FindObject("DATAPORT", "PROGA.PORT1"));
    EXPECT_TRUE(session_->Targets().empty());
}

TEST_F(NewTargetTest, RefusedNames) {
    // A source name holding a point: PortName takes all after the first one.
    row_.sourceName = "LIB.PROGA";
    const NewTargetResult dotted = session_->AddNewEntity("P", row_);
    EXPECT_EQ(Attr(dotted.objectId, "PortName"), "PROGA.P");
    // The composed name counts.
    row_.sourceName = std::string(215, 'S');
    EXPECT_EQ(session_->AddNewEntity("PORT", row_).kind, NewTargetResult::TooLong);
    EXPECT_EQ(session_->AddNewEntity("PRT", row_).kind, NewTargetResult::Created);
    EXPECT_EQ(session_->AddNewEntity("A\nB", row_).kind, NewTargetResult::Refused);
    // Other types: an existing name is refused; a new one gets its name
    // attribute where the type has one.
    session_->currentTargetType = "PROGRAMENTRY";
    Make("PROGRAMENTRY", "TAKEN");
    EXPECT_EQ(session_->AddNewEntity("TAKEN", row_).kind, NewTargetResult::Exists);
    const NewTargetResult entry = session_->AddNewEntity("FRESH", row_);
    EXPECT_EQ(entry.kind, NewTargetResult::Created);
    EXPECT_EQ(entry.name, "FRESH");
    session_->currentTargetType.clear();
    EXPECT_EQ(session_->AddNewEntity("X", row_).kind, NewTargetResult::Nothing);
}

}  // namespace
}  // namespace decisions::testing
