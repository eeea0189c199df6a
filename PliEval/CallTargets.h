#pragma once
// Where a call of an entry constant goes: to an internal procedure of the
// program, or out of it to another program (an entry outside this source,
// or an outermost procedure of it: a source may hold several programs).
#include "PliEval/Export.h"
#include "baselib/String.h"

class CpliCall;
class CpliControlDeclare;

PLIEVAL_API bool ReachesAnotherProgram(const CpliControlDeclare* entry);

// The name, upper-cased, of the program a call reaches; empty when the call
// stays in the program, goes through an entry variable or is a builtin.
PLIEVAL_API String ProgramReachedBy(const CpliCall* call);
