#pragma once
// The flow export's entries: the host calls PrepareExternalStorage, then
// GDF, with the program restored, analysed and current, and the
// cross-reference export's records of the program in the collector.
#include "PLIRules/Export.h"

class CNode;
class CpliProgram;

extern "C" {
// Writes the program's constructs (table 0), data relations (table 1) and
// external relations (table 5) into the flow database and adds the "VAZ"
// entity of the source with DataRelations and DataView. Returns `program`.
PLIRULES_API CpliProgram* GDF(CpliProgram* program);
// Makes the current flow maps, with the storage layout and alias answers of
// the data-flow layer. Returns `program`.
PLIRULES_API CpliProgram* PrepareGDFMaps(CpliProgram* program);
// Releases the current flow maps and the storage layout they point into
// (after a run that made them with PrepareGDFMaps and does not go on to GDF).
PLIRULES_API void ReleaseGDFMaps();
// Gives every declaration its Offset and Size in the linear storage model
// and, for each pointer that never receives an address, a storage area to
// point at; rebuilds entry parameter lists with the pseudo parameters of
// pointer parameters. Returns `program`.
PLIRULES_API CpliProgram* PrepareExternalStorage(CpliProgram* program);
}

// The relations pass over a subtree.
PLIRULES_API void GenPliRelationships(CNode* node);
// The constructions pass over a subtree.
PLIRULES_API void WriteConstructions(CNode* node);
