#pragma once
// Specialization: a program narrowed to a domain. A description names
// variables (by source position) and the values each may take; constant
// propagation carries them through the program, decided branches are
// pruned, unreachable statements and (when asked) uncalled internal
// procedures removed, and the narrowed program is regenerated with its
// entries suffixed, a header naming the values, and a SLICE entity.
#include "PLIRules/Export.h"
#include "baselib/String.h"

class CpliProgram;

// The program (changed), or null when the description cannot be read
// (message 19202). The description's name is relative to the project and
// confined to it.
PLIRULES_API CpliProgram* Specialize(CpliProgram* program, const String& description);
