// The rules configuration, the run settings snapshot and the slice context's
// names and keys.
#include "RulesTestSupport.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/SliceContext.h"
#include "baselib/FileTable.h"

namespace {

class RulesSettingsTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        saved_ = *PLIRulesCfg;
        PLIRulesCfg->Reset();
    }
    void TearDown() override {
        *PLIRulesCfg = saved_;
        RulesTest::TearDown();
    }
    PLIRulesConfiguration saved_;
};

TEST_F(RulesSettingsTest, ParametersAreSetByKeyAndTheRestGoesToTheFreeTable) {
    PLIRulesConfiguration& c = *PLIRulesCfg;
    const struct {
        const char* line;
        bool accepted;
    } lines[] = {
        {"SliceType =  Gen  ", true},  // both sides stripped
        {"ShortNames=yes", true},
        {"ShortNames=1", false},       // a switch takes YES/TRUE/NO/FALSE only
        {"shortnames=false", true},    // not a key: into the free table
        {"List.Taken=first", true},
        {"OutPath=out/", true},
    };
    for (const auto& l : lines) EXPECT_EQ(c.SetParameter(String(l.line)), l.accepted) << l.line;
    EXPECT_EQ(c.GetSliceType().ToConstChar(), "Gen");
    EXPECT_TRUE(c.GetShortNames());
    EXPECT_EQ(c.Get(String("shortnames")).ToConstChar(), "false");
    EXPECT_EQ(SliceContext::GetConfigList(String("Taken")).ToConstChar(), "first");
    EXPECT_EQ(c.Get(String("List.Other")).ToConstChar(), "");
    EXPECT_TRUE(c.SetParameter(String("ShortNames=True")));
    EXPECT_TRUE(c.GetShortNames());

    // Stored and restored, every value and pair comes back.
    ObjectStore out(ObjectStore::Storing);
    out.PutRoot(String("Cfg"), &c);
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(out.Finish())) << in.Error();
    std::unique_ptr<PLIRulesConfiguration> restored(in.GetRootAs<PLIRulesConfiguration>(String("Cfg")));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetSliceType().ToConstChar(), "Gen");
    EXPECT_EQ(restored->GetOutPath().ToConstChar(), "out/");
    EXPECT_EQ(restored->Get(String("List.Taken")).ToConstChar(), "first");

    c.Reset();
    EXPECT_EQ(c.GetSliceName().ToConstChar(), "Rng");
    EXPECT_EQ(c.Get(String("List.Taken")).ToConstChar(), "");
}

TEST_F(RulesSettingsTest, TheRunKeepsItsSnapshot) {
    PLIRulesCfg->SetSliceName(String("A-B"));
    RunSettings* run = StartRunSettings();
    PLIRulesCfg->SetSliceName(String("Other"));
    EXPECT_EQ(run->GetSliceName().ToConstChar(), "A-B");
    EXPECT_EQ(RunCfg, run);
}

TEST_F(RulesSettingsTest, RangeKeysGiveBothCoordinates) {
    FileTable->Reset();
    FileTable->Register(String("SRC/MAIN.pli"), String("VAZ"));
    FileTable->Register(String("PROG.VAZ"), String("PLIINCLUDE"));
    constexpr int kNoFile = (1 << 18) - 1;
    const struct {
        const char* key;
        bool ok;
        int file, startLine, startColumn, endLine, endColumn;
    } cases[] = {
        {"%PROG.VAZ%10%2%12%5", true, 1, 10, 2, 12, 5},
        {"%PROG.VAZ%10%2%12%5%3", true, 3, 10, 2, 12, 5},
        {"x%PROG.VAZ%10%Z%12%5", false, 1, 10, -1, -1, -1},
        {"%NONE.PLI%1%1%1%1", true, kNoFile, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        FileCoordinate start = FileCoordinate::None(), end = FileCoordinate::None();
        EXPECT_EQ(RunSettings::ParseRangeKey(String(c.key), start, end), c.ok);
        EXPECT_EQ(start.File(), c.file);
        EXPECT_EQ(end.File(), c.file);
        EXPECT_EQ(start.Line(), c.startLine);
        if (c.startColumn >= 0) {
            EXPECT_EQ(start.Column(), c.startColumn);
        }
        if (c.endLine >= 0) {
            EXPECT_EQ(end.Line(), c.endLine);
        }
        if (c.endColumn >= 0) {
            EXPECT_EQ(end.Column(), c.endColumn);
        }
    }
}

TEST_F(RulesSettingsTest, ListNamesDependOnModeAndShortNames) {
    EXPECT_EQ(SliceContext::DashesToUnderscores(String("A-B--D")).ToConstChar(), "A_B__D");
    EXPECT_EQ(SliceContext::DashesToUnderscores(String("PLAIN")).ToConstChar(), "PLAIN");
    const struct {
        int mode;
        bool shortNames;
        const char *container, *slice, *sliceName, *complement;
    } cases[] = {
        {kModeStructure, false, "out/Rng_Container.cmp", "out/PROG_Rng.cmp", "PROG_Rng", "out/PROG_Rng_Compl.cmp"},
        {kModeStructure, true, "out/Rng_Container.cmp", "out/PROG_Rng.cmp", "PROG_Rng", "out/PROG_Rng_Compl.cmp"},
        {kModeGeneration, true, "out/Rng_Container.cmp", "out/Rng.cmp", "Rng", "out/Rng_Compl.cmp"},
        {kModeDomain, true, "out/Rng.cmp", "out/Rng.cmp", "Rng", "out/Rng_Compl.cmp"},
    };
    PLIRulesCfg->SetOutPath(String("out/"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 2 + c.shortNames);
        PLIRulesCfg->SetShortNames(c.shortNames);
        StartRunSettings()->Mode = c.mode;
        SliceContext context(nullptr);
        context.BaseName = String("PROG");
        context.ComputeListNames();
        EXPECT_EQ(context.ContainerList.ToConstChar(), c.container);
        EXPECT_EQ(context.SliceList.ToConstChar(), c.slice);
        EXPECT_EQ(context.SliceListName.ToConstChar(), c.sliceName);
        EXPECT_EQ(context.ComplementList.ToConstChar(), c.complement);
    }
}

TEST_F(RulesSettingsTest, NodeKeysFindDeclarationsAndVariablesByPosition) {
    CpliProgram* program = Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL TOTAL FIXED BIN(31);
  TOTAL = 1;
END P;)");
    testing::internal::CaptureStdout();
    // Lines and columns from 1; the file by name and extension, any folder
    // and case. The source is shifted one column right by the test kit.
    CNode* declaration = SliceContext::FindNodeByKey(program, String("%src/t.PLI%2%8"));
    CNode* variable = SliceContext::FindNodeByKey(program, String("*T.pli*3*4"));
    CNode* nothing = SliceContext::FindNodeByKey(program, String("%T.pli%3%20"));
    CNode* tooShort = SliceContext::FindNodeByKey(program, String("%"));
    CNode* empty = SliceContext::FindNodeByKey(program, String("empty"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(NodeIf<CpliDeclare>(declaration), nullptr);
    EXPECT_NE(NodeIf<CpliVar>(variable), nullptr);
    EXPECT_EQ(nothing, nullptr);
    EXPECT_EQ(tooShort, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(printed,
              "Looking for %src/t.PLI%2%8.. Found!\nLooking for *T.pli*3*4.. Found!\n"
              "Looking for %T.pli%3%20.. Not found.\n");
}

}  // namespace
