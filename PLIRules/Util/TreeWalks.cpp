/*
 * Recursive walks and emptiness tests over a tree whose nodes keep their sons in a chain of slots,
 * where a slot may hold no node. VisitNodesPostOrder and VisitRefsPreOrder use IsEmptyNode to stay
 * out of empty subtrees, while VisitRefsPostOrder skips only slots without a node. The visitors
 * read the next slot after the callback has returned, so a callback must leave the current slot
 * linked in its chain.
 */
#include "PLIRules/Util/TreeWalks.h"

#include "VAZ/Nodes/Nodes.h"

namespace {

constexpr unsigned kEmptyFlag = 1u << 24;
constexpr int kEmptyKind = 3;  // CEmpty, after CNode::iFamily

// Pairs the son chains of two nodes entry by entry, depth first, until the
// shorter ends; the partner of `wanted`, or null.
CNode* FindPartner(CNode* own, CNode* other, CNode* wanted) {
    NodeRef* a = own ? own->FirstSon() : nullptr;
    NodeRef* b = other ? other->FirstSon() : nullptr;
    // Pairing is by position alone: with sons X, Y here and P, Q there, Y yields Q whatever their
    // kinds.
    for (; a && b; a = a->Next(), b = b->Next()) {
        if (a->Get() == wanted) return b->Get();
        if (CNode* found = FindPartner(a->Get(), b->Get(), wanted)) return found;
    }
    return nullptr;
}

}  // namespace

bool IsEmptyNode(CNode* node) {
    if (!node) return true;
    if (node->GetAttributes() & kEmptyFlag) return true;
    if (node->Mark() == CNode::iFamily + kEmptyKind) return true;
    auto* sequence = dynamic_cast<CSequence*>(node);
    if (!sequence) return false;
    // Looks one level deep: a sequence whose only entry is another empty sequence counts as
    // filled.
    for (NodeRef* entry = sequence->First(); entry; entry = entry->Next())
        if (entry->Get()) return false;
    return true;
}

bool IsEmptyRef(NodeRef* ref) { return !ref || IsEmptyNode(ref->Get()); }

CSequence* CollectByKind(CNode* node, int mark) {
    auto* found = new CSequence();
    if (!node) return found;
    if (node->IsKindOf(mark)) found->AddNext(node);
    // A son without a match still adds its own sequence, so entries in the result do not prove a
    // find.
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (son->Get()) found->AddNext(CollectByKind(son->Get(), mark));
    return found;
}

NodeRef* PreviousRef(CSequence* sequence, CNode* node) {
    if (!sequence) return nullptr;
    NodeRef* previous = nullptr;
    for (NodeRef* entry = sequence->First(); entry; entry = entry->Next()) {
        if (!entry->Get()) continue;
        if (entry->Get() == node) return previous;
        previous = entry;
    }
    return nullptr;
}

void VisitNodesPostOrder(CNode* node, const std::function<void(CNode*)>& visit) {
    if (node) {
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (!IsEmptyRef(son)) VisitNodesPostOrder(son->Get(), visit);
    }
    visit(node);
}

void VisitRefsPostOrder(NodeRef* ref, const std::function<void(NodeRef*)>& visit) {
    if (!ref || !ref->Get()) return;
    for (NodeRef* son = ref->Get()->FirstSon(); son; son = son->Next()) VisitRefsPostOrder(son, visit);
    visit(ref);
}

void VisitRefsPreOrder(NodeRef* ref, const std::function<bool(NodeRef*)>& visit) {
    // Emptiness is tested after the callback, so the walk descends into whatever the callback has
    // left in the slot.
    if (!visit(ref) || IsEmptyRef(ref)) return;
    for (NodeRef* son = ref->Get()->FirstSon(); son; son = son->Next()) VisitRefsPreOrder(son, visit);
}

CNode* FindInDoProsynthesis(CNode* group, CNode* node) {
    auto* loop = NodeIf<CpliDo>(group);
    if (!loop || !node) return nullptr;
    auto* prosynthesis = NodeIf<CpliDoProsynthesis>(loop->GetProsynthesis());
    CSequence* written = prosynthesis ? prosynthesis->GetBody() : nullptr;
    CSequence* own = loop->GetBody();
    if (!written || !own) return nullptr;
    // The body is not among its own sons, so FindPartner would not find it.
    if (node == own) return written;
    return FindPartner(own, written, node);
}
