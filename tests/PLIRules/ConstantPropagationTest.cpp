// Set-valued constant propagation: the values that reach a statement, the
// branches they decide, and everything that must leave a value open.
#include "PliFlow/ConstantPropagation.h"
#include "RulesTestSupport.h"

#include <set>

namespace {

// Runs the whole chain from source text to propagated values, and keeps the results alive so that
// a test can query them by node.
class ConstantPropagationTest : public RulesTest {
protected:
    // The order is fixed: Analyse fills program_, the flow graph is built next, and the
    // propagation runs on that graph. The result refers to this one program, so the returned
    // reference and any node taken from program_ should be used before the next call.
    ProgCPInfo& Propagate(const std::string& source) {
        Analyse(source);
        info_ = std::make_unique<ProgDFAInfo>();
        ProgCFGBuilder* graph = info_->BuildProgCFG();
        cp_ = std::make_unique<ProgCPInfo>(*graph);
        cp_->PropagateConstants();
        return *cp_;
    }
    // The lines (1-based) of the statements that no path reaches.
    std::string UnreachableLines() const {
        // A set, so the lines come out ascending and two statements on one line count once. Node
        // lines start at 0, hence the + 1.
        std::set<int> lines;
        VisitAll(program_, [&](CNode* n) {
            if (NodeIf<CpliStatement>(n) && cp_->isUnreachable(n))
                lines.insert(std::as_const(*n).NodeStart().Line() + 1);
        });
        std::string text;
        for (int line : lines) text += (text.empty() ? "" : " ") + std::to_string(line);
        return text;
    }
    // Visits a node before its sons, and the sons in order, so statements are met in source order.
    // A son link may hold no node, which the first test takes care of.
    static void VisitAll(CNode* node, const std::function<void(CNode*)>& visit) {
        if (!node) return;
        visit(node);
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) VisitAll(son->Get(), visit);
    }

    // Declared before cp_, so it is destroyed after it: cp_ was built on a graph obtained from
    // info_.
    std::unique_ptr<ProgDFAInfo> info_;
    std::unique_ptr<ProgCPInfo> cp_;
};

// One statement a line; the lines that no path may reach.
TEST_F(ConstantPropagationTest, DecidedBranchesLeaveTheirOtherArmUnreachable) {
    const struct {
        const char* what;
        const char* source;
        // Lines parted by blanks, counted from the M: PROC line as 1. An empty text means that
        // every statement must stay reachable, which is what the rows under "Left open" ask for.
        const char* unreachable;
    } cases[] = {
        {"a STATIC flag never assigned",
         "M: PROC;\nDCL DEBUG BIT(1) STATIC INIT('0'B);\nIF DEBUG THEN\nDISPLAY('TRACE');\nDISPLAY('DONE');\nEND M;",
         "4"},
        {"concatenation, then ELSE",
         "M: PROC;\nDCL S CHAR(4);\nS = 'AB' || 'CD';\nIF S = 'ABCD' THEN\nDISPLAY('YES');\nELSE\nDISPLAY('NO');\n"
         "END M;",
         "7"},
        {"a set of two values",
         "M: PROC;\nDCL C BIT(1);\nDCL MODE FIXED BIN(15);\nIF C THEN MODE = 1;\nELSE MODE = 2;\n"
         "IF MODE = 3 THEN\nDISPLAY('THREE');\nIF MODE = 1 THEN\nDISPLAY('ONE');\nEND M;",
         "7"},
        {"a character value truncated by its variable",
         "M: PROC;\nDCL B CHAR(2);\nB = 'ABC';\nIF B = 'AB' THEN\nDISPLAY('AB');\nELSE\nDISPLAY('ABC');\nEND M;",
         "7"},
        {"SELECT on a constant mode",
         "M: PROC;\nDCL MODE FIXED BIN(15) INIT(2);\nSELECT(MODE);\nWHEN(1)\nDISPLAY('1');\nWHEN(2)\n"
         "DISPLAY('2');\nOTHERWISE\nDISPLAY('X');\nEND;\nEND M;",
         "5 9"},
        {"DO WHILE never entered", "M: PROC;\nDCL GO BIT(1) INIT('0'B);\nDO WHILE(GO);\nDISPLAY('IN');\nEND;\n"
         "DISPLAY('OUT');\nEND M;",
         "4 5"},
        // Left open.
        {"an ON-unit sets the flag",
         "M: PROC;\nDCL IN FILE;\nDCL REC CHAR(80);\nDCL EOF BIT(1) INIT('0'B);\nON ENDFILE(IN) EOF = '1'B;\n"
         "READ FILE(IN) INTO(REC);\nDO WHILE(^EOF);\nREAD FILE(IN) INTO(REC);\nEND;\nDISPLAY('DONE');\nEND M;",
         ""},
        {"PUT STRING writes its target",
         "M: PROC;\nDCL S CHAR(2);\nS = 'AB';\nPUT STRING(S) LIST('CD');\nIF S = 'AB' THEN\nDISPLAY('AB');\n"
         "ELSE\nDISPLAY('CD');\nEND M;",
         ""},
        {"passed by reference to an external call",
         "M: PROC;\nDCL EXT ENTRY;\nDCL N FIXED BIN(31) INIT(0);\nCALL EXT(N);\nIF N = 0 THEN\nDISPLAY('0');\n"
         "ELSE\nDISPLAY('N');\nEND M;",
         ""},
        {"a nested procedure assigns it",
         "M: PROC;\nDCL N FIXED BIN(31);\nN = 1;\nCALL P;\nIF N = 1 THEN\nDISPLAY('1');\nELSE\nDISPLAY('2');\n"
         "P: PROC;\nN = 2;\nEND P;\nEND M;",
         ""},
        {"a STATIC variable assigned keeps values across calls",
         "M: PROC;\nDCL K FIXED BIN(31) STATIC INIT(0);\nIF K = 0 THEN\nK = 1;\nELSE\nDISPLAY('AGAIN');\nEND M;",
         ""},
        {"record input", "M: PROC;\nDCL IN FILE;\nDCL REC CHAR(1) INIT('A');\nREAD FILE(IN) INTO(REC);\n"
         "IF REC = 'A' THEN\nDISPLAY('A');\nELSE\nDISPLAY('B');\nEND M;",
         ""},
        {"a counting loop", "M: PROC;\nDCL I FIXED BIN(31);\nI = 0;\nDO WHILE(I < 30);\nI = I + 1;\nEND;\n"
         "IF I = 30 THEN\nDISPLAY('30');\nELSE\nDISPLAY('?');\nEND M;",
         ""},
        {"the DO control variable", "M: PROC;\nDCL I FIXED BIN(31) INIT(5);\nDO I = 1 TO 3;\nEND;\n"
         "IF I = 5 THEN\nDISPLAY('5');\nELSE\nDISPLAY('4');\nEND M;",
         ""},
        {"a fraction in FIXED DECIMAL", "M: PROC;\nDCL D FIXED DEC(5,2);\nD = 1.5;\nIF D = 1.5 THEN\n"
         "DISPLAY('A');\nELSE\nDISPLAY('B');\nEND M;",
         ""},
        {"overflow of its precision", "M: PROC;\nDCL S FIXED DEC(3);\nS = 1000;\nIF S = 1000 THEN\n"
         "DISPLAY('A');\nELSE\nDISPLAY('B');\nEND M;",
         ""},
        {"a GOTO from an ON-unit", "M: PROC;\nDCL F BIT(1) INIT('0'B);\nON ERROR GOTO L;\nIF F THEN\n"
         "DISPLAY('F');\nRETURN;\nL: IF F THEN\nDISPLAY('L');\nEND M;",
         "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row is analysed afresh, so no values pass from one row to the next.
        Propagate(c.source);
        EXPECT_EQ(UnreachableLines(), c.unreachable);
    }
}

// The values of the source of the last assignment `X = ...;`.
TEST_F(ConstantPropagationTest, ValuesReachingAPoint) {
    // The numbers are those of the whole source expression, worked out for each value that may
    // arrive: MODE is 1 or 2, so MODE * 10 gives 10 and 20. The last row shows that writing MODE
    // out with PUT LIST in a loop leaves its values known, and the counting loop that too many
    // values turn into "any".
    const struct {
        const char* what;
        const char* source;
        const char* values;  // "any" or the numbers, ascending
    } cases[] = {
        {"one of two arms", "M: PROC;\nDCL C BIT(1);\nDCL (MODE, X) FIXED BIN(15);\nIF C THEN MODE = 1;\n"
         "ELSE MODE = 2;\nX = MODE * 10;\nEND M;",
         "10 20"},
        {"more values than a set holds", "M: PROC;\nDCL (I, X) FIXED BIN(31);\nI = 0;\nDO WHILE(I < 100);\n"
         "I = I + 1;\nEND;\nX = I;\nEND M;",
         "any"},
        {"uninitialized", "M: PROC;\nDCL (I, X) FIXED BIN(31);\nX = I;\nEND M;", "any"},
        {"written out in a loop", "M: PROC;\nDCL C BIT(1);\nDCL (MODE, X, I) FIXED BIN(15);\nIF C THEN MODE = 1;\n"
         "ELSE MODE = 2;\nDO I = 1 TO 3;\nPUT LIST(MODE);\nEND;\nX = MODE * 10;\nEND M;",
         "10 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgCPInfo& cp = Propagate(c.source);
        CpliAssignment* last = nullptr;
        // Each assignment found replaces the one before, so the last in source order remains. A
        // row must therefore end with its assignment to X; in the counting loop I = I + 1 is met
        // first and then dropped.
        VisitAll(program_, [&](CNode* n) {
            if (auto* a = NodeIf<CpliAssignment>(n)) last = a;
        });
        // Ends the whole test and not just this row, since last is dereferenced next.
        ASSERT_NE(last, nullptr);
        // Asks for the value of the source expression's own node, not of the variable X, so it is
        // the value at that statement.
        const LatticeValue value = cp.ValueOf(last->GetSrc());
        // Sorts the numbers and merges equal ones, so the order in which the lattice holds them
        // does not matter. The cast cuts off a fraction, so rows should use whole numbers.
        std::set<long> numbers;
        for (const ConstValue& v : value.Values()) numbers.insert(static_cast<long>(v.number));
        // Numbers are appended even after "any", so a row expecting "any" also requires that the
        // value lists none. An empty text would mean a value that is neither open nor has a
        // number.
        std::string text = value.IsAny() ? "any" : "";
        for (long n : numbers) text += (text.empty() ? "" : " ") + std::to_string(n);
        EXPECT_EQ(text, c.values);
    }
}

}  // namespace
