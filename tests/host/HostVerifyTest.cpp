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

// A source that passes the time or the memory limit is stopped and reported
// as not verified; the others are verified all the same.
TEST_F(HostVerify, AWorkerPastItsLimitIsStoppedAndTheOthersGoOn) {
    WriteFile(project / "GOOD.pli", " GOOD: PROC;\n   DCL A FIXED BIN;\n   A = 1;\n END GOOD;\n");
    // Each would run for minutes: an endless loop, and one that holds a large array.
    WriteFile(project / "SLOW.pli", " %DCL I FIXED;\n %DO I = 1 TO 2000000000; %END;\n");
    WriteFile(project / "LARGE.pli", " %DCL A(8000000) FIXED, I FIXED;\n %DO I = 1 TO 2000000000; %END;\n");
    const std::vector<std::string> settings{"--set", "Macro.MaxExecutionSteps=2100000000", "--set",
                                            "Macro.MaxArrayElements=8000000", "--set",
                                            "Macro.MaxTotalArrayElements=8000000", "verify", "--workspace",
                                            (project / "ws.db").string(), "--jobs", "2"};
    struct Case {
        std::vector<std::string> limits;
        const char* stopped;
        const char* failure;
    };
    for (const Case& c : {Case{{"--time-limit", "1"}, "SLOW.pli", "it passed the time limit of 1 s"},
                          Case{{"--memory-limit", "256"}, "LARGE.pli", "it passed the memory limit of 256 MiB"}}) {
        std::vector<std::string> args = settings;
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        args.insert(args.end(), {c.stopped, "GOOD.pli"});
        const HostRun run = Host(args);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.out.find("zvanalyze: " + std::string(c.stopped) + " was not verified: " + c.failure + "\n"),
                  std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--- verify GOOD.pli\n"), std::string::npos) << run.out;
        // GOOD may pass a one-second limit on a slow (sanitizer) build: its outcome is asserted under the memory limit.
        if (c.limits.front() == "--memory-limit")
            EXPECT_NE(run.out.find("verified 2 sources: 1 good, 0 relaxed, 1 bad; "), std::string::npos) << run.out;
    }
}

TEST_F(HostVerify, MalformedCommandLinesAreRefused) {
    WriteFile(project / "A.pli", " A: PROC;\n END A;\n");
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c : {Case{{"verify", "--jobs", "0", "A.pli"}, "--jobs takes a number from 1 to 256"},
                          Case{{"verify", "--jobs", "x", "A.pli"}, "--jobs takes a number from 1 to 256"},
                          Case{{"verify", "--time-limit", "0", "A.pli"}, "--time-limit takes a number from 1 to 86400"},
                          Case{{"verify", "--memory-limit", "63", "A.pli"}, "--memory-limit takes a number from 64 to"},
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
