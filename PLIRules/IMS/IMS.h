#pragma once
// The IMS analysis of a program's DL/I calls. The main procedure's
// parameters are given their values first: the PCBs of the PSBs that the
// setting PSB names ("A,B", looked up in the project's PSB folder, the
// setting PSBFolder, "PSB" by default), or else the values stored for them
// in the port values: its own table's "IN" records, and those its callers'
// runs stored for its entry. Then every call's argument values where the call runs
// go to the port values (flow table 6), DL/I calls in code that never runs
// are reported (19550), and each DL/I call that moves database data becomes
// a port of its I/O area in the external relations (flow table 5).
#include "PLIRules/Export.h"
#include "imslib/IMSCalls.h"
#include "servicelib/GdfDB.h"

#include <vector>

class CpliProgram;

extern "C" {
// The program must be restored, analysed by PliFlow and current, with the
// flow maps made (PrepareGDFMaps). Returns `program`.
PLIRULES_API CpliProgram* IMS(CpliProgram* program);
}

// The ports of the DL/I calls: one record of table 5 per memory location of
// each variable a port moves, at the port's call.
PLIRULES_API void GenIMSPorts(const std::vector<CPort>& ports);

// The "IN" values that other programs' runs stored for this program's entry
// (their calls of it, by argument index), for the next IMS run only: with no
// PSB set, they give the main procedure's parameters their values.
PLIRULES_API void SetEntryValuesFromCallers(std::vector<gdf::PortValue> values);
