#include "VAZ/Debug/CrashReport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
TEST(VAZCrashReport, PathInTheTemporaryFolder) {
    struct Case {
        const char* temporary;
        const char* report;
    };
    for (const Case& c : {Case{"/home/ann/tmp", "/home/ann/tmp/CrashReport.txt"},
                          Case{"/var/tmp/", "/var/tmp/CrashReport.txt"}, Case{"/", "/CrashReport.txt"},
                          Case{"", "/tmp/CrashReport.txt"}, Case{"relative/tmp", "/tmp/CrashReport.txt"}}) {
        EXPECT_EQ(CrashReportPathIn(c.temporary), c.report) << c.temporary;
    }
    const char* temporary = std::getenv("TMPDIR");
    EXPECT_EQ(CrashReportPath(), CrashReportPathIn(temporary ? temporary : ""));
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

// A real fault writes the report and the process still dies of it.
TEST(VAZCrashReportDeathTest, FaultWritesTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = CrashReportPath();
    ASSERT_FALSE(path.empty());
    std::remove(path.c_str());
    auto fault = [] {
        volatile std::uintptr_t address = 16;  // unmapped; not null, which the optimiser would trap
        *reinterpret_cast<volatile int*>(address) = 1;
    };
    auto failed = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
    EXPECT_EXIT(fault(), failed, "Unexpected problem detected in the program");
    const std::string report = ReadFile(path);
    std::remove(path.c_str());
    EXPECT_NE(report.find("(SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("Backtrace:"), std::string::npos) << report;
}

}  // namespace
