#pragma once
// Post-dominators and control dependence of a control-flow graph given as
// successor lists (a unit's own graph of ControlFlow.h, or a graph a test
// builds by hand).
//
// Post-dominators are computed on the reversed graph from a virtual exit
// that every vertex without successors leads to (the iterative algorithm of
// Cooper, Harvey and Kennedy over a reverse post-order made with an explicit
// stack): memory grows with the vertices and arcs, never with their square.
// A vertex that reaches no exit (an endless loop) is taken to lead to the
// exit itself.
//
// A vertex v depends on the arc a -> b when v post-dominates b and does not
// strictly post-dominate a: v runs exactly when control takes that arc. The
// dependences of an arc are the vertices on the post-dominator tree from b
// up to, not including, a's immediate post-dominator. An arc from a vertex
// to itself gives none.
#include "PliFlow/Export.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CNode;
class ProgCFGBuilder;

struct ControlDependence {
    int dependent;  // the vertex that runs or not
    int branch;     // the vertex whose choice decides it
    int arc;        // the index of the arc in the branch's successor list
};

struct PostDominators {
    // Each vertex's immediate post-dominator; `exit` (the vertex count) for
    // a vertex that only the exit post-dominates.
    std::vector<int> immediate;
    int exit = 0;
};

PLIFLOW_API PostDominators ComputePostDominators(const std::vector<std::vector<int>>& successors);

// The control dependences of the graph, by branch vertex, then arc, then
// from the arc's target upwards. False when there would be more than
// `limit` of them: `found` then holds the first `limit`.
PLIFLOW_API bool ComputeControlDependences(const std::vector<std::vector<int>>& successors, long limit,
                                           std::vector<ControlDependence>& found);

// A control dependence in the program graph's vertex numbers (ControlFlow.h):
// `dependent` runs or not by the arc from `branch` to `target`.
struct ProgControlDep {
    int dependent;
    int branch;
    int target;
};

// The control dependences of a program, per unit and for the whole program.
// A unit's own come from its own graph (a call returns straight to the
// statements after it). The whole program adds the interprocedural ones: a
// statement that runs whenever its unit runs depends on what each call into
// the unit depends on, and a call that runs whenever its own unit runs
// passes on what the calls into that unit depend on (to a fixed point over
// the calls, recursion included, with a work list).
class PLIFLOW_API ProgControlDepInfo {
public:
    // The graph must be built and outlive this object.
    explicit ProgControlDepInfo(const ProgCFGBuilder& builder);
    ~ProgControlDepInfo();
    ProgControlDepInfo(const ProgControlDepInfo&) = delete;
    ProgControlDepInfo& operator=(const ProgControlDepInfo&) = delete;

    // Computes the dependences; false when the work passes `limit` (the
    // dependences, the arcs held per unit and the steps of the walks
    // together): the tables then hold what was found before (the units' own
    // come first).
    bool Calculate(long limit);

    // A unit's own dependences, by branch, then arc, then from the arc's
    // target upwards; empty for a node that is not a unit.
    std::span<const ProgControlDep> OfUnit(const CNode* unit) const;
    // Every unit's own dependences in unit order, then the interprocedural
    // ones by callee unit.
    std::span<const ProgControlDep> WholeProgram() const { return all_; }
    // The interprocedural ones alone.
    std::span<const ProgControlDep> Interprocedural() const;

private:
    bool AddInterprocedural(long limit, const std::vector<char>& governed, const std::vector<int>& postDominator);
    bool AddEnteringDependences(long limit, const std::vector<char>& governed,
                                const std::vector<std::unordered_set<std::uint64_t>>& entering);

    const ProgCFGBuilder& builder_;
    std::vector<ProgControlDep> all_;
    std::unordered_map<const CNode*, std::pair<std::size_t, std::size_t>> unitRanges_;  // first, count
    std::size_t firstInterprocedural_ = 0;
};
