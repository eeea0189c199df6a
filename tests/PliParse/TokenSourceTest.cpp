#include "GateScript.h"
#include "PliParse/PliParser.h"
#include "VAZ/Common/ErrDescr.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include "support/CheckRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace gate_test;

namespace {

class PliParseTokenSource : public ::testing::Test {
protected:
    void SetUp() override { ErrorTable->Reset(); }

    // Starts `parser` over `tokens` followed by an end of file.
    void Feed(PliParser& parser, std::vector<lex> tokens) {
        tokens.push_back(Tok(ltEOF, "", 99));
        run_.tokens = std::move(tokens);
        parser.Start(run_.For(parser));
    }

    static std::vector<int> MessageNumbers() {
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }

    ScriptRun run_;
    CheckRecorder checks_;
};

struct Joined {
    int kind;
    const char* text;
};

struct JoinCase {
    const char* name;
    std::vector<lex> raw;
    std::vector<Joined> expected;  // before the end of file
    std::vector<int> messages;
};

}  // namespace

// The raw-token step joins the scanner's pieces of constants and checks
// their digits.
TEST_F(PliParseTokenSource, JoinsConstantsAndChecksDigits) {
    const std::vector<JoinCase> table = {
        {"bit string", Row({{ltString, "'0101'"}, {ltIdent, "B"}}), {{22, "'0101'B"}}, {}},
        {"bad bit digit", Row({{ltString, "'0102'"}, {ltIdent, "B"}}), {{22, "'0102'B"}}, {5669}},
        {"underscores", Row({{ltString, "'1010_1010'"}, {ltIdent, "B"}}), {{22, "'1010_1010'B"}}, {}},
        {"hex", Row({{ltString, "'C1C2'"}, {ltIdent, "X"}}), {{22, "'C1C2'X"}}, {}},
        {"bad hex digit", Row({{ltString, "'G1'"}, {ltIdent, "X"}}), {{22, "'G1'X"}}, {5834}},
        {"octal", Row({{ltString, "'17'"}, {ltIdent, "B3"}}), {{22, "'17'B3"}}, {}},
        {"bad octal digit", Row({{ltString, "'18'"}, {ltIdent, "B3"}}), {{22, "'18'B3"}}, {5833}},
        {"graphic, unchecked", Row({{ltString, "'ABC'"}, {ltIdent, "G"}}), {{21, "'ABC'G"}}, {}},
        {"mixed", Row({{ltString, "'AB'"}, {ltIdent, "M"}}), {{22, "'AB'M"}}, {}},
        {"blank before suffix", Row({{ltString, "'01'"}, {ltBlank, " "}, {ltIdent, "B"}}),
         {{19, "'01'"}, {18, "B"}}, {}},
        {"no suffix word", Row({{ltString, "'01'"}, {ltIdent, "BB"}}), {{19, "'01'"}, {18, "BB"}}, {}},
        {"integer", Row({{ltNumber, "12"}}), {{24, "12"}}, {}},
        {"float", Row({{ltNumber, "12"}, {ltDot, "."}, {ltNumber, "5"}, {ltIdent, "E"}, {ltMinus, "-"}, {ltNumber, "3"}}),
         {{25, "12.5E-3"}}, {}},
        {"exponent joined to E", Row({{ltNumber, "1"}, {ltIdent, "E5"}}), {{25, "1E5"}}, {}},
        {"leading point", Row({{ltDot, "."}, {ltNumber, "5"}}), {{24, ".5"}}, {}},
        {"point alone", Row({{ltDot, "."}, {ltIdent, "A"}}), {{34, "."}, {18, "A"}}, {}},
        {"trailing point", Row({{ltNumber, "12"}, {ltDot, "."}, {ltSemicolon, ";"}}), {{24, "12."}, {40, ";"}}, {}},
        {"binary fixed", Row({{ltNumber, "101"}, {ltIdent, "B"}}), {{26, "101"}}, {}},
        {"bad binary digit", Row({{ltNumber, "121"}, {ltIdent, "B"}}), {{26, "121"}}, {5671}},
        {"binary float", Row({{ltNumber, "1"}, {ltDot, "."}, {ltNumber, "1"}, {ltIdent, "E3B"}}), {{27, "1.1E3"}}, {}},
        {"imaginary", Row({{ltNumber, "12"}, {ltIdent, "I"}}), {{28, "12"}}, {}},
        {"binary float imaginary", Row({{ltNumber, "1"}, {ltIdent, "E3BI"}}), {{31, "1E3"}}, {}},
        {"exponent without digits", Row({{ltNumber, "1"}, {ltIdent, "E"}, {ltSemicolon, ";"}}),
         {{20, "1"}, {40, ";"}}, {5670}},
        {"handle", Row({{ltEqual, "="}, {ltGreater, ">"}}), {{1, ">"}}, {}},
        {"equal then greater apart", Row({{ltEqual, "="}, {ltBlank, " "}, {ltGreater, ">"}}), {{11, "="}, {14, ">"}}, {}},
    };
    for (const JoinCase& c : table) {
        SCOPED_TRACE(c.name);
        ErrorTable->Reset();
        PliParser parser(16);
        Feed(parser, c.raw);
        std::vector<std::pair<int, std::string>> actual;
        for (lex t = parser.Next(); t.kind != ltEOF; t = parser.Next()) actual.emplace_back(t.kind, t.text.ToConstChar());
        std::vector<std::pair<int, std::string>> expected;
        for (const Joined& j : c.expected) expected.emplace_back(j.kind, j.text);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(MessageNumbers(), c.messages);
        parser.Stop();
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// A joined number ends at its last letter, the base and imaginary ones
// included: a writer copying the constant's text copied `10` for `10B`.
TEST_F(PliParseTokenSource, AJoinedNumberEndsAtItsLastLetter) {
    const struct {
        const char* name;
        std::vector<lex> raw;
        unsigned lastColumn;
    } table[] = {
        {"binary", {Tok(ltNumber, "101", 1, 1), Tok(ltIdent, "B", 1, 4)}, 4},
        {"imaginary", {Tok(ltNumber, "12", 1, 1), Tok(ltIdent, "I", 1, 3)}, 3},
        {"binary float imaginary", {Tok(ltNumber, "1", 1, 1), Tok(ltIdent, "E3BI", 1, 2)}, 5},
        {"decimal", {Tok(ltNumber, "12", 1, 1), Tok(ltSemicolon, ";", 1, 3)}, 2},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        PliParser parser(16);
        Feed(parser, c.raw);
        const lex constant = parser.Next();
        EXPECT_EQ(constant.stop.ToFC(), Tok(ltIdent, "X", 1, c.lastColumn).stop.ToFC());
        parser.Stop();
    }
}

// A message of a joined constant stands at the constant's start; 5670 names
// the token after the E. The error table holds zero-based coordinates, as
// for every other message.
TEST_F(PliParseTokenSource, MessagesStandAtTheirTokens) {
    PliParser parser(16);
    Feed(parser, {Tok(ltString, "'2'", 3, 5), Tok(ltIdent, "B", 3, 8), Tok(ltNumber, "7", 4, 2), Tok(ltIdent, "E", 4, 3),
                  Tok(ltComma, ",", 4, 4)});
    while (parser.Next().kind != ltEOF) {}
    parser.Stop();
    const auto& messages = ErrorTable->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].number, 5669);
    EXPECT_EQ(messages[0].where, FileCoordinate(0, 2, 4));
    EXPECT_EQ(messages[1].number, 5670);
    EXPECT_EQ(messages[1].where, FileCoordinate(0, 3, 3));
    EXPECT_EQ(messages[1].args, MessageArgs{String(",")});
}

// With a ring of 4, after 6 tokens three tokens can be put back and the
// fourth is lost; a ring of 1 puts nothing back.
TEST_F(PliParseTokenSource, UngetIsBoundedByTheRing) {
    struct Case {
        int ring;
        int read;
        int ungets;  // that succeed
    };
    for (const Case c : {Case{4, 6, 3}, Case{4, 2, 2}, Case{1, 3, 0}, Case{16, 5, 5}, Case{3, 7, 2}, Case{5, 8, 4}}) {
        SCOPED_TRACE("ring " + std::to_string(c.ring) + ", read " + std::to_string(c.read));
        PliParser parser(c.ring);
        std::vector<lex> raw;
        for (int i = 0; i < 8; ++i) raw.push_back(Tok(ltIdent, ("T" + std::to_string(i)).c_str(), unsigned(i + 1)));
        Feed(parser, raw);
        std::vector<lex> read;
        for (int i = 0; i < c.read; ++i) read.push_back(parser.Next());
        for (int i = 0; i < c.ungets; ++i) parser.Unget(read[std::size_t(c.read - 1 - i)]);
        EXPECT_EQ(parser.GetPosition(), c.read - c.ungets);
        ErrorTable->Reset();
        try {
            parser.Unget(read.front());
            ADD_FAILURE() << "the ring still held the token";
        } catch (ErrDescr* e) {
            EXPECT_EQ(e->GetNumber(), 5638);
            delete e;
        }
        // Reported at the lost token, zero-based (T0 is on line 1, column 1).
        ASSERT_EQ(ErrorTable->Messages().size(), 1u);
        EXPECT_EQ(ErrorTable->Messages()[0].where, FileCoordinate(0, 0, 0));
        parser.Stop();
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// Going back to a position the ring has dropped (a statement longer than
// the configured look-ahead) ends the reading with 5638 at the oldest token
// still held, instead of reading on from a wrong token.
TEST_F(PliParseTokenSource, GoingBackBeyondTheRingEndsWithAMessage) {
    PliParser parser(4);
    std::vector<lex> raw;
    for (int i = 0; i < 8; ++i) raw.push_back(Tok(ltIdent, ("T" + std::to_string(i)).c_str(), 1, unsigned(3 * i + 1)));
    Feed(parser, raw);
    const int start = parser.GetPosition();
    for (int i = 0; i < 6; ++i) parser.Next();
    try {
        parser.SetPosition(start);
        ADD_FAILURE() << "the position was clamped";
    } catch (ErrDescr* e) {
        EXPECT_EQ(e->GetNumber(), 5638);
        delete e;
    }
    ASSERT_EQ(MessageNumbers(), std::vector<int>{5638});
    EXPECT_EQ(ErrorTable->Messages()[0].where, FileCoordinate(0, 0, 9));  // T3, the oldest held
    parser.Stop();
    EXPECT_TRUE(checks_.reports.empty());
}

// Going back to a position is bounded like putting tokens back: the oldest
// position the ring holds works, an older one throws 5638 (it used to fail
// a check and read from a clamped position).
TEST_F(PliParseTokenSource, SetPositionIsBoundedByTheRing) {
    PliParser parser(4);
    std::vector<lex> raw;
    for (int i = 0; i < 8; ++i) raw.push_back(Tok(ltIdent, ("T" + std::to_string(i)).c_str(), unsigned(i + 1)));
    Feed(parser, raw);
    for (int i = 0; i < 6; ++i) parser.Next();
    parser.SetPosition(3);
    EXPECT_EQ(parser.Next().text, String("T3"));
    try {
        parser.SetPosition(2);
        ADD_FAILURE() << "the ring still held the token";
    } catch (ErrDescr* e) {
        EXPECT_EQ(e->GetNumber(), 5638);
        delete e;
    }
    parser.Stop();
    EXPECT_TRUE(checks_.reports.empty());
}

// A ring larger than a small program grows, then takes its whole size; the
// tokens it holds read back the same across the growth and once it wraps.
TEST_F(PliParseTokenSource, ALargeRingHoldsItsSizeAcrossGrowthAndWrapping) {
    struct Case {
        const char* name;
        int read;
        int oldestHeld;
    };
    constexpr int kRing = 5000;
    for (const Case c :
         {Case{"just past the growth by doubling", 4100, 0}, Case{"wrapped twice", 12000, 12000 - kRing + 1}}) {
        SCOPED_TRACE(c.name);
        PliParser parser(kRing);
        std::vector<lex> raw;
        for (int i = 0; i < c.read + 1; ++i)
            raw.push_back(Tok(ltIdent, ("TOKEN_" + std::to_string(i)).c_str(), unsigned(i + 1)));
        Feed(parser, raw);
        for (int i = 0; i < c.read; ++i) parser.Next();
        for (int back : {c.read - 1, (c.oldestHeld + c.read) / 2, c.oldestHeld}) {
            parser.SetPosition(back);
            EXPECT_EQ(parser.Next().text, String("TOKEN_" + std::to_string(back)));
        }
        if (c.oldestHeld > 0) {
            try {
                parser.SetPosition(c.oldestHeld - 1);
                ADD_FAILURE() << "the ring held more than its size";
            } catch (ErrDescr* e) {
                EXPECT_EQ(e->GetNumber(), 5638);
                delete e;
            }
        }
        parser.Stop();
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// Going back re-reads from the ring without asking the gate; Previous,
// NextIs and SkipToken work on the same positions.
TEST_F(PliParseTokenSource, RereadsFromTheRingWithoutAskingTheGate) {
    PliParser parser(8);
    int reads = 0;
    parser.SetReadCallback([&] { ++reads; });
    Feed(parser, Row({{ltIdent, "A"}, {ltComma, ","}, {ltIdent, "B"}, {ltSemicolon, ";"}}));
    EXPECT_EQ(parser.Next().text, String("A"));
    const int mark = parser.GetPosition();
    EXPECT_TRUE(parser.NextIs(ltComma));
    parser.SkipToken();
    EXPECT_EQ(parser.Next().text, String("B"));
    EXPECT_EQ(parser.Previous().text, String("B"));
    const int produced = run_.produced;
    parser.SetPosition(mark);
    EXPECT_EQ(parser.Next().text, String(","));
    EXPECT_EQ(parser.Next().text, String("B"));
    EXPECT_EQ(run_.produced, produced);
    EXPECT_EQ(parser.Next().kind, ltSemicolon);
    EXPECT_EQ(reads, 7);  // every Next, NextIs and SkipToken
    lex wrong = Tok(ltIdent, "X");
    parser.Unget(wrong);  // the ring holds ";": a different kind is reported
    EXPECT_EQ(checks_.reports, (std::vector<std::string>{"PliParse\\LexGate:1312"}));
    parser.Stop();
}

// PeekKind and PeekText name the token at the read position wherever the
// position went: asked twice, after Next, Unget and SetPosition, and once the
// ring wrapped; neither consumes it.
TEST_F(PliParseTokenSource, PeekKindFollowsTheReadPosition) {
    PliParser parser(3);
    Feed(parser, Row({{ltIdent, "ACCOUNT_BALANCE"}, {ltComma, ","}, {ltLParen, "("}, {ltRParen, ")"},
                      {ltSemicolon, ";"}, {ltPlus, "+"}, {ltStar, "*"}}));
    EXPECT_EQ(parser.PeekText(), u"ACCOUNT_BALANCE");
    EXPECT_EQ(parser.PeekKind(), ltIdent);
    EXPECT_EQ(parser.PeekKind(), ltIdent);
    EXPECT_EQ(parser.Next().text, String("ACCOUNT_BALANCE"));
    EXPECT_EQ(parser.PeekKind(), ltComma);
    parser.Next();
    const lex open = parser.Next();
    EXPECT_EQ(parser.PeekKind(), ltRParen);
    parser.Unget(open);
    EXPECT_EQ(parser.PeekKind(), ltLParen);
    parser.Next();
    parser.Next();
    EXPECT_EQ(parser.PeekKind(), ltSemicolon);
    parser.SetPosition(3);
    EXPECT_EQ(parser.PeekKind(), ltRParen);
    parser.Next();
    const lex semicolon = parser.Next();
    EXPECT_EQ(parser.PeekKind(), ltPlus);
    parser.Unget(semicolon);
    EXPECT_EQ(parser.PeekKind(), ltSemicolon);
    EXPECT_EQ(parser.PeekText(), u";");
    parser.SetPosition(6);
    EXPECT_EQ(parser.PeekKind(), ltStar);
    EXPECT_EQ(parser.PeekText(), u"*");
    parser.Next();
    EXPECT_EQ(parser.PeekText(), u"");  // the end of file has no text
    EXPECT_EQ(parser.Next().kind, ltEOF);
    parser.Stop();
    EXPECT_TRUE(checks_.reports.empty());
}

// Comments, blank runs and control tokens never reach the parser: comments
// go to the comment callback (an empty range when the next token starts at
// the same place), control tokens set the prelude flag and the region.
TEST_F(PliParseTokenSource, ConsumesCommentsBlanksAndControlTokens) {
    PliParser parser(8);
    std::vector<std::pair<FileCoordinate, FileCoordinate>> comments;
    parser.SetCommentCallback(
        [&](const FileCoordinate& from, const FileCoordinate& to) { comments.emplace_back(from, to); });
    Feed(parser, {Tok(ltPreludeStart, ""), Tok(ltIdent, "P", 1, 1), Tok(ltPreludeEnd, ""), Tok(ltComment, "/*x*/", 1, 3),
                  Tok(ltBlank, " ", 1, 8), Tok(ltAutoIncludeStart, "PROCSTART"), Tok(ltIdent, "Q", 1, 9),
                  Tok(ltAutoIncludeEnd, "PROCSTART"), Tok(ltAutoIncludeStart, "PROCEND"), Tok(ltComment, "/*y*/", 2, 1),
                  Tok(ltIdent, "R\x0e\x0f", 2, 1), Tok(ltAutoIncludeEnd, "PROCEND")});
    struct Step {
        const char* text;
        bool prelude;
        int region;
    };
    for (const Step s : {Step{"P", true, 0}, Step{"Q", false, 1}, Step{"R", false, 2}, Step{"", false, 0}}) {
        SCOPED_TRACE(s.text);
        lex t = parser.Next();
        EXPECT_EQ(t.text, String(s.text));
        EXPECT_EQ(parser.InPrelude(), s.prelude);
        EXPECT_EQ(parser.Region(), s.region);
    }
    parser.Stop();
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0], std::make_pair(FileCoordinate(0, 0, 2), FileCoordinate(0, 0, 6)));
    // Followed by R at the same place: an empty range.
    EXPECT_EQ(comments[1], std::make_pair(FileCoordinate(0, 1, 0), FileCoordinate(0, 1, -1)));
}

// Shift codes are dropped wherever they stand in a text, short or long, and
// units that differ from them in one bit or in the high byte stay.
TEST_F(PliParseTokenSource, DropsShiftCodesAnywhereInAText) {
    const std::u16string letters = u"ABCDEFGHIJ";
    std::vector<lex> raw;
    std::vector<std::u16string> expected;
    unsigned line = 1;
    auto add = [&](std::u16string text, std::u16string kept) {
        raw.push_back(lex(ltIdent, String(text), Pos(1, Coord(0, line, 1, 1)), Pos(1, Coord(0, line, 2, 2))));
        expected.push_back(std::move(kept));
        ++line;
    };
    for (std::size_t length = 1; length <= letters.size(); ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char16_t code : {String::SO, String::SI}) {
                std::u16string text = letters.substr(0, length);
                text[at] = code;
                std::u16string kept = text;
                kept.erase(at, 1);
                add(text, kept);
            }
        }
    }
    for (char16_t near : {u'\x0C', u'\x0D', u'\x1E', u'\x1F', u'\x10', u'\u010E', u'\u0F0F', u'\u8F0E'}) {
        for (std::size_t at : {0u, 3u, 5u}) {
            std::u16string text = letters.substr(0, 6);
            text[at] = near;
            add(text, text);
        }
    }
    PliParser parser(4);
    Feed(parser, raw);
    for (const std::u16string& kept : expected) {
        SCOPED_TRACE(String(kept).ToConstChar());
        const lex t = parser.Next();
        EXPECT_EQ(t.kind, ltIdent);
        EXPECT_EQ(t.text.view(), std::u16string_view(kept));
    }
    EXPECT_EQ(parser.Next().kind, ltEOF);
    parser.Stop();
}

// The comment-read hook runs once at the first read after comments went to
// the comment callback (two comments in a row: once), and at no other read.
TEST_F(PliParseTokenSource, CommentReadHookRunsOnceAfterComments) {
    PliParser parser(8);
    static int touches;
    touches = 0;
    int comments = 0;
    parser.SetCommentCallback([&](const FileCoordinate&, const FileCoordinate&) { ++comments; });
    parser.SetCommentReadCallback([] { ++touches; });
    Feed(parser, {Tok(ltIdent, "A", 1, 1), Tok(ltComment, "/*x*/", 1, 2), Tok(ltIdent, "B", 1, 7),
                  Tok(ltIdent, "C", 1, 9), Tok(ltComment, "/*y*/", 2, 1), Tok(ltComment, "/*z*/", 3, 1),
                  Tok(ltIdent, "D", 4, 1), Tok(ltIdent, "E", 4, 3)});
    struct Step {
        const char* text;
        int touches;  // after reading the token
    };
    for (const Step s : {Step{"A", 0}, Step{"B", 1}, Step{"C", 1}, Step{"D", 2}, Step{"E", 2}}) {
        EXPECT_EQ(parser.Next().text, String(s.text));
        EXPECT_EQ(touches, s.touches) << s.text;
    }
    // Reading again from the ring meets no comment.
    parser.SetPosition(0);
    parser.SkipToken();
    EXPECT_EQ(touches, 2);
    parser.Stop();
    EXPECT_EQ(comments, 3);
}

// The raw-token step splits an identifier after its head: digits become a
// digit string (read back as a number), the rest an identifier, with their
// columns.
TEST_F(PliParseTokenSource, SplitsNumberSuffixes) {
    struct Case {
        const char* text;
        std::vector<Joined> pieces;  // head, then what is read after it
        std::vector<unsigned> columns;
    };
    const std::vector<Case> table = {
        {"E", {{18, "E"}}, {10}},
        {"E12", {{18, "E"}, {24, "12"}}, {10, 11}},
        {"E3X", {{18, "E"}, {24, "3"}, {18, "X"}}, {10, 11, 12}},
        {"BI", {{18, "B"}, {18, "I"}}, {10, 11}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        PliParser parser(8);
        Feed(parser, {Tok(ltIdent, "SENTINEL", 1, 1)});
        lex head = parser.SplitNumberSuffix(Tok(ltIdent, c.text, 2, 10), 1);
        std::vector<lex> pieces{head};
        for (std::size_t i = 1; i < c.pieces.size(); ++i) pieces.push_back(parser.ReadToken());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(int(pieces[i].kind), c.pieces[i].kind) << i;
            EXPECT_EQ(pieces[i].text, String(c.pieces[i].text)) << i;
            EXPECT_EQ(pieces[i].start.Column(), c.columns[i]) << i;
        }
        EXPECT_EQ(parser.ReadToken().text, String("SENTINEL"));
        parser.Stop();
    }
}
