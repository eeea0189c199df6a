#include "VAZ/Debug/CrashReport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Executable() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report goes to the user's temporary folder, never beside the
// executable (a run as root would write into the installation).
TEST(VAZCrashReport, FolderIsTheTemporaryFolder) {
    struct Case {
        const char* temporary;
        const char* folder;
    };
    for (const Case& c : {Case{"/home/ann/tmp", "/home/ann/tmp/"}, Case{"/var/tmp/", "/var/tmp/"}, Case{"/", "/"},
                          Case{"", "/tmp/"}, Case{"relative/tmp", "/tmp/"}}) {
        EXPECT_EQ(CrashReportFolderIn(c.temporary), c.folder) << c.temporary;
    }
    const char* temporary = std::getenv("TMPDIR");
    EXPECT_EQ(CrashReportFolder(), CrashReportFolderIn(temporary ? temporary : ""));
}

// In a shared folder a report never writes over what stands at its name:
// another user's file, a link planted there or an earlier report. It takes
// the next free name, made exclusively and readable by its owner only.
TEST(VAZCrashReport, EachReportIsANewFileOfItsOwn) {
    char made[] = "/tmp/vaz-reports-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = std::string(made) + "/";
    {
        std::ofstream planted(folder + "CrashReport-4242.txt");
        planted << "planted";
    }
    ASSERT_EQ(symlink((folder + "victim").c_str(), (folder + "CrashReport-4242-2.txt").c_str()), 0);
    char name[PATH_MAX];
    std::vector<std::string> written;
    for (int report = 0; report < 2; ++report) {
        const int fd = OpenCrashReport(folder.c_str(), 4242, name, sizeof name);
        ASSERT_GE(fd, 0);
        struct stat info {};
        ASSERT_EQ(fstat(fd, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        close(fd);
        written.push_back(name);
    }
    EXPECT_EQ(written, (std::vector<std::string>{folder + "CrashReport-4242-3.txt", folder + "CrashReport-4242-4.txt"}));
    EXPECT_EQ(ReadFile(folder + "CrashReport-4242.txt"), "planted");
    EXPECT_FALSE(std::filesystem::exists(folder + "victim"));
    // A name that does not fit gives no report.
    char small[8];
    EXPECT_EQ(OpenCrashReport(folder.c_str(), 4242, small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    std::filesystem::remove_all(made);
}

TEST(VAZCrashReport, FirstLibraryHoldsTheMarker) {
    // The library's own set-up claimed the process when it loaded.
    EXPECT_TRUE(CrashReportMarkerClaimed());
    EXPECT_FALSE(ClaimCrashReportMarker());
    {
        CrashReportSetup later;
        EXPECT_FALSE(later.ClaimedProcess());
    }
    // A later set-up going away leaves the marker and the handler in place.
    EXPECT_TRUE(CrashReportMarkerClaimed());
    struct sigaction action {};
    sigaction(SIGSEGV, nullptr, &action);
    EXPECT_TRUE(action.sa_flags & SA_SIGINFO);

    ReleaseCrashReportMarker();
    EXPECT_TRUE(ClaimCrashReportMarker());
    EXPECT_FALSE(ClaimCrashReportMarker());
}

TEST(VAZCrashReport, ReportNamesSignalProgramAndStack) {
    char name[] = "/tmp/vaz-crash-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    WriteCrashReport(fd, SIGBUS, reinterpret_cast<const void*>(0x1234));
    close(fd);
    const std::string report = ReadFile(name);
    std::remove(name);

    for (const std::string& part :
         {std::string("in the program \"") + Executable() + "\"", std::string("Signal:  7 (SIGBUS)"),
          std::string("Address: 0x0000000000001234"), std::string("Process: ") + std::to_string(getpid()),
          std::string("01 ") + std::string(86, '-'), std::string("Backtrace:\n")}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
    EXPECT_TRUE(testing::internal::RE::PartialMatch(report, "Time:    [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}"));
    EXPECT_NE(report.find("[0x"), std::string::npos) << "no frame in\n" << report;
}

// A real fault writes the report and the process still dies of it; a second
// fault writes a report of its own beside the first.
TEST(VAZCrashReportDeathTest, FaultWritesTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each death test runs this test again in a child up to its statement:
    // the child takes the folder its parent made (named in the environment
    // it inherits) instead of making one of its own, left empty for good.
    constexpr const char* kFolderVariable = "ZIVO_TEST_CRASH_FOLDER";
    const auto crashFolders = [] {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
            found += entry.path().filename().string().starts_with("vaz-crash-");
        return found;
    };
    const int foldersBefore = crashFolders();
    char made[] = "/tmp/vaz-crash-XXXXXX";
    if (const char* parents = std::getenv(kFolderVariable)) std::snprintf(made, sizeof made, "%s", parents);
    else ASSERT_NE(mkdtemp(made), nullptr);
    setenv(kFolderVariable, made, 1);
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    setenv("TMPDIR", made, 1);  // the re-run test program takes its reports there
    auto fault = [] {
        volatile std::uintptr_t address = 16;  // unmapped; not null, which the optimiser would trap
        *reinterpret_cast<volatile int*>(address) = 1;
    };
    auto failed = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
    EXPECT_EXIT(fault(), failed, "Unexpected problem detected in the program");
    EXPECT_EXIT(fault(), failed, "See the report file \".*/CrashReport-[0-9]+\\.txt\"");
    if (previous) setenv("TMPDIR", kept.c_str(), 1);
    else unsetenv("TMPDIR");
    unsetenv(kFolderVariable);
    EXPECT_EQ(crashFolders(), foldersBefore + 1) << "a death test's child made a folder of its own";
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(made)) reports.push_back(ReadFile(entry.path()));
    std::filesystem::remove_all(made);
    ASSERT_EQ(reports.size(), 2u);
    for (const std::string& report : reports) {
        EXPECT_NE(report.find("(SIGSEGV)"), std::string::npos) << report;
        EXPECT_NE(report.find("Backtrace:"), std::string::npos) << report;
    }
}

}  // namespace
