// Growing and shrinking projects: the id batches, the closure passes over a
// small repository of our own (reached and found sets, cycles, origins, the
// use pass), the membership written in one go with its counts (copy, move
// from one project or from all), exclusion and compaction.
#include "WorkbenchSupport.h"
#include "services/content/ProjectClosure.h"

using namespace workbench_test;
using namespace project_closure;

namespace {

// Makers produce things; things refer to things; makers use shared parts.
constexpr char kModel[] = R"(
entity FOLDER SYSTEM COMPOSITE
entity MAKER SEED LEGACY
entity PART SEED LEGACY
entity THING
entity CONNECTOR
entity DATAPORT
relation BelongsTo *:Member FOLDER:Project
relation Makes MAKER:Maker THING:Made R_PRODUCE
relation RefersTo THING:Referrer THING:Referred R_REFER
relation UsesPart MAKER:User PART:Part R_USE
)";

class ClosureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model.Parse(kModel, error)) << error;
        folder = MakeTempFolder("zvclosure");
        objects = ObjectModel::Open((folder / "Repository.db").string(), model, error);
        ASSERT_TRUE(objects) << error;
        project = objects->NewObject("FOLDER", "Project").id;
        for (const char* name : {"M1", "M2", "M3", "M4"}) objects->NewObject("MAKER", name);  // MAKER#1..4
        for (const char* name : {"T1", "T2", "T3", "T4"}) objects->NewObject("THING", name);  // THING#1..4
        objects->NewObject("PART", "P1");                                                    // PART#1
        // Each maker makes its thing; T1 -> T2 -> T3 -> T1 is a cycle, T4
        // stands alone; M2 uses P1.
        for (int i = 1; i <= 4; ++i)
            objects->Link("MAKER#" + std::to_string(i), "Makes", "THING#" + std::to_string(i));
        objects->Link("THING#1", "RefersTo", "THING#2");
        objects->Link("THING#2", "RefersTo", "THING#3");
        objects->Link("THING#3", "RefersTo", "THING#1");
        objects->Link("MAKER#2", "UsesPart", "PART#1");
        objects->Link("MAKER#1", "BelongsTo", project);
    }
    void TearDown() override {
        objects.reset();
        fs::remove_all(folder);
    }

    RepositoryModel model;
    fs::path folder;
    std::unique_ptr<ObjectModel> objects;
    std::string project;
};

using Sets = std::map<std::string, std::vector<std::string>>;

Sets Ordered(const std::map<std::string, std::set<std::string>>& sets) {
    Sets ordered;
    for (const auto& [type, ids] : sets)
        if (!ids.empty()) ordered[type] = {ids.begin(), ids.end()};
    return ordered;
}

Sets NonEmpty(const Sets& sets) {
    Sets kept;
    for (const auto& [type, ids] : sets)
        if (!ids.empty()) kept[type] = ids;
    return kept;
}

TEST(ProjectClosureBatches, JoinQueuedTextsUpToTheLimit) {
    const std::string a(2499, 'a'), b(2500, 'b'), c(2501, 'c');
    struct Case {
        const char* what;
        std::vector<std::string> texts, batches;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one id", {"7"}, {"7"}},
        {"three ids: the first two joined go after the third", {"1", "2", "3"}, {"3,1,2"}},
        {"a join of exactly the limit is made", {a, b}, {a + "," + b}},
        {"a join one past the limit is not", {b, b}, {b, b}},
        {"merging stops at the first pair too long", {c, c, "1", "2"}, {c, c, "1", "2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchIds(c.texts), c.batches) << c.what;
}

TEST(ProjectClosureCaptions, LoseTheirMarksAndABracketedKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"Compact Pro&ject", "Compact Project"},
        {"Compact Project (&J)", "Compact Project"},
        {"Save && Close", "Save & Close"},
        {"Plain", "Plain"},
        {"(&X)", ""},
    };
    for (const auto& [caption, plain] : cases) EXPECT_EQ(PlainCaption(caption), plain) << caption;
}

TEST_F(ClosureTest, ReferencedFollowsTheFrontierPassByPassAndAddsOriginsAndWhatTheyUse) {
    // From the project's seed M1: its thing T1, then round the cycle to T3;
    // the pass after T3 reaches nothing new.
    const ClosureSets sets = Closure(*objects, Direction::Referenced, project, nullptr);
    EXPECT_EQ(Ordered(sets.reached), (Sets{{"MAKER", {"1"}}, {"THING", {"1", "2", "3"}}}));
    // The origins of the things reached (M1 makes T1), and what they use.
    EXPECT_EQ(NonEmpty(sets.additions), (Sets{{"MAKER", {"1", "2", "3"}}, {"PART", {"1"}}}));
    EXPECT_EQ(sets.passes, 3);
}

TEST_F(ClosureTest, ReferencingWalksBackFromTheSeedsGiven) {
    const std::vector<std::string> seeds = {"THING#3", "NOTYPE#1", "junk"};
    const ClosureSets sets = Closure(*objects, Direction::Referencing, project, &seeds);
    EXPECT_EQ(Ordered(sets.reached), (Sets{{"THING", {"1", "2", "3"}}}));
    // The seed's own origin (M3) is not added; no use pass for this one.
    EXPECT_EQ(NonEmpty(sets.additions), (Sets{{"MAKER", {"2", "1"}}}));
}

TEST_F(ClosureTest, ASeedReachingNothingEndsAfterOnePass) {
    const std::vector<std::string> seeds = {"THING#4"};
    const ClosureSets sets = Closure(*objects, Direction::Referenced, project, &seeds);
    EXPECT_EQ(sets.passes, 1);
    EXPECT_TRUE(NonEmpty(sets.additions).empty());
}

// Membership written in one transaction, counted by the rows that change.
TEST_F(ClosureTest, IncludeCountsNewMembersAndMovesOutOfOneOrEveryProject) {
    const std::string other = objects->NewObject("FOLDER", "Other").id;
    auto members = [&](const std::string& folderId) {
        std::vector<std::string> ids;
        for (const ObjectRef& object : objects->ContainedObjects(folderId)) ids.push_back(object.id);
        return ids;
    };
    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> ids;
        std::string from;
        int added;
        std::vector<std::string> project, other;
    };
    const Case cases[] = {
        {"copy: a member already there is not counted, an unknown id is passed over",
         project, {"MAKER#1", "MAKER#2", "MAKER#9", "MAKER#2"}, "", 1, {"MAKER#1", "MAKER#2"}, {}},
        {"copy into another project", other, {"MAKER#2", "MAKER#3"}, "", 2, {"MAKER#1", "MAKER#2"}, {"MAKER#2", "MAKER#3"}},
        {"move out of the project", other, {"MAKER#1"}, project, 1, {"MAKER#2"}, {"MAKER#2", "MAKER#3", "MAKER#1"}},
        {"moving from the target itself deletes nothing", other, {"MAKER#3"}, other, 0, {"MAKER#2"},
         {"MAKER#2", "MAKER#3", "MAKER#1"}},
        {"move from all: members of the target count again", other, {"MAKER#2", "MAKER#3"}, ObjectModel::kEveryFolder, 2,
         {}, {"MAKER#1", "MAKER#2", "MAKER#3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(objects->IncludeInFolder(c.target, c.ids, c.from), c.added) << c.what;
        EXPECT_EQ(members(project), c.project) << c.what;
        EXPECT_EQ(members(other), c.other) << c.what;
    }
    EXPECT_EQ(objects->ExcludeFromFolder(other, {"MAKER#1", "MAKER#4", "MAKER#1"}), 1);
    EXPECT_EQ(members(other), (std::vector<std::string>{"MAKER#2", "MAKER#3"}));
}

// The commands over a workspace of the shipped model: programs include
// members and define programs that call each other.
class ClosureCommandTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        project = frontEnd.CurrentProjectId();
        main = Repository().NewObject("VAZ", "MAIN.pli").id;
        used = Repository().NewObject("PLIINCLUDE", "USED.pli").id;
        unused = Repository().NewObject("PLIINCLUDE", "UNUSED.pli").id;
        Repository().Link(main, "Includes", used);
        for (const std::string& id : {main, used, unused}) Repository().Link(id, "BelongsTo", project);
    }
    std::string project, main, used, unused;
};

TEST_F(ClosureCommandTest, CompactionDropsUsedObjectsNoLegacyMemberUsesAndReportsTheCount) {
    ProjectClosure closure(frontEnd);
    EXPECT_EQ(closure.CompactProject(project, "Compact Project"), 1);
    EXPECT_EQ(log.titles.back(), "Compact Project");
    EXPECT_EQ(log.entries.back().text, "1 object(s) removed from the project");
    EXPECT_EQ(log.entries.back().objectId, project);
    std::vector<std::string> left;
    for (const ObjectRef& object : Repository().ContainedObjects(project)) left.push_back(object.id);
    EXPECT_EQ(left, (std::vector<std::string>{main, used}));
    // Nothing left to drop: the count is 0, the members stay.
    EXPECT_EQ(closure.CompactProject(project, "Compact Project"), 0);
    EXPECT_EQ(Repository().ContainedObjects(project).size(), 2u);
}

TEST_F(ClosureCommandTest, IncludeAllReferencedAddsTheIncludesOfTheProgramsReached) {
    // A second project holds only the program; its closure brings the
    // include the program uses, and the program itself as the origin of
    // the program object it defines.
    const std::string program = Repository().NewObject("PROGRAM", "MAIN").id;
    Repository().Link(main, "DefinesProgram", program);
    ASSERT_TRUE(frontEnd.CreateProject("Second"));
    const std::string second = frontEnd.CurrentProjectId();
    Repository().Link(main, "BelongsTo", second);
    ProjectClosure closure(frontEnd);
    EXPECT_EQ(closure.IncludeAllReferenced(second), 1);
    EXPECT_EQ(log.entries.back().text, "1 object(s) added to the project");
    std::vector<std::string> members;
    for (const ObjectRef& object : Repository().ContainedObjects(second)) members.push_back(object.id);
    EXPECT_EQ(members, (std::vector<std::string>{main, used}));
    // Everything is a member now: a count of 0.
    EXPECT_EQ(closure.IncludeAllReferenced(second), 0);
}

TEST_F(ClosureCommandTest, ExclusionCountsSeedMembersOnlyAndStopsWhenCancelled) {
    Registrator registrator(frontEnd);
    const std::string standIn = Repository().NewObject("VAZ", "STANDIN.pli").id;
    Repository().Post(ObjectEdit(standIn).Set("Sid", unused));
    const std::string program = Repository().NewObject("PROGRAM", "P").id;  // not a seed type
    EXPECT_EQ(registrator.ExcludeFromProject(project, {standIn, program, "nonsense", " "}), 1);
    EXPECT_EQ(log.titles.back(), "Exclude from project");
    EXPECT_EQ(log.entries.back().text, "1 object(s) removed from the project");
    EXPECT_EQ(progress.maximum, 4);
    frontEnd.SetCancelPressed(true);
    EXPECT_EQ(registrator.ExcludeFromProject(project, {main, used}), 0);
    EXPECT_EQ(log.closedWith.back(), -3);
    EXPECT_EQ(Repository().ContainedObjects(project).size(), 2u);
}

}  // namespace
