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
#include "pliflow/Export.h"

#include <vector>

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
