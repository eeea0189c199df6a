#pragma once
// Dead code across the programs of a workspace: which programs no call chain
// from a main program reaches, and which programs must be written again
// because of that. The graph steps are plain functions of the call graph so
// that they can be checked without a repository.
#include "PLIRules/Export.h"
#include "PLIRules/Util/NameSet.h"

#include <functional>
#include <vector>

// The programs a program calls (fetched on first use and kept).
using CalleesOf = std::function<const NameSet&(const String& program)>;

// The roots and every program they reach through calls, mutual recursion
// included.
PLIRULES_API NameSet ReachablePrograms(const std::vector<String>& roots, const CalleesOf& callees);

// The call graph of the project programs as the affected-program rule sees it.
struct ProjectCallGraph {
    std::vector<String> programs;                 // the project programs
    NameSet reachable;                            // ReachablePrograms of the roots
    CalleesOf callees;
    std::function<bool(const String&)> listedDead;  // dead internal procedures found by local dead code
    std::function<String(const String&)> sourceOf;  // programs of one source share it
};

// The reachable programs that must be regenerated: those with dead internal
// procedures, those whose source also defines an unreachable program, every
// program that shares a source with an affected one and every program that
// calls an affected one, to the fixpoint.
PLIRULES_API NameSet AffectedPrograms(const ProjectCallGraph& graph);

extern "C" {
// Regenerates every saved model of the workspace that dead code touches,
// without the procedures of unreachable programs; announces each in the
// container list and as a SLICE entity. Always 1.
PLIRULES_API int GlobalDeadCode();
}
