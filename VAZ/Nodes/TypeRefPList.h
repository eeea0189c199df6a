#pragma once
// An ordered, persistent list of type references: the dimensions of an array,
// the parameters of an entry type, the alternatives of a generic type, the
// members of a structure. Entries come from one process-wide fixed-block pool.
#include "VAZ/Common/Export.h"
#include "baselib/Node.h"
#include "baselib/SList.h"

class VAZ_API TypeRefPEntry : public Persistent {
public:
    static int SerialTag;  // set when the class is registered at load

    explicit TypeRefPEntry(const TypeRef& item) : item(item) {}
    explicit TypeRefPEntry(ObjectStore&) {}
    TypeRefPEntry(const TypeRefPEntry&) = default;
    TypeRefPEntry& operator=(const TypeRefPEntry&) = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    TypeRef& GetItem() { return item; }
    const TypeRef& GetItem() const { return item; }
    bool NotMatches(const TypeRef& other) const { return item.NotMatches(other); }

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;

    TypeRefPEntry* next = nullptr;
    TypeRef item;
};

class VAZ_API TypeRefPList : public Persistent, public SList<TypeRefPEntry, &TypeRefPEntry::next> {
public:
    static int SerialTag;

    TypeRefPList() = default;
    explicit TypeRefPList(ObjectStore&) {}
    TypeRefPList(const TypeRefPList&) = delete;
    TypeRefPList& operator=(const TypeRefPList&) = delete;
    ~TypeRefPList() override = default;  // the chain returns its entries

    // Lists live with the nodes that hold them.
    static void* operator new(std::size_t size) { return ArenaOwned<TypeRefPList>::New(size, &DestroyPersistent); }
    static void operator delete(void* p) noexcept { ArenaOwned<TypeRefPList>::Delete(p); }

    // At the head.
    TypeRefPEntry* Add(TypeRefPEntry* entry) { return AddToHead(entry); }
    TypeRefPEntry* Add(const TypeRef& item) { return Add(new TypeRefPEntry(item)); }
    // At the tail; the entry must not belong to a list.
    using SList::AddToTail;
    TypeRefPEntry* AddToTail(const TypeRef& item) { return AddToTail(new TypeRefPEntry(item)); }
    // Not supported: reported, the list stays as it is.
    void Remove(const TypeRef& item);

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
};

VAZ_API Persistent* CreateTypeRefPEntry(ObjectStore& store);
VAZ_API Persistent* CreateTypeRefPList(ObjectStore& store);

// The deep-copy rule of a type list: an absent source leaves no list; otherwise
// the list (made when missing, emptied when present) gets the source's types.
VAZ_API void CopyTypeList(TypeRefPList*& list, const TypeRefPList* source);
