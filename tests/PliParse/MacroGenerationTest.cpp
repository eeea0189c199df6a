// Macro-keeping regeneration on real parses: with an empty slice the source
// comes back byte for byte, with no line added in front; a removed
// procedure leaves its comment; a procedure the preprocessor built
// is kept with its message; the event tables of a small macro program match
// their golden dump.
#include "GenEquivalenceSupport.h"

#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/GenConfigured.h"
#include "VAZ/Generation/MacroSlices.h"
#include "baselib/Check.h"

namespace {

const std::filesystem::path kSamples = std::filesystem::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
const std::filesystem::path kGolden = std::filesystem::path(ZIVO_FIXTURES_DIR) / "VAZ" / "macrogen";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The procedure whose label is `name`, searched through the whole tree.
CpliProcedure* FindProcedure(CNode* root, const std::string& name) {
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (auto* procedure = NodeIf<CpliProcedure>(node))
            if (CpliEntry* entry = procedure->GetMainEntry(); entry && entry->GetEntryName() == name.c_str())
                return procedure;
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) pending.push_back(slot->Get());
    }
    return nullptr;
}

class MacroGenerationTest : public GenEquivalenceTest {
protected:
    void SetUp() override {
        GenEquivalenceTest::SetUp();  // an empty slice
        PLICfg->SetIncludeDirectories(u"include,VAZ");
    }
    void Copy(const std::filesystem::path& from, const std::string& to) {
        std::filesystem::create_directories((project_ / to).parent_path());
        std::filesystem::copy_file(from, project_ / to, std::filesystem::copy_options::overwrite_existing);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(project_ / name) << text; }
    std::string Generate() {
        PLICfg->SetPreserveLegacyMacro(true);
        EXPECT_EQ(GeneratePLI(program_, "OUT.pli", sliceDCE), program_);
        return ReadFile(project_ / "OUT.pli");
    }
    void RemoveProcedure(const std::string& name) {
        CpliProcedure* procedure = FindProcedure(program_, name);
        ASSERT_NE(procedure, nullptr) << name;
        dce_info->nodeFlags1->SetAt(procedure, true);
    }
};

TEST_F(MacroGenerationTest, AnEmptySliceGivesTheSourceBackByteForByte) {
    struct Case {
        const char* main;
        std::vector<std::string> includes;
    };
    const Case cases[] = {
        {"PAYROLL.pli", {"VAZ/EMPREC.pli"}},
        {"ROUTES.pli", {}},
        {"ONLINE.pli", {"include/SQLCA.pli", "include/ORDTAB.pli", "include/ORDMAP.pli"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        Copy(kSamples / c.main, c.main);
        for (const std::string& include : c.includes) Copy(kSamples / include, include);
        ASSERT_NE(ParseFile(c.main), nullptr);
        EXPECT_EQ(Generate(), ReadFile(kSamples / c.main));
        EXPECT_EQ(ReadFile(project_ / "bre.cmp"), std::string("//SOURCE:VAZ,OUT.pli\n"));
        std::filesystem::remove(project_ / "bre.cmp");
    }
}

// Programs of shapes the parser mends (statements outside any procedure, an
// END that closes nothing, a member that is missing) come back as written,
// with no failed check.
TEST_F(MacroGenerationTest, ProgramsThatTheParserMendsComeBackAsWritten) {
    const char* const programs[] = {
        " X = 1;\n Y = X + 2;\n",
        " X = 1;\n P: PROCEDURE;\n   Y = 2;\n END P;\n Y = X + 2;\n",
        " P: PROCEDURE;\n X = 1;\n END;\n END;\n",
        " P: PROCEDURE;\n %INCLUDE NOPE;\n X = 1;\n END P;\n",
        " %INCLUDE NOPE;\n",
    };
    int row = 0;
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        Write("T.pli", program);
        ASSERT_NE(ParseFile("T.pli"), nullptr);
        const long checks = AssertCount();
        EXPECT_EQ(Generate(), program);
        EXPECT_EQ(AssertCount(), checks);
        ExpectEquivalent("macro mended row " + std::to_string(++row), "T.pli");
    }
}

const char* const kMacroProgram =
    " MAINP: PROCEDURE OPTIONS(MAIN);\n"
    "    %DECLARE MAKE ENTRY;\n"
    "    %MAKE: PROCEDURE (N) STATEMENT;\n"
    "       ANSWER (N || ': PROCEDURE; END ' || N || ';');\n"
    "    %END MAKE;\n"
    "    MAKE N(BUILT);\n"
    "    DEAD: PROCEDURE;\n"
    "       PUT SKIP LIST ('NEVER');\n"
    "    END DEAD;\n"
    "    LIVE: PROCEDURE;\n"
    "       PUT SKIP LIST ('ALWAYS');\n"
    "    END LIVE;\n"
    "    CALL LIVE;\n"
    " END MAINP;\n";

TEST_F(MacroGenerationTest, RemovedProceduresLeaveTheirCommentAndMacroBuiltOnesStay) {
    Write("T.pli", kMacroProgram);
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    RemoveProcedure("DEAD");
    RemoveProcedure("BUILT");
    ErrorTable->Reset();
    std::string expected = std::string(kMacroProgram);
    const std::string dead = "    DEAD: PROCEDURE;\n       PUT SKIP LIST ('NEVER');\n    END DEAD;";
    expected.replace(expected.find(dead), dead.size(), "    /* procedure DEAD deleted */");
    EXPECT_EQ(Generate(), expected);
    EXPECT_EQ(Numbers(), std::vector<int>{5303});
}

// The frame of a top-level procedure is written anew when the slice changes
// the file; unchanged, it keeps the source's words: PROC stays PROC, lower
// case stays lower case.
TEST_F(MacroGenerationTest, AProcedureFrameKeepsTheSourcesWords) {
    const char* const frames[][2] = {
        {" MAINP: PROC OPTIONS(MAIN);\n", " END MAINP;\n"},
        {" mainp: proc options(main);\n", " end mainp;\n"},
        {" MAINP:\n   PROC;\n", " END;\n"},
    };
    const std::string body =
        "    DEAD: PROC;\n"
        "       PUT SKIP LIST ('NEVER');\n"
        "    END DEAD;\n"
        "    CALL DEAD;\n";
    for (const auto& [header, end] : frames) {
        SCOPED_TRACE(header);
        Write("T.pli", header + body + end);
        ASSERT_NE(ParseFile("T.pli"), nullptr);
        RemoveProcedure("DEAD");
        std::string expected = body;
        expected.replace(0, expected.find("    CALL"), "    /* procedure DEAD deleted */\n");
        EXPECT_EQ(Generate(), header + expected + end);
    }
}

TEST_F(MacroGenerationTest, EventTablesOfASmallMacroProgram) {
    Write("T.pli", kMacroProgram);
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    RemoveProcedure("DEAD");
    PLICfg->SetDumpGenerationInfo(true);
    Generate();
    // The dumps of the run: after registering, after marking, twice while
    // building the events, and at the end.
    const std::string prefix = "dump._MacroGen.DCE.";
    int lastNumber = -1;
    for (const auto& entry : std::filesystem::directory_iterator(project_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) lastNumber = std::max(lastNumber, std::stoi(name.substr(prefix.size())));
    }
    ASSERT_GE(lastNumber, 0);
    const std::string last = ReadFile(project_ / (prefix + std::to_string(lastNumber) + ".txt"));
    const std::filesystem::path golden = kGolden / "DEAD.tables.txt";
    if (std::getenv("ZIVO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << last;
    EXPECT_EQ(last, ReadFile(golden));
}

}  // namespace

namespace {

const char* const kRangeProgram =
    " /* the program */\n"
    " MAINP: PROCEDURE OPTIONS(MAIN);\n"
    "    CALL PART;\n"
    "    PART: PROCEDURE;\n"
    "       PUT SKIP LIST ('PART');\n"
    "    END PART;\n"
    " END MAINP;\n";

TEST_F(MacroGenerationTest, TheComplementNamesTheRangeAndTheRangeKeepsWholeProcedures) {
    Write("T.pli", kRangeProgram);
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    compl_info->Reset();
    range_info->Reset();
    compl_info->rangeProcedure = FindProcedure(program_, "PART");
    PLICfg->SetPreserveLegacyMacro(true);
    GeneratePLI(program_, "COMPL.pli", sliceCompl);
    std::string expected = std::string(kRangeProgram);
    const std::string part = "    PART: PROCEDURE;\n       PUT SKIP LIST ('PART');\n    END PART;";
    expected.replace(expected.find(part), part.size(), "    /* procedure PART moved to range */");
    EXPECT_EQ(ReadFile(project_ / "COMPL.pli"), expected);

    // Nothing protected: only the top-level procedure is written, as a whole.
    compl_info->rangeProcedure = nullptr;
    GeneratePLI(program_, "RANGE.pli", sliceRange);
    const std::string program = kRangeProgram;
    EXPECT_EQ(ReadFile(project_ / "RANGE.pli"), "\n" + program.substr(program.find(" MAINP")));

    // A statement that refers to a changed declaration is written anew (from
    // a copy without positions), the text around it is copied.
    range_info->nodeFlags2->SetAt(FindProcedure(program_, "PART")->GetMainEntry()->GetEntryDeclare(), true);
    GeneratePLI(program_, "RANGE2.pli", sliceRange);
    std::string written = "\n" + program.substr(program.find(" MAINP"));
    EXPECT_EQ(ReadFile(project_ / "RANGE2.pli"), written);
    range_info->Reset();
    compl_info->Reset();
}

// A statement or a procedure header written anew writes its condition prefix
// once: the copied text before it ends in front of the prefix.
TEST_F(MacroGenerationTest, AStatementWrittenAnewKeepsOneConditionPrefix) {
    const std::string program =
        " (SIZE): MAINP: PROCEDURE OPTIONS(MAIN);\n"
        "    (SIZE): CALL PART;\n"
        "    (NOSIZE, ZERODIVIDE): L1: CALL PART;\n"
        "    PART: PROCEDURE;\n"
        "    END PART;\n"
        " END MAINP;\n";
    Write("T.pli", program);
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    dce_info->nodeFlags2->SetAt(FindProcedure(program_, "PART")->GetMainEntry()->GetEntryDeclare(), true);
    // The calls written anew that nobody touched are copied by the layout
    // writer of their file, as every writer that keeps the layout copies them.
    EXPECT_EQ(Generate(), program);
}

}  // namespace

namespace {

// The member keeps its name, written beside the output, where the output's
// unchanged %INCLUDE finds it.
TEST_F(MacroGenerationTest, AChangedIncludeFileIsWrittenAnewBesideItsOutput) {
    const std::string include =
        "    HELPER: PROCEDURE;\n"
        "       PUT SKIP LIST ('H');\n"
        "    END HELPER;\n";
    const std::string main =
        " MAINP: PROCEDURE OPTIONS(MAIN);\n"
        "    %INCLUDE INC;\n"
        "    CALL HELPER;\n"
        " END MAINP;\n";
    std::filesystem::create_directories(project_ / "include");
    Write("include/INC.pli", include);
    Write("T.pli", main);
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    RemoveProcedure("HELPER");
    EXPECT_EQ(Generate(), main);
    EXPECT_EQ(ReadFile(project_ / "INC.pli"), "    /* procedure HELPER deleted */\n");
    EXPECT_EQ(ReadFile(project_ / "bre.cmp"), "//SOURCE:VAZ,OUT.pli\n//SOURCE:PLIINCLUDE,INC.pli\n");
}

}  // namespace

namespace {

// An %INCLUDE the preprocessor runs more than once (a %DO loop) or under a
// condition is one statement of the source: it is written once, as written,
// so the output includes the member as often as the source did (three
// copies in the loop made it include it nine times).
TEST_F(MacroGenerationTest, AnIncludeInsideAPreprocessorGroupIsWrittenOnce) {
    const char* const groups[] = {
        "    %DCL IX FIXED;\n    %DO IX = 1 TO 3;\n    %INCLUDE INC;\n    %END;\n",
        "    %IF 1 = 1 %THEN %DO;\n    %INCLUDE INC;\n    %END;\n",
        "    %DCL IX FIXED;\n    %DO IX = 1 TO 2; %INCLUDE INC; %END;\n",
    };
    std::filesystem::create_directories(project_ / "include");
    Write("include/INC.pli", "    N = N + 1;\n");
    for (const char* group : groups) {
        SCOPED_TRACE(group);
        const std::string main = std::string(" MAINP: PROCEDURE OPTIONS(MAIN);\n    DCL N FIXED BIN(31) INIT(0);\n") +
                                 group + "    PUT SKIP LIST (N);\n END MAINP;\n";
        Write("T.pli", main);
        ASSERT_NE(ParseFile("T.pli"), nullptr);
        EXPECT_EQ(Generate(), main);
        ExpectEquivalent(std::string("macro include group ") + group, "T.pli", true);
    }
}

}  // namespace
