// The decision resolution the decision editor starts: "ResolveDecision"
// runs the analysis host's rules resolve on the sources of the programs it
// is given, and the resolutions it finds appear in the workspace.
#include "WorkbenchSupport.h"

#include "methods/Executor.h"
#include "services/registration/Registration.h"

namespace workbench_test {
namespace {

class ResolveDecisionTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        Registrator registrator(frontEnd);
        const auto ids = registrator.RegisterFiles({std::string(ZIVO_FIXTURES_DIR) + "/host/resolve/DECIDE.pli"}, "",
                                                   nullptr);
        ASSERT_EQ(ids.size(), 1u);
        ASSERT_TRUE(registrator.IncludeIntoProject(frontEnd.CurrentProjectId(), ids, false, ""));
        MethodExecutor verify(ZVANALYZE_PATH);
        registrator.VerifyRegisteredObjects(verify, ids);
        ASSERT_LT(verify.Wait(), 2);
    }
    // The targets the decision of a variable resolves to.
    std::vector<std::string> TargetsOf(const std::string& variable) {
        for (const ObjectRef& decision : Repository().ObjectsOfType("DECISION")) {
            if (Attribute(decision.id, "VariableName") != variable) continue;
            std::vector<std::string> targets;
            for (const ObjectRef& target : Repository().RelatedBy(decision.id, "ResolvesToPROGRAMENTRY", true))
                targets.push_back(target.name);
            return targets;
        }
        return {"<no decision>"};
    }
};

TEST_F(ResolveDecisionTest, TheProgramsSourcesAreResolved) {
    const auto program = Repository().FindObject("PROGRAM", "DECIDE");
    ASSERT_TRUE(program);
    EXPECT_TRUE(TargetsOf("RATER").empty());
    MethodExecutor executor(ZVANALYZE_PATH);
    ASSERT_TRUE(executor.Run("ResolveDecision", frontEnd, {QString::fromStdString(program->id)}));
    EXPECT_EQ(executor.LastArguments().mid(2, 4), (QStringList{"rules", "resolve", "--workspace",
                                                               QString::fromStdString((workspace / "Repository.db").string())}));
    EXPECT_EQ(executor.LastArguments().last(), "Sources/VAZ/DECIDE.pli");
    EXPECT_LT(executor.Wait(), 2);
    EXPECT_EQ(TargetsOf("RATER"), std::vector<std::string>{"PRICE_A"});
}

// No program (an empty selection, or objects without a source) finishes at
// once without the host.
TEST_F(ResolveDecisionTest, NothingToResolveFinishesAtOnce) {
    MethodExecutor executor(ZVANALYZE_PATH);
    ASSERT_TRUE(executor.Run("ResolveDecision", frontEnd, {}));
    EXPECT_EQ(executor.Wait(), 0);
    ASSERT_TRUE(executor.Run("ResolveDecision", frontEnd, {QString::fromStdString(frontEnd.CurrentProjectId())}));
    EXPECT_EQ(executor.Wait(), 0);
    EXPECT_TRUE(executor.LastArguments().isEmpty() || !executor.LastArguments().contains("rules"));
}

}  // namespace
}  // namespace workbench_test
