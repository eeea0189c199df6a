/*
 * Drives the parser's diagnostic scopes from scripts of steps and rows of ready-made tokens, then
 * checks which messages arrive in the global ErrorTable and in what order. The first tests work
 * the scopes directly; the later ones go through EatList, EatParenthesisedList and the recovery
 * skips, which behave differently while a speculative scope is on top. Scopes and ErrorTable are
 * shared by all tests, so the fixture clears both before each one, and loops over several cases
 * clear what they reuse at the top of each round. Parser tests call Feed before the first read.
 */
#include "GateScript.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/PliParser.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "servicelib/Tag.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gate_test;

namespace {

// Keeps the order of reporting, because the cases compare order as well as content.
std::vector<int> ReportedNumbers() {
    std::vector<int> numbers;
    for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
    return numbers;
}

class PliParseDiagnostics : public ::testing::Test {
protected:
    // Both hold global state: a scope left open by a failed test would swallow the next test's
    // messages, and old messages would spoil its counts.
    void SetUp() override {
        ResetDiagnostics();
        ErrorTable->Reset();
    }
    void TearDown() override {
        ResetDiagnostics();
        // One test turns 5739 into a warning and another expects it to be an error, so overrides
        // must not outlive the test that sets them.
        ErrorTable->ClearSeverityOverrides();
    }
    // Takes the row by value, so the end token is added to a copy and the table of cases stays as
    // written.
    void Feed(PliParser& parser, std::vector<lex> tokens) {
        tokens.push_back(Tok(ltEOF, "", 99));
        // The row is stored in the fixture before the script is handed to the parser, so it
        // outlives this call. A second Feed replaces it, which means one parser at a time.
        run_.tokens = std::move(tokens);
        parser.Start(run_.For(parser));
    }
    ScriptRun run_;
};

// A step of a scope script: a scope operation, a message raised, or a check
// of what has been reported so far.
enum class Op { Open, Choice, Close, KeepFirst, Reset, Raise, ReportedSoFar };
struct Step {
    Op op;
    int value = 0;  // message number, or count of messages reported so far
};

// A script has to close every scope it opens, since the test checks afterwards that none is left.
struct ScopeCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> reported;  // in reporting order
};

void RunStep(const Step& step) {
    switch (step.op) {
        case Op::Open: OpenDiagnosticScope(); break;
        case Op::Choice: OpenChoiceScope(); break;
        case Op::Close: CloseDiagnosticScope(); break;
        case Op::KeepFirst: CloseDiagnosticScopeKeepFirst(); break;
        case Op::Reset: ResetDiagnosticScope(); break;
        // Every message is raised at the same position, so only the numbers tell them apart; a
        // script therefore uses each number once.
        case Op::Raise: SyntaxErrorAt(FileCoordinate(1, 0, 0), step.value); break;
        // A check in the middle of a script shows when messages come out, which the final list
        // alone cannot tell.
        case Op::ReportedSoFar: EXPECT_EQ(int(ErrorTable->Messages().size()), step.value); break;
    }
}

constexpr Step Open{Op::Open}, Choice{Op::Choice}, Close{Op::Close}, KeepFirst{Op::KeepFirst},
    Reset{Op::Reset};
constexpr Step Raise(int number) { return {Op::Raise, number}; }
constexpr Step SoFar(int count) { return {Op::ReportedSoFar, count}; }

}  // namespace

// Scopes queue messages; a closing scope reports them, hands them to an
// enclosing scope while speculating, or keeps only the first attempt's.
TEST_F(PliParseDiagnostics, ScopesReportTheWinningAttemptOnly) {
    // The expected orders follow from queues that hold the newest message first. In the nested
    // case the outer queue is 2, 1 and the inner one 4, 3. Closing the inner scope moves its
    // messages one by one to the front of the outer queue: 4 gives 4, 2, 1, then 3 gives 3, 4, 2,
    // 1, which the outer close reports.
    const ScopeCase cases[] = {
        {"no scope reports at once", {Raise(1), SoFar(1)}, {1}},
        {"choice reports newest first", {Choice, Raise(1), Raise(2), SoFar(0), Close}, {2, 1}},
        {"speculative inside speculative passes outward",
         {Open, Raise(1), Raise(2), Open, Raise(3), Raise(4), Close, SoFar(0), Close},
         {3, 4, 2, 1}},
        {"three speculative levels", {Open, Raise(1), Open, Open, Raise(2), Raise(3), Close, Close, SoFar(0), Close},
         {3, 2, 1}},  // each hand-over turns the order
        {"speculative inside choice reports on close", {Choice, Raise(1), Open, Raise(2), Close, SoFar(1), Close},
         {2, 1}},
        {"choice inside speculative waits", {Open, Choice, Raise(1), Close, SoFar(0), Raise(2), Close}, {2, 1}},
        {"keep first reports the first attempt", {Open, Raise(1), Reset, Raise(2), KeepFirst}, {1}},
        {"close reports the last attempt", {Open, Raise(1), Reset, Raise(2), Close}, {2}},
        {"later failed attempts are lost", {Open, Raise(1), Reset, Raise(2), Reset, Raise(3), Reset, KeepFirst}, {1}},
        {"empty first attempt saves nothing", {Open, Reset, Raise(1), Reset, Raise(2), KeepFirst}, {1}},
        {"keep first without a reset reports the queue", {Open, Raise(1), KeepFirst}, {1}},
        {"keep first inside speculative passes outward",
         {Open, Raise(1), Open, Raise(2), Reset, Raise(3), KeepFirst, SoFar(0), Close},
         {2, 1}},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDiagnostics();
        ErrorTable->Reset();
        for (const Step& step : c.steps) RunStep(step);
        // Checked before the numbers, because messages still waiting in an open scope would be
        // missing from the list.
        EXPECT_EQ(CurrentDiagnosticScope(), nullptr);
        EXPECT_EQ(ReportedNumbers(), c.reported);
    }
}

TEST_F(PliParseDiagnostics, SpeculatingFollowsTheTopScope) {
    EXPECT_FALSE(IsSpeculating());
    OpenDiagnosticScope();
    OpenChoiceScope();
    // The choice scope on top hides the speculative one below it, yet the depth still counts that
    // one and stays at 1.
    EXPECT_FALSE(IsSpeculating());
    EXPECT_EQ(SpeculativeDepth(), 1);
    OpenDiagnosticScope();
    EXPECT_TRUE(IsSpeculating());
    EXPECT_EQ(SpeculativeDepth(), 2);
    CloseDiagnosticScope();
    CloseDiagnosticScope();
    // The two closes removed the inner speculative scope and the choice scope, so the first
    // speculative scope is on top again.
    EXPECT_TRUE(IsSpeculating());
    ResetDiagnostics();
    EXPECT_FALSE(IsSpeculating());
    EXPECT_EQ(SpeculativeDepth(), 0);
    EXPECT_EQ(CurrentDiagnosticScope(), nullptr);
}

// Positions stay zero-based like every stored message; queued messages keep
// their text and take the severity in force when they are reported.
TEST_F(PliParseDiagnostics, MessagesKeepTheirPositionAndTakeTheSeverityAtReport) {
    SyntaxError(Pos(1, Coord(0, 3, 7, 7)), 5738, "item list", "X");
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    const ReportedMessage& direct = ErrorTable->Messages()[0];
    EXPECT_EQ(direct.where.Line(), 2);
    EXPECT_EQ(direct.where.Column(), 6);
    EXPECT_EQ(direct.text, ErrorTable->FormatMessage(5738, "item list", "X"));

    OpenChoiceScope();
    SyntaxErrorAt(FileCoordinate(1, 9, 4), 5739, "item list", "Y");
    // Changed between queueing and closing, so the warning can show up only if the severity is
    // looked up at the report.
    ErrorTable->SetSeverity(5739, sevWarning);
    CloseDiagnosticScope();
    ASSERT_EQ(ErrorTable->Messages().size(), 2u);
    const ReportedMessage& queued = ErrorTable->Messages()[1];
    EXPECT_EQ(queued.where.Line(), 9);
    EXPECT_EQ(queued.where.Column(), 4);
    EXPECT_EQ(queued.severity, sevWarning);
    EXPECT_EQ(queued.text, ErrorTable->FormatMessage(5739, "item list", "Y"));
}

TEST_F(PliParseDiagnostics, SeverityOverridesComeFromTheDialectTag) {
    Tag dialect;
    ASSERT_TRUE(dialect.LoadFromString(String(
        "<IBM><OverloadedDiagnostics><msg num='5738' sev='1'/><other num='5739' sev='1'/>"
        "<msg num='5953' sev='4'/></OverloadedDiagnostics></IBM>")));
    ApplySeverityOverrides(dialect);
    EXPECT_EQ(ErrorTable->GetSeverity(5738), sevInformation);
    // Its element is not a msg, so the sev given there is ignored and 5739 keeps its usual
    // severity.
    EXPECT_EQ(ErrorTable->GetSeverity(5739), sevError);
    EXPECT_EQ(ErrorTable->GetSeverity(5953), sevCritical);
    ApplySeverityOverrides(Tag());  // no dialect tag: nothing changes
    EXPECT_EQ(ErrorTable->GetSeverity(5738), sevInformation);
}

namespace {

// An identifier item; any other token fails with a message at its start.
CNode* Identifier(PliParser& parser) {
    // The token is consumed even when it is no identifier. That is why a list whose first item is
    // a star leaves the comma as the next token.
    const lex token = parser.Next();
    // The kind of node does not matter here: the tests look only at the number of items or at
    // null.
    if (token.kind == ltIdent) return new CSequence();
    SyntaxError(token.start, 5738, "identifier", token.text);
    return nullptr;
}

struct ListCase {
    const char* name;
    std::vector<lex> tokens;
    int items;               // 0: no list
    const char* nextText;    // the token read after the list
    std::vector<int> reported;
};

}  // namespace

TEST_F(PliParseDiagnostics, EatListReadsSeparatedItems) {
    const ListCase cases[] = {
        {"three items", Row({{ltIdent, "A"}, {ltComma, ","}, {ltIdent, "B"}, {ltComma, ","}, {ltIdent, "C"}, {ltSemicolon, ";"}}), 3, ";", {}},
        {"one item", Row({{ltIdent, "A"}, {ltSemicolon, ";"}}), 1, ";", {}},
        {"first item fails, no separator read", Row({{ltStar, "*"}, {ltComma, ","}, {ltIdent, "B"}}), 0, ",", {5738}},
        {"later item fails, list keeps the rest", Row({{ltIdent, "A"}, {ltComma, ","}, {ltStar, "*"}, {ltSemicolon, ";"}}), 1, ";", {5738}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorTable->Reset();
        // A new parser for each case keeps tokens read ahead in one case out of the next.
        PliParser parser;
        Feed(parser, c.tokens);
        CSequence* list = EatList(parser, Identifier, ltComma, false);
        EXPECT_EQ(list ? list->Count() : 0, c.items);
        EXPECT_EQ(parser.Next().text, String(c.nextText));
        EXPECT_EQ(ReportedNumbers(), c.reported);
        EXPECT_EQ(CurrentDiagnosticScope(), nullptr);
    }
}

TEST_F(PliParseDiagnostics, EatListInsideAnAttemptQueuesItsMessages) {
    PliParser parser;
    Feed(parser, Row({{ltIdent, "A"}, {ltComma, ","}, {ltStar, "*"}}));
    OpenDiagnosticScope();
    // The failed second item does not cost the first: the list comes back with A in it.
    EXPECT_EQ(EatList(parser, Identifier, ltComma, true)->Count(), 1);
    EXPECT_TRUE(ErrorTable->Messages().empty());
    // The reset ends the failed attempt and empties the queue. Only a keep-first close would bring
    // the message back, so the plain close that follows has nothing to report.
    ResetDiagnosticScope();
    CloseDiagnosticScope();
    EXPECT_TRUE(ErrorTable->Messages().empty());  // the failed attempt is dropped
}

namespace {

struct ParenCase {
    const char* name;
    const char* what;
    std::vector<lex> tokens;
    bool parsed;
    const char* nextText;
    std::vector<int> reported;
    // Counts from one and equals the token's place in the row; it is not looked at when no message
    // is expected.
    int column;  // of the message
};

}  // namespace

// "(" item ")" with the construct named in messages; recovery skips only
// outside speculation.
TEST_F(PliParseDiagnostics, EatParenthesisedListChecksBothParentheses) {
    // A wrong token in place of a parenthesis is consumed and nothing more: without the closing
    // one, the semicolon is read and Z comes next. Only a failed inner item skips further, here
    // over B and the closing parenthesis to Z. The name of the construct selects the numbers: 5953
    // and 5954 for the ordinal list, 5738 and 5739 for the item list.
    const ParenCase cases[] = {
        {"well formed", "item list", Row({{ltLParen, "("}, {ltIdent, "A"}, {ltRParen, ")"}, {ltIdent, "Z"}}), true, "Z", {}, 0},
        {"missing open", "item list", Row({{ltIdent, "A"}, {ltRParen, ")"}}), false, ")", {5738}, 1},
        {"missing close", "item list", Row({{ltLParen, "("}, {ltIdent, "A"}, {ltSemicolon, ";"}, {ltIdent, "Z"}}), false, "Z", {5739}, 3},
        {"ordinal open", "ordinal value list", Row({{ltIdent, "A"}}), false, "EOF", {5953}, 1},
        {"ordinal close", "ordinal value list", Row({{ltLParen, "("}, {ltIdent, "A"}, {ltComma, ","}}), false, "EOF", {5954}, 3},
        {"inner fails, skips through )", "item list",
         Row({{ltLParen, "("}, {ltStar, "*"}, {ltIdent, "B"}, {ltRParen, ")"}, {ltIdent, "Z"}}), false, "Z", {5738}, 2},
    };
    for (const ParenCase& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorTable->Reset();
        PliParser parser;
        auto tokens = c.tokens;
        // Gives the end a text that nextText can name; the end token added by Feed comes after it
        // and has an empty text.
        tokens.push_back(Tok(ltEOF, "EOF", 99));
        Feed(parser, tokens);
        OpenChoiceScope();  // as the statement loop keeps one open
        CNode* result = EatParenthesisedList(parser, Identifier, c.what);
        CloseDiagnosticScope();
        EXPECT_EQ(result != nullptr, c.parsed);
        EXPECT_EQ(parser.Next().text, String(c.nextText));
        EXPECT_EQ(ReportedNumbers(), c.reported);
        if (!c.reported.empty()) {
            EXPECT_EQ(ErrorTable->Messages()[0].where.Column() + 1, c.column);
        }
    }
}

TEST_F(PliParseDiagnostics, RecoverySkipsConsumeNothingWhileSpeculating) {
    using Skipper = void (*)(PliParser&);
    // Pairs each skip with the kind of token it stops behind. The text "x" shows that the kind
    // decides, not the spelling.
    const struct {
        Skipper skip;
        lextype stop;
    } skips[] = {{SkipToSemicolon, ltSemicolon}, {SkipToCloseParen, ltRParen}};
    for (const auto& s : skips) {
        for (bool speculating : {true, false}) {
            SCOPED_TRACE(speculating);
            PliParser parser;
            Feed(parser, Row({{ltIdent, "A"}, {s.stop, "x"}, {ltIdent, "Z"}}));
            // Both branches open a scope, so the single close below fits either. A choice scope is
            // not speculation, and the skip then runs through the stop token to Z.
            speculating ? OpenDiagnosticScope() : OpenChoiceScope();
            s.skip(parser);
            CloseDiagnosticScope();
            EXPECT_EQ(parser.Next().text, String(speculating ? "A" : "Z"));
        }
    }
}
