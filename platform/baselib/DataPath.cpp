#include "baselib/DataPath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef ZIVO_DATA_DIR
#define ZIVO_DATA_DIR "data"
#endif

namespace {

namespace fs = std::filesystem;

// A data folder is recognised by its message catalogue, so an unrelated
// folder named "data" near the executable is not taken for ours.
bool IsDataFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p / "messages.txt", ec);
}

std::string BesideExecutable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const fs::path& candidate : {exe.parent_path() / "data", exe.parent_path().parent_path() / "data"}) {
        if (IsDataFolder(candidate)) return candidate.string();
    }
    return {};
}

}  // namespace

std::string DataDirectory() {
    if (const char* env = std::getenv("ZIVO_DATA_DIR"); env && *env) return env;
    if (std::string beside = BesideExecutable(); !beside.empty()) return beside;
    return ZIVO_DATA_DIR;
}

std::string DataFilePath(const std::string& name) { return DataDirectory() + "/" + name; }
