#pragma once
// The node model: CNode and its son chain, expressions and types, sequences,
// son slots (NodeRef), link lists (NodeRefPList), node-id lists and type
// references.
//
// Members of node classes are of three kinds beside plain values:
//  - a son slot: an embedded NodeRef, linked into the owner's son chain;
//  - a link: a NodeRef* to a slot held elsewhere (not in the son chain);
//  - a link list: a NodeRefPList* of such links.
// Nodes are allocated in the current NodeArena (see NodeArena.h) and owned by
// it; no node frees its sons.
//
// A node class X (generated or written by hand) provides:
//  - constructors that chain its own son slots after its base's, in
//    declaration order: AppendSons({&A, &B});
//  - a restore constructor X(ObjectStore&) that runs the base's default
//    constructor and chains nothing: the store rebuilds the son chain of a
//    restored node from the son slots its Serialize streams, in that order;
//  - Serialize: the base's Serialize, then `store << member` per stored member
//    (son slots as NodeRef, links as NodeRef*, lists as NodeRefPList*);
//  - Copy(NodeCopier* c) { return CopyAs(this, c); } and Assign (NodeCopier.h);
//  - Family, LocalMark, IsKindOf (own mark, else the base's).
//
// Family and marks: node classes are registered for persistence as families
// of consecutive tags. A class mark is its family base plus its index; the
// base library's own family is CNode (+0), CSequence (+1), CExpr (+2),
// CEmpty (+3) and CType (+4), based at CNode::iFamily. A node's serial tag is
// its Mark().
#include "baselib/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/NodeArena.h"
#include "baselib/ObjectStore.h"
#include "baselib/SList.h"
#include "baselib/String.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <new>
#include <sys/single_threaded.h>
#include <type_traits>
#include <utility>
#include <vector>

class CNode;
class CType;
class NodeRef;
class NodeCopier;
class DebugStore;

// ---------------------------------------------------------------------------
// A link of a son chain (a node's first son, a slot's next): the slot's
// address as a NodeSpace number relative to the link itself. Reads and writes
// as a NodeRef*; a copy names the same slot.
class NodeLink {
public:
    NodeLink() = default;
    [[gnu::always_inline]] NodeLink(NodeRef* ref) : at_(NodeSpace::EncodeLink(this, ref)) {}
    NodeLink(const NodeLink& other) : NodeLink(other.Get()) {}
    NodeLink& operator=(const NodeLink& other) { return *this = other.Get(); }
    [[gnu::always_inline]] NodeLink& operator=(NodeRef* ref) {
        at_ = NodeSpace::EncodeLink(this, ref);
        return *this;
    }
    [[gnu::always_inline]] NodeRef* Get() const { return static_cast<NodeRef*>(NodeSpace::DecodeLink(this, at_)); }
    [[gnu::always_inline]] operator NodeRef*() const { return Get(); }
    [[gnu::always_inline]] NodeRef* operator->() const { return Get(); }
    // Whether the link names no slot, without decoding it.
    bool IsEmpty() const { return at_ == 0; }
    // Links to a slot of the same object as the link: the distance always
    // fits, so no range test.
    [[gnu::always_inline]] void SetNear(NodeRef* ref) {
        at_ = std::int32_t((reinterpret_cast<const char*>(ref) - reinterpret_cast<const char*>(this)) >> 1);
    }

private:
    std::int32_t at_ = 0;
};

// A son slot: one node (or none) and the link to the next slot of the same
// owner's son chain. Copies hold the same node and are not chained. Both are
// NodeSpace numbers: a slot is 8 bytes.
class BASELIB_API NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(CNode* node) : node_(NodeSpace::Encode(node)) {}
    NodeRef(const NodeRef& other) : node_(other.node_) {}
    NodeRef& operator=(const NodeRef& other) {
        node_ = other.node_;
        return *this;
    }

    [[gnu::always_inline]] CNode* Get() const { return static_cast<CNode*>(NodeSpace::Decode(node_)); }
    [[gnu::always_inline]] void Set(CNode* node) { node_ = NodeSpace::Encode(node); }
    bool IsEmpty() const { return node_ == 0; }

    [[gnu::always_inline]] NodeRef* Next() const { return next_; }
    NodeLink& NextLink() { return next_; }
    void SetNext(NodeRef* next) { next_ = next; }

    // Free-standing slots (links to a node, a type table's holders) come from
    // the current arena.
    static void* operator new(std::size_t size) { return NodeArena::Current().Allocate(size, alignof(NodeRef)); }
    static void operator delete(void*) noexcept {}

    // Writes the slot's node and everything below it to the node dump stream.
    void Dump() const;
    void Dump(std::ostream& out) const;

private:
    // 8-byte aligned, as numbers name 8-byte granules.
    alignas(8) std::uint32_t node_ = 0;
    NodeLink next_;
};

static_assert(sizeof(NodeRef) == 8, "a son slot is two 32-bit numbers");

// Son and link streaming for Serialize (see ObjectStore::StreamSon/StreamLink).
inline ObjectStore& operator<<(ObjectStore& store, NodeRef& son) {
    store.StreamSon(son);
    return store;
}
inline ObjectStore& operator<<(ObjectStore& store, NodeRef*& link) {
    store.StreamLink(link);
    return store;
}

// ---------------------------------------------------------------------------
// A comment attached to a node: text without brackets, its coordinates and the
// output flag (only flagged comments are written by regeneration).
class BASELIB_API CComment {
public:
    CComment(const String& text, FileCoordinate start, FileCoordinate end, bool output = true)
        : text(text), start(start), end(end), output(output) {}

    String text;
    FileCoordinate start;
    FileCoordinate end;
    bool output = true;
    CComment* next = nullptr;
};

// ---------------------------------------------------------------------------
// Type reference: a handle on a slot whose node is a type (the type table hands
// these slots out). Two TypeRefs name the same type when their slots are equal.
// A plain value of one pointer, embedded in every expression node: no virtual
// table; `store << type` streams it in place (ObjectStore::Embed).
class BASELIB_API TypeRef {
public:
    TypeRef() = default;
    explicit TypeRef(NodeRef* ref) : ref_(ref) {}
    TypeRef(const TypeRef&) = default;
    TypeRef& operator=(const TypeRef&) = default;

    // The type node, or null when there is no slot or the slot is empty.
    CType* Get() const;
    NodeRef* GetRef() const { return ref_; }
    void SetRef(NodeRef* ref) { ref_ = ref; }
    bool IsEmpty() const { return Get() == nullptr; }
    bool NotMatches(const TypeRef& other) const { return ref_ != other.ref_; }
    friend bool operator==(const TypeRef& a, const TypeRef& b) { return a.ref_ == b.ref_; }

    // Stored as a link to its slot: types are kept once per container, and
    // every reference to one slot restores to one slot.
    void Serialize(ObjectStore& store);

private:
    NodeRef* ref_ = nullptr;
};

static_assert(sizeof(TypeRef) == sizeof(void*), "a type reference is one pointer");

inline ObjectStore& operator<<(ObjectStore& store, TypeRef& type) { return store.Embed(type); }

// Two 32-bit words of a node that nearly every node leaves 0 (token ids): one
// byte in the node says whether they were ever set, and the words themselves
// are kept in a table beside the nodes, by the address of this member, until
// the node's arena goes. Reading an unset pair costs no look-up. A copy of the
// member (a node copied as a value) gets words of its own.
class BASELIB_API BesideWords {
public:
    static constexpr int kCount = 2;

    BesideWords() = default;
    BesideWords(const BesideWords& other) {
        SetFlag(other.Flag());
        if (other.IsPresent()) CopyFrom(other);
    }
    BesideWords& operator=(const BesideWords& other) {
        if (this == &other) return *this;
        SetFlag(other.Flag());
        if (IsPresent() || other.IsPresent()) CopyFrom(other);
        return *this;
    }

    std::uint32_t Get(int k) const { return IsPresent() ? Lookup(k) : 0; }
    // Writing 0 to an unset pair keeps it unset.
    void Set(int k, std::uint32_t value) {
        if (IsPresent() || value) Edit(k) = value;
    }
    // The word itself, the pair made (both 0) when unset.
    std::uint32_t& Edit(int k);
    bool IsPresent() const { return (bits_ & kPresent) != 0; }

    // One spare flag of the byte for the class that holds the words; copies
    // take it with the words.
    bool Flag() const { return (bits_ & kFlag) != 0; }
    void SetFlag(bool on) { bits_ = std::uint8_t(on ? bits_ | kFlag : bits_ & ~kFlag); }

private:
    static constexpr std::uint8_t kPresent = 1;
    static constexpr std::uint8_t kFlag = 2;

    std::uint32_t Lookup(int k) const;
    void CopyFrom(const BesideWords& other);

    std::uint8_t bits_ = 0;
};

static_assert(sizeof(BesideWords) == 1 && std::is_trivially_destructible_v<BesideWords>);

// Runs the virtual destructor of the Persistent at `object`: the destroy
// function of every arena-owned node and list. One function in the process
// (each library has its own copy of a template's), so the arena's records of
// objects made by different libraries share one run.
BASELIB_API void DestroyPersistent(void* object);

// The allocation of node class T through CNode::NewNode: no destructor record
// when T::kTrivialDestructor holds. The delete function is declared beside the
// new function so the two pair up.
#define ZV_NODE_ALLOCATION(T)                                                     \
    static void* operator new(std::size_t size) { return NewNode<T>(size); }     \
    static void operator delete(void* p) noexcept { ArenaOwned<CNode>::Delete(p); } \
    using CNode::operator new;                                                    \
    using CNode::operator delete

// ---------------------------------------------------------------------------
class BASELIB_API CNode : public Persistent {
public:
    // Family base of the base library's node classes (see above).
    static int iFamily;
    static int ClassMark() { return iFamily; }

    CNode() : id_(Creator()) {}
    // Copies the coordinates, attributes and id; the copy has no sons chained
    // and no comments.
    CNode(const CNode& other);
    CNode& operator=(const CNode& other);
    ~CNode() override;

    static void* operator new(std::size_t size) { return ArenaOwned<CNode>::New(size, &DestroyPersistent); }
    static void operator delete(void* p) noexcept { ArenaOwned<CNode>::Delete(p); }
    // Whether the class's destructor does nothing beyond ~CNode, which only
    // drops the node's comments: the arena drops those of its nodes itself
    // when it goes (see NewNode). Each class that sets it states it for its
    // own members, ANDed with its base's.
    static constexpr bool kTrivialDestructor = true;
    // Nodes get 8-byte alignment: a node class that needs more does not build.
    static void* operator new(std::size_t, std::align_val_t) = delete;
    static void* operator new(std::size_t, void* at) noexcept { return at; }
    static void operator delete(void*, void*) noexcept {}

    // A source position of a node that reads as a FileCoordinate and writes
    // through to the node (what the non-const NodeStart and NodeEnd give: the
    // end is not kept as a FileCoordinate, and it moves with the start).
    class Coordinate {
    public:
        Coordinate(const Coordinate&) = default;
        Coordinate& operator=(const Coordinate& other) { return *this = other.Get(); }
        Coordinate& operator=(const FileCoordinate& c) {
            end_ ? node_->SetNodeEnd(c) : node_->SetNodeStart(c);
            return *this;
        }
        operator FileCoordinate() const { return Get(); }
        friend bool operator==(const Coordinate& a, const Coordinate& b) { return a.Get() == b.Get(); }
        friend bool operator<(const Coordinate& a, const Coordinate& b) { return a.Get() < b.Get(); }
        friend bool operator>(const Coordinate& a, const Coordinate& b) { return b < a; }
        friend bool operator<=(const Coordinate& a, const Coordinate& b) { return !(b < a); }
        friend bool operator>=(const Coordinate& a, const Coordinate& b) { return !(a < b); }

        int File() const { return Get().File(); }
        int Line() const { return Get().Line(); }
        int Column() const { return Get().Column(); }
        std::uint32_t Word() const { return Get().Word(); }
        void SetFile(int file) { Edit(&FileCoordinate::SetFile, file); }
        void SetLine(int line) { Edit(&FileCoordinate::SetLine, line); }
        void SetColumn(int column) { Edit(&FileCoordinate::SetColumn, column); }
        void SetWord(std::uint32_t w) { Edit(&FileCoordinate::SetWord, w); }
        void Set(int file, int line, int column) { *this = FileCoordinate(file, line, column); }

    private:
        friend class CNode;
        Coordinate(CNode* node, bool end) : node_(node), end_(end) {}
        FileCoordinate Get() const { return end_ ? std::as_const(*node_).NodeEnd() : node_->start_; }
        template <class V>
        void Edit(void (FileCoordinate::*set)(V), V value) {
            FileCoordinate c = Get();
            (c.*set)(value);
            *this = c;
        }

        CNode* node_;
        bool end_;
    };

    // Source range.
    Coordinate NodeStart() { return Coordinate(this, false); }
    const FileCoordinate& NodeStart() const { return start_; }
    Coordinate NodeEnd() { return Coordinate(this, true); }
    FileCoordinate NodeEnd() const { return packed_ == kWide ? WideEnd() : DecodeEnd(packed_ >> kAttributeBits, start_); }
    void SetNodeStart(const FileCoordinate& c) {
        if ((packed_ >> kAttributeBits) == 0)
            start_ = c;  // a zero end does not depend on the start
        else
            MoveStart(c);
    }
    void SetNodeEnd(const FileCoordinate& c) {
        const std::uint32_t code = EndCode(c, start_);
        if (code != kNoCode && packed_ != kWide)
            packed_ = (packed_ & kAttributeMask) | code << kAttributeBits;
        else
            Repack(c, GetAttributes());
    }

    // Numbered flags: attribute n is bit n of the attribute word.
    bool GetAttribute(int n) const { return (GetAttributes() >> n) & 1u; }
    void SetAttribute(int n) { SetAttributes(GetAttributes() | 1u << n); }
    void ResetAttribute(int n) { SetAttributes(GetAttributes() & ~(1u << n)); }
    unsigned GetAttributes() const { return packed_ == kWide ? WideAttributes() : packed_ & kAttributeMask; }
    void SetAttributes(unsigned word) {
        if (word <= kAttributeMask && packed_ != kWide)
            packed_ = (packed_ & ~kAttributeMask) | word;
        else
            Repack(NodeEnd(), word);
    }

    // Identity shared by a node and its copies (GetUID); new nodes take the
    // next number of Creator().
    unsigned ID() const { return id_; }
    void SetID(unsigned id) { id_ = id; }
    // Every node takes a number: while the process has one thread, a plain
    // load and store stand in for the locked add.
    static unsigned Creator() {
        if (__libc_single_threaded) {
            const unsigned id = nextId_.load(std::memory_order_relaxed);
            nextId_.store(id + 1, std::memory_order_relaxed);
            return id;
        }
        return nextId_.fetch_add(1, std::memory_order_relaxed);
    }
    // The number the next node takes, and starting the numbering there again:
    // a process that analyses program after program gives each the numbers
    // a fresh process would, once the nodes of the one before are gone.
    static unsigned NextCreated() { return nextId_.load(std::memory_order_relaxed); }
    static void RestartNumbering(unsigned next) { nextId_.store(next, std::memory_order_relaxed); }

    // The number a family that numbers its classes gives the node's class (its
    // index + 1; 0: none, or a node copied as a value), so that a class test
    // can read a row of bits instead of calling IsKindOf. Set by the class's
    // constructors; assignment keeps the node's own.
    std::uint16_t ClassNumber() const { return classNumber_; }
    void SetClassNumber(std::uint16_t number) { classNumber_ = number; }

    // Son chain.
    NodeRef* FirstSon() const { return sons_; }
    NodeLink* SonChainHead() { return &sons_; }
    void ClearSons() { sons_ = nullptr; }
    // Appends one slot (its next link is reset) and returns the slot.
    NodeRef* AppendSon(NodeRef& slot);
    // Appends slots in order: what a class's ChainSons does for its own slots.
    void AppendSons(std::initializer_list<NodeRef*> slots);
    int SonCount() const;

    // Comments (the node owns them). Few nodes have any: they are kept in a
    // table beside the nodes, not in a member of every node.
    CComment* Comments() const;
    void AddComment(CComment* comment);     // at the end
    void InsertComment(CComment* comment);  // first
    void ClearComments();

    // Persistence and family.
    CNode* AsNode() override { return this; }
    int GetSerialTag() const override { return Mark(); }
    void Serialize(ObjectStore& store) override;
    virtual int Family() const { return iFamily; }
    virtual const char* Name() const;
    virtual int LocalMark() const { return 0; }
    virtual int Mark() const { return Family() + LocalMark(); }
    virtual bool IsKindOf(int mark) const { return mark == iFamily; }
    virtual bool IsStatement() const { return false; }
    virtual String Info();
    virtual void Dump() const;

    // Deep copy. Copy(NodeCopier*) builds a node of the same class with its
    // default constructor and has it Assign the source; a class that overrides
    // it adds `using CNode::Copy;` to keep the two convenience forms visible.
    virtual CNode* Copy(NodeCopier* copier);
    virtual CNode* Copy(bool (*filter)(CNode*, void*), void* data);
    virtual CNode* Copy();
    // Copies the CNode part (coordinates, attributes, id, comments) and leaves
    // the son chain empty for the class's own Assign to rebuild.
    virtual void Assign(CNode* source, NodeCopier* copier);

    virtual CNode* Convert() { return this; }
    virtual void Generate() {}
    virtual String toString() { return Info(); }

    // Model XML dump hooks; the dump writer's classes override them.
    virtual void XMLInfo(DebugStore&) const {}
    virtual void XMLSonInfo(DebugStore&) const {}
    virtual void XMLAttrInfo(DebugStore&) const {}
    virtual void XMLBaseSonInfo(DebugStore&) const {}

    // Writes `node` and its subtree as indented text.
    static void DumpTree(std::ostream& out, const CNode* node, int indent = 0);

protected:
    // operator new of a node class T that declares it: an object of exactly
    // T (not of a larger derived class) whose destructor does nothing beyond
    // ~CNode gets no destructor record in the arena. A derived class of the
    // same size that adds a destructor must declare its own operator new.
    template <class T>
    static void* NewNode(std::size_t size) {
        const bool record = !T::kTrivialDestructor || size != sizeof(T);
        return ArenaOwned<CNode>::New(size, record ? &DestroyPersistent : nullptr);
    }

    // What a generated constructor's ChainSons does: chains the class's own
    // embedded slots, in order, behind the last slot chained so far, which it
    // looks for from `after` (a slot that a base's constructor chained; null:
    // from the head). The slots lie in this node, so the links between them
    // need no range test.
    template <class... More>
    [[gnu::always_inline]] void ChainOwnSons(NodeRef* after, NodeRef& first, More&... more) {
        NodeLink* link = after ? &after->NextLink() : &sons_;
        while (!link->IsEmpty()) link = &link->Get()->NextLink();
        *link = &first;
        NodeRef* last = &first;
        ((last->NextLink().SetNear(&more), last = &more), ...);
        last->SetNext(nullptr);
    }

    // Copy(NodeCopier*) for a class T with a default constructor.
    template <class T>
    static CNode* CopyAs(T* source, NodeCopier* copier) {
        T* copy = new T();
        copy->Assign(source, copier);
        return copy;
    }

private:
    // The end position and the attribute word share one word: the attributes
    // in the low bits, then the end as a line count from the start's line and
    // its column, in the start's file. Code 0 is the zero position (an end not
    // set). A node whose end or attributes do not fit (an end in another file,
    // far below the start or past the column range, a high attribute bit) is
    // wide: its word holds kWide and both are kept in a table beside the nodes
    // until the node or its arena goes.
    static constexpr int kAttributeBits = 12;
    static constexpr std::uint32_t kAttributeMask = (1u << kAttributeBits) - 1;
    static constexpr int kColumnCodeBits = 10;
    static constexpr std::uint32_t kColumnCodeMask = (1u << kColumnCodeBits) - 1;
    static constexpr std::int64_t kMaxLines = (1 << (32 - kAttributeBits - kColumnCodeBits)) - 1;
    // Column codes are the column + 2 (the column -1 of FileCoordinate::None
    // included); the all-ones code marks a wide node.
    static constexpr int kMaxColumn = int(kColumnCodeMask) - 3;
    static constexpr std::uint32_t kWide = kColumnCodeMask << kAttributeBits;
    static constexpr std::uint32_t kNoCode = ~0u;

    static constexpr std::uint32_t EndCode(const FileCoordinate& end, const FileCoordinate& start) {
        if (end.Word() == 0 && end.Line() == 0) return 0;
        const std::int64_t lines = std::int64_t(end.Line()) - start.Line();
        const int column = end.Column();
        if (end.File() != start.File() || lines < 0 || lines > kMaxLines || column < -1 || column > kMaxColumn)
            return kNoCode;
        return std::uint32_t(lines) << kColumnCodeBits | std::uint32_t(column + 2);
    }
    static constexpr FileCoordinate DecodeEnd(std::uint32_t code, const FileCoordinate& start) {
        if (code == 0) return FileCoordinate();
        return FileCoordinate(start.File(), start.Line() + int(code >> kColumnCodeBits),
                              int(code & kColumnCodeMask) - 2);
    }
    // Sets both, as packed or wide as they need.
    void Repack(const FileCoordinate& end, unsigned attributes);
    void MoveStart(const FileCoordinate& start);
    // The end and attributes of another node (a copy's).
    void TakeRange(const CNode& other);
    FileCoordinate WideEnd() const;
    unsigned WideAttributes() const;
    void DropWide();

    // The next node's number (Creator).
    static std::atomic<unsigned> nextId_;

    FileCoordinate start_;
    std::uint32_t packed_ = 0;
    unsigned id_;
    NodeLink sons_;
    std::uint16_t classNumber_ = 0;
};

static_assert(sizeof(CNode) == 32, "a node's header is four 8-byte words");

// The identity number shared by a node and its copies; 0 for null.
inline unsigned GetUID(const CNode* node) { return node ? node->ID() : 0; }

// The stream where Dump() writes (standard error unless set).
BASELIB_API std::ostream& NodeDumpStream();
BASELIB_API void SetNodeDumpStream(std::ostream* out);

// ---------------------------------------------------------------------------
// An ordered list of nodes: the elements are the son chain, one slot each.
class BASELIB_API CSequence : public CNode {
public:
    static int ClassMark() { return CNode::iFamily + 1; }

    CSequence() = default;
    explicit CSequence(CNode* first);

    ZV_NODE_ALLOCATION(CSequence);
    CSequence(const CSequence& other);  // shares the element nodes, new slots

    int LocalMark() const override { return 1; }
    bool IsKindOf(int mark) const override { return mark == ClassMark() || CNode::IsKindOf(mark); }

    int Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    NodeRef* First() const { return FirstSon(); }
    NodeRef* Last() const;

    // Appends a node (null allowed) and returns its new slot.
    NodeRef* AddNext(CNode* node);
    // Inserts after `after` (at the front when null) and returns the new slot.
    NodeRef* InsertAfter(NodeRef* after, CNode* node);
    // Inserts before the element holding `before` (at the front when null or
    // not found) and returns the new slot.
    NodeRef* Inject(CNode* node, CNode* before = nullptr);
    // Appends every element node of `other` (which keeps its own).
    void Insert(const CSequence* other);
    // Unlinks a slot; false when it is not an element.
    bool Remove(NodeRef* slot);
    bool KillItem(NodeRef* slot) { return Remove(slot); }
    // Unlinks the first slot holding `node`.
    bool RemoveNode(CNode* node);
    // Drops every slot without a node.
    void Compact();
    // Empties the sequence; the slots and nodes are left to the arena.
    void Reset();
    // The slot at a position counted from 0, or null.
    NodeRef* At(int index) const;

    void Serialize(ObjectStore& store) override;
    using CNode::Copy;
    CNode* Copy(NodeCopier* copier) override { return CopyAs(this, copier); }
    void Assign(CNode* source, NodeCopier* copier) override;
    String Info() override;

private:
    void Recount();
    NodeRef* last_ = nullptr;
    int count_ = 0;
};

// Checked downcast: reports through _Zv_ASSERT when a node is not a sequence.
BASELIB_API CNode* CheckCSequence(CNode* node);
inline CSequence* ToCSequence(CNode* node) { return static_cast<CSequence*>(CheckCSequence(node)); }

// Walks a sequence's elements in order:
//   for (CSeqIterator it(seq); it; ++it) use(*it);
class BASELIB_API CSeqIterator {
public:
    explicit CSeqIterator(const CSequence* seq) : ref_(seq ? seq->First() : nullptr) {}
    explicit CSeqIterator(NodeRef* first) : ref_(first) {}

    explicit operator bool() const { return ref_ != nullptr; }
    bool More() const { return ref_ != nullptr; }
    CNode* operator*() const { return ref_->Get(); }
    CNode* Node() const { return ref_ ? ref_->Get() : nullptr; }
    NodeRef* Ref() const { return ref_; }
    CSeqIterator& operator++() {
        ref_ = ref_->Next();
        return *this;
    }
    // The current element's node, then steps on; null at the end.
    CNode* Next() {
        if (!ref_) return nullptr;
        CNode* n = ref_->Get();
        ref_ = ref_->Next();
        return n;
    }

private:
    NodeRef* ref_;
};

// ---------------------------------------------------------------------------
// A node that has a type.
class BASELIB_API CExpr : public CNode {
public:
    static int ClassMark() { return CNode::iFamily + 2; }

    CExpr() = default;
    explicit CExpr(const TypeRef& type) : ExprType(type) {}

    int LocalMark() const override { return 2; }
    bool IsKindOf(int mark) const override { return mark == ClassMark() || CNode::IsKindOf(mark); }

    void Serialize(ObjectStore& store) override;
    using CNode::Copy;
    CNode* Copy(NodeCopier* copier) override { return CopyAs(this, copier); }
    // Types are not copied: the copy refers to the same type.
    void Assign(CNode* source, NodeCopier* copier) override;
    String Info() override;

    TypeRef ExprType;
};

// The empty node: stands where the syntax allows nothing.
class BASELIB_API CEmpty : public CNode {
public:
    ZV_NODE_ALLOCATION(CEmpty);
    static int ClassMark() { return CNode::iFamily + 3; }
    int LocalMark() const override { return 3; }
    bool IsKindOf(int mark) const override { return mark == ClassMark() || CNode::IsKindOf(mark); }
    using CNode::Copy;
    CNode* Copy(NodeCopier* copier) override { return CopyAs(this, copier); }
};

// A type node.
class BASELIB_API CType : public CNode {
public:
    static int ClassMark() { return CNode::iFamily + 4; }

    int LocalMark() const override { return 4; }
    bool IsKindOf(int mark) const override { return mark == ClassMark() || CNode::IsKindOf(mark); }

    // Storage size in bytes; 0 when not known.
    virtual unsigned long Size() const { return size_; }
    void SetSize(unsigned long size) { size_ = size; }
    // The base equality: same class and same size. Classes with fields of their
    // own override it.
    virtual bool IsEqualTo(CType* other);
    // Equal types hash alike: the class and the size.
    virtual int Hash() const;

    void Serialize(ObjectStore& store) override;
    using CNode::Copy;
    CNode* Copy(NodeCopier* copier) override { return CopyAs(this, copier); }
    void Assign(CNode* source, NodeCopier* copier) override;

private:
    unsigned long size_ = 0;
};

// Inline: the passes ask a node's type tens of thousands of times a source.
inline CType* TypeRef::Get() const { return ref_ ? static_cast<CType*>(ref_->Get()) : nullptr; }

// ---------------------------------------------------------------------------
// A list of links (NodeRef*), kept in order. `new NodeRefPList` places the list
// in the current arena, which destroys it: a node's destructor must not delete
// its lists (the arena may have destroyed them first). Its entries live in the
// list's arena too: a removed entry's memory stays until the arena goes.
class BASELIB_API NodeRefPEntry {
public:
    explicit NodeRefPEntry(NodeRef* item) : item_(item) {}
    static void* operator new(std::size_t) = delete;  // made by the list only
    static void operator delete(void*) noexcept {}    // the arena's memory
    NodeRef*& GetItem() { return item_; }
    NodeRef* GetItem() const { return item_; }
    NodeRefPEntry* Next() const { return next_; }

private:
    friend class NodeRefPList;
    NodeRef* item_;
    NodeRefPEntry* next_ = nullptr;
};

class BASELIB_API NodeRefPList : public Persistent {
public:
    static constexpr int kSerialTag = 6;  // fixed: registered with the base family

    // The list's arena is the one it was placed in, whichever is current
    // when an entry is added later.
    NodeRefPList() : arena_(&NodeArena::For(this)) {}
    NodeRefPList(const NodeRefPList&) = delete;
    NodeRefPList& operator=(const NodeRefPList&) = delete;
    ~NodeRefPList() override;

    // No destructor record: the list holds nothing but arena memory.
    static void* operator new(std::size_t size) { return ArenaOwned<NodeRefPList>::New(size, nullptr); }
    static void operator delete(void* p) noexcept { ArenaOwned<NodeRefPList>::Delete(p); }

    NodeRefPEntry* First() const { return chain_.First(); }
    NodeRefPEntry* Last() const { return chain_.Last(); }
    int Count() const { return chain_.Count(); }
    bool IsEmpty() const { return chain_.IsEmpty(); }

    NodeRefPEntry* AddToTail(NodeRef* item);
    NodeRefPEntry* Add(NodeRef* item);  // at the head
    // Unlinks the first entry holding `item`; false when there is none.
    bool Remove(NodeRef* item);
    // Frees every entry; the list stays, empty.
    void Reset();

    int GetSerialTag() const override { return kSerialTag; }
    void Serialize(ObjectStore& store) override;

private:
    NodeRefPEntry* NewEntry(NodeRef* item);

    SList<NodeRefPEntry, &NodeRefPEntry::next_> chain_;
    NodeArena* arena_;  // where the entries go
};

// ---------------------------------------------------------------------------
// A list of {node, number} records (cross-reference ids, visited sets).
class BASELIB_API LNodeIDPEntry {
public:
    LNodeIDPEntry(CNode* node, unsigned id) : node(node), id(id) {}
    CNode* node;
    unsigned id;
    LNodeIDPEntry* next = nullptr;
};

class BASELIB_API LNodeIDPList : public Persistent {
public:
    static constexpr int kSerialTag = 7;  // fixed: registered with the base family

    LNodeIDPList() = default;
    LNodeIDPList(const LNodeIDPList&) = delete;
    LNodeIDPList& operator=(const LNodeIDPList&) = delete;
    ~LNodeIDPList() override;

    LNodeIDPEntry* First() const { return chain_.First(); }
    int Count() const { return chain_.Count(); }
    bool IsEmpty() const { return chain_.IsEmpty(); }

    LNodeIDPEntry* Add(CNode* node, unsigned id);        // at the head
    LNodeIDPEntry* AddToTail(CNode* node, unsigned id);
    LNodeIDPEntry* Find(const CNode* node) const;
    LNodeIDPEntry* FindID(unsigned id) const;
    void Reset();

    int GetSerialTag() const override { return kSerialTag; }
    void Serialize(ObjectStore& store) override;

private:
    SList<LNodeIDPEntry, &LNodeIDPEntry::next> chain_;
};

// ---------------------------------------------------------------------------
// Interning type table: registering a type equal to one registered before
// (same class and IsEqualTo) gives the slot of the first.
class BASELIB_API CTypeTable {
public:
    CTypeTable();
    ~CTypeTable();
    CTypeTable(const CTypeTable&) = delete;
    CTypeTable& operator=(const CTypeTable&) = delete;

    // `ref`, when given, becomes the slot of a newly registered type (it is set
    // to hold the type); otherwise the table makes one.
    TypeRef Register(CType* type, NodeRef* ref = nullptr);
    // The slot Register would give `type` when an equal type (or the type
    // itself) is registered; an empty reference, and nothing registered,
    // otherwise.
    TypeRef Find(CType* type) const;
    int Count() const;

private:
    struct Impl;
    Impl* impl_;
};

// Whether `holds` is true of `root` or of a node below it along the son
// chains; iterative, since trees can be deep.
template <class Predicate>
bool AnyNodeBelow(CNode* root, Predicate&& holds) {
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (holds(node)) return true;
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
    }
    return false;
}
