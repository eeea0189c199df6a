// The plain text writer: opening (margins, PROCESS line, header, component
// list), blank rules, line filling and cutting, indentation by construct.
#include "GenTestSupport.h"

#include "VAZ/Generation/FileText.h"
#include "VAZ/Generation/RecordingOut.h"

#include <functional>
#include <vector>

namespace {

const FileCoordinate kNowhere;

class FileTextTest : public ::testing::Test {
protected:
    // Writes with `write` into "out.pli" opened by `open` (header off unless
    // asked for) and returns the file's text.
    std::string Written(const std::function<bool(FileText&)>& open, const std::function<void(FileText&)>& write,
                        bool header = false) {
        PLICfg->SetGenHeader(header);
        FileText out(u"out.pli");
        if (!open(out)) return "<not opened>";
        write(out);
        out.Close();
        return folder.Read("out.pli");
    }
    // Tokens written one by one after Open(left, right).
    std::string Tokens(const std::vector<const char*>& tokens, int left = 2, int right = 72) {
        return Written([&](FileText& out) { return out.Open(left, right, "w"); },
                       [&](FileText& out) {
                           for (const char* t : tokens) out.Out(String(t));
                       });
    }

    GenProjectFolder folder;
};

TEST_F(FileTextTest, OpeningWritesProcessLineHeaderAndComponentList) {
    struct Case {
        const char* name;
        std::function<bool(FileText&)> open;
        bool header;
        const char* text;       // whole file after writing "A"
        const char* component;  // the component list afterwards
    };
    const Case cases[] = {
        {"default margins", [](FileText& o) { return o.Open(); }, false, " A", "//SOURCE:VAZ,out.pli\n"},
        {"left 3", [](FileText& o) { return o.Open(3u, 72u); }, false, "* PROCESS MARGINS (3, 72);\n  A",
         "//SOURCE:VAZ,out.pli\n"},
        {"right 60", [](FileText& o) { return o.Open(2u, 60u); }, false, "* PROCESS MARGINS (2, 60);\n A",
         "//SOURCE:VAZ,out.pli\n"},
        {"left 1 falls back", [](FileText& o) { return o.Open(1u, 72u); }, false, " A", "//SOURCE:VAZ,out.pli\n"},
        {"no room falls back", [](FileText& o) { return o.Open(10u, 10u); }, false, " A", "//SOURCE:VAZ,out.pli\n"},
        {"append", [](FileText& o) { return o.Append(3u, 72u); }, false, "  A", ""},
        {"header", [](FileText& o) { return o.Open(); }, true,
         " /* out.pli */\n /*Regenerated from the program model.*/\n A", "//SOURCE:VAZ,out.pli\n"},
    };
    for (const Case& c : cases) {
        GenProjectFolder fresh;
        PLICfg->SetGenHeader(c.header);
        {
            FileText out(u"out.pli");
            ASSERT_TRUE(c.open(out)) << c.name;
            out.Out(u"A");
            out.Close();
        }
        EXPECT_EQ(fresh.Read("out.pli"), c.text) << c.name;
        EXPECT_EQ(fresh.Read("bre.cmp"), c.component) << c.name;
    }
}

TEST_F(FileTextTest, MarginsComeFromTheConfiguration) {
    struct Case {
        int left, right;
        const char* text;
    };
    // The PROCESS line compares the left margin with 2 and the right one with
    // Rightoutmargin.
    const Case cases[] = {
        {4, 72, "* PROCESS MARGINS (4, 72);\n   A"},
        {2, 60, " A"},
        {1, 60, " A"},
    };
    for (const Case& c : cases) {
        GenProjectFolder fresh;
        PLICfg->SetGenHeader(false);
        PLICfg->SetLeftoutmargin(c.left);
        PLICfg->SetRightoutmargin(c.right);
        FileText out(u"out.pli");
        ASSERT_TRUE(out.Open());
        out.Out(u"A");
        out.Close();
        EXPECT_EQ(fresh.Read("out.pli"), c.text) << c.left << ' ' << c.right;
    }
}

TEST_F(FileTextTest, ComponentListIsAppendedAndNamedByTheSetting) {
    PLICfg->SetCMPFileName(u"slice");
    for (const char16_t* name : {u"a.pli", u"b.pli"}) {
        FileText out(name);
        ASSERT_TRUE(out.Open());
        out.Close();
    }
    FileText appended(u"a.pli");
    ASSERT_TRUE(appended.Append());
    appended.Close();
    EXPECT_EQ(folder.Read("slice.cmp"), "//SOURCE:VAZ,a.pli\n//SOURCE:VAZ,b.pli\n");
}

TEST_F(FileTextTest, OpeningFailsWithoutOutputOrComponentList) {
    // The component list cannot be opened: Open fails and nothing is written.
    std::filesystem::create_directory(folder.dir / "bre.cmp");
    FileText out(u"out.pli");
    EXPECT_FALSE(out.Open());
    EXPECT_FALSE(folder.Exists("out.pli"));

    // A missing output folder is made, as every writer makes it.
    FileText missingFolder(u"no/such/folder/out.pli");
    ASSERT_TRUE(missingFolder.Open());
    EXPECT_TRUE(missingFolder.Close());
    EXPECT_TRUE(folder.Exists("no/such/folder/out.pli"));
}

TEST_F(FileTextTest, NamesLeavingTheProjectFolderAreRefused) {
    FileText outside(u"../out.pli");
    EXPECT_FALSE(outside.Open());
    FileText absolute(u"/tmp/out.pli");
    EXPECT_FALSE(absolute.Open());
    PLICfg->SetCMPFileName(u"../list");
    FileText list(u"out.pli");
    EXPECT_FALSE(list.Open());
    EXPECT_FALSE(std::filesystem::exists(folder.dir.parent_path() / "list.cmp"));
    int refused = 0;
    for (const ReportedMessage& m : ErrorTable->Messages()) refused += m.number == msgUnsafeOutputPath;
    EXPECT_EQ(refused, 3);
}

TEST_F(FileTextTest, BlankRules) {
    struct Case {
        std::vector<const char*> tokens;
        const char* line;
    };
    const Case cases[] = {
        {{"A", "=", "B", ";"}, " A = B;"},
        {{"P", "(", "X", ")"}, " P (X)"},
        {{"F", "(", "X", ",", "Y", ")"}, " F (X, Y)"},
        {{"A", "+", "(", "B", "-", "1", ")"}, " A + (B - 1)"},
        {{"-", "1"}, " - 1"},
        {{"DCL", "X", "FIXED", "BIN", "(", "31", ")", ";"}, " DCL X FIXED BIN (31);"},
        {{"L", ":", "X", "=", "Y", ";"}, " L: X = Y;"},
        {{"A", ".", "B"}, " A. B"},
        {{"X", "=", ".", "5"}, " X = . 5"},
        {{"'AB'", "||", "'C'"}, " 'AB' || 'C'"},
        {{"A", "", "B"}, " A B"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.tokens), c.line) << c.line;
}

TEST_F(FileTextTest, NeedBlankTableCorners) {
    EXPECT_EQ(NeedBlank(u'A', u'B'), WordBlank);
    EXPECT_EQ(NeedBlank(u'1', u'A'), WordBlank);
    EXPECT_EQ(NeedBlank(u'(', u'A'), Blank);
    EXPECT_EQ(NeedBlank(u'A', u'('), NoBlank);
    EXPECT_EQ(NeedBlank(u')', u'A'), NoBlank);
    EXPECT_EQ(NeedBlank(u',', u'='), Blank);
    EXPECT_EQ(NeedBlank(u'=', u')'), Blank);
    EXPECT_EQ(NeedBlank(u'A', u' '), NoBlank);
    EXPECT_EQ(NeedBlank(u'\u3042', u'A'), WordBlank);  // double-byte characters are words
}

TEST_F(FileTextTest, LinesFillToTheRightMarginAndLongTokensStandWhole) {
    // Margins 2..20: 19 columns.
    const std::string process = "* PROCESS MARGINS (2, 20);\n";
    EXPECT_EQ(Tokens({"AAAAAAAAAA", "BBBBBBBBBB"}, 2, 20), process + " AAAAAAAAAA \n BBBBBBBBBB");
    EXPECT_EQ(Tokens({"AAAAAAAAA", "BBBBBBBBB"}, 2, 20), process + " AAAAAAAAA BBBBBBBBB");
    // A token wider than a line is never cut (a line end reads back as a
    // blank inside a constant): it stands alone on its line, past the margin.
    const std::string wide(45, 'X');
    EXPECT_EQ(Tokens({wide.c_str()}, 2, 20), process + " " + wide);
    EXPECT_EQ(Tokens({"A", "=", wide.c_str(), "+", "YYYYYYYYYY"}, 2, 20),
              process + " A = \n " + wide + "\n  + YYYYYYYYYY");
    // A string constant breaks at its blanks, each line end standing for the
    // blank it replaces; the rest goes on at the left margin.
    EXPECT_EQ(Tokens({"'AAAAAAAAAA BBBBBBBBBB CCCC'"}, 2, 20), process + " 'AAAAAAAAAA\n BBBBBBBBBB CCCC'");
    // Read with the output's own margins (its options line), a line filled
    // up to the right one joins the next without a blank: a constant with
    // no blank left is cut there.
    const std::string unbroken = "'" + std::string(30, 'Z') + "'";
    EXPECT_EQ(Tokens({unbroken.c_str()}, 2, 20),
              process + " '" + std::string(18, 'Z') + "\n " + std::string(12, 'Z') + "'");
}

// With no options line of its own the output is read with the input margins
// of the settings: a constant goes on within them, and its further lines
// start at their left margin (a blank in front would be part of it).
TEST_F(FileTextTest, WideConstantsGoOnWithinTheMarginsTheyAreReadWith) {
    const int left = PLICfg->GetLeftinmargin(), right = PLICfg->GetRightinmargin();
    const std::string words = "'" + std::string(40, 'A') + " " + std::string(40, 'B') + "'";
    const std::string unbroken = "'" + std::string(80, 'Z') + "'";
    struct Case {
        int left, right;
        const char* token;
        std::string text;
    } const cases[] = {
        {2, 72, words.c_str(), " '" + std::string(40, 'A') + "\n " + std::string(40, 'B') + "'"},
        {1, 72, words.c_str(), " '" + std::string(40, 'A') + "\n" + std::string(40, 'B') + "'"},
        {1, 72, unbroken.c_str(), " '" + std::string(70, 'Z') + "\n" + std::string(10, 'Z') + "'"},
        {1, 200, words.c_str(), " " + words},
    };
    for (const Case& c : cases) {
        PLICfg->SetLeftinmargin(c.left);
        PLICfg->SetRightinmargin(c.right);
        EXPECT_EQ(Tokens({c.token}), c.text) << c.left << ".." << c.right << " " << c.token;
    }
    PLICfg->SetLeftinmargin(left);
    PLICfg->SetRightinmargin(right);
}

TEST_F(FileTextTest, ConstructsIndentTheirLines) {
    const auto open = [](FileText& out) { return out.Open(); };
    // A statement starts on a new line at its parent's indentation; what it
    // contains and its continuation lines are indented two more.
    EXPECT_EQ(Written(open,
                      [](FileText& out) {
                          out.Begin(ConstrLevel::Line, kNowhere, kNowhere);
                          out.Out(u"IF");
                          out.Begin(ConstrLevel::Line, kNowhere, kNowhere);
                          out.Out(u"X");
                          out.End();
                          out.ForceNewLine();
                          out.Out(u"Y");
                          out.End();
                      }),
              " \n IF\n    X\n    Y");
    // Two Begin(Line) without text between them give two new lines, a third none.
    EXPECT_EQ(Written(open,
                      [](FileText& out) {
                          for (int k = 0; k < 3; ++k) out.Begin(ConstrLevel::Line, kNowhere, kNowhere);
                          out.Out(u"A");
                      }),
              " \n \n   A");
    // A paragraph is set off by a blank line.
    EXPECT_EQ(Written(open,
                      [](FileText& out) {
                          out.Out(u"A");
                          out.Begin(ConstrLevel::Paragraph, kNowhere, kNowhere);
                          out.Out(u"B");
                      }),
              " A\n \n  B");
    // Back puts END under the statement that opened the block; Drop starts at
    // the left margin.
    EXPECT_EQ(Written(open,
                      [](FileText& out) {
                          out.Begin(ConstrLevel::Line, kNowhere, kNowhere);
                          out.Out(u"DO");
                          out.Begin(ConstrLevel::Line, kNowhere, kNowhere);
                          out.Out(u"X");
                          out.End();
                          out.Back();
                          out.Out(u"END");
                          out.Drop();
                          out.Out(u"EXEC");
                          out.End();
                          out.End();
                      }),
              " \n DO\n    X\n  END\n  EXEC");
}

TEST_F(FileTextTest, PhraseIndentationAndTheHalfLineLimit) {
    // A phrase opened at column 20 continues at column 22 (left margin + 20).
    const std::string phrase = Written([](FileText& out) { return out.Open(); },
                                       [](FileText& out) {
                                           out.Out(String(std::u16string(18, u'A')));
                                           out.Begin(ConstrLevel::Phrase, kNowhere, kNowhere);
                                           out.ForceNewLine();
                                           out.Out(u"=");
                                       });
    EXPECT_EQ(phrase, " " + std::string(18, 'A') + "\n" + std::string(21, ' ') + " =");
    // An indentation of half the line or more is not applied.
    const std::string wide = Written([](FileText& out) { return out.Open(2, 20, "w"); },
                                     [](FileText& out) {
                                         out.Out(u"AAAAAAAAAA");
                                         out.Begin(ConstrLevel::Phrase, kNowhere, kNowhere);
                                         out.ForceNewLine();
                                         out.Out(u"B");
                                     });
    EXPECT_EQ(wide, "* PROCESS MARGINS (2, 20);\n AAAAAAAAAA\n  B");
}

TEST_F(FileTextTest, OutStringWritesLinesAsTheyStand) {
    EXPECT_EQ(Written([](FileText& out) { return out.Open(); },
                      [](FileText& out) {
                          out.Begin(ConstrLevel::Line, kNowhere, kNowhere);
                          out.OutString(u"/*A\nB\nC*/");
                          out.Out(u"X");
                      }),
              " \n /*A\n   B\n   C*/X");
}

TEST_F(FileTextTest, DoubleByteTextGetsItsShiftCodes) {
    const String kana(u"\u3042\u3044");
    EXPECT_EQ(Written([](FileText& out) { return out.Open(); }, [&](FileText& out) { out.Out(kana); }),
              " \x0E" + kana.ToConstChar() + "\x0F");
    const String shifted = String(u"\x0E") + kana;
    EXPECT_EQ(Written([](FileText& out) { return out.Open(); }, [&](FileText& out) { out.Out(shifted); }),
              " " + shifted.ToConstChar());
}

TEST_F(FileTextTest, GroupBeginWritesItsTokenAndTokensIgnoreTheirLexeme) {
    EXPECT_EQ(Written([](FileText& out) { return out.Open(); },
                      [](FileText& out) {
                          lex token(lextype(18), String(u"DO"), Pos(), Pos());
                          out.GroupBegin(token);
                          out.GroupEnd();
                          lex name(lextype(18), String(u"X"), Pos(), Pos());
                          out.Out(name);
                          out.Out(u"Y", name);
                      }),
              " DO X Y");
}

TEST(OutTextTest, CopiesKeepTheGeneratorType) {
    RecordingOut layout(OutText::KeepLayout);
    RecordingOut copy(layout);
    EXPECT_EQ(copy.Type(), OutText::KeepLayout);
    RecordingOut plain;
    plain = layout;
    EXPECT_EQ(plain.Type(), OutText::KeepLayout);
    EXPECT_EQ(RecordingOut().Type(), OutText::Plain);
    EXPECT_TRUE(IsUndefinedPosition(FileCoordinate::None()));
    EXPECT_FALSE(IsUndefinedPosition(FileCoordinate(0, 0, 0)));
}

}  // namespace
