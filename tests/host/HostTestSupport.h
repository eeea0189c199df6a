#pragma once
// Runs the analysis host as a user would: its own process (argv, no shell),
// standard output and error captured, in a fresh temporary project folder.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace host_test {

struct HostRun {
    int code = -1;  // the exit code; -1 when the host did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "zvhostXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        project = root / "project";
        std::filesystem::create_directory(project);
    }
    void TearDown() override {
        std::error_code ec;
        // Folders a test made read-only must be writable again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
        }
        chmod(root.c_str(), 0700);
        std::filesystem::remove_all(root, ec);
    }

    // zvanalyze --project <project> ARGS...; `fileSizeLimit` (bytes, when
    // not 0) limits the size of files the host may write, `openFiles` (when
    // not 0) the descriptors it may hold, `addressSpace` (bytes, when not 0)
    // its address space (each process: verify's workers inherit it).
    HostRun Host(const std::vector<std::string>& args, long fileSizeLimit = 0, long openFiles = 0,
                 long addressSpace = 0) {
        std::vector<std::string> words{executable, "--project", project.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);

        const auto outPath = root / "stdout.txt";
        const auto errPath = root / "stderr.txt";
        HostRun run;
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            // Only the three standard descriptors go to the host: a limit on
            // descriptors then means the same under any test runner.
            close_range(3, ~0U, 0);
            if (fileSizeLimit > 0) {
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                // The signal a write beyond the limit raises is left as it
                // is by default: the host must not be killed by it.
                setrlimit(RLIMIT_FSIZE, &limit);
                signal(SIGXFSZ, SIG_DFL);
            }
            if (openFiles > 0) {
                const rlimit limit{rlim_t(openFiles), rlim_t(openFiles)};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            if (addressSpace > 0) {
                const rlimit limit{rlim_t(addressSpace), rlim_t(addressSpace)};
                setrlimit(RLIMIT_AS, &limit);
            }
            // A pending alarm survives the exec: a host that blocks is killed.
            if (timeLimitSeconds > 0) alarm(timeLimitSeconds);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
        run.out = ReadAll(outPath);
        run.err = ReadAll(errPath);
        return run;
    }

    std::string executable = ZVANALYZE_PATH;  // the host run by Host()
    unsigned timeLimitSeconds = 0;            // when not 0, Host() kills a run that takes longer
    std::filesystem::path root;     // the test's temporary folder
    std::filesystem::path project;  // the project folder inside it
};

}  // namespace host_test
