// Branch pruning in prune mode (the tree rewritten) and set mode (the nodes
// of branches that never run recorded, the tree unchanged).
#include "RulesTestSupport.h"

#include "PLIRules/Optimize/BranchPruning.h"
#include "PliFlow/ConstantPropagation.h"
#include "VAZ/Generation/GenExport.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

class BranchPruningTest : public RulesTest {
protected:
    // The statements between the declaration and the END of
    // "M: PROC; DCL (V, X) FIXED BIN(31); <body> END M;", as the plain writer
    // writes them, runs of blanks as one.
    std::string Body() {
        GenTreeText(program_, u"plain.pli");
        std::ifstream in(project_ / "plain.pli", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string squeezed;
        for (char c : text.str()) {
            const bool blank = c == ' ' || c == '\n';
            if (blank && (squeezed.empty() || squeezed.back() == ' ')) continue;
            squeezed += blank ? ' ' : c;
        }
        const std::string from = "FIXED BINARY (31); ", to = " END M;";
        const auto start = squeezed.find(from), end = squeezed.rfind(to);
        if (start == std::string::npos || end == std::string::npos || end < start) return squeezed;
        return squeezed.substr(start + from.size(), end - start - from.size());
    }
    void Parse(const std::string& body) {
        Analyse("M: PROC;\nDCL (V, X) FIXED BIN(31);\n" + body + "\nEND M;");
    }
};

const struct {
    const char* what;
    const char* body;
    const char* pruned;     // the body after prune mode
    const char* recorded;   // the lines (1-based) of the statements set mode records
    bool decidedInSetMode;
    bool decidedInPruneMode;
} kCases[] = {
    {"IF false without ELSE leaves its labels on an empty statement", "L1: IF '0'B THEN\nX = 1;\nX = 0;",
     "L1:; X = 0;", "4", true, true},
    // Jump targets: a branch a GOTO can enter is never taken for dead, and a
    // label that goes with its statement stays on an empty one.
    {"a branch never taken that a GOTO enters stays", "IF '0'B THEN\nL4: X = 1;\nGOTO L4;", "", "", false, false},
    {"DO WHILE false whose body a GOTO enters stays", "DO WHILE('0'B);\nL5: X = 6;\nEND;\nGOTO L5;", "", "", false,
     false},
    {"a labelled DO WHILE false leaves its label for the GOTO", "L6: DO WHILE('0'B);\nX = 6;\nEND;\nGOTO L6;",
     "L6:; GOTO L6;", "4 5", false, true},
    {"a SELECT clause a GOTO enters keeps its statement",
     "SELECT;\nWHEN('0'B)\nL7: X = 13;\nWHEN(V = 2)\nX = 14;\nEND;\nGOTO L7;",
     "", "", false, false},
    {"IF true becomes THEN, which takes the labels", "L2: IF '1'B THEN\nX = 2;\nELSE\nX = 3;", "L2: X = 2;", "6",
     true, true},
    {"a replacement is judged in turn", "IF '1'B THEN\nIF '0'B THEN\nX = 4;\nELSE\nX = 5;", "X = 5;", "5", true, true},
    {"DO WHILE false", "DO WHILE('0'B);\nX = 6;\nEND;\nX = 0;", "X = 0;", "4 5", false, true},
    // An iterative group assigns its start value before it tests WHILE.
    {"DO I = start WHILE false keeps the start assignment", "L8: DO X = V + 1 TO 10 WHILE('0'B);\nV = 6;\nEND;",
     "L8: X = V + 1;", "4 5", false, true},
    {"a limit that calls something keeps the group", "DO X = 1 TO F(V) WHILE('0'B);\nV = 6;\nEND;", "", "4 5",
     false, false},
    {"one of several iterations keeps the group", "DO X = 1, 2 WHILE('0'B);\nV = 6;\nEND;", "", "4 5", false,
     false},
    {"SELECT becomes its always-taken clause", "SELECT;\nWHEN('0'B)\nX = 10;\nWHEN('1'B)\nX = 11;\nEND;",
     "X = 11;", "5", true, true},
    {"SELECT whose clauses never run, without OTHERWISE", "SELECT;\nWHEN('0'B)\nX = 12;\nEND;\nX = 0;", "X = 0;",
     "5", false, true},
    {"a clause that never runs keeps its condition", "SELECT;\nWHEN('0'B)\nL3: X = 13;\nWHEN(V = 2)\nX = 14;\nEND;",
     "SELECT; WHEN ('0'B) L3:; WHEN (V = 2) X = 14; END;", "5", false, false},
    {"an open clause before an always-taken one",
     "SELECT;\nWHEN(V = 1)\nX = 7;\nWHEN('1'B)\nX = 8;\nOTHERWISE\nX = 9;\nEND;",
     "SELECT; WHEN (V = 1) X = 7; WHEN ('1'B) X = 8; OTHERWISE; END;", "9", true, true},
    {"a SELECT on a computed selector goes with its temporary", "SELECT(V + 1);\nOTHERWISE\nX = 15;\nEND;",
     "X = 15;", "", true, true},
    {"nothing constant", "IF V = 1 THEN\nX = 1;\nDO WHILE(V < 3);\nV = V + 1;\nEND;", "", "", false, false},
};

TEST_F(BranchPruningTest, PruneModeRewritesTheTree) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Parse(c.body);
        const std::string before = Body();
        const bool decided = PruneBranches(program_->FirstSon(), nullptr, nullptr);
        EXPECT_EQ(decided, c.decidedInPruneMode);
        EXPECT_EQ(Body(), *c.pruned ? c.pruned : before);
    }
}

TEST_F(BranchPruningTest, SetModeRecordsAndLeavesTheTree) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Parse(c.body);
        const std::string before = Body();
        NodeSet unreachable;
        EXPECT_EQ(PruneBranches(program_->FirstSon(), nullptr, &unreachable), c.decidedInSetMode);
        std::set<int> lines;
        for (const CNode* node : unreachable)
            if (NodeIf<CpliStatement>(const_cast<CNode*>(node))) lines.insert(node->NodeStart().Line() + 1);
        std::string text;
        for (int line : lines) text += (text.empty() ? "" : " ") + std::to_string(line);
        EXPECT_EQ(text, c.recorded);
        EXPECT_EQ(Body(), before);
    }
}

// With the propagated values, a flag that is never set decides its IF.
TEST_F(BranchPruningTest, PropagatedValuesDecideConditions) {
    Analyse("M: PROC;\nDCL (V, X) FIXED BIN(31);\nDCL DEBUG BIT(1) STATIC INIT('0'B);\nIF DEBUG THEN\nX = 1;\n"
            "IF V = 1 THEN\nX = 2;\nEND M;");
    ProgDFAInfo info;
    ProgCPInfo values(*info.BuildProgCFG());
    values.PropagateConstants();
    EXPECT_TRUE(PruneBranches(program_->FirstSon(), &values, nullptr));
    const std::string body = Body();
    EXPECT_EQ(body.find("X = 1;"), std::string::npos) << body;
    EXPECT_NE(body.find("IF V = 1 THEN X = 2;"), std::string::npos) << body;
}

}  // namespace
