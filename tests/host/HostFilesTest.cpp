// The files the host reads and writes, tried as a careless or hostile user
// would: outputs and inputs stay inside the project folder by their real
// paths, an output never replaces a file the run reads, a failed write is
// reported with its reason and fails the run, and only regular files of a
// bounded size are read.
#include "host/HostTestSupport.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using host_test::ReadAll;
using host_test::WriteFile;

constexpr const char* kSource = " A: PROC;\n  DCL X FIXED BIN(31);\n  X = 1;\n END A;\n";

class HostFiles : public host_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        WriteFile(project / "A.pli", kSource);
        outside = root / "outside";
        fs::create_directory(outside);
        WriteFile(root / "victim.txt", "keep\n");
    }
    // Whether a run's output names `message` (its number starts a line).
    static bool Reports(const host_test::HostRun& run, const std::string& message) {
        return ("\n" + run.out).find("\n" + message + " ") != std::string::npos;
    }
    // No temporary file was left behind in `folder`.
    static bool NoTemporaries(const fs::path& folder) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().front() == '.') return false;
        return true;
    }

    fs::path outside;
};

// --- Writes ------------------------------------------------------------------

TEST_F(HostFiles, AnOutputNeverLeavesTheProjectFolderNorFollowsALink) {
    fs::create_directory_symlink(outside, project / "out");  // a folder leading out
    host_test::HostRun run = Host({"preprocess", "A.pli", "out/A.pp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9301")) << run.out;
    EXPECT_TRUE(fs::is_empty(outside));

    fs::create_symlink(root / "victim.txt", project / "A.pli.pp");  // the target itself
    run = Host({"preprocess", "A.pli"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9302")) << run.out;
    EXPECT_EQ(ReadAll(root / "victim.txt"), "keep\n");
    EXPECT_TRUE(fs::is_symlink(project / "A.pli.pp"));

    fs::create_directory(project / "sub");  // a real folder inside is fine
    run = Host({"preprocess", "A.pli", "sub/A.pp"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(ReadAll(project / "sub" / "A.pp").find("DCL X"), std::string::npos);
    EXPECT_TRUE(NoTemporaries(project / "sub"));
}

TEST_F(HostFiles, AnOutputIsNeverTheInput) {
    for (const char* out : {"A.pli", "./A.pli"}) {
        const host_test::HostRun run = Host({"preprocess", "A.pli", out});
        EXPECT_EQ(run.code, 1) << out;
        EXPECT_TRUE(Reports(run, "9303")) << run.out;
        EXPECT_EQ(ReadAll(project / "A.pli"), kSource) << out;
    }
    fs::create_hard_link(project / "A.pli", project / "B.pli");
    const host_test::HostRun run = Host({"preprocess", "A.pli", "B.pli"});
    EXPECT_TRUE(Reports(run, "9303")) << run.out;
    EXPECT_EQ(ReadAll(project / "A.pli"), kSource);
    EXPECT_TRUE(NoTemporaries(project));
}

TEST_F(HostFiles, AFailedWriteIsReportedWithItsReasonAndFailsTheRun) {
    host_test::HostRun run = Host({"preprocess", "A.pli", "missing/A.pp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9300")) << run.out;
    EXPECT_NE(run.out.find("No such file or directory"), std::string::npos) << run.out;

    // A full disk: the file-size limit stops the write part way.
    std::string big;
    for (int i = 0; i < 200; ++i) big += "  X = X + " + std::to_string(i) + ";\n";
    WriteFile(project / "BIG.pli", " B: PROC;\n  DCL X FIXED BIN(31);\n" + big + " END B;\n");
    WriteFile(project / "BIG.pli.pp", "the last good output\n");
    run = Host({"preprocess", "BIG.pli"}, 1024);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9300")) << run.out;
    EXPECT_NE(run.out.find("File too large"), std::string::npos) << run.out;
    EXPECT_EQ(ReadAll(project / "BIG.pli.pp"), "the last good output\n");  // never truncated
    EXPECT_TRUE(NoTemporaries(project));

    // A dump that cannot be written fails even a good parse.
    fs::create_directory(project / "A.pli.afterpsr.xml");
    run = Host({"parse", "--dump", "A.pli"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9302")) << run.out;
}

TEST_F(HostFiles, AReadOnlyFolderIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    fs::create_directory(project / "ro");
    chmod((project / "ro").c_str(), 0500);
    const host_test::HostRun run = Host({"preprocess", "A.pli", "ro/A.pp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9300")) << run.out;
    EXPECT_NE(run.out.find("Permission denied"), std::string::npos) << run.out;
}

// --- Regenerated programs -----------------------------------------------------

// The writers of `regenerate`: plain, the configured (layout-keeping) one and
// the one that writes a file per source file.
const char* const kWriters[] = {"--plain", "", "--multi-file"};

std::vector<std::string> Regenerate(const std::string& writer, const std::string& source, const std::string& out) {
    std::vector<std::string> args{"regenerate"};
    if (!writer.empty()) args.push_back(writer);
    args.push_back(source);
    args.push_back(out);
    return args;
}

TEST_F(HostFiles, ARegeneratedProgramIsWrittenInsideTheProjectOnly) {
    fs::create_directory_symlink(outside, project / "out");
    for (const std::string writer : kWriters) {
        const host_test::HostRun run = Host(Regenerate(writer, "A.pli", "out/A.gen"));
        EXPECT_EQ(run.code, 1) << writer;
        EXPECT_TRUE(Reports(run, "9301")) << writer << ": " << run.out;
        EXPECT_TRUE(fs::is_empty(outside)) << writer;  // not even the component list
    }

    // Each file a writer makes, a link leading out: the output, the
    // component list and the configured writer's tree dump (written when
    // the generation dumps are asked for).
    struct Made {
        const char* name;
        bool configuredOnly;
        std::vector<std::string> settings;
    };
    for (const Made& made : {Made{"A.gen", false, {}}, Made{"bre.cmp", false, {}},
                             Made{"gen.dump.A", true, {"--set", "DumpGenerationInfo=yes"}}}) {
        fs::remove(project / made.name);  // a dump of an earlier run
        fs::create_symlink(root / "victim.txt", project / made.name);
        for (const std::string writer : kWriters) {
            SCOPED_TRACE(std::string(made.name) + " " + writer);
            std::vector<std::string> args = made.settings;
            for (std::string& word : Regenerate(writer, "A.pli", "A.gen")) args.push_back(std::move(word));
            const host_test::HostRun run = Host(args);
            if (!made.configuredOnly || writer.empty()) {
                EXPECT_EQ(run.code, 1);
                EXPECT_TRUE(Reports(run, "9302")) << run.out;
            }
            EXPECT_EQ(ReadAll(root / "victim.txt"), "keep\n");
            EXPECT_TRUE(fs::is_symlink(project / made.name));
            EXPECT_TRUE(NoTemporaries(project));
        }
        fs::remove(project / made.name);
        fs::remove(project / "A.gen");
    }

    // The component list is added to, as it stood.
    WriteFile(project / "bre.cmp", "//SOURCE:VAZ,OLD.gen\n");
    EXPECT_EQ(Host(Regenerate("--plain", "A.pli", "A.gen")).code, 0);
    EXPECT_EQ(ReadAll(project / "bre.cmp"), "//SOURCE:VAZ,OLD.gen\n//SOURCE:VAZ,A.gen\n");
}

// Every writer makes a missing output folder inside the project (the plain
// one failed with "No such file or directory").
TEST_F(HostFiles, EveryWriterMakesAMissingOutputFolder) {
    for (const std::string writer : kWriters) {
        const std::string folder = "new" + std::string(writer.empty() ? "-layout" : writer) + "/deeper";
        const host_test::HostRun run = Host(Regenerate(writer, "A.pli", folder + "/A.gen"));
        EXPECT_EQ(run.code, 0) << writer << ": " << run.out;
        EXPECT_TRUE(fs::exists(project / folder / "A.gen")) << writer;
    }
}

// The configured writer's tree dump is a debugging aid: none unless the
// generation dumps are asked for, then beside the output, named after it.
TEST_F(HostFiles, TheTreeDumpIsWrittenOnlyWhenTheGenerationDumpsAreAskedFor) {
    for (const std::string writer : kWriters) {
        EXPECT_EQ(Host(Regenerate(writer, "A.pli", "A.gen")).code, 0) << writer;
        EXPECT_FALSE(fs::exists(project / "gen.dump.A")) << writer;
    }
    const host_test::HostRun run = Host({"--set", "DumpGenerationInfo=yes", "regenerate", "A.pli", "A.gen"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(ReadAll(project / "gen.dump.A").find("Procedure"), std::string::npos);
}

TEST_F(HostFiles, ARegeneratedProgramIsNeverCutNorLeavesTemporaries) {
    std::string big;
    for (int i = 0; i < 200; ++i) big += "  X = X + " + std::to_string(i) + ";\n";
    WriteFile(project / "BIG.pli", " B: PROC;\n  DCL X FIXED BIN(31);\n" + big + " END B;\n");
    for (const std::string writer : kWriters) {
        SCOPED_TRACE(writer);
        WriteFile(project / "BIG.gen", "the last good output\n");
        WriteFile(project / "bre.cmp", "//SOURCE:VAZ,OLD.gen\n");
        // The file-size limit stops the write part way, as a full disk does.
        const host_test::HostRun run = Host(Regenerate(writer, "BIG.pli", "BIG.gen"), 1024);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(Reports(run, "9300")) << run.out;
        EXPECT_NE(run.out.find("File too large"), std::string::npos) << run.out;
        EXPECT_EQ(ReadAll(project / "BIG.gen"), "the last good output\n");
        EXPECT_EQ(ReadAll(project / "bre.cmp"), "//SOURCE:VAZ,OLD.gen\n");  // names no output it lacks
        EXPECT_TRUE(NoTemporaries(project));
    }
}

TEST_F(HostFiles, AMultiFileOutputNeverWritesOverAnIncludedMember) {
    fs::create_directory(project / "inc");
    WriteFile(project / "inc" / "M.pli", "  DCL M1 FIXED BIN(31);\n");
    WriteFile(project / "inc" / "M_P.pli", "  DCL M2 FIXED BIN(31);\n");
    WriteFile(project / "P.pli", " P: PROC;\n %INCLUDE M;\n %INCLUDE M_P;\n  M1 = M2;\n END P;\n");
    // The member M is written as inc/M_P.pli beside inc/P.pli: the member M_P.
    const host_test::HostRun run =
        Host({"--set", "IncludeDirectories=inc", "regenerate", "--multi-file", "P.pli", "inc/P.pli"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9303")) << run.out;
    EXPECT_EQ(ReadAll(project / "inc" / "M_P.pli"), "  DCL M2 FIXED BIN(31);\n");
    EXPECT_TRUE(NoTemporaries(project / "inc"));
}

// --- Reads -------------------------------------------------------------------

TEST_F(HostFiles, SourcesAndIncludesAreReadOnlyInsideTheProjectFolder) {
    WriteFile(root / "secret.pli", "SECRET: PROC; END SECRET;\n");
    fs::create_symlink(root / "secret.pli", project / "LINK.pli");
    for (const char* source : {"../secret.pli", "LINK.pli"}) {
        const host_test::HostRun run = Host({"preprocess", source, "OUT.pp"});
        EXPECT_EQ(run.code, 1) << source;
        EXPECT_TRUE(Reports(run, "9304")) << source << ": " << run.out;
        EXPECT_FALSE(fs::exists(project / "OUT.pp")) << source;
    }

    // The prelude is looked up in the include folders: neither "../" nor a
    // linked folder nor a linked member reaches a file outside.
    WriteFile(outside / "PRE.inc", "DCL SECRET_WORD FIXED;\n");
    fs::create_directory_symlink(outside, project / "linked");
    fs::create_directory(project / "inc");
    fs::create_symlink(outside / "PRE.inc", project / "inc" / "PRE.inc");
    for (const char* folders : {"IncludeDirectories=../outside", "IncludeDirectories=linked", "IncludeDirectories=inc"}) {
        const host_test::HostRun run =
            Host({"--set", folders, "--set", "PreludeFilename=PRE.inc", "preprocess", "A.pli", "OUT.pp"});
        EXPECT_EQ(run.code, 1) << folders << ": " << run.out;
        const std::string written = fs::exists(project / "OUT.pp") ? ReadAll(project / "OUT.pp") : "";
        EXPECT_EQ(written.find("SECRET_WORD"), std::string::npos) << folders;
    }
}

// A member not found names every folder as it was treated: one outside the
// project (absolute, "../", or linked there) was not read, nor one that is not there.
TEST_F(HostFiles, AMissingMemberSaysWhichFoldersWereNotRead) {
    WriteFile(outside / "MEMB.pli", " DCL X FIXED;\n");
    fs::create_directory_symlink(outside, project / "linked");
    WriteFile(project / "B.pli", " B: PROC;\n %INCLUDE MEMB;\n END B;\n");
    const std::string absolute = outside.string();
    const host_test::HostRun run =
        Host({"--set", "IncludeDirectories=" + absolute + ",../outside,linked,nothere", "preprocess", "B.pli", "OUT.pp"});
    EXPECT_TRUE(Reports(run, "5631")) << run.out;
    const std::string notRead = " (outside the project folder, not read)";
    EXPECT_NE(run.out.find("folders searched: " + absolute + notRead + ", ../outside" + notRead + ", linked" + notRead +
                           ", nothere (no such folder)."),
              std::string::npos)
        << run.out;
}

// The workbench's registered members' folders come first and are counted,
// the user's folders named; a count that is no number is refused.
TEST_F(HostFiles, AMissingMemberCountsTheRegisteredMembersFolders) {
    WriteFile(project / "B.pli", " B: PROC;\n %INCLUDE MEMB;\n END B;\n");
    for (const char* folder : {"Sources/INC/a", "Sources/INC/b", "copylib"}) fs::create_directories(project / folder);
    struct Case {
        std::string folders, counted, searched;
    };
    const Case cases[] = {
        {"Sources/INC/a,Sources/INC/b,copylib,nothere", "2",
         "folders searched: the program's own, 2 folders of registered members and copylib, nothere (no such folder)."},
        {"Sources/INC/a", "1", "folders searched: the program's own, 1 folder of registered members "
                               "(no include folder is set in the options)."},
        {"Sources/INC/a,copylib", "0", "folders searched: Sources/INC/a, copylib."},
    };
    for (const Case& c : cases) {
        const host_test::HostRun run = Host({"--set", "IncludeDirectories=" + c.folders, "--set",
                                             "IncludeNaming.RegisteredFolders=" + c.counted, "preprocess", "B.pli", "OUT.pp"});
        EXPECT_TRUE(Reports(run, "5631")) << run.out;
        EXPECT_NE(run.out.find(c.searched), std::string::npos) << run.out;
    }
    EXPECT_EQ(Host({"--set", "IncludeNaming.RegisteredFolders=many", "preprocess", "B.pli", "OUT.pp"}).code, 2);
}

TEST_F(HostFiles, OnlyRegularFilesOfABoundedSizeAreRead) {
    ASSERT_EQ(mkfifo((project / "FIFO.pli").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", project / "ZERO.pli");
    for (const char* source : {"FIFO.pli", "ZERO.pli"}) {
        const host_test::HostRun run = Host({"preprocess", source, "OUT.pp"});  // returns: no read blocks
        EXPECT_EQ(run.code, 1) << source;
        EXPECT_TRUE(Reports(run, "9305") || Reports(run, "9304")) << source << ": " << run.out;
    }
    // An include member that stands there but is no regular file is named
    // with its reason at the %INCLUDE, not called missing.
    WriteFile(project / "B.pli", " B: PROC;\n %INCLUDE MEMB;\n END B;\n");
    for (const std::string kind : {"FIFO", "folder", "device"}) {
        fs::remove_all(project / "MEMB.pli");
        if (kind == "FIFO") {
            ASSERT_EQ(mkfifo((project / "MEMB.pli").c_str(), 0600), 0);
        }
        if (kind == "folder") fs::create_directory(project / "MEMB.pli");
        if (kind == "device") fs::create_symlink("/dev/zero", project / "MEMB.pli");
        const host_test::HostRun run = Host({"preprocess", "B.pli", "OUT.pp"});
        EXPECT_EQ(run.code, 1) << kind;
        EXPECT_NE(run.out.find("B.pli:2:11 The source \"MEMB.pli\" is not a regular file and was not read."),
                  std::string::npos)
            << kind << ": " << run.out;
        EXPECT_FALSE(Reports(run, "5631")) << kind << ": " << run.out;
    }
    // A WFL job says why it was not read (the reason used to be empty).
    ASSERT_EQ(mkfifo((project / "FIFO.wfl").c_str(), 0600), 0);
    fs::create_directory(project / "FOLDER.wfl");
    for (const std::string job : {"FIFO.wfl", "FOLDER.wfl"}) {
        const host_test::HostRun run = Host({"rules", "wfl", job});
        EXPECT_NE(run.code, 0) << job;
        EXPECT_NE(run.out.find(job + ": not readable: it is not a regular file"), std::string::npos) << run.out;
    }

    host_test::HostRun run = Host({"--set", "MaxSourceSize=20", "preprocess", "A.pli", "OUT.pp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Reports(run, "9306")) << run.out;
    EXPECT_NE(run.out.find("The source \"A.pli\" has " + std::to_string(std::string(kSource).size()) +
                           " bytes, more than the limit of 20 bytes (setting MaxSourceSize)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Host({"--set", "MaxSourceSize=0", "preprocess", "A.pli", "OUT.pp"}).code, 2);
    EXPECT_EQ(Host({"--set", "MaxSourceSize=4096", "preprocess", "A.pli", "OUT.pp"}).code, 0);
}

}  // namespace
