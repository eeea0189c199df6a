// The decision resolution the decision editor starts: "ResolveDecision"
// runs the analysis host's rules resolve on the sources of the programs it
// is given, and the resolutions it finds appear in the workspace.
#include "WorkbenchSupport.h"

#include <algorithm>

#include "controls/decisioneditor/core/DecisionSession.h"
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

// The decision list of the resolved workspace: the constant case resolved,
// the others open, each row with its program.
TEST_F(ResolveDecisionTest, TheDecisionListShowsTheResolution) {
    const auto program = Repository().FindObject("PROGRAM", "DECIDE");
    ASSERT_TRUE(program);
    std::string error;
    // Over the whole workspace: the programs verify made are no members of
    // the project until a closure adds them.
    decisions::DecisionSession session(
        Repository(), std::string(),
        {{}, [&](const std::vector<std::string>& programs, std::string&) {
             MethodExecutor executor(ZVANALYZE_PATH);
             QStringList ids;
             for (const std::string& id : programs) ids << QString::fromStdString(id);
             return executor.Run("ResolveDecision", frontEnd, ids) && executor.Wait() < 2;
         }, {}});
    const auto rows = [&] {
        std::vector<std::string> shown;
        for (const decisions::DecisionRow& row : session.Decisions().Rows())
            shown.push_back(row.sourceName + ":" + row.variableName + ">" + row.targetText);
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    ASSERT_TRUE(session.LoadDecisions(error)) << error;
    const auto before = rows();
    EXPECT_NE(std::find(before.begin(), before.end(), "DECIDE:RATER>Some Program Entry"), before.end())
        << ::testing::PrintToString(before);
    ASSERT_TRUE(session.RunAutoResolve(decisions::AutoResolveScope::All, error)) << error;
    ASSERT_TRUE(session.LoadDecisions(error)) << error;
    const auto after = rows();
    EXPECT_NE(std::find(after.begin(), after.end(), "DECIDE:RATER>PRICE_A"), after.end())
        << ::testing::PrintToString(after);
    EXPECT_EQ(after.size(), before.size());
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
