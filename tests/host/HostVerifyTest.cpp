// The verify and query commands: outcomes per source, the exit code, and
// command lines that are refused.
#include "HostTestSupport.h"

namespace host_test {
namespace {

class HostVerify : public HostTest {
protected:
    std::string Query() {
        const HostRun run = Host({"query", "--workspace", (project / "ws.db").string()});
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
};

// A bad source is bound as far as it goes (its member and line counts), the
// good ones completely; the exit code is the worst return code.
TEST_F(HostVerify, EverySourceIsWrittenAndTheWorstReturnCodeEndsTheRun) {
    WriteFile(project / "GOOD.pli", " GOOD: PROC;\n   DCL A FIXED BIN;\n   A = 1;\n END GOOD;\n");
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   DCL A FIXED BIN;\n   A = ;\n END BAD;\n");
    const HostRun run = Host({"verify", "--jobs", "2", "--workspace", (project / "ws.db").string(), "GOOD.pli", "BAD.pli"});
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("--- verify GOOD.pli\n"), std::string::npos);
    EXPECT_LT(run.out.find("--- verify GOOD.pli\n"), run.out.find("--- verify BAD.pli\n"));
    EXPECT_NE(run.out.find("status bad\nreturn code 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("verified 2 sources: 1 good, 0 relaxed, 1 bad; "), std::string::npos) << run.out;
    const std::string content = Query();
    EXPECT_NE(content.find("object PROGRAM#1 \"GOOD\" [GOOD.pli]"), std::string::npos) << content;
    EXPECT_NE(content.find("object VAZ#2 \"BAD.pli\" [BAD.pli]\n  ParseStatus = \"2\" (integer)"), std::string::npos)
        << content;
    EXPECT_EQ(content.find("\"BAD\""), std::string::npos) << content;
}

TEST_F(HostVerify, RelaxedParsingKeepsTheProgram) {
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   DCL A FIXED BIN;\n   A = ;\n END BAD;\n");
    const HostRun run = Host({"--set", "RelaxedParsing=yes", "verify", "--jobs", "1", "--workspace",
                              (project / "ws.db").string(), "BAD.pli"});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("status relaxed\nreturn code 1\n"), std::string::npos) << run.out;
    EXPECT_NE(Query().find("object PROGRAM#1 \"BAD\" [BAD.pli]"), std::string::npos);
}

TEST_F(HostVerify, MalformedCommandLinesAreRefused) {
    WriteFile(project / "A.pli", " A: PROC;\n END A;\n");
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c : {Case{{"verify", "--jobs", "0", "A.pli"}, "--jobs takes a number from 1 to 256"},
                          Case{{"verify", "--jobs", "x", "A.pli"}, "--jobs takes a number from 1 to 256"},
                          Case{{"verify", "--colour", "red", "A.pli"}, "unknown option --colour"},
                          Case{{"verify", "--workspace"}, "--workspace needs a value"},
                          Case{{"verify"}, "no source to verify"},
                          Case{{"query", "--workspace", (root / "none.db").string()}, "no workspace"},
                          Case{{"query"}, "usage: zvanalyze query --workspace DB"}}) {
        const HostRun run = Host(c.args);
        EXPECT_EQ(run.code, 2) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "none.db"));
}

}  // namespace
}  // namespace host_test
