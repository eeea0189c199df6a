// The edge cases of impact analysis, local and global dead code, branch
// pruning and specialization, run as a user runs them: sources verified into
// a workspace, then `zvanalyze rules MODE`, the result read back through the
// files it wrote, `flow` and `parse`. One table per analysis, a row per edge
// case; one program may serve several rows.
#include "host/HostTestSupport.h"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using host_test::HostRun;
using host_test::ReadAll;
using host_test::WriteFile;

std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The names of the files in a folder (those with the extension, when
// given), sorted; none for a missing folder.
std::vector<std::string> FilesIn(const fs::path& folder, const std::string& extension = "") {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (extension.empty() || entry.path().extension() == extension) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class RulesEdgeCases : public host_test::HostTest {
protected:
    std::string Workspace() const { return (project / "ws.db").string(); }

    // Writes the sources (name, text) and verifies them into the workspace.
    void Verify(const std::vector<std::pair<std::string, std::string>>& sources) {
        std::vector<std::string> args{"verify", "--jobs", "1", "--workspace", Workspace()};
        for (const auto& [name, text] : sources) {
            WriteFile(project / name, text);
            args.push_back(name);
        }
        const HostRun run = Host(args);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
    }

    // zvanalyze [settings] rules MODE --workspace WS [options] [SOURCE].
    HostRun Rules(const std::string& mode, const std::vector<std::string>& settings,
                  const std::vector<std::string>& operands) {
        std::vector<std::string> args;
        for (const std::string& s : settings) args.insert(args.end(), {"--set", s});
        args.insert(args.end(), {"rules", mode, "--workspace", Workspace()});
        args.insert(args.end(), operands.begin(), operands.end());
        return Host(args);
    }

    // The flow table a rules run wrote for the source, its node ids left out
    // (they number the nodes in the order the runs met them).
    std::string FlowTable(const std::string& source, int table) {
        const HostRun run = Host({"flow", "--workspace", Workspace(), source, "--table", std::to_string(table)});
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        return std::regex_replace(run.out, std::regex("[0-9A-F]{8} "), "");
    }

    // Whether `parse` reads the file (in the project) as a good program.
    bool ParsesGood(const std::string& file) {
        const HostRun run = Host({"parse", file});
        return run.out.find("status good") != std::string::npos;
    }
};

// Impact analysis: the dependencies of uses on definitions, table 3.
const char* const kImpactProgram = R"( IMP: PROC OPTIONS(MAIN);
   DCL D FIXED BIN(31) INIT(7);
   DCL (A, B) FIXED BIN(31);
   A = D;
   IF A > 0 THEN B = A;
 END IMP;
)";

const char* const kInitialReachesD = R"(dependency type 0
  left pliConst "7" at 1 size 4
    declaration -
  right pliVar "D" at 1 size 4
    declaration pliVarDeclare "D"
)";
const char* const kAReachesItsUses = R"(dependency type 0
  left pliVar "A" at 5 size 4
    declaration pliVarDeclare "A"
  right pliVar "A" at 5 size 4
    declaration pliVarDeclare "A"
dependency type 0
  left pliVar "A" at 5 size 4
    declaration pliVarDeclare "A"
  right pliVar "A" at 5 size 4
    declaration pliVarDeclare "A"
)";
// B's definition under the IF depends on the A its condition reads.
const char* const kBUnderTheCondition = R"(dependency type 1
  left pliVar "B" at 9 size 4
    declaration pliVarDeclare "B"
  right pliVar "A" at 5 size 4
    declaration pliVarDeclare "A"
)";

TEST_F(RulesEdgeCases, ImpactAnalysis) {
    const struct {
        const char* edgeCase;
        std::vector<std::string> verifySettings, settings;
        std::string printed;  // the run's report after the relations
        std::string table;    // table 3, after its heading
    } cases[] = {
        // The INITIAL value reaches D's use: its constant stands on the
        // definition's side, with no declaration.
        {"an INITIAL is a definition; without ExportControlDep no control dependence and no \"Write CD\"", {}, {},
         "def-use relations: 3\n", std::string(kInitialReachesD) + kAReachesItsUses},
        // Without cross-reference ids no record can name its nodes; the
        // relations still count.
        {"a relation whose nodes have no id writes nothing but counts", {"doCrossweb=no"}, {},
         "def-use relations: 3\n", ""},
        {"a control dependence without a value is type 1", {}, {"PLIRules.ExportControlDep=yes"},
         "def-use relations: 3\nWrite CD\n", std::string(kInitialReachesD) + kAReachesItsUses + kBUnderTheCondition},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        std::vector<std::string> verify;
        for (const std::string& s : c.verifySettings) verify.insert(verify.end(), {"--set", s});
        WriteFile(project / "IMP.pli", kImpactProgram);
        verify.insert(verify.end(), {"verify", "--jobs", "1", "--workspace", Workspace(), "IMP.pli"});
        ASSERT_EQ(Host(verify).code, 0);
        const HostRun run = Rules("impact", c.settings, {"IMP.pli"});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_EQ(run.out, c.printed + "return code 0\n");
        EXPECT_EQ(FlowTable("IMP.pli", 3), "flow \"IMP.pli\"\ntable 3 dependencies\n" + c.table);
    }
}

// Specialization writes the literal for every reference it folds: in a
// multiple assignment and in the values of a DO.
TEST_F(RulesEdgeCases, SpecializationWritesEveryFoldedReference) {
    Verify({{"SPM.pli", " SPM: PROC OPTIONS(MAIN);\n   DCL MODE FIXED BIN(31) INIT(0);\n"
                        "   DCL (A, B, C, I) FIXED BIN(31);\n   MODE = 3;\n   B = MODE;\n   A, C = MODE + 1;\n"
                        "   A, C = MODE;\n   DO I = MODE TO 9 BY MODE;\n     PUT SKIP LIST(I, A, B, C);\n"
                        "   END;\n END SPM;\n"}});
    WriteFile(project / "none.xml", "<slice><definition><points></points></definition></slice>\n");
    const HostRun run =
        Rules("specialize", {"PLIRules.OutPath=out/", "PLIRules.SliceName=S"},
              {"--description", "none.xml", "SPM.pli"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // Where the literals stand on their lines is the layout's matter.
    const std::string out = ReadAll(project / "out" / "SPM_S.pli");
    const std::string words = WithoutBlanks(out);
    for (const char* folded : {"B=3;", "A,C=3+1;", "A,C=3;", "DOI=3TO9BY3;"})
        EXPECT_NE(words.find(folded), std::string::npos) << folded << "\n" << out;
    EXPECT_TRUE(ParsesGood("out/SPM_S.pli")) << out;
}

// Local dead code: the internal procedures no call from their outermost
// procedure reaches, as `rules deadcode` reports them, and the counts it
// gives each outermost procedure's PROGRAM.
const char* const kLocalDeadCode = R"( P1: PROC OPTIONS(MAIN);
   CALL LIVE1;
 LIVE1: PROC;
   CALL DEEP;
 DEEP: PROC;
   CALL INNER;
 INNER: PROC;
 END INNER;
 END DEEP;
 END LIVE1;
 DEAD1: PROC;
   CALL DEADCALLEE;
 END DEAD1;
 DEADCALLEE: PROC;
 END DEADCALLEE;
 REC1: PROC;
   CALL REC2;
 END REC1;
 REC2: PROC;
   CALL REC1;
 END REC2;
 END P1;
 P2: PROC;
   CALL P1;
 END P2;
)";

TEST_F(RulesEdgeCases, LocalDeadCode) {
    const struct {
        const char* edgeCase;
        std::string source;
        std::string printed;  // the run's report
    } cases[] = {
        // LIVE1, DEEP and INNER are reached at every depth; DEADCALLEE only
        // from DEAD1, which nothing calls.
        {"called only from a dead procedure is dead, from a reached one live", kLocalDeadCode,
         "Dead internal: DEAD1 (0, 10, 1)\nDead internal: DEADCALLEE (0, 13, 1)\n"
         "Dead internal: REC1 (0, 15, 1)\nDead internal: REC2 (0, 18, 1)\n"},
        {"mutually recursive procedures nobody calls are dead", kLocalDeadCode,
         "Dead internal: DEAD1 (0, 10, 1)\nDead internal: DEADCALLEE (0, 13, 1)\n"
         "Dead internal: REC1 (0, 15, 1)\nDead internal: REC2 (0, 18, 1)\n"},
        // P2 calls P1: P1's callees are not followed from P2, nor does P2's
        // call make anything of P1 live.
        {"what only another outermost procedure reaches stays dead",
         " P1: PROC;\n IN1: PROC;\n END IN1;\n END P1;\n P2: PROC;\n   CALL P1;\n END P2;\n",
         "Dead internal: IN1 (0, 1, 1)\n"},
        {"an outermost procedure without internal ones reports nothing", " Q: PROC;\n END Q;\n", ""},
        // The later A holds the dead INA; both name one entry of the list.
        {"two outermost procedures of one name", " A: PROC;\n END A;\n A: PROC;\n INA: PROC;\n END INA;\n END A;\n",
         "Dead internal: INA (0, 3, 1)\n"},
        {"a program without procedures prints nothing", " DCL X FIXED BIN(31);\n X = 1;\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        Verify({{"LDC.pli", c.source}});
        const HostRun run = Rules("deadcode", {}, {"LDC.pli"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.printed + "return code 0\n");
    }
}

// The six dead-code counts of each PROGRAM that `rules deadcode` wrote:
// "statements/in includes data/in includes lines/in includes".
std::map<std::string, std::string> DeadCounts(const std::string& query) {
    std::map<std::string, std::vector<std::string>> numbers;
    std::string program;
    std::istringstream lines(query);
    const std::regex object(R"re(^object PROGRAM#\d+ "([^"]+)")re"), count(R"re(^ +Dead\w+Num = "(\d+)")re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, object)) program = m[1];
        else if (line.rfind("object ", 0) == 0) program.clear();
        else if (!program.empty() && std::regex_search(line, m, count)) numbers[program].push_back(m[1]);
    }
    std::map<std::string, std::string> counts;
    for (const auto& [name, six] : numbers) {
        std::string& text = counts[name];
        for (std::size_t i = 0; i < six.size(); ++i) text += (i == 0 ? "" : i % 2 ? "/" : " ") + six[i];
    }
    return counts;
}

TEST_F(RulesEdgeCases, DeadCodeStatistics) {
    Verify({{"STA.pli", R"( STA: PROC OPTIONS(MAIN);
 D1: PROC; END D1; D2: PROC; END D2;
 END STA;
 STB: PROC;
 N1: PROC;
 N2: PROC;
 END N2;
 END N1;
 END STB;
 STC: PROC;
 E1: PROC;
   DCL EX ENTRY;
   DCL V FIXED BIN(31);
   L: V = 1;
   CALL EX;
 END E1;
 END STC;
 STD: PROC;
 M1: PROC;
   DCL (A, B) FIXED BIN(31);
   A, B = 1;
 END M1;
 END STD;
)"}});
    ASSERT_EQ(Rules("deadcode", {}, {"STA.pli"}).code, 0);
    const HostRun query = Host({"query", "--workspace", Workspace()});
    const std::map<std::string, std::string> counts = DeadCounts(query.out);
    const struct {
        const char* edgeCase;
        const char* program;
        const char* counts;
    } cases[] = {
        // Entry and END of each; the line they share counts once.
        {"two dead procedures make one PROGRAM with the sums, a shared line once", "STA", "4/0 0/0 1/0"},
        {"a dead procedure inside a dead one counts once", "STB", "4/0 0/0 4/0"},
        // EX is declared, V too; the label L and the entry E1 are not.
        {"implicit labels and entries are no data elements, declared entries are", "STC", "6/0 2/0 6/0"},
        // The two assignments the parser made of A, B = 1 count once each.
        {"a statement with a written form counts once", "STD", "5/0 2/0 4/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        const auto found = counts.find(c.program);
        ASSERT_NE(found, counts.end()) << query.out;
        EXPECT_EQ(found->second, c.counts);
    }
}

// Specialization without values, pruning the branches that K's INITIAL
// (nothing assigns K) decides. The output's lines, without blanks: where
// text stands on a line is the layout's matter.
std::vector<std::string> SpecializedLines(const std::string& text) {
    std::vector<std::string> lines;
    // After the header comment, which ends on a line of its own.
    const std::size_t header = text.find("\n */\n");
    std::istringstream in(header == std::string::npos ? text : text.substr(header + 5));
    for (std::string line; std::getline(in, line);)
        if (std::string words = WithoutBlanks(line); !words.empty()) lines.push_back(words);
    return lines;
}

TEST_F(RulesEdgeCases, BranchPruning) {
    Verify({{"BP.pli", R"( BP: PROC OPTIONS(MAIN);
   DCL K FIXED BIN(31) INIT(1);
   DCL (V, X) FIXED BIN(31);
   GET LIST(V);
 L1: IF K = 2 THEN X = 1;
 L2: IF K = 1 THEN X = 2;
   IF K = 1 THEN IF K = 2 THEN X = 3; ELSE X = 4;
   DO WHILE (K = 2);
     X = 5;
   END;
   SELECT;
     WHEN (V = 1) X = 6;
     WHEN (K = 1) X = 7;
     OTHERWISE X = 8;
   END;
   SELECT;
     WHEN (K = 2) X = 9;
     WHEN (K = 3) X = 10;
   END;
   SELECT;
     WHEN (V = 1) X = 11;
     WHEN (K = 2) W: X = 12;
     OTHERWISE X = 13;
   END;
   PUT LIST(X);
 END BP;
)"}});
    WriteFile(project / "none.xml", "<slice><definition><points></points></definition></slice>\n");
    const HostRun run =
        Rules("specialize", {"PLIRules.OutPath=out/", "PLIRules.SliceName=S"}, {"--description", "none.xml", "BP.pli"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string text = ReadAll(project / "out" / "BP_S.pli");
    const std::vector<std::string> lines = SpecializedLines(text);
    const std::vector<std::string> whole = {"BP_S:PROCOPTIONS(MAIN);", "DCLKFIXEDBIN(31)INIT(1);",
                                            "DCL(V,X)FIXEDBIN(31);",   "GETLIST(V);",
                                            "L1:;",                    "L2:X=2;",
                                            "X=4;",                    "SELECT;",
                                            "WHEN(V=1)X=6;",           "WHEN(1=1)X=7;",
                                            "OTHERWISE;",              "END;",
                                            "SELECT;",                 "WHEN(V=1)X=11;",
                                            "WHEN(1=2)W:;",            "OTHERWISEX=13;",
                                            "END;",                    "PUTLIST(X);",
                                            "ENDBP_S;"};
    const struct {
        const char* edgeCase;
        std::vector<std::string> kept;  // lines of the output
        std::vector<std::string> gone;  // texts no line holds
    } cases[] = {
        // Its label stays on an empty statement: a GOTO may name it.
        {"IF always false without ELSE goes, its label kept", {"L1:;"}, {"X=1;"}},
        {"IF always true becomes its THEN with the IF's labels", {"L2:X=2;"}, {"IF"}},
        {"a replacement is judged again: THEN an IF false with ELSE gives the ELSE", {"X=4;"}, {"X=3;"}},
        {"DO WHILE always false vanishes", {}, {"WHILE", "X=5;"}},
        // The SELECT stays while an earlier clause may be taken; the
        // clauses after the always-taken one can never run.
        {"a SELECT with a possible clause before the always-taken one",
         {"WHEN(V=1)X=6;", "WHEN(1=1)X=7;", "OTHERWISE;"},
         {"X=8;"}},
        {"a SELECT no clause of which runs, without OTHERWISE, disappears", {}, {"X=9;", "X=10;"}},
        {"a WHEN never taken keeps its conditions, its statement empty with its labels", {"WHEN(1=2)W:;"}, {"X=12;"}},
    };
    EXPECT_EQ(lines, whole) << text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        for (const std::string& line : c.kept)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const std::string& word : c.gone) EXPECT_EQ(WithoutBlanks(text).find(word), std::string::npos) << word;
    }
    EXPECT_TRUE(ParsesGood("out/BP_S.pli")) << text;
}

// Branch pruning in set mode, as the IMS analysis runs it: the statements of
// the branches that never run are recorded (the DL/I calls among them
// reported), the program is left as it is (the last call is analysed).
TEST_F(RulesEdgeCases, BranchPruningSetMode) {
    Verify({{"IM.pli", R"( IM: PROC OPTIONS(MAIN);
   DCL PLITDLI ENTRY EXTERNAL;
   DCL (N FIXED BIN(31), PCB PTR, IOA CHAR(80));
   DCL DEBUG BIT(1) STATIC INIT('0'B);
   DO WHILE(DEBUG);
     CALL PLITDLI(N, PCB, IOA);
   END;
   IF DEBUG THEN CALL PLITDLI(N, PCB, IOA);
   CALL PLITDLI(N, PCB, IOA);
 END IM;
)"}});
    const HostRun run = Rules("ims", {}, {"IM.pli"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string dead = " The IMS call PLITDLI lies in code that never runs: it is not analysed.\n";
    const struct {
        const char* edgeCase;
        std::string reported;
    } cases[] = {
        {"DO WHILE always false: its body is recorded", "19550 warning IM.pli:6:11" + dead},
        {"IF always false: its THEN is recorded", "19550 warning IM.pli:8:23" + dead},
    };
    for (const auto& c : cases) EXPECT_NE(run.out.find(c.reported), std::string::npos) << c.edgeCase << "\n" << run.out;
    EXPECT_EQ(run.out, cases[0].reported + cases[1].reported + "return code 0\n");
}

// Specialization descriptions: the values each point gets, as the header
// of the output lists them, the messages and the folded statement.
std::string Item(const std::string& row, const std::string& col, const std::string& inner,
                 const std::string& file = "SP.pli") {
    return "<item><dataitem file=\"" + file + "\" row=\"" + row + "\" col=\"" + col + "\"/>" + inner + "</item>";
}
// What the look-up of a position key prints.
std::string LookedUp(const std::string& key, bool found = true) {
    return "Looking for " + key + ".. " + (found ? "Found!\n" : "Not found.\n");
}
std::string Values(const std::vector<std::string>& values) {
    std::string text = "<values>";
    for (const std::string& v : values) text += "<value><literal value=\"" + v + "\"/></value>";
    return text + "</values>";
}

TEST_F(RulesEdgeCases, Specialization) {
    Verify({{"SP.pli", R"( SP: PROC OPTIONS(MAIN);
   DCL (M, N) FIXED BIN(31);
   DCL X FIXED BIN(31);
   DCL T(3) FIXED BIN(31);
   GET LIST(M, N, T);
   X = M + 1;
   PUT LIST(X, N, T(1));
 END SP;
)"}});
    const std::string m = LookedUp("%SP.pli%6%8"), started = "Domain Started\n";  // M in X = M + 1
    const struct {
        const char* edgeCase;
        std::string points;                 // the "points" section
        std::vector<std::string> settings;  // besides OutPath and SliceName
        std::string header;                 // the header's lines after the settings (in column 2)
        std::string printed;                // the run's report
        std::string assignment;             // X's assignment, without blanks
    } cases[] = {
        // Values keep the order they were written in (a recorded choice).
        {"values 1, 2 and 3 make one list, listed in the header",
         Item("6", "8", Values({"1", "2", "3"})), {}, " Values given:\n\n  M[6:8] = 1, 2, 3\n", m + started, "X=M+1;"},
        {"values without children win over a listname", Item("6", "8", "<values></values><listname value=\"L\"/>"),
         {}, " Values given:\n\n", m + started, "X=M+1;"},
        {"two items of one node make one list",
         Item("6", "8", Values({"1"})) + Item("6", "8", Values({"2"})), {}, " Values given:\n\n  M[6:8] = 1, 2\n",
         m + m + started, "X=M+1;"},
        {"a value without text adds nothing",
         Item("6", "8", "<values><value><literal/></value><value><literal value=\"\"/></value></values>"), {},
         " Values given:\n\n", m + started, "X=M+1;"},
        // 19401 once, though several passes run.
        {"a value the propagation does not take is reported on the first pass only",
         Item("6", "8", Values({"4", "ABC"})), {"PLIRules.MultiSpec=yes"}, " Values given:\n\n  M[6:8] = 4, ABC\n",
         m + started +
             "19401 warning SP.pli:6:8 The value ABC was not applied: the point names no variable or the value is not "
             "a literal.\n",
         "X=4+1;"},
        // The key's file is found by its name and extension, in any case.
        {"a position key names its file by name, in any case, in any folder",
         Item("6", "8", Values({"4"}), "src/sp.PLI"), {}, " Values given:\n\n  M[6:8] = 4\n",
         LookedUp("%src/sp.PLI%6%8") + started, "X=4+1;"},
        // Line 6, column 5 is the blank after X: no point, no value.
        {"a key where no node starts is passed over", Item("6", "5", Values({"4"})), {},
         " No values were given.\n\n", LookedUp("%SP.pli%6%5", false) + started, "X=M+1;"},
        {"an item without a dataitem is passed over", "<item>" + Values({"4"}) + "</item>", {},
         " No values were given.\n\n", started, "X=M+1;"},
        {"without points the program is written with M19411", "", {}, " No values were given.\n\n", started,
         "X=M+1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        WriteFile(project / "d.xml", "<slice><definition><points>" + c.points + "</points></definition></slice>\n");
        fs::remove_all(project / "out");
        std::vector<std::string> settings{"PLIRules.OutPath=out/", "PLIRules.SliceName=S"};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        const HostRun run = Rules("specialize", settings, {"--description", "d.xml", "SP.pli"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.printed + "return code 0\n");
        const std::string text = ReadAll(project / "out" / "SP_S.pli");
        const std::size_t passes = text.find("Specialization passes");
        const std::size_t from = text.find("\n\n", passes) + 2, to = text.find(" */\n", from);
        ASSERT_NE(passes, std::string::npos) << text;
        EXPECT_EQ(text.substr(from, to - from), c.header);
        const std::vector<std::string> lines = SpecializedLines(text);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.assignment), lines.end()) << text;
    }
}

// Dead code over the workspace: MAINP, the main program, calls MID and
// sub/LOC; MID calls SUBA, a procedure of the package PK, which also holds
// SUBX, which nothing calls; LOC holds the internal IN2, which nothing calls.
TEST_F(RulesEdgeCases, GlobalDeadCode) {
    fs::create_directory(project / "sub");
    Verify({{"MAINP.pli", " MAINP: PROC OPTIONS(MAIN);\n   DCL (MID, LOC) ENTRY EXTERNAL;\n   CALL MID;\n   CALL LOC;\n"
                          " END MAINP;\n"},
            {"MID.pli", " MID: PROC;\n   DCL SUBA ENTRY EXTERNAL;\n   CALL SUBA;\n END MID;\n"},
            {"PK.pli", " PK: PACKAGE EXPORTS(*);\n SUBA: PROC;\n   DISPLAY('A');\n END SUBA;\n"
                       " SUBX: PROC;\n   DISPLAY('X');\n END SUBX;\n END PK;\n"},
            {"sub/LOC.pli", " LOC: PROC;\n   CALL IN1;\n IN1: PROC;\n END IN1;\n IN2: PROC;\n END IN2;\n END LOC;\n"}});
    const std::string rewritten = "19252 warning -:1:1 No procedure of ";
    const std::string rewrittenEnd = " was found dead, but it calls programs that changed; it is written again.\n";
    const std::string nothing = "19250 information -:1:1 The program of ";
    const std::string nothingEnd = " has no dead code to remove; nothing was written for it.\n";
    const struct {
        const char* edgeCase;
        bool localDeadCodeFirst;  // rules deadcode sub/LOC.pli before the run
        std::vector<std::string> settings;
        std::string printed;
        std::vector<std::string> written;
        std::vector<std::pair<std::string, std::string>> texts;  // a file and a text it holds
    } cases[] = {
        // PK defines the reached SUBA and the unreached SUBX: written without
        // SUBX, SUBA renamed as its callers call it (a package's procedure
        // as an outermost one); MID calls it, MAINP calls MID: both written
        // again, calling the new names. LOC is no one's matter yet.
        {"a source of a reached and an unreached program, and its callers, transitively", false, {},
         rewritten + "MAINP.pli" + rewrittenEnd + rewritten + "MID.pli" + rewrittenEnd + nothing + "sub/LOC.pli" +
             nothingEnd,
         {"MAINP_D.pli", "MID_D.pli", "PK_D.pli"},
         {{"PK_D.pli", "/* procedure SUBX_D deleted */"}, {"PK_D.pli", "SUBA_D: PROC;"}, {"MID_D.pli", "CALL SUBA_D;"},
          {"MAINP_D.pli", "CALL MID_D;"}, {"MAINP_D.pli", "CALL LOC;"}}},
        // The saved model carries IN2's omitted mark: counted, so no 19252;
        // the output is named after the source's name alone.
        {"procedures a saved local dead-code run marked are removed again", true, {},
         rewritten + "MAINP.pli" + rewrittenEnd + rewritten + "MID.pli" + rewrittenEnd,
         {"LOC_D.pli", "MAINP_D.pli", "MID_D.pli", "PK_D.pli"},
         {{"LOC_D.pli", "/* procedure IN2 deleted */"}, {"LOC_D.pli", "LOC_D: PROC;"}, {"MAINP_D.pli", "CALL LOC_D;"}}},
        // Every program a root: SUBX is reached; only the listed LOC and its
        // caller change.
        {"with LeaveExterns every program is a root", false, {"PLIRules.LeaveExterns=yes"},
         rewritten + "MAINP.pli" + rewrittenEnd + nothing + "MID.pli" + nothingEnd + nothing + "PK.pli" + nothingEnd,
         {"LOC_D.pli", "MAINP_D.pli"},
         {{"LOC_D.pli", "/* procedure IN2 deleted */"}}},
        {"without SliceProject a TreeFileName that is no model does nothing", false,
         {"PLIRules.SliceProject=no", "PLIRules.TreeFileName=Models/NONE.pli.tree"}, "", {}, {}},
        {"without SliceProject the model TreeFileName names alone", false,
         {"PLIRules.SliceProject=no", "PLIRules.TreeFileName=Models/PK.pli.tree"}, "", {"PK_D.pli"},
         {{"PK_D.pli", "/* procedure SUBX_D deleted */"}}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        if (c.localDeadCodeFirst) {
            ASSERT_EQ(Rules("deadcode", {}, {"sub/LOC.pli"}).code, 0);
        }
        const std::string out = "out" + std::to_string(++run);
        std::vector<std::string> settings{"PLIRules.OutPath=" + out + "/", "PLIRules.SliceName=D"};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        const HostRun dce = Rules("dce", settings, {});
        EXPECT_EQ(dce.code, 0) << dce.err;
        EXPECT_EQ(dce.out, c.printed + "return code 0\n");
        if (c.written.empty()) {
            EXPECT_FALSE(fs::exists(project / out));
            continue;
        }
        EXPECT_EQ(FilesIn(project / out, ".pli"), c.written);
        for (const auto& [file, text] : c.texts)
            EXPECT_NE(ReadAll(project / out / file).find(text), std::string::npos) << file << ": " << text;
        for (const std::string& file : c.written) EXPECT_TRUE(ParsesGood(out + "/" + file)) << file;
    }
}

// The macro-keeping writer of rules dce: SUBA.pli makes SUBY's name and
// all of SUBZ with the preprocessor, and includes INCB, which includes INCD,
// whose GONE is dead; INCU is included as written, with its own spacing.
TEST_F(RulesEdgeCases, MacroKeepingDeadCodeWriter) {
    WriteFile(project / "INCB.pli", " KEEP: PROC;\n END KEEP;\n %INCLUDE INCD;\n");
    WriteFile(project / "INCD.pli", " GONE: PROC;\n   DISPLAY('G');\n END GONE;\n");
    WriteFile(project / "INCU.pli", "   DCL   UU  FIXED BIN(31);\n");
    Verify({{"MAINP.pli",
             " MAINP: PROC OPTIONS(MAIN);\n   DCL SUBA ENTRY EXTERNAL;\n"
             "   /* c */ CALL   SUBA ;  X = 1;\n END MAINP;\n"},
            {"SUBA.pli", R"( %DCL NM CHAR;
 %NM = 'SUBY';
 SUBA: PROC;
   CALL KEEP;
 %INCLUDE INCB;
    %INCLUDE   INCU ;
 END SUBA;
 NM: PROC;
   DISPLAY('Y');
 END NM;
 %DCL MK CHAR;
 %MK = 'SUBZ: PROC; DISPLAY(1); END SUBZ;';
 MK
)"},
           });
    ASSERT_EQ(Rules("deadcode", {}, {"SUBA.pli"}).code, 0);
    // SUBA's own lines, after the header comment, in both runs.
    const std::string subaLines = R"( %DCL NM CHAR;
 %NM = 'SUBY';
 SUBA_D: PROC;
   CALL KEEP;
 %INCLUDE INCB;
    %INCLUDE   INCU ;
 END SUBA_D;
 NM: PROC;
   DISPLAY('Y');
 END NM;
 %DCL MK CHAR;
 %MK = 'SUBZ: PROC; DISPLAY(1); END SUBZ;';
 MK
)";
    const std::string kept =
        "19252 warning -:1:1 No procedure of MAINP.pli was found dead, but it calls programs that changed; it is "
        "written again.\n"
        "5304 warning -:8:2 The procedure SUBY_D is kept: it holds text produced by the preprocessor.\n"
        "5303 warning -:13:2 The procedure is kept: its label or END statement was produced by the preprocessor.\n"
        "return code 0\n";
    const struct {
        const char* edgeCase;
        std::string preserveIncludes;
        std::vector<std::string> written;  // every file of the output folder
        std::vector<std::pair<std::string, std::string>> texts;
    } cases[] = {
        // Both runs report 5303 and 5304 and keep SUBY's and SUBZ's text.
        {"a procedure the preprocessor wrote is kept, with 5303 or 5304", "yes",
         {"D_Container.cmp", "MAINP_D.cmp", "MAINP_D.pli", "SUBA_D.cmp", "SUBA_D.pli"}, {}},
        // The call's statement carries the new name; the comment and the
        // statement after it on its line are copied.
        {"a statement naming a renamed declaration is written anew, the rest copied", "yes", {},
         {{"MAINP_D.pli", "   /* c */ CALL   SUBA_D ;  X = 1;\n"}}},
        // The PROCEDURE and END statements once each, from the frame.
        {"the main entry's label is written by the procedure's frame", "yes", {}, {}},
        // GONE's deletion is inside an include file: dropped, and no member
        // is written.
        {"a deletion in an include file is dropped while includes are kept", "yes", {}, {}},
        // INCD changed: INCB, which includes it, is written too, and both are
        // named in SUBA's component list and %INCLUDE statements.
        {"a change two inclusion levels down writes every level", "no",
         {"D_Container.cmp", "INCB.pli", "INCD.pli", "MAINP_D.cmp", "MAINP_D.pli", "SUBA_D.cmp", "SUBA_D.pli"},
         {{"INCD.pli", " /* procedure GONE deleted */\n"},
          {"INCB.pli", " KEEP: PROC;\n END KEEP;\n %INCLUDE INCD;\n"},
          {"SUBA_D.cmp", "//SOURCE:VAZ,SUBA_D.pli\n//SOURCE:PLIINCLUDE,INCB.pli\n//SOURCE:PLIINCLUDE,INCD.pli\n"}}},
        {"a changed include file is written and included under its new name", "no", {},
         {{"SUBA_D.pli", " %INCLUDE INCB;\n"}}},
        {"an unchanged include keeps its statement as written", "no", {}, {{"SUBA_D.pli", "    %INCLUDE   INCU ;\n"}}},
    };
    std::map<std::string, std::string> outputs;  // PreserveIncludes -> folder
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        const std::string out = "out-" + c.preserveIncludes;
        if (!outputs.count(c.preserveIncludes)) {
            const HostRun run = Rules("dce", {"PLIRules.OutPath=" + out + "/", "PLIRules.SliceName=D",
                                              "PLIRules.PreserveIncludes=" + c.preserveIncludes}, {});
            EXPECT_EQ(run.out, kept);
            outputs[c.preserveIncludes] = out;
        }
        if (!c.written.empty()) {
            EXPECT_EQ(FilesIn(project / out), c.written);
        }
        const std::string suba = ReadAll(project / out / "SUBA_D.pli");
        EXPECT_EQ(suba.substr(suba.find("\n */\n") + 5), subaLines);
        for (const auto& [file, text] : c.texts)
            EXPECT_NE(ReadAll(project / out / file).find(text), std::string::npos) << file << ": " << text;
    }
}

// With the generation dumps asked for, each model the macro-keeping writer
// writes leaves five dumps, numbered on through the process.
TEST_F(RulesEdgeCases, MacroKeepingWriterDumps) {
    Verify({{"MAINP.pli", " MAINP: PROC OPTIONS(MAIN);\n   DCL SUBA ENTRY EXTERNAL;\n   CALL SUBA;\n END MAINP;\n"},
            {"SUBA.pli", " SUBA: PROC;\n END SUBA;\n SUBX: PROC;\n END SUBX;\n"}});
    ASSERT_EQ(Rules("dce", {"PLIRules.OutPath=out/", "PLIRules.SliceName=D", "DumpGenerationInfo=yes"}, {}).code, 0);
    std::vector<std::string> dumps = FilesIn(project, ".txt");
    std::erase_if(dumps, [](const std::string& name) { return name.rfind("dump._MacroGen.", 0) != 0; });
    std::vector<std::string> expected;
    for (int n = 0; n < 10; ++n) expected.push_back("dump._MacroGen.DCE." + std::to_string(n) + ".txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dumps, expected);
}

// The repository's call relations as dce follows them: MA calls itself and
// PB, which calls MA back. The walk ends, each program is one of its
// source's, and PB.pli, which also holds PX that nobody calls, is written
// without it, its callers calling the new names.
TEST_F(RulesEdgeCases, CallsInACircle) {
    Verify({{"MA.pli", " MA: PROC OPTIONS(MAIN);\n   DCL PB ENTRY EXTERNAL;\n   CALL PB;\n   CALL MA;\n END MA;\n"},
            {"PB.pli", " PB: PROC;\n   DCL MA ENTRY EXTERNAL;\n   CALL MA;\n END PB;\n PX: PROC;\n END PX;\n"}});
    timeLimitSeconds = 60;
    const HostRun run = Rules("dce", {"PLIRules.OutPath=out/", "PLIRules.SliceName=D"}, {});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "19252 warning -:1:1 No procedure of MA.pli was found dead, but it calls programs that changed; "
                       "it is written again.\nreturn code 0\n");
    EXPECT_EQ(FilesIn(project / "out", ".pli"), (std::vector<std::string>{"MA_D.pli", "PB_D.pli"}));
    const std::string ma = ReadAll(project / "out" / "MA_D.pli"), pb = ReadAll(project / "out" / "PB_D.pli");
    EXPECT_NE(ma.find("   CALL PB_D;\n   CALL MA_D;\n"), std::string::npos) << ma;
    EXPECT_NE(pb.find(" PB_D: PROC;\n   DCL MA_D ENTRY EXTERNAL;\n   CALL MA_D;\n END PB_D;\n"
                      " /* procedure PX_D deleted */"),
              std::string::npos)
        << pb;
}

// Settings as `--set PLIRules.Key=VALUE` gives them, the driver's
// generation and the names of its outputs, through rules generate.
TEST_F(RulesEdgeCases, SettingsDriverAndOutputNames) {
    Verify({{"PROG.pli", " PROG: PROC OPTIONS(MAIN);\n   PUT LIST(1);\n END PROG;\n"}});
    WriteFile(project / "Q.pli", " Q: PROC;\n END Q;\n");  // never verified: no model
    const struct {
        const char* edgeCase;
        std::vector<std::string> settings;  // besides OutPath
        std::string source;
        int code;
        std::string printed;
        std::vector<std::string> written;  // the output folder's files
    } cases[] = {
        // The program's name takes underscores, the component list the
        // name as set.
        {"a value is stripped; dashes become underscores in a name", {"PLIRules.SliceName= A-B--D "}, "PROG.pli", 0,
         "return code 0\n", {"A_B__D.pli", "PROG_A-B--D.cmp"}},
        {"ShortNames True in a generation: the list is named by the slice alone",
         {"PLIRules.SliceName=S", "PLIRules.ShortNames=True"}, "PROG.pli", 0, "return code 0\n", {"S.cmp", "S.pli"}},
        {"a key in lower case is not the setting", {"PLIRules.SliceName=S", "PLIRules.shortnames=yes"}, "PROG.pli", 0,
         "return code 0\n", {"PROG_S.cmp", "S.pli"}},
        {"a switch value 1 is refused", {"PLIRules.ShortNames=1"}, "PROG.pli", 2, "", {}},
        {"a saved tree that cannot be restored gives 19201 and nothing", {}, "Q.pli", 2,
         "19201 error -:1:1 The saved program tree Models/Q.pli.tree could not be restored.\nreturn code 2\n", {}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        const std::string out = "gen" + std::to_string(++run);
        std::vector<std::string> settings{"PLIRules.OutPath=" + out + "/"};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        const HostRun generate = Rules("generate", settings, {c.source});
        EXPECT_EQ(generate.code, c.code) << generate.err;
        EXPECT_EQ(generate.out, c.printed);
        EXPECT_EQ(FilesIn(project / out), c.written);
    }
}

}  // namespace
