#pragma once
// The entries of the semantic passes the parse driver runs after a parse,
// and the frame they share.
#include "RAROrer/Export.h"

class CpliProgram;
class NodeRef;

// Name resolution: binds every name of the program's tree in place and
// returns the program.
RARORER_API CpliProgram* RunIdentification(CpliProgram* program);

// Typing: gives every expression of the program its type and makes implicit
// conversions explicit; returns the program.
RARORER_API CpliProgram* RunTypesCast(CpliProgram* program);

// The frame of a pass: makes the program current, drops the state a previous
// program left, walks the program's son chain and ends quietly when a step
// throws RodaException (its message is in the error table). The stacks the
// walk pushes are scoped, so they are balanced however the walk ends.
using PassWalk = void (*)(NodeRef* first);
RARORER_API CpliProgram* RunPassFrame(CpliProgram* program, PassWalk walk);

// Drops the process-wide state of the passes (per-block indexes, match
// records, the context stack); each pass starts with it.
RARORER_API void ResetPassState();
