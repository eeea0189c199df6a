#pragma once
// Impact analysis: which definitions of a memory place reach which uses
// (flow table 3, type 0), and, with the ExportControlDep setting, which
// definitions run under which conditions (types 1 and up). The host
// restores and analyses the program with its cross-reference ids current.
#include "PLIRules/Export.h"

class CNode;
class DynaCallInfo;

extern "C" {
// Returns `node`; a node that is not a program is left alone.
PLIRULES_API CNode* ImpactAnalysis(CNode* node);
}

// Fills `calls` with the targets the analysed program's resolved decisions
// give their calls (a value no constant names as a call without a known
// target); false when the program records no decisions.
PLIRULES_API bool CollectDynamicCalls(DynaCallInfo* calls);
