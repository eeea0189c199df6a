// The statement control-flow graph on small programs: arcs of the program
// graph and of each unit's own graph, unreachable statements, next
// statements, and the vertex limit.
#include "PliFlow/ControlFlow.h"
#include "RulesTestSupport.h"

namespace {

class ControlFlowTest : public RulesTest {
protected:
    ProgCFGBuilder* Build(const std::string& source) {
        Analyse(source);
        info_ = std::make_unique<ProgDFAInfo>();
        return info_->BuildProgCFG();
    }

    // A vertex as the test sources write it, one statement a line: the line
    // number; "w" and the line for a WHEN clause, "b" and the line for a
    // BEGIN block, the entry name for a procedure.
    static std::string Name(CNode* statement) {
        if (!statement) return "-";
        if (auto* procedure = NodeIf<CpliProcedure>(statement))
            return procedure->GetMainEntry() ? procedure->GetMainEntry()->GetEntryName().ToConstChar() : "?";
        const std::string line = std::to_string(std::as_const(*statement).NodeStart().Line() + 1);
        if (NodeIf<CpliWhen>(statement)) return "w" + line;
        if (NodeIf<CpliBlock>(statement)) return "b" + line;
        return line;
    }

    static std::string Arcs(const ProgCFGBuilder& graph, const std::vector<CFGArc>& arcs) {
        std::string text;
        for (const CFGArc& arc : arcs)
            text += (text.empty() ? "" : " ") + Name(graph.Nodes()[arc.source].statement) + ">" +
                    Name(graph.Nodes()[arc.target].statement);
        return text;
    }
    static std::string Arcs(const ProgCFGBuilder& graph) { return Arcs(graph, graph.Arcs()); }
    static std::string UnitArcs(const ProgCFGBuilder& graph, CNode* unit) {
        const CFGraphType* own = graph.GetInProcCFGraph(unit);
        return own ? Arcs(graph, own->arcs) : "no unit";
    }
    template <typename List>
    static std::string Names(const List& statements) {
        std::string text;
        for (CNode* s : statements) text += (text.empty() ? "" : " ") + Name(s);
        return text;
    }

    // The statement that starts on `line` (the first in tree order).
    CNode* StatementAt(int line) const {
        return Find(program_, [&](CNode* n) {
            return NodeIf<CpliStatement>(n) && !NodeIf<CpliProcedure>(n) &&
                   std::as_const(*n).NodeStart().Line() + 1 == line;
        });
    }

    std::unique_ptr<ProgDFAInfo> info_;
};

TEST_F(ControlFlowTest, IfArmsJoinAfterTheStatement) {
    ProgCFGBuilder* g = Build(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B) FIXED BIN(31);
  IF A = 1 THEN
     B = 1;
  ELSE
     B = 2;
  IF A = 2 THEN
     B = 3;
END P;
)");
    EXPECT_EQ(Arcs(*g), "P>1 1>2 2>3 3>4 3>6 4>7 6>7 7>8 7>9 8>9");
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("P"))), "");
}

TEST_F(ControlFlowTest, LoopsWithLeaveIterateAndGotoOut) {
    ProgCFGBuilder* g = Build(R"(P: PROC OPTIONS(MAIN);
  DCL (I, N) FIXED BIN(31);
  L1: DO I = 1 TO N;
     IF I = 2 THEN
        ITERATE L1;
     IF I = 3 THEN
        LEAVE;
     IF I = 4 THEN
        GOTO OUT;
     DO;
        IF I = 5 THEN
           LEAVE;
        N = N - 1;
     END;
  END L1;
  DO WHILE('1'B);
     LEAVE;
     N = 9;
  END;
OUT: N = 1;
END P;
)");
    EXPECT_EQ(Arcs(*g),
              "P>1 1>2 2>3 3>4 3>16 4>5 4>6 5>3 6>7 6>8 7>16 8>9 8>10 9>20 10>11 11>12 11>13 12>15 13>14 "
              "14>15 15>3 16>17 16>20 17>20 18>19 19>16 20>21");
    // LEAVE without a label leaves the innermost group, a plain DO included;
    // the END of L1 is looked through to its loop test.
    EXPECT_EQ(Names(g->NextStatements(StatementAt(12))), "3");
    EXPECT_EQ(Names(g->NextStatements(StatementAt(7))), "16");
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("P"))), "18 19");
}

TEST_F(ControlFlowTest, SelectWithoutOtherwiseHasNoWayPastItsLastWhen) {
    ProgCFGBuilder* g = Build(R"(P: PROC OPTIONS(MAIN);
  DCL A FIXED BIN(31);
  SELECT (A);
    WHEN (1)
      RETURN;
    WHEN (2)
      STOP;
  END;
  A = 0;
  SELECT (A);
    WHEN (1)
      A = 1;
    OTHERWISE
      RETURN;
  END;
END P;
)");
    EXPECT_EQ(Arcs(*g), "P>1 1>2 2>3 3>w4 w4>5 w4>w6 5>16 w6>7 8>9 9>10 10>w11 w11>12 w11>w13 12>15 w13>14 "
                        "14>16 15>16");
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("P"))), "8 9 10 w11 12 w13 14 15");
}

TEST_F(ControlFlowTest, InternalCallsGoIntoTheCalleeAndBack) {
    ProgCFGBuilder* g = Build(R"(P: PROC OPTIONS(MAIN);
  DCL X FIXED BIN(31);
  CALL Q;
  X = F();
Q: PROC;
   IF X = 0 THEN
      RETURN;
   X = 2;
   R: PROC;
      RETURN;
      X = 5;
   END R;
END Q;
F: PROC RETURNS(FIXED BIN(31));
   RETURN(1);
END F;
END P;
)");
    EXPECT_EQ(Arcs(*g), "P>1 1>2 2>3 3>Q 4>17 4>F Q>5 5>6 6>7 6>8 7>13 8>13 R>9 9>10 10>12 11>12 13>4 F>14 "
                        "14>15 15>16 16>17");
    // Each unit's own graph lets a call return at once.
    EXPECT_EQ(UnitArcs(*g, Procedure("P")), "P>1 1>2 2>3 3>4 4>17");
    EXPECT_EQ(UnitArcs(*g, Procedure("Q")), "Q>5 5>6 6>7 6>8 7>13 8>13");
    // RETURN goes to the END, which leads back after the call.
    EXPECT_EQ(Names(g->NextStatements(StatementAt(7))), "4");
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("R"))), "11");
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("Q"))), "");
}

TEST_F(ControlFlowTest, OnUnitsAreEntriesOfTheirOwn) {
    ProgCFGBuilder* g = Build(R"(P: PROC OPTIONS(MAIN);
  DCL F FILE RECORD INPUT;
  DCL EOF BIT(1);
  ON ENDFILE(F) BEGIN;
     EOF = '1'B;
     GOTO DONE;
     EOF = '0'B;
  END;
  STOP;
DONE: EOF = '0'B;
END P;
)");
    CNode* unit = NodeAs<CpliOn>(StatementAt(4))->GetUnit();
    EXPECT_EQ(Names(g->Units()), "P b4");
    EXPECT_EQ(UnitArcs(*g, Procedure("P")), "P>1 1>2 2>3 3>4 4>9 10>11");
    EXPECT_EQ(UnitArcs(*g, unit), "b4>5 5>6 7>8");
    // DONE is reached only from the ON-unit.
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("P"))), "");
    EXPECT_EQ(Names(g->GetUnreachable(unit)), "7 8");
}

// Jumps whose target is not written at the jump, one program a row: the
// program graph and every unit's unreachable statements.
TEST_F(ControlFlowTest, JumpsThroughVariablesEntriesAndOnUnits) {
    struct Case {
        const char* source;
        const char* arcs;
        const char* unreachable;  // "unit: statements" per unit
    };
    const Case cases[] = {
        // A label variable may hold any label of the procedure.
        {"P: PROC OPTIONS(MAIN);\n DCL LV LABEL;\n LV = L2;\n GOTO LV;\nL1: LV = L1;\nL2: RETURN;\nEND P;\n",
         "P>1 1>2 2>3 3>4 4>5 4>6 5>6 6>7", "P:"},
        // A call of a secondary entry starts there.
        {"P: PROC OPTIONS(MAIN);\n DCL X FIXED BIN(31);\n CALL E;\n X = 0;\nQ: PROC;\n X = 1;\nE: ENTRY;\n X = 2;\n"
         "END Q;\nEND P;\n",
         "P>1 1>2 2>3 3>7 4>10 Q>5 5>6 6>7 7>8 8>9 9>4", "P: Q:"},
        // RETURN in an ON-unit ends the enclosing procedure.
        {"P: PROC OPTIONS(MAIN);\n ON ERROR BEGIN;\n RETURN;\n END;\n STOP;\nEND P;\n", "P>1 1>2 2>5 b2>3 3>6",
         "P: b2: 4"},
    };
    for (const Case& c : cases) {
        ProgCFGBuilder* g = Build(c.source);
        EXPECT_EQ(Arcs(*g), c.arcs) << c.source;
        std::string unreachable;
        for (CNode* unit : g->Units())
            unreachable += (unreachable.empty() ? "" : " ") + Name(unit) + ":" +
                           (g->GetUnreachable(unit).empty() ? "" : " " + Names(g->GetUnreachable(unit)));
        EXPECT_EQ(unreachable, c.unreachable) << c.source;
    }
}

TEST_F(ControlFlowTest, EmbeddedHandlersReachTheirLabels) {
    ProgCFGBuilder* g = Build(R"(P: PROC OPTIONS(MAIN);
  DCL REC CHAR(80);
  EXEC CICS HANDLE CONDITION NOTFND(NO_REC);
  EXEC SQL WHENEVER SQLERROR GO TO DB_ERR;
  EXEC CICS READ FILE('F') INTO(REC);
  EXEC SQL DELETE FROM T;
  EXEC CICS RETURN;
NO_REC: REC = '';
  EXEC CICS RETURN;
DB_ERR: REC = '';
END P;
)");
    // Any CICS command may raise a handled condition, any SQL statement an
    // error; CICS RETURN does not come back.
    EXPECT_EQ(Arcs(*g), "P>1 1>2 2>3 3>4 3>8 4>5 4>10 5>6 5>8 6>7 6>10 7>8 8>9 9>8 10>11");
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("P"))), "");
}

TEST_F(ControlFlowTest, DeepNestingIsWalkedWithoutRecursion) {
    constexpr int depth = 400;
    std::string source = "P: PROC OPTIONS(MAIN);\n DCL X FIXED BIN(31);\n";
    for (int i = 0; i < depth; ++i) source += " DO;\n";
    source += " LEAVE;\n X = 1;\n";
    for (int i = 0; i < depth; ++i) source += " END;\n";
    source += " X = 2;\nEND P;\n";
    ProgCFGBuilder* g = Build(source);
    const int leave = depth + 3;
    EXPECT_EQ(Names(g->NextStatements(StatementAt(leave))), std::to_string(2 * depth + 5));
    EXPECT_EQ(Names(g->GetUnreachable(Procedure("P"))), std::to_string(leave + 1) + " " + std::to_string(leave + 2));
}

TEST_F(ControlFlowTest, AGraphOverTheVertexLimitIsEmptyWithAMessage) {
    const int saved = PliFlowCfg.graphNodeLimit;
    PliFlowCfg.graphNodeLimit = 4;
    Analyse("P: PROC OPTIONS(MAIN);\n DCL X FIXED BIN(31);\n X = 1;\n X = 2;\nEND P;\n");
    ErrorTable->Reset();
    ProgDFAInfo info;
    ProgCFGBuilder* g = info.BuildProgCFG();
    PliFlowCfg.graphNodeLimit = saved;
    EXPECT_TRUE(g->Nodes().empty());
    EXPECT_TRUE(g->Arcs().empty());
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 19231);
}

}  // namespace
