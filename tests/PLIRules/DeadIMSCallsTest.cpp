// The IMS calls that lie in code that never runs: behind a decided branch
// (recorded by branch pruning in set mode) or where no path goes.
#include "RulesTestSupport.h"

#include "PLIRules/Optimize/DeadIMSCalls.h"
#include "VAZ/Generation/GenExport.h"

#include <fstream>
#include <sstream>

namespace {

// Compares the calls DeadIMSCalls returns with the messages it reports, and checks that the
// program text is the same before and after.
class DeadIMSCallsTest : public RulesTest {
protected:
    std::string Plain() {
        // The tree is printed to a file in the project directory and read back whole, so two
        // results can be compared as strings to see whether the tree changed.
        GenTreeText(program_, u"plain.pli");
        std::ifstream in(project_ / "plain.pli", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DeadIMSCallsTest, CallsInCodeThatNeverRuns) {
    const struct {
        const char* what;
        const char* body;
        const char* dead;  // the lines of the dead IMS calls
    } cases[] = {
        {"behind a flag nobody sets", "IF DEBUG THEN\nCALL PLITDLI(N, PCB, IOA);\nCALL PLITDLI(N, PCB, IOA);", "6"},
        {"in a clause a known mode never takes",
         "MODE = 'A';\nSELECT;\nWHEN(MODE = 'A')\nCALL AIBTDLI(N, PCB, IOA);\nWHEN(MODE = 'B')\nCALL AIBTDLI(N, PCB, IOA);\n"
         "END;",
         "10"},
        {"in a loop never entered", "DO WHILE(DEBUG);\nCALL PLITDLI(N, PCB, IOA);\nEND;", "6"},
        {"where no path goes", "RETURN;\nCALL PLITDLI(N, PCB, IOA);", "6"},
        {"other calls in dead code are not IMS calls", "IF DEBUG THEN\nCALL PB(N);\nCALL PLITDLI(N, PCB, IOA);", ""},
        {"a flag that may be set", "IF C THEN\nCALL PLITDLI(N, PCB, IOA);", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analyse(std::string("M: PROC OPTIONS(MAIN);\nDCL (PB, AIBTDLI) ENTRY EXTERNAL;\nDCL (N FIXED BIN(31), PCB PTR, "
                            "IOA CHAR(80), MODE CHAR(1), C BIT(1));\nDCL DEBUG BIT(1) STATIC INIT('0'B);\n") +
                c.body + "\nEND M;");
        const std::string before = Plain();
        // Cleared after the analysis and the first print, so the messages read below belong to
        // DeadIMSCalls.
        ErrorTable->Reset();
        std::string lines;
        for (CpliCall* call : DeadIMSCalls(program_))
            lines += (lines.empty() ? "" : " ") + std::to_string(call->NodeStart().Line() + 1);
        EXPECT_EQ(lines, c.dead);
        std::string reported;
        // Only message 19550 is compared and others are passed over. Its positions must give the
        // same lines in the same order as the returned calls; Line() counts from 0, hence the + 1.
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == 19550) reported += (reported.empty() ? "" : " ") + std::to_string(m.where.Line() + 1);
        EXPECT_EQ(reported, c.dead);
        EXPECT_EQ(Plain(), before);  // set mode: the tree stays as it is
    }
}

}  // namespace
