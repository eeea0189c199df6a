// Recovery after a faulty statement: no statement after it is lost, the
// block structure stays, and one fault gives one message.
#include "ParseTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class PliParseRecovery : public ParseTest {
protected:
    // The class names of the written statements of the first procedure.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (CNode* node : Written()) kinds.push_back(node->Name());
        return kinds;
    }
};

}  // namespace

// A missing ")" inside an attribute, a dimension, an argument list or an
// option list ends at the statement's ";": the next DECLARE and CALL are
// kept (X stays declared: no implicit declaration) and the fault has one
// message.
TEST_F(PliParseRecovery, AMissingCloseParenStopsAtTheStatementsEnd) {
    struct Case {
        const char* statement;
        const char* kind;  // of the first statement, when it is kept
    } cases[] = {
        {"DCL E ENTRY(FIXED;", "pliDeclareStatement"},
        {"DCL E ENTRY(FIXED BIN(31);", "pliDeclareStatement"},
        {"DCL E(3 FIXED;", nullptr},
        {"DCL E CHAR(8;", nullptr},
        {"DCL E ENTRY OPTIONS(ASM;", "pliDeclareStatement"},
        {"DCL E FILE ENV(FB;", nullptr},
        {"CALL E(X, (1);", nullptr},
        {"E = F(X, 2;", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Parse(std::string("T: PROC OPTIONS(MAIN);\n  ") + c.statement +
              "\n  DCL X FIXED BIN;\n  CALL E(X);\nEND T;\n");
        std::vector<std::string> kinds = Kinds();
        ASSERT_GE(kinds.size(), 2u);
        EXPECT_EQ(kinds[kinds.size() - 2], "pliDeclareStatement");
        EXPECT_EQ(kinds.back(), "pliCallStatement");
        if (c.kind) {
            EXPECT_EQ(kinds.front(), c.kind);
        }
        // X of CALL E(X) stays declared.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "5822 4:11"), 0);
        EXPECT_EQ(CountOf(5709), 0);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().substr(messages.front().find(' ') + 1, 2), "2:");  // the fault's own line
    }
}

// An ON statement whose condition fails keeps its BEGIN block as a block:
// its END closes the block, not the procedure, and its declarations stay
// its own.
TEST_F(PliParseRecovery, AFailedOnStatementKeepsItsBeginBlock) {
    Parse("T: PROC OPTIONS(MAIN);\n"
          "  DCL X FIXED;\n"
          "  ON NOSUCH BEGIN;\n"
          "    DCL Y FIXED;\n"
          "    Y = 1;\n"
          "  END;\n"
          "  X = 2;\n"
          "END T;\n");
    EXPECT_EQ(messages, std::vector<std::string>{"5790 3:7"});
    const std::vector<std::string> kinds = Kinds();
    EXPECT_EQ(kinds, (std::vector<std::string>{"pliDeclareStatement", "pliBlock", "pliAssignment"}));
}

// A PROCEDURE header that fails keeps its block: the body and its END
// belong to the procedure, and the statements after it to the enclosing one.
TEST_F(PliParseRecovery, AFailedProcedureHeaderKeepsItsBlock) {
    struct Case {
        const char* header;
        const char* message;
    } cases[] = {
        {"Q: PROC(A, B;", "5718 3:16"},
        {"Q: PROC(A) XYZ;", "5710 3:15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Parse(std::string("T: PROC OPTIONS(MAIN);\n"
                          "  DCL X FIXED;\n  ") +
              c.header +
              "\n"
              "    DCL A FIXED;\n"
              "  END Q;\n"
              "  X = 2;\n"
              "END T;\n");
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        const std::vector<std::string> kinds = Kinds();
        EXPECT_EQ(kinds, (std::vector<std::string>{"pliDeclareStatement", "pliProcedure", "pliAssignment"}));
    }
}

// PROCEDURE as an assignment's target is no failed header.
TEST_F(PliParseRecovery, AnAssignmentToAVariableNamedProcedureStaysOne) {
    Parse("T: PROC OPTIONS(MAIN);\n  DCL PROC FIXED;\n  L: PROC = 1;\nEND T;\n");
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"pliDeclareStatement", "pliAssignment"}));
}

// GO TO L(1) and GO TO L(2) with the label L(1): L is the block's label
// array, not an undeclared entry.
TEST_F(PliParseRecovery, ASubscriptedLabelReferenceNamesTheLabelArray) {
    Parse("T: PROC OPTIONS(MAIN);\n"
          "  DCL X FIXED;\n"
          "  GO TO L(1);\n"
          "L(1): X = 2;\n"
          "  GO TO L(2);\n"
          "END T;\n");
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::vector<CNode*> written = Written();
    ASSERT_EQ(written.size(), 4u);
    auto* jump = NodeIf<CpliGoto>(written[1]);
    ASSERT_NE(jump, nullptr);
    auto* target = NodeIf<CpliCallOrSlice>(jump->GetLabel());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->NodeStart(), FileCoordinate(0, 2, 9));  // L of GO TO L(1)
}
