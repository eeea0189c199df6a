#pragma once
// BindERD: describes one parsed PL/I program in the entity-relationship store
// (source and include members with their line counts, programs, entries,
// metrics, calls, decisions and data ports).
#include "PLIBind/Export.h"

class CNode;

extern "C" {
// `program` must be a CpliProgram: it is returned, else null and nothing is
// written. `text` becomes the "Source" attribute of the PROGRAM entities.
PLIBIND_API CNode* BindERD(CNode* program, const char* text);
}
