// What the host loads to start a command: the repository and its database
// library come only with the commands that write or read a workspace.
#include "HostTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using host_test::WriteFile;

class HostStart : public host_test::HostTest {
protected:
    // The run with the dynamic loader saying, on standard error, every
    // library it opens.
    host_test::HostRun RunListingLibraries(const std::vector<std::string>& args) {
        setenv("LD_DEBUG", "files", 1);
        host_test::HostRun run = Host(args);
        unsetenv("LD_DEBUG");
        return run;
    }
};

TEST_F(HostStart, OnlyTheWorkspaceCommandsLoadTheRepository) {
    WriteFile(project / "A.pli", " A: PROC;\n  DCL X FIXED BIN(31);\n  X = 1;\n END A;\n");
    struct Case {
        std::vector<std::string> args;
        bool repository;
    };
    const Case cases[] = {
        {{"--version"}, false},
        {{"--help"}, false},
        {{"parse", "A.pli"}, false},
        {{"preprocess", "A.pli"}, false},
        {{"query", "--workspace", (project / "none.db").string()}, true},
    };
    for (const Case& c : cases) {
        const host_test::HostRun run = RunListingLibraries(c.args);
        SCOPED_TRACE(c.args.front());
        // The listing is there: every command loads the base library.
        ASSERT_NE(run.err.find("libbaselib.so"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("libsqlite3") != std::string::npos, c.repository);
        EXPECT_EQ(run.err.find("librepository.so") != std::string::npos, c.repository);
    }
}

}  // namespace
