// The interpreter's own table: small programs and what they print.
#include "zvrun/Runner.h"

#include "baselib/Configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zvrun-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project_ = pattern;
        savedProject_ = cfg->GetProjectPath();
        cfg->SetProjectPath(String(project_.string()));
        }
    void TearDown() override {
        cfg->SetProjectPath(savedProject_);
        std::filesystem::remove_all(project_);
    }
    // Writes the files (name, text) and runs them, the first holding the
    // main procedure.
    zvrun::RunResult Run(const std::vector<std::pair<std::string, std::string>>& files, long long budget = 100000,
                         const std::string& renamedSuffix = {}) {
        std::vector<std::string> names;
        for (const auto& [name, text] : files) {
            std::ofstream(project_ / name) << text;
            names.push_back(name);
        }
        return zvrun::RunFiles(names, budget, renamedSuffix);
    }
    std::filesystem::path project_;
    String savedProject_;
};

// A program of one file, its lines shifted into the margins, and what it
// prints.
struct Case {
    const char* name;
    const char* program;
    const char* printed;
};

std::string Shifted(const std::string& text) {
    std::string shifted = " ";
    for (char c : text) {
        shifted += c;
        if (c == '\n') shifted += ' ';
    }
    return shifted;
}

const Case kCases[] = {
    {"arithmetic and conversions",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED BIN(31) INIT(7), D FIXED DEC(7,2) INIT(2.5);\n"
     "DCL F FLOAT DEC(6) INIT(1.5);\n"
     "DCL C CHAR(4) INIT('AB'), V CHAR(6) VARYING INIT('XY');\n"
     "DCL B BIT(4) INIT('1010'B);\n"
     "PUT SKIP LIST(N * 3 - 1, D + 1, D * D, D / 2, MOD(-7, 3), F * 2);\n"
     "V = V || 'Z';\n"
     "C = 'ABCDEFG';\n"
     "PUT SKIP LIST(C, V, LENGTH(V), SUBSTR(V, 2), INDEX('HELLO', 'L'));\n"
     "PUT SKIP LIST(B & '0110'B, B | '0001'B, ^B, B || '1'B);\n"
     "PUT LIST(N > 3, MAX(N, 9, 2), ABS(-4));\n"
     "END T;\n",
     "\n20 3.5 6.25 1.25 2 3.000000E+00\nABCD XYZ 3 YZ 3\n'0010'B '1011'B '0101'B '10101'B '1'B 9 4\n"},
    {"binary constants in base two, their precision as written",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL X FIXED BIN(31), S BIT(8) VARYING;\n"
     "X = 1010B + 1;\n"
     "S = 01010B;\n"
     "PUT SKIP LIST(X, 1.1B, 1.1E2B, S);\n"
     "S = 1010B;\n"
     "PUT LIST(S);\n"
     "END T;\n",
     "\n11 1.5 6.000000E+00 '01010'B '1010'B\n"},
    {"structures, arrays and INITIAL",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL A(5) FIXED BIN(15) INIT(1, (2)7, *, 9), I FIXED BIN(15);\n"
     "DCL 1 S, 2 X FIXED BIN(15) INIT(1), 2 Y(2) CHAR(2) INIT('AA', 'BB');\n"
     "DCL 1 U, 2 X FIXED BIN(15), 2 Y(2) CHAR(2);\n"
     "DCL M(2, 3) FIXED BIN(15);\n"
     "DO I = 1 TO 2;\n"
     "  M(I, 3) = I * 10;\n"
     "END;\n"
     "U = S;\n"
     "U.X = U.X + 1;\n"
     "S = 0;\n"
     "PUT SKIP LIST(A, HBOUND(A, 1));\n"
     "PUT SKIP LIST(U, S.X, M(2, 3));\n"
     "END T;\n",
     "\n1 7 7 0 9 5\n2 AA BB 0 20\n"},
    {"BASED over ADDR, DEFINED with POSITION, NULL",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL K FIXED BIN(31) INIT(4), P POINTER, Q POINTER;\n"
     "DCL B FIXED BIN(31) BASED(P);\n"
     "DCL W CHAR(6) INIT('ABCDEF'), D CHAR(2) DEFINED W POSITION(3);\n"
     "DCL 1 R BASED(Q), 2 H CHAR(2), 2 T CHAR(4);\n"
     "P = ADDR(K);\n"
     "B = B + 1;\n"
     "D = 'ZZ';\n"
     "Q = ADDR(W);\n"
     "PUT SKIP LIST(K, W, D, R.T, P = NULL(), Q ^= NULL);\n"
     "END T;\n",
     "\n5 ABZZEF ZZ ZZEF '0'B '1'B\n"},
    {"parameters by reference and dummy arguments, RETURNS, recursion",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED BIN(31) INIT(1), C CHAR(3) INIT('ABC');\n"
     "DCL A(3) FIXED BIN(31) INIT(1, 2, 3);\n"
     "CALL BUMP(N);\n"
     "CALL BUMP((N));\n"
     "CALL BUMP(N + 0);\n"
     "PUT SKIP LIST(N, FACT(5), LEN(C), SUM(A));\n"
     "BUMP: PROC(V);\n"
     "  DCL V FIXED BIN(31);\n"
     "  V = V + 1;\n"
     "END BUMP;\n"
     "FACT: PROC(K) RECURSIVE RETURNS(FIXED BIN(31));\n"
     "  DCL K FIXED BIN(31);\n"
     "  IF K <= 1 THEN RETURN(1);\n"
     "  RETURN(K * FACT(K - 1));\n"
     "END FACT;\n"
     "LEN: PROC(S) RETURNS(FIXED BIN(31));\n"
     "  DCL S CHAR(*);\n"
     "  RETURN(LENGTH(S));\n"
     "END LEN;\n"
     "SUM: PROC(X) RETURNS(FIXED BIN(31));\n"
     "  DCL X(*) FIXED BIN(31), (I, R) FIXED BIN(31);\n"
     "  R = 0;\n"
     "  DO I = LBOUND(X, 1) TO HBOUND(X, 1);\n"
     "    R = R + X(I);\n"
     "  END;\n"
     "  RETURN(R);\n"
     "END SUM;\n"
     "END T;\n",
     "\n2 120 3 6\n"},
    {"entry variables and entry arguments reach the variables of their block",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL G FIXED BIN(31) INIT(0), E ENTRY VARIABLE;\n"
     "E = ADD2;\n"
     "CALL E(G);\n"
     "CALL RUN(ADD2);\n"
     "CALL RUN(E);\n"
     "PUT SKIP LIST(G);\n"
     "ADD2: PROC(V);\n"
     "  DCL V FIXED BIN(31);\n"
     "  V = V + 2;\n"
     "  G = G + 10;\n"
     "END ADD2;\n"
     "RUN: PROC(ACT);\n"
     "  DCL ACT ENTRY;\n"
     "  DCL L FIXED BIN(31) INIT(0);\n"
     "  CALL ACT(L);\n"
     "END RUN;\n"
     "END T;\n",
     "\n32\n"},
    {"a secondary ENTRY starts at its statement with its own parameters",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL G FIXED BIN(31) INIT(0);\n"
     "CALL P(1);\n"
     "CALL Q(2);\n"
     "CALL P(3);\n"
     "PUT SKIP LIST(G);\n"
     "P: PROC(A);\n"
     "  DCL (A, B) FIXED BIN(31);\n"
     "  G = G + A;\n"
     "  RETURN;\n"
     "Q: ENTRY(B);\n"
     "  G = G * 100 + B;\n"
     "END P;\n"
     "END T;\n",
     "\n105\n"},
    {"every DO form, LEAVE and ITERATE, SELECT",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL (I, J) FIXED BIN(15) INIT(0);\n"
     "DO I = 1 TO 7 BY 3;\n"
     "  PUT LIST(I);\n"
     "END;\n"
     "DO I = 3 TO 1 BY -1;\n"
     "  PUT LIST(I);\n"
     "END;\n"
     "DO WHILE(J < 2);\n"
     "  J = J + 1;\n"
     "END;\n"
     "DO UNTIL(J > 4);\n"
     "  J = J + 1;\n"
     "END;\n"
     "DO I = 1 REPEAT I * 2 WHILE(I < 9);\n"
     "  PUT LIST(I);\n"
     "END;\n"
     "DO I = 5, 6 WHILE('0'B), 7;\n"
     "  PUT LIST(I);\n"
     "END;\n"
     "L: DO I = 1 TO 9;\n"
     "  IF I = 2 THEN ITERATE L;\n"
     "  IF I = 4 THEN LEAVE L;\n"
     "  PUT LIST(I);\n"
     "END;\n"
     "DO J = 1, 2;\n"
     "  LEAVE;\n"
     "END;\n"
     "DO;\n"
     "  PUT SKIP LIST(J);\n"
     "END;\n"
     "SELECT(I);\n"
     "  WHEN(1, 4) PUT LIST('A');\n"
     "  OTHERWISE PUT LIST('B');\n"
     "END;\n"
     "SELECT;\n"
     "  WHEN(I > 9) PUT LIST('C');\n"
     "  WHEN(J = 1) PUT LIST('D');\n"
     "  OTHERWISE;\n"
     "END;\n"
     "END T;\n",
     "1 4 7 3 2 1 1 2 4 8 5 7 1 3\n1 A D\n"},
    {"GO TO a label, a label variable and out of a procedure",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL LV LABEL, N FIXED BIN(15) INIT(0);\n"
     "GO TO A;\n"
     "PUT LIST('SKIPPED');\n"
     "A: N = N + 1;\n"
     "IF N < 3 THEN GO TO A;\n"
     "LV = B;\n"
     "GO TO LV;\n"
     "PUT LIST('SKIPPED');\n"
     "B: CALL OUT;\n"
     "PUT LIST('SKIPPED');\n"
     "C: PUT LIST(N);\n"
     "OUT: PROC;\n"
     "  N = N * 10;\n"
     "  GO TO C;\n"
     "END OUT;\n"
     "END T;\n",
     "30\n"},
    {"ON-units of SIGNAL, REVERT and the caller's unit",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED BIN(15) INIT(0);\n"
     "ON CONDITION(OOPS) N = N + 1;\n"
     "SIGNAL CONDITION(OOPS);\n"
     "CALL INNER;\n"
     "CALL RAISE;\n"
     "REVERT CONDITION(OOPS);\n"
     "SIGNAL CONDITION(OOPS);\n"
     "ON ERROR BEGIN;\n"
     "  PUT SKIP LIST('ERROR', N);\n"
     "END;\n"
     "SIGNAL ERROR;\n"
     "PUT LIST('NOT REACHED');\n"
     "INNER: PROC;\n"
     "  ON CONDITION(OOPS) N = N + 100;\n"
     "  SIGNAL CONDITION(OOPS);\n"
     "END INNER;\n"
     "RAISE: PROC;\n"
     "  SIGNAL CONDITION(OOPS);\n"
     "END RAISE;\n"
     "END T;\n",
     "\nERROR 102\n"},
    {"PUT EDIT and STOP",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED DEC(5,2) INIT(3.14), C CHAR(3) INIT('ABC');\n"
     "PUT EDIT(N, C, 'X')(F(7,2), X(1), A(2), SKIP, A);\n"
     "STOP;\n"
     "PUT LIST('NOT REACHED');\n"
     "END T;\n",
     "   3.14 AB\nX\n"},
    // Only the first pair of a PUT of several pairs moves to a new line, in
    // a unit as on its own; DIM is DIMENSION in the model.
    {"PUT of several EDIT pairs, DIM",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL K FIXED BIN(31) INIT(1), A(3) FIXED BIN(31);\n"
     "PUT SKIP EDIT('A')(A) ('B')(A);\n"
     "IF K = 1 THEN PUT SKIP EDIT('C')(A) (DIM(A, 1))(F(2)) ('D')(A);\n"
     "ELSE PUT SKIP EDIT('E')(A) ('F')(A);\n"
     "SELECT(K);\n"
     "  WHEN(2) PUT SKIP EDIT('G')(A) ('H')(A);\n"
     "  OTHERWISE PUT SKIP EDIT('I')(A) ('J')(A);\n"
     "END;\n"
     "PUT EDIT('K')(A) ('L')(A) SKIP;\n"
     "END T;\n",
     "\nAB\nC 3D\nIJ\nKL\n"},
    {"SUBSTR as a pseudovariable of fixed, VARYING and bit strings",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL C CHAR(6) INIT('ABCDEF'), V CHAR(8) VARYING INIT('XYZ');\n"
     "DCL B BIT(4) INIT('0000'B);\n"
     "SUBSTR(C, 2, 3) = 'Q';\n"
     "SUBSTR(V, 2) = 'MN';\n"
     "SUBSTR(B, 3, 1) = '1'B;\n"
     "PUT LIST(C, V, B);\n"
     "END T;\n",
     "AQ  EF XMN '0010'B\n"},
    // A VARYING string does not match a CHAR(*) parameter: a dummy of its
    // current length (the typing makes none for an alternative of a GENERIC
    // name).
    {"a VARYING argument of a CHAR(*) parameter",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL V CHAR(8) VARYING INIT('AB');\n"
     "DCL G GENERIC(SHOW WHEN(CHAR));\n"
     "PUT LIST(SHOW(V), G(V), V);\n"
     "SHOW: PROC(X) RETURNS(CHAR(8) VARYING);\n"
     "DCL X CHAR(*);\n"
     "X = 'Q';\n"
     "RETURN(X || '.');\n"
     "END SHOW;\n"
     "END T;\n",
     "Q . Q . AB\n"},
    // A "*" extent takes the argument's bounds, its lower bound too.
    {"a parameter of \"*\" extents with the bounds of its argument",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL A(2:6) FIXED BIN(31) INIT(1, 2, 3, 4, 5);\n"
     "DCL M(0:1, 3) FIXED BIN(31) INIT(1, 2, 3, 4, 5, 6);\n"
     "CALL SHOW(A, M);\n"
     "SHOW: PROC(X, Y);\n"
     "DCL X(*) FIXED BIN(31), Y(*, *) FIXED BIN(31);\n"
     "PUT LIST(LBOUND(X, 1), HBOUND(X, 1), X(2), X(6));\n"
     "PUT LIST(LBOUND(Y, 1), HBOUND(Y, 2), Y(0, 3));\n"
     "END SHOW;\n"
     "END T;\n",
     "2 6 1 5 0 3 3\n"},
    // A BYVALUE parameter is a copy: the procedure's writes stay its own.
    {"a BYVALUE parameter takes a copy of its argument",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED BIN(31) INIT(5), A(2) FIXED BIN(31) INIT(7, 8);\n"
     "CALL BUMP(N, A(2));\n"
     "PUT LIST(N, A(2));\n"
     "BUMP: PROC(V, W);\n"
     "DCL V FIXED BIN(31) BYVALUE, W FIXED BIN(31) BYVALUE;\n"
     "V = V + 1;\n"
     "W = W * 2;\n"
     "PUT LIST(V, W);\n"
     "END BUMP;\n"
     "END T;\n",
     "6 16 5 8\n"},
    // FINISH is raised where the program ends: at STOP (the unit nearest in
    // the calls), at the main procedure's end, after an ERROR.
    {"FINISH at STOP, in the unit nearest in the calls",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED BIN(31) INIT(1);\n"
     "ON FINISH PUT LIST('MAIN FINISH', N);\n"
     "CALL P;\n"
     "PUT LIST('NOT REACHED');\n"
     "P: PROC;\n"
     "ON FINISH PUT LIST('P FINISH', N);\n"
     "N = 2;\n"
     "STOP;\n"
     "END P;\n"
     "END T;\n",
     "P FINISH 2\n"},
    {"FINISH at the end of the main procedure",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL N FIXED BIN(31) INIT(1);\n"
     "ON FINISH BEGIN;\n"
     "  PUT SKIP LIST('FINISH', N);\n"
     "  STOP;\n"
     "END;\n"
     "N = 3;\n"
     "END T;\n",
     "\nFINISH 3\n"},
    {"FINISH after an ERROR no unit handles",
     "T: PROC OPTIONS(MAIN);\n"
     "ON FINISH PUT LIST('FINISH');\n"
     "SIGNAL ERROR;\n"
     "END T;\n",
     "ERROR FINISH\n"},
    // A REFER extent is what its object holds where the structure lies now,
    // not the allocation's extent.
    {"BASED data with a REFER extent",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL BUF(4) FIXED BIN(31) INIT(2, 7, 8, 9);\n"
     "DCL M FIXED BIN(31) INIT(3);\n"
     "DCL P POINTER;\n"
     "DCL 1 R BASED(P), 2 N FIXED BIN(31),\n"
     "  2 V(M REFER(N)) FIXED BIN(31);\n"
     "P = ADDR(BUF);\n"
     "PUT LIST(HBOUND(R.V, 1), R.V(2));\n"
     "R.N = 1;\n"
     "PUT LIST(HBOUND(R.V, 1), R.V);\n"
     "END T;\n",
     "2 8 1 7\n"},
    // Subscripted labels are the elements of one label array of their block.
    {"a label constant array, by GO TO and as a value",
     "T: PROC OPTIONS(MAIN);\n"
     "DCL (I, N) FIXED BIN(31) INIT(0), LV LABEL;\n"
     "DO I = 1 TO 3;\n"
     "  GO TO L(I);\n"
     "L(1): N = N + 1;\n"
     "  GO TO NEXT;\n"
     "L(2): N = N + 10;\n"
     "  GO TO NEXT;\n"
     "L(3): N = N + 100;\n"
     "NEXT: ;\n"
     "END;\n"
     "LV = M(2);\n"
     "GO TO LV;\n"
     "M(1): PUT LIST('SKIPPED');\n"
     "M(2): PUT LIST(N);\n"
     "END T;\n",
     "111\n"},
};

TEST_F(InterpreterTest, RunsEachCaseOfTheTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const zvrun::RunResult result = Run({{"T.pli", Shifted(c.program)}});
        EXPECT_EQ(result.exitCode, 0) << result.message;
        EXPECT_EQ(result.output, c.printed);
    }
}

TEST_F(InterpreterTest, ResolvesExternalEntriesAmongTheFiles) {
    const zvrun::RunResult result =
        Run({{"LIB.pli", Shifted("LIB: PROC(V);\nDCL V FIXED BIN(31);\nPUT LIST('LIB', V);\nV = V * 2;\nEND LIB;\n")},
             {"MAINP.pli", Shifted("MAINP: PROC OPTIONS(MAIN);\nDCL LIB ENTRY(FIXED BIN(31)) EXTERNAL;\n"
                                   "DCL N FIXED BIN(31) INIT(4);\nCALL LIB(N); PUT LIST(N);\nEND MAINP;\n")}});
    EXPECT_EQ(result.exitCode, 0) << result.message;
    EXPECT_EQ(result.output, "LIB 4 8\n");
}

// A library whose entries a rules run suffixed (LIB_S), beside a LIB2 that
// is defined under both names: the callers reach LIB_S only as if renamed,
// and a name a file defines stays that file's.
TEST_F(InterpreterTest, CallersReachRenamedEntriesOnlyWhenAskedTo) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"MAINP.pli", Shifted("MAINP: PROC OPTIONS(MAIN);\nDCL (LIB, LIB2) ENTRY EXTERNAL;\n"
                              "CALL LIB; CALL LIB2;\nEND MAINP;\n")},
        {"LIB_S.pli", Shifted("LIB_S: PROC; PUT LIST('LIB_S'); END LIB_S;\n"
                              "LIB2_S: PROC; PUT LIST('LIB2_S'); END LIB2_S;\n")},
        {"LIB2.pli", Shifted("LIB2: PROC; PUT LIST('LIB2'); END LIB2;\n")}};
    EXPECT_EQ(Run(files).exitCode, 2);
    const zvrun::RunResult renamed = Run(files, 100000, "_s");
    EXPECT_EQ(renamed.exitCode, 0) << renamed.message;
    EXPECT_EQ(renamed.output, "LIB_S LIB2\n");
}

TEST_F(InterpreterTest, NamesTheStatementOutsideTheSubsetAndKeepsWhatWasPrinted) {
    const zvrun::RunResult result =
        Run({{"T.pli", Shifted("T: PROC OPTIONS(MAIN);\nDCL C CHAR(4);\nPUT LIST('BEFORE');\nGET LIST(C);\nEND T;\n")}});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.message.find("T.pli:4:"), std::string::npos) << result.message;
    EXPECT_EQ(result.output, "BEFORE\n");
}

// A declaration run on entry to a block stops a run outside the subset as a
// statement does, and the message says where too.
TEST_F(InterpreterTest, NamesTheFileAndLineOfEveryStopOutsideTheSubset) {
    const struct {
        const char* name;
        const char* program;
        const char* where;
    } cases[] = {
        {"a declaration of the main procedure",
         "T: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31) INIT(ONCODE());\nPUT LIST(N);\nEND T;\n", "T.pli:2:"},
        {"a declaration of a called procedure",
         "T: PROC OPTIONS(MAIN);\nCALL P;\nP: PROC;\nDCL N FIXED BIN(31) INIT(ONCODE());\nEND P;\nEND T;\n",
         "T.pli:4:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zvrun::RunResult result = Run({{"T.pli", Shifted(c.program)}});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.message.find(c.where), std::string::npos) << result.message;
    }
}

// A run in which no procedure of the first file runs says nothing about
// that file: another file's main procedure ran in its place.
TEST_F(InterpreterTest, FailsARunWhereNoProcedureOfTheFirstFileRuns) {
    const std::string caller = Shifted("MAINP: PROC OPTIONS(MAIN);\nPUT LIST('MAIN');\nEND MAINP;\n");
    const struct {
        const char* name;
        std::string first;
    } cases[] = {
        {"a file of comments alone", Shifted("/* nothing but a comment */\n")},
        {"a procedure nothing calls", Shifted("LIB: PROC;\nPUT LIST('LIB');\nEND LIB;\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zvrun::RunResult result = Run({{"FIRST.pli", c.first}, {"MAINP.pli", caller}});
        EXPECT_EQ(result.exitCode, 4) << result.message;
        EXPECT_NE(result.message.find("FIRST.pli"), std::string::npos) << result.message;
    }
    EXPECT_EQ(Run({{"FIRST.pli", Shifted("/* nothing but a comment */\n")}}).exitCode, 4);
}

// The run tells which procedures ran and how often, by file and the place
// of their PROCEDURE statement: a procedure nothing calls is not listed.
TEST_F(InterpreterTest, CountsTheCallsOfEachProcedure) {
    const zvrun::RunResult result = Run({{"T.pli", Shifted("T: PROC OPTIONS(MAIN);\n"
                                                           "DCL K FIXED BIN(31);\n"
                                                           "DO K = 1 TO 3; CALL P; END;\n"
                                                           "P: PROC;\n"
                                                           "END P;\n"
                                                           "Q: PROC;\n"
                                                           "END Q;\n"
                                                           "END T;\n")}});
    EXPECT_EQ(result.exitCode, 0) << result.message;
    std::string runs;
    for (const zvrun::ProcedureRun& p : result.procedures)
        runs += p.file + " " + std::to_string(p.line) + ":" + std::to_string(p.column) + " " +
                std::to_string(p.calls) + "; ";
    EXPECT_EQ(runs, "T.pli 1:2 1; T.pli 4:2 3; ");
}

// The parses' messages are kept for the caller to compare, by file.
TEST_F(InterpreterTest, KeepsTheMessagesOfEveryFilesParse) {
    const zvrun::RunResult result =
        Run({{"T.pli", Shifted("T: PROC OPTIONS(MAIN);\nQ = 1;\nPUT LIST(Q);\nEND T;\n")}});
    EXPECT_EQ(result.exitCode, 0) << result.message;
    std::string numbers;
    for (const zvrun::ParseMessage& m : result.parseMessages) numbers += m.file + ":" + std::to_string(m.number) + " ";
    EXPECT_EQ(numbers, "T.pli:5822 T.pli:5934 ");
}

TEST_F(InterpreterTest, StopsWhenTheBudgetRunsOut) {
    const zvrun::RunResult result =
        Run({{"T.pli", Shifted("T: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31) INIT(0);\nDO WHILE('1'B); N = N + 1; END;\nEND T;\n")}},
            1000);
    EXPECT_EQ(result.exitCode, 3);
}

}  // namespace
