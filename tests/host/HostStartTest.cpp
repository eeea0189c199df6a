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

// The data folder is the one beside the executable, else the one a level
// above it, else the one fixed at build time; a folder without a message
// catalogue is not taken. Each case runs a copy of the host in a folder of
// its own and tells the folders apart by one message's text.
TEST_F(HostStart, FindsItsDataFolderBesideTheExecutableOrALevelAbove) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(ZVANALYZE_PATH).parent_path();
    const std::string catalogue = host_test::ReadAll(fs::path(ZIVO_DATA_DIR) / "messages.txt");
    const std::string legacy = host_test::ReadAll(fs::path(ZIVO_DATA_DIR) / "legacy.xml");
    const std::string shipped = "The source %1 cannot be opened.";
    ASSERT_NE(catalogue.find(shipped), std::string::npos);
    // A data folder whose catalogue words the missing-source message as `text`
    // (no catalogue at all when `text` is empty).
    auto makeData = [&](const fs::path& folder, const std::string& text) {
        fs::create_directories(folder);
        WriteFile(folder / "legacy.xml", legacy);
        if (text.empty()) return;
        std::string words = catalogue;
        words.replace(words.find(shipped), shipped.size(), text + " %1.");
        WriteFile(folder / "messages.txt", words);
    };
    struct Case {
        const char* name;
        const char* beside;  // null: no data folder beside the executable
        const char* above;
        const char* expected;
    };
    const Case cases[] = {
        {"above", nullptr, "Above", "Above missing.pli."},
        {"beside", "Beside", "Above", "Beside missing.pli."},
        {"besideWithoutCatalogue", "", "Above", "Above missing.pli."},
        {"none", nullptr, nullptr, "The source missing.pli cannot be opened."},
    };
    const char* saved = std::getenv("ZIVO_DATA_DIR");
    const std::string previous = saved ? saved : "";
    unsetenv("ZIVO_DATA_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path app = root / c.name;
        const fs::path bin = app / "bin";
        fs::create_directories(bin);
        // A copy, not a link: the host finds itself through /proc/self/exe,
        // which names the file a link leads to.
        fs::copy_file(ZVANALYZE_PATH, bin / "zvanalyze");
        for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
                fs::create_symlink(entry.path(), bin / name);
        }
        if (c.beside) makeData(bin / "data", c.beside);
        if (c.above) makeData(app / "data", c.above);
        executable = (bin / "zvanalyze").string();
        const host_test::HostRun run = Host({"parse", "missing.pli"});
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out << run.err;
    }
    if (saved) setenv("ZIVO_DATA_DIR", previous.c_str(), 1);
}

}  // namespace
