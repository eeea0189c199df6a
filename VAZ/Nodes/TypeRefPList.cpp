#include "VAZ/Nodes/TypeRefPList.h"

#include "baselib/Check.h"
#include "baselib/Pool.h"

#include <new>

int TypeRefPEntry::SerialTag = 0;
int TypeRefPList::SerialTag = 0;

namespace {
// A program holds some hundreds of entries at a time: a block of 256 (8 KiB),
// not one of half a megabyte that the heap must clear.
FixPool& EntryPool() {
    static FixPool pool(sizeof(TypeRefPEntry), 256);
    return pool;
}
}  // namespace

void* TypeRefPEntry::operator new(std::size_t) {
    void* p = EntryPool().Alloc();
    if (!p) throw std::bad_alloc();
    return p;
}

void TypeRefPEntry::operator delete(void* p) noexcept {
    if (p) EntryPool().Free(p);
}

void TypeRefPEntry::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    store << item;
}

void TypeRefPList::Remove(const TypeRef&) {
    if (!DoDebug()) _Zv_ASSERT("VAZ\\Common\\TypeRefPColl", 100);
}

void TypeRefPList::Serialize(ObjectStore& store) {
    if (store.IsRestoring()) {
        Reset();
        int n = 0;
        store.StreamCount(n);
        // The list owns its entries: one named twice (here or by another
        // list) would close a cycle or be freed twice.
        TypeRefPEntry** link = &head;
        for (int i = 0; i < n; ++i) {
            store.Owned(*link);
            if (!*link) store.Fail("null entry in a type list");
            link = &(*link)->next;
        }
        *link = nullptr;
    } else if (store.IsStoring()) {
        int n = ChainLength();
        store << n;
        for (TypeRefPEntry* e = head; e; e = e->next) store.Store(e);
    }
    store << tail;
    store << count;
    // The tail must be the chain's last entry, or appending would corrupt it.
    if (store.IsRestoring()) {
        TypeRefPEntry* last = head;
        while (last && last->next) last = last->next;
        if (tail != last) store.Fail("type list tail is not its last entry");
    }
}

Persistent* CreateTypeRefPEntry(ObjectStore& store) { return new TypeRefPEntry(store); }
Persistent* CreateTypeRefPList(ObjectStore& store) { return new TypeRefPList(store); }

void CopyTypeList(TypeRefPList*& list, const TypeRefPList* source) {
    if (!source) {
        delete list;
        list = nullptr;
        return;
    }
    if (list)
        list->Reset();
    else
        list = new TypeRefPList();
    for (const TypeRefPEntry* e = source->First(); e; e = e->next) list->AddToTail(e->item);
}
