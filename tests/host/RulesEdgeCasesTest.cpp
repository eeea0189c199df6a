// The edge cases of impact analysis, local and global dead code, branch
// pruning and specialization, run as a user runs them: sources verified into
// a workspace, then `zvanalyze rules MODE`, the result read back through the
// files it wrote, `flow` and `parse`. One table per analysis, a row per edge
// case; one program may serve several rows.
#include "host/HostTestSupport.h"

#include <regex>

namespace {

using host_test::HostRun;
using host_test::ReadAll;
using host_test::WriteFile;

std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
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
        {"an INITIAL is a definition", {}, {}, "def-use relations: 3\n", std::string(kInitialReachesD) + kAReachesItsUses},
        {"without ExportControlDep no control dependence and no \"Write CD\"", {}, {},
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

// dce renames the entries of the programs it writes and the calls of them
// alike: a PACKAGE's procedures as the outermost ones, so that the outputs
// link.
TEST_F(RulesEdgeCases, DeadCodeRenamesThePackagesProceduresAsItsCallers) {
    Verify({{"MAINP.pli", " MAINP: PROC OPTIONS(MAIN);\n   DCL SUBA ENTRY EXTERNAL;\n   CALL SUBA;\n END MAINP;\n"},
            {"PK.pli", " PK: PACKAGE EXPORTS(*);\n SUBA: PROC;\n   DISPLAY('A');\n END SUBA;\n"
                       " SUBX: PROC;\n   DISPLAY('X');\n END SUBX;\n END PK;\n"}});
    const HostRun run = Rules("dce", {"PLIRules.OutPath=out/", "PLIRules.SliceName=D"}, {});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string caller = ReadAll(project / "out" / "MAINP_D.pli");
    const std::string package = ReadAll(project / "out" / "PK_D.pli");
    EXPECT_NE(caller.find("CALL SUBA_D;"), std::string::npos) << caller;
    EXPECT_NE(package.find("SUBA_D: PROC;"), std::string::npos) << package;
    EXPECT_NE(package.find("END SUBA_D;"), std::string::npos) << package;
    EXPECT_EQ(package.find("DISPLAY('X')"), std::string::npos) << package;
    EXPECT_TRUE(ParsesGood("out/PK_D.pli")) << package;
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
        Rules("specialize", {"PLIRules.OutPath=out/", "PLIRules.SliceName=S"}, {"--description", "none.xml", "SPM.pli"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // Where the literals stand on their lines is the layout's matter.
    const std::string out = ReadAll(project / "out" / "SPM_S.pli");
    const std::string words = WithoutBlanks(out);
    for (const char* folded : {"B=3;", "A,C=3+1;", "A,C=3;", "DOI=3TO9BY3;"})
        EXPECT_NE(words.find(folded), std::string::npos) << folded << "\n" << out;
    EXPECT_TRUE(ParsesGood("out/SPM_S.pli")) << out;
}

}  // namespace
