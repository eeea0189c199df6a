// Calls and fetches: fixed targets become "Calls"/"Fetchs" relations, targets
// known only at run time decisions; IMS and CICS usage the environment flags.
#include "PLIBind/BindTestSupport.h"
#include "baselib/GetProc.h"

#include <filesystem>
#include "sqllib/SQLModel.h"

namespace {

using Strings = std::vector<std::string>;

// One row of the table: a PL/I program and the exact relation texts, in store order, that binding
// it must give. An empty list is an assertion too: no relation of that kind may be written.
struct CallCase {
    const char* what;
    const char* source;
    Strings calls;      // "Calls" and "Fetchs" relations
    Strings decisions;  // "CallsDecision" and "FetchsDecision" relations, decision names left out
    // Counted on the parsed program itself, not in the store, because the nodes are made even when
    // no decision relation is written.
    int decisionNodes;
};

class CallsTest : public BindTest, public ::testing::WithParamInterface<CallCase> {};

// Replaces the name inside a decision relation by "D", so the table need not know the names the
// bind makes up. Expects ", DECISION, " in each text.
Strings WithoutDecisionNames(const Strings& relations) {
    Strings out;
    for (const std::string& r : relations) {
        const std::size_t to = r.find(", DECISION, ");
        const std::size_t name = r.rfind(", ");
        // 12 is the length of ", DECISION, ". With "PROGRAM, T, DECISION, N1, CallsDecision" the
        // marker is found at 10, so the first 22 characters stay, "D" takes the place of N1, and
        // the last ", " starts the relation name.
        out.push_back(r.substr(0, to + 12) + "D" + r.substr(name));
    }
    return out;
}

TEST_P(CallsTest, Records) {
    const CallCase& c = GetParam();
    Bind(c.source);
    Strings calls = RelationsNamed("Calls");
    // Fetches go behind the calls whatever their order in the source, so a row lists its "Calls"
    // texts first.
    for (const std::string& f : RelationsNamed("Fetchs")) calls.push_back(f);
    Strings decisions = RelationsNamed("CallsDecision");
    for (const std::string& f : RelationsNamed("FetchsDecision")) decisions.push_back(f);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(WithoutDecisionNames(decisions), c.decisions);
    EXPECT_EQ(DecisionCount(), c.decisionNodes);
}

// Run at detail level 1, as set by the fixture. The rows with two empty lists cover references
// that must leave no trace: a nested procedure belongs to the caller's own program, and L(I) after
// GO TO looks like a call but is a label.
const CallCase kCallCases[] = {
    {"a procedure of the same source's outermost block",
     "T: PROC;\nCALL P;\nEND T;\nP: PROC;\nEND P;",
     {"PROGRAM, T, PROGRAMENTRY, P, Calls"}, {}, 0},
    {"a procedure nested in the caller",
     "T: PROC;\nCALL Q;\nQ: PROC;\nEND Q;\nEND T;", {}, {}, 0},
    {"an entry without implementation: an outside program",
     "T: PROC;\nDCL X ENTRY;\nCALL X;\nEND T;",
     {"PROGRAM, T, PROGRAMENTRY, X, Calls"}, {}, 0},
    {"a function reference in an expression",
     "T: PROC;\nDCL F ENTRY RETURNS(FIXED BIN);\nDCL A FIXED BIN;\nA = F(1) + 1;\nEND T;",
     {"PROGRAM, T, PROGRAMENTRY, F, Calls"}, {}, 0},
    {"an entry variable",
     "T: PROC;\nDCL V ENTRY VARIABLE;\nCALL V;\nEND T;",
     {}, {"PROGRAM, T, DECISION, D, CallsDecision"}, 1},
    {"GO TO through a label array: no call",
     "T: PROC;\nDCL I FIXED BIN;\nGO TO L(I);\nL(1): I = 1;\nL(-1): I = 2;\nEND T;", {}, {}, 0},
    {"FETCH of two names, one with an external name",
     "T: PROC;\nDCL A ENTRY;\nDCL B ENTRY EXTERNAL('REAL');\nFETCH A, B;\nEND T;",
     {"PROGRAM, T, PROGRAMENTRY, A, Fetchs", "PROGRAM, T, PROGRAMENTRY, REAL, Fetchs"}, {}, 0},
    {"FETCH with a TITLE variable",
     "T: PROC;\nDCL A ENTRY;\nDCL N CHAR(8);\nFETCH A TITLE(N);\nEND T;",
     {}, {"PROGRAM, T, DECISION, D, FetchsDecision"}, 1},
};

INSTANTIATE_TEST_SUITE_P(Calls, CallsTest, ::testing::ValuesIn(kCallCases));

TEST_F(BindTest, AnEntryVariableDecisionDescribesTheVariable) {
    Bind("T: PROC;\nDCL V ENTRY VARIABLE;\nCALL V;\nEND T;");
    const Strings relations = RelationsNamed("CallsDecision");
    ASSERT_EQ(relations.size(), 1u);
    // The search is case-sensitive, so it finds the kind DECISION and not the "Decision" in the
    // relation's name. The 10 characters of "DECISION, " are skipped, and the name runs up to the
    // next comma.
    const std::string decision = relations[0].substr(relations[0].find("DECISION, ") + 10);
    const std::string name = decision.substr(0, decision.find(','));
    EXPECT_EQ(Attr("DECISION", name, "DecisionType"), "PROGRAMENTRY");
    EXPECT_EQ(Attr("DECISION", name, "AKA"), "T.Calls.V");
    EXPECT_EQ(Attr("DECISION", name, "VariableName"), "V");
}

TEST_F(BindTest, AtDetailLevelZeroDecisionNodesAreMadeButNoRecords) {
    // Must come before Bind, which reads the level while it writes; TearDown puts the saved level
    // back.
    cfg->SetErdDetail(0);
    Bind("T: PROC;\nDCL V ENTRY VARIABLE;\nDCL X ENTRY;\nCALL V;\nCALL X;\nEND T;");
    EXPECT_EQ(DecisionCount(), 1);
    EXPECT_TRUE(RelationsNamed("CallsDecision").empty());
    EXPECT_TRUE(RelationsNamed("Calls").empty());
}

TEST_F(BindTest, ImsUsageIsFlaggedOnce) {
    // Two calls, one flag: a second "+IMSC" added to the value would show in the comparison.
    Bind("T: PROC;\nDCL PLITDLI ENTRY;\nCALL PLITDLI;\nCALL PLITDLI;\nEND T;");
    EXPECT_EQ(Attr("PROGRAM", "T", "EnvFlags"), "+IMSC");
}

TEST_F(BindTest, ExecCicsFlagsThisAndEveryLaterProgramWithThePrelude) {
    std::filesystem::create_directory(project_ / "inc");
    std::ofstream(project_ / "inc" / "dfheib.plinc") << " /* CICS prelude */\n";
    PLICfg->SetIncludeDirectories(String("inc"));
    PLICfg->SetPreludeFilename(String("dfheib.plinc"));
    Bind("A: PROC;\nDCL B FIXED BIN;\nEND A;\nT: PROC;\nEXEC CICS RETURN;\nEND T;\nU: PROC;\nEND U;");
    // Stops here on any message, so a prelude member that was not found is not mistaken for a
    // wrong flag.
    ASSERT_TRUE(messages.empty());
    EXPECT_EQ(Attr("PROGRAM", "A", "EnvFlags"), "absent");
    EXPECT_EQ(Attr("PROGRAM", "T", "EnvFlags"), "+CICS");
    EXPECT_EQ(Attr("PROGRAM", "U", "EnvFlags"), "+CICS");
}

TEST_F(BindTest, AMissingModuleProcedureIsReportedAndTheWalkGoesOn) {
    // Parse instead of Bind, because the procedure has to disappear between the parse and the
    // bind.
    CpliProgram* program = Parse("T: PROC;\nDCL A FIXED BIN;\nEXEC SQL DELETE FROM ORDERS;\nA = 1;\nEND T;");
    Erd->Reset();
    UnregisterProc("SQL", "ERDGeneration");
    BindERD(program, "");
    // Registers the SQL procedures again before the first ASSERT: a failing ASSERT leaves the
    // function at once, and later tests would then run without them.
    RegisterSQLModel();
    ASSERT_EQ(Numbers(), std::vector<int>{5949});
    EXPECT_EQ(ErrorTable->Messages()[0].text.ToConstChar(),
              "The procedure ERDGeneration of the language module SQL is missing; its records are not written");
    // The metrics are written at the end of the program's walk, so their presence shows that it
    // got past the EXEC SQL statement.
    EXPECT_EQ(Attr("PROGRAM", "T", "ComputationalStatementsNum"), "1");
}

}  // namespace
