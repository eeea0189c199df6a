#include "baselib/DataPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#ifndef ZIVO_DATA_DIR
#define ZIVO_DATA_DIR "data"
#endif

namespace {

// A data folder is recognised by its message catalogue, so an unrelated
// folder named "data" near the executable is not taken for ours.
bool IsDataFolder(const std::string& folder) {
    struct stat info;
    return stat((folder + "/messages.txt").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder part of an absolute path: "/a/b" for "/a/b/c", "/" for "/c" and
// for "/" itself.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Plain string work on the path: start-up pays for no path library.
std::string BesideExecutable() {
    const std::string& exe = ExecutablePath();
    if (exe.empty()) return {};
    const std::string folder = ParentOf(exe);
    for (const std::string& candidate : {Join(folder, "data"), Join(ParentOf(folder), "data")}) {
        if (IsDataFolder(candidate)) return candidate;
    }
    return {};
}

}  // namespace

const std::string& ExecutablePath() {
    // The executable does not change while the process runs: read its link
    // once for every caller (library loader, crash report, data folder).
    static const std::string path = [] {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    }();
    return path;
}

std::string DataDirectory() {
    if (const char* env = std::getenv("ZIVO_DATA_DIR"); env && *env) return env;
    if (std::string beside = BesideExecutable(); !beside.empty()) return beside;
    return ZIVO_DATA_DIR;
}

std::string DataFilePath(const std::string& name) { return DataDirectory() + "/" + name; }
