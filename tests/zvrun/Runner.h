#pragma once
// One run of zvrun: the files parsed into the resolved model and run.
#include <string>
#include <vector>

namespace zvrun {

struct RunResult {
    int exitCode = 0;      // 0 ended, 1 the files could not be read, 2 outside the subset, 3 budget spent
    std::string output;    // what the PUT statements wrote
    std::string message;   // why the run stopped short
};

// Parses `files` (names in the project folder, the current PL/I settings)
// and runs the program. With `renamedSuffix`, the callers run as if renamed
// with the entries a rules run gave that suffix: an entry that no file
// defines under its own name is the one named with the suffix added.
RunResult RunFiles(const std::vector<std::string>& files, long long budget, const std::string& renamedSuffix = {});

}  // namespace zvrun
