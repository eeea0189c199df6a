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
// The rules mode that writes the port values (table 6) and the ports of the
// DL/I calls (table 5).
inline constexpr const char* kImsMode = "ims";
inline constexpr const char* kFlowModes[] = {kFlowMode, kPathsMode, kImpactMode, kImsMode};


// The flow tables of the run, with a label for every node they name (the
// tables start empty again).
FlowRecords TakeFlowRecords();

// The text of one source's flow database: its constructs, relations and
// external relations, with its execution paths and dependencies where it
// has them, or only table `table` (0 to 6; -1 for all). The records come by
// the rules mode that wrote them; each table is printed from the mode that
// writes it, with that run's node labels (a run gives its own ids to nodes
// the saved model had none for).
std::string FlowText(const std::string& source, const std::vector<std::pair<std::string, FlowRecords>>& owners,
                     int table);
// The rules mode that writes flow table `table` first; null for no table.
const char* FlowTableMode(int table);
// Whether the rules mode writes flow table `table`.
bool WritesFlowTable(const std::string& mode, int table);
