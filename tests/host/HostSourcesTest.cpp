// Several sources in one host process: each is parsed or preprocessed as if
// it were alone (messages, status, return code and outputs its own).
#include "HostTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host_test::ReadAll;
using host_test::WriteFile;

class HostSources : public host_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // A good source, one with an error and undeclared names, one with a
        // preprocessor variable and a label that the first also uses.
        WriteFile(project / "A.pli", " A: PROC;\n  DCL X FIXED BIN(31);\n L1: X = 1;\n END A;\n");
        WriteFile(project / "B.pli", " B: PROC;\n  Y = Z + ;\n  CALL Q(Y);\n END B;\n");
        WriteFile(project / "C.pli",
                  " %DCL N CHAR;\n %N = '7';\n C: PROC;\n  DCL X FIXED BIN(31);\n L1: X = N;\n END C;\n");
    }
    const std::vector<std::string> sources{"A.pli", "B.pli", "C.pli"};
};

TEST_F(HostSources, EachParseInOneProcessIsTheParseOfTheSourceAlone) {
    std::string expected;
    int worst = 0;
    for (const std::string& source : sources) {
        const host_test::HostRun alone = Host({"parse", source});
        expected += "source " + source + "\n" + alone.out;
        worst = std::max(worst, alone.code);
    }
    ASSERT_EQ(worst, 1);  // B fails

    std::vector<std::string> args{"parse"};
    args.insert(args.end(), sources.begin(), sources.end());
    const host_test::HostRun together = Host(args);
    EXPECT_EQ(together.out, expected);
    EXPECT_EQ(together.code, worst);

    // A source given alone prints no source line.
    EXPECT_EQ(Host({"parse", "A.pli"}).out.find("source "), std::string::npos);
}

TEST_F(HostSources, EachPreprocessInOneProcessWritesWhatTheSourceAloneWrites) {
    std::vector<std::string> alone;
    for (const std::string& source : sources) {
        ASSERT_EQ(Host({"preprocess", source}).code, 0) << source;
        alone.push_back(ReadAll(project / (source + ".pp")));
        fs::remove(project / (source + ".pp"));
    }
    std::vector<std::string> args{"preprocess", "--sources"};
    args.insert(args.end(), sources.begin(), sources.end());
    const host_test::HostRun together = Host(args);
    EXPECT_EQ(together.code, 0) << together.out;
    for (std::size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(ReadAll(project / (sources[i] + ".pp")), alone[i]) << sources[i];

    // Without --sources a second operand is still the output.
    EXPECT_EQ(Host({"preprocess", "A.pli", "A.out"}).code, 0);
    EXPECT_EQ(ReadAll(project / "A.out"), alone[0]);
}

}  // namespace
