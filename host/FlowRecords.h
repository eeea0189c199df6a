#pragma once
// The flow database on the host's side: taken from the services library
// after a "rules gdf" run, and printed as a stable text by "zvanalyze flow".
#include "repository/Records.h"

#include <string>

// The rules mode that writes the flow database; its records go under the
// owner "SOURCE:gdf".
inline constexpr const char* kFlowMode = "gdf";

// The flow tables of the run, with a label for every node they name (the
// tables start empty again).
FlowRecords TakeFlowRecords();

// The text of one source's flow database: its constructs, relations and
// external relations, or only table `table` (0, 1 or 5; -1 for all).
std::string FlowText(const std::string& source, const FlowRecords& flow, int table);
