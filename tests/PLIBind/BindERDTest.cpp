// BindERD's records of whole programs: the source member after a failed and
// a usable parse, includes, programs, entries and the detail levels.
#include "PLIBind/BindTestSupport.h"
#include "VAZ/MacroTree/SourceStatistic.h"

#include <filesystem>

namespace {

using Strings = std::vector<std::string>;

// The line statistics of a file of the run, as the attributes show them.
std::string LineCounts(unsigned file) {
    const sourceStatistic* lines = FindSourceStatistic(file);
    if (!lines) return "no statistics";
    return "SourceLinesNum=" + std::to_string(lines->sourceLines) + ",CommentLinesNum=" +
           std::to_string(lines->commentLines) + ",BlankLinesNum=" + std::to_string(lines->blankLines);
}

// An assignment without a source: an error, not a critical message.
const char* const kErroneous = "T: PROC OPTIONS(MAIN);\nDCL A FIXED BIN;\nA = ;\nEND T;";

TEST_F(BindTest, AFailedParseWritesOnlyTheSourceMemberAndItsLines) {
    PLICfg->SetRelaxedParsing(false);
    CpliProgram* program = Parse(kErroneous);  // the parse binds a failed program itself
    ASSERT_EQ(program->ParseStatus, CpliProgram::Bad);
    EXPECT_EQ(Entities(), Strings{"VAZ T.pli"});
    EXPECT_EQ(Attrs(Entity("VAZ", "T.pli")), "ParseStatus=2,IncludeStatementsNum=0," + LineCounts(0));
    EXPECT_TRUE(Relations().empty());
    EXPECT_EQ(DecisionCount(), 0);
}

TEST_F(BindTest, ASourceThatCannotBeReadHasNoIncludes) {
    Erd->Reset();
    CpliProgram* program = ParseFile("MISSING.pli");
    ASSERT_EQ(program->ParseStatus, CpliProgram::Bad);
    EXPECT_EQ(Attrs(Entity("VAZ", "T.pli")), "ParseStatus=2,IncludeStatementsNum=0");
}

TEST_F(BindTest, ErrorsWithRelaxedParsingGiveTheWholeRecordSet) {
    PLICfg->SetRelaxedParsing(true);
    CpliProgram* program = Bind(kErroneous);
    ASSERT_EQ(program->ParseStatus, CpliProgram::Relaxed);
    EXPECT_EQ(Attr("VAZ", "T.pli", "ParseStatus"), "3");
    EXPECT_EQ(Attr("PROGRAM", "T", "MainProgram"), "true");
    EXPECT_EQ(Attr("PROGRAM", "T", "Language"), "VAZ");
    EXPECT_EQ(Attr("PROGRAM", "T", "Source"), "T.pli");
    EXPECT_EQ(RelationsNamed("DefinesProgram"), Strings{"VAZ, T.pli, PROGRAM, T, DefinesProgram"});
}

// The walk's records first (calls as met, the program with its metrics at its
// end), then the data ports, then the source member, programs and entries.
TEST_F(BindTest, AUsableParseWritesItsRecordsInOrder) {
    Bind("T: PROC;\nDCL X ENTRY;\nDCL F FILE;\nDCL R CHAR(8);\nCALL X;\nREAD FILE(F) INTO(R);\nEND T;");
    EXPECT_EQ(Entities(), (Strings{"PROGRAMENTRY X", "PROGRAM T", "DATAPORT T.F", "VAZ T.pli", "PROGRAMENTRY T"}));
    EXPECT_EQ(Relations(), (Strings{"PROGRAM, T, PROGRAMENTRY, X, Calls", "PROGRAM, T, DATAPORT, T.F, ReadsDataPort",
                                    "VAZ, T.pli, PROGRAM, T, DefinesProgram", "PROGRAM, T, PROGRAMENTRY, T, Has"}));
}

TEST_F(BindTest, NullOrAnotherNodeIsRefused) {
    Erd->Reset();
    EXPECT_EQ(BindERD(nullptr, ""), nullptr);
    CpliProcedure procedure;
    EXPECT_EQ(BindERD(&procedure, ""), nullptr);
    EXPECT_TRUE(Entities().empty());
}

TEST_F(BindTest, IncludeMembersInFileOrder) {
    std::filesystem::create_directory(project_ / "inc");
    std::ofstream(project_ / "inc" / "FIRST.pli") << " DCL A FIXED BIN;\n";
    std::ofstream(project_ / "inc" / "SECOND.pli") << " /* B */\n DCL B FIXED BIN;\n\n";
    PLICfg->SetIncludeDirectories(String("inc"));
    Bind("T: PROC;\n%INCLUDE FIRST;\n%INCLUDE SECOND;\nA = B;\nEND T;");
    EXPECT_EQ(Attr("VAZ", "T.pli", "IncludeStatementsNum"), "2");
    // Members are named by their path in the project.
    EXPECT_EQ(RelationsNamed("Includes"), (Strings{"VAZ, T.pli, PLIINCLUDE, inc/FIRST.pli, Includes",
                                                   "VAZ, T.pli, PLIINCLUDE, inc/SECOND.pli, Includes"}));
    EXPECT_EQ(Attrs(Entity("PLIINCLUDE", "inc/SECOND.pli")), LineCounts(2));
}

TEST_F(BindTest, ProgramsOfAPackageAreItsProcedures) {
    Bind("P: PACKAGE;\nA: PROC;\nEND A;\nB: PROC;\nEND B;\nEND P;");
    EXPECT_EQ(RelationsNamed("DefinesProgram"),
              (Strings{"VAZ, T.pli, PROGRAM, A, DefinesProgram", "VAZ, T.pli, PROGRAM, B, DefinesProgram"}));
    EXPECT_EQ(Entity("PROGRAM", "P"), nullptr);
}

// Detail level 1 adds the entries, their "Has" relations and the source text;
// level 0 leaves them out.
TEST_F(BindTest, DetailLevelsZeroAndOne) {
    const char* source = "T: PROC OPTIONS(MAIN);\nE2: ENTRY;\nEND T;\nU: PROC;\nEND U;";
    struct Case {
        int level;
        Strings has;
        std::string source, mainEntry;
    };
    for (const Case& c : {Case{1, {"PROGRAM, T, PROGRAMENTRY, T, Has", "PROGRAM, T, PROGRAMENTRY, E2, Has",
                                   "PROGRAM, U, PROGRAMENTRY, U, Has"},
                               "T.pli", "true"},
                          Case{0, {}, "absent", "absent"}}) {
        SCOPED_TRACE(c.level);
        cfg->SetErdDetail(c.level);
        Bind(source);
        EXPECT_EQ(RelationsNamed("Has"), c.has);
        EXPECT_EQ(Attr("PROGRAM", "T", "Source"), c.source);
        EXPECT_EQ(Attr("PROGRAMENTRY", "E2", "MainEntry"), c.mainEntry);
        EXPECT_EQ(Attr("PROGRAMENTRY", "U", "MainEntry"), c.level == 1 ? "false" : "absent");
    }
}

}  // namespace
