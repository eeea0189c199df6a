#pragma once
// The rules library's entries.
#include "PLIRules/Export.h"
// The structure and parameter queries the rules share with the repository export.
#include "PliFlow/StructQueries.h"
#include "baselib/String.h"

class CNode;
class CpliProgram;

extern "C" {
// Runs the configured SliceType on `program` ("Gen" and "Comp" restore the
// saved tree TreeFileName first). Returns the program to use after the run;
// null when the saved tree cannot be restored (message 19201).
PLIRULES_API CpliProgram* PliRules(CpliProgram* program, const char16_t* description);
// Marks the internal procedures that no call chain from their outermost
// procedure reaches and keeps the dead-code list.
PLIRULES_API CpliProgram* LocalDeadCode(CpliProgram* program);
// Counts, per outermost procedure, the statements, data declarations and
// source lines of the dead internal procedures LocalDeadCode found (in total
// and in include files) as attributes of its Program entity, and gives the
// cross-reference attribute Dead to what it counts. Returns `program`.
PLIRULES_API CpliProgram* DeadCodeStatistics(CpliProgram* program);
}

// The dead-code list: outermost procedure names with dead internal ones.
PLIRULES_API bool IsListedDead(const String& name);
PLIRULES_API String GetProcedureEntryName(const CNode* procedure);

