/*
 * Parses short control-flow and thread statements and checks what the parser keeps and what it
 * reports. The table tests hand rows of source, expected text and expected messages to Check,
 * which parses each row afresh and compares both results exactly, message order included. An empty
 * expected text means the statement was refused and left nothing in the tree. The remaining tests
 * call Parse themselves and then query that latest parse, for token positions or for declarations
 * made from use. Both fixture names are aliases of one class, so they share its helpers.
 */
#include "ControlTestSupport.h"

#include <string>
#include <vector>

using namespace control_test;

namespace {

using ControlStatements = ControlParse;

// A trailing operand the statement can't take refuses it whole, with the message at that operand:
// in "ITERATE L X;" the X stands in column 11. "STOP = 1;" shows that a keyword followed by "=" is
// still an assignment target.
TEST_F(ControlStatements, ReadStopLeaveIterateAndReturn) {
    Check({
        {"STOP;", "STOP", {}},
        {"STOP X;", "", {"5760 1:6"}},
        {"LEAVE;", "LEAVE", {}},
        {"LEAVE L;", "LEAVE L", {}},
        {"LEAVE 5;", "", {"5759 1:7"}},
        {"ITERATE;", "ITERATE", {}},
        {"ITERATE L X;", "", {"5863 1:11"}},
        {"RETURN;", "RETURN", {}},
        {"RETURN (A + 1);", "RETURN(A+1)", {}},
        {"RETURN A;", "", {"5767 1:8"}},
        {"RETURN (A) X;", "", {"5767 1:12"}},
        {"STOP = 1;", "STOP=1", {}},
    });
}

// WAIT tries the event form, then the thread form; when neither fits, the
// event form's message is the one reported.
TEST_F(ControlStatements, ReadBothWaitForms) {
    // "WAIT THREAD (T) X;" shows which message survives: 5761 points at THREAD in column 6, where
    // the event form gave up, not at the X in column 17.
    Check({
        {"WAIT (E1, E2);", "WAIT(E1,E2)", {}},
        {"WAIT (E1) (1);", "WAIT(E1)(1)", {}},
        {"WAIT E1;", "", {"5761 1:6"}},
        // A parenthesis left open fails the assignment reading too, inside
        // its argument list: that cascade (5690) is not reported.
        {"WAIT (E1 E2);", "", {"5758 1:10"}},
        {"WAIT (E1) (1 X;", "", {"5758 1:14"}},
        {"WAIT (E1) X;", "", {"5757 1:11"}},
        {"WAIT THREAD (T);", "WAIT THREAD(T)", {}},
        {"WAIT THREAD (T) X;", "", {"5761 1:6"}},
        {"WAIT = 5;", "WAIT=5", {}},
    });
}

// A WAIT that no reading accepts leaves the following statements and their
// messages as they would be without it.
TEST_F(ControlStatements, GoOnAfterAFailedWait) {
    Parse("WAIT X;\nSTOP;\nSTOP Y;\nWAIT = 1;\nEXIT;");
    EXPECT_EQ(WrittenText(), "STOP | WAIT=1 | EXIT");
    EXPECT_EQ(OwnMessages(), (std::vector<std::string>{"5761 1:6", "5760 3:6"}));
}

TEST_F(ControlStatements, MarkKeywordsSemicolonsAndLabels) {
    Parse("LEAVE L;");
    const auto* leave = First<CpliLeave>();
    // First gives null when nothing was written or the first statement is of another class, so
    // this must stop the test before the pointer is used.
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->Key.Start().Column(), 1u);
    EXPECT_EQ(leave->Semicolon.Start().Column(), 8u);
    // The node ends at the column of its semicolon, not one past it.
    EXPECT_EQ(leave->NodeEnd().Column(), 8u);
    const auto* label = As<CpliIdentNode>(leave->GetLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->Key.Present());
    EXPECT_EQ(label->Key.Start().Column(), 7u);
    EXPECT_EQ(label->NodeStart().Column(), 7u);

    Parse("RETURN (1);");
    const auto* ret = First<CpliReturn>();
    ASSERT_NE(ret, nullptr);
    EXPECT_TRUE(ret->Key.Present());
    EXPECT_EQ(ret->Semicolon.Start().Column(), 11u);
}

using ThreadStatements = ControlParse;

TEST_F(ThreadStatements, ReadExitDelayFetchAndRelease) {
    // FETCH takes SET and TITLE in either order, but the written form puts SET first. A repeated
    // SET is reported at its second keyword, column 17, yet the statement stays and the later
    // value, Q, wins.
    Check({
        {"EXIT;", "EXIT", {}},
        {"EXIT 1;", "", {"5780 1:6"}},
        {"DELAY (5);", "DELAY(5)", {}},
        {"DELAY 5;", "", {"5738 1:7"}},
        {"DELAY (5) X;", "", {"5762 1:11"}},
        {"DELAY = 5;", "DELAY=5", {}},
        {"FETCH A, B SET (P) TITLE ('X');", "FETCH A,B SET(P) TITLE('X')", {}},
        {"FETCH A TITLE ('X') SET (P);", "FETCH A SET(P) TITLE('X')", {}},
        {"FETCH A SET (P) SET (Q);", "FETCH A SET(Q)", {"5779 1:17"}},
        {"FETCH A X;", "", {"5780 1:9"}},
        {"FETCH = 1;", "FETCH=1", {}},
        {"RELEASE *;", "RELEASE *", {}},
        {"RELEASE A, B;", "RELEASE A,B", {}},
        {"RELEASE A X;", "", {"5780 1:11"}},
        {"RELEASE 5;", "", {"5704 1:9"}},
    });
}

TEST_F(ThreadStatements, ReadDisplayOptions) {
    // Here messages don't refuse the statement: EVENT without REPLY is reported at the statement's
    // start, 1:1, and still kept. A repeated option keeps its last value.
    Check({
        {"DISPLAY (M);", "DISPLAY(M)", {}},
        {"DISPLAY (M) REPLY (R) EVENT (E);", "DISPLAY(M) EVENT(E) REPLY(R)", {}},
        {"DISPLAY (M) EVENT (E);", "DISPLAY(M) EVENT(E)", {"5763 1:1"}},
        {"DISPLAY (M) EVENT (E) EVENT (F);", "DISPLAY(M) EVENT(F)", {"5763 1:1", "5764 1:23"}},
        {"DISPLAY (M) REPLY (R) REPLY (S);", "DISPLAY(M) REPLY(S)", {"5765 1:23"}},
        {"DISPLAY (M) REPLY R;", "", {"5738 1:19"}},
        {"DISPLAY (M) X;", "", {"5813 1:13"}},
    });
}

TEST_F(ThreadStatements, ReadAttachAndDetach) {
    // ENV in the written form shows only the number inside TSTACK; a bare number in its place
    // refuses the statement at column 23.
    Check({
        {"ATTACH P;", "ATTACH P", {}},
        {"ATTACH P THREAD (T) ENV (TSTACK (4096));", "ATTACH P THREAD(T) ENV(4096)", {}},
        {"ATTACH P ENVIRONMENT (TSTACK (1)) THREAD (T);", "ATTACH P THREAD(T) ENV(1)", {}},
        {"ATTACH P THREAD (T) THREAD (U);", "ATTACH P THREAD(U)", {"5779 1:21"}},
        {"ATTACH P ENVIRONMENT (4096);", "", {"5747 1:23"}},
        {"ATTACH P X;", "", {"5844 1:10"}},
        {"DETACH THREAD (T);", "DETACH THREAD(T)", {}},
        {"DETACH (T);", "", {"5846 1:8"}},
        {"DETACH THREAD (T) X;", "", {"5847 1:19"}},
    });
}

TEST_F(ThreadStatements, MarkTheirKeywords) {
    Parse("FETCH A TITLE ('X') SET (P);");
    const auto* fetch = First<CpliFetch>();
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->Key.Start().Column(), 1u);
    EXPECT_EQ(fetch->KeyTitle.Start().Column(), 9u);
    EXPECT_EQ(fetch->KeySet.Start().Column(), 21u);
    EXPECT_EQ(fetch->Semicolon.Start().Column(), 28u);

    Parse("WAIT THREAD (T);");
    const auto* wait = First<CpliWaitThread>();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->Key.Present());
    EXPECT_TRUE(wait->Semicolon.Present());
    // The THREAD word is accepted but leaves no mark, unlike WAIT and the semicolon.
    EXPECT_FALSE(wait->KeyThread.Present());

    // ATTACH records none of its keywords; its extent still covers it.
    Parse("ATTACH P;");
    const auto* attach = First<CpliAttach>();
    ASSERT_NE(attach, nullptr);
    EXPECT_FALSE(attach->Key.Present());
    EXPECT_FALSE(attach->Semicolon.Present());
    EXPECT_EQ(attach->NodeStart().Column(), 1u);
    // Column 9 is where the semicolon stands, though the node holds no mark for it.
    EXPECT_EQ(attach->NodeEnd().Column(), 9u);
}

// Names used as events or fetched entries are declared so when nothing else
// declares them.
TEST_F(ThreadStatements, DeclareEventsAndEntriesFromTheirUse) {
    Parse("WAIT (E1);\nDISPLAY (M) REPLY (R) EVENT (E2);\nFETCH A;\nRELEASE B;");
    EXPECT_NE(ContextualDeclaration("E1").find("EVENT"), std::string::npos);
    EXPECT_NE(ContextualDeclaration("E2").find("EVENT"), std::string::npos);
    const std::string fetched = ContextualDeclaration("A");
    EXPECT_NE(fetched.find("ENTRY"), std::string::npos);
    EXPECT_NE(fetched.find("EXTERNAL"), std::string::npos);
    // RELEASE alone declares nothing from use, so no 5934 message names B.
    EXPECT_EQ(ContextualDeclaration("B"), "");
}

}  // namespace
