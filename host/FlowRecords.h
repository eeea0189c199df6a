#pragma once
// The flow database on the host's side: taken from the services library
// after a "rules gdf" run, and printed as a stable text by "zvanalyze flow".
#include "repository/Records.h"

#include <string>
#include <utility>
#include <vector>

// The rules mode that writes the flow database; its records go under the
// owner "SOURCE:gdf".
inline constexpr const char* kFlowMode = "gdf";
// The rules modes that write the execution paths (tables 2 and 4) and the
// dependencies (table 3), and every mode whose records `flow` prints.
inline constexpr const char* kPathsMode = "paths";
inline constexpr const char* kImpactMode = "impact";
inline constexpr const char* kFlowModes[] = {kFlowMode, kPathsMode, kImpactMode};


// The flow tables of the run, with a label for every node they name (the
// tables start empty again).
FlowRecords TakeFlowRecords();

// The text of one source's flow database: its constructs, relations and
// external relations, with its execution paths and dependencies where it
// has them, or only table `table` (0 to 5; -1 for all). The records come by
// the rules mode that wrote them; each table is printed from the mode that
// writes it, with that run's node labels (a run gives its own ids to nodes
// the saved model had none for).
std::string FlowText(const std::string& source, const std::vector<std::pair<std::string, FlowRecords>>& owners,
                     int table);
// The rules mode that writes flow table `table`; null for no table.
const char* FlowTableMode(int table);
