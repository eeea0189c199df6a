// Linking and unlinking targets: the direction rules of data ports, the
// change log's entries and the order Undo all takes them back in, targets
// deleted with their last link and made again by the undo, Delete All
// Resolutions.
#include "tests/decisioneditor/core/Fixture.h"

#include "controls/decisioneditor/core/PortDirection.h"

namespace decisions::testing {
namespace {

struct DirectionCase {
    const char* old;
    const char* summary;
    const char* widened;
    const char* narrowed;
};

TEST(DirectionTable, WideningAndNarrowing) {
    const DirectionCase cases[] = {
        {"IN", "R", "IN", "IN"},
        {"IN", "U", "INOUT", "IN"},
        {"OUT", "IO", "INOUT", "OUT"},
        {"OUT", "D", "OUT", "OUT"},
        {"INOUT", "R", "INOUT", "IN"},
        {"INOUT", "I", "INOUT", "OUT"},
        {"INOUT", "IO", "INOUT", "INOUT"},
        {"INOUT", "", "INOUT", ""},
        {"INO", "R", "INO", "IN"},
        // No access widens nothing; a port without a direction takes the
        // decision's.
        {"IN", "", "IN", "IN"},
        {"", "R", "IN", ""},
        {"", "", "", ""},
    };
    for (const DirectionCase& c : cases) {
        const bool both = IsBoth(c.old);
        EXPECT_EQ(both ? std::string(c.old) : WidenedDirection(c.old, c.summary), c.widened) << c.old << " " << c.summary;
        EXPECT_EQ(NarrowedDirection(c.old, c.summary), c.narrowed) << c.old << " " << c.summary;
    }
    std::string summary;
    for (char letter : {'I', 'I'}) summary = AddAccess(summary, letter);
    EXPECT_EQ(summary, "I");
    EXPECT_EQ(AddAccess("I", 'U'), "IO");
    EXPECT_EQ(AccessLetter("UpdatesDataPortDecision"), 'U');
    EXPECT_EQ(AccessLetter("CallsDecision"), 0);
}

class LinkTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        progA_ = Make("PROGRAM", "PROGA");
        progB_ = Make("PROGRAM", "PROGB");
    }
    std::vector<std::string> Kinds(const std::vector<std::string>& entries) const {
        std::vector<std::string> kinds;
        for (const std::string& entry : entries) kinds.push_back(entry.substr(0, entry.find('\n')));
        return kinds;
    }
    std::string progA_, progB_;
};

struct PortCase {
    const char* name;
    const char* direction;
    std::vector<const char*> accesses;  // relations of PROGA, PROGB to the decision
    const char* linked;                 // the direction after the link
};

TEST_F(LinkTest, LinkingWidensAPortByTheDecisionsAccesses) {
    const PortCase cases[] = {
        {"read port read", "IN", {"ReadsDataPortDecision"}, "IN"},
        {"read port updated", "IN", {"UpdatesDataPortDecision"}, "INOUT"},
        {"written port inserted and updated", "OUT", {"InsertsDataPortDecision", "UpdatesDataPortDecision"}, "INOUT"},
        {"both ways stays", "INOUT", {"ReadsDataPortDecision"}, "INOUT"},
        {"no direction read", "", {"ReadsDataPortDecision"}, "IN"},
        {"no direction, no access", "", {}, ""},
    };
    DecisionSession& session = Session();
    int n = 0;
    for (const PortCase& c : cases) {
        const std::string suffix = std::to_string(++n);
        const std::string decision = Make("DECISION", "D" + suffix), port = Port("PROGA.P" + suffix, c.direction);
        const std::string programs[] = {progA_, progB_};
        for (std::size_t i = 0; i < c.accesses.size(); ++i) objects_->Link(programs[i], c.accesses[i], decision);
        const std::size_t before = session.Changes().Changes().size();
        EXPECT_TRUE(session.SetLink(decision, port, true)) << c.name;
        EXPECT_TRUE(Resolves(decision, port, "ResolvesToDataPort")) << c.name;
        EXPECT_EQ(Attr(port, "Direction"), c.linked) << c.name;
        const bool widened = std::string(c.linked) != c.direction;
        EXPECT_EQ(session.Changes().Changes().size() - before, widened ? 2u : 1u) << c.name;
        if (widened) {
            EXPECT_EQ(session.Changes().Changes().back(),
                      "Attribute\nDATAPORT\nPROGA.P" + suffix + "\nDirection\n" + c.direction)
                << c.name;
        }
    }
}

TEST_F(LinkTest, UnlinkingNarrowsAPortToTheAccessesLeft) {
    struct NarrowCase {
        const char* name;
        std::vector<const char*> direct;  // PROGB's direct accesses to the port
        const char* unlinked;
    } cases[] = {
        {"reads left", {"ReadsDataPort"}, "IN"},
        {"inserts left", {"InsertsDataPort"}, "OUT"},
        {"inserts and updates left", {"InsertsDataPort", "UpdatesDataPort"}, "INOUT"},
        {"nothing left", {}, ""},
    };
    DecisionSession& session = Session();
    int n = 0;
    for (const NarrowCase& c : cases) {
        const std::string suffix = std::to_string(++n);
        const std::string decision = Make("DECISION", "D" + suffix), port = Port("PROGA.P" + suffix, "INOUT");
        objects_->Link(progA_, "UpdatesDataPortDecision", decision);
        for (const char* access : c.direct) objects_->Link(progB_, access, port);
        objects_->Link(decision, "ResolvesToDataPort", port);
        EXPECT_TRUE(session.SetLink(decision, port, false)) << c.name;
        EXPECT_FALSE(Resolves(decision, port, "ResolvesToDataPort")) << c.name;
        if (!c.direct.empty()) {
            EXPECT_EQ(Attr(port, "Direction"), c.unlinked) << c.name;
        }
        // A port nothing uses any more goes with its last link.
        EXPECT_EQ(objects_->Object(port).has_value(), !c.direct.empty()) << c.name;
    }
    // Undo all gives every port its link and its direction back.
    session.UndoAll();
    for (int i = 1; i <= 4; ++i) {
        const auto port = objects_->FindObject("DATAPORT", "PROGA.P" + std::to_string(i));
        ASSERT_TRUE(port) << i;
        EXPECT_EQ(Attr(port->id, "Direction"), "INOUT") << i;
        EXPECT_TRUE(Resolves(objects_->FindObject("DECISION", "D" + std::to_string(i))->id, port->id,
                             "ResolvesToDataPort"))
            << i;
    }
}

// Checking and then clearing a target records "Linked" and "Unlinked"; Undo
// all takes the unlink back first and the link last, so the decision ends
// as it began, "Completed" included, and Save then records nothing undone.
TEST_F(LinkTest, LinkThenUnlinkIsUndoneNewestFirst) {
    const std::string decision = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V");
    const std::string entry = Make("PROGRAMENTRY", "E");
    objects_->Link(progB_, "Has", entry);
    DecisionSession& session = Session();
    EXPECT_TRUE(session.SetLink(decision, entry, true));
    EXPECT_FALSE(session.SetLink(decision, entry, true));  // already linked: nothing
    EXPECT_TRUE(session.SetLink(decision, entry, false));
    EXPECT_EQ(Attr(decision, "Completed"), "false");
    EXPECT_TRUE(objects_->Object(entry));  // its program still has it
    // Clearing a target the decision does not resolve to deletes nothing,
    // not even an object related to nothing.
    const std::string alone = Make("SYSPROGRAM", "ALONE");
    EXPECT_FALSE(session.SetLink(decision, alone, false));
    EXPECT_TRUE(objects_->Object(alone));
    const ChangeLog& log = session.Changes();
    EXPECT_EQ(Kinds(log.Changes()), (std::vector<std::string>{"Linked", "Unlinked"}));
    EXPECT_EQ(log.Changes()[0], "Linked\nPROGRAMENTRY\nE\nDECISION\nPROGA.V\nResolvesToProgramentry");
    EXPECT_EQ(log.Modifications()[0], "Linked\nDECISION\nPROGA.V\nPROGRAMENTRY\nE\nResolvesToProgramentry");
    EXPECT_EQ(log.Modifications()[1], "Unlinked\nDECISION\nPROGA.V\nPROGRAMENTRY\nE\nResolvesToProgramentry");
    EXPECT_TRUE(log.HasUnsavedChanges());

    session.UndoAll();
    EXPECT_FALSE(Resolves(decision, entry, "ResolvesToPROGRAMENTRY"));
    EXPECT_EQ(Attr(decision, "Completed"), "true");
    EXPECT_TRUE(log.Changes().empty());
    EXPECT_TRUE(log.Modifications().empty());
}

// A target deleted with its last link comes back with every attribute it
// had when its unlink is undone, and the decision links it again.
TEST_F(LinkTest, ADeletedTargetIsMadeAgainByTheUndo) {
    const std::string decision = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V");
    const std::string entry = Make("PROGRAMENTRY", "LONELY");
    Set(entry, "CWID", "42");
    objects_->Link(decision, "ResolvesToPROGRAMENTRY", entry);
    DecisionSession& session = Session();
    EXPECT_TRUE(session.SetLink(decision, entry, false));
    EXPECT_FALSE(objects_->FindObject("PROGRAMENTRY", "LONELY"));
    session.UndoAll();
    const auto again = objects_->FindObject("PROGRAMENTRY", "LONELY");
    ASSERT_TRUE(again);
    EXPECT_EQ(Attr(again->id, "CWID"), "42");
    EXPECT_TRUE(Resolves(decision, again->id, "ResolvesToPROGRAMENTRY"));
    EXPECT_EQ(Attr(decision, "Completed"), "true");
}

// Undo all after the decision itself was deleted meanwhile (its source went
// in the main window): the unlink's step is skipped, so neither a decision
// nothing refers to nor its lone target is made; with the decision still
// there the deleted target comes back linked. Both ways of unlinking: the
// decision's check mark (B the decision) and Delete All Resolutions (B the
// target).
TEST_F(LinkTest, UndoAfterDeletionMakesOnlyATargetAgain) {
    struct Case {
        bool deleteAll;
        bool decisionDeleted;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.deleteAll ? "Delete All" : "check mark") + (c.decisionDeleted ? ", decision gone" : ""));
        const std::string decision = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V");
        const std::string entry = Make("PROGRAMENTRY", "LONELY");
        objects_->Link(decision, "ResolvesToPROGRAMENTRY", entry);
        session_ = std::make_unique<DecisionSession>(
            *objects_, std::string(), SessionServices{[&](const std::string& id) { objects_->DeleteObjects({id}); }, {}, {}});
        std::string error;
        ASSERT_TRUE(session_->LoadDecisions(error)) << error;
        if (c.deleteAll) EXPECT_EQ(session_->DeleteAllResolutions().count, 1);
        else EXPECT_TRUE(session_->SetLink(decision, entry, false));
        EXPECT_FALSE(objects_->FindObject("PROGRAMENTRY", "LONELY"));
        if (c.decisionDeleted) objects_->DeleteObjects({decision});

        session_->UndoAll();
        const auto again = objects_->FindObject("PROGRAMENTRY", "LONELY");
        const auto decisionNow = objects_->FindObject("DECISION", "PROGA.V");
        EXPECT_TRUE(session_->Changes().Changes().empty());
        if (c.decisionDeleted) {
            EXPECT_FALSE(decisionNow);
            EXPECT_FALSE(again);
        } else {
            ASSERT_TRUE(decisionNow && again);
            EXPECT_TRUE(Resolves(decision, again->id, "ResolvesToPROGRAMENTRY"));
            objects_->DeleteObjects({decision, again->id});
        }
        session_.reset();
    }
}

TEST_F(LinkTest, DeleteAllResolutionsCountsWhatItDeleted) {
    const std::string d1 = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V1");
    const std::string d2 = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V2");
    Decision(progB_, "CallsDecision", "PROGRAMENTRY", "V3");
    const std::string used = Make("PROGRAMENTRY", "USED"), lonely = Make("PROGRAMENTRY", "LONELY");
    objects_->Link(progB_, "Has", used);
    objects_->Link(d1, "ResolvesToPROGRAMENTRY", used);
    objects_->Link(d2, "ResolvesToPROGRAMENTRY", lonely);
    std::vector<std::string> unregistered;
    session_ = std::make_unique<DecisionSession>(
        *objects_, std::string(),
        SessionServices{[&](const std::string& id) {
                            unregistered.push_back(id);
                            objects_->DeleteObjects({id});
                        },
                        {}, {}});
    std::string error;
    ASSERT_TRUE(session_->LoadDecisions(error)) << error;
    ASSERT_EQ(session_->Decisions().Rows().size(), 3u);
    EXPECT_EQ(session_->ResolvedRowCount(), 2);

    const DeleteAllResult result = session_->DeleteAllResolutions();
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.kind, 0);
    EXPECT_FALSE(Resolves(d1, used, "ResolvesToPROGRAMENTRY"));
    EXPECT_EQ(Attr(d1, "Completed"), "false");
    // The target nothing refers to any more goes through the registration
    // service; the one a program has stays.
    EXPECT_EQ(unregistered, std::vector<std::string>{lonely});
    EXPECT_TRUE(objects_->Object(used));
    EXPECT_EQ(session_->Changes().Changes().front().substr(0, 26), "Unlinked\nDECISION\nPROGA.V2");

    ASSERT_TRUE(session_->LoadDecisions(error));
    EXPECT_EQ(session_->ResolvedRowCount(), 0);
    EXPECT_EQ(session_->DeleteAllResolutions().count, 0);

    // Undone, the resolution made from the target's side comes back and the
    // decision keeps its "Completed".
    session_->UndoAll();
    EXPECT_TRUE(Resolves(d1, used, "ResolvesToPROGRAMENTRY"));
    EXPECT_TRUE(objects_->FindObject("PROGRAMENTRY", "LONELY"));
    EXPECT_EQ(Attr(d1, "Completed"), "false");
}

TEST_F(LinkTest, CancelKeepsTheResolutionsNotReached) {
    const std::string d1 = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V1");
    const std::string d2 = Decision(progA_, "CallsDecision", "PROGRAMENTRY", "V2");
    const std::string entry = Make("PROGRAMENTRY", "E");
    objects_->Link(progB_, "Has", entry);
    objects_->Link(d1, "ResolvesToPROGRAMENTRY", entry);
    objects_->Link(d2, "ResolvesToPROGRAMENTRY", entry);
    int polls = 0;
    bool armed = false;
    session_ = std::make_unique<DecisionSession>(*objects_, std::string(),
                                                 SessionServices{{}, {}, [&] { return armed && ++polls > 1; }});
    std::string error;
    ASSERT_TRUE(session_->LoadDecisions(error));
    armed = true;
    const DeleteAllResult result = session_->DeleteAllResolutions();
    EXPECT_EQ(result.kind, -3);
    EXPECT_EQ(result.count, 1);
    EXPECT_TRUE(Resolves(d1, entry, "ResolvesToPROGRAMENTRY"));
    EXPECT_FALSE(Resolves(d2, entry, "ResolvesToPROGRAMENTRY"));
}

}  // namespace
}  // namespace decisions::testing
