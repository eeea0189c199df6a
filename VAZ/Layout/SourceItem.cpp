/*
 * Keeps the source layout as nested runs of ids. ItemTree nodes are linked while the structure
 * grows; CreatePool then turns a sibling chain into an array, and the SourcePoolItem constructor
 * calls it again for the children, so the nesting is kept. FindID searches one such array and
 * leaves the descent into a sub-pool to its caller. Pools and items can also be streamed to a
 * store and dumped as indented text.
 */
#include "VAZ/Layout/SourceItem.h"

#include "VAZ/Layout/ProjectDump.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"

#include <utility>

namespace {
constexpr const char* kAssertPath = "VAZ\\Layout\\SourceItem";

void ReportNeutralStore(const ObjectStore& store, int line) {
    if (!store.IsStoring() && !store.IsRestoring() && !DoDebug()) _Zv_ASSERT(kAssertPath, line);
}

// A coordinate travels as three ints: file, line, column.
void StreamCoordinate(ObjectStore& store, FileCoordinate& fc) {
    int file = fc.File();
    int line = fc.Line();
    int column = fc.Column();
    // This statement writes the locals when storing and fills them when restoring, so the
    // coordinate is set back only in the second case.
    store << file << line << column;
    if (store.IsRestoring()) fc.Set(file, line, column);
}

}  // namespace

int ItemDescr::SerialTag = 0;
int IncludeDescr::SerialTag = 0;
int SourceItem::SerialTag = 0;
int SourcePoolItem::SerialTag = 0;
int SourcePool::SerialTag = 0;

// ---------------------------------------------------------------- ItemDescr

void ItemDescr::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    store << tag;
}

void ItemDescr::Dump(TextFile& out) const {
    switch (tag) {
    case tgSource:
    case tgSourceAlt: out.Print("SOURCE"); break;
    case tgInclude: out.Print("INCLUDE"); break;
    }
}

// ---------------------------------------------------------------- IncludeDescr

IncludeDescr* IncludeDescr::Predef(const String& name) {
    auto* descr = new IncludeDescr(name);
    descr->predefined = true;
    return descr;
}

void IncludeDescr::Serialize(ObjectStore& store) {
    ItemDescr::Serialize(store);
    int predefinedWord = predefined ? 1 : 0;
    store << name << file << predefinedWord << inMacro << viaParser;
    if (store.IsRestoring()) predefined = predefinedWord != 0;
    ReportNeutralStore(store, 179);
}

void IncludeDescr::Dump(TextFile& out) const {
    ItemDescr::Dump(out);
    out.Print(" %s %d", name, file);
    out.Print(predefined ? " PREDEFINED " : " ");
}

// ---------------------------------------------------------------- SourceItem

SourceItem::SourceItem() : descr(new ItemDescr) {}

SourceItem::SourceItem(const FileCoordinate& start) : descr(new ItemDescr), start(start) {}

void SourceItem::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    StreamMembers(store, false);
}

void SourceItem::StreamMembers(ObjectStore& store, bool ownsDescr) {
    // SourcePoolItem passes true, since its destructor deletes descr; a SourceItem streamed by
    // itself passes false.
    if (ownsDescr)
        store.Owned(descr);
    else
        store << descr;
    if (store.IsRestoring() && !descr) store.Fail("source item without descriptor");
    // Storing and restoring both run through these lines, so a changed order would make data
    // stored earlier unreadable.
    store << firstId << lastId;
    StreamCoordinate(store, start);
    StreamCoordinate(store, stop);
    int changedWord = changed ? 1 : 0;
    store << changedWord;
    if (store.IsRestoring()) changed = changedWord != 0;
}

void SourceItem::Dump(TextFile& out) const {
    if (descr) descr->Dump(out);
    out.Print(", (%d, %d), ", firstId, lastId);
    out.Print("<%d, %d, %d>, <%d, %d, %d>\n", start.File(), start.Line(), start.Column(), stop.File(),
              stop.Line(), stop.Column());
}

// ---------------------------------------------------------------- ItemTree

ItemTree::~ItemTree() {
    // The sibling chain is freed in a loop: a file may include thousands of
    // members, and recursion along the chain would grow the stack with them.
    ItemTree* sibling = std::exchange(next, nullptr);
    // Each sibling is cut from the chain before its delete, so its own destructor finds next null
    // and does not walk the rest.
    while (sibling) {
        ItemTree* following = std::exchange(sibling->next, nullptr);
        delete sibling;
        sibling = following;
    }
    // This delete does recurse, but only as deep as the nesting goes.
    delete child;
}

// Links node directly behind this one, ahead of siblings already there. The node must arrive
// without siblings: its next is overwritten, and a chain behind it would be lost.
ItemTree& ItemTree::Wide(ItemTree* node) {
    if (node->next && !DoDebug()) _Zv_ASSERT(kAssertPath, 278);
    node->next = next;
    next = node;
    return *this;
}

// Adding A, B and C in turn gives the chain A, C, B, because Wide inserts right behind the head.
ItemTree& ItemTree::Deep(ItemTree* node) {
    if (child)
        child->Wide(node);
    else
        child = node;
    return *this;
}

void ItemTree::Dump(TextFile& out, int indent) const {
    for (const ItemTree* node = this; node; node = node->next) {
        PrintIndent(out, indent);
        node->item.Dump(out);
        if (node->child) node->child->Dump(out, indent + 2);
    }
}

// ---------------------------------------------------------------- SourcePoolItem

SourcePoolItem::SourcePoolItem(const ItemTree* node)
    : item(node->item), subPool(SourcePool::CreatePool(node->child)) {}

// The source keeps a null descriptor and no sub-pool, so its destructor deletes nothing that the
// new item now owns.
SourcePoolItem::SourcePoolItem(SourcePoolItem&& o) noexcept
    : Persistent(), item(std::exchange(o.item, SourceItem(nullptr, FileCoordinate()))),
      subPool(std::exchange(o.subPool, nullptr)) {}

SourcePoolItem& SourcePoolItem::operator=(SourcePoolItem&& o) noexcept {
    // Without this test a self-assignment would delete the descriptor and sub-pool it is about to
    // take over.
    if (this != &o) {
        delete subPool;
        delete item.descr;
        item = std::exchange(o.item, SourceItem(nullptr, FileCoordinate()));
        subPool = std::exchange(o.subPool, nullptr);
    }
    return *this;
}

SourcePoolItem::~SourcePoolItem() {
    delete subPool;
    delete item.descr;
}

void SourcePoolItem::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    // The item is embedded; this pool item owns its descriptor and sub-pool.
    item.StreamMembers(store, true);
    store.Owned(subPool);
}

void SourcePoolItem::Dump(TextFile& out, int indent) const {
    PrintIndent(out, indent);
    item.Dump(out);
    if (subPool) subPool->Dump(out, indent + 2);
}

// ---------------------------------------------------------------- SourcePool

SourcePool::SourcePool(int n) : count(n > 0 ? n : 0), items(std::make_unique<SourcePoolItem[]>(std::size_t(count))) {}

SourcePool::~SourcePool() = default;

// Root must be the head of its chain, as only nodes reached through next are counted. A node
// without children gets a null sub-pool, not an empty one.
SourcePool* SourcePool::CreatePool(const ItemTree* root) {
    if (!root) return nullptr;
    int n = 1;
    for (const ItemTree* node = root->next; node; node = node->next) ++n;
    auto* pool = new SourcePool(n);
    pool->items[0] = SourcePoolItem(root);
    // Deep keeps the first child at the head and puts each later one directly
    // behind it, so the chain after the head runs from the newest child back:
    // filling from the end restores the order of reading.
    int slot = n;
    // For the chain A, C, B, n is 3 and A already sits in slot 0: C goes to slot 2, then B to slot
    // 1.
    for (const ItemTree* node = root->next; node; node = node->next) pool->items[--slot] = SourcePoolItem(node);
    return pool;
}

// Binary search that relies on the items standing in ascending id order without overlap. An id
// that no item holds gives count, one past the last valid index; so does every id in an empty
// pool. With five items index 2 is tried first, and a smaller id then leads to index 0.
unsigned SourcePool::FindID(unsigned id) const {
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const SourceItem& item = items[mid].item;
        if (item.Holds(id)) return unsigned(mid);
        if (id < item.firstId)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return unsigned(count);
}

SourcePoolItem& SourcePool::operator[](unsigned i) {
    // A negative index arrives as a large unsigned value and fails this test too, as does the
    // count FindID returns for a miss.
    if (i < unsigned(count)) return items[i];
    if (!DoDebug()) _Zv_ASSERT(kAssertPath, 344);
    static SourcePoolItem blank;
    // Reset on each miss, so nothing a caller wrote into the shared blank reaches the next one.
    blank = SourcePoolItem();
    return blank;
}

const SourcePoolItem& SourcePool::operator[](unsigned i) const { return const_cast<SourcePool&>(*this)[i]; }

void SourcePool::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    if (store.IsStoring()) {
        store << count;
        for (int i = 0; i < count; ++i) store << items[i];
    } else if (store.IsRestoring()) {
        int n = 0;
        store.StreamCount(n);
        items = std::make_unique<SourcePoolItem[]>(std::size_t(n));
        // Set only once the new array exists: if the allocation throws, the old count still
        // matches the old items.
        count = n;
        for (int i = 0; i < count; ++i) store << items[i];
    } else {
        ReportNeutralStore(store, 569);
    }
}

void SourcePool::Dump(TextFile& out, int indent) const {
    for (int i = 0; i < count; ++i) items[i].Dump(out, indent);
}

void SourcePool::DumpToFile() const {
    if (!cfg->GetDump()) return;
    TextFile file;
    if (!OpenProjectDump(file, "SourcePool.dmp")) return;
    Dump(file, 0);
    file.Close();
}

// ---------------------------------------------------------------- factories

namespace {
// Shared body of the factories below: T's constructor taking the store builds the object on the
// heap.
template <class T>
Persistent* Restorable(ObjectStore& store) {
    return new T(store);
}
}  // namespace

Persistent* CreateItemDescr(ObjectStore& store) { return Restorable<ItemDescr>(store); }
Persistent* CreateIncludeDescr(ObjectStore& store) { return Restorable<IncludeDescr>(store); }
Persistent* CreateSourceItem(ObjectStore& store) { return Restorable<SourceItem>(store); }
Persistent* CreateSourcePoolItem(ObjectStore& store) { return Restorable<SourcePoolItem>(store); }
Persistent* CreateSourcePool(ObjectStore& store) { return Restorable<SourcePool>(store); }
