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
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <cstddef>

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
