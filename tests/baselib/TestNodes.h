/*
 * Supplies a small family of node classes for tests of storing, copying and son chains. Each class
 * gets its identity from the macro, which combines a base number handed out at registration with
 * the class's own index. Serialize and Assign call their base class first and then treat their own
 * members. TestFamily registers the family on first use, and Chain lists a node's sons for
 * comparison.
 */
#pragma once
// Small node classes written the way the generated node classes are: a
// family registered as one table, class marks, son slots chained in
// declaration order, links, a link list, a type reference, restore
// constructors, Serialize, Copy and Assign.
#include "baselib/Node.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"

// Declared ahead because the macro's members call it, while its body needs all the classes to be
// complete.
int TestFamily();

// Index must equal the position of the class in the table in TestFamily, because the mark is the
// family base plus that index. IsKindOf tries its own mark and then asks Base, so a TLeaf also
// answers to the mark of TNode. The using line is needed because overriding one Copy would
// otherwise hide the other overloads of CNode.
#define TEST_NODE_FAMILY(Class, Base, Index)                                        \
    static int ClassMark() { return TestFamily() + Index; }                         \
    int Family() const override { return TestFamily(); }                            \
    int LocalMark() const override { return Index; }                                \
    bool IsKindOf(int m) const override { return m == ClassMark() || Base::IsKindOf(m); } \
    using CNode::Copy;                                                               \
    CNode* Copy(NodeCopier* c) override { return CopyAs(this, c); }

class TNode : public CNode {
public:
    TNode() = default;
    explicit TNode(ObjectStore&) {}
    TEST_NODE_FAMILY(TNode, CNode, 0)
};

class TLeaf : public TNode {
public:
    TLeaf() = default;
    explicit TLeaf(int v, const char* n = "") : value(v), name(n) {}
    explicit TLeaf(ObjectStore&) {}
    TEST_NODE_FAMILY(TLeaf, TNode, 1)

    void Serialize(ObjectStore& s) override {
        TNode::Serialize(s);
        // The order of the members fixes the layout in the store, so changing it changes the
        // stored form.
        s << value << name;
    }
    void Assign(CNode* source, NodeCopier* c) override {
        TNode::Assign(source, c);
        // The cast is unchecked: source must really be a TLeaf.
        auto* from = static_cast<TLeaf*>(source);
        value = from->value;
        name = from->name;
    }

    int value = 0;
    String name;
};

class TPair : public TNode {
public:
    TPair() {
        Refs = new NodeRefPList;
        // This order is the chain order, so Left comes first. The chain refers to the member slots
        // themselves, which lets the other constructor fill them afterwards.
        AppendSons({&Left, &Right});
    }
    TPair(CNode* left, CNode* right) : TPair() {
        Left.Set(left);
        Right.Set(right);
    }
    // Restoring: base default constructor, members empty, no chain, no list.
    explicit TPair(ObjectStore&) {}
    TEST_NODE_FAMILY(TPair, TNode, 2)

    void Serialize(ObjectStore& s) override {
        TNode::Serialize(s);
        s << Left << Right << Partner << Refs << Type;
    }
    void Assign(CNode* source, NodeCopier* c) override {
        TNode::Assign(source, c);
        auto* from = static_cast<TPair*>(source);
        // Sons go through CopySon with the new node as owner, while Partner and Refs are links and
        // use the copier's link calls. Type is simply assigned.
        Left.Set(c->CopySon(this, Left, from->Left.Get()));
        Right.Set(c->CopySon(this, Right, from->Right.Get()));
        c->CopyLink(Partner, from->Partner);
        c->CopyLinkList(Refs, from->Refs);
        Type = from->Type;
    }

    NodeRef Left;
    NodeRef Right;
    NodeRef* Partner = nullptr;
    NodeRefPList* Refs = nullptr;
    TypeRef Type;
};

// A type whose equality is its integer.
class TIntType : public CType {
public:
    TIntType() = default;
    explicit TIntType(int v) : Int(v) {}
    explicit TIntType(ObjectStore&) {}
    TEST_NODE_FAMILY(TIntType, CType, 3)

    bool IsEqualTo(CType* other) override {
        // The kind test must come first, as it protects the cast. A null argument is not allowed.
        return other->IsKindOf(ClassMark()) && static_cast<TIntType*>(other)->Int == Int;
    }
    void Serialize(ObjectStore& s) override {
        CType::Serialize(s);
        s << Int;
    }
    void Assign(CNode* source, NodeCopier* c) override {
        CType::Assign(source, c);
        Int = static_cast<TIntType*>(source)->Int;
    }

    int Int = 0;
};

// A type equal to nothing.
class TAnyType : public CType {
public:
    TAnyType() = default;
    explicit TAnyType(ObjectStore&) {}
    TEST_NODE_FAMILY(TAnyType, CType, 4)
    bool IsEqualTo(CType*) override { return false; }
};

// An expression with one son, to exercise CExpr's part.
class TExpr : public CExpr {
public:
    TExpr() { AppendSon(Operand); }
    explicit TExpr(ObjectStore&) {}
    TEST_NODE_FAMILY(TExpr, CExpr, 5)

    void Serialize(ObjectStore& s) override {
        CExpr::Serialize(s);
        s << Operand;
    }
    void Assign(CNode* source, NodeCopier* c) override {
        CExpr::Assign(source, c);
        Operand.Set(c->CopySon(this, Operand, static_cast<TExpr*>(source)->Operand.Get()));
    }

    NodeRef Operand;
};

inline int TestFamily() {
    // The static initialiser runs once, so repeated calls return the same base and do not register
    // again. As the function is inline, all source files of the program share this one value.
    static const int base = [] {
        // Entries stand in index order: tstNode is 0 and tstExpr is 5, so the mark of TExpr is
        // base + 5. A new class goes at the end with the next index.
        static const SerialInfo table[] = {
            {"tstNode", [](ObjectStore& s) -> Persistent* { return new TNode(s); }, 0, 0},
            {"tstLeaf", [](ObjectStore& s) -> Persistent* { return new TLeaf(s); }, 0, 0},
            {"tstPair", [](ObjectStore& s) -> Persistent* { return new TPair(s); }, 0, 0},
            {"tstIntType", [](ObjectStore& s) -> Persistent* { return new TIntType(s); }, 0, 0},
            {"tstAnyType", [](ObjectStore& s) -> Persistent* { return new TAnyType(s); }, 0, 0},
            {"tstExpr", [](ObjectStore& s) -> Persistent* { return new TExpr(s); }, 0, 0},
        };
        return RegisterPersistent("tests", table, int(std::size(table)));
    }();
    return base;
}

// The nodes of a son chain, in order.
inline std::vector<NodeRef*> Chain(const CNode* node) {
    // Gives an empty list for a node without sons. The pointers refer to the slots in the chain,
    // so they must not outlive the node.
    std::vector<NodeRef*> slots;
    for (NodeRef* r = node->FirstSon(); r; r = r->Next()) slots.push_back(r);
    return slots;
}
