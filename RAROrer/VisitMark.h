#pragma once
// The visit mark of the passes: the PL/I node, expression and type roots each
// carry one transient byte; a walk treats a node whose mark holds its own
// pass value as visited.
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"

#include <array>
#include <atomic>
#include <cstdint>

enum PassMark : int {
    kUnvisited = 0,
    kIdentified = 1,  // written by name resolution
    kTyped = 2,       // written by typing
};

namespace visit_detail {

enum class Root : std::uint8_t { Unknown, Node, Expr, Type, None };

inline Root RootOf(CNode* node) {
    if (NodeIf<CpliNode>(node)) return Root::Node;
    if (NodeIf<CpliExpr>(node)) return Root::Expr;
    return NodeIf<CpliType>(node) ? Root::Type : Root::None;
}

}  // namespace visit_detail

// The mark of a node of one of the three roots; null for any other node
// (sequences, nodes of the embedded languages), which are walked every time.
// Which root a class of the PL/I family derives from is learnt per class from
// its first node; the class is the node's class number, so a node costs no
// virtual call here (one, for a node copied as a value, which has none).
inline std::uint8_t* VisitMarkOf(CNode* node) {
    using visit_detail::Root;
    if (!node) return nullptr;
    const unsigned number = node->ClassNumber();
    const unsigned local = number ? number - 1 : unsigned(node->Mark() - CpliNode::iFamily);
    if (local >= unsigned(kNodeClassCount)) return nullptr;
    static std::array<std::atomic<Root>, kNodeClassCount> roots{};
    Root root = roots[local].load(std::memory_order_relaxed);
    if (root == Root::Unknown) {
        root = visit_detail::RootOf(node);
        roots[local].store(root, std::memory_order_relaxed);
    }
    switch (root) {
        case Root::Node: return &NodeAs<CpliNode>(node)->VisitMark;
        case Root::Expr: return &NodeAs<CpliExpr>(node)->VisitMark;
        case Root::Type: return &NodeAs<CpliType>(node)->VisitMark;
        default: return nullptr;
    }
}

// True for a node of the PL/I family.
inline bool IsPliNode(const CNode* node) { return node && node->Family() == CpliNode::iFamily; }

// The walk of a son chain shared by the passes: each node is stored as the
// current node, marked with the pass's value (a node already marked ends the
// chain), handed to `step` when it is a PL/I node, and then its own sons
// (of the node the reference holds after the step) are walked by `walk`.
// Every class of the PL/I family derives from one of the three roots, so a
// node has a visit mark exactly when it is a PL/I node.
inline void WalkSonChain(NodeRef* first, int pass, void (*step)(NodeRef*), void (*walk)(NodeRef*)) {
    for (NodeRef* ref = first; ref; ref = ref->Next()) {
        CNode* node = ref->Get();
        if (!node) continue;
        __currentNode = node;
        if (std::uint8_t* mark = VisitMarkOf(node)) {
            if (*mark == pass) return;
            *mark = std::uint8_t(pass);
            step(ref);
        }
        if (CNode* now = ref->Get()) walk(now->FirstSon());
    }
}
