// Structure slicing: parameter structures and the DO groups that replace a
// call, the refusals, and a whole slice run written to files.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Driver.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/Util/SliceContext.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/GenExport.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/Erd.h"
#include "servicelib/DataSerializer.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

class StructureSliceTest : public RulesRunTest {
protected:
    // Runs of blanks and line ends as one blank.
    static std::string Squeezed(const std::string& text) {
        std::string squeezed;
        for (char c : text) {
            const bool blank = c == ' ' || c == '\n';
            if (blank && (squeezed.empty() || squeezed.back() == ' ')) continue;
            squeezed += blank ? ' ' : c;
        }
        return squeezed;
    }
    // The program as the plain writer writes it.
    std::string Plain(CpliProgram* program) {
        GenTreeText(program, u"plain.pli");
        return Read("plain.pli");
    }
    // Runs "Struct" on the saved model of `source` with a description at
    // (row, col) of `file` (T.pli or an include member); the messages' numbers.
    std::vector<int> Slice(const std::string& source, int row, int col, const std::string& file = "T.pli") {
        CpliProgram* parsed = Analyse(source);
        sourceMessages_.clear();
        for (const ReportedMessage& m : ErrorTable->Messages()) sourceMessages_.push_back(m.number);
        EXPECT_TRUE(SaveTree(parsed, String("Models/T.tree"), String("DefaultTree")));
        std::ofstream(project_ / "slice.xml") << "<slice><definition><entry file=\"" << file << "\" row=\"" << row
                                              << "\" col=\"" << col << "\"/></definition></slice>";
        PLIRulesCfg->SetSliceType(String("Struct"));
        PLIRulesCfg->SetTreeFileName(String("Models/T.tree"));
        PLIRulesCfg->SetOutPath(String("out/"));
        PLIRulesCfg->SetSliceName(String("S"));
        ErrorTable->Reset();
        testing::internal::CaptureStdout();
        PliRules(nullptr, u"slice.xml");
        testing::internal::GetCapturedStdout();
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }
    // The numbers of the messages the sliced source's parse gave.
    std::vector<int> sourceMessages_;
};

// The call CALL P(A, B, V, D) of a procedure whose parameters are read only
// (X), written only (Y), read and written (Z) and neither (W). The copy of
// Y starts from B: a procedure that writes it on one path only leaves B as
// it was on the others.
TEST_F(StructureSliceTest, ACallBecomesADoGroupThatCopiesInAndOut) {
    CpliProgram* program = Analyse(
        "M: PROC OPTIONS(MAIN);\n"
        "DCL (A, B, V, D) FIXED BIN(31);\n"
        "CALL P(A, B, V, D);\n"
        "P: PROC(X, Y, Z, W);\n"
        "DCL (X, Y, Z, W) FIXED BIN(31);\n"
        "Y = X;\n"
        "Z = Z + 1;\n"
        "END P;\n"
        "END M;");
    StartRunSettings();
    SliceState state;
    SliceState::Current = &state;
    state.ComplementProgram = program;
    state.SliceInvalidator = std::make_unique<Invalidator>(program);
    ParameterizeProcedure(Procedure("P"));
    RewriteCalls(Procedure("M"), String("P"), String("s"));
    SliceState::Current = nullptr;
    const std::string text = Squeezed(Plain(program));
    const std::string group =
        "DO; DECLARE 1 INOUT_PARAMETERS_s, 2 Z_s FIXED BINARY (31), 1 INPUT_PARAMETERS_s, "
        "2 X_s FIXED BINARY (31), 2 W_s FIXED BINARY (31), 1 OUTPUT_PARAMETERS_s, 2 Y_s FIXED BINARY (31); "
        "INPUT_PARAMETERS_s. X_s = A; INPUT_PARAMETERS_s. W_s = D; INOUT_PARAMETERS_s. Z_s = V; "
        "OUTPUT_PARAMETERS_s. Y_s = B; CALL P (INPUT_PARAMETERS_s, OUTPUT_PARAMETERS_s, INOUT_PARAMETERS_s); "
        "B = OUTPUT_PARAMETERS_s. Y_s; V = INOUT_PARAMETERS_s. Z_s; END;";
    EXPECT_NE(text.find(group), std::string::npos) << text;
    // Inside the procedure the parameters are members of the structures.
    EXPECT_NE(text.find("OUTPUT_PARAMETERS. Y = INPUT_PARAMETERS. X; "
                        "INOUT_PARAMETERS. Z = INOUT_PARAMETERS. Z + 1;"),
              std::string::npos)
        << text;
}

TEST_F(StructureSliceTest, RefusalsAndWarnings) {
    const struct {
        const char* what;
        const char* source;
        int row, col;
        std::vector<int> messages;
        bool written;
    } cases[] = {
        {"a dependency on an intermediate procedure",
         "M: PROC OPTIONS(MAIN);\nCALL Q;\nQ: PROC;\nDCL N FIXED BIN(31);\nCALL P;\n"
         "P: PROC;\nN = 1;\nCALL Q;\nEND P;\nEND Q;\nEND M;",
         7, 2, {19302}, false},
        {"two entries", "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nP: PROC;\nN = 1;\n"
         "E: ENTRY;\nN = 2;\nEND P;\nEND M;",
         5, 2, {19305}, true},
        {"a comment line", "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\n/* note */\nN = 1;\nEND M;", 3, 2,
         {19202}, false},
        // The slice is a program of its own: no label of its container is there.
        {"a GO TO out of the procedure",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nEOJ: N = 0;\nP: PROC;\nN = 1;\n"
         "IF N > 0 THEN GO TO EOJ;\nEND P;\nEND M;",
         6, 2, {19313}, false},
        {"a GO TO out of a procedure the slice calls",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nEOJ: N = 0;\nP: PROC;\nN = 1;\nCALL Q;\n"
         "END P;\nQ: PROC;\nGO TO EOJ;\nEND Q;\nEND M;",
         6, 2, {19313}, false},
        // The calls through the value pass nothing of the globals.
        {"a procedure passed as an entry value",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL RUN(ACT);\nRUN: PROC(E);\nDCL E ENTRY;\nCALL E;\n"
         "END RUN;\nACT: PROC;\nN = 1;\nEND ACT;\nEND M;",
         9, 2, {19315}, false},
        // Without globals the entry keeps its parameters: the calls through
        // the value pass what they passed.
        {"a procedure without globals passed as an entry value",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL RUN(ACT, N);\nRUN: PROC(E, V);\nDCL E ENTRY;\n"
         "DCL V FIXED BIN(31);\nCALL E(V);\nEND RUN;\nACT: PROC(K);\nDCL K FIXED BIN(31);\nK = 1;\nEND ACT;\nEND M;",
         11, 2, {}, true},
        // The slice defines what it names without calling it.
        {"a procedure passing another as an entry value",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL TWICE;\nTWICE: PROC;\nCALL RUN(ACT);\nEND TWICE;\n"
         "RUN: PROC(E);\nDCL E ENTRY;\nCALL E;\nEND RUN;\nACT: PROC;\nN = 1;\nEND ACT;\nEND M;",
         4, 2, {}, true},
        // The copy-back would undo what the ON-unit did to N: N goes by reference.
        {"a SIGNAL whose ON-unit outside uses a copied global",
         "M: PROC OPTIONS(MAIN);\nDCL OOPS CONDITION;\nDCL N FIXED BIN(31);\nON CONDITION(OOPS) N = N + 10;\n"
         "CALL P;\nP: PROC;\nN = 1;\nSIGNAL CONDITION(OOPS);\nEND P;\nEND M;",
         6, 2, {19316}, true},
        {"a GO TO inside the procedure",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nP: PROC;\nN = 1;\nGO TO DONE;\n"
         "N = 2;\nDONE: N = N + 1;\nEND P;\nEND M;",
         5, 2, {}, true},
        // X and N are one storage: two copies would part them.
        {"a global passed to the procedure that uses it",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P(N);\nP: PROC(X);\nDCL X FIXED BIN(31);\n"
         "X = X + 1;\nN = N * 2;\nEND P;\nEND M;",
         6, 2, {19317}, true},
        {"a member of a global passed",
         "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 A FIXED BIN(31), 2 B FIXED BIN(31);\nCALL P(S.A);\n"
         "P: PROC(X);\nDCL X FIXED BIN(31);\nX = S.B;\nEND P;\nEND M;",
         6, 2, {19317}, true},
        {"a global reaching the call through the caller's parameter",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL Q(N);\nQ: PROC(Y);\nDCL Y FIXED BIN(31);\n"
         "CALL P(Y);\nEND Q;\nP: PROC(X);\nDCL X FIXED BIN(31);\nX = X + 1;\nN = N * 2;\nEND P;\nEND M;",
         10, 2, {19317}, true},
        // After the call A(I) names another element: a copy would go back there.
        {"an element whose subscript the procedure writes",
         "M: PROC OPTIONS(MAIN);\nDCL A(3) FIXED BIN(31);\nDCL I FIXED BIN(31);\nI = 1;\nCALL P(A(I));\n"
         "P: PROC(X);\nDCL X FIXED BIN(31);\nI = I + 1;\nX = 5;\nEND P;\nEND M;",
         8, 2, {19318}, true},
        {"an element whose subscript another argument changes",
         "M: PROC OPTIONS(MAIN);\nDCL A(3) FIXED BIN(31);\nDCL I FIXED BIN(31);\nI = 1;\nCALL P(I, A(I));\n"
         "P: PROC(K, X);\nDCL (K, X) FIXED BIN(31);\nK = 2;\nX = 5;\nEND P;\nEND M;",
         8, 2, {19318}, true},
        {"a reference through a pointer",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nDCL B FIXED BIN(31) BASED;\nDCL Q POINTER;\n"
         "Q = ADDR(N);\nCALL P(Q->B);\nP: PROC(X);\nDCL X FIXED BIN(31);\nX = 5;\nEND P;\nEND M;",
         9, 2, {19318}, true},
        // The slice is a program of its own: the container's entry is the complement's.
        {"a call of a secondary entry of the container",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nRETURN;\nE: ENTRY;\nN = 2;\nRETURN;\n"
         "P: PROC;\nN = 1;\nCALL E;\nEND P;\nEND M;",
         9, 2, {19321}, false},
        // Its own declaration goes with it: a copy would declare the name
        // twice. X is no program of the workspace: by reference.
        {"an external entry the procedure declares itself",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nP: PROC;\nDCL X ENTRY(FIXED BIN(31)) EXTERNAL;\n"
         "N = 1;\nCALL X(N);\nEND P;\nEND M;",
         6, 2, {19331}, true},
        // The BASED template's locator would name the procedure's own Q.
        {"a global named like a declaration of the procedure",
         "M: PROC OPTIONS(MAIN);\nDCL Q POINTER;\nDCL B FIXED BIN(31) BASED(Q);\nCALL P(Q);\nP: PROC(Q);\n"
         "DCL Q POINTER;\nB = 1;\nEND P;\nEND M;",
         7, 2, {19319}, false},
        // As a member of a parameter structure, R would be ambiguous in R2.
        {"a global named like a member of other data, used by a procedure taken along",
         "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 R FIXED BIN(31);\nDCL R FIXED BIN(31);\nCALL P;\nP: PROC;\n"
         "S.R = 1;\nCALL R2;\nEND P;\nR2: PROC;\nR = 2;\nEND R2;\nEND M;",
         6, 2, {19320}, true},
        // One storage in two arguments: two copies would part it, and the
        // last copy-back would win.
        {"one variable passed twice",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P(N, N);\nP: PROC(X, Y);\nDCL (X, Y) FIXED BIN(31);\n"
         "X = X + 1;\nY = Y * 2;\nEND P;\nEND M;",
         6, 2, {19325}, true},
        {"an array and its element passed",
         "M: PROC OPTIONS(MAIN);\nDCL A(3) FIXED BIN(31);\nCALL P(A, A(2));\nP: PROC(V, E);\nDCL V(3) FIXED BIN(31);\n"
         "DCL E FIXED BIN(31);\nV(2) = 20;\nE = E + 1;\nEND P;\nEND M;",
         7, 2, {19325}, true},
        // The copies and the added arguments, written by name, would name
        // the local; a procedure taken along would see the sliced one's L.
        {"a caller's local named like a passed global",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL Q;\nQ: PROC;\nDCL N FIXED BIN(31);\nCALL P;\nEND Q;\n"
         "P: PROC;\nN = N + 1;\nEND P;\nEND M;",
         9, 2, {19322}, false},
        {"a BEGIN block's local named like a passed global",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nBEGIN;\nDCL N FIXED BIN(31);\nCALL P;\nEND;\n"
         "P: PROC;\nN = N + 1;\nEND P;\nEND M;",
         8, 2, {19322}, false},
        {"a global of a procedure taken along named like a local",
         "M: PROC OPTIONS(MAIN);\nDCL L FIXED BIN(31);\nCALL P;\nP: PROC;\nDCL L FIXED BIN(31);\nL = 7;\nCALL R;\n"
         "END P;\nR: PROC;\nL = L + 1;\nEND R;\nEND M;",
         6, 2, {19322}, false},
        // A GO TO out past the copy-back: the globals go by reference.
        {"a LABEL parameter",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P(OUT);\nOUT: N = N + 1;\nP: PROC(L);\nDCL L LABEL;\n"
         "N = 1;\nGO TO L;\nEND P;\nEND M;",
         7, 2, {19324}, true},
        {"a SIGNAL whose ON-unit outside leaves by GO TO",
         "M: PROC OPTIONS(MAIN);\nDCL OOPS CONDITION;\nDCL N FIXED BIN(31);\nON CONDITION(OOPS) GO TO OUT;\nCALL P;\n"
         "OUT: N = N + 1;\nP: PROC;\nN = 1;\nSIGNAL CONDITION(OOPS);\nEND P;\nEND M;",
         8, 2, {19316}, true},
        {"an ON-unit for a condition the computation raises, leaving by GO TO",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nON ZERODIVIDE GO TO OUT;\nCALL P;\nOUT: N = N + 1;\n"
         "P: PROC;\nN = 1;\nN = N / (N - 1);\nEND P;\nEND M;",
         7, 2, {19316}, true},
        // Each program would count on its own.
        {"a STATIC counter of a procedure both sides call",
         "M: PROC OPTIONS(MAIN);\nDCL T FIXED BIN(31);\nCALL P;\nCALL TICK;\nP: PROC;\nT = T + 1;\nCALL TICK;\nEND P;\n"
         "TICK: PROC;\nDCL C FIXED BIN(31) STATIC INIT(0);\nC = C + 1;\nT = T + C;\nEND TICK;\nEND M;",
         6, 2, {19326}, false},
        {"a STATIC counter of an outermost procedure both programs keep",
         "M: PROC OPTIONS(MAIN);\nDCL (Q, TICK) ENTRY;\nCALL Q;\nCALL TICK;\nEND M;\nQ: PROC;\nDCL TICK ENTRY;\n"
         "DCL N FIXED BIN(31);\nN = 1;\nCALL TICK;\nEND Q;\nTICK: PROC;\nDCL C FIXED BIN(31) STATIC INIT(0);\n"
         "C = C + 1;\nPUT SKIP LIST(C);\nEND TICK;",
         9, 2, {19326}, false},
        // B is K: a write through it would miss the copy of K.
        {"a pointer to a copied global",
         "M: PROC OPTIONS(MAIN);\nDCL K FIXED BIN(31);\nDCL Q POINTER;\nDCL B FIXED BIN(31) BASED(Q);\nQ = ADDR(K);\n"
         "CALL P;\nP: PROC;\nK = K + 1;\nB = B + 3;\nEND P;\nEND M;",
         8, 2, {19327}, true},
        // ADDTEN works on the program's G while P works on a copy.
        {"a call through an entry parameter",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nCALL P(ADDTEN);\nP: PROC(E);\nDCL E ENTRY;\nG = G + 1;\n"
         "CALL E;\nEND P;\nADDTEN: PROC;\nG = G + 10;\nEND ADDTEN;\nEND M;",
         6, 2, {19329}, true},
        // What can run while the call is active, beyond the slice's own
        // statements: each fact of the by-value form not proved goes by
        // reference, at the statement where it fails.
        {"an ON-unit entered by a SIGNAL of another outermost procedure",
         "M: PROC OPTIONS(MAIN);\nDCL BOOM CONDITION;\nDCL SIG ENTRY;\nDCL G FIXED BIN(31);\nON CONDITION(BOOM) G = G + 100;\n"
         "CALL P;\nP: PROC;\nG = G * 1;\nCALL SIG;\nEND P;\nEND M;\nSIG: PROC;\nDCL BOOM CONDITION;\n"
         "SIGNAL CONDITION(BOOM);\nEND SIG;",
         8, 2, {19316}, true},
        {"an ON-unit that changes the global through a procedure it calls",
         "M: PROC OPTIONS(MAIN);\nDCL UP CONDITION;\nDCL G FIXED BIN(31);\nON CONDITION(UP) CALL ADD;\nCALL P;\n"
         "P: PROC;\nG = G * 1;\nSIGNAL CONDITION(UP);\nEND P;\nADD: PROC;\nG = G + 100;\nEND ADD;\nEND M;",
         7, 2, {19316}, true},
        {"an ON-unit that changes the global through a DEFINED overlay",
         "M: PROC OPTIONS(MAIN);\nDCL UP CONDITION;\nDCL G FIXED BIN(31);\nDCL D FIXED BIN(31) DEFINED G;\n"
         "ON CONDITION(UP) D = D + 1;\nCALL P;\nP: PROC;\nG = G * 1;\nSIGNAL CONDITION(UP);\nEND P;\nEND M;",
         8, 2, {19316}, true},
        {"an ON-unit that leaves by a GO TO in a procedure it calls",
         "M: PROC OPTIONS(MAIN);\nDCL QUIT CONDITION;\nDCL G FIXED BIN(31);\nON CONDITION(QUIT) CALL OUT;\nCALL P;\n"
         "DONE: G = G + 1;\nP: PROC;\nG = 5;\nSIGNAL CONDITION(QUIT);\nEND P;\nOUT: PROC;\nGO TO DONE;\nEND OUT;\n"
         "END M;",
         8, 2, {19316}, true},
        {"an ON-unit for a condition name nothing signals",
         "M: PROC OPTIONS(MAIN);\nDCL QUIET CONDITION;\nDCL G FIXED BIN(31);\nON CONDITION(QUIET) G = 0;\nCALL P;\n"
         "P: PROC;\nG = G + 1;\nEND P;\nEND M;",
         7, 2, {}, true},
        {"the address of a global taken in the procedure",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nDCL Q POINTER;\nDCL B FIXED BIN(31) BASED(Q);\nCALL P;\n"
         "B = 7;\nP: PROC;\nG = G * 1;\nQ = ADDR(G);\nEND P;\nEND M;",
         8, 2, {19327}, true},
        {"the address of a parameter whose argument is a global",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nDCL Q POINTER;\nCALL P(G);\nP: PROC(X);\n"
         "DCL X FIXED BIN(31);\nQ = ADDR(X);\nEND P;\nEND M;",
         7, 2, {19327}, true},
        {"a BYVALUE parameter",
         "M: PROC OPTIONS(MAIN);\nDCL (K, G) FIXED BIN(31);\nCALL P(K);\nP: PROC(X);\nDCL X FIXED BIN(31) BYVALUE;\n"
         "X = X + 10;\nG = X;\nEND P;\nEND M;",
         6, 2, {19330}, true},
        // The copy's extent is fixed when it is made: what S writes into the
        // copy never reaches the data its pointer addresses.
        {"an argument BASED on a pointer with a REFER extent",
         "M: PROC OPTIONS(MAIN);\nDCL BUF(5) FIXED BIN(31);\nDCL (Q POINTER, M4 FIXED BIN(31), G FIXED BIN(31));\n"
         "DCL 1 R BASED(Q), 2 N FIXED BIN(31), 2 V(M4 REFER(N)) FIXED BIN(31);\nQ = ADDR(BUF);\nCALL P(R);\n"
         "P: PROC(X);\nDCL 1 X, 2 XN FIXED BIN(31), 2 XV(3) FIXED BIN(31);\nX.XV(2) = 2;\nG = G + 1;\nEND P;\nEND M;",
         9, 2, {19330}, true},
        {"a parameter whose bound names another parameter",
         "M: PROC OPTIONS(MAIN);\nDCL A(3) FIXED BIN(31);\nDCL (M3, T) FIXED BIN(31);\nCALL P(M3, A);\n"
         "P: PROC(N, V);\nDCL N FIXED BIN(31);\nDCL V(N) FIXED BIN(31);\nT = V(N);\nEND P;\nEND M;",
         8, 2, {19330}, true},
        {"a global whose bound names another global",
         "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31) INIT(3);\nBEGIN;\nDCL A(N) FIXED BIN(31);\nCALL P;\n"
         "P: PROC;\nA(1) = 2;\nEND P;\nEND;\nEND M;",
         7, 2, {19330}, true},
        {"an entry value passed on out of the slice",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nCALL P(ADDTEN);\nP: PROC(E);\nDCL E ENTRY;\n"
         "DCL RUNS ENTRY(ENTRY);\nG = G + 1;\nCALL RUNS(E);\nEND P;\nADDTEN: PROC;\nG = G + 10;\nEND ADDTEN;\n"
         "END M;\nRUNS: PROC(E);\nDCL E ENTRY;\nCALL E;\nEND RUNS;",
         7, 2, {19331}, true},
        {"a call out of the slice while a STATIC global is copied",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31) STATIC;\nCALL P;\nP: PROC;\nDCL R ENTRY;\nG = G + 1;\n"
         "CALL R;\nEND P;\nEND M;\nR: PROC;\nEND R;",
         6, 2, {19331}, true},
        // No form is sound: the added argument, written by name, binds to
        // the member; the declaration's call cannot be rewritten.
        {"a caller's structure member named like a passed global",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nCALL Q;\nQ: PROC;\nDCL 1 S, 2 G FIXED BIN(31);\nCALL P;\n"
         "END Q;\nP: PROC;\nG = G + 2;\nEND P;\nEND M;",
         9, 2, {19322}, false},
        {"a structure member of the procedure named like a global a procedure taken along uses",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nCALL Q;\nQ: PROC;\nDCL 1 S, 2 G FIXED BIN(31);\nS.G = 1;\n"
         "CALL P;\nEND Q;\nP: PROC;\nG = G + 2;\nEND P;\nEND M;",
         6, 2, {19320}, true},
        {"a member of the procedure's structure named like a global, by its name alone",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nCALL Q;\nQ: PROC;\nDCL 1 S, 2 G FIXED BIN(31);\nG = 50;\n"
         "CALL P;\nEND Q;\nP: PROC;\nG = G + 2;\nEND P;\nEND M;",
         6, 2, {19322}, false},
        {"a call of the function in a declaration",
         "M: PROC OPTIONS(MAIN);\nDCL G FIXED BIN(31);\nCALL Q;\nQ: PROC;\nDCL K FIXED BIN(31) INIT(F());\nEND Q;\n"
         "F: PROC RETURNS(FIXED BIN(31));\nG = G + 1;\nRETURN(G);\nEND F;\nEND M;",
         8, 2, {19332}, false},
        // Constant subscripts and members go in copies and come back.
        {"an element with a constant subscript and a member",
         "M: PROC OPTIONS(MAIN);\nDCL A(3) FIXED BIN(31);\nDCL 1 S, 2 Y FIXED BIN(31);\nDCL I FIXED BIN(31);\n"
         "CALL P(A(2));\nCALL P(S.Y);\nCALL P(A(I + 1));\nP: PROC(X);\nDCL X FIXED BIN(31);\nX = 5;\nEND P;\nEND M;",
         10, 2, {}, true},
        // The statement reads K before the call writes it through its
        // parameter; a dummy argument leaves K as it is.
        {"an argument read before the call that writes it",
         "M: PROC OPTIONS(MAIN);\nDCL (K, T) FIXED BIN(31) INIT(1);\nT = K + F(K);\n"
         "F: PROC(X) RETURNS(FIXED BIN(31));\nDCL X FIXED BIN(31);\nX = X + 1;\nRETURN(X);\nEND F;\nEND M;",
         6, 2, {19314}, false},
        {"a dummy argument read before the call",
         "M: PROC OPTIONS(MAIN);\nDCL (K, T) FIXED BIN(31) INIT(1);\nT = K + F((K));\n"
         "F: PROC(X) RETURNS(FIXED BIN(31));\nDCL X FIXED BIN(31);\nX = X + 1;\nRETURN(X);\nEND F;\nEND M;",
         6, 2, {}, true},
        // The empty OUTPUT structure takes no BUILTIN from the DEFAULT.
        {"a DEFAULT RANGE(*) BUILTIN around the call",
         "M: PROC OPTIONS(MAIN);\nDEFAULT RANGE(*) BUILTIN;\nDCL N FIXED BIN(31);\nCALL P;\nP: PROC;\n"
         "N = ABS(N - 1);\nEND P;\nEND M;",
         6, 2, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(project_ / "out");
        EXPECT_EQ(Slice(c.source, c.row, c.col), c.messages);
        EXPECT_EQ(std::filesystem::exists(project_ / "out" / "T_S.pli"), c.written);
        if (!c.written) continue;
        // Every output parses with no message the source did not give.
        for (const char* name : {"out/T_S.pli", "out/T_S_Compl.pli"}) {
            SCOPED_TRACE(name);
            ASSERT_NE(ParseFile(name), nullptr);
            for (const ReportedMessage& m : ErrorTable->Messages())
                EXPECT_NE(std::count(sourceMessages_.begin(), sourceMessages_.end(), m.number), 0)
                    << m.number << "\n" << output;
        }
    }
}

// An assignment in an internal procedure: the slice holds the suffixed
// procedure with its global as an INOUT parameter; the complement calls it
// through a DO group; the container list names the slice first.
TEST_F(StructureSliceTest, TheSliceRunWritesSliceComplementAndContainerList) {
    const std::vector<int> messages = Slice(
        "M: PROC OPTIONS(MAIN);\n"
        "DCL N FIXED BIN(31);\n"
        "N = 1;\n"
        "CALL P;\n"
        "P: PROC;\n"
        "N = N + 1;\n"
        "END P;\n"
        "END M;",
        6, 2);
    EXPECT_TRUE(messages.empty());
    const std::filesystem::path golden = std::filesystem::path(ZIVO_FIXTURES_DIR) / "rules" / "slice";
    for (const char* name : {"T_S.pli", "T_S_Compl.pli", "S_Container.cmp"}) {
        SCOPED_TRACE(name);
        std::ifstream in(golden / name, std::ios::binary);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(Read(std::string("out/") + name), expected.str());
    }
    EXPECT_NE(Erd->Entities.GetPtr(String("SLICE"), String("S")), nullptr);
    EXPECT_NE(Erd->Entities.GetPtr(String("SLICE"), String("T_S_Compl")), nullptr);
    for (const char* name : {"out/T_S.pli", "out/T_S_Compl.pli"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(ParseFile(name), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
    }
}

// A slice procedure whose parameter has "*" extents (no caller can declare
// an AUTOMATIC copy of it) or is a structure grouped before (a slice's
// slice, whose callers hold the first grouping's copies): the calls keep
// passing their arguments, by reference, and no caller copies them.
TEST_F(StructureSliceTest, ParametersNoCallerCanCopyAreNeverCopiedByTheCallers) {
    // The assignment to N in P is the slice position (row 8, column 2).
    const char* const sources[] = {
        "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 K FIXED BIN(31);\nDCL N FIXED BIN(31);\nCALL P(S);\n"
        "P: PROC(INPUT_PARAMETERS);\nDCL 1 INPUT_PARAMETERS, 2 K FIXED BIN(31);\nDCL I FIXED BIN(31);\n"
        "N = INPUT_PARAMETERS.K;\nEND P;\nEND M;",
        "M: PROC OPTIONS(MAIN);\nDCL C CHAR(8);\nDCL N FIXED BIN(31);\nC = 'ABC';\nCALL P(C);\n"
        "P: PROC(S);\nDCL S CHAR(*);\nN = LENGTH(S);\nEND P;\nEND M;",
        "M: PROC OPTIONS(MAIN);\nDCL T(5) FIXED BIN(31);\nDCL N FIXED BIN(31);\nCALL P(T);\n"
        "P: PROC(A);\nDCL A(*) FIXED BIN(31);\nDCL I FIXED BIN(31);\nN = HBOUND(A, 1);\nEND P;\nEND M;",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        EXPECT_TRUE(Slice(source, 8, 2).empty());
        for (const char* name : {"out/T_S.pli", "out/T_S_Compl.pli"}) {
            SCOPED_TRACE(name);
            const std::string text = Squeezed(Read(name));
            EXPECT_EQ(text.find("_PARAMETERS_"), std::string::npos) << text;
            ASSERT_NE(ParseFile(name), nullptr);
            EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
        }
        std::filesystem::remove_all(project_ / "out");
    }
}

}  // namespace

namespace {

// A position in the second outermost procedure: it becomes the slice
// program, the first stays in the complement with an external declaration
// of the suffixed entry.
// A position in an include member is the member's own row and column: the
// procedure around the member's statement is sliced, not the one that the
// same row and column of the main source fall into.
TEST_F(StructureSliceTest, APositionInAnIncludeMemberIsFoundThere) {
    std::filesystem::create_directories(project_ / "inc");
    std::ofstream(project_ / "inc" / "REC.pli")  << " N = N + 1;\n N = N * 2;\n";
    PLICfg->SetIncludeDirectories(String("inc"));
    EXPECT_EQ(Slice("M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nP: PROC;\n%INCLUDE REC;\nEND P;\nEND M;", 2,
                    2, "REC.pli"),
              std::vector<int>{});
    const std::string slice = Squeezed(Read("out/T_S.pli"));
    EXPECT_NE(slice.find("Sliced entry: P, line:4,col:2"), std::string::npos) << slice;
    EXPECT_NE(slice.find("P_S: PROC"), std::string::npos) << slice;
    std::filesystem::remove_all(project_ / "out");
    EXPECT_EQ(Slice("M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nP: PROC;\n%INCLUDE REC;\nEND P;\nEND M;", 3,
                    2, "REC.pli"),
              std::vector<int>{19202});
    EXPECT_FALSE(std::filesystem::exists(project_ / "out" / "T_S.pli"));
}

// A procedure whose whole text is an include member cannot be written apart
// from the program: the slice lost its header and the complement its own
// statements, with status good. It is refused, at the member's position as
// at the main source's.
TEST_F(StructureSliceTest, AProcedureWrittenInAnIncludeMemberIsRefused) {
    std::filesystem::create_directories(project_ / "inc");
    std::ofstream(project_ / "inc" / "PMEM.pli") << " P: PROC;\n N = N + 1;\n END P;\n";
    PLICfg->SetIncludeDirectories(String("inc"));
    const std::string source = "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nCALL P;\nPUT SKIP LIST(N);\n%INCLUDE PMEM;\nEND M;";
    EXPECT_EQ(Slice(source, 2, 2, "PMEM.pli"), std::vector<int>{19333});
    EXPECT_FALSE(std::filesystem::exists(project_ / "out" / "T_S.pli"));
    EXPECT_FALSE(std::filesystem::exists(project_ / "out" / "T_S_Compl.pli"));
}

// A statement of the sliced procedure that an include member holds: its
// qualified references are written into the member, which goes changed
// beside the output where the kept %INCLUDE finds it. A member the program
// includes elsewhere too keeps its text: the slice passes by reference.
TEST_F(StructureSliceTest, StatementsFromAnIncludeMemberAreWrittenInTheMember) {
    std::filesystem::create_directories(project_ / "inc");
    std::ofstream(project_ / "inc" / "REC.pli") << " N = N + 1;\n";
    PLICfg->SetIncludeDirectories(String("inc"));
    const std::string procedure = "CALL P;\nP: PROC;\nN = 2;\n%INCLUDE REC;\nEND P;\nEND M;";
    EXPECT_TRUE(Slice("M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\n" + procedure, 5, 2).empty());
    const std::string slice = Squeezed(Read("out/T_S.pli"));
    EXPECT_NE(slice.find("INOUT_PARAMETERS. N = 2; %INCLUDE REC; DECLARE"), std::string::npos) << slice;
    EXPECT_NE(Squeezed(Read("out/REC.pli")).find("INOUT_PARAMETERS. N = INOUT_PARAMETERS. N + 1;"), std::string::npos);
    ASSERT_NE(ParseFile("out/T_S.pli"), nullptr);
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
    std::filesystem::remove_all(project_ / "out");
    EXPECT_TRUE(Slice("M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\n%INCLUDE REC;\n" + procedure, 6, 2).empty());
    EXPECT_NE(Squeezed(Read("out/T_S.pli")).find("P_S: PROC (N); N = 2; %INCLUDE REC;"), std::string::npos)
        << Read("out/T_S.pli");
    EXPECT_FALSE(std::filesystem::exists(project_ / "out" / "REC.pli"));
}

// An outermost procedure whose callers the run cannot rewrite keeps its
// parameters: a main procedure's PARM comes from outside the program, and
// a procedure nothing in the program or the workspace calls is called from
// outside.
TEST_F(StructureSliceTest, AnOutermostProcedureCalledFromOutsideKeepsItsParameters) {
    const struct {
        const char* what;
        const char* source;
        int row;
    } cases[] = {
        {"a main procedure", "M: PROC(PARM) OPTIONS(MAIN);\nDCL PARM CHAR(10) VARYING;\nDCL N FIXED BIN(31);\n"
                             "N = LENGTH(PARM);\nEND M;", 4},
        {"a procedure nothing calls", "M: PROC OPTIONS(MAIN);\nDCL N FIXED BIN(31);\nN = 1;\nEND M;\n"
                                      "Q: PROC(K);\nDCL K FIXED BIN(31);\nK = K + 1;\nEND Q;", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(project_ / "out");
        EXPECT_EQ(Slice(c.source, c.row, 2), std::vector<int>{19328});
        const std::string slice = Squeezed(Read("out/T_S.pli"));
        EXPECT_EQ(slice.find("_PARAMETERS"), std::string::npos) << slice;
        EXPECT_NE(slice.find("Parameter structures = no"), std::string::npos) << slice;
    }
}

// A GENERIC declaration the slice copies names both alternatives, though the
// procedure's references choose one: the slice defines both internal
// alternatives and declares both external ones (which no program of the
// workspace defines here: the globals go by reference).
TEST_F(StructureSliceTest, EveryAlternativeOfACopiedGenericGoesWithIt) {
    const struct {
        const char* declarations;  // of the alternatives, before the GENERIC
        const char* procedures;    // after WORK
        std::vector<const char*> inSlice;
        std::vector<int> messages;
    } cases[] = {
        {"", "TWICEF: PROC(X) RETURNS(FIXED BIN(31));\nDCL X FIXED BIN(31);\nRETURN(X * 2);\nEND TWICEF;\n"
             "TWICEC: PROC(X) RETURNS(CHAR(4));\nDCL X CHAR(2);\nRETURN(X || X);\nEND TWICEC;\n",
         {"TWICEF: PROC", "TWICEC: PROC"}, {}},
        {"DCL TWICEF ENTRY(FIXED BIN(31)) RETURNS(FIXED BIN(31));\nDCL TWICEC ENTRY(CHAR(2)) RETURNS(CHAR(4));\n", "",
         {"DECLARE TWICEF ENTRY", "DECLARE TWICEC ENTRY"}, {19331}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inSlice.front());
        std::filesystem::remove_all(project_ / "out");
        const std::string source = std::string("M: PROC OPTIONS(MAIN);\n") + c.declarations +
                                   "DCL TWICE GENERIC (TWICEF WHEN (FIXED BINARY),\nTWICEC WHEN (CHARACTER));\n"
                                   "DCL N FIXED BIN(31);\nCALL WORK;\nPUT SKIP LIST(N, TWICE('AB'));\n"
                                   "WORK: PROC;\nN = TWICE(N);\nEND WORK;\n" +
                                   c.procedures + "END M;";
        const int row = int(std::count(source.begin(), source.begin() + source.find("N = TWICE(N)"), '\n')) + 1;
        EXPECT_EQ(Slice(source, row, 2), c.messages);
        const std::string slice = Squeezed(Read("out/T_S.pli"));
        for (const char* text : c.inSlice) EXPECT_NE(slice.find(text), std::string::npos) << text << "\n" << slice;
        ASSERT_NE(ParseFile("out/T_S.pli"), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
        EXPECT_EQ(output.find("5100"), std::string::npos) << output;
    }
}

TEST_F(StructureSliceTest, AnOutermostProcedureIsTakenWhole) {
    EXPECT_TRUE(Slice("M: PROC OPTIONS(MAIN);\n"
                      "DCL Q ENTRY;\n"
                      "CALL Q;\n"
                      "END M;\n"
                      "Q: PROC;\n"
                      "DCL K FIXED BIN(31);\n"
                      "K = 2;\n"
                      "END Q;",
                      7, 2)
                    .empty());
    const std::string slice = Squeezed(Read("out/T_S.pli"));
    const std::string complement = Squeezed(Read("out/T_S_Compl.pli"));
    EXPECT_NE(slice.find("Q_S: PROC; DCL K FIXED BIN(31); K = 2; END Q_S;"), std::string::npos) << slice;
    EXPECT_EQ(complement.find("K = 2;"), std::string::npos) << complement;
    EXPECT_NE(complement.find("DCL Q_S ENTRY; CALL Q_S;"), std::string::npos) << complement;
    EXPECT_EQ(Read("out/S_Container.cmp"), "//MODEL:.\\T_S.cmp\n//MODEL:.\\T_S_Compl.cmp\n");
    for (const char* name : {"out/T_S.pli", "out/T_S_Compl.pli"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(ParseFile(name), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
    }
}

}  // namespace

namespace {

// The other outermost procedures of the sliced source: the one the slice
// calls is copied into the slice and stays in the complement; the one that
// calls the slice keeps its place and calls the suffixed entry through a DO
// group; a recursive call of the sliced procedure is rewritten once.
TEST_F(StructureSliceTest, OutermostProceduresTheSliceCallsOrThatCallIt) {
    EXPECT_TRUE(Slice("M: PROC OPTIONS(MAIN);\n"
                      "DCL Q ENTRY(FIXED BIN(31));\n"
                      "DCL N FIXED BIN(31);\n"
                      "CALL Q(N);\n"
                      "END M;\n"
                      "Q: PROC(K) RECURSIVE;\n"
                      "DCL K FIXED BIN(31);\n"
                      "DCL R ENTRY;\n"
                      "K = K + 1;\n"
                      "IF K < 3 THEN CALL Q(K);\n"
                      "CALL R;\n"
                      "END Q;\n"
                      "R: PROC;\n"
                      "DISPLAY('R');\n"
                      "END R;\n"
                      "U: PROC;\n"
                      "DISPLAY('U');\n"
                      "END U;",
                      9, 2)
                    .empty());
    const std::filesystem::path golden = std::filesystem::path(ZIVO_FIXTURES_DIR) / "rules" / "slice-outermost";
    for (const char* name : {"T_S.pli", "T_S_Compl.pli"}) {
        SCOPED_TRACE(name);
        std::ifstream in(golden / name, std::ios::binary);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(Read(std::string("out/") + name), expected.str());
        ASSERT_NE(ParseFile(std::string("out/") + name), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
    }
}

}  // namespace

namespace {

// A caller's own declaration of a parameterized sliced entry: the call now
// passes the three structures, so the declaration no longer describes the
// parameters before grouping.
TEST_F(StructureSliceTest, ACallersDeclarationOfTheSlicedEntryMatchesTheRewrittenCall) {
    const struct {
        const char* declaration;
        const char* written;
    } cases[] = {
        {"DCL Q ENTRY(FIXED BIN(31));", "DCL Q_S ENTRY ; DCL N"},
        {"DCL Q ENTRY(FIXED BIN(31)) EXTERNAL;", "DCL Q_S ENTRY EXTERNAL; DCL N"},
        {"DCL Q ENTRY;", "DCL Q_S ENTRY; DCL N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        std::filesystem::remove_all(project_ / "out");
        EXPECT_TRUE(Slice(std::string("M: PROC OPTIONS(MAIN);\n") + c.declaration +
                              "\nDCL N FIXED BIN(31);\nCALL Q(N);\nEND M;\n"
                              "Q: PROC(K);\nDCL K FIXED BIN(31);\nK = K + 1;\nEND Q;",
                          8, 2)
                        .empty());
        const std::string complement = Squeezed(Read("out/T_S_Compl.pli"));
        EXPECT_NE(complement.find(c.written), std::string::npos) << complement;
        ASSERT_NE(ParseFile("out/T_S_Compl.pli"), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
    }
}

// By reference the complement's declaration of the sliced entry describes
// every parameter the call passes: without descriptors a BYVALUE parameter
// would be handed its argument's address, and an argument of another type
// no converted dummy.
TEST_F(StructureSliceTest, TheComplementDescribesTheParametersOfAnEntryTakenByReference) {
    EXPECT_EQ(Slice("M: PROC OPTIONS(MAIN);\nDCL (K, G) FIXED BIN(31);\nCALL P(K);\nP: PROC(X);\n"
                    "DCL X FIXED BIN(31) BYVALUE;\nX = X + 10;\nG = X;\nEND P;\nEND M;",
                    6, 2),
              std::vector<int>{19330});
    ASSERT_NE(ParseFile("out/T_S_Compl.pli"), nullptr);
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
    auto* entry = NodeIf<CpliControlDeclare>(Declaration("P_S"));
    ASSERT_NE(entry, nullptr);
    auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
    ASSERT_NE(constructor, nullptr);
    std::vector<bool> byValue;
    for (NodeRefPEntry* e = constructor->GetParameters() ? constructor->GetParameters()->First() : nullptr; e;
         e = e->Next())
        byValue.push_back(NodeAs<CpliDeclare>(e->GetItem()->Get())->byvalue);
    // X as it was declared, then the global G, passed by reference.
    EXPECT_EQ(byValue, (std::vector<bool>{true, false}));
}

// Two calls of the sliced function in one statement run one after the other
// in front of it, each from what the one before left, their values in
// temporaries; the program's own declaration of the entry stands for the
// complement's, without the descriptors of the parameters before grouping.
TEST_F(StructureSliceTest, CallsSharingAStatementRunOneAfterTheOtherInFrontOfIt) {
    const struct {
        const char* declaration;
        std::vector<const char*> written;
    } cases[] = {
        {"", {"INPUT_PARAMETERS_S_Compl. N_S_Compl = A; RESULT_S_Compl_1 = F_S (INPUT_PARAMETERS_S_Compl,",
              "INPUT_PARAMETERS_S_Compl. N_S_Compl = 10; RESULT_S_Compl_2 = F_S (INPUT_PARAMETERS_S_Compl,",
              "END; PUT SKIP LIST (RESULT_S_Compl_1, RESULT_S_Compl_2);"}},
        {"DCL F ENTRY(FIXED BIN(31)) RETURNS(FIXED BIN(31));\n",
         {"RESULT_S_Compl_2 FIXED BINARY (31);", "DCL F_S ENTRY RETURNS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        std::filesystem::remove_all(project_ / "out");
        EXPECT_EQ(Slice(std::string("M: PROC OPTIONS(MAIN);\n") + c.declaration +
                            "DCL A FIXED BIN(31) INIT(5);\nPUT SKIP LIST(F(A), F(10));\n"
                            "F: PROC(N) RETURNS(FIXED BIN(31));\nDCL N FIXED BIN(31);\nRETURN(N * 2);\nEND F;\n"
                            "END M;",
                        c.declaration[0] ? 5 : 4, 2),
                  std::vector<int>{});
        const std::string complement = Squeezed(Read("out/T_S_Compl.pli"));
        for (const char* text : c.written) EXPECT_NE(complement.find(text), std::string::npos) << text << "\n" << complement;
        for (const char* name : {"out/T_S.pli", "out/T_S_Compl.pli"}) {
            SCOPED_TRACE(name);
            ASSERT_NE(ParseFile(name), nullptr);
            EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
            for (const ReportedMessage& m : ErrorTable->Messages())
                EXPECT_NE(std::count(sourceMessages_.begin(), sourceMessages_.end(), m.number), 0)
                    << m.number << "\n" << output;
        }
    }
}

}  // namespace

namespace {

// A slice and its complement that pair every argument with its parameter:
// the call's arguments (the caller's copies named with "_S_Compl") name the
// slice entry's parameters in order, and each copy-in assignment fills the
// member of the global it reads (globals keep their names as members).
class SlicePairingTest : public StructureSliceTest {
protected:
    // The text between the parentheses that follow `head`; "?" without one.
    static std::string ListAfter(const std::string& text, const std::string& head) {
        const std::size_t at = text.find(head);
        if (at == std::string::npos) return "?";
        const std::size_t open = text.find('(', at), close = text.find(')', open);
        std::string list;
        for (char c : text.substr(open + 1, close - open - 1))
            if (c != ' ') list += c;
        for (std::size_t s; (s = list.find("_S_Compl")) != std::string::npos;) list.erase(s, 8);
        return list;
    }
    static std::vector<std::string> MismatchedCopies(const std::string& complement) {
        std::vector<std::string> wrong;
        static const std::regex copyIn("_PARAMETERS_S_Compl\\. (\\w+)_S_Compl = (\\w+);");
        for (std::sregex_iterator m(complement.begin(), complement.end(), copyIn), end; m != end; ++m)
            if ((*m)[1] != (*m)[2]) wrong.push_back(m->str());
        return wrong;
    }
    // Both outputs parse good with no message the source did not have.
    void ExpectCleanParses(const std::vector<int>& sourceMessages,
                           const std::vector<const char*>& names = {"out/T_S.pli", "out/T_S_Compl.pli"}) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            ASSERT_NE(ParseFile(name), nullptr);
            EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
            for (const ReportedMessage& m : ErrorTable->Messages())
                EXPECT_NE(std::count(sourceMessages.begin(), sourceMessages.end(), m.number), 0)
                    << m.number << "\n" << output;
        }
    }
};

// The slice procedure SUB (the statement at row 2 of its body) reads or
// writes globals that cannot all be copied into a parameter structure.
TEST_F(SlicePairingTest, GlobalsThatAreNoParameterOrNoCopyKeepArgumentsAndParametersPaired) {
    const struct {
        const char* what;
        const char* declarations;  // of the main procedure
        const char* body;          // of SUB
        const char* parameters;    // of SUB_S, grouped and not
        const char* ungrouped;
        std::vector<const char*> sliceHas;     // the grouped slice
        std::vector<const char*> neverWritten;  // in any output
        const char* member = nullptr;           // include member REC, when given
    } cases[] = {
        {"a BASED global is a local template; its locator is passed and named as its member",
         "DCL P PTR;\nDCL 1 REC BASED(P), 2 AMT FIXED DEC(7,2);\nDCL A FIXED DEC(7,2) INIT(5);\n"
         "DCL TOTAL FIXED DEC(9,2) INIT(0);\nP = ADDR(A);",
         "TOTAL = TOTAL + REC.AMT;", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS", "TOTAL,P",
         {"BASED (INPUT_PARAMETERS. P)"}, {"2 REC_S_Compl"}},
        {"an outer procedure's CHAR(*) parameter goes by reference", "DCL N FIXED BIN(31);",
         "N = LENGTH(S);", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS,S", "N,S", {}, {"2 S_S_Compl"}},
        {"CONTROLLED data goes by reference, CONTROLLED",
         "DCL C CHAR(8) CONTROLLED;\nDCL N FIXED BIN(31);\nALLOCATE C;\nC = 'AB';",
         "N = LENGTH(C);\nFREE C;", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS,C", "N,C",
         {"CONTROLLED"}, {"2 C_S_Compl"}},
        {"an EXTERNAL item stays global, declared as it was",
         "DCL X FIXED BIN(31) EXTERNAL;\nDCL N FIXED BIN(31);", "N = X;\nX = X + 1;",
         "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS", "N", {"EXTERNAL"}, {"2 X_S_Compl"}},
        {"a FILE constant stays global, declared as it was",
         "DCL OUTF FILE STREAM OUTPUT;\nDCL N FIXED BIN(31) INIT(3);", "N = N + 1;\nPUT FILE(OUTF) LIST(N);",
         "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS", "N", {"OUTF FILE STREAM OUTPUT"},
         {"2 OUTF_S_Compl"}},
        {"an INTERNAL file constant goes by reference",
         "DCL OUTF FILE STREAM OUTPUT INTERNAL;\nDCL N FIXED BIN(31) INIT(3);", "N = N + 1;\nPUT FILE(OUTF) LIST(N);",
         "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS,OUTF", "N,OUTF", {"DECLARE OUTF FILE;"},
         {"2 OUTF_S_Compl"}},
        {"a DEFINED global lies over its base, which goes by reference",
         "DCL X CHAR(4) INIT('AAAA');\nDCL Y CHAR(1) DEFINED X;", "Y = 'B';\nPUT SKIP LIST(X);",
         "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS,X", "X", {"DEFINED X"},
         {"2 X_S_Compl", "2 Y_S_Compl"}},
        {"storage a BASED locator addresses goes by reference",
         "DCL Y FIXED BIN(31) INIT(1);\nDCL B FIXED BIN(31) BASED(ADDR(Y));\nDCL N FIXED BIN(31) INIT(4);",
         "B = B + N;", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS,Y", "Y,N", {"BASED (ADDR (Y))"},
         {"2 Y_S_Compl", "2 B_S_Compl"}},
        {"a DEFINED global with POSITION is declared with the position after its base",
         "DCL X CHAR(4) INIT('AAAA');\nDCL Y CHAR(1) DEFINED(X) POSITION(2);", "Y = 'B';",
         "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS,X", "X", {"DEFINED (X) POSITION (2)"},
         {"2 X_S_Compl", "2 Y_S_Compl"}},
        {"a condition name is declared as it was", "DCL OOPS CONDITION;\nDCL N FIXED BIN(31);",
         "N = 1;\nSIGNAL CONDITION(OOPS);", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS", "N",
         {"DECLARE OOPS CONDITION;"}, {"2 OOPS"}},
        {"a STATIC global is copied without its storage class", "DCL T FIXED BIN(31) STATIC INIT(0);",
         "T = T + 1;", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS", "T", {}, {"BINARY (31) STATIC"}},
        // Its copy is written out where it lands, not as an %INCLUDE there.
        {"a global declared in an include member is copied like one of the program's own",
         "%INCLUDE REC;\nDCL N FIXED BIN(15);", "N = A + 1;", "INPUT_PARAMETERS,OUTPUT_PARAMETERS,INOUT_PARAMETERS",
         "N,REC", {"1 INPUT_PARAMETERS, 2 REC, 3 A FIXED BINARY (15), 3 B CHARACTER (4),"}, {},
         " DCL 1 REC STATIC, 2 A FIXED BIN(15), 2 B CHAR(4);\n"},
    };
    for (const auto& c : cases) {
        for (const bool grouped : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (grouped ? ", grouped" : ", not grouped"));
            std::filesystem::remove_all(project_ / "out");
            PLIRulesCfg->SetParametherized(grouped);
            if (c.member) {
                std::filesystem::create_directories(project_ / "inc");
                std::ofstream(project_ / "inc" / "REC.pli") << c.member;
                PLICfg->SetIncludeDirectories(String("inc"));
            }
            const std::string source = std::string("M: PROC(S);\nDCL S CHAR(*);\n") + c.declarations +
                                       "\nCALL SUB;\nPUT SKIP LIST(S);\nSUB: PROC;\n" + c.body + "\nEND SUB;\nEND M;";
            const int row = int(std::count(source.begin(), source.begin() + source.find("SUB: PROC"), '\n')) + 2;
            EXPECT_EQ(Slice(source, row, 2), std::vector<int>{});
            const std::string slice = Squeezed(Read("out/T_S.pli"));
            const std::string complement = Squeezed(Read("out/T_S_Compl.pli"));
            const std::string parameters = ListAfter(slice, "SUB_S:");
            EXPECT_EQ(parameters, grouped ? c.parameters : c.ungrouped) << slice;
            EXPECT_EQ(ListAfter(complement, "CALL SUB_S"), parameters) << complement;
            EXPECT_EQ(MismatchedCopies(complement), std::vector<std::string>{}) << complement;
            for (const char* text : grouped ? c.sliceHas : std::vector<const char*>{})
                EXPECT_NE(slice.find(text), std::string::npos) << text << "\n" << slice;
            for (const char* text : c.neverWritten) {
                EXPECT_EQ(slice.find(text), std::string::npos) << text << "\n" << slice;
                EXPECT_EQ(complement.find(text), std::string::npos) << text << "\n" << complement;
            }
            ExpectCleanParses(sourceMessages_);
        }
    }
}

}  // namespace

namespace {

// Every call of the sliced entry is rewritten, a call in another's arguments
// too, in the order PL/I evaluates them: the inner call's value is computed
// first and copied into the outer call's copy.
TEST_F(SlicePairingTest, EveryCallOfAStatementIsComputedInFrontInEvaluationOrder) {
    const struct {
        const char* what;
        const char* source;
        int row;  // of the procedure statement
        const char* output;
        std::vector<const char*> outputs;  // all written
        std::vector<const char*> written;
    } cases[] = {
        {"a recursive call in a recursive call's arguments",
         "A: PROC(M, N) RETURNS(FIXED BIN(31)) RECURSIVE;\nDCL (M, N) FIXED BIN(31);\n"
         "IF M = 0 THEN RETURN(N + 1);\nRETURN(A(M - 1, A(M, N - 1)));\nEND A;",
         1, "out/T_S.pli", {"out/T_S.pli"},
         {"INPUT_PARAMETERS_S. M_S = INPUT_PARAMETERS. M; INPUT_PARAMETERS_S. N_S = INPUT_PARAMETERS. N - 1; "
          "RESULT_S_1 = A_S (INPUT_PARAMETERS_S, OUTPUT_PARAMETERS_S, INOUT_PARAMETERS_S); END;",
          "INPUT_PARAMETERS_S. M_S = INPUT_PARAMETERS. M - 1; INPUT_PARAMETERS_S. N_S = RESULT_S_1; "
          "RESULT_S_2 = A_S (INPUT_PARAMETERS_S, OUTPUT_PARAMETERS_S, INOUT_PARAMETERS_S); END; RETURN (RESULT_S_2)"}},
        {"two calls in one expression",
         "M: PROC OPTIONS(MAIN);\nDCL X FIXED BIN(31);\nX = F(1) + F(2);\nPUT SKIP LIST(X);\n"
         "F: PROC(K) RETURNS(FIXED BIN(31));\nDCL K FIXED BIN(31);\nRETURN(K * 10);\nEND F;\nEND M;",
         5, "out/T_S_Compl.pli", {"out/T_S.pli", "out/T_S_Compl.pli"},
         {"INPUT_PARAMETERS_S_Compl. K_S_Compl = 1;", "INPUT_PARAMETERS_S_Compl. K_S_Compl = 2;",
          "X = RESULT_S_Compl_1 + RESULT_S_Compl_2;"}},
        {"a call in the arguments of another procedure's call",
         "M: PROC OPTIONS(MAIN);\nDCL X FIXED BIN(31);\nX = MAX(F(1), 0);\nPUT SKIP LIST(X);\n"
         "F: PROC(K) RETURNS(FIXED BIN(31));\nDCL K FIXED BIN(31);\nRETURN(K * 10);\nEND F;\nEND M;",
         5, "out/T_S_Compl.pli", {"out/T_S.pli", "out/T_S_Compl.pli"},
         {"INPUT_PARAMETERS_S_Compl. K_S_Compl = 1; RESULT_S_Compl_1 = F_S (", "X = MAX(RESULT_S_Compl_1, 0);"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(project_ / "out");
        EXPECT_EQ(Slice(c.source, c.row, 2), std::vector<int>{});
        const std::string text = Squeezed(Read(c.output));
        for (const char* expected : c.written) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        ExpectCleanParses(sourceMessages_, c.outputs);
    }
}

}  // namespace

namespace {

// A function reference of the sliced entry in any statement: its value is
// computed in front of the statement (for a loop condition in front of the
// test, which moves into the body), so the copies go back before the
// statement reads what the call wrote. Where that would change the order in
// which the statement evaluates what the call changes, the slice is refused
// before anything is written.
TEST_F(SlicePairingTest, FunctionReferencesAreComputedInFrontOfTheirStatement) {
    const struct {
        const char* body;                  // of the main procedure
        std::vector<const char*> written;  // in the complement; none: refused
        std::vector<int> messages = {};    // of a run that writes
    } cases[] = {
        {"IF F(1) > 0 THEN PUT SKIP LIST(G);",
         {"G = INOUT_PARAMETERS_S_Compl. G_S_Compl; END; IF RESULT_S_Compl_1 > 0 THEN"}},
        {"G = F(1);", {"G = INOUT_PARAMETERS_S_Compl. G_S_Compl; END; G = RESULT_S_Compl_1;"}},
        // The DO whose test moved into the body ends with its ";", as a statement written anew.
        {"DO WHILE(F(1) < 3);\nT = T + 1;\nEND;", {"DO LOOP; DO;", "IF RESULT_S_Compl_1 < 3 THEN; ELSE LEAVE; T = T + 1;"}},
        {"DO UNTIL(F(1) > 3);\nT = T + 1;\nEND;", {"DO LOOP; T = T + 1; DO;", "IF RESULT_S_Compl_1 > 3 THEN LEAVE; END;"}},
        {"SELECT;\nWHEN(F(1) = 1) T = 1;\nOTHERWISE T = 2;\nEND;", {"END; SELECT; WHEN (RESULT_S_Compl_1 = 1)"}},
        {"L: T = F(1);\nIF T < 3 THEN GO TO L;", {"L: DO;", "END; T = RESULT_S_Compl_1;"}},
        {"DO I = 1 TO 2;\nIF F(1) > 2 THEN LEAVE;\nEND;", {"END; IF RESULT_S_Compl_1 > 2 THEN LEAVE;"}},
        // A multiple assignment's written form reads the temporary.
        {"I, T = F(1);", {"END; I, T = RESULT_S_Compl_1;"}},
        // In a THEN or ELSE the new group holds the parser's group, whose
        // written form reads the temporary.
        {"IF T = 0 THEN I, T = F(1);",
         {"IF T = 0 THEN DO;", "G = INOUT_PARAMETERS_S_Compl. G_S_Compl; I, T = RESULT_S_Compl_1; END;"}},
        {"IF T = 1 THEN; ELSE I, T = F(1);",
         {"ELSE DO;", "G = INOUT_PARAMETERS_S_Compl. G_S_Compl; I, T = RESULT_S_Compl_1; END;"}},
        // G read before the call that writes it.
        {"T = G + F(1);", {}},
        {"PUT SKIP LIST(G, F(1));", {}},
        // G under other names: an overlay, BASED data on its address, Q's V
        // (G passed by reference) and Q2's U through it. A dummy argument, or
        // storage F does not write, is read as it was.
        {"DCL H FIXED BIN(31) DEFINED G;\nT = H + F(1);", {}},
        // The address of G taken: by reference, the call stays where it is.
        {"DCL Y FIXED BIN(31) BASED(ADDR(G));\nT = Y + F(1);", {"Parameter structures = no", "T = Y + F_S"}, {19327}},
        {"CALL Q(G);\nQ: PROC(V);\nDCL V FIXED BIN(31);\nT = V + F(1);\nEND Q;", {}},
        {"CALL Q(G);\nQ: PROC(V);\nDCL V FIXED BIN(31);\nCALL Q2(V);\nEND Q;\n"
         "Q2: PROC(U);\nDCL U FIXED BIN(31);\nT = U + F(1);\nEND Q2;",
         {}},
        {"CALL Q((G));\nCALL Q(T);\nQ: PROC(V);\nDCL V FIXED BIN(31);\nI = V + F(1);\nEND Q;",
         {"END; I = V + RESULT_S_Compl_1;"}},
        // Not always evaluated, or evaluated again between iterations.
        {"SELECT;\nWHEN(T = 1) T = 2;\nWHEN(F(1) = 1) T = 1;\nOTHERWISE;\nEND;", {}},
        {"DO I = 1 TO 3 WHILE(F(1) < 9);\nEND;", {}},
        // An ITERATE would pass over the test at the end of the body.
        {"DO UNTIL(F(1) > 3);\nIF T = 1 THEN ITERATE;\nT = T + 1;\nEND;", {}},
        // Wrapped with its computation, the LEAVE would leave the new group.
        {"DO I = 1 TO 2;\nIF T = 1 THEN T = 2;\nELSE IF F(1) > 0 THEN LEAVE;\nEND;", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::filesystem::remove_all(project_ / "out");
        const std::string source = std::string("M: PROC OPTIONS(MAIN);\nDCL (G, T, I) FIXED BIN(31) INIT(0);\n") +
                                   c.body + "\nF: PROC(N) RETURNS(FIXED BIN(31));\nDCL N FIXED BIN(31);\n"
                                            "G = G + N;\nRETURN(G);\nEND F;\nEND M;";
        const int row = int(std::count(source.begin(), source.begin() + source.find("F: PROC"), '\n')) + 1;
        const std::vector<int> messages = Slice(source, row, 2);
        if (c.written.empty()) {
            EXPECT_EQ(messages, std::vector<int>{19314});
            EXPECT_FALSE(std::filesystem::exists(project_ / "out/T_S_Compl.pli"));
            continue;
        }
        EXPECT_EQ(messages, c.messages);
        const std::string complement = Squeezed(Read("out/T_S_Compl.pli"));
        for (const char* text : c.written) EXPECT_NE(complement.find(text), std::string::npos) << text << "\n" << complement;
        ExpectCleanParses(sourceMessages_);
    }
}

}  // namespace

namespace {

// Without keeping include members the slice's outputs are still written with
// the groups at the call sites: their copies in and back and their END.
TEST_F(SlicePairingTest, WithoutKeepingIncludesTheCallSitesKeepTheirGroups) {
    PLIRulesCfg->SetPreserveIncludes(false);
    const std::string source =
        "M: PROC OPTIONS(MAIN);\nDCL (G, T) FIXED BIN(31) INIT(0);\nIF F(1) > 0 THEN PUT SKIP LIST(G);\n"
        "PUT SKIP LIST(T);\nF: PROC(N) RETURNS(FIXED BIN(31));\nDCL N FIXED BIN(31);\nG = G + N;\n"
        "RETURN(G);\nEND F;\nEND M;";
    EXPECT_EQ(Slice(source, 5, 2), std::vector<int>{});
    const std::string complement = Squeezed(Read("out/T_S_Compl.pli"));
    EXPECT_NE(complement.find("INOUT_PARAMETERS_S_Compl. G_S_Compl = G; RESULT_S_Compl_1 = F_S ("), std::string::npos)
        << complement;
    EXPECT_NE(complement.find("G = INOUT_PARAMETERS_S_Compl. G_S_Compl; END; IF RESULT_S_Compl_1 > 0 THEN"),
              std::string::npos)
        << complement;
    ExpectCleanParses(sourceMessages_);
    PLIRulesCfg->SetPreserveIncludes(true);
}

}  // namespace
