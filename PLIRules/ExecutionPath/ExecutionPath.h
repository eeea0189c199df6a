#pragma once
// The execution-path export: the arcs of every procedure's control flow
// (flow table 2, with an "ArcId" cross-reference attribute on each arc's
// target) and the control dependences of its statements (table 4). The host
// restores and analyses the program, makes its cross-reference ids current
// and calls ExportExecutionPath, which calls ExportInProcExecutionPath for
// each unit of the graph.
#include "PLIRules/Export.h"
#include "PliFlow/ControlFlow.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

class CNode;
class CpliProgram;

extern "C" {
// Builds the program's control-flow graph, writes tables 2 and 4 and adds
// the "VAZ" entity of the source with ControlFlow. Prints the vertex count
// and the number of dependences. Returns `program`.
PLIRULES_API CpliProgram* ExportExecutionPath(CpliProgram* program);
}

// Writes the arcs of table 2.
class PLIRULES_API CFTableExport {
public:
    void Add(int kind, const CFGNode& source, const CFGNode& target);
};

// The arcs of one unit's own graph (a procedure or an ON-unit: the vertex's
// statement) into table 2, each target getting "ArcId" = its source's id.
PLIRULES_API void ExportInProcExecutionPath(const ProgCFGBuilder& builder, const CFGNode& unit, CFTableExport& table);

// The control-flow kind of an arc out of `source` (gdf::FlowKind), given how
// many arcs leave it.
PLIRULES_API int ControlFlowKind(const CNode* source, std::size_t outArcs);

// Writes control dependences once per dependent statement and key (the
// condition, else the branch): a statement that a later phase rewrote stands
// for its source form, a WHEN clause's choice is its SELECT's.
class PLIRULES_API ControlDepWriter {
public:
    bool Write(CNode* dependent, CNode* branch, CNode* condition);
    long Written() const { return written_; }

private:
    std::unordered_map<const CNode*, std::unordered_set<const CNode*>> keys_;
    long written_ = 0;
};
