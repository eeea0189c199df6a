// Program shapes that the layout- and macro-keeping writers once wrote anew,
// lost or cut: untouched, each comes back byte for byte under the writer's
// header, with and without a final line end, and its output regenerates to
// itself. The multi-file writer names members by their include extension.
#include "host/HostTestSupport.h"
#include "support/RegenerationShapes.h"

#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using host_test::ReadAll;
using host_test::WriteFile;
using regeneration_shapes::kEndings;
using regeneration_shapes::kShapes;
using regeneration_shapes::kWideProcess;
using regeneration_shapes::Shape;

// "multi-macro" is `regenerate --multi-file` keeping the macro text, "multi"
// the same without it (what the workbench's Regenerate runs), "keepinc" the
// configured writer keeping the %INCLUDE statements.
const char* const kKeepingWriters[] = {"layout", "macro", "multi-macro", "multi", "keepinc"};

// The message numbers of a parse, in order (their places differ by the
// header's lines).
std::vector<std::string> MessageNumbers(const std::string& out) {
    std::vector<std::string> numbers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 5 && line.find_first_not_of("0123456789") == 4 && line[4] == ' ')
            numbers.push_back(line.substr(0, 4));
    return numbers;
}

class RegenerateShapes : public host_test::HostTest {
protected:
    host_test::HostRun Regenerate(const Shape& shape, const std::string& writer, const std::string& source,
                                  const std::string& out) {
        std::vector<std::string> args;
        if (shape.setting) args.insert(args.end(), {"--set", shape.setting});
        if (writer == "macro" || writer == "multi-macro") args.insert(args.end(), {"--set", "PreserveLegacyMacro=yes"});
        if (writer == "keepinc") args.insert(args.end(), {"--set", "PreserveLegacyIncludes=yes"});
        args.push_back("regenerate");
        if (writer.rfind("multi", 0) == 0) args.push_back("--multi-file");
        args.insert(args.end(), {source, out});
        return Host(args);
    }
};

TEST_F(RegenerateShapes, UntouchedProgramsComeBackByteForByte) {
    std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
    shapes.insert(shapes.end(), std::begin(kEndings), std::end(kEndings));
    for (const Shape& shape : shapes) {
        // An output reads its members from its own folder first: no member
        // another row's writers left there (under other margins) is read.
        for (const char* folder : {"out", "again"}) {
            fs::remove_all(project / folder);
            fs::create_directories(project / folder);
        }
        if (shape.member) WriteFile(project / "MEM.pli", shape.member);
        if (shape.second) WriteFile(project / "MEM2.pli", shape.second);
        for (const bool lineEnd : {true, false}) {
            std::string text = shape.text;
            if (!lineEnd) text.pop_back();
            const std::string name = std::string(shape.name) + ".pli";
            WriteFile(project / name, text);
            for (const std::string writer : kKeepingWriters) {
                if (shape.member && writer == "layout") continue;
                SCOPED_TRACE(name + (lineEnd ? " with" : " without") + " a final line end, " + writer);
                const host_test::HostRun first = Regenerate(shape, writer, name, "out/" + name);
                ASSERT_EQ(first.code, 0) << first.out << first.err;
                EXPECT_EQ((first.out + first.err).find("check failed"), std::string::npos) << first.err;
                const std::string header = " /* " + name + " */\n /*Regenerated from the program model.*/\n";
                const std::string written = ReadAll(project / "out" / name);
                EXPECT_EQ(written, header + text);
                // The multi-file writer writes each member beside the output: each
                // is its member under the header (two lines, inside the margins
                // the member is read with), every line of it.
                for (const auto& [member, memberText] : {std::pair{"MEM.pli", shape.member}, {"MEM2.pli", shape.second}}) {
                    if (writer != "multi" || !memberText) continue;
                    const std::string file = ReadAll(project / "out" / member);
                    const std::size_t header = file.find("/*Regenerated from the program model.*/\n");
                    if (header == std::string::npos) {
                        ADD_FAILURE() << member << " has no header:\n" << file;
                        continue;
                    }
                    EXPECT_EQ(file.substr(file.find('\n', header) + 1), memberText) << member;
                }
                const host_test::HostRun second = Regenerate(shape, writer, "out/" + name, "again/" + name);
                ASSERT_EQ(second.code, 0) << second.out;
                EXPECT_EQ(ReadAll(project / "again" / name), written);
            }
        }
    }
}

// The layout-keeping writer writes members in place, each line of theirs
// with them: the comments behind a member's last statement, a member of
// comments only, the comment in front of an %INCLUDE before the member's
// text, listing statements between neighbouring includes and in front of
// an %INCLUDE on the line after another, a member of comments that includes
// another, a member's lines of sequence numbers only, the blank lines a member
// starts with and those behind its %INCLUDE, a member's options line
// (the margins it sets hold for the text read after it), each
// member of a list once, and members read from column 1. Each output reads
// back as its source does.
TEST_F(RegenerateShapes, TheLayoutWriterWritesMembersInPlaceWithEveryLine) {
    const std::map<std::string, std::string> expected = {
        {"MEMBERCOMMENTS",
         " PC: PROC OPTIONS(MAIN);\n   /* the members */\n  DCL M FIXED BIN(31);\n  /* end of MEM */\n"
         "  /* MEM2 holds only this comment */\n   M = 1;\n END PC;\n"},
        {"INCLUDENEIGHBOURS",
         " PN: PROC OPTIONS(MAIN);\n   %PAGE;\n  DCL M FIXED BIN(31);\n   %SKIP;\n  DCL M2 FIXED BIN(31);\n   %PAGE;\n"
         "   M = M2;\n END PN;\n"},
        {"INCLUDELIST", " PL: PROC OPTIONS(MAIN);\n  DCL M FIXED BIN(31);\n  DCL M2 FIXED BIN(31);\n   M = M2;\n END PL;\n"},
        {"INCLUDEAFTERINCLUDE",
         " PI: PROC OPTIONS(MAIN);\n  DCL M FIXED BIN(31);\n   %PAGE;\n  DCL M2 FIXED BIN(31);\n   M = M2;\n END PI;\n"},
        {"INCLUDEAFTERSKIP",
         " PJ: PROC OPTIONS(MAIN);\n  DCL M FIXED BIN(31);\n   %SKIP(3);\n  DCL M2 FIXED BIN(31);\n   M = M2;\n END PJ;\n"},
        {"MEMBERNESTED",
         " PM: PROC OPTIONS(MAIN);\n   DCL M FIXED BIN(31);\n  /* MEM: only comments */\n  /* MEM2: only a comment */\n"
         "  /* MEM after MEM2 */\n   M = 1;\n END PM;\n"},
        {"MEMBERSEQEND",
         " PS: PROC OPTIONS(MAIN);\n"
         "  DCL M FIXED BIN(31);                                                  00000010\n"
         "                                                                        00000020\n"
         "                                                                        00000030\n"
         "   M = 1;\n END PS;\n"},
        // The member's margins hold for its text and what follows, as in the source.
        {"MEMBERPROCESS",
         " PR: PROC OPTIONS(MAIN);\n*PROCESS MARGINS(1,100);\n"
         "DCL M FIXED BIN(31);                                                    DCL N FIXED BIN(31);\n"
         "   M = N;\n END PR;\n"},
        {"MEMBERBLANKS",
         " PB: PROC OPTIONS(MAIN);\n\n\n\n\t/*\tthe member */\n  DCL M FIXED BIN(31);\n\n  \n\tM = 1;\n END PB;\n"},
        {"MARGINONE", "*PROCESS MARGINS(1,72);\nP1: PROC OPTIONS(MAIN);\nDCL M FIXED BIN(31);\n/* c */\n M = 1;\nEND P1;\n"},
    };
    for (const Shape& shape : kEndings) {
        const auto row = expected.find(shape.name);
        if (row == expected.end()) continue;
        SCOPED_TRACE(shape.name);
        WriteFile(project / "MEM.pli", shape.member);
        if (shape.second) WriteFile(project / "MEM2.pli", shape.second);
        WriteFile(project / "IN.pli", shape.text);
        const host_test::HostRun run = Regenerate(shape, "layout", "IN.pli", "OUT.pli");
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_EQ(ReadAll(project / "OUT.pli"), " /* OUT.pli */\n /*Regenerated from the program model.*/\n" + row->second);
        // It means what the program means: it reads back without a message the source does not give.
        const host_test::HostRun source = Host({"--set", shape.setting, "parse", "IN.pli"});
        const host_test::HostRun output = Host({"--set", shape.setting, "parse", "OUT.pli"});
        EXPECT_NE(output.out.find("status good"), std::string::npos) << output.out;
        EXPECT_EQ(MessageNumbers(output.out), MessageNumbers(source.out));
    }
}

// A member written under another name than the source gave it (beside the
// member it was read from: `MEM_OUT`) is named anew in the copied statement:
// the line keeps its listing statements, case, parentheses, blanks,
// comment and sequence area, and a list names each member once, on one line
// or two. A data set name and a sequence number are no member.
TEST_F(RegenerateShapes, ARenamedMemberKeepsItsIncludeLine) {
    struct Row {
        std::string line, written;
    };
    // A line with a sequence number in columns 73 to 80.
    const auto numbered = [](std::string text) { return text.append(72 - text.size(), ' ') + "00000200\n"; };
    const Row rows[] = {
        {numbered(" %NOPRINT; %include (MEM); %PRINT;"), numbered(" %NOPRINT; %include (MEM_OUT); %PRINT;")},
        {"   % include MEM, (MEM2) ;  /* both */\n", "   % include MEM_OUT, (MEM2_OUT) ;  /* both */\n"},
        // A list on two lines with sequence numbers: the number is no member.
        {numbered("   %INCLUDE MEM,") + numbered("             MEM2;"),
         numbered("   %INCLUDE MEM_OUT,") + numbered("             MEM2_OUT;")},
        // A data set name in front of the member is no member.
        {"   %INCLUDE SYSLIB(MEM);\n", "   %INCLUDE SYSLIB(MEM_OUT);\n"},
    };
    const Shape multi{"RENAMED", "", "IncludeDirectories=."};
    WriteFile(project / "MEM.pli", "  DCL M FIXED BIN(31);\n");
    WriteFile(project / "MEM2.pli", "  DCL M2 FIXED BIN(31);\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string head = " P: PROC OPTIONS(MAIN);\n", tail = "   M = 1;\n END P;\n";
        WriteFile(project / "IN.pli", head + row.line + tail);
        const host_test::HostRun run = Regenerate(multi, "multi", "IN.pli", "OUT.pli");
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_EQ(ReadAll(project / "OUT.pli"),
                  " /* OUT.pli */\n /*Regenerated from the program model.*/\n" + head + row.written + tail);
        const host_test::HostRun reread = Host({"--set", "IncludeDirectories=.", "parse", "OUT.pli"});
        EXPECT_NE(reread.out.find("status good"), std::string::npos) << reread.out;
    }
}

// A program whose last END the parser implied (missing, or standing left of
// the margins its options line sets): the macro-keeping writers have no
// text for it and write none. They wrote it at the top of the file, in
// front of the lines above the options line or behind their own header,
// which a second pass then wrote again under a header of its own.
TEST_F(RegenerateShapes, AnImpliedEndIsNotWrittenByTheMacroKeepingWriters) {
    const std::string program =
        "*PROCESS MARGINS(3,100,1);\n  P: PROC OPTIONS(MAIN);\n    DCL X FIXED BIN(31);\n    X = 1;\n END P;\n";
    const struct {
        const char* name;
        std::string text;
    } rows[] = {{"FIRSTLINE", program},
                {"BELOW", " /* above */\n" + program},
                {"MISSING", " P: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n   X = 1;\n"}};
    for (const auto& row : rows) {
        const std::string name = std::string(row.name) + ".pli";
        WriteFile(project / name, row.text);
        const std::vector<std::string> messages = MessageNumbers(Host({"parse", name}).out);
        ASSERT_FALSE(messages.empty());
        for (const std::string writer : {"macro", "multi-macro"}) {
            SCOPED_TRACE(name + ", " + writer);
            for (const char* folder : {"out", "again"}) {
                fs::remove_all(project / folder);
                fs::create_directories(project / folder);
            }
            // The source's error is the output's: both passes end as the parse did.
            const int code = Regenerate(Shape{}, writer, name, "out/" + name).code;
            ASSERT_NE(code, -1);
            const std::string written = ReadAll(project / "out" / name);
            EXPECT_EQ(written, " /* " + name + " */\n /*Regenerated from the program model.*/\n" + row.text);
            EXPECT_EQ(MessageNumbers(Host({"parse", "out/" + name}).out), messages);
            ASSERT_EQ(Regenerate(Shape{}, writer, "out/" + name, "again/" + name).code, code);
            EXPECT_EQ(ReadAll(project / "again" / name), written);
        }
    }
}

// The rules writer works on a model restored in a process of its own, which
// never parsed the options line: the margins are taken from the source, so
// a program with wide margins comes back whole (a declaration was cut at
// column 72 and its pieces repeated; a wide comment line was lost).
TEST_F(RegenerateShapes, WideMarginsOfTheSourceHoldForTheRulesWriter) {
    WriteFile(project / "W.pli", kWideProcess);
    const std::string workspace = (project / "ws.db").string();
    const host_test::HostRun verify = Host({"verify", "--jobs", "1", "--workspace", workspace, "W.pli"});
    ASSERT_EQ(verify.code, 0) << verify.out << verify.err;
    const host_test::HostRun run = Host({"--set", "PLIRules.OutPath=out/", "--set", "PLIRules.SliceName=S", "rules",
                                         "generate", "--workspace", workspace, "W.pli"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(ReadAll(project / "out" / "S.pli"),
              std::string(" /* S.pli */\n /*Regenerated from the program model.*/\n") + kWideProcess);
}

// An output written over by a second pass under another name names that
// file in its header, not the one the first pass wrote.
TEST_F(RegenerateShapes, ASecondPassNamesItsOwnOutput) {
    const std::string text = " P: PROC;\n  DCL X FIXED BIN(31);\n  X = 1;\n END P;\n";
    WriteFile(project / "P.pli", text);
    ASSERT_EQ(Host({"regenerate", "P.pli", "FIRST.pli"}).code, 0);
    ASSERT_EQ(Host({"regenerate", "FIRST.pli", "SECOND.pli"}).code, 0);
    EXPECT_EQ(ReadAll(project / "SECOND.pli"), " /* SECOND.pli */\n /*Regenerated from the program model.*/\n" + text);
}

// Multi-file members are written beside the output under their own names
// (a two-part include extension kept, the %INCLUDE naming the member
// without it), where the output finds them: it reads back with no include
// folder added, and a second pass writes the same names (they grew by the
// output's name on every pass). A member read from the output's folder is
// never written over.
TEST_F(RegenerateShapes, MultiFileMembersHaveStableNamesTheOutputFinds) {
    fs::create_directories(project / "inc");
    fs::create_directories(project / "out");
    fs::create_directories(project / "again");
    const std::string member = "  DCL M FIXED BIN(31);\n";
    WriteFile(project / "inc" / "mem.incl.pl1", member);
    WriteFile(project / "P.pli", " P: PROC;\n %include mem;\n  M = 1;\n END P;\n");
    const std::vector<std::string> settings = {"--set", "IncludeExtensions=.incl.pl1", "--set",
                                               "IncludeDirectories=inc"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), settings.begin(), settings.end());
        return Host(args);
    };
    ASSERT_EQ(with({"regenerate", "--multi-file", "P.pli", "out/P.pli"}).code, 0);
    const std::string header = " /* mem.incl.pl1 */\n /*Regenerated from the program model.*/\n";
    EXPECT_EQ(ReadAll(project / "out" / "mem.incl.pl1"), header + member);
    // The %INCLUDE names the member as the source wrote it.
    const std::string program = ReadAll(project / "out" / "P.pli");
    EXPECT_EQ(program, " /* P.pli */\n /*Regenerated from the program model.*/\n P: PROC;\n %include mem;\n  M = 1;\n END P;\n");
    EXPECT_EQ(ReadAll(project / "out" / "bre.cmp"), "//SOURCE:VAZ,P.pli\n//SOURCE:PLIINCLUDE,mem.incl.pl1\n");

    const host_test::HostRun reread = with({"parse", "out/P.pli"});
    EXPECT_NE(reread.out.find("status good"), std::string::npos) << reread.out;
    // The output's member, not the one in inc, is read: changed, it is seen.
    WriteFile(project / "out" / "mem.incl.pl1", member + "  UNDECLARED = 2;\n");
    EXPECT_NE(with({"parse", "out/P.pli"}).out.find("UNDECLARED"), std::string::npos);
    WriteFile(project / "out" / "mem.incl.pl1", header + member);

    ASSERT_EQ(with({"regenerate", "--multi-file", "out/P.pli", "again/P.pli"}).code, 0);
    EXPECT_EQ(ReadAll(project / "again" / "P.pli"), program);
    EXPECT_EQ(ReadAll(project / "again" / "mem.incl.pl1"), header + member);

    // Written beside its source member, the output leaves it as it was.
    ASSERT_EQ(with({"regenerate", "--multi-file", "P.pli", "inc/Q.pli"}).code, 0);
    EXPECT_EQ(ReadAll(project / "inc" / "mem.incl.pl1"), member);
    EXPECT_EQ(ReadAll(project / "inc" / "mem_Q.incl.pl1"),
              " /* mem_Q.incl.pl1 */\n /*Regenerated from the program model.*/\n" + member);
}

// The layout-keeping writer writes what the preprocessor made: a label in
// front of %IF/%ELSE groups labels the statement they gave, and none of the
// %-text is left half (the output ended inside a %DO group).
TEST_F(RegenerateShapes, ALabelInFrontOfPreprocessorGroupsLabelsTheirStatement) {
    WriteFile(project / "PIF.pli",
              " P: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n   %DCL V CHAR;\n   %V = 'A';\n L1:\n"
              "   %IF V = 'A' %THEN %DO;\n   X = 1;\n   %END;\n   %ELSE %DO;\n   X = 2;\n   %END;\n"
              "   X = 3;\n END P;\n");
    ASSERT_EQ(Host({"regenerate", "PIF.pli", "OUT.pli"}).code, 0);
    const std::string out = ReadAll(project / "OUT.pli");
    EXPECT_EQ(out.find('%'), std::string::npos) << out;
    EXPECT_NE(out.find("L1: X = 1;"), std::string::npos) << out;
    const host_test::HostRun reread = Host({"parse", "OUT.pli"});
    EXPECT_NE(reread.out.find("status good"), std::string::npos) << reread.out;
}

// A %-variable's value in a statement written anew is written, not the
// source text around it (which left `IF X >  THEN`).
TEST_F(RegenerateShapes, AValueThePreprocessorMadeIsWrittenInACompoundStatement) {
    WriteFile(project / "MV.pli",
              " P: PROC OPTIONS(MAIN);\n   %DECLARE LIMIT FIXED;\n   %LIMIT = 40;\n   DCL X FIXED BIN(31);\n"
              "   IF X > LIMIT THEN X = 1;\n END P;\n");
    ASSERT_EQ(Host({"regenerate", "MV.pli", "OUT.pli"}).code, 0);
    const std::string out = ReadAll(project / "OUT.pli");
    EXPECT_NE(out.find("IF X > 40"), std::string::npos) << out;
}

// A value the relaxed parse could not read leaves a name nobody declared:
// the user gets the syntax message, no internal check.
TEST_F(RegenerateShapes, RelaxedParsingOfAnUnreadValueRaisesNoCheck) {
    WriteFile(project / "R.pli", " R: PROC;\n   DECLARE A CHAR(1) VALUE(X'F7') STATIC;\n END R;\n");
    const host_test::HostRun run = Host({"--set", "RelaxedParsing=yes", "parse", "R.pli"});
    EXPECT_NE(run.out.find("5725 error"), std::string::npos) << run.out;
    EXPECT_EQ((run.out + run.err).find("check failed"), std::string::npos) << run.err;
}

// Keeping the %INCLUDE statements, a program whose %-statements steer what a
// member yields gets the member's text as preprocessed in place: two plain
// %INCLUDE statements without the %DECLARE, the assignment and the
// %DEACTIVATE would declare the member's names twice.
TEST_F(RegenerateShapes, SteeredMembersAreWrittenAsPreprocessedKeepingIncludes) {
    WriteFile(project / "M.pli", "   DCL 1 PAYROLL, 2 AMOUNT FIXED BIN(31);\n");
    WriteFile(project / "ST.pli",
              " ST: PROC OPTIONS(MAIN);\n   %DECLARE PAYROLL CHARACTER;\n   %PAYROLL = 'PAY_ROLL';\n"
              "   %INCLUDE M;\n   %DEACTIVATE PAYROLL;\n   %INCLUDE M;\n   PAY_ROLL.AMOUNT = 1;\n"
              "   PAYROLL.AMOUNT = 2;\n END ST;\n");
    const std::vector<std::string> settings = {"--set", "IncludeDirectories=.", "--set", "PreserveLegacyIncludes=yes"};
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"regenerate", "ST.pli", "out/ST.pli"});
    fs::create_directories(project / "out");
    ASSERT_EQ(Host(args).code, 0);
    const std::string out = ReadAll(project / "out" / "ST.pli");
    EXPECT_NE(out.find("PAY_ROLL"), std::string::npos) << out;
    EXPECT_EQ(out.find("%INCLUDE"), std::string::npos) << out;
    const host_test::HostRun reread = Host({"--set", "IncludeDirectories=.", "parse", "out/ST.pli"});
    EXPECT_NE(reread.out.find("status good"), std::string::npos) << reread.out;
    EXPECT_EQ(reread.out.find("warning"), std::string::npos) << reread.out;

    // Members no %-statement steers keep their %INCLUDE.
    WriteFile(project / "PL.pli", " PL: PROC OPTIONS(MAIN);\n   %INCLUDE M;\n   AMOUNT = 1;\n END PL;\n");
    args = settings;
    args.insert(args.end(), {"regenerate", "PL.pli", "out/PL.pli"});
    ASSERT_EQ(Host(args).code, 0);
    EXPECT_NE(ReadAll(project / "out" / "PL.pli").find("%INCLUDE M;"), std::string::npos);
}

// A source line with a sequence area in columns 73 to 80.
std::string Numbered(const std::string& text, const std::string& number) {
    return text + std::string(72 - text.size(), ' ') + number + "\n";
}

// A rules run writes the lines it changed with their sequence areas (the
// renamed procedure's header and END) and copies every other line as it
// stands: a condition prefix followed by a comment and a label came back
// with the comment on a line of its own in front, and the renamed END
// without its number.
TEST_F(RegenerateShapes, ASpecializedProgramKeepsItsLinesAndTheirSequenceAreas) {
    const std::vector<std::string> lines = {" SP: PROC OPTIONS(MAIN);", "   DCL (A, B) FIXED BIN(31) INIT(0);",
                                            "   A = 1; B = 2;",           " (SUBSCRIPTRANGE): /* c */ Q: PROC;",
                                            "   A = 2;",                  " END Q;",
                                            " END SP;"};
    std::string source;
    for (std::size_t k = 0; k < lines.size(); ++k)
        source += Numbered(lines[k], "00000" + std::to_string(k + 1) + "00");
    WriteFile(project / "SP.pli", source);
    WriteFile(project / "none.xml", "<slice><definition><points></points></definition></slice>\n");
    const std::string workspace = (project / "ws.db").string();
    ASSERT_EQ(Host({"verify", "--jobs", "1", "--workspace", workspace, "SP.pli"}).code, 0);
    const host_test::HostRun run = Host({"--set", "PLIRules.OutPath=out/", "--set", "PLIRules.SliceName=S", "rules",
                                         "specialize", "--workspace", workspace, "--description", "none.xml", "SP.pli"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string out = ReadAll(project / "out" / "SP_S.pli");
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
        const std::size_t from = source.find(lines[k]);
        const std::string line = source.substr(from, source.find('\n', from) + 1 - from);
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    EXPECT_NE(out.find(Numbered(" SP_S: PROC OPTIONS(MAIN);", "00000100")), std::string::npos) << out;
    EXPECT_NE(out.find(Numbered(" END SP_S;", "00000700")), std::string::npos) << out;
}

// Lines the run folded names on keep their place: a folded name that ends
// its line leaves the next line where it stood, sequence numbers and all
// (the two were joined and a number lost), and a statement the run left
// alone stays on the line it shared with folded ones (it went to a line of
// its own).
TEST_F(RegenerateShapes, FoldedLinesKeepTheirLinesAndNeighbours) {
    const struct {
        const char* what;
        std::string lines;     // statements of the program
        std::string expected;  // the same lines in the output
    } rows[] = {
        {"a folded name that ends its line",
         Numbered("   S = MODE", "00000500") + Numbered("     + 2;", "00000600"),
         Numbered("   S = 1", "00000500") + Numbered("     + 2;", "00000600")},
        {"a statement left alone behind folded ones on its line",
         "   A = 1; B = A + 1; C = 'X'; D = C; E = '1'B;\n",
         "   A = 1; B = 1 + 1; C = 'X'; D = 'X'; E = '1'B;\n"},
    };
    WriteFile(project / "none.xml", "<slice><definition><points></points></definition></slice>\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(project / "out");
        WriteFile(project / "SP.pli", " SP: PROC OPTIONS(MAIN);\n"
                                      "   DCL (S, MODE, A, B) FIXED BIN(31), (C, D) CHAR(1), E BIT(1);\n"
                                      "   MODE = 1;\n" +
                                          row.lines + "   PUT SKIP LIST(S, B, D, E);\n END SP;\n");
        const std::string workspace = (project / "ws.db").string();
        ASSERT_EQ(Host({"verify", "--jobs", "1", "--workspace", workspace, "SP.pli"}).code, 0);
        const host_test::HostRun run = Host({"--set", "PLIRules.OutPath=out/", "--set", "PLIRules.SliceName=S",
                                             "rules", "specialize", "--workspace", workspace, "--description",
                                             "none.xml", "SP.pli"});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        const std::string out = ReadAll(project / "out" / "SP_S.pli");
        EXPECT_NE(out.find("\n" + row.expected), std::string::npos) << out;
        const host_test::HostRun reread = Host({"parse", "out/SP_S.pli"});
        EXPECT_NE(reread.out.find("status good"), std::string::npos) << reread.out;
    }
}

// A member written in place keeps the listing statements on the line before
// its %INCLUDE and on its line, in front of it (on a line of their own, with
// the line's sequence area) and behind it (at their columns), also where the
// include-keeping writer writes a steered member in place.
TEST_F(RegenerateShapes, ListingStatementsAroundAnIncludeWrittenInPlaceAreKept) {
    WriteFile(project / "M2.pli", "   DCL Y FIXED BIN(31);\n");
    // A member whose last line has a sequence area.
    WriteFile(project / "M3.pli", Numbered("   DCL Y FIXED BIN(31);", "00000010"));
    const std::string seq = std::string(50, ' ') + "00000030\n";
    const struct {
        const char* writer;  // "layout" or "keepinc"
        std::string lines;   // between the declaration and the assignment
        std::string written;
    } cases[] = {
        {"layout", "   %PAGE;\n   %INCLUDE M2;\n", "   %PAGE;\n   DCL Y FIXED BIN(31);\n"},
        {"layout", "   %PAGE; %INCLUDE M2;\n", "   %PAGE;\n   DCL Y FIXED BIN(31);\n"},
        {"layout", "   %INCLUDE M2; %SKIP(2);\n", "   DCL Y FIXED BIN(31);\n                %SKIP(2);\n"},
        {"layout", "   %SKIP; %INCLUDE M2; %PAGE;\n", "   %SKIP;\n   DCL Y FIXED BIN(31);\n                       %PAGE;\n"},
        {"layout", "   %PAGE; %INCLUDE M2;" + seq, "   %PAGE;             " + seq + "   DCL Y FIXED BIN(31);\n"},
        {"layout", "   X = 0; %PAGE; %INCLUDE M2;\n", "   X = 0; %PAGE;\n   DCL Y FIXED BIN(31);\n"},
        // The line before the %INCLUDE keeps the listing statement behind
        // its statement and its sequence area; the member's last line its own.
        {"layout", Numbered("   X = 0;%PAGE;", "00000030") + "   %INCLUDE M2;\n",
         Numbered("   X = 0;%PAGE;", "00000030") + "   DCL Y FIXED BIN(31);\n"},
        {"layout", "   %INCLUDE M3;\n   X = 0;\n", Numbered("   DCL Y FIXED BIN(31);", "00000010") + "   X = 0;\n"},
        {"keepinc", "   %DCL V CHAR;\n   %V = 'W';\n   %PAGE; %INCLUDE M2; %SKIP;\n",
         "   DCL Y FIXED BIN(31);\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer + (": " + c.lines));
        WriteFile(project / "PG.pli", " PG: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n" + c.lines + "   X = 1;\n END PG;\n");
        const bool keepIncludes = std::string(c.writer) == "keepinc";
        std::vector<std::string> args = {"--set", "IncludeDirectories=."};
        if (keepIncludes) args.insert(args.end(), {"--set", "PreserveLegacyIncludes=yes"});
        args.insert(args.end(), {"regenerate", "PG.pli", "OUT.pli"});
        ASSERT_EQ(Host(args).code, 0);
        const std::string out = ReadAll(project / "OUT.pli");
        if (keepIncludes) {
            EXPECT_NE(out.find("   %PAGE;\n" + c.written + "                       %SKIP;\n"), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(out, " /* OUT.pli */\n /*Regenerated from the program model.*/\n PG: PROC OPTIONS(MAIN);\n"
                       "   DCL X FIXED BIN(31);\n" + c.written + "   X = 1;\n END PG;\n");
    }
}

// Under margins with a carriage-control column (`MARGINS(m,n,c)`, whose
// third number the writers did not read) a line wider than column 72 in
// front of a member written in place had its text past column 72 written a
// second time, as its margin area: the output did not parse. The
// multi-file writer gives the program back, and its member, read with these
// margins, gets its header inside them (it stood at column 2, which is not
// read, so the member did not read back).
TEST_F(RegenerateShapes, AWideLineUnderMarginsWithAControlColumnIsWrittenOnce) {
    const std::string front = "*PROCESS MARGINS(3,100,1);\n0  IW: PROC OPTIONS(MAIN);\n   DCL LS CHAR(90) STATIC INIT\n"
                              "     ('NO.|   NAME              |  SIGNATURE             |  ACCEPT PENALTY  |');\n";
    const std::string back = "   M = 1;\n-  END IW;\n";
    const std::string member = "   DCL M FIXED BIN(31);\n";
    WriteFile(project / "MEM.pli", member);
    WriteFile(project / "IW.pli", front + "   %SKIP; %INCLUDE MEM;\n" + back);
    fs::create_directories(project / "out");
    for (const std::string writer : {"layout", "multi"}) {
        SCOPED_TRACE(writer);
        std::vector<std::string> args = {"--set", "IncludeDirectories=.", "regenerate"};
        if (writer == "multi") args.push_back("--multi-file");
        args.insert(args.end(), {"IW.pli", "out/IW.pli"});
        ASSERT_EQ(Host(args).code, 0);
        const std::string out = ReadAll(project / "out" / "IW.pli");
        const std::string header = " /* IW.pli */\n /*Regenerated from the program model.*/\n";
        EXPECT_EQ(out, header + front +
                           (writer == "layout" ? "   %SKIP;\n   DCL M FIXED BIN(31);\n" : "   %SKIP; %INCLUDE MEM;\n") +
                           back);
        if (writer == "multi") {
            EXPECT_EQ(ReadAll(project / "out" / "MEM.pli"),
                      "  /* MEM.pli */\n  /*Regenerated from the program model.*/\n" + member);
        }
        // The multi-file writer's program reads its member from its own folder.
        const host_test::HostRun reread = Host({"--set", "IncludeDirectories=.", "parse", "out/IW.pli"});
        EXPECT_NE(reread.out.find("status good"), std::string::npos) << reread.out;
    }
}

// The plain writer and the multi-file writer cannot be asked for at once:
// one line says so, not the whole usage text.
TEST_F(RegenerateShapes, PlainAndMultiFileTogetherAreRefusedInOneLine) {
    WriteFile(project / "P.pli", " P: PROC;\n END P;\n");
    const host_test::HostRun run = Host({"regenerate", "--plain", "--multi-file", "P.pli", "OUT.pli"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "zvanalyze: regenerate: --plain and --multi-file cannot be given together\n");
    EXPECT_FALSE(fs::exists(project / "OUT.pli"));
}

// xref takes every setting verify takes, using none of them.
TEST_F(RegenerateShapes, XrefTakesTheSettingsVerifyTakes) {
    const host_test::HostRun run = Host({"--set", "IncludeDirectories=inc", "--set", "RelaxedParsing=yes", "xref",
                                         "--workspace", (root / "none.db").string(), "A.pli"});
    EXPECT_EQ(run.err.find("setting not accepted"), std::string::npos) << run.err;
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("none.db"), std::string::npos) << run.err;
}

}  // namespace
