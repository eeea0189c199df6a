// The PliRules entry: modes by SliceType, the saved tree it restores, and
// what a failed restore leaves.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "baselib/Erd.h"
#include "servicelib/DataSerializer.h"

namespace {

// Fixture and tests that run PliRules on small parsed programs and check the returned tree, the
// messages and the global state. The entry takes its input from PLIRulesCfg, so a test sets the
// tree, slice or output path there first and then calls RunRules, which sets the mode. Results are
// read back from ErrorTable, Erd and cfg, all shared between tests, which is why the fixture saves
// and restores the two configurations around each one.
class PliRulesTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        saved_ = *PLIRulesCfg;
        savedErd_ = cfg->GetERDFileName();
        PLIRulesCfg->Reset();
        PLIRulesCfg->SetErd(String("rules.erd"));
    }
    void TearDown() override {
        *PLIRulesCfg = saved_;
        // A successful run replaces this name with the one in PLIRulesCfg, so it has to be put
        // back for later tests.
        cfg->SetERDFileName(savedErd_);
        Erd->Reset();
        RulesTest::TearDown();
    }
    CpliProgram* RunRules(const char* sliceType, CpliProgram* program) {
        PLIRulesCfg->SetSliceType(String(sliceType));
        // Clearing the table here makes Count19201 and WereErrors speak of the latest run only,
        // even inside a loop over cases.
        ErrorTable->Reset();
        testing::internal::CaptureStdout();
        CpliProgram* result = PliRules(program, u"");
        testing::internal::GetCapturedStdout();
        return result;
    }
    int Count19201() const {
        int n = 0;
        for (const ReportedMessage& m : ErrorTable->Messages()) n += m.number == 19201;
        return n;
    }
    PLIRulesConfiguration saved_;
    String savedErd_;
};

TEST_F(PliRulesTest, RestoringModesAnalyseTheSavedTree) {
    CpliProgram* parsed = Analyse("P: PROC OPTIONS(MAIN);\nCALL A;\nA: PROC; END A;\nEND P;");
    ASSERT_TRUE(SaveTree(parsed, String("Models/T.tree"), String("DefaultTree")));
    PLIRulesCfg->SetTreeFileName(String("Models/T.tree"));
    CpliProgram* restored = RunRules("Comp", parsed);
    ASSERT_NE(restored, nullptr);
    // A different pointer shows that the result came from the saved file, not from the program
    // passed in.
    EXPECT_NE(restored, parsed);
    EXPECT_EQ(Count19201(), 0);
    // The data-flow layer ran on the restored tree.
    ASSERT_EQ(GetProcedures().size(), 2u);
    EXPECT_EQ(GetParentProcedure(GetProcedures()[1]), GetProcedures()[0]);
    EXPECT_TRUE(Erd->Entities.Items().empty());
    EXPECT_EQ(cfg->GetERDFileName().ToConstChar(), "rules.erd");
}

TEST_F(PliRulesTest, GenerationWritesInsideTheProjectOrRecordsNothing) {
    CpliProgram* parsed = Analyse("P: PROC OPTIONS(MAIN);\nEND P;");
    ASSERT_TRUE(SaveTree(parsed, String("Models/T.tree"), String("DefaultTree")));
    PLIRulesCfg->SetTreeFileName(String("Models/T.tree"));
    PLIRulesCfg->SetSliceName(String("A-B"));
    const struct {
        const char* outPath;
        bool written;
    } cases[] = {{"out/", true}, {"../", false}, {"/tmp/", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outPath);
        PLIRulesCfg->SetOutPath(String(c.outPath));
        // The tree comes from the file, so no program is passed; a refused output path still
        // returns the restored tree.
        ASSERT_NE(RunRules("Gen", nullptr), nullptr);
        // The first case records this entity and the later ones expect none, so the check relies
        // on each run starting with an empty Erd.
        const bool recorded = Erd->Entities.GetPtr(String("SLICE"), String("A-B")) != nullptr;
        EXPECT_EQ(recorded, c.written);
        EXPECT_EQ(ErrorTable->WereErrors(), !c.written);
    }
    // The slice name A-B becomes A_B in the file name.
    EXPECT_TRUE(std::filesystem::exists(project_ / "out" / "A_B.pli"));
    EXPECT_FALSE(std::filesystem::exists(project_.parent_path() / "A_B.pli"));
}

TEST_F(PliRulesTest, AFailedRestoreGivesNullAndChangesNothing) {
    CpliProgram* parsed = Analyse("P: PROC OPTIONS(MAIN);\nEND P;");
    const struct {
        const char* sliceType;
        const char* tree;
    } cases[] = {
        {"Gen", "Models/missing.tree"},
        {"struct", "Models/missing.tree"},  // not "Struct": an unknown word restores too
        {"Comp", "../outside.tree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sliceType);
        // Set again for each case, and different from the fixture's rules.erd, so a failed run
        // that switched the name too early would show.
        cfg->SetERDFileName(String("before.erd"));
        PLIRulesCfg->SetTreeFileName(String(c.tree));
        EXPECT_EQ(RunRules(c.sliceType, parsed), nullptr);
        EXPECT_EQ(Count19201(), 1);
        EXPECT_EQ(cfg->GetERDFileName().ToConstChar(), "before.erd");
    }
}

TEST_F(PliRulesTest, ModesWithoutRestoreKeepTheGivenProgram) {
    CpliProgram* parsed = Analyse("P: PROC OPTIONS(MAIN);\nEND P;");
    // With no such tree, an attempted restore would return null and report 19201; Domain must
    // instead hand back the very pointer it was given.
    PLIRulesCfg->SetTreeFileName(String("Models/missing.tree"));
    EXPECT_EQ(RunRules("DCE", nullptr), nullptr);
    EXPECT_EQ(RunRules("Domain", parsed), parsed);
    EXPECT_EQ(Count19201(), 0);
}

}  // namespace
