#pragma once
// The rules library's entries.
#include "PLIRules/Export.h"
#include "baselib/String.h"

#include <vector>

class CNode;
class CpliProgram;
class CpliStructureConstructor;
class CSequence;
class CpliDeclare;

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

// Structure and parameter queries of the repository export.
PLIRULES_API void GatherStructLeafsAndSubstucts(CpliStructureConstructor* structure, CSequence* out,
                                                CpliDeclare* head);
PLIRULES_API bool IsSameStructField(CNode* first, CNode* second);
// The members of a structure, every level in declaration order, after
// `head` (the structure's declaration, first in the list).
PLIRULES_API std::vector<CpliDeclare*> StructMembers(CpliDeclare* head);
PLIRULES_API bool IsByValue(CpliDeclare* entry, long position);
