#pragma once
// The parse entry and its pipeline: parse, implicit declarations, the
// semantic passes (name resolution, typing) and the repository outcome.
#include "PliParse/Export.h"
#include "baselib/String.h"

class CpliProgram;
class SourcePool;

// The semantic passes and the repository binding run after a parse; the
// libraries that provide them install them here. A pass not installed is
// not run (and its start line not printed).
struct SemanticPasses {
    CpliProgram* (*identification)(CpliProgram*) = nullptr;
    CpliProgram* (*typesCast)(CpliProgram*) = nullptr;
    void (*bindErd)(CpliProgram*, const String& name) = nullptr;
};
// Returns the passes installed before.
PLIPARSE_API SemanticPasses SetSemanticPasses(const SemanticPasses& passes);

// Parses the source named by `args` (a source name with "-name=value"
// options) into a new program; the program keeps what was built when the
// parse ends early ("Syntax errors").
PLIPARSE_API CpliProgram* ParseDriver(const String& args);
// Prints the internal-error line and raises 5955 (critical) at the node
// being worked on.
PLIPARSE_API void ReportInternalError();
// Copies the extent of every include of the pool (and its sub-pools) into
// the file table.
PLIPARSE_API void FillFileTable(const SourcePool* pool);

extern "C" {
// Parses one program and runs the pipeline; the program node is the caller's.
PLIPARSE_API CpliProgram* PliParse(int unused, const char* args);
// The program's parse status (0 undefined, 1 good, 2 bad, 3 relaxed) for
// hosts that do not link the model library; 0 for null.
PLIPARSE_API int ProgramParseStatus(const CpliProgram* program);
}
