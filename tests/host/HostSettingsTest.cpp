// Settings given on the command line: a value that cannot be read ends the
// run with an error before anything is done.
#include "host/HostTestSupport.h"

namespace {

using HostSettings = host_test::HostTest;

TEST_F(HostSettings, AnUnreadableValueEndsTheRunAndIsNamed) {
    host_test::WriteFile(project / "A.pli", " A: PROC; END A;\n");
    for (const char* setting : {"ErdDetail=abc", "SizeUnit=4x", "Kernel.ErdDetail=", "VAZ.Tabsize=many"}) {
        const host_test::HostRun run = Host({"--set", setting, "parse", "A.pli"});
        EXPECT_EQ(run.code, 2) << setting;
        EXPECT_EQ(run.err, std::string("zvanalyze: setting not accepted: ") + setting + "\n");
        EXPECT_EQ(run.out, "") << setting;  // nothing was parsed
    }
    EXPECT_EQ(Host({"--set", "ErdDetail=0", "parse", "A.pli"}).code, 0);
}

}  // namespace
