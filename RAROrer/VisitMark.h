#pragma once
// The visit mark of the passes: the PL/I node, expression and type roots each
// carry one transient integer; a walk treats a node whose mark holds its own
// pass value as visited.
#include "VAZ/Nodes/Nodes.h"

enum PassMark : int {
    kUnvisited = 0,
    kIdentified = 1,  // written by name resolution
    kTyped = 2,       // written by typing
};

// The mark of a node of one of the three roots; null for any other node
// (sequences, nodes of the embedded languages), which are walked every time.
inline int* VisitMarkOf(CNode* node) {
    if (auto* n = NodeIf<CpliNode>(node)) return &n->VisitMark;
    if (auto* e = NodeIf<CpliExpr>(node)) return &e->VisitMark;
    if (auto* t = NodeIf<CpliType>(node)) return &t->VisitMark;
    return nullptr;
}

// True for a node of the PL/I family.
inline bool IsPliNode(const CNode* node) { return node && node->Family() == CpliNode::iFamily; }
