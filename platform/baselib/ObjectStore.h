#pragma once
// Persistence: registered classes, and the object store that writes and reads
// them in one symmetric pass.
//
// A persistent class derives from Persistent, registers a SerialInfo (its
// persistent name and a factory that builds an empty instance for restoring)
// and implements Serialize with one `store << member` per stored member. The
// same Serialize writes when the store is storing and reads when it is
// restoring.
//
// Container format (little-endian): "ZVOS", version, then records: named roots
// ('R'), detached son slots that links lead to ('F'), end ('E'). Objects are
// written once, at their first reference, with their class name (once per
// container) and a body length; later references write the object's id. Links
// to son slots are slot ids resolved after the whole container is read, so a
// link may lead forward. A detached slot that a node written later holds as
// a son is claimed by that son (same slot id, a reference to the same object).
// The reader checks every count, id, class, kind, body length and nesting
// depth; on any fault it destroys what it made and reports.
//
// The same records have a compact form ("ZVOC"): numbers as variable-length
// integers, texts of one-byte units as bytes, coordinates as the difference
// from the one before, a son slot by its distance from the next new slot, no
// body lengths. A compact container can be handed to a sink piece by piece as
// it is written. The reader takes either form.
#include "baselib/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/NodeText.h"
#include "baselib/String.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class ObjectStore;
class Persistent;
class NodeRef;
class CNode;

// Raised by the store for a malformed container (restoring) or an object that
// cannot be written (storing). Load catches it and reports false.
class BASELIB_API StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using PersistentFactory = Persistent* (*)(ObjectStore&);

// Takes the bytes of a container as they are written; false when they could
// not be taken (the store then fails).
class BASELIB_API ByteSink {
public:
    virtual ~ByteSink();
    virtual bool Put(const std::uint8_t* data, std::size_t size) = 0;
};

// Registration record: {persistent name, factory, 0, 0}. The name must live as
// long as the process (a literal).
struct SerialInfo {
    const char* name = nullptr;
    PersistentFactory factory = nullptr;
    unsigned reserved1 = 0;
    unsigned reserved2 = 0;
};

// Registers one class: returns its tag, unique in the process.
BASELIB_API int RegisterPersistent(const char* module, const SerialInfo& info);
// Registers `count` classes under consecutive tags; returns the first, so the
// tag of table[k] is the result plus k.
BASELIB_API int RegisterPersistent(const char* module, const SerialInfo* table, int count);
// The record registered under `tag`, or null.
BASELIB_API const SerialInfo* FindSerialInfo(int tag);
// The tag registered last under `name`, or 0.
BASELIB_API int FindSerialTag(const char* name);

class BASELIB_API Persistent {
public:
    Persistent() = default;
    Persistent(const Persistent&) = default;
    Persistent& operator=(const Persistent&) = default;
    virtual ~Persistent();

    // 0 for a class that is not registered (it can be embedded, not referenced).
    virtual int GetSerialTag() const;
    virtual SerialInfo GetSerialInfo() const;
    // The Persistent part stores nothing.
    virtual void Serialize(ObjectStore& store);
    // Called on every restored object, in creation order, once the whole
    // container is read and its links resolved: for state derived from what
    // was restored (a program's type table). Throwing StoreError fails Load.
    virtual void Restored() {}
    // The object as a node, or null (a cheap kind test for the store).
    virtual CNode* AsNode() { return nullptr; }
};

class BASELIB_API ObjectStore {
public:
    // Neutral: neither storing nor restoring; every member operation does
    // nothing (Serialize can run without effect).
    enum Mode { Neutral, Storing, Restoring };

    // The wire form a storing store writes (a restoring one reads either).
    enum class Wire { Fixed, Compact };

    explicit ObjectStore(Mode mode = Neutral, Wire wire = Wire::Fixed);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    Mode GetMode() const { return mode_; }
    bool IsStoring() const { return mode_ == Storing; }
    bool IsRestoring() const { return mode_ == Restoring; }
    // Whether the container written or read is in the compact form.
    bool IsCompact() const { return compact_; }

    // Nesting limit of objects and embedded records, for writing and reading.
    static constexpr int kDefaultMaxDepth = 2000;
    void SetMaxDepth(int depth);

    // --- Storing -------------------------------------------------------------
    // Adds a named root; objects shared between roots are written once.
    // Throws StoreError for an object that cannot be written (unregistered
    // class, nesting too deep, a son slot met twice); the container is then
    // incomplete: Finish gives no bytes and WriteFile fails.
    void PutRoot(const String& name, Persistent* root);
    // Ends the container (detached slots, end record) and returns its bytes.
    const std::vector<std::uint8_t>& Finish();
    // A compact container is handed to `sink` as it is written, in pieces of
    // at most a few tens of KiB, instead of being kept whole: set before the
    // first root. FinishInto ends it and hands the rest over; false when the
    // container is incomplete or the sink refused a piece.
    void StreamTo(ByteSink& sink);
    bool FinishInto();
    bool WriteFile(const std::string& utf8Path);

    // --- Restoring -----------------------------------------------------------
    // Reads a whole container. False (with Error()) on any fault; everything
    // made before the fault is destroyed again. Nodes (and the slots and lists
    // they hold) are allocated in the current node arena, which owns them;
    // other restored objects belong to the caller, through their owners.
    bool Load(const std::uint8_t* data, std::size_t size);
    bool Load(const std::vector<std::uint8_t>& bytes) { return Load(bytes.data(), bytes.size()); }
    bool LoadFile(const std::string& utf8Path);
    const std::string& Error() const { return error_; }
    // Roots after a successful Load (storing: those put so far).
    Persistent* GetRoot(const String& name) const;
    template <class T>
    T* GetRootAs(const String& name) const { return dynamic_cast<T*>(GetRoot(name)); }
    std::vector<String> RootNames() const;

    // --- Symmetric members ---------------------------------------------------
    // Numbers wider than a byte: a compact store's write with room in its
    // buffer is inline (a saved model writes some forty thousand), also in a
    // large caller such as a node's Serialize; the rest is StreamNumber's.
    template <class Number>
        requires(std::is_integral_v<Number> && sizeof(Number) > 1)
    __attribute__((always_inline)) ObjectStore& operator<<(Number& v) {
        if (PutCompactFast(CompactWire(v))) return *this;
        return StreamNumber(v);
    }
    ObjectStore& operator<<(char& v);
    ObjectStore& operator<<(signed char& v);
    ObjectStore& operator<<(unsigned char& v);
    __attribute__((always_inline)) ObjectStore& operator<<(bool& v) {
        if (storingCompact_ && put_ != putEnd_) {
            *put_++ = v ? 1 : 0;
            return *this;
        }
        return StreamBool(v);
    }
    ObjectStore& operator<<(double& v);
    ObjectStore& operator<<(String& v);
    // As a String; restored into the arena of the text's holder.
    ObjectStore& operator<<(NodeText& v);
    // Inline: a model's nodes and keyword marks write about ten thousand.
    ObjectStore& operator<<(FileCoordinate& v) {
        if (storingCompact_) StoreCoordinate(v);
        else if (compact_) CompactCoordinate(v);
        else WordCoordinate(v);
        return *this;
    }

    // Enumerations are stored as their numbers (32-bit).
    template <class E>
        requires std::is_enum_v<E>
    ObjectStore& operator<<(E& v) {
        int n = static_cast<int>(v);
        *this << n;
        v = static_cast<E>(n);
        return *this;
    }

    // An embedded record: its Serialize runs in place.
    ObjectStore& operator<<(Persistent& embedded);

    // An embedded value record: a class with a Serialize of its own and no
    // virtual table (keyword marks, type references, which every node holds
    // many of). Streamed in place under the same nesting guard as an embedded
    // Persistent, so it writes and reads exactly what a Persistent with that
    // Serialize would; a neutral store does nothing.
    // Inline: a model holds a keyword mark or a type reference in nearly
    // every node.
    template <class R>
        requires(!std::derived_from<R, Persistent>)
    ObjectStore& Embed(R& record) {
        if (mode_ == Neutral) return *this;
        Nesting nesting(*this);
        record.Serialize(*this);
        return *this;
    }

    // A record pointer: the object is written once; every pointer to it is
    // restored to the same new object. Restoring checks that the object is a T.
    // Stream straight into the member that keeps the pointer, never into a
    // local: a failed load clears every pointer it set, then destroys the
    // objects it made (newest first), so no destructor frees one of them.
    ObjectStore& operator<<(Persistent*& object) { return Pointer(object); }
    template <class T>
        requires std::derived_from<T, Persistent>
    ObjectStore& operator<<(T*& object) { return Pointer(object); }

    // A pointer to an object the holder owns (deletes): as operator<< for a
    // record pointer, but restoring rejects an object that a second owner
    // claims, and one whose body is still being read (it would own one of
    // its owners), so a damaged container can make neither two owners of one
    // object nor an ownership cycle. Every owning pointer goes through here.
    template <class T>
        requires std::derived_from<T, Persistent>
    ObjectStore& Owned(T*& object) {
        Pointer(object, Reference::Owner);
        if (mode_ == Restoring && object) Claim(object);
        return *this;
    }

    // Restoring: remembers a pointer that the caller set to something this
    // load made (outside any streamed member), so that a failed load clears
    // it before destroying what it made.
    template <class T>
    void ClearOnFailure(T*& pointer) {
        if (mode_ == Restoring) Assigned(&pointer, [](void* at) { *static_cast<T**>(at) = nullptr; });
    }

    // Storing a compact container: room for an embedded record of at most
    // `size` bytes that the caller writes itself (as CompactRoom below),
    // under Embed's nesting limit; null when the store takes Embed's way.
    std::uint8_t* EmbeddedRoom(std::size_t size) {
        return storingCompact_ && depth_ < maxDepth_ ? CompactRoom(size) : nullptr;
    }

    // Storing a compact container: an embedded record of one byte, as
    // EmbeddedRoom(1) and a write; false, nothing written, when the buffer
    // is full or the store takes Embed's way (the caller then does).
    bool PutEmbeddedByte(std::uint8_t byte) {
        if (!storingCompact_ || depth_ >= maxDepth_ || put_ == putEnd_) return false;
        *put_++ = byte;
        return true;
    }

    // Writes an object reference (storing only).
    void Store(Persistent* object) {
        if (!object && PutCompactFast(0)) return;  // a null reference: one zero byte
        StoreObject(object);
    }
    // Writes `count` 32-bit numbers exactly as `<<` on each would (storing
    // only): one call for a run of numbers a record writes many of.
    void StoreInts(const std::int32_t* values, std::size_t count);
    // Storing a compact container: the write position, with room for `size`
    // bytes, for a record that writes a run of compact numbers itself (as
    // PutCompact below, the bytes `<<` would write); Written takes the
    // position after them.
    std::uint8_t* CompactRoom(std::size_t size) {
        if (std::size_t(putEnd_ - put_) < size) MakeRoom(size);
        return put_;
    }
    void Written(std::uint8_t* end) { put_ = end; }
    bool IsStoringCompact() const { return storingCompact_; }
    // A number as `<<` writes it in the compact form, at `at` (room for
    // kMaxNumberBytes); the end.
    static constexpr std::size_t kMaxNumberBytes = 10;
    template <class Number>
        requires(std::is_integral_v<Number> && sizeof(Number) > 1)
    static std::uint8_t* PutCompact(std::uint8_t* at, Number value) {
        return PutLeb128(at, CompactWire(value));
    }
    // A coordinate as `<<` writes it in the compact form, at `at` (room for
    // kMaxCoordinateBytes), after the one written before; the end.
    static constexpr std::size_t kMaxCoordinateBytes = 30;
    std::uint8_t* PutCoordinate(std::uint8_t* at, const FileCoordinate& v) {
        const FileCoordinate last = lastStored_;
        lastStored_ = v;
        return PutCoordinateAfter(at, last, v);
    }
    // Two coordinates as two PutCoordinate write them (room for twice
    // kMaxCoordinateBytes), the first kept in a register for the second:
    // a node's extent and a keyword mark's are written this way.
    std::uint8_t* PutCoordinates(std::uint8_t* at, FileCoordinate first, FileCoordinate second) {
        const FileCoordinate last = lastStored_;
        lastStored_ = second;
        return PutCoordinateAfter(PutCoordinateAfter(at, last, first), first, second);
    }

    // A count of items that follow, each taking at least `minItemBytes` bytes:
    // restoring rejects a negative count or one the remaining body cannot hold.
    void StreamCount(int& count, std::size_t minItemBytes = 1) {
        *this << count;
        if (mode_ == Restoring) CheckCount(count, minItemBytes);
    }

    // Node slots; normally reached through operator<<(ObjectStore&, NodeRef&)
    // and operator<<(ObjectStore&, NodeRef*&) declared in Node.h.
    // A son: the slot and its node. Restoring appends the slot to the son
    // chain of the node being restored, so restored nodes get their chains back
    // in stream order (base levels first, then declaration order).
    void StreamSon(NodeRef& slot);
    // Storing: an empty son slot that exists only in the stream (a node keeps
    // the slots it seldom sets apart until one is written): it takes the next
    // slot number and is written as StreamSon writes an empty slot. No link
    // can lead to it. Restoring never calls it: the reader streams every slot
    // into the node.
    void StreamEmptySon() {
        // Its distance from the next new slot (0) and a null node (0).
        if (storingCompact_ && putEnd_ - put_ >= 2) {
            ++slotCount_;
            put_[0] = 0;
            put_[1] = 0;
            put_ += 2;
            return;
        }
        StreamEmptySlot();
    }
    // A link to a son slot held elsewhere (null allowed). `accept`, when given,
    // checks the node of the slot once all links are resolved.
    // Inline: a null link, about half of a model's, is one zero byte.
    void StreamLink(NodeRef*& link, bool (*accept)(const CNode*) = nullptr) {
        if (storingCompact_ && !link && PutCompactFast(0)) return;
        StreamSlotLink(link, accept);
    }
    // Restoring a link in two steps, for a link whose slot is made only when
    // it is not null: ReadLink reads it (0 for null), FixLink has `link` filled
    // with it once all links are resolved.
    std::uint32_t ReadLink();
    void FixLink(NodeRef*& link, std::uint32_t wire, bool (*accept)(const CNode*) = nullptr);

    // Rejects the container being read (restoring) with a reason.
    [[noreturn]] void Fail(const std::string& reason);

private:
    // One more level of objects and embedded records for its lifetime;
    // fails the store past the nesting limit.
    class Nesting {
    public:
        explicit Nesting(ObjectStore& store) : depth_(store.depth_) {
            if (++depth_ > store.maxDepth_) {
                --depth_;
                store.Fail("nesting too deep");
            }
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& depth_;
    };

    // How the object being read is referred to: a record pointer may lead
    // back to an object whose body is still being read (a parent); a son or
    // an owned object may not, or the tree would contain itself.
    enum class Reference { Record, Son, Owner };

    template <class T>
    ObjectStore& Pointer(T*& object, Reference reference = Reference::Record) {
        if (mode_ == Storing) {
            Store(object);
        } else if (mode_ == Restoring) {
            Persistent* p = ReadObject(reference);
            T* typed = nullptr;
            if (p) {
                typed = dynamic_cast<T*>(p);
                if (!typed) Fail("object of the wrong kind");
            }
            object = typed;
            Assigned(&object, [](void* at) { *static_cast<T**>(at) = nullptr; });
        }
        return *this;
    }

    ObjectStore& EmbedRecord(void* record, void (*serialize)(void*, ObjectStore&));
    void StoreObject(Persistent* object);
    // Storing a non-null object (StoreObject's work; inlined into a son's).
    void StoreNonNull(Persistent* object);
    void StreamSlotLink(NodeRef*& link, bool (*accept)(const CNode*));
    void StreamEmptySlot();
    void CheckCount(int count, std::size_t minItemBytes);
    // After a failed load: clears every pointer the reader set, then
    // destroys what it made (no destructor sees an object twice).
    void DiscardRead();

    // The compact form's numbers: unsigned LEB128, signed values zigzagged
    // first.
    static std::uint64_t Zigzag(std::int64_t value) {
        return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
    }
    // Writes `value` at `p` (room for 10 bytes) and returns the end.
    static std::uint8_t* PutLeb128(std::uint8_t* p, std::uint64_t value) {
        while (value >= 0x80) {
            *p++ = std::uint8_t(value | 0x80);
            value >>= 7;
        }
        *p++ = std::uint8_t(value);
        return p;
    }
    // A coordinate in the compact form, after `last`.
    static std::uint8_t* PutCoordinateAfter(std::uint8_t* at, FileCoordinate last, FileCoordinate v) {
        const bool otherFile = ((v.Word() ^ last.Word()) & FileCoordinate::kFileMask) != 0;
        const std::int64_t line = v.Line(), lastLine = last.Line();
        at = PutLeb128(at, Zigzag(line - lastLine) * 2 + (otherFile ? 1 : 0));
        if (otherFile) at = PutLeb128(at, std::uint64_t(v.File()));
        const std::int64_t from = otherFile || line != lastLine ? 0 : last.Column();
        return PutLeb128(at, Zigzag(std::int64_t(v.Column()) - from));
    }
    template <class Number>
    static std::uint64_t CompactWire(Number value) {
        if constexpr (std::is_signed_v<Number>) return Zigzag(value);
        else return value;
    }
    // Storing a compact container with room in the buffer: writes the
    // number and returns true; else false.
    __attribute__((always_inline)) bool PutCompactFast(std::uint64_t value) {
        if (!storingCompact_ || putEnd_ - put_ < 10) return false;
        put_ = PutLeb128(put_, value);
        return true;
    }
    // A number or truth value of any form or mode, the way the fast path
    // does not take.
    ObjectStore& StreamNumber(int& v);
    ObjectStore& StreamNumber(unsigned& v);
    ObjectStore& StreamNumber(short& v);
    ObjectStore& StreamNumber(unsigned short& v);
    ObjectStore& StreamNumber(long& v);
    ObjectStore& StreamNumber(unsigned long& v);
    ObjectStore& StreamNumber(long long& v);
    ObjectStore& StreamNumber(unsigned long long& v);
    ObjectStore& StreamNumber(char16_t& v);
    ObjectStore& StreamBool(bool& v);
    // Storing: where the next byte goes, and the buffer's end.
    std::size_t Length() const;
    void SetLength(std::size_t length);
    Persistent* ReadObject(Reference reference);
    // An object's kind and its number (id, class index or name length).
    void PutObjectHead(std::uint8_t kind, std::uint32_t value);
    std::uint8_t GetObjectHead(std::uint32_t& value);
    void Claim(const Persistent* object);
    // A son slot's id; compact: its distance from `met`, the count of slots
    // met so far (0 for a new slot).
    void PutSlotId(std::uint32_t id, std::uint32_t met);
    std::uint32_t GetSlotId(std::uint32_t met);
    // Remembers a pointer the reader set, so that a failed load can clear it
    // before destroying the objects it made.
    void Assigned(void* at, void (*clear)(void*));
    void Raw(void* bytes, std::size_t size);
    // Storing: at least `size` free bytes at the end of the buffer (a
    // streamed container hands its full buffer to the sink first).
    void MakeRoom(std::size_t size);
    // A compact number (storing). Restoring checks the value fits `bits`.
    void PutVarint(std::uint64_t value);
    template <class Type, class Wire>
    ObjectStore& NumberAs(Type& v);
    std::uint64_t GetVarint(int bits);
    template <class Number>
    Number CompactNumber(Number value);
    void CompactCoordinate(FileCoordinate& v);
    // Storing a compact container (inline: a model writes about ten thousand).
    void StoreCoordinate(const FileCoordinate& v) { put_ = PutCoordinate(CompactRoom(kMaxCoordinateBytes), v); }
    void WordCoordinate(FileCoordinate& v);  // the fixed form: the word and the line
    void CompactTextUnits(char16_t* units, std::uint32_t count, bool wide);
    // A text's stored form, shared by String and NodeText: its length (32
    // bits), then its units; compact: the length and whether a unit needs
    // two bytes in one number, then the units in one or two bytes each.
    // RestoredTextLength reads and checks the length, RestoredTextUnits the
    // units.
    void StoreText(std::u16string_view text);
    std::uint32_t RestoredTextLength(bool& wide);
    void RestoredTextUnits(char16_t* units, std::uint32_t count, bool wide);
    template <std::size_t N>
    void Fixed(void* bytes);  // Raw with a size known at compile time
    void WriteHeader();

    struct Impl;
    Mode mode_;
    bool compact_ = false;  // the compact form: set when storing starts or a container is read
    bool storingCompact_ = false;
    // Storing: the next free byte of the buffer and its end.
    std::uint8_t* put_ = nullptr;
    std::uint8_t* putEnd_ = nullptr;
    std::uint32_t slotCount_ = 0;  // storing: the son slots met so far
    FileCoordinate lastStored_;    // storing a compact container: the coordinate written last
    int maxDepth_ = kDefaultMaxDepth;
    int depth_ = 0;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

// A persistent singly linked array of records that own their `next` link
// (T derives from Persistent and has a public `T* next`). The array owns its
// elements. Stored as the element count, then each element by reference.
template <class T>
class PArray : public Persistent {
public:
    T* head = nullptr;

    PArray() = default;
    PArray(const PArray&) = delete;
    PArray& operator=(const PArray&) = delete;
    ~PArray() override { Clear(); }

    int Count() const {
        int n = 0;
        for (T* e = head; e; e = e->next) ++n;
        return n;
    }
    // Element i, or null past the end.
    T* operator[](int i) const {
        T* e = head;
        while (e && i-- > 0) e = e->next;
        return i < 0 ? e : nullptr;
    }
    T* Append(T* element) {
        T** link = &head;
        while (*link) link = &(*link)->next;
        element->next = nullptr;
        return *link = element;
    }
    void Clear() {
        while (T* e = head) {
            head = e->next;
            delete e;
        }
    }

    void Serialize(ObjectStore& store) override {
        if (store.IsStoring()) {
            int n = Count();
            store << n;
            for (T* e = head; e; e = e->next) store.Store(e);
        } else if (store.IsRestoring()) {
            Clear();
            int n = 0;
            store.StreamCount(n);
            T** link = &head;
            for (int i = 0; i < n; ++i) {
                store.Owned(*link);
                if (!*link) store.Fail("null element in an array");
                link = &(*link)->next;
            }
            *link = nullptr;
        }
    }
};
