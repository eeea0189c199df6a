#include "GateScript.h"
#include "DIDAzivo/MacroLimits.h"
#include "PliParse/PliParse.h"
#include "PliParse/PreprocessWriter.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/TextLayout.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "support/MemoryBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace gate_test;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary project folder, made the project path for the test.
class PliParsePreprocess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pliparse-pp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        project_ = pattern;
        savedProject_ = cfg->GetProjectPath();
        cfg->SetProjectPath(String(project_.string()));
        ErrorTable->Reset();
    }
    void TearDown() override {
        cfg->SetProjectPath(savedProject_);
        fs::remove_all(project_);
    }
    void WriteSource(const std::string& name, const std::string& text) {
        std::ofstream(project_ / name, std::ios::binary) << text;
    }
    // The scripted tokens as the preprocess-only run writes them.
    std::string Written(std::vector<lex> tokens) {
        tokens.push_back(Tok(ltEOF, "", 99));
        ScriptRun run{tokens};
        PliParser parser(64);
        parser.Start(run.For(parser));
        const fs::path out = project_ / "scripted.pp";
        {
            PreprocessWriter writer(out.string());
            EXPECT_TRUE(writer.Open(2, 72));
            WritePreprocessed(parser, writer);
        }
        parser.Stop();
        return ReadFile(out);
    }

    fs::path project_;
    String savedProject_;
};

}  // namespace

// Line breaks and indentation come from the token positions; tokens made at
// one position (one macro call) get a line end after each ";" and their DO
// groups are indented; an END without an open group closes nothing.
TEST_F(PliParsePreprocess, WritesTokensByTheirPositions) {
    struct Case {
        const char* name;
        std::vector<lex> tokens;
        const char* expected;
    };
    auto at = [](lextype kind, const char* text) { return Tok(kind, text, 1, 5); };
    const std::vector<Case> table = {
        {"gap of four columns", {Tok(ltIdent, "AB", 1, 9), Tok(ltIdent, "C", 1, 14)}, " \n AB     C"},
        {"gap of two columns", {Tok(ltIdent, "AB", 1, 9), Tok(ltIdent, "C", 1, 12)}, " \n AB C"},
        {"next line, indented",
         {Tok(ltIdent, "A", 1, 2), Tok(ltSemicolon, ";", 1, 3), Tok(ltIdent, "B", 2, 6)},
         " \n A;\n      B"},
        {"another file", {Tok(ltIdent, "A", 1, 2), Tok(ltIdent, "B", 1, 2, 2)}, " \n A\n  B"},
        {"one macro call with a DO group",
         {at(ltIdent, "A"), at(ltSemicolon, ";"), at(ltIdent, "DO"), at(ltSemicolon, ";"), at(ltIdent, "X"),
          at(ltEqual, "="), at(ltNumber, "1"), at(ltSemicolon, ";"), at(ltIdent, "END"), at(ltSemicolon, ";")},
         " \n A;\n  DO;\n    X = 1;\n    END;\n "},
        {"END without a group", {at(ltIdent, "A"), at(ltIdent, "END"), at(ltSemicolon, ";")}, " \n A END;\n "},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.tokens), c.expected);
    }
}

// The output goes to the project folder: the source name + ".pp", or the
// name given; a name leaving the folder is refused with a message.
TEST_F(PliParsePreprocess, WritesIntoTheProjectFolderOnly) {
    WriteSource("PROG.pli", " A = B;\n");
    TextLayout* const layoutBefore = layout;
    struct Case {
        const char* out;
        const char* expectedFile;  // null: nothing written
    };
    for (const Case c : {Case{"", "PROG.pli.pp"}, Case{"sub.out", "sub.out"}, Case{"../escape.pp", nullptr}}) {
        SCOPED_TRACE(c.out);
        ErrorTable->Reset();
        PreprocessSource(0, "PROG.pli", c.out);
        if (c.expectedFile) {
            EXPECT_EQ(ReadFile(project_ / c.expectedFile), " \n A = B;");
            EXPECT_FALSE(ErrorTable->WereErrors());
        } else {
            EXPECT_FALSE(fs::exists(project_.parent_path() / "escape.pp"));
            ASSERT_FALSE(ErrorTable->Messages().empty());
            EXPECT_EQ(ErrorTable->Messages().front().number, int(msgUnsafeOutputPath));
        }
        EXPECT_TRUE(ItemTreeStack().empty());
        EXPECT_EQ(layout, layoutBefore);
    }
}

// A parse over the real preprocessor abandoned after any number of tokens
// unwinds quietly, and the next run sees nothing of it.
TEST_F(PliParsePreprocess, AbandonedRunsLeaveNothingBehind) {
    WriteSource("P.pli", " DCL A FIXED;\n A = 1;\n");
    const int tokens = 8;  // DCL A FIXED ; A = 1 ;
    for (int k = 0; k <= tokens + 1; ++k) {
        SCOPED_TRACE("abandon after " + std::to_string(k));
        ErrorTable->Reset();
        TextLayout* const layoutBefore = layout;
        StartNewLayout();
        {
            ParseSetup setup(String("P.pli"));
            PliParser parser(64);
            setup.Start(parser);
            for (int i = 0; i < k; ++i) parser.Next();
        }
        EXPECT_TRUE(ErrorTable->Messages().empty());
        delete layout;
        layout = layoutBefore;
    }
    PreprocessSource(0, "P.pli", "");
    EXPECT_EQ(ReadFile(project_ / "P.pli.pp"), " \n DCL A FIXED;\n  A = 1;");
    PreprocessSource(0, "P.pli", "again.pp");
    EXPECT_EQ(ReadFile(project_ / "again.pp"), ReadFile(project_ / "P.pli.pp"));
}

// Output margins that leave no room for text (the right one at or left of
// the left one) are replaced by the defaults with a warning; they used to
// make the writer loop for ever on the first token wider than the line.
TEST_F(PliParsePreprocess, MarginsWithoutRoomFallBackToTheDefaults) {
    WriteSource("M.pli", " DCL ABC FIXED BIN(15);\n ABC = 1;\n");
    const PLIConfiguration saved = *PLICfg;
    struct Case {
        int left, right;
        bool warned;
    };
    for (const Case c : {Case{2, 1, true}, Case{2, 2, true}, Case{40, 10, true}, Case{1, 72, true}, Case{2, 3, false}}) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.right));
        ErrorTable->Reset();
        PLICfg->SetLeftoutmargin(c.left);
        PLICfg->SetRightoutmargin(c.right);
        PreprocessSource(0, "M.pli", "M.pp");
        const std::string written = ReadFile(project_ / "M.pp");
        if (c.warned) {
            EXPECT_TRUE(written.ends_with(" \n DCL ABC FIXED BIN (15);\n  ABC = 1;")) << written;
            ASSERT_EQ(ErrorTable->Messages().size(), 1u);
            EXPECT_EQ(ErrorTable->Messages().front().number, 9341);
            EXPECT_EQ(ErrorTable->Messages().front().severity, 2);
        } else {
            EXPECT_TRUE(written.starts_with(" \n DC\n L \n AB")) << written;  // two columns a line
            EXPECT_TRUE(ErrorTable->Messages().empty());
        }
    }
    *PLICfg = saved;
}

// One run hands over at most Macro.MaxOutputLength characters: a 10,240-
// character value put out 100,000 times (1 GB) ends the run with 9174 near
// the cap, its output cut there and no temporary file left beside it.
TEST_F(PliParsePreprocess, ARunEndsAtItsOutputCap) {
    const MacroLimits saved = MacroLimitSettings();
    const int cap = 100000;
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxOutputLength=" + std::to_string(cap))));
    WriteSource("P.pli",
                " %DCL S CHAR; %S = 'ABCDEFGHIJ';\n %DCL I FIXED;\n %DO I = 1 TO 10; %S = S || S; %END;\n"
                " %DO I = 1 TO 100000; Y = S; %END;\n");
    PreprocessSource(0, "P.pli", "");
    const auto& messages = ErrorTable->Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const ReportedMessage& m) {
        return m.number == 9174 && m.severity == 4 && m.args.size() == 1 && m.args[0] == String("100000");
    }));
    const auto written = fs::file_size(project_ / "P.pli.pp");
    EXPECT_GT(written, std::uintmax_t(cap) / 2);
    EXPECT_LT(written, std::uintmax_t(cap) * 2);
    for (const auto& entry : fs::directory_iterator(project_))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    MacroLimitSettings() = saved;
}

// One run hands over at most Macro.MaxOutputTokens tokens, whatever their
// characters: what the parser holds of them is some 18 bytes a token, so one-
// character tokens under the character cap would still take gigabytes. A
// loop putting out a short statement 100,000 times ends with 9175 at 1,000.
TEST_F(PliParsePreprocess, ARunEndsAtItsTokenCap) {
    const MacroLimits saved = MacroLimitSettings();
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxOutputTokens=1000")));
    WriteSource("P.pli", " %DCL I FIXED;\n %DO I = 1 TO 100000; Y=1; %END;\n");
    PreprocessSource(0, "P.pli", "");
    const auto& messages = ErrorTable->Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const ReportedMessage& m) {
        return m.number == 9175 && m.severity == 4 && m.args.size() == 1 && m.args[0] == String("1000");
    }));
    EXPECT_LT(fs::file_size(project_ / "P.pli.pp"), std::uintmax_t(10000));
    MacroLimitSettings() = saved;
}

// One run's values may take at most Macro.MaxMemory MiB together: each value
// and the arrays' element count were bounded, the text they held together was
// not (array elements of a value of 1 Mi characters each, 2 MiB a piece). With
// 16 MiB the run ends with 9176 within a few elements, in an address-space
// budget far below what the loop would take (200 elements, 400 MiB).
TEST_F(PliParsePreprocess, ARunEndsAtItsMemoryCap) {
    const MacroLimits saved = MacroLimitSettings();
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxMemory=16")));
    WriteSource("P.pli", " %DCL (S,A(200)) CHAR,(I,J) FIXED;%S='A';\n %DO I=1 TO 20;%S=S||S;%END;\n"
                         " %DO J=1 TO 200;%A(J)=S||J;%END;\n");
    EXPECT_TRUE(zv_test::WithinMemoryBudget(std::size_t(128) << 20, [&] {
        PreprocessSource(0, "P.pli", "");
        const auto& messages = ErrorTable->Messages();
        return std::any_of(messages.begin(), messages.end(), [&](const ReportedMessage& m) {
            return m.number == 9176 && m.severity == 4 && m.args.size() == 1 && m.args[0] == String("16");
        });
    }));
    MacroLimitSettings() = saved;
}

// The blank rules between two tokens.
TEST(PliParsePreprocessWriter, NeedsBlanksBetweenWordsAndAroundOperators) {
    struct Case {
        char16_t next;
        char16_t previous;
        bool blank;
    };
    for (const Case c : {Case{u'A', u'B', true}, Case{u'1', u'A', true}, Case{u'=', u'A', true}, Case{u'A', u'=', true},
                         Case{u'(', u'P', true}, Case{u'X', u'(', false}, Case{u')', u'X', false},
                         Case{u';', u'B', false}, Case{u',', u'=', true}, Case{u'A', u';', true}}) {
        EXPECT_EQ(PreprocessWriter::NeedBlank(c.next, c.previous) != 0, c.blank)
            << char(c.previous) << " then " << char(c.next);
    }
}
