// Whole sources preprocessed from files, with their include members: the
// produced text and the messages of each row. The shapes of real programs
// go here, each with the fault it once had.
#include "MacroTextTestSupport.h"

#include "DIDAzivo/MacroRun.h"

#include <chrono>
#include <filesystem>
#include <utility>

namespace {

using namespace macrotext;

struct FixtureRow {
    const char* name;
    // Members in the include folder "inc" (extension ".pli"); every line of a
    // file starts in column 2 unless written otherwise.
    std::vector<std::pair<const char*, const char*>> members;
    const char* source;  // the main file
    const char* produced;
    const char* messages;
    int dialect = 20;
};

class PreprocessFixtures : public MacroTextTest {
public:
    void SetUp() override {
        MacroTextTest::SetUp();
        PLICfg->SetIncludeDirectories(String("inc"));
        PLICfg->SetIncludeExtensions(String(".pli"));
        const char16_t* args[] = {u""};
        DidAzivoConfiguration settings;
        ParseCommandLine(settings, 1, args);
        SetConf(settings);
    }

    // The produced text (blanks squeezed) of the file MAIN.pli.
    std::string PreprocessFile(const FixtureRow& row) {
        WriteFile("MAIN.pli", row.source);
        for (const auto& [name, text] : row.members) WriteFile(std::string("inc/") + name, text);
        MacroRun run;  // holds the stack of open members
        MacroRunScope scope(run);
        MacroLexer lexer{String("MAIN.pli")};
        EXPECT_TRUE(lexer.Buffer().Open());
        MacroOutput out;
        ScanOpenText(lexer, out);
        std::string squeezed;
        for (char c : Utf8(String(out.Text()))) {
            if (c == '\n') c = ' ';
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
        }
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        return squeezed;
    }
};

TEST_F(PreprocessFixtures, RealProgramShapes) {
    const char* member = " A1 = 1;\n %GOTO L2;\n A2 = 2;\n";
    const FixtureRow rows[] = {
        // A forward %GOTO out of a member searches on after the %INCLUDE.
        {"goto out of a member", {{"MEMA.pli", member}},
         " X1 = 1;\n %INCLUDE MEMA;\n X2 = 2;\n %L2: ;\n X3 = 3;\n", "X1 = 1; A1 = 1; X3 = 3;", ""},
        {"goto out of a member, label missing", {{"MEMA.pli", member}},
         " X1 = 1;\n %INCLUDE MEMA;\n X2 = 2;\n", "X1 = 1; A1 = 1;", "5582:L2@8"},
        // The members after the one that jumped stay unread.
        {"goto out of the first of two members", {{"MEMA.pli", member}, {"MEMB.pli", " B1 = 1;\n"}},
         " %INCLUDE MEMA, MEMB;\n X2 = 2;\n %L2: ;\n X3 = 3;\n", "A1 = 1; X3 = 3;", ""},
        {"goto out of a member nested twice", {{"MEMA.pli", member}, {"OUTER.pli", " %INCLUDE MEMA;\n O1 = 1;\n"}},
         " %INCLUDE OUTER;\n X2 = 2;\n %L2: ;\n X3 = 3;\n", "A1 = 1; X3 = 3;", ""},
        // A jump inside a member still ends there.
        {"goto within a member", {{"MEMA.pli", " %GOTO M;\n A1 = 1;\n %M: ;\n A2 = 2;\n"}},
         " %INCLUDE MEMA;\n X2 = 2;\n", "A2 = 2; X2 = 2;", ""},
        // A stray %END, %ITERATE or %LEAVE in a member is passed over as in the main input.
        {"stray %END in a member", {{"MEMA.pli", " A1 = 1;\n %END;\n A2 = 2;\n"}},
         " %INCLUDE MEMA;\n X2 = 2;\n %END;\n X3 = 3;\n", "A1 = 1; A2 = 2; X2 = 2; X3 = 3;", "5535@2 5535@2"},
        {"stray %ITERATE and %LEAVE in a member", {{"MEMA.pli", " %ITERATE;\n A1 = 1;\n %LEAVE;\n A2 = 2;\n"}},
         " %INCLUDE MEMA;\n X2 = 2;\n", "A1 = 1; A2 = 2; X2 = 2;", "5535@2 5535@2", 32},
        // An %END in a member inside a group of the includer still closes that group.
        {"member %END inside a group", {{"MEMA.pli", " A1 = 1;\n %END;\n"}},
         " %DO;\n %INCLUDE MEMA;\n X2 = 2;\n", "A1 = 1; X2 = 2;", ""},
        // "%PROCESS" in column 1 is the process statement: consumed, its margins taken.
        {"%PROCESS", {}, "%PROCESS MARGINS(1,72);\nX1 = 1;\n", "X1 = 1;", ""},
        {"*PROCESS", {}, "*PROCESS MARGINS(1,72);\nX1 = 1;\n", "X1 = 1;", ""},
        {"%PROCESS without options", {}, "%PROCESS;\n X1 = 1;\n", "X1 = 1;", ""},
        // Not the process statement: a label or an assignment of the name PROCESS.
        {"%PROCESS: label", {}, "%PROCESS: ;\n X1 = 1;\n", "PROCESS: ; X1 = 1;", ""},
        // Right of column 1 it is said once per source, not once per line, and
        // its options are passed over to the ";" or the line's end.
        {"%PROCESS in column 2", {}, " %PROCESS MARGINS(2,72);\n %PROCESS OPT(2)\n X1 = 1;\n  %PROCESS X;\n", "X1 = 1;",
         "5991@2"},
        {"%PROCESS in column 2 of a member", {{"MEMA.pli", "  %PROCESS OPT(2);\n A1 = 1;\n"}}, " %INCLUDE MEMA;\n",
         "A1 = 1;", "5991@3"},
        // The member is looked up as written first; its case counts where files differ in case alone.
        {"member in its written case", {{"cobol_TYPE19.pli", " UPPER = 1;\n"}, {"cobol_type19.pli", " LOWER = 1;\n"}},
         " %include cobol_type19;\n", "LOWER = 1;", ""},
        {"member in another case", {{"COBOL_TYPE19.pli", " UPPER = 1;\n"}}, " %include cobol_type19;\n",
         "UPPER = 1;", ""},
        // A member not found is named as written, apart from the extensions tried.
        {"missing member with its extension", {}, " %INCLUDE 'included.pli';\n X1 = 1;\n", "X1 = 1;",
         "5631:included.pli,.pli or as written,inc (no such folder)@11"},
        {"missing member", {}, " %INCLUDE nowhere;\n X1 = 1;\n", "X1 = 1;", "5631:nowhere,.pli or as written,inc (no such folder)@11"},
    };
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(row.name);
        ResetMacroState();
        ErrorTable->Reset();
        std::filesystem::remove_all(std::filesystem::path(project_) / "inc");
        MacroDialectLevel = row.dialect;
        EXPECT_EQ(PreprocessFile(row), row.produced);
        EXPECT_EQ(Messages(), row.messages);
        PLICfg->SetLeftinmargin(2);  // a %PROCESS row changed them
        PLICfg->SetRightinmargin(72);
    }
}

// The include folder's listing is kept while the folder is unchanged: a
// member added later, in any case, is found, and a removed one is not.
TEST_F(PreprocessFixtures, MembersInAnotherCaseFollowTheFolder) {
    const std::filesystem::path folder = std::filesystem::path(project_) / "inc";
    const auto settle = [&] {
        std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    ResetMacroState();
    ErrorTable->Reset();
    std::filesystem::remove_all(folder);
    const FixtureRow first{"first member", {}, " %include alpha;\n", "", ""};
    WriteFile("inc/ALPHA.pli", " A = 1;\n");
    settle();
    EXPECT_EQ(PreprocessFile(first), "A = 1;");
    const FixtureRow added{"member added", {{"BETA.pli", " B = 2;\n"}}, " %include beta;\n", "", ""};
    EXPECT_EQ(PreprocessFile(added), "B = 2;");
    std::filesystem::remove(folder / "ALPHA.pli");
    settle();
    const FixtureRow removed{"member removed", {}, " %include alpha;\n", "", ""};
    EXPECT_EQ(PreprocessFile(removed), "");
    EXPECT_EQ(Messages(), "5631:alpha,.pli or as written,inc@11");
}

// Texts without files.
TEST_F(PreprocessFixtures, ReplacementsThatReachTheDepthCap) {
    ASSERT_TRUE(MacroLimitSettings().SetParameter(String("MaxCallDepth=8")));
    const std::u16string selfCalling = u"%P: PROC RETURNS(CHAR); RETURN('P'); %END; %ACT P; ";
    RunCases(*this, {
        // Through a variable as for a direct call: one message, the name kept as it stands (as
        // the message says) and the rest of the text kept, the ";" a procedure call read too.
        {(selfCalling + u"%DCL V CHAR; %V = 'P'; C = V; D = 4;").c_str(), "C = V; D = 4;", "9153:P,8@80"},
        {(selfCalling + u"C = P; D = 4;").c_str(), "C = P; D = 4;", "9153:P,8@57"},
        {u"%P: PROC(A) RETURNS(CHAR); DCL A CHAR; RETURN('P(1)'); %END; %ACT P; C = P(2); D = 4;",
         "C = P; D = 4;", "9153:P,8@75"},
    });
}

// A blank-only positional argument is not given: a KEYS default holds and
// PARMSET stays false.
TEST_F(PreprocessFixtures, BlankPositionalArgumentsAreNotGiven) {
    const std::u16string keys = u"%DCL K ENTRY; %K: PROC KEYS(A('D'), B, C);"
                                u" IF PARMSET(C) THEN ANSWER(A || B || 'set'); ELSE ANSWER(A || B); %END; ";
    RunCases(*this, {
        {(keys + u"K( ,2); K(,2); K(X,2,  ); K(X,2,Y);").c_str(), "D2 D2 X2 X2SET", ""},
    });
}

}  // namespace
