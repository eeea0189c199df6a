// The decision rows follow the repository's change events without a
// reload: links fill or add rows, unlinks clear or remove them, deleted
// objects take their rows or Target cells with them, a changed decision
// shows its marks; a change another connection made reloads the rows.
#include "tests/decisioneditor/core/Fixture.h"

namespace decisions::testing {
namespace {

class EventsTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        project_ = Make("FOLDER", "P");
        program_ = Make("PROGRAM", "PROGA");
        d1_ = Decision(program_, "CallsDecision", "PROGRAMENTRY", "V1");
        d2_ = Decision(program_, "CallsDecision", "PROGRAMENTRY", "V2");
        e1_ = Make("PROGRAMENTRY", "E1");
        e2_ = Make("PROGRAMENTRY", "E2");
        outside_ = Make("PROGRAMENTRY", "OUTSIDE");
        objects_->IncludeInFolder(project_, {program_, d1_, d2_, e1_, e2_});
        objects_->Link(d1_, "ResolvesToPROGRAMENTRY", e1_);
        Session(project_);
        QObject::connect(session_.get(), &DecisionSession::decisionRowsChanged, [this] { ++changes_; });
        std::string error;
        ASSERT_TRUE(session_->LoadDecisions(error)) << error;
    }
    // Each row as "VARIABLE>TARGET" ("-" grey), in list order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const DecisionRow& row : session_->Decisions().Rows())
            rows.push_back(row.variableName + ">" + row.targetText + (row.targetInScope ? "" : "-") +
                           (row.selected ? "*" : "") + (row.completed ? "+" : ""));
        return rows;
    }
    std::string project_, program_, d1_, d2_, e1_, e2_, outside_;
    int changes_ = 0;
};

TEST_F(EventsTest, LinksFillAndAddRows) {
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1+", "V2>Some Program Entry-+"}));
    // The only row of V2 has no target: it is filled.
    objects_->Link(d2_, "ResolvesToPROGRAMENTRY", e2_);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1+", "V2>E2+"}));
    // V1 has its target: a row is added with the next key; outside the
    // project it is grey.
    objects_->Link(d1_, "ResolvesToPROGRAMENTRY", outside_);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1+", "V2>E2+", "V1>OUTSIDE-+"}));
    EXPECT_EQ(session_->Decisions().Rows().back().key, "k" + std::to_string(session_->Decisions().Counter()));
    EXPECT_EQ(changes_, 2);
    // Links of other objects, and any link while events are ignored, change
    // nothing.
    objects_->Link(program_, "Has", e2_);
    session_->ignoreEvents = true;
    objects_->Unlink(d2_, "ResolvesToPROGRAMENTRY", e2_);
    session_->ignoreEvents = false;
    EXPECT_EQ(changes_, 2);
}

TEST_F(EventsTest, ResolvedDecisionsNameEveryTarget) {
    // V1 had E1 before; a run gives it a second target, and V2 two.
    const std::set<std::string> before = {d1_};
    objects_->Link(d1_, "ResolvesToPROGRAMENTRY", e2_);
    objects_->Link(d2_, "ResolvesToPROGRAMENTRY", e2_);
    objects_->Link(d2_, "ResolvesToPROGRAMENTRY", outside_);
    std::vector<std::string> lines;
    for (const Resolution& r : session_->Decisions().ResolvedSince(before))
        lines.push_back(r.decisionId + " " + r.variableName + " " + r.sourceName + ": " + r.targets);
    EXPECT_EQ(lines, std::vector<std::string>{d2_ + " V2 PROGA: E2, OUTSIDE"});
    EXPECT_EQ(session_->Decisions().ResolvedSince({}).front().targets, "E1, E2");
}

TEST_F(EventsTest, UnlinksClearOrRemoveRows) {
    objects_->Link(d1_, "ResolvesToPROGRAMENTRY", e2_);
    session_->Decisions().Rows()[2].selected = true;  // V1>E2
    // The decision has two rows: the unlinked one goes and its selection
    // moves to the decision's other row.
    objects_->Unlink(d1_, "ResolvesToPROGRAMENTRY", e2_);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1*+", "V2>Some Program Entry-+"}));
    // Its only row: the Target cell names the type, grey.
    objects_->Unlink(d1_, "ResolvesToPROGRAMENTRY", e1_);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>Some Program Entry-*+", "V2>Some Program Entry-+"}));
    EXPECT_TRUE(session_->Decisions().Rows()[0].targetId.empty());
}

TEST_F(EventsTest, DeletedObjectsAndChangedDecisions) {
    objects_->Link(d2_, "ResolvesToPROGRAMENTRY", e1_);
    Set(d2_, "Completed", "false");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1+", "V2>E1"}));
    // A target shown in two rows: both cells are cleared, no row goes.
    objects_->DeleteObjects({e1_});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>+", "V2>"}));
    objects_->DeleteObjects({d2_});
    EXPECT_EQ(Rows(), std::vector<std::string>{"V1>+"});
    // A port changing is no decision changing.
    const int before = changes_;
    Set(Port("PROGA.P", "IN"), "Direction", "OUT");
    EXPECT_EQ(changes_, before);
    objects_->DeleteObjects({program_});
    EXPECT_TRUE(Rows().empty());
}

// Another handle on the same workspace (another window, the host's
// resolution) changes the repository: the rows follow once the change is
// noticed, the selection kept.
TEST_F(EventsTest, ChangesThroughASecondHandleAreMirrored) {
    session_->Decisions().Rows()[1].selected = true;
    auto other = Open();
    other->Link(d2_, "ResolvesToPROGRAMENTRY", e2_);
    other->Post(ObjectEdit(d1_).Set("Completed", "false"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1+", "V2>Some Program Entry-*+"}));
    EXPECT_TRUE(objects_->PollExternalChanges());
    // V2's row changed its target; the selection stays with the decision.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V1>E1", "V2>E2*+"}));
    EXPECT_EQ(changes_, 1);
}

}  // namespace
}  // namespace decisions::testing
