#include "baselib/NodeCopier.h"

#include "baselib/Check.h"
#include "baselib/LockUnlessAlone.h"
#include "baselib/ObjectStore.h"
#include "baselib/PointerMap.h"

#include <mutex>
#include <utility>

// ---------------------------------------------------------------------------
// RefFixList

RefFixList::~RefFixList() {
    while (Block* b = first_) {
        first_ = b->next;
        delete b;
    }
}

void RefFixList::Add(NodeRef** slot) {
    ++index_;
    if (index_ % kBlockSize == 0) {
        if (index_ == slots_) {
            auto* block = new Block;
            block->prev = current_;
            if (current_) {
                block->next = current_->next;
                current_->next = block;
            } else {
                first_ = block;
            }
            current_ = block;
            slots_ += kBlockSize;
        } else {
            // Wound back earlier: the next block is already there.
            current_ = current_ ? current_->next : first_;
        }
    }
    current_->items[index_ % kBlockSize] = slot;
}

void RefFixList::Rewind() {
    index_ = -1;
    current_ = nullptr;
}

// ---------------------------------------------------------------------------
// NodeCopier

struct NodeCopier::Impl {
    PointerMap<NodeRef*> map;  // source node -> slot holding its copy
    RefFixList fixes;
};

namespace {

// Past this many slots the map's room goes back to the heap: clearing it
// for every later copier would cost more than the allocation it saves.
constexpr std::size_t kKeptMapRoom = 256;

}  // namespace

// A copy is often a few nodes (an attribute set, a LIKE's members), made
// many times a source: the copier's map and fix list go to the next copier
// rather than back to the heap. One set for the process (a copier on another
// thread, or one made during a copy, makes its own); never destroyed, as a
// copier may go during the process's exit.
std::unique_ptr<NodeCopier::Impl> NodeCopier::TradeKept(std::unique_ptr<Impl> given) {
    static auto* mutex = new std::mutex;
    static auto* kept = new std::unique_ptr<Impl>;
    const auto lock = LockUnlessAlone(*mutex);
    if (!given) return std::move(*kept);
    if (!*kept) *kept = std::move(given);
    return given;
}

NodeCopier::NodeCopier() : impl_(TradeKept(nullptr)) {
    if (!impl_) impl_ = std::make_unique<Impl>();
}

NodeCopier::~NodeCopier() {
    if (impl_->map.Room() > kKeptMapRoom) return;
    impl_->map.Clear();
    impl_->fixes.Rewind();
    TradeKept(std::move(impl_));
}

RefFixList& NodeCopier::Fixes() { return impl_->fixes; }

NodeRef* NodeCopier::Find(const CNode* source) const {
    NodeRef* const* holder = impl_->map.Find(source);
    return holder ? *holder : nullptr;
}

void NodeCopier::Record(const CNode* source, NodeRef* holder) {
    if (source) impl_->map.Insert(source, holder);
}

CNode* NodeCopier::Copy(CNode* node, bool /*deep*/, Filter filter, void* data) {
    const bool outermost = depth_ == 0;
    if (outermost) {
        filter_ = filter;
        data_ = data;
    }
    if (!node || (filter_ && !filter_(node, data_))) return nullptr;
    // Bounded like the store: a tree deeper than it accepts (which the
    // parser never builds) is reported, not followed to the end of the stack.
    if (depth_ >= ObjectStore::kDefaultMaxDepth) {
        if (!DoDebug()) _Zv_ASSERT("baselib\\NodeCopier", __LINE__);
        return nullptr;
    }

    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(depth_);
    CNode* copy = node->Copy(this);
    if (outermost) {
        // The root's copy is held by no son slot of the copy: give it one, so
        // that links to the root lead to the copy.
        if (!Find(node)) Record(node, new NodeRef(copy));
        Remap();
    }
    return copy;
}

CNode* NodeCopier::CopySon(CNode* owner, NodeRef& slot, CNode* sourceSon) {
    if (owner) owner->AppendSon(slot);
    if (!sourceSon) return nullptr;
    if (NodeRef* holder = Find(sourceSon)) return holder->Get();
    CNode* copy = Copy(sourceSon, false);
    // Recorded after the subtree, like every son below it.
    Record(sourceSon, &slot);
    return copy;
}

void NodeCopier::CopyLink(NodeRef*& link, NodeRef* sourceLink) {
    link = sourceLink;
    impl_->fixes.Add(&link);
}

void NodeCopier::CopyLinkList(NodeRefPList*& list, NodeRefPList* sourceList) {
    if (!sourceList) {
        delete list;
        list = nullptr;
        return;
    }
    if (list)
        list->Reset();
    else
        list = new NodeRefPList;
    for (NodeRefPEntry* e = sourceList->First(); e; e = e->Next()) impl_->fixes.Add(&list->AddToTail(e->GetItem())->GetItem());
}

void NodeCopier::Remap() {
    impl_->fixes.ForEach([this](NodeRef** slot) {
        NodeRef* link = *slot;
        if (!link || !link->Get()) return;
        if (NodeRef* holder = Find(link->Get())) *slot = holder;
    });
    impl_->fixes.Rewind();
}
