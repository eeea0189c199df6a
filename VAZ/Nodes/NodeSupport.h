#pragma once
// What the generated node classes stand on: the base library's nodes, keyword
// records, type lists, the keyword visitor and the kind check shared by every
// checked setter, link accessor and downcast.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Nodes/TypeRefPList.h"
#include "baselib/Check.h"
#include "baselib/Node.h"
#include "baselib/NodeArena.h"
#include "baselib/NodeText.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class NodeCopier;
class DebugStore;
class TextLayout;
class OutText;

// Keyword visitor: IterText hands it every KeyLex of a node, which it may
// change (regeneration marks keywords of changed subtrees this way).
class Iter {
public:
    virtual void Visit(KeyLex& key) = 0;

protected:
    Iter() = default;
    Iter(const Iter&) = default;
    Iter& operator=(const Iter&) { return *this; }
    ~Iter() = default;
};

// Hands a packed keyword mark to `iter`: the held mark itself, else a copy
// that is written back when the visitor changed it.
inline void VisitKey(Iter& iter, PackedKey& key) {
    if (KeyLex* held = key.Held()) {
        iter.Visit(*held);
        return;
    }
    KeyLex scratch = key;
    iter.Visit(scratch);
    if (!(key == scratch)) key = scratch;
}

// The seldom-set members of one level of a node: a struct `Part` of keyword
// records, plain values, texts and son slots, held as one word. The part is
// made in the current node arena on the first write that changes a member;
// until then the members read as the shared Part::Defaults(untrapped): the
// defaults, or the defaults with every keyword record un-trapped, which is
// what a copy and the invalidation leave, so neither makes a part. Part
// provides Defaults(bool), Same(const Part&) and kSons.
//
// A part with son slots (kSons) belongs to the son chain of its owner node:
// the calls that may make it take the owner, and Part::Attach(part, owner)
// splices the new part's slots into the owner's chain where declaration order
// puts them. So an absent part's empty slots cost no walk, and a present one
// is seen exactly as members in the node would be. A part whose members own
// memory is destroyed by its owner's destructor; the arena frees it.
template <class Part>
class SeldomMembers {
public:
    SeldomMembers() = default;
    // A node copied as a value gets a part of its own (its slots, like every
    // son slot of a value copy, are not chained).
    SeldomMembers(const SeldomMembers& other) { CopyFrom(other.Read()); }
    SeldomMembers& operator=(const SeldomMembers& other) {
        static_assert(!Part::kSons, "a part with son slots is assigned through its owner");
        if (this != &other) Assign(Part(other.Read()));
        return *this;
    }
    ~SeldomMembers() {
        if constexpr (!std::is_trivially_destructible_v<Part>)
            if (Part* p = part()) p->~Part();
    }

    const Part& Read() const { return part() ? *part() : Part::Defaults(bits_ == kUntrapped); }
    Part& Write() {
        static_assert(!Part::kSons, "a part with son slots is made through its owner");
        return Write(nullptr);
    }
    Part& Write(CNode& owner) { return Write(&owner); }
    // The part, made without splicing its slots: for the store and the
    // copier, which chain every slot of the node they rebuild themselves.
    Part& WriteUnchained() { return Write(nullptr); }
    Part* Present() const { return part(); }

    template <class T>
    void Set(T Part::*member, const T& value) {
        static_assert(!Part::kSons, "a part with son slots is made through its owner");
        if (!part() && Read().*member == value) return;
        Write().*member = value;
    }
    template <class T>
    void Set(CNode& owner, T Part::*member, const T& value) {
        if (!part() && Read().*member == value) return;
        Write(owner).*member = value;
    }
    // Every member at once: an absent part stays absent for a value it can read as.
    void Assign(const Part& value) {
        static_assert(!Part::kSons, "a part with son slots is made through its owner");
        Assign(nullptr, value);
    }
    void Assign(CNode& owner, const Part& value) { Assign(&owner, value); }
    bool IsPresent() const { return part() != nullptr; }

    // For a visitor that may change the members: the part itself, or `scratch`
    // set to what the absent part reads; Commit keeps the scratch's changes.
    Part& Visit(Part& scratch) {
        if (Part* p = part()) return *p;
        scratch = Read();
        return scratch;
    }
    void Commit(const Part& visited) {
        static_assert(!Part::kSons, "a part with son slots is made through its owner");
        if (&visited != part()) Assign(visited);
    }
    void Commit(CNode& owner, const Part& visited) {
        if (&visited != part()) Assign(&owner, visited);
    }

private:
    // An arena address is 16-byte aligned, so 1 cannot be one.
    static constexpr std::uintptr_t kUntrapped = 1;

    Part* part() const { return bits_ > kUntrapped ? reinterpret_cast<Part*>(bits_) : nullptr; }
    Part& Write(CNode* owner) {
        if (!part()) Make(Read(), owner);
        return *part();
    }
    void Assign(CNode* owner, const Part& value) {
        if (Part* p = part()) {
            *p = value;
        } else if (value.Same(Part::Defaults(false))) {
            bits_ = 0;
        } else if (value.Same(Part::Defaults(true))) {
            bits_ = kUntrapped;
        } else {
            Make(value, owner);
        }
    }
    void CopyFrom(const Part& value) {
        if (value.Same(Part::Defaults(false)))
            bits_ = 0;
        else if (value.Same(Part::Defaults(true)))
            bits_ = kUntrapped;
        else
            Make(value, nullptr);
    }
    void Make(const Part& value, CNode* owner) {
        void* memory = NodeArena::Current().Allocate(sizeof(Part));
        Part* made = new (memory) Part(value);
        bits_ = reinterpret_cast<std::uintptr_t>(made);
        if constexpr (Part::kSons)
            if (owner) Part::Attach(*made, *owner);
    }

    std::uintptr_t bits_ = 0;
};

// Streams a seldom-set son slot: the slot itself when its part is there (or
// being restored), else an empty slot of its own number, as the slot would
// have been written if it were a member.
inline void StreamSeldomSon(ObjectStore& store, NodeRef& slot, bool present) {
    if (present)
        store << slot;
    else
        store.StreamEmptySon();
}

// Streams a seldom-set link of a part without son slots; `value` is the link
// in the body's copy of the part, which is assigned to the part after the
// body. Restoring a non-null link makes the part first and has the store fill
// the part's own slot: the store keeps the slot's address until it resolves
// links, after every body, so the assignment's null is overwritten then.
template <class Part>
void StreamSeldomLink(ObjectStore& store, SeldomMembers<Part>& members, NodeRef* Part::*member,
                      NodeRef*& value) {
    if (!store.IsRestoring()) {
        store << value;
        return;
    }
    value = nullptr;
    if (std::uint32_t wire = store.ReadLink()) store.FixLink(members.Write().*member, wire);
}

// A keyword record of a `Node` as a table entry, whether a member (`Field` a
// pointer to it) or seldom set (`Field` its Edit accessor, which makes the
// part: for tables that write what was written).
template <class Node>
using KeyAccess = KeyLex& (*)(Node&);
template <class Node, auto Field>
KeyLex& KeyOf(Node& node) {
    if constexpr (std::is_member_function_pointer_v<decltype(Field)>)
        return (node.*Field)();
    else
        return node.*Field;
}

// A member of a `Node` as a table entry: `Field` a pointer to the member, or
// an accessor returning a reference to it (a seldom-set slot's Read, or its
// Edit, which makes the part).
template <class Node, auto Field>
decltype(auto) FieldOf(Node& node) {
    if constexpr (std::is_member_function_pointer_v<decltype(Field)>)
        return (node.*Field)();
    else
        return (node.*Field);
}

// Whether `node` (not null) is of the class of `mark` or derives from it: for
// a node of a family class, a bit of its class's row of kinds (no virtual
// call); IsKindOf for any other node or mark. Defined beside the rows in
// GeneratedNodes.h.
[[gnu::always_inline]] inline bool IsNodeKind(const CNode* node, int mark);

// The first member of each family class: gives the node being built its
// class's number, so each constructor, bases first, leaves the number of the
// class being built. It takes no room in the node.
template <std::uint16_t Number>
struct ClassNumberStamp {
    explicit ClassNumberStamp(CNode* node) { node->SetClassNumber(Number); }
};

// The regeneration mark of a PL/I root (0, or 555 once regeneration has
// written the node), kept in the spare flag of the node's beside-words byte:
// the rest of the header holds the class number and the visit mark. Reads and
// is assigned as the 16-bit mark; an assignment gives the value back, so
// `a.genMark = b.genMark = 555` sets both marks and copies no words.
class MarkedBesideWords : public BesideWords {
public:
    static constexpr std::int16_t kMarked = 555;

    operator std::int16_t() const { return Flag() ? kMarked : 0; }
    std::int16_t operator=(std::int16_t mark) {
        SetFlag(mark != 0);
        return mark;
    }
};

// The check of every checked accessor: unless checks are off, a non-null node
// that is not a kind of `mark` is reported at (path, line). The node is handed
// back either way: a failed check never stops the caller.
inline CNode* CheckNodeKind(CNode* node, int mark, const char* path, int line) {
    if (node && !DoDebug() && !IsNodeKind(node, mark)) _Zv_ASSERT(path, line);
    return node;
}

// The node as a T without a check. Every node class derives along one line
// from CNode, so the address stays; unlike static_cast this stays defined for a
// node of another class, which checked accessors hand back after reporting it.
template <class T>
[[gnu::always_inline]] inline T* NodeAs(CNode* node) {
    return static_cast<T*>(static_cast<void*>(node));
}

// The node as a T when it is one of that class (or derived), else null; null
// for null. For the places that branch on a node's class.
template <class T>
[[gnu::always_inline]] inline T* NodeIf(CNode* node) {
    return node && IsNodeKind(node, T::ClassMark()) ? NodeAs<T>(node) : nullptr;
}
template <class T>
[[gnu::always_inline]] inline const T* NodeIf(const CNode* node) {
    return NodeIf<T>(const_cast<CNode*>(node));
}
// The node a link holds, as a T (null for a null or empty link).
template <class T>
[[gnu::always_inline]] inline T* NodeIf(const NodeRef* ref) {
    return ref ? NodeIf<T>(ref->Get()) : nullptr;
}

// Appends `slot` to the son chain whose head link is `head` and returns the
// address of the slot's own next link.
VAZ_API NodeLink* ChainSon(NodeLink* head, NodeRef& slot);

// The name of an enumerator value from a table in value order, "???" for a
// value outside it.
template <std::size_t N>
const char16_t* EnumName(int value, const char16_t* const (&names)[N]) {
    return value >= 0 && std::size_t(value) < N ? names[value] : u"???";
}

// Number of node classes in the family.
inline constexpr int kNodeClassCount = 166;
