// The steps after a save: the verify option decides whether the affected
// objects are collected and asked about; the saved object is invalidated in
// every case; the chosen objects are verified project by project.
#include "services/content/Reverify.h"

#include "WorkbenchSupport.h"

namespace workbench_test {
namespace {

using namespace reverify;

// Records what the steps were asked to do. Invalidating stands for what the
// registration service does to the programs: they lose their status.
struct RecordingSteps : SaveSteps {
    explicit RecordingSteps(ObjectModel& repository) : repository(repository) {}
    bool AskVerify(const std::vector<std::string>& affected, std::vector<VerifyItem>& items, bool& silent) override {
        asked = affected;
        items = DetailItems(repository, affected);
        silent = doNotAsk;
        return answerYes;
    }
    void Invalidate(const std::string& id) override {
        invalidated.push_back(id);
        for (const std::string& program : unverifiedByInvalidation)
            repository.Post(ObjectEdit(program).Set("ParseStatus", "0"));
    }
    void Verify(const std::string& project, const std::vector<std::string>& ids) override {
        std::string line = project + ":";
        for (const std::string& id : ids) line += " " + id;
        verified.push_back(line);
    }
    void RestoreScope(const std::string& project) override { restored.push_back(project); }

    ObjectModel& repository;
    bool answerYes = true, doNotAsk = false;
    std::vector<std::string> unverifiedByInvalidation;
    std::vector<std::string> asked, invalidated, verified, restored;
};

class ReverifyTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // Two verified programs include the member; only Main is in the
        // project "Bank" as well as in "Archive".
        main = Repository().NewObject("VAZ", "Main.pli").id;
        other = Repository().NewObject("VAZ", "Other.pli").id;
        member = Repository().NewObject("PLIINCLUDE", "REC.pli").id;
        for (const std::string& program : {main, other}) {
            const std::string defined = Repository().NewObject("PROGRAM", ObjectModel::TypeOfId(program) + program).id;
            Repository().Link(program, "DefinesProgram", defined);
            Repository().Link(program, "Includes", member);
        }
        ASSERT_TRUE(frontEnd.CreateProject("Archive"));
        ASSERT_TRUE(frontEnd.OpenProject("Bank"));
        const std::string archive = Repository().FindObject("FOLDER", "Archive")->id;
        Repository().Link(main, "BelongsTo", frontEnd.CurrentProjectId());
        Repository().Link(main, "BelongsTo", archive);
        Repository().Link(other, "BelongsTo", archive);
        std::string error;
        const std::string path = (root / "Options.User.xml").string();
        ASSERT_TRUE(EnsureOptionsFile(path, std::string(ZIVO_DATA_DIR) + "/options/Options.User.xml", error)) << error;
        ASSERT_TRUE(userOptions.Load(path, error)) << error;
    }
    void SetStatus(const std::string& id, const char* status) {
        Repository().Post(ObjectEdit(id).Set("ParseStatus", status));
    }
    void SetOption(const char* value) {
        pugi::xml_node option = userOptions.Select("//CASE[@ID='Editor']//LIST[@NAME='Verify']");
        ASSERT_TRUE(option);
        if (value) option.attribute("VALUE") = value;
        else option.parent().remove_child(option);
    }
    std::string SavedOption() {
        OptionsDocument saved;
        std::string error;
        EXPECT_TRUE(saved.Load(userOptions.Path(), error)) << error;
        const pugi::xml_node option = saved.Select("//CASE[@ID='Editor']//LIST[@NAME='Verify']");
        return option ? option.attribute("VALUE").value() : "<none>";
    }

    OptionsDocument userOptions;
    std::string main, other, member;
};

TEST_F(ReverifyTest, TheVerifyOptionDecidesWhatASaveCollectsAsksAndVerifies) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* option;  // nullptr: the element is missing
        bool answerYes, doNotAsk;
        bool asks;
        Lines verified;
        const char* optionAfter;
    };
    // Main is verified in the current project, Other in the only one it has.
    const Lines both = {"Archive: VAZ#2", "Bank: VAZ#1"};
    const Case cases[] = {
        {"Ask", true, false, true, both, "Ask"},
        {"Ask", false, false, true, {}, "Ask"},
        {"Ask", true, true, true, both, "Yes"},
        {"Ask", false, true, true, {}, "No"},
        {"Yes", true, false, false, both, "Ask"},
        {"sometimes", true, false, false, both, "Ask"},
        {"No", true, false, false, {}, "No"},
        {"ask", true, false, false, both, "Ask"},  // the letter case counts: an unknown value
        {nullptr, true, false, false, {}, "<none>"},  // last: the element stays missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "missing");
        SetStatus(main, "1");
        SetStatus(other, "2");
        SetOption(c.option);
        std::string error;
        ASSERT_TRUE(userOptions.Save(error)) << error;
        RecordingSteps steps(Repository());
        steps.answerYes = c.answerYes;
        steps.doNotAsk = c.doNotAsk;
        steps.unverifiedByInvalidation = {main, other};
        const auto affected = AfterSave(Repository(), &userOptions, {{member, member}}, member, "Bank",
                                        frontEnd.CurrentProjectId(), steps);
        EXPECT_EQ(steps.asked.empty(), !c.asks);
        if (c.asks) {
            EXPECT_EQ(steps.asked, (Lines{main, other}));
        }
        EXPECT_EQ(steps.invalidated, Lines{member});
        EXPECT_EQ(steps.verified, c.verified);
        EXPECT_EQ(steps.restored, c.verified.empty() ? Lines{} : Lines{"Bank"});
        EXPECT_EQ(SavedOption(), c.optionAfter);
    }
}

TEST_F(ReverifyTest, AffectedObjectsAreTheVerifiedEditedObjectsAndTheProgramsUsingThem) {
    SetStatus(main, "1");
    SetStatus(other, "0");
    using Keys = std::vector<std::string>;
    // The member has no status of its own; only verified users count.
    EXPECT_EQ(AffectedObjects(Repository(), {{member, member}}), Keys{main});
    // Each key once, in the order found; an unknown key adds nothing.
    EXPECT_EQ(AffectedObjects(Repository(), {{main, main}, {member, member}, {"VAZ#99", "VAZ#99"}}), Keys{main});
    SetStatus(other, "2");
    EXPECT_EQ(AffectedObjects(Repository(), {{other, other}, {member, member}}), (Keys{other, main}));
}

TEST_F(ReverifyTest, GroupsFollowTheChosenProjectsAndTheListOrder) {
    Repository().Post(ObjectEdit(main).Unset("ParseStatus"));
    SetStatus(other, "0");
    const std::string lone = Repository().NewObject("VAZ", "Lone.pli").id;
    const std::string done = Repository().NewObject("VAZ", "Done.pli").id;
    Repository().Link(done, "BelongsTo", frontEnd.CurrentProjectId());
    SetStatus(done, "1");  // still verified: not verified again
    std::vector<VerifyItem> items = {
        {other, true, ""}, {main, true, "Archive"}, {lone, true, ""}, {done, true, ""}, {member, false, ""},
    };
    const auto groups = GroupForVerification(Repository(), items, "Bank", frontEnd.CurrentProjectId());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].project, "Archive");
    EXPECT_EQ(groups[0].ids, (std::vector<std::string>{other, main}));
    // The object in no project stays, not verified.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key, lone);
}

}  // namespace
}  // namespace workbench_test
