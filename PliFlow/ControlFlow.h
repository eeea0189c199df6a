#pragma once
// The PL/I data-flow layer, second tier: the interprocedural statement
// control-flow graph of the program that PliFlow analysed last.
//
// Vertices, in tree order (a statement before the statements it holds):
// - one per statement of the flow (DECLARE and ENTRY statements included,
//   control passes over them): IF, DO (its loop test), SELECT, BEGIN, CALL,
//   GOTO, LEAVE, ITERATE, RETURN, STOP, ON, END, ...;
// - one per WHEN or OTHERWISE clause (the CpliWhen node);
// - one per procedure (the CpliProcedure node: the procedure's entry); its
//   END statement is the procedure's exit.
// Statement-less vertices are allowed by the interface (a null statement)
// but none are made today.
//
// Arcs, in the order each vertex's out-arcs are listed:
// - sequence: a statement to the next one of its body; nested procedures
//   are stepped over; a DO group's END to its loop test (iterative group)
//   or past the group;
// - IF to THEN, then to ELSE (or past the IF when there is none);
// - DO: the loop test to the first statement, then past the group (no exit
//   arc for DO FOREVER/LOOP);
// - SELECT to its first WHEN; a WHEN to its statement, then to the next
//   clause; the last WHEN of a SELECT without OTHERWISE has no "false" arc
//   (no clause chosen raises ERROR, whose normal return ends the program);
// - GOTO to the labelled statement (through a label variable: every
//   labelled statement of the enclosing procedures), LEAVE past its group,
//   ITERATE to its group's loop test (to its END for a non-iterative group),
//   RETURN to its procedure's END, STOP and EXIT nowhere;
// - internal calls: a CALL statement to the callee's procedure vertex (or
//   its secondary ENTRY statement) in place of its sequence arc, the
//   callee's END back to the statements after the CALL; a function
//   reference to an internal procedure likewise, its statement keeping its
//   own arcs as well (the reference may not be evaluated);
// - calls through a variable (an ENTRY variable) with targets recorded in
//   the DynaCallInfo the builder is given: into each internal target as an
//   internal call does, the CALL statement keeping its sequence arc when a
//   target is external or no constant names it;
// - an ON statement to the statement after it: the ON-unit is a separate
//   entry, never entered from the statement.
//
// Units: every procedure and every ON-unit has its own graph, made of the
// arcs between its own vertices (nested procedures and ON-units are other
// units), where a call returns straight to the statements after it. Its
// structurally unreachable statements are those its graph does not reach
// from its entries: the unit's first vertex, its secondary ENTRY
// statements and the targets of GOTOs from other units; an ON-unit counts
// for nothing in its parent's reachability.
//
// Building walks with explicit stacks and stops at PliFlowCfg.graphNodeLimit
// vertices with message 19231 and an empty graph.
#include "PliFlow/Export.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CNode;

struct CFGArc {
    int source;  // vertex numbers
    int target;
};

struct CFGNode {
    // A statement, a CpliWhen clause or a CpliProcedure; null for a
    // statement-less vertex.
    CNode* statement = nullptr;
    // The unit the vertex belongs to: a CpliProcedure, or the unit statement
    // of an ON (CpliOn::GetUnit()).
    CNode* unit = nullptr;
    // Arc numbers, in arc order: views into the graph's own lists, valid
    // while the graph lives (one list for all vertices, no block each).
    std::span<const int> outArcs;
    std::span<const int> inArcs;
};

// One unit's own graph: its arcs, in program arc order.
struct CFGraphType {
    CNode* unit = nullptr;
    std::vector<CFGArc> arcs;
    std::vector<int> vertices;          // its vertices, in program order
    std::vector<CNode*> unreachable;    // statements never reached, tree order
};

// The targets recorded for calls whose callee a variable names: a call node
// (CpliCall) with the entry constants it may reach, and whether it may reach
// a target no constant names.
class PLIFLOW_API DynaCallInfo {
public:
    // Forgets every call.
    void Init();
    void AddDynaCall(CNode* call, CNode* target);
    void AddNonconstCall(CNode* call);

    // The targets recorded for a call, in order, each once.
    std::span<CNode* const> Targets(const CNode* call) const;
    bool HasNonconstTarget(const CNode* call) const { return nonconst_.count(call) != 0; }

private:
    std::unordered_map<const CNode*, std::vector<CNode*>> targets_;
    std::unordered_set<const CNode*> nonconst_;
};

class PLIFLOW_API ProgCFGBuilder {
public:
    // `dynamicCalls`, when given, must outlive the building.
    explicit ProgCFGBuilder(CNode* program, const DynaCallInfo* dynamicCalls = nullptr);
    ~ProgCFGBuilder();
    ProgCFGBuilder(const ProgCFGBuilder&) = delete;
    ProgCFGBuilder& operator=(const ProgCFGBuilder&) = delete;

    // Builds the program graph (once; later calls keep it). False, with
    // message 19231 and an empty graph, when the program needs more than
    // PliFlowCfg.graphNodeLimit vertices.
    bool ConstructProgCFGraph();

    const std::vector<CFGNode>& Nodes() const;
    const std::vector<CFGArc>& Arcs() const;
    // The vertex of a statement, WHEN clause or procedure; -1 for none.
    int VertexOf(const CNode* statement) const;

    // The units in tree order: procedures and ON-unit statements.
    const std::vector<CNode*>& Units() const;
    // A unit's own graph; null for a node that is not a unit. The units'
    // graphs and unreachable sets are made at the first call of this or
    // GetUnreachable (once, also when threads ask together).
    const CFGraphType* GetInProcCFGraph(const CNode* unit) const;
    // The unit's statements that its graph never reaches (empty for a node
    // that is not a unit).
    std::span<CNode* const> GetUnreachable(const CNode* unit) const;

    // The statements control reaches next from `statement` in the program
    // graph, looking through END statements, WHEN clauses, procedure
    // vertices and statement-less vertices (each entered once): the
    // "nextStat" successors. In out-arc order, each once, without the
    // statement itself; empty for a node without a vertex.
    std::vector<CNode*> NextStatements(const CNode* statement) const;

    struct Graph;  // the built graph, private to the library

private:
    CNode* program_;
    const DynaCallInfo* dynamicCalls_;
    std::unique_ptr<Graph> graph_;
};

// The per-run data-flow information: owns the graph builder of the program
// PliFlow analysed last (or of the given one) and the dynamic call targets
// it builds with. Making one turns PliFlowCfg.dynamicCalls on when the
// program records decisions (whose resolved targets a caller may collect
// into GetDynaCallInfo() before building the graph).
class PLIFLOW_API ProgDFAInfo {
public:
    explicit ProgDFAInfo(CNode* program = nullptr);
    ~ProgDFAInfo();
    ProgDFAInfo(const ProgDFAInfo&) = delete;
    ProgDFAInfo& operator=(const ProgDFAInfo&) = delete;

    // Makes the builder and builds the graph; the builder stays owned here.
    ProgCFGBuilder* BuildProgCFG();
    // Frees the graph.
    void Reset();

    DynaCallInfo* GetDynaCallInfo() { return &dynamicCalls_; }

private:
    CNode* program_;
    DynaCallInfo dynamicCalls_;
    std::unique_ptr<ProgCFGBuilder> builder_;
};
