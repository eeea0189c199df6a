// The rules configuration, the run settings snapshot and the slice context's
// names and keys.
#include "RulesTestSupport.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/SliceContext.h"
#include "baselib/FileTable.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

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

// Range paths go down to the innermost node on the position's line, through
// sequences, and stop at a call even when a son of it holds the position.
TEST_F(RulesSettingsTest, RangePathsEndAtTheInnermostNodeOrAStopStatement) {
    CpliProgram* program = Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B) FIXED BIN(31);
  IF A > 0 THEN
    CALL Q(A);
  B = A;
Q: PROC(X);
  DCL X FIXED BIN(31);
END Q;
END P;)");
    SliceContext context(program);
    struct Case {
        int line, column;  // 0-based, as in the tree
        int last, secondToLast;
    };
    const int none = -1;
    const Case cases[] = {
        {3, 12, CpliCallStatement::ClassMark(), CpliIf::ClassMark()},
        {4, 2, CpliAssignment::ClassMark(), CpliProcedure::ClassMark()},
        {4, 0, CpliAssignment::ClassMark(), CpliProcedure::ClassMark()},  // column before the start
        {40, 0, CpliProgram::ClassMark(), none},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CSequence> path(context.FindRangePath(FileCoordinate(0, c.line, c.column)));
        ASSERT_GE(path->Count(), 1);
        EXPECT_EQ(path->First()->Get(), program);
        CNode* last = nullptr;
        CNode* secondToLast = nullptr;
        SliceContext::GetLastTwo(path.get(), last, secondToLast);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->Mark(), c.last) << "line " << c.line;
        EXPECT_EQ(secondToLast ? secondToLast->Mark() : none, c.secondToLast) << "line " << c.line;
    }
}

// The taken nodes written as a list are the nodes read back from it, ids of
// two hexadecimal digits included; a cross-reference key also finds its node.
TEST_F(RulesSettingsTest, TakenNodesListRoundTrips) {
    CpliProgram* program = Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B) FIXED BIN(31);
  A = 1;
  B = A + 2;
  CALL Q(A);
Q: PROC(X);
  DCL X FIXED BIN(31);
  X = X * 2;
END Q;
END P;)");
    crossweb::ResetCWIDs();
    GdfDB::ResetCWLists();
    Find(program, [](CNode* node) { return crossweb::CreateCWID(node) == 0; });  // ids for every node
    ASSERT_GT(crossweb::IDs().Count(), 16);
    SliceContext context(program);
    context.CrossRefIds = &crossweb::IDs();
    SliceCtx = &context;
    context.CollectIdNodes();
    context.MarkTakenNodes(Procedure("Q"));
    context.MarkTakenNodes(Procedure("Q"));  // taken once
    EXPECT_FALSE(context.WriteTakenNodesList());  // no Results list named
    PLIRulesCfg->Results = String("taken");
    ASSERT_TRUE(context.WriteTakenNodesList());

    testing::internal::CaptureStdout();
    std::unique_ptr<CSequence> read(context.ReadNodeList(String("taken")));
    CNode* byMarker = SliceContext::FindNodeByKey(program, String("#") + crossweb::CWIDToString(17).Substr(6));
    CNode* unknown = SliceContext::FindNodeByKey(program, String("#FFFF"));
    testing::internal::GetCapturedStdout();
    SliceCtx = nullptr;

    std::vector<CNode*> back;
    for (NodeRef* ref = read->First(); ref; ref = ref->Next()) back.push_back(ref->Get());
    EXPECT_EQ(back, context.TakenNodes);
    EXPECT_EQ(context.TakenNodes.front(), Procedure("Q"));
    EXPECT_EQ(byMarker, crossweb::GetNodeByCWID(17));
    EXPECT_EQ(unknown, nullptr);
    String text;
    context.GetCrossRefIdText(Procedure("Q"), text);
    EXPECT_EQ(GdfDB::CWLists().at(String("taken")).front().ToConstChar(), "0   :" + text.ToConstChar());
    crossweb::ResetCWIDs();
    GdfDB::ResetCWLists();
}

// Statements added to a procedure go in front of its END; a new program
// collects them at the end of its block and shares the model's layout.
TEST_F(RulesSettingsTest, AddedStatementsKeepTheEndLast) {
    CpliProgram* program = Analyse(R"(Q: PROC;
  DCL X FIXED BIN(31);
  X = 1;
END Q;)");
    CpliProcedure* procedure = Procedure("Q");
    CSequence* body = procedure->GetBody();
    const int count = body->Count();
    CNode* end = body->Last()->Get();
    auto* added = new CpliStop();
    NodeRef* slot = SliceContext::AddToBlockBody(procedure, added);
    EXPECT_EQ(slot->Get(), added);
    EXPECT_EQ(body->Count(), count + 1);
    EXPECT_EQ(body->At(count - 1)->Get(), added);
    EXPECT_EQ(body->Last()->Get(), end);

    CpliProgram* collector = SliceContext::NewEmptyProgram(program);
    EXPECT_EQ(collector->SourceLayout, program->SourceLayout);
    EXPECT_NE(collector->TypeTable, program->TypeTable);
    CSequence* collected = collector->GetProgramBlock()->GetBody();
    ASSERT_NE(collected, nullptr);
    EXPECT_TRUE(collected->IsEmpty());
    SliceContext::AddToBlockBody(collector->GetProgramBlock(), procedure);
    SliceContext::AddToBlockBody(collector->GetProgramBlock(), added);
    EXPECT_EQ(collected->First()->Get(), procedure);
    EXPECT_EQ(collected->Last()->Get(), added);

    SliceContext::AddComment(procedure, String("moved"));
    const CComment* comment = procedure->Comments();
    while (comment && comment->next) comment = comment->next;
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text.ToConstChar(), "moved");
    EXPECT_EQ(comment->start, FileCoordinate::None());
    EXPECT_TRUE(comment->output);
}

}  // namespace
