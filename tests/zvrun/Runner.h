#pragma once
// One run of zvrun: the files parsed into the resolved model and run.
#include <string>
#include <vector>

namespace zvrun {

// A message the parse of a file gave.
struct ParseMessage {
    std::string file;
    int number = 0;
};

// A procedure that ran: its file, where its PROCEDURE statement starts
// (line and column from 1) and how often it was called.
struct ProcedureRun {
    std::string file;
    int line = 0;
    int column = 0;
    long calls = 0;
};

struct RunResult {
    // 0 ended, 1 the files could not be read, 2 outside the subset, 3 budget
    // spent, 4 no procedure of the first file ran
    int exitCode = 0;
    std::string output;    // what the PUT statements wrote
    std::string message;   // why the run stopped short
    std::vector<ParseMessage> parseMessages;  // of every file parsed, in file order
    std::vector<ProcedureRun> procedures;     // that ran, by file and place
};

// Parses `files` (names in the project folder, the current PL/I settings)
// and runs the program. With `renamedSuffix`, the callers run as if renamed
// with the entries a rules run gave that suffix: an entry that no file
// defines under its own name is the one named with the suffix added. The
// first `ownFiles` files are the program the run is for: a run in which no
// procedure of theirs runs ends with exit code 4.
RunResult RunFiles(const std::vector<std::string>& files, long long budget, const std::string& renamedSuffix = {},
                   std::size_t ownFiles = 1);

}  // namespace zvrun
