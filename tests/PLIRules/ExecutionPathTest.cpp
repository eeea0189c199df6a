// The execution-path export and impact analysis on small programs: arc
// kinds, control dependences with their conditions (THEN versus the other
// arm, a WHEN's choice recorded against its SELECT, one record per key),
// and definitions reaching their uses.
#include "PLIRules/ExecutionPath/ExecutionPath.h"
#include "PLIRules/Impact/ImpactAnalysis.h"
#include "PLIRules/Optimize/Decisions.h"
#include "PliFlow/ControlDependence.h"
#include "RulesTestSupport.h"
#include "VAZ/Common/EntryPoints.h"
#include "baselib/Erd.h"
#include "servicelib/Crossweb.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

namespace {

class ExecutionPathTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        GdfDB::ResetFlowTables();
        crossweb::ResetCWIDs();
        crossweb::Crossweb.Reset();
    }
    void TearDown() override {
        GdfDB::ResetFlowTables();
        crossweb::Crossweb.Reset();
        PLIRulesCfg->SetExportControlDep(false);
        PliFlowCfg = PliFlowConfig();
        Erd->Reset();
        RulesTest::TearDown();
    }

    // Gives every reference and declaration its id, as a cross-reference
    // export does.
    void NumberReferences() {
        Find(program_, [](CNode* n) {
            if (NodeIf<CpliVar>(n) || NodeIf<CpliDeclare>(n)) crossweb::CreateCWID(n);
            return false;
        });
    }

    // "type:definition>use" per record of table 3.
    static std::string Dependencies() {
        std::string text;
        for (const gdf::Dependency& d : GdfDB::FlowTables().dependencies)
            text += (text.empty() ? "" : " ") + std::to_string(d.type) + ":" + Name(d.left) + ">" + Name(d.right);
        return text;
    }

    static int Line(const CNode* node) { return node->NodeStart().Line() + 1; }

    // A node as the test sources write it, one statement a line: its line;
    // "w", "s" or "p" and the line for a WHEN clause, a SELECT or a
    // procedure; "c" and the line for a condition or a reference; "-" for
    // none.
    static std::string Name(unsigned id) {
        CNode* node = id ? crossweb::GetNodeByCWID(id) : nullptr;
        if (!node) return "-";
        const std::string line = std::to_string(std::as_const(*node).NodeStart().Line() + 1);
        if (NodeIf<CpliWhen>(node)) return "w" + line;
        if (NodeIf<CpliSelect>(node) || NodeIf<CpliSelectProsynthesis>(node)) return "s" + line;
        if (NodeIf<CpliProcedure>(node)) return "p" + line;
        if (NodeIf<CpliStatement>(node)) return line;
        return "c" + line;
    }

    // "dependent<branch:condition" per control dependence, in record order.
    static std::string ControlDependences() {
        std::string text;
        for (const gdf::ControlDependence& d : GdfDB::FlowTables().controlDependences)
            text += (text.empty() ? "" : " ") + Name(d.dependent) + "<" + Name(d.branch) + ":" + Name(d.condition);
        return text;
    }

    // "kind:from>to" per arc of table 2 written for every unit.
    std::string Arcs() {
        ProgDFAInfo info(program_);
        const ProgCFGBuilder& builder = *info.BuildProgCFG();
        GdfDB::OpenTable(int(gdf::Table::ControlFlow));
        CFTableExport table;
        for (CNode* unit : builder.Units())
            ExportInProcExecutionPath(builder, builder.Nodes()[std::size_t(builder.VertexOf(unit))], table);
        GdfDB::CloseTable(int(gdf::Table::ControlFlow));
        std::string text;
        for (const gdf::ControlFlow& arc : GdfDB::FlowTables().controlFlow)
            text += (text.empty() ? "" : " ") + std::to_string(arc.kind) + ":" + Name(arc.from) + ">" + Name(arc.to);
        return text;
    }
};

TEST_F(ExecutionPathTest, StatementsDependOnTheBranchAndTheArmTheyAreIn) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B, C) FIXED BIN(31);
  IF A > 0 THEN
    B = 1;
  ELSE
    C = 2;
  SELECT (A);
    WHEN (1) B = 3;
    OTHERWISE C = 4;
  END;
  DO WHILE (A < 10);
    A = A + 1;
  END;
END P;
)");
    ExportExecutionPath(program_);
    // THEN arm under the condition; ELSE arm with none; the WHEN's statement
    // against its SELECT (its source form) under the WHEN; the OTHERWISE clause and its
    // statement under the WHEN's other arc, with none; the loop body, its END
    // and the loop test itself under the DO's header.
    EXPECT_EQ(ControlDependences(), "4<3:c3 6<3:- 8<s7:w8 w9<s7:- 9<s7:- 12<11:c11 13<11:c11 11<11:c11");
}

TEST_F(ExecutionPathTest, OneRecordPerDependentAndKey) {
    ControlDepWriter writer;
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL A FIXED BIN(31);
  IF A > 0 THEN A = 1;
END P;
)");
    GdfDB::OpenTable(int(gdf::Table::ControlDependences));
    CNode* branch = Find(program_, [](CNode* n) { return NodeIf<CpliIf>(n) != nullptr; });
    CNode* then = NodeAs<CpliIf>(branch)->GetThen();
    CNode* condition = NodeAs<CpliIf>(branch)->GetCondition();
    EXPECT_TRUE(writer.Write(then, branch, condition));
    EXPECT_FALSE(writer.Write(then, branch, condition));  // the same key
    EXPECT_TRUE(writer.Write(then, branch, nullptr));      // keyed by the branch
    EXPECT_FALSE(writer.Write(then, branch, nullptr));
    GdfDB::CloseTable(int(gdf::Table::ControlDependences));
    EXPECT_EQ(ControlDependences(), "3<3:c3 3<3:-");
}

TEST_F(ExecutionPathTest, ArcKindsFollowTheirSource) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL A FIXED BIN(31);
  IF A > 0 THEN
    CALL Q;
  GOTO L;
L: A = 1;
Q: PROC;
END Q;
END P;
)");
    // An IF branches (0), a CALL is a call (1), a GOTO jumps (2), the rest
    // follow in sequence (4); each unit's arcs from its procedure vertex on,
    // P's stepping over Q.
    EXPECT_EQ(Arcs(), "4:p1>1 4:1>2 4:2>3 0:3>4 0:3>5 1:4>5 2:5>6 4:6>9 4:p7>7 4:7>8");
}

TEST_F(ExecutionPathTest, TheExportMarksTheSourceWithControlFlow) {
    Analyse("P: PROC OPTIONS(MAIN);\nEND P;\n");
    Erd->Reset();
    ExportExecutionPath(program_);
    const CErdEntity* entity = nullptr;
    for (const CErdEntity& item : Erd->Entities.Items())
        if (item.Kind() == String(u"VAZ")) entity = &item;
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(entity->FindAttr(String(u"ControlFlow")), nullptr);
}

TEST_F(ExecutionPathTest, DefinitionsReachTheUsesNoOtherDefinitionHides) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B, C) FIXED BIN(31);
  A = 1;
  IF C > 0 THEN
    A = 2;
  B = A;
  A = 3;
  C = A + B;
END P;
)");
    NumberReferences();
    ImpactAnalysis(program_);
    // A of lines 3 and 5 reach line 6, line 7's reaches line 8 only; B of
    // line 6 reaches line 8.
    EXPECT_EQ(Dependencies(), "0:c3>c6 0:c5>c6 0:c7>c8 0:c6>c8");
}

TEST_F(ExecutionPathTest, ADefinitionThroughAPointerMayDefineEachTarget) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL (X, Y, C) FIXED BIN(31);
  DCL B FIXED BIN(31) BASED(Q);
  DCL Q POINTER;
  X = 1;
  Y = 2;
  IF C > 0 THEN Q = ADDR(X); ELSE Q = ADDR(Y);
  B = 3;
  C = X + Y;
END P;
)");
    NumberReferences();
    ImpactAnalysis(program_);
    // B of line 8 may define X or Y: it reaches both uses of line 9 and hides
    // neither X of line 5 nor Y of line 6 (which reach ADDR's arguments too).
    EXPECT_EQ(Dependencies(), "0:c5>c7 0:c5>c9 0:c8>c9 0:c6>c7 0:c6>c9 0:c8>c9");
}

TEST_F(ExecutionPathTest, CallsCarryTheirDependencesIntoTheCallee) {
    // Q is entered only under the THEN arm of line 3, and so is R where Q
    // calls it; a call of R that runs anyway after the IF (S's, line 5) or
    // before it decides the matter for R.
    const struct {
        const char* what;
        const char* before;
        const char* after;
        const char* expected;
    } cases[] = {
        {"R called by S after the IF runs anyway", "", "CALL S;",
         "4<3:c3 12<11:c11 p6<3:c3 6<3:c3 7<3:c3 8<3:c3 9<3:c3"},
        {"R called by S before the IF runs again under it", "CALL S;", "",
         "4<3:c3 12<11:c11 p6<3:c3 6<3:c3 7<3:c3 8<3:c3 9<3:c3 p10<3:c3 10<3:c3 11<3:c3 13<3:c3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GdfDB::ResetFlowTables();
        Analyse(std::string("P: PROC OPTIONS(MAIN);\n  DCL A FIXED BIN(31);") + c.before +
                "\n  IF A > 0 THEN\n    CALL Q;\n  " + c.after + R"(
Q: PROC;
  A = 1;
  CALL R;
END Q;
R: PROC;
  IF A > 1 THEN
    A = 2;
END R;
S: PROC;
  CALL R;
END S;
END P;
)");
        ExportExecutionPath(program_);
        // Each unit's own first, then the inherited ones; R's assignment
        // keeps its nearest branch only, and R's END returns to both callers.
        EXPECT_EQ(ControlDependences(), c.expected);
    }

    // Per procedure, R has its own dependence alone.
    ProgDFAInfo info(program_);
    const ProgCFGBuilder& builder = *info.BuildProgCFG();
    ProgControlDepInfo dependences(builder);
    ASSERT_TRUE(dependences.Calculate(100));
    std::string ofR;
    for (const ProgControlDep& d : dependences.OfUnit(Procedure("R")))
        ofR += std::to_string(Line(builder.Nodes()[std::size_t(d.dependent)].statement)) + "<" +
               std::to_string(Line(builder.Nodes()[std::size_t(d.branch)].statement));
    EXPECT_EQ(ofR, "12<11");

    // A limit below what the calls carry ends the export with its message.
    GdfDB::ResetFlowTables();
    ErrorTable->Reset();
    PliFlowCfg.controlDependenceLimit = 4;
    ExportExecutionPath(program_);
    ASSERT_EQ(ErrorTable->Messages().size(), 1U);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 19232);
    EXPECT_EQ(ControlDependences(), "4<3:c3 12<11:c11");  // what was found before it
}

TEST_F(ExecutionPathTest, RecursiveCallsReachAFixedPoint) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
  DCL A FIXED BIN(31);
  IF A > 0 THEN
    CALL Q;
Q: PROC RECURSIVE;
  A = A - 1;
  CALL Q;
END Q;
END P;
)");
    ExportExecutionPath(program_);
    EXPECT_EQ(ControlDependences(), "4<3:c3 p5<3:c3 5<3:c3 6<3:c3 7<3:c3 8<3:c3");
}

TEST_F(ExecutionPathTest, RecordedDynamicCallsEnterTheirTargets) {
    Analyse(R"(M: PROC OPTIONS(MAIN);
  DCL EV ENTRY VARIABLE INTERNAL;
  DCL (A, C) FIXED BIN(31);
  EV = Q;
  IF C > 0 THEN
    CALL EV;
  A = 2;
Q: PROC;
  A = 1;
END Q;
END M;
)");
    DynaCallInfo recorded;
    EXPECT_FALSE(CollectDynamicCalls(&recorded));  // no decisions yet

    // The decision on the call through EV, as the cross-reference export
    // records it, resolved to the internal entry Q.
    auto* call = NodeAs<CpliCall>(Find(program_, [](CNode* n) {
        auto* c = NodeIf<CpliCall>(n);
        return c && NodeIf<CpliVar>(c->GetValue()) && String(NodeAs<CpliVar>(c->GetValue())->GetDeclare()->Repr) == u"EV";
    }));
    ASSERT_NE(call, nullptr);
    NodeRef* slot = nullptr;
    for (NodeRef* son = TreeInfo::GetParent(call)->FirstSon(); son && !slot; son = son->Next())
        if (son->Get() == call) slot = son;
    ASSERT_NE(slot, nullptr);
    AddPLIDecision(slot, &call->Value, String(u"PROGRAMENTRY"), String(u"D"));
    AutoResolveDecisions(program_);
    ASSERT_TRUE(CollectDynamicCalls(&recorded));
    ASSERT_EQ(recorded.Targets(call).size(), 1U);
    EXPECT_EQ(recorded.Targets(call)[0], Declaration("Q"));
    EXPECT_FALSE(recorded.HasNonconstTarget(call));

    // Where the CALL statement of line 6 goes in the program graph.
    const struct {
        const char* what;
        bool target, nonconst;
        const char* arcs;
    } cases[] = {
        {"nothing recorded: on to the next statement", false, false, "7"},
        {"an internal target: into it alone", true, false, "8"},
        {"and a value no constant names: either", true, true, "7 8"},
    };
    for (const auto& c : cases) {
        ProgDFAInfo info(program_);
        if (c.target) info.GetDynaCallInfo()->AddDynaCall(call, Declaration("Q"));
        if (c.nonconst) info.GetDynaCallInfo()->AddNonconstCall(call);
        const ProgCFGBuilder& builder = *info.BuildProgCFG();
        std::string arcs;
        for (int arc : builder.Nodes()[std::size_t(builder.VertexOf(TreeInfo::GetParent(call)))].outArcs)
            arcs += (arcs.empty() ? "" : " ") +
                    std::to_string(Line(builder.Nodes()[std::size_t(builder.Arcs()[std::size_t(arc)].target)].statement));
        EXPECT_EQ(arcs, c.arcs) << c.what;
    }

    // Impact analysis collects them itself: Q's definition runs under the
    // condition of line 5.
    NumberReferences();
    PLIRulesCfg->SetExportControlDep(true);
    ImpactAnalysis(program_);
    EXPECT_NE(Dependencies().find("1:c9>c5"), std::string::npos) << Dependencies();
}

}  // namespace
