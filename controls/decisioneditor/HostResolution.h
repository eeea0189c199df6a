#pragma once
// Automatic resolution through the analysis host: `zvanalyze --project
// WORKSPACE rules resolve --workspace DB SOURCE...` for the sources of the
// given programs, run as a child process with an argv (no shell); the
// window stays painted while it runs.
#include "controls/decisioneditor/Export.h"

#include <QString>
#include <QStringList>

#include "repository/ObjectModel.h"

#include <optional>

#include <string>
#include <vector>

class FrontEnd;

namespace decisioneditor {

// The legacy source an object comes from: itself when its type is a legacy
// source, else the object its "SID" attribute names, else the source that
// defines it (DefinesProgram); nullopt when none.
ZVDECISIONEDITOR_API std::optional<ObjectRef> SourceOf(FrontEnd& frontEnd, const std::string& objectId);
// The sources of the programs (their paths in the workspace folder, each once).
ZVDECISIONEDITOR_API QStringList SourcesOfPrograms(FrontEnd& frontEnd, const std::vector<std::string>& programIds);
// The host's arguments for those sources.
ZVDECISIONEDITOR_API QStringList ResolveArguments(FrontEnd& frontEnd, const QStringList& sources);
// Runs the host; false with `error` when it could not run or failed. No
// source is nothing to do.
ZVDECISIONEDITOR_API bool RunHostResolution(FrontEnd& frontEnd, const QString& hostPath,
                                            const std::vector<std::string>& programIds, std::string& error);
// The analysis host beside the running program.
ZVDECISIONEDITOR_API QString DefaultHostPath();

}  // namespace decisioneditor
