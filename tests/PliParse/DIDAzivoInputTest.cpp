// The preprocessor's input layer: line reading (margins, tabs, *PROCESS, line
// ends), the token scanner, the lexer object and the output filter.
#include "baselib/Configuration.h"
#include "DIDAzivoTestSupport.h"

#include "DIDAzivo/MacroOutput.h"
#include "VAZ/Common/ErrDescr.h"

namespace {

using DIDAzivoLineReading = DIDAzivoTest;

// One source text and the two dumps it must give. tokens lists each token as its kind number and
// its quoted text, so 18'X' is a name and 33' ' a blank; starts lists one line.column for each of
// those tokens, in the same order. A case that changes one list has to change the other too.
struct LineCase {
    const char* name;
    std::string source;
    std::string tokens;
    std::string starts;
    int left = 2;  // the left input margin
};

TEST_F(DIDAzivoLineReading, MarginsTabsAndProcessLines) {
    // A *PROCESS line leaves a single blank, placed at the start of the line after it. With margin
    // 1, X then also stands at 2.1, which is why some cases expect 2.1 twice. A tab that starts in
    // column 1 gives no token under margin 2, while one at column 5 is a blank of its own and the
    // next character stands in column 9.
    const LineCase cases[] = {
        {"column 1 is outside the margins", "X= 1;\n", "11'=' 33' ' 20'1' 40';' 33' '", "1.2 1.3 1.4 1.5 1.6"},
        // A full line runs on into the next: its line end lies outside the margins.
        {"columns after 72 are dropped", " " + std::string(70, 'A') + "BCD\nXE\n",
         "18'" + std::string(70, 'A') + "BE' 33' '", "1.2 2.3"},
        {"a tab in column 1 reaches column 9", "\tX\n", "18'X' 33' '", "1.9 1.10"},
        {"a tab at column 5 reaches column 9", " ABC\tX\n", "18'ABC' 33'\t' 18'X' 33' '", "1.2 1.5 1.9 1.10"},
        {"PROCESS MARGINS sets the margins", "*PROCESS MARGINS(1,80);\nX=1;\n", "33' ' 18'X' 11'=' 20'1' 40';' 33' '",
         "2.1 2.1 2.2 2.3 2.4 2.5"},
        {"lower case PROCESS too", "*process margins ( 1 , 80 );\nX\n", "33' ' 18'X' 33' '", "2.1 2.1 2.2"},
        {"other PROCESS lines change nothing", "*process xopt;\n X\n", "33' ' 18'X' 33' '", "2.1 2.2 2.3"},
        {"a star without PROCESS is dropped", "*X=1;\n", "18'X' 11'=' 20'1' 40';' 33' '", "1.2 1.3 1.4 1.5 1.6"},
        // Column 1 inside the margins: options lines are still read there,
        // what only looks like one is program text.
        {"PROCESS in column 1 with margin 1", "*process xopt;\n X\n", "33'  ' 18'X' 33' '", "2.1 2.2 2.3", 1},
        {"%PROCESS in column 1 with margin 1", "%PROCESS XOPT;\n X\n", "33'  ' 18'X' 33' '", "2.1 2.2 2.3", 1},
        {"PROCESS MARGINS after a line with margin 1", " A\n*PROCESS MARGINS(2,72);\nXB\n", "33' ' 18'A' 33' ' 33' ' 18'B' 33' '",
         "1.1 1.2 1.3 3.1 3.2 3.3", 1},
        {"a comment line starting with *PROCESS", "/*\n*PROCESS */X\n", "32'/*\\n*PROCESS */' 18'X' 33' '", "1.1 2.12 2.13", 1},
        {"a product continued on the next line", "X=A\n*PROCESSES;\n", "18'X' 11'=' 18'A' 33' ' 3'*' 18'PROCESSES' 40';' 33' '",
         "1.1 1.2 1.3 1.4 2.1 2.2 2.11 2.12", 1},
        // The first character of a line after a line end that follows a sign,
        // as every line reads it.
        {"later lines with a left margin of 3", "XYA;\nZWB;\n", "18'A' 40';' 33' ' 18'B' 40';' 33' '",
         "1.3 1.4 1.5 2.3 2.4 2.5", 3},
        {"later lines with margin 1", "A;\nB;\n", "18'A' 40';' 33' ' 18'B' 40';' 33' '", "1.1 1.2 1.3 2.1 2.2 2.3", 1},
        {"a star in column 1 of a later line is dropped", " A;\n*B;\n", "18'A' 40';' 33' ' 18'B' 40';' 33' '",
         "1.2 1.3 1.4 2.2 2.3 2.4"},
        {"a later line that starts with a tab", " A;\n\tB;\n", "18'A' 40';' 33' ' 18'B' 40';' 33' '",
         "1.2 1.3 1.4 2.9 2.10 2.11"},
        {"a tab at the left margin of a later line", " A;\nX\tB;\n", "18'A' 40';' 33' ' 33'\t' 18'B' 40';' 33' '",
         "1.2 1.3 1.4 2.2 2.9 2.10 2.11"},
        {"a later line shorter than the margin", " A;\nX\n B;\n", "18'A' 40';' 33' ' 33' ' 18'B' 40';' 33' '",
         "1.2 1.3 1.4 2.2 3.2 3.3 3.4"},
        {"the last line without a line end", " A;\nXB", "18'A' 40';' 33' ' 18'B'", "1.2 1.3 1.4 2.2"},
        // A full-width letter: the file is held two bytes a unit.
        {"later lines of a wide text", " A;\nXB;\xEF\xBC\xA1\n", "18'A' 40';' 33' ' 18'B' 40';' 18'\xEF\xBC\xA1' 33' '",
         "1.2 1.3 1.4 2.2 2.3 2.4 2.5"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the scan, because the first line is already read under this margin. The
        // sources with *PROCESS MARGINS move the margins again while they are being read, so a
        // case can begin under one pair and end under another.
        PLICfg->SetLeftinmargin(c.left);
        const std::vector<lex> tokens = ScanFile("p.pli", c.source);
        EXPECT_EQ(Dump(tokens), c.tokens);
        EXPECT_EQ(Starts(tokens), c.starts);
        *PLICfg = PLIConfiguration();  // margins back to 2-72
    }
}

// Each line feed of the same text is replaced by the other line end, and both the tokens and their
// positions must stay equal. Comparing positions matters: a CR LF counted as two line ends would
// keep most tokens but shift the line numbers.
TEST_F(DIDAzivoLineReading, LineEndsOfAnyKindGiveTheSameTokens) {
    const std::string lf = " DCL A /* one\n two */ CHAR;\n\n X = 'a';\n";
    const std::vector<lex> expected = ScanFile("lf.pli", lf);
    for (const char* end : {"\r\n", "\r"}) {
        std::string other;
        for (char c : lf) other += c == '\n' ? std::string(end) : std::string(1, c);
        const std::vector<lex> tokens = ScanFile("other.pli", other);
        EXPECT_EQ(Dump(tokens), Dump(expected));
        EXPECT_EQ(Starts(tokens), Starts(expected));
    }
    // Pins the line feed reading itself, since three readings that are wrong in the same way would
    // still agree. The second comment line loses its column 1 blank, and the line end after CHAR;
    // together with the empty line gives just one blank token.
    EXPECT_EQ(Dump(expected),
              "18'DCL' 33' ' 18'A' 33' ' 32'/* one\\ntwo */' 33' ' 18'CHAR' 40';' 33' ' 18'X' 33' ' 11'=' 33' ' "
              "19''a'' 40';' 33' '");
}

TEST_F(DIDAzivoLineReading, LongRunsOfEmptyLinesAreRead) {
    const std::vector<lex> tokens = ScanFile("e.pli", " A\n" + std::string(300000, '\n') + " B\n");
    EXPECT_EQ(Dump(tokens), "18'A' 33' ' 18'B' 33' '");
    EXPECT_EQ(Starts(tokens), "1.2 1.3 300002.2 300002.3");
}

TEST_F(DIDAzivoLineReading, TextCharactersStandAfterTheirAdvance) {
    SourceBuffer text(String("A"), Pos(1, Coord(0, 5, 3, 3)));
    ASSERT_TRUE(text.Open());
    const CharRecord r = text.GetChar();
    EXPECT_EQ(r.ch, u'A');
    EXPECT_EQ(std::make_pair(r.pos.Line(), r.pos.Column()), std::make_pair(5u, 4u));
    EXPECT_TRUE(r.lineStart);
}

TEST_F(DIDAzivoLineReading, StatisticsCountSourceCommentAndBlankLines) {
    // source counts all lines, the comment and blank ones included. In the first case one line of
    // code, one blank line and two comment lines make 4, 2 and 1.
    struct Case {
        const char* text;
        unsigned source, comment, blank;
    } cases[] = {
        // One line end inside the comment; the line end that closes the file
        // opens no further line.
        {" A;\n\n /* c\n c */\n", 4, 2, 1},
        // The end of input closes a last line without a line end.
        {" A;\n B;", 2, 0, 0},
        {" A;\n   ", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile("s.pli", c.text);
        MacroLexer lexer{String("s.pli")};
        lexer.Buffer().statistics = true;
        ASSERT_TRUE(lexer.Buffer().Open());
        // Started after the file is open and before the first token is read, so that the counts
        // cover the whole file from its first line.
        StartSourceStatistics();
        ReadAll(lexer);
        // The statistics are looked up by the file number less one.
        const sourceStatistic* stat = FindSourceStatistic(unsigned(lexer.Buffer().FileNumber() - 1));
        ASSERT_NE(stat, nullptr);
        EXPECT_EQ(stat->sourceLines, c.source);
        EXPECT_EQ(stat->commentLines, c.comment);
        EXPECT_EQ(stat->blankLines, c.blank);
    }
}

// The record a buffer counts its lines in is looked up anew when the run's
// statistics start again: the lines read after that count in the new record.
TEST_F(DIDAzivoLineReading, StatisticsStartedAgainCountTheLinesReadAfter) {
    WriteFile("s.pli", " A;\n B;\n\n C;\n");
    MacroLexer lexer{String("s.pli")};
    lexer.Buffer().statistics = true;
    ASSERT_TRUE(lexer.Buffer().Open());
    StartSourceStatistics();
    // Reads A, the semicolon and the blank made by the line end, which is the first token with the
    // flag. The assertion ends the loop if the text runs out before any token has it.
    for (lex t = lexer.NextRaw(); !t.lineBreak; t = lexer.NextRaw()) ASSERT_NE(t.kind, ltEOF);  // line 1 read
    StartSourceStatistics();
    ReadAll(lexer);
    const sourceStatistic* stat = FindSourceStatistic(unsigned(lexer.Buffer().FileNumber() - 1));
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->sourceLines, 3u);
    EXPECT_EQ(stat->blankLines, 1u);
}

// ---------------------------------------------------------------------------
using DIDAzivoScanner = DIDAzivoTest;

// A text, the tokens it must give in the notation of LineCase, and the numbers of the messages it
// must raise, in order. An empty list means that the scan has to stay silent.
struct ScanCase {
    const char* name;
    std::u16string text;
    std::string tokens;
    std::vector<int> messages;
};

// Several cases fix what happens to malformed or full-width input. 12AB splits into a number and a
// name, an open comment comes out as a string token (19), and an open string gives no token at
// all. Full-width comment signs are handed on as plain ones, but a full-width ** keeps its own
// characters.
TEST_F(DIDAzivoScanner, TokensOfNormalText) {
    // With autodetection on, a sign learned in one case would be known in the cases after it, and
    // their results would depend on the order of the table.
    PLICfg->SetBoolOpAutodetect(false);
    inittranslation();  // only the configured "|" and "^"
    const ScanCase cases[] = {
        {"names are upper-cased", u"ab12 12AB", "18'AB12' 33' ' 20'12' 18'AB'", {}},
        {"operators", u"a->b**c<=d>=e", "18'A' 0'->' 18'B' 2'**' 18'C' 10'<=' 18'D' 13'>=' 18'E'", {}},
        {"configured OR", u"a||b|c", "18'A' 7'||' 18'B' 17'|' 18'C'", {}},
        {"configured NOT", u"x ^= y ^< z", "18'X' 33' ' 12'^=' 33' ' 18'Y' 33' ' 9'^<' 33' ' 18'Z'", {}},
        {"strings keep doubled quotes", u"'it''s' \"a'b\"", "19''it''s'' 33' ' 19'\"a'b\"'", {}},
        {"a comment", u"/* x */a", "32'/* x */' 18'A'", {}},
        {"an open comment is a string token", u"a /* x", "18'A' 33' ' 19'/* x'", {}},
        {"an open string ends the text", u"a 'xy", "18'A' 33' '", {}},
        {"an invalid character", u"a\u00a7b", "18'A' 18'\u00a7' 18'B'", {5986}},
        {"a period", u"a.b", "18'A' 34'.' 18'B'", {}},
        {"two slashes outside char48", u"a//b", "18'A' 4'/' 4'/' 18'B'", {}},
        {"every name character", u"a_b@c#d$e9", "18'A_B@C#D$E9'", {}},
        {"full-width names, digits and underscores",
         u"\uFF41\uFF42\uFF11 x\uFF3Fy \uFF11\uFF12",
         "18'\uFF21\uFF22\uFF11' 33' ' 18'X\uFF3FY' 33' ' 20'\uFF11\uFF12'", {}},
        {"a comment in full-width signs", u"\uFF0F\uFF0A x \uFF0A\uFF0Fa", "32'/* x */' 18'A'", {}},
        {"a full-width operator pair", u"a\uFF0A\uFF0Ab", "18'A' 2'\uFF0A\uFF0A' 18'B'", {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the messages of the case before, so that MessageNumbers gives only what this
        // text raised.
        ErrorTable->Reset();
        EXPECT_EQ(Dump(ScanText(c.text)), c.tokens);
        EXPECT_EQ(MessageNumbers(), c.messages);
    }
}

// A file that ends inside a comment says so once, where the comment starts:
// an error when text after its "/*" on later lines was read as comment, a
// warning when the file ends on the comment's line (its "*/" past the right
// margin or missing: nothing was swallowed). A text that is no file (a macro
// value, an argument) ends its comment silently.
TEST_F(DIDAzivoScanner, AFileEndingInsideACommentSaysWhereTheCommentStarts) {
    // The long comments are built to end exactly at the margin: the blank is column 1, the opening
    // signs are columns 2 and 3, and 69 letters fill columns 4 to 72. The closing signs after them
    // lie beyond the margin and are never seen. Whether 5621 or 5639 follows depends on the later
    // lines holding text or only blanks.
    const struct {
        const char* name;
        std::string source;
        std::string said;  // "number line:column" of the message, empty for none
    } cases[] = {
        {"a closed comment", " A /* x */\n", ""},
        {"a comment open at the end", " A;\n   /* x\n B;\n", "5621 2:4"},
        {"a comment closed past the right margin", " /*" + std::string(69, 'c') + " */\n P: PROC;\n", "5621 1:2"},
        {"a double-byte run open at the end", " /* \x0e\x41\x41\n", "5639 1:2"},
        {"the last line's comment closed past the right margin", " A;\n /*" + std::string(69, 'c') + " */\n",
         "5639 2:2"},
        {"blank lines after it", " A;\n /*" + std::string(69, 'c') + " */\n\n   \n", "5639 2:2"},
        {"a comment open on the last line", " A;\n /* x", "5639 2:2"},
    };
    // Needed for the case with the double-byte run: its \x0e opens a run that nothing closes. The
    // other sources hold neither of the two codes.
    SetConf([] {
        DidAzivoConfiguration conf;
        conf.leftGraphic = u'\x0e';
        conf.rightGraphic = u'\x0f';
        conf.graphicsEnabled = true;
        return conf;
    }());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorTable->Reset();
        ScanFile("c.pli", c.source);
        // Several messages would be appended one after the other, so a second report makes the
        // comparison fail. The position in a message counts lines and columns from zero, hence the
        // added 1; the positions of tokens are printed without it.
        std::string said;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == 5621 || m.number == 5639)
                said += std::to_string(m.number) + " " + std::to_string(m.where.Line() + 1) + ":" +
                        std::to_string(m.where.Column() + 1);
        EXPECT_EQ(said, c.said);
        // Only the two numbers above are collected in the string, so this count is what catches
        // any other message.
        EXPECT_EQ(MessageNumbers().size(), c.said.empty() ? 0u : 1u);
    }
}

// Under this character set the pairs become single tokens: // is kind 39, .. is kind 41, and .,
// has kind 40, the same as a semicolon. A period followed by anything else, as in C.D, stays a
// plain period. Under the other set // is two slashes.
TEST_F(DIDAzivoScanner, Char48Spellings) {
    PLICfg->Setcharset(PLIConfiguration::char48);
    EXPECT_EQ(Dump(ScanText(u"A//B")), "18'A' 39'//' 18'B'");
    EXPECT_EQ(Dump(ScanText(u"A..B.,C.D")), "18'A' 41'..' 18'B' 40'.,' 18'C' 34'.' 18'D'");
}

TEST_F(DIDAzivoScanner, OrAndNotAutodetection) {
    PLICfg->SetBoolOpAutodetect(true);
    inittranslation();  // autodetection starts from empty sets
    // The order of these cases matters. The first meets !! and reports 5980 as it learns the sign;
    // the second then reads a single ! as OR without a message. Moved to the front, the second
    // case would meet an unknown sign.
    const ScanCase cases[] = {
        {"a candidate pair becomes concatenation", u"a!!b", "18'A' 7'!!' 18'B'", {5980}},
        {"a learned sign needs no second report", u"a!b", "18'A' 17'!' 18'B'", {}},
        {"a NOT candidate", u"\u00ac=b", "12'\u00ac=' 18'B'", {5980}},
        {"a national sign before a parenthesis is NOT", u"\u00b1(b)", "42'\u00b1' 35'(' 18'B' 36')'", {5980}},
        {"a doubled national sign is OR", u"\u00b6\u00b6", "7'\u00b6\u00b6'", {5980}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This clears the messages but not the learned signs, which is what the second case
        // depends on.
        ErrorTable->Reset();
        EXPECT_EQ(Dump(ScanText(c.text)), c.tokens);
        EXPECT_EQ(MessageNumbers(), c.messages);
    }
}

TEST_F(DIDAzivoScanner, BlankRunBeforeALineEndHasTheLineBreakFlag) {
    const std::vector<lex> tokens = ScanFile("b.pli", " A   \nB\n");
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_EQ(Dump({tokens[1]}), "33'    '");  // three blanks and the line end
    EXPECT_TRUE(tokens[1].lineBreak);
    EXPECT_FALSE(tokens[0].lineBreak);
}

// A digit made an OR sign is a sign wherever it stands, in names and numbers too.
TEST_F(DIDAzivoScanner, ADigitConfiguredAsASignEndsNamesAndNumbers) {
    PLICfg->SetBoolOpAutodetect(false);
    PLICfg->SetOr(String(u"7"));
    // Has to follow both settings, because the signs are taken from the configuration at this
    // call. A17B then splits into A1, the sign 7 and B, and 271 into 2, the sign and 1.
    inittranslation();
    EXPECT_EQ(Dump(ScanFile("d.pli", " A17B 271 7\n")),
              "18'A1' 17'7' 18'B' 33' ' 20'2' 17'7' 20'1' 33' ' 17'7' 33' '");
}

// With double-byte input expected, a name cut from a file's plain text has its
// shift codes checked, and is handed on without them, as a text's name is.
TEST_F(DIDAzivoScanner, ExpectedDoubleByteInputChecksTheShiftCodesOfFileNames) {
    struct Case {
        const char* name;
        // Some literals are written in two pieces because B and A are hexadecimal digits: in one
        // piece they would be read as part of the escape before them.
        std::string word;
        bool unbalanced;
    } cases[] = {
        {"no shift code", "AB", false},
        {"a pair around nothing", "A\x0e\x0f" "B", false},
        {"a shift-out left open", "A\x0e" "B", true},
        {"a shift-in without a shift-out", "AB\x0f", true},
        {"a shift code leads the name", "\x0f" "AB", true},
    };
    // Switches the expected double-byte input on for the test and off again when it is left, also
    // when an exception leaves it. The setting is in cfg and outlives the test, so without the
    // destructor later tests would have their shift codes checked.
    struct MbcsInput {
        MbcsInput() { cfg->SetMBCSInput(true); }
        ~MbcsInput() { cfg->SetMBCSInput(false); }
    } mbcs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorTable->Reset();
        EXPECT_EQ(Dump(ScanFile("m.pli", " " + c.word + " X\n")), "18'AB' 33' ' 18'X' 33' '");
        EXPECT_EQ(MessageNumbers(), c.unbalanced ? std::vector<int>{8145} : std::vector<int>{});
        // The same word is now read as a text. Without this reset the message from the file
        // reading would still be in the table and hide a missing or doubled one here.
        ErrorTable->Reset();
        // The bytes of the words are all below 0x80, so copying them one by one into 16-bit units
        // gives the same characters.
        EXPECT_EQ(Dump(ScanText(std::u16string(c.word.begin(), c.word.end()))), "18'AB'");
        EXPECT_EQ(MessageNumbers(), c.unbalanced ? std::vector<int>{8145} : std::vector<int>{});
    }
}

// A file's tokens are cut straight from its plain text where it can be; a
// text's one character at a time (a token's first character too where no
// character was put back, as after "("). Every character, leading a token,
// inside a name or number or after an operator's first sign, gives the same
// tokens either way, whatever the signs, the character set and the width the
// file is held in.
TEST_F(DIDAzivoScanner, FilesCutEveryCharacterAsTextsDo) {
    // These seven characters and the 93 printable ones added below, 95 less the two quotes, make
    // 100. With five settings that gives 500 lines, each read as a text and as a file.
    std::u16string characters = u"\t\x0e\x0f\u00a7\u00ac\u00e9\u00ff";
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        if (c != u'\'' && c != u'"') characters += c;  // a string would run on to the end of input
    }
    // Writes each 16-bit unit as one to three bytes of UTF-8: U+00E9 becomes C3 A9 and U+FF21
    // becomes EF BC A1. Surrogate pairs are not joined, so the text must not hold characters above
    // U+FFFF.
    auto utf8 = [](std::u16string_view text) {
        std::string out;
        for (char16_t c : text) {
            if (c < 0x80) out += char(c);
            else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            else out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        }
        return out;
    };
    // Varies what decides how a character is cut: whether a digit is an OR sign, whether char48
    // pairs are known, and whether the file is held in one or two bytes a unit.
    const struct {
        const char16_t* orSigns;
        PLIConfiguration::charsetEnum charset;
        const char16_t* tail;  // a full-width letter: a file of two-byte units
    } settings[] = {{u"|", PLIConfiguration::char60, u""},
                    {u"7", PLIConfiguration::char60, u""},
                    {u"|", PLIConfiguration::char48, u""},
                    {u"|", PLIConfiguration::char60, u" \uFF21"},
                    {u"7", PLIConfiguration::char48, u" \uFF21"}};
    PLICfg->SetBoolOpAutodetect(false);
    PLICfg->SetRightinmargin(200);  // the line stays inside the margins, tabs expanded too
    for (const auto& setting : settings) {
        PLICfg->SetOr(String(setting.orSigns));
        PLICfg->Setcharset(setting.charset);
        // Repeated for each setting, since a changed OR sign takes effect only through this call.
        inittranslation();
        for (char16_t c : characters) {
            const std::u16string s(1, c);
            // No "/*": a comment left open would take in the file's line end.
            const std::u16string line = u"a" + s + u"b" + s + s + u"12" + s + u"3-" + s + u"<" + s + u">" + s +
                                        u"Z*" + s + u"Z(" + s + u"(" + s + s + u")" + setting.tail;
            SCOPED_TRACE(utf8(line));
            ErrorTable->Reset();
            // The reading as a text is the reference: no token list is written down, and the file
            // has only to agree with it in tokens and messages.
            const std::string text = Dump(ScanText(line));
            const std::vector<int> messages = MessageNumbers();
            ErrorTable->Reset();
            // The file line gets a blank for column 1, which is outside the margins and gives no
            // token. The text ends in a parenthesis or a letter, never in a blank, so the line end
            // always makes a blank token of its own, the one added to the expected list.
            EXPECT_EQ(Dump(ScanFile("c.pli", " " + utf8(line) + "\n")), text + " 33' '");
            EXPECT_EQ(MessageNumbers(), messages);
        }
    }
}

// Names, blanks, comments and strings are read in runs; every token's
// extent, its line-break flag and where the lexer stands after it (a saved
// lexer resumes there) are those of reading one character at a time, at the
// margins, tabs, line ends, stars, quotes and shift codes that end a run.
TEST_F(DIDAzivoScanner, RunsEndWhereCharactersEndThem) {
    // Shared by the two Latin-1 cases, whose files hold the same characters in different
    // encodings. Columns count characters and not bytes: the string covers columns 2 to 9, eight
    // characters, although its é takes two bytes in one of the files.
    const std::string kLatin1Tokens =
        "19''caf\xC3\xA9 x'' 1.2-1.9 @1.11 | 33' ' 1.10-1.10 @1.12 | 32'/*\xC3\xA9*/' 1.11-1.15 @1.16 | "
        "33' ' 1.16-1.16 @1.18 | 18'AB' 1.17-1.18 @2.1 | 33' ' 1.19-1.19 @3.2";
    // The position after @ shows whether a token had to look ahead. In a(b) the name A ends at
    // column 2, but the parenthesis was read to find its end, so the lexer stands at 1.4. The
    // parenthesis at column 3 needs no further character and leaves it at 1.4 as well. Likewise ->
    // stands right after its last sign, and a lone - one column further.
    const struct {
        const char* name;
        std::string source;
        std::string tokens;  // kind'text' start-stop, then the lexer's position
    } cases[] = {
        // The line end after column 72 gives no blank: the name runs on.
        {"a name and blanks up to the right margin", " " + std::string(68, 'A') + "  BC\n X\n",
         "18'" + std::string(68, 'A') + "' 1.2-1.69 @1.71 | 33'  ' 1.70-1.71 @1.73 | 18'BX' 1.72-2.2 @3.1 | "
         "33' ' 2.3-2.3 @4.2"},
        {"a tab and a shift code end runs", " AB\tC  \x0e\x0f D\n",
         "18'AB' 1.2-1.3 @1.9 | 33'\t' 1.4-1.4 @1.9 | 18'C' 1.9-1.9 @1.11 | 33'  ' 1.10-1.11 @1.13 | "
         "18'\x0e\x0f' 1.12-1.13 @1.15 | 33' ' 1.14-1.14 @1.16 | 18'D' 1.15-1.15 @2.1 | 33' ' 1.16-1.16 @3.2"},
        {"a comment over lines with stars", " /* a*b **\n  c */X\n",
         "32'/* a*b **\\n c */' 1.2-2.6 @2.7 | 18'X' 2.7-2.7 @3.1 | 33' ' 2.8-2.8 @4.2"},
        {"a comment cut by the right margin", " /*" + std::string(69, 'c') + "dd\n */\n",
         "32'/*" + std::string(69, 'c') + "*/' 1.2-2.3 @2.4 | 33' ' 2.4-2.4 @4.2"},
        {"strings with doubled quotes over a line end", " 'a''b  \n c' \"x\"\n",
         "19''a''b   c'' 1.2-2.3 @2.5 | 33' ' 2.4-2.4 @2.6 | 19'\"x\"' 2.5-2.7 @3.1 | 33' ' 2.8-2.8 @4.2"},
        {"a number and names with digits", " 123AB 4X5\n",
         "20'123' 1.2-1.4 @1.6 | 18'AB' 1.5-1.6 @1.8 | 33' ' 1.7-1.7 @1.9 | 20'4' 1.8-1.8 @1.10 | "
         "18'X5' 1.9-1.10 @2.1 | 33' ' 1.11-1.11 @3.2"},
        {"signs and operators between names", " a(b)=c-d->e**f<g<=h>i*j;\n",
         "18'A' 1.2-1.2 @1.4 | 35'(' 1.3-1.3 @1.4 | 18'B' 1.4-1.4 @1.6 | 36')' 1.5-1.5 @1.6 | "
         "11'=' 1.6-1.6 @1.7 | 18'C' 1.7-1.7 @1.9 | 6'-' 1.8-1.8 @1.10 | 18'D' 1.9-1.9 @1.11 | "
         "0'->' 1.10-1.11 @1.12 | 18'E' 1.12-1.12 @1.14 | 2'**' 1.13-1.14 @1.15 | 18'F' 1.15-1.15 @1.17 | "
         "8'<' 1.16-1.16 @1.18 | 18'G' 1.17-1.17 @1.19 | 10'<=' 1.18-1.19 @1.20 | 18'H' 1.20-1.20 @1.22 | "
         "14'>' 1.21-1.21 @1.23 | 18'I' 1.22-1.22 @1.24 | 3'*' 1.23-1.23 @1.25 | 18'J' 1.24-1.24 @1.26 | "
         "40';' 1.25-1.25 @1.26 | 33' ' 1.26-1.26 @3.2"},
        // The '>' after the '-' stands beyond the right margin.
        {"an operator at the right margin", " " + std::string(69, 'A') + " ->X\n-\n",
         "18'" + std::string(69, 'A') + "' 1.2-1.70 @1.72 | 33' ' 1.71-1.71 @1.73 | 6'-' 1.72-1.72 @3.1 | "
         "33' ' 2.2-2.2 @4.2"},
        {"a line of only blanks", " A\n      \n B\n",
         "18'A' 1.2-1.2 @2.1 | 33' ' 1.3-1.3 break @2.3 | 33'      ' 2.2-2.7 break @3.3 | 18'B' 3.2-3.2 @4.1 | "
         "33' ' 3.3-3.3 @5.2"},
        {"a full-width letter inside a name", " a\xEF\xBC\xA1" "b c\n",
         "18'A\xEF\xBC\xA1" "B' 1.2-1.4 @1.6 | 33' ' 1.5-1.5 @1.7 | 18'C' 1.6-1.6 @2.1 | 33' ' 1.7-1.7 @3.2"},
        // Files within Latin-1 are held one byte a unit, whichever encoding they come in.
        {"Latin-1 letters in UTF-8", " 'caf\xC3\xA9 x' /*\xC3\xA9*/ AB\n", kLatin1Tokens},
        {"Latin-1 letters in Windows-1252", " 'caf\xE9 x' /*\xE9*/ AB\n", kLatin1Tokens},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("r.pli", c.source);
        // The lexer is driven by hand here because its own position is wanted after every single
        // token, which a finished token list no longer shows.
        MacroLexer lexer{String("r.pli")};
        ASSERT_TRUE(lexer.Buffer().Open());
        std::string out;
        for (lex t = lexer.NextRaw(); t.kind != ltEOF; t = lexer.NextRaw()) {
            std::string text = t.text.ToConstChar();
            // The replacement holds a backslash and the letter n but no line feed, so each round
            // removes one and the loop ends.
            for (std::size_t p; (p = text.find('\n')) != std::string::npos;) text.replace(p, 1, "\\n");
            auto at = [](const Pos& p) { return std::to_string(p.Line()) + "." + std::to_string(p.Column()); };
            out += (out.empty() ? "" : " | ") + std::to_string(int(t.kind)) + "'" + text + "' " + at(t.start) + "-" +
                   at(t.stop) + (t.lineBreak ? " break" : "") + " @" + at(lexer.GetPos());
        }
        EXPECT_EQ(out, c.tokens);
    }
}

// ---------------------------------------------------------------------------
using DIDAzivoLexer = DIDAzivoTest;

// Tokens put back are returned last in, first out, and at most as many as the configured
// look-ahead are held. With a look-ahead of 3, the tokens 0, 1 and 2 would come back as 2 and then
// 1.
TEST_F(DIDAzivoLexer, UngetHoldsTheLookupCountLastFirst) {
    MacroLexer lexer{String(u"X"), Pos(1, Coord(0, 1, 1, 1))};
    lexer.Buffer().Open();
    const int lookup = PLICfg->GetLookup();
    for (int i = 0; i < lookup; ++i) {
        lex t(ltIdent, String(std::to_string(i)), Pos(), Pos());
        lexer.Unget(t);
    }
    lex extra(ltIdent, String("x"), Pos(), Pos());
    try {
        // One token more than allowed must be refused with an exception. The reads further down
        // then show that the refused token was not stored and that those already held are intact.
        lexer.Unget(extra);
        ADD_FAILURE() << "no look-ahead overflow";
    } catch (ErrDescr* e) {
        // The exception is thrown as a pointer, so the handler owns the object and has to delete
        // it once the number is read.
        EXPECT_EQ(e->GetNumber(), 5638);
        delete e;
    }
    EXPECT_EQ(lexer.NextRaw().text, String(std::to_string(lookup - 1)));
    EXPECT_EQ(lexer.NextRaw().text, String(std::to_string(lookup - 2)));
}

TEST_F(DIDAzivoLexer, ExpectedDoubleByteInputChecksAndDropsShiftCodes) {
    // A report does not change what is handed on: the shift codes are removed and the remaining
    // characters kept, whether or not the codes were balanced. Double-byte characters outside a
    // run and a single-byte character inside one both count as unbalanced.
    struct Case {
        const char* name;
        std::u16string source;
        std::u16string text;  // as handed on: shift codes removed
        bool unbalanced;
    } cases[] = {
        {"enclosed run", u"'A\x0E\u6F22\u5B57\x0F" u"B'", u"'A\u6F22\u5B57B'", false},
        {"run without codes", u"'A\u6F22B'", u"'A\u6F22B'", true},
        {"single byte inside", u"'\x0E" u"A\x0F'", u"'A'", true},
        {"open at the end", u"'\x0E\u6F22'", u"'\u6F22'", true},
    };
    cfg->SetMBCSInput(true);
    for (const Case& c : cases) {
        MacroLexer lexer{String(c.source), Pos(1, Coord(0, 1, 1, 1))};
        lexer.Buffer().Open();
        ErrorTable->Reset();  // each case reports at the same position: a new run each
        const std::size_t before = ErrorTable->Messages().size();
        const lex token = lexer.NextRaw();
        EXPECT_EQ(token.text, String(c.text)) << c.name;
        // The size is compared first, which also keeps back() from being called on an empty list.
        const bool reported = ErrorTable->Messages().size() > before && ErrorTable->Messages().back().number == 8145;
        EXPECT_EQ(reported, c.unbalanced) << c.name;
    }
    // The loop holds only EXPECT checks, which do not leave the function, so a failed case still
    // gets here and the setting does not reach later tests.
    cfg->SetMBCSInput(false);
}

TEST_F(DIDAzivoLexer, NextSkipsBlanksAndComments) {
    MacroLexer lexer{String(u" /* c */ X"), Pos(1, Coord(0, 1, 1, 1))};
    lexer.Buffer().Open();
    // NextRaw would hand out the blank, the comment and the second blank first; Next reads on over
    // them to the name.
    EXPECT_EQ(lexer.Next().text, String("X"));
}

// An id is one more than the highest handed out so far along the chain. Chaining l1 and then l2 to
// l0 gives them 1 and 2. Chaining l3 to l2 gives it 3, and that count must also reach l0, or the
// next lexer chained there would get an id already in use.
TEST_F(DIDAzivoLexer, ChainingHandsOutIdsAlongTheChain) {
    auto make = [] { return MacroLexer{String(u""), Pos()}; };
    MacroLexer l0 = make(), l1 = make(), l2 = make(), l3 = make();
    l1.ChainTo(l0);
    l2.ChainTo(l0);
    EXPECT_EQ(std::make_tuple(l1.Id(), l2.Id(), l0.Counter()), std::make_tuple(1, 2, 2));
    l3.ChainTo(l2);
    EXPECT_EQ(std::make_tuple(l3.Id(), l2.Counter(), l0.Counter()), std::make_tuple(3, 3, 3));
}

TEST_F(DIDAzivoLexer, FixedPositionsMarkEveryTokenExpanded) {
    const Pos start(2, Coord(0, 7, 3, 3));
    const Pos stop(2, Coord(0, 7, 9, 9));
    // With a start and a stop given, the characters have no positions of their own: every token
    // reports 7.3 to 7.9, wherever it stands in the text.
    MacroLexer lexer{String(u"A + B"), start, stop};
    lexer.Buffer().Open();
    for (const lex& t : ReadAll(lexer)) {
        EXPECT_TRUE(t.expanded);
        EXPECT_EQ(Starts({t}), "7.3");
        EXPECT_EQ(t.stop.Column(), 9u);
    }
    // Its characters all stand at the fixed start.
    EXPECT_EQ(lexer.LastStop().Column(), 3u);
}

TEST_F(DIDAzivoLexer, ARestoredSaveReadsTheSameTokensAgain) {
    WriteFile("r.pli", " A B C D\n");
    MacroLexer lexer{String("r.pli")};
    ASSERT_TRUE(lexer.Buffer().Open());
    lexer.Next();
    // Done before the copy is made, because the copy's coordinate is what Reopen is given below. A
    // copy taken earlier would not carry the place in the file to go back to.
    lexer.Buffer().SetReadOffsetIntoCoord();
    MacroLexer saved(lexer);
    const std::string after = Dump(ReadAll(lexer));
    // Two steps are needed: Restore brings back the state of the lexer, and Reopen sets the file
    // to the saved coordinate. The first Next took A, so both readings cover what follows it.
    lexer.Restore(saved);
    lexer.Buffer().Reopen(saved.Buffer().Position().coord);
    EXPECT_EQ(Dump(ReadAll(lexer)), after);
}

// ---------------------------------------------------------------------------
// A sink that records what reaches the consumer.
class RecordingSink : public CallLexer {
public:
    // Filter hands its finished tokens to Deliver, so this list shows what is left after comment
    // pieces have been joined. Tokens are stored as copies and stay valid after the call.
    LexPair Deliver(const lex& token) override {
        delivered.push_back(token);
        return LexPair();
    }
    LexPair PassOn(const lex& token) override {
        passed.push_back(token);
        return LexPair();
    }
    std::vector<lex> delivered;
    std::vector<lex> passed;
};

lex Tok(lextype kind, const char* text, unsigned column = 1) {
    const Pos at(1, Coord(0, 1, column, column));
    return lex(kind, String(text), at, at);
}

TEST(DIDAzivoFilter, CommentPiecesAreJoined) {
    struct Case {
        const char* name;
        std::vector<lex> in;
        std::string out;
    };
    const Case cases[] = {
        {"pieces form one comment",
         {Tok(ltSlash, "/", 5), Tok(ltStar, "*"), Tok(ltBlank, " "), Tok(ltIdent, "X"), Tok(ltBlank, " "),
          Tok(ltStar, "*"), Tok(ltSlash, "/")},
         "32'/* X */'"},
        {"a slash and a blank", {Tok(ltSlash, "/"), Tok(ltBlank, " ")}, "4'/' 33' '"},
        {"a second slash is held", {Tok(ltSlash, "/"), Tok(ltSlash, "/")}, "4'/' 4'/'"},
        {"a comment after a held slash", {Tok(ltSlash, "/"), Tok(ltComment, "/*c*/")}, "4'/' 32'/*c*/'"},
        {"a slash inside stays in the comment",
         {Tok(ltString, "/* a"), Tok(ltSlash, "/"), Tok(ltIdent, "B"), Tok(ltIdent, "C*/")}, "32'/* a/BC*/'"},
        {"the end flushes an open comment", {Tok(ltString, "/* open"), Tok(ltIdent, "X")}, "32'/* openX'"},
        {"full-width signs open and close a comment",
         {Tok(ltString, "\uFF0F\uFF0A a"), Tok(ltIdent, "B\uFF0A\uFF0F"), Tok(ltIdent, "C")},
         "32'\uFF0F\uFF0A aB\uFF0A\uFF0F' 18'C'"},
        {"a token ending in a slash and a star opens nothing", {Tok(ltIdent, "A/*"), Tok(ltIdent, "B")}, "18'A/*' 18'B'"},
        {"a full-width slash alone opens nothing", {Tok(ltIdent, "\uFF0FA"), Tok(ltIdent, "B")}, "18'\uFF0FA' 18'B'"},
        {"a slash made without its text is held like any slash",
         {lex(ltSlash, Pos(), Pos()), Tok(ltStar, "*"), Tok(ltIdent, "X"), Tok(ltStar, "*"), Tok(ltSlash, "/")},
         "32'*X*/'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        for (const lex& t : c.in) sink.Filter(t);
        // The end of input forces out whatever is still held, such as a slash or an open comment.
        // Without it the cases that end in one would deliver too little.
        sink.Filter(lex(ltEOF, Pos(), Pos()));
        ASSERT_FALSE(sink.delivered.empty());
        EXPECT_EQ(sink.delivered.back().kind, ltEOF);
        // The end token has been checked on its own and is removed, so that the expected strings
        // need not name it.
        sink.delivered.pop_back();
        EXPECT_EQ(DIDAzivoTest::Dump(sink.delivered), c.out);
    }
}

TEST(DIDAzivoFilter, AJoinedCommentStandsAtTheFirstPiece) {
    RecordingSink sink;
    // The comment is delivered as soon as the closing slash arrives, without an end of input. It
    // takes its start from the first piece, column 5, and not from the star or the last slash.
    for (const lex& t : {Tok(ltSlash, "/", 5), Tok(ltStar, "*", 6), Tok(ltStar, "*", 7), Tok(ltSlash, "/", 8)})
        sink.Filter(t);
    ASSERT_EQ(sink.delivered.size(), 1u);
    EXPECT_EQ(sink.delivered[0].start.Column(), 5u);
}

TEST(DIDAzivoOutput, SuppressedAndTextModes) {
    RecordingSink sink;
    {
        // The output lives in an inner block so that its destructor runs before the last checks,
        // which look at what it sends to the sink when it goes.
        MacroOutput out(&sink);
        out.suppressed = true;
        EXPECT_EQ(out.Emit(Tok(ltIdent, "A")).kind, LexPair::Nothing);
        EXPECT_EQ(out.EmitText(u"B C", Pos(), Pos()).kind, LexPair::Nothing);
        EXPECT_TRUE(sink.delivered.empty());
        out.suppressed = false;
        out.EmitText(u"", Pos(), Pos());
        EXPECT_TRUE(sink.delivered.empty());
        // Text is scanned into tokens before it is delivered, so B C arrives as a name, a blank
        // and a name. With the end token added by the destructor that makes the four counted
        // below.
        out.EmitText(u"B C", Pos(), Pos());
        EXPECT_EQ(DIDAzivoTest::Dump(sink.delivered), "18'B' 33' ' 18'C'");
    }
    // The output was dropped without SendEnd: its end of input still came.
    ASSERT_EQ(sink.delivered.size(), 4u);
    EXPECT_EQ(sink.delivered.back().kind, ltEOF);

    // Made without a sink, the output collects the characters of tokens and texts alike, and Text
    // returns them as one string.
    MacroOutput text;
    text.Emit(Tok(ltIdent, "A"));
    text.EmitText(u" + B", Pos(), Pos());
    EXPECT_EQ(String(text.Text()), String("A + B"));
}

// ---------------------------------------------------------------------------
using DIDAzivoOptions = DIDAzivoTest;

// Runs the command line parser and returns 0 or the number of the failure it throws. The argument
// list is taken by value because an empty program name is put in front of it, in the place argv[0]
// has. The number is read before the exception object is deleted.
int ParseArgs(std::vector<const char16_t*> args, DidAzivoConfiguration& result) {
    args.insert(args.begin(), u"");
    try {
        ParseCommandLine(result, int(args.size()), args.data());
        return 0;
    } catch (ErrDescr* e) {
        const int number = e->GetNumber();
        delete e;
        return number;
    }
}

TEST_F(DIDAzivoOptions, ArgumentsAndTheirFailures) {
    struct Case {
        std::vector<const char16_t*> args;
        int failure;
    };
    // Option names are case sensitive, so -TABSIZE is unknown (5643), while a missing value and a
    // missing name both give 5644. The last two values are well formed and fail with 5654 only
    // because the other graphic settings are absent: the same values are accepted in the next
    // test, where all of them are set.
    const Case cases[] = {
        {{u"-tabsize=4", u"prog.pli"}, 0},
        {{u"-TABSIZE=4"}, 5643},
        {{u"-tabsize"}, 5644},
        {{u"-=4"}, 5644},
        {{u"-newline="}, 5655},
        {{u"-rightgraphic=0E"}, 5651},
        {{u"-ggraphic=0E0"}, 5652},
        {{u"-quotagraphic=7F7F00"}, 5654},
        {{u"-ggraphic=0E0F00"}, 5654},
    };
    for (const Case& c : cases) {
        DidAzivoConfiguration result;
        EXPECT_EQ(ParseArgs(c.args, result), c.failure) << String(c.args[0]).ToConstChar();
    }
}

TEST_F(DIDAzivoOptions, SettingsCombineIntoTheRunBlock) {
    PLICfg->SetIncludeDirectories(String("inc,lib/"));
    PLICfg->SetIncludeExtensions(String("pli,.cpy"));
    // The left graphic code comes from the configuration and the other three graphic settings from
    // the arguments. Only together do they enable graphics.
    PLICfg->SetLeftgraphic(String("000E"));
    DidAzivoConfiguration result;
    ASSERT_EQ(ParseArgs({u"-newline=0A", u"-ggraphic=0E0F00", u"-rightgraphic=000F", u"-quotagraphic=7F7F00",
                         u"a\\b.pli"},
                        result),
              0);
    EXPECT_TRUE(result.graphicsEnabled);
    EXPECT_EQ(result.newlineCount, 1);
    EXPECT_EQ(result.newlines, std::u16string(u"\n"));
    EXPECT_EQ(result.gGraphic[0], 0x0E);
    EXPECT_EQ(result.gGraphic[1], 0x0F);
    // Paths and lists are brought into one form: the backslash becomes a slash, inc gains its
    // closing slash while lib/ keeps the one it has, and pli gains its leading period. An empty
    // extension is added after the configured ones.
    EXPECT_EQ(std::vector<String>(result.inputFiles.begin(), result.inputFiles.end()),
              std::vector<String>{String("a/b.pli")});
    EXPECT_EQ(std::vector<String>(result.includeDirectories.begin(), result.includeDirectories.end()),
              (std::vector<String>{String("inc/"), String("lib/")}));
    EXPECT_EQ(std::vector<String>(result.includeExtensions.begin(), result.includeExtensions.end()),
              (std::vector<String>{String(".pli"), String(".cpy"), String()}));

    // Has to be cleared first: a left graphic without the other three makes the parse fail with
    // 5654, and the defaults could not be checked.
    PLICfg->SetLeftgraphic(String());
    DidAzivoConfiguration defaults;
    ASSERT_EQ(ParseArgs({}, defaults), 0);
    EXPECT_EQ(defaults.newlines, std::u16string(u"\r\n"));
    EXPECT_TRUE(defaults.inputFiles.empty());
}

TEST_F(DIDAzivoOptions, LeftGraphicAloneIsIncomplete) {
    PLICfg->SetLeftgraphic(String("000E"));
    DidAzivoConfiguration result;
    // No argument is at fault here. The parser also checks what it takes from the configuration,
    // so a setting made there can fail an empty command line.
    EXPECT_EQ(ParseArgs({}, result), 5654);
}

}  // namespace
