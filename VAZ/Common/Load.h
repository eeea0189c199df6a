#pragma once
// The library's load: when libVAZ.so is loaded, an ELF constructor registers
// the persistent classes, makes PLICfg and the variable pool, and installs the
// entry points into the services library and the SQL model. Everything the
// steps need is built on first use, so static-initialisation order never
// matters.
#include "VAZ/Common/Export.h"

class VarPool;

// The library's variable pool "PLIVarPool"; null before the load.
extern VAZ_API VarPool* PLIVarPool;

// Runs the load steps once; later calls do nothing.
VAZ_API void LoadVAZ();

// The start of a new program's analysis (the parse driver calls it before the
// preprocessor runs): the per-program state keyed by node address (generated
// names, cross-reference ids, analysis-state maps, macro environment flags) is
// forgotten.
VAZ_API void ResetProgramState();
