#pragma once
// Where a decision's program comes from, and the analysis host that
// resolves decisions (the methods registry's "ResolveDecision").
#include "controls/decisioneditor/Export.h"

#include <QString>

#include "repository/ObjectModel.h"

#include <optional>

#include <string>
#include <vector>

class FrontEnd;
class Repository;

namespace decisioneditor {

// The legacy source an object comes from: itself when its type is a legacy
// source, else the object its "SID" attribute names, else the source that
// defines it (DefinesProgram); nullopt when none.
ZVDECISIONEDITOR_API std::optional<ObjectRef> SourceOf(FrontEnd& frontEnd, const std::string& objectId);
// The source a decision was found in: the legacy source whose records hold
// it (two sources may define one program, each keeping its records apart),
// else the source of its program `programId`; nullopt when none.
ZVDECISIONEDITOR_API std::optional<ObjectRef> DecisionSourceOf(FrontEnd& frontEnd, const Repository* records,
                                                               const std::string& decisionId,
                                                               const std::string& programId);
// The analysis host beside the running program.
ZVDECISIONEDITOR_API QString DefaultHostPath();
// Runs the method "ResolveDecision" on the programs and waits for it, the
// window kept painted; false with `error` when it could not run or failed.
ZVDECISIONEDITOR_API bool ResolveThroughHost(FrontEnd& frontEnd, const std::vector<std::string>& programIds,
                                             std::string& error);

}  // namespace decisioneditor
