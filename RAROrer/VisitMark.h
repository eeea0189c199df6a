#pragma once
// The visit mark of the passes: the PL/I node, expression and type roots each
// carry one transient byte; a walk treats a node whose mark holds its own
// pass value as visited.
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"

#include <cstdint>

enum PassMark : int {
    kUnvisited = 0,
    kIdentified = 1,  // written by name resolution
    kTyped = 2,       // written by typing
};

// The mark of a node of one of the three roots; null for any other node
// (sequences, nodes of the embedded languages), which are walked every time.
inline std::uint8_t* VisitMarkOf(CNode* node) {
    if (auto* n = NodeIf<CpliNode>(node)) return &n->VisitMark;
    if (auto* e = NodeIf<CpliExpr>(node)) return &e->VisitMark;
    if (auto* t = NodeIf<CpliType>(node)) return &t->VisitMark;
    return nullptr;
}

// True for a node of the PL/I family.
inline bool IsPliNode(const CNode* node) { return node && node->Family() == CpliNode::iFamily; }

// The walk of a son chain shared by the passes: each node is stored as the
// current node, marked with the pass's value (a node already marked ends the
// chain), handed to `step` when it is a PL/I node, and then its own sons
// (of the node the reference holds after the step) are walked by `walk`.
inline void WalkSonChain(NodeRef* first, int pass, void (*step)(NodeRef*), void (*walk)(NodeRef*)) {
    for (NodeRef* ref = first; ref; ref = ref->Next()) {
        CNode* node = ref->Get();
        if (!node) continue;
        __currentNode = node;
        if (std::uint8_t* mark = VisitMarkOf(node)) {
            if (*mark == pass) return;
            *mark = std::uint8_t(pass);
        }
        if (IsPliNode(node)) step(ref);
        if (CNode* now = ref->Get()) walk(now->FirstSon());
    }
}
