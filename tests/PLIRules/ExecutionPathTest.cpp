// The execution-path export and impact analysis on small programs: arc
// kinds, control dependences with their conditions (THEN versus the other
// arm, a WHEN's choice recorded against its SELECT, one record per key),
// and definitions reaching their uses.
#include "PLIRules/ExecutionPath/ExecutionPath.h"
#include "PLIRules/Impact/ImpactAnalysis.h"
#include "RulesTestSupport.h"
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
        RulesTest::TearDown();
    }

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
    // Every reference has its id, as after a cross-reference export.
    Find(program_, [](CNode* n) {
        if (NodeIf<CpliVar>(n) || NodeIf<CpliDeclare>(n)) crossweb::CreateCWID(n);
        return false;
    });
    ImpactAnalysis(program_);
    std::string text;
    for (const gdf::Dependency& d : GdfDB::FlowTables().dependencies)
        text += (text.empty() ? "" : " ") + std::to_string(d.type) + ":" + Name(d.left) + ">" + Name(d.right);
    // A of lines 3 and 5 reach line 6, line 7's reaches line 8 only; B of
    // line 6 reaches line 8.
    EXPECT_EQ(text, "0:c3>c6 0:c5>c6 0:c7>c8 0:c6>c8");
}

}  // namespace
