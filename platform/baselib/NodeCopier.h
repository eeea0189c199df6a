#pragma once
// Deep copy of node trees.
//
// One NodeCopier serves one copy operation: the caller asks it for the copy of
// a root, takes the result and drops the copier. Each class's Assign fills its
// new node member by member:
//   sons       copier->CopySon(this, slot, source->slot.Get()), then the
//              class's (checked) setter stores the result in `slot`;
//   links      copier->CopyLink(link, source->link);
//   link lists copier->CopyLinkList(list, source->list);
// A son met twice is copied once (the copy map records, per source node, the
// slot in the copy that holds its copy). Links are recorded and re-mapped when
// the outermost Copy returns: a link whose target node was copied then leads
// to the slot holding the copy. The root is recorded as well, so links to the
// root inside the copy lead to the copy.
#include "baselib/Export.h"
#include "baselib/Node.h"

#include <memory>

// Link slots of the copy to re-map after the copy, in blocks of 32 that stay
// linked and are reused after a Rewind.
class BASELIB_API RefFixList {
public:
    static constexpr int kBlockSize = 32;

    RefFixList() = default;
    ~RefFixList();
    RefFixList(const RefFixList&) = delete;
    RefFixList& operator=(const RefFixList&) = delete;

    void Add(NodeRef** slot);
    int Count() const { return index_ + 1; }
    int Capacity() const { return slots_; }
    // Calls f(slot) for each slot added since the last Rewind, in order.
    template <class F>
    void ForEach(F&& f) const {
        int i = 0;
        for (Block* b = first_; b && i <= index_; b = b->next)
            for (int k = 0; k < kBlockSize && i <= index_; ++k, ++i) f(b->items[k]);
    }
    // Empties the list; its blocks stay for reuse.
    void Rewind();

private:
    struct Block {
        NodeRef** items[kBlockSize];
        Block* next = nullptr;
        Block* prev = nullptr;
    };
    int index_ = -1;   // last stored element
    int slots_ = 0;    // element slots allocated
    Block* current_ = nullptr;
    Block* first_ = nullptr;
};

class BASELIB_API NodeCopier {
public:
    using Filter = bool (*)(CNode*, void*);

    NodeCopier();
    virtual ~NodeCopier();
    NodeCopier(const NodeCopier&) = delete;
    NodeCopier& operator=(const NodeCopier&) = delete;

    // The copy of `node` and everything it owns (null for null). The outermost
    // call starts the operation: it takes the filter (a node it rejects is not
    // copied: its copy is null), records the root and re-maps the links when it
    // returns. `deep` is the callers' flag; every copy is deep.
    virtual CNode* Copy(CNode* node, bool deep = true, Filter filter = nullptr, void* data = nullptr);

    // Son rule: appends `slot` to `owner`'s son chain (owner may be null for a
    // slot chained by the caller), gives the copy of `sourceSon` (shared with an
    // earlier holder when it was met before) and records it with `slot`. The
    // caller stores the result into `slot`.
    CNode* CopySon(CNode* owner, NodeRef& slot, CNode* sourceSon);
    // Link rule: takes the source's link and records it for re-mapping.
    void CopyLink(NodeRef*& link, NodeRef* sourceLink);
    // Link-list rule: an absent source list leaves no list (a list the copy
    // had is released); otherwise the list is (re)filled with the source's
    // links, each recorded for re-mapping.
    void CopyLinkList(NodeRefPList*& list, NodeRefPList* sourceList);

    // The copy map: source node -> slot holding its copy (null when not met).
    NodeRef* Find(const CNode* source) const;
    void Record(const CNode* source, NodeRef* holder);
    RefFixList& Fixes();

private:
    struct Impl;

    void Remap();
    // With `given`, keeps it for the next copier when none is kept yet;
    // without, takes the kept one (null when none is).
    static std::unique_ptr<Impl> TradeKept(std::unique_ptr<Impl> given);

    std::unique_ptr<Impl> impl_;
    int depth_ = 0;
    Filter filter_ = nullptr;
    void* data_ = nullptr;
};
