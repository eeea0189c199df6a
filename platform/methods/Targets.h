#pragma once
// Target objects: a program regenerated into files of its own (the
// analysis host's "regenerate --multi-file") is registered as an object of
// type TARGET, named after the program, whose "Components" attribute is the
// component list the host wrote. Its files live in Output/Targets/NAME/ of
// the workspace and go with the object (its derived files).
#include "methods/Export.h"

#include <filesystem>
#include <string>

class FrontEnd;

namespace targets {

struct Target {
    std::string sourceId;  // the program regenerated; empty: no regeneration
    std::string source;    // its source, relative to the workspace folder
    std::string name;      // the target object's name
    std::string folder;    // relative to the workspace folder
    std::string output;    // the regenerated main file, relative too
    std::string list;      // the component list the host writes beside it
    std::filesystem::file_time_type started;  // a list older than this is not the run's
};

// Where the regeneration of `sourceId` (its source `source`, relative to the
// workspace folder) writes.
METHODS_API Target PlanTarget(FrontEnd& frontEnd, const std::string& sourceId, const std::string& source);

// Registers (or updates) the target object after the host's run, in the
// current project, linked to its program; false with an activity-log entry
// when the run wrote no list or the repository refused. A target that lacks
// lines of its source (a program that verified bad loses what could not be
// read) is logged as a warning that says what it lacks.
METHODS_API bool RegisterTarget(FrontEnd& frontEnd, const Target& target);

// What a regenerated main file lacks of its source: fewer %PROCESS or
// %INCLUDE lines, and with `withLines` (a program that verified bad) fewer
// lines; empty when it lacks nothing. (A good program's macro statements
// are expanded, so its line count may shrink without loss.)
METHODS_API std::string TargetShortfall(const std::string& sourceText, const std::string& targetText,
                                        bool withLines);

}  // namespace targets
