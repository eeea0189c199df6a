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

// The seldom-set members of one level of a node: a struct `Part` of keyword
// records and plain values (which own nothing, so the part is never
// destroyed), held as one word. The part is made in the current node arena on
// the first write that changes a member; until then the members read as the
// shared Part::Defaults(untrapped): the defaults, or the defaults with every
// keyword record un-trapped, which is what a copy and the invalidation leave,
// so neither makes a part. Part provides Defaults(bool) and Same(const Part&).
template <class Part>
class SeldomMembers {
public:
    SeldomMembers() = default;
    // A node copied as a value gets a part of its own.
    SeldomMembers(const SeldomMembers& other) { Assign(other.Read()); }
    SeldomMembers& operator=(const SeldomMembers& other) {
        if (this != &other) Assign(Part(other.Read()));
        return *this;
    }

    const Part& Read() const { return part() ? *part() : Part::Defaults(bits_ == kUntrapped); }
    Part& Write() {
        if (!part()) Make(Read());
        return *part();
    }
    template <class T>
    void Set(T Part::*member, const T& value) {
        if (!part() && Read().*member == value) return;
        Write().*member = value;
    }
    // Every member at once: an absent part stays absent for a value it can read as.
    void Assign(const Part& value) {
        if (Part* p = part()) {
            *p = value;
        } else if (value.Same(Part::Defaults(false))) {
            bits_ = 0;
        } else if (value.Same(Part::Defaults(true))) {
            bits_ = kUntrapped;
        } else {
            Make(value);
        }
    }
    bool IsPresent() const { return part() != nullptr; }

    // For a visitor that may change the members: the part itself, or `scratch`
    // set to what the absent part reads; Commit keeps the scratch's changes.
    Part& Visit(Part& scratch) {
        if (Part* p = part()) return *p;
        scratch = Read();
        return scratch;
    }
    void Commit(const Part& visited) {
        if (&visited != part()) Assign(visited);
    }

private:
    // An arena address is 16-byte aligned, so 1 cannot be one.
    static constexpr std::uintptr_t kUntrapped = 1;

    Part* part() const { return bits_ > kUntrapped ? reinterpret_cast<Part*>(bits_) : nullptr; }
    void Make(const Part& value) {
        void* memory = NodeArena::Current().Allocate(sizeof(Part));
        bits_ = reinterpret_cast<std::uintptr_t>(new (memory) Part(value));
    }

    std::uintptr_t bits_ = 0;
};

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

// The check of every checked accessor: unless checks are off, a non-null node
// that is not a kind of `mark` is reported at (path, line). The node is handed
// back either way: a failed check never stops the caller.
inline CNode* CheckNodeKind(CNode* node, int mark, const char* path, int line) {
    if (node && !DoDebug() && !node->IsKindOf(mark)) _Zv_ASSERT(path, line);
    return node;
}

// The node as a T without a check. Every node class derives along one line
// from CNode, so the address stays; unlike static_cast this stays defined for a
// node of another class, which checked accessors hand back after reporting it.
template <class T>
T* NodeAs(CNode* node) {
    return static_cast<T*>(static_cast<void*>(node));
}

// The node as a T when it is one of that class (or derived), else null; null
// for null. For the places that branch on a node's class.
template <class T>
T* NodeIf(CNode* node) {
    return node && node->IsKindOf(T::ClassMark()) ? NodeAs<T>(node) : nullptr;
}
template <class T>
const T* NodeIf(const CNode* node) {
    return NodeIf<T>(const_cast<CNode*>(node));
}
// The node a link holds, as a T (null for a null or empty link).
template <class T>
T* NodeIf(const NodeRef* ref) {
    return ref ? NodeIf<T>(ref->Get()) : nullptr;
}

// Appends `slot` to the son chain whose head link is `head` and returns the
// address of the slot's own next link.
VAZ_API NodeRef** ChainSon(NodeRef** head, NodeRef& slot);

// The name of an enumerator value from a table in value order, "???" for a
// value outside it.
template <std::size_t N>
const char16_t* EnumName(int value, const char16_t* const (&names)[N]) {
    return value >= 0 && std::size_t(value) < N ? names[value] : u"???";
}

// Number of node classes in the family.
inline constexpr int kNodeClassCount = 166;
