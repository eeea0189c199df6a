// The end of a specialization as a user runs it: a small program verified,
// then `zvanalyze rules specialize` with no values given, so that only the
// clean-up settings decide what changes; the program written, below the
// specialization's header, compared whole.
#include "host/HostTestSupport.h"

namespace {

using host_test::ReadAll;
using host_test::WriteFile;

struct Case {
    const char* what;
    std::vector<std::string> settings;  // PLIRules.KEY=VALUE
    std::string program;                // the program named SP
    std::string written;                // SP_S as written, after the header
};

// Statements no path reaches: after a GO TO (a group with its own), and
// after a RETURN in a procedure nested in the main one.
const char* const kUnreachable = R"( SP: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31) EXTERNAL;
   GO TO L;
   X = 2;
   DO; X = 5; END;
 L: X = 3;
   CALL IN;
 IN: PROC;
   RETURN;
   X = 4;
 END IN;
 END SP;
)";

// `program` under the name the specialization gives it.
std::string Renamed(std::string program) {
    for (const char* name : {" SP:", " SP;"}) {
        const std::size_t at = program.find(name);
        if (at != std::string::npos) program.insert(at + 3, "_S");
    }
    return program;
}

class SpecializeEdgeCases : public host_test::HostTest {
protected:
    // The program as specialized, from the line after the header's end.
    std::string Specialize(const Case& c) {
        WriteFile(project / "SP.pli", c.program);
        WriteFile(project / "none.xml", "<slice><definition><points></points></definition></slice>\n");
        const std::string workspace = (project / "ws.db").string();
        const host_test::HostRun verify = Host({"verify", "--workspace", workspace, "SP.pli"});
        EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
        std::vector<std::string> args{"--set", "PLIRules.OutPath=out/", "--set", "PLIRules.SliceName=S"};
        for (const std::string& setting : c.settings) args.insert(args.end(), {"--set", setting});
        args.insert(args.end(),
                    {"rules", "specialize", "--workspace", workspace, "--description", "none.xml", "SP.pli"});
        const host_test::HostRun run = Host(args);
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        const std::string out = ReadAll(project / "out" / "SP_S.pli");
        const std::size_t header = out.find("\n */\n \n");
        return header == std::string::npos ? out : out.substr(header + 7);
    }
};

// Unreachable code goes only when asked for: whole, in a nested procedure as
// in the main one, beside what another clean-up took.
TEST_F(SpecializeEdgeCases, UnreachableCodeIsRemovedOnlyWhenAsked) {
    const Case cases[] = {
        {"not asked: the program is unchanged", {"PLIRules.RemoveUnreachableCode=no"}, kUnreachable,
         Renamed(kUnreachable)},
        {"asked: a group goes whole, a nested procedure's statement too", {"PLIRules.RemoveUnreachableCode=yes"},
         // The layout-keeping writer keeps a cut statement's lines, empty.
         kUnreachable, R"( SP_S: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31) EXTERNAL;
   GO TO L;


 L: X = 3;
   CALL IN;
 IN: PROC;
   RETURN;

 END IN;
 END SP_S;
)"},
        {"beside a procedure another clean-up removed",
         {"PLIRules.RemoveUnreachableCode=yes", "PLIRules.RemoveUnusedProcedures=yes"}, R"( SP: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31) EXTERNAL;
   GO TO L;
   X = 2;
 NEVER: PROC;
   X = 6;
 END NEVER;
 L: X = 3;
 END SP;
)",
         R"( SP_S: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31) EXTERNAL;
   GO TO L;
 L: X = 3;
 END SP_S;
)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Specialize(c), c.written) << c.what;
}

}  // namespace
