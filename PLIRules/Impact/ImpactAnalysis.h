#pragma once
// Impact analysis: which definitions of a memory place reach which uses
// (flow table 3, type 0), and, with the ExportControlDep setting, which
// definitions run under which conditions (types 1 and up). The host
// restores and analyses the program with its cross-reference ids current.
#include "PLIRules/Export.h"

class CNode;

extern "C" {
// Returns `node`; a node that is not a program is left alone.
PLIRULES_API CNode* ImpactAnalysis(CNode* node);
}
