#pragma once
// Node memory. A program's nodes live in one arena and are released together
// when the arena goes: nothing frees a node through a son chain that may share
// sons. Allocation bumps a pointer in large zeroed blocks, so the memory of a
// new node reads as zero in every field its constructor leaves unset.
//
// The arena in force is the innermost NodeArena::Scope of the calling thread;
// without one, allocations go to the process-wide default arena, which is never
// released.
#include "baselib/Export.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>

// The address range every arena block is carved from: reserved (no access,
// no commit charge) at the first block, committed block by block. Arena
// pointers then fit 32 bits, which halves a son slot (NodeRef).
class BASELIB_API NodeSpace {
public:
    // A node as a 32-bit number: 0 for null, an even number for an 8-byte
    // aligned address in the range, an odd one for any other address (a
    // node on the stack), kept in a process-wide table.
    [[gnu::always_inline]] static std::uint32_t Encode(const void* p) {
        if (!p) return 0;
        // Rotated, an address that is not 8-byte aligned is far above the range.
        const std::uintptr_t d = std::rotr(reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(base_), 3);
        if (d < granules_) return std::uint32_t(d) << 1;
        return EncodeFar(p);
    }
    [[gnu::always_inline]] static void* Decode(std::uint32_t v) {
        if (v & 1) [[unlikely]]
            return DecodeFar(v);
        return v ? base_ + (std::uintptr_t(v) << 2) : nullptr;
    }

    // A link to an 8-byte aligned object as a 32-bit number relative to the
    // link's own address `from` (4-byte aligned, so the distance is a
    // multiple of 4): 0 for null, an even number within 4 GiB either way,
    // else an odd number as above. Links within one object (the son slots of
    // a node on the stack) and between arena blocks need no table.
    [[gnu::always_inline]] static std::int32_t EncodeLink(const void* from, const void* to) {
        if (!to) return 0;
        const std::intptr_t d = static_cast<const char*>(to) - static_cast<const char*>(from);
        if (std::uintptr_t(d + kReach) < std::uintptr_t(2 * kReach)) return std::int32_t(d >> 1);
        return std::int32_t(EncodeFar(to));
    }
    [[gnu::always_inline]] static void* DecodeLink(const void* from, std::int32_t v) {
        if (v & 1) [[unlikely]]
            return DecodeFar(std::uint32_t(v));
        // In integers: the slot is another object than the link, which
        // pointer arithmetic on the link's address may not reach.
        return v ? reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(from) + std::uintptr_t(std::intptr_t(v) << 1))
                 : nullptr;
    }

    // A zeroed, committed block of `bytes` (a multiple of the page size; at
    // least 2 MiB get huge-page alignment); throws std::bad_alloc when the
    // range is full or the system refuses the memory.
    static void* TakeBlock(std::size_t bytes);
    // Returns a block; its first `used` bytes may be non-zero.
    static void GiveBack(void* block, std::size_t bytes, std::size_t used);

private:
    static constexpr std::intptr_t kReach = std::intptr_t(1) << 32;
    static std::uint32_t EncodeFar(const void* p);
    static void* DecodeFar(std::uint32_t v);

    static char* base_;
    // The range's size in 8-byte granules; node numbers count 4-byte units
    // and are even, so the range is at most 16 GiB.
    static std::size_t granules_;
};

class BASELIB_API NodeArena {
public:
    NodeArena();
    // Runs the destructors of the objects still alive (newest first), then
    // frees every block.
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Makes an arena the current one of this thread for the scope's lifetime.
    class BASELIB_API Scope {
    public:
        explicit Scope(NodeArena& arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NodeArena* previous_;
    };

    // Read for every allocation: inline, from the thread's own word.
    static NodeArena& Current() {
        NodeArena* const arena = current_;
        return arena ? *arena : Default();
    }
    static NodeArena& Default();
    // Where memory that belongs with the object at `p` goes (a node's text):
    // the current arena when it holds `p`; the default arena when that holds
    // it (nodes that outlive every program); else the current arena (a value
    // on the stack goes with the work in hand).
    static NodeArena& For(const void* p) {
        NodeArena& current = Current();
        // Mostly the member of a node just made, in the current bump block.
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
        if (!current.shared_ && at - reinterpret_cast<std::uintptr_t>(current.bumpStart_) <
                                    std::uintptr_t(current.cursor_ - current.bumpStart_))
            return current;
        return ForElsewhere(current, p);
    }

    // The alignment a request gets unless it asks for less.
    static constexpr std::size_t kMaxAlign = 16;
    // Requests above this size get a block of their own.
    static constexpr std::size_t kLargeRequest = 2 * 1024 * 1024;

    // Zeroed memory aligned to `align` (a power of two, at most kMaxAlign;
    // sizes are counted in 8-byte words), released with the arena; no
    // destructor.
    void* Allocate(std::size_t size, std::size_t align = kMaxAlign) {
        if (void* at = BumpInBlock(size, align)) return at;
        return AllocateSlow(size, align);
    }
    // Zeroed memory for an object whose `destroy` runs when the arena goes,
    // unless Released first; a null `destroy` keeps no record. The arena keeps one word per such object, not a
    // header beside it. An object whose first word reads null when the arena
    // goes counts as released (a polymorphic object's first word is its
    // virtual table pointer).
    void* AllocateObject(std::size_t size, void (*destroy)(void*), std::size_t align = kMaxAlign) {
        void* object = BumpInBlock(size, align);
        if (!object) return AllocateObjectSlow(size, destroy, align);
        if (destroy) Record(object, destroy);
        return object;
    }
    // The object at `p` (from AllocateObject) was destroyed early: its memory
    // stays until the arena goes, its destructor does not run again. Clears
    // the object's first word.
    static void Released(void* p);

    std::size_t BytesAllocated() const { return bytes_ + std::size_t(cursor_ - bumpStart_); }

    // Whether `p` points into memory this arena handed out.
    bool Contains(const void* p) const;

    // Runs when any arena goes, after its destructors and before its blocks
    // are freed: what the objects made without a record (no destructor run)
    // leave in process-wide tables is dropped there. One hook per process.
    using ReleaseHook = void (*)(const NodeArena&);
    static void SetReleaseHook(ReleaseHook hook);

    // The table of the arena's shared node texts (NodeText.cpp), null until
    // its first one: held here, not looked up by the arena's address; read
    // and written under the text tables' lock.
    void*& TextTableSlot() const { return textTable_; }

private:
    struct Block;
    struct RecordChunk;

    // The inline part of every allocation: a request that fits the bump
    // block of an arena used by one thread takes its room there; null sends
    // it the long way.
    void* BumpInBlock(std::size_t size, std::size_t align) { return shared_ ? nullptr : TakeRoom(size, align); }
    // Room for a request that is not large in the bump block (sizes rounded
    // to 8-byte words), or null when it does not fit.
    // The cursor stays 8-byte aligned (sizes are whole words, blocks start
    // aligned to kMaxAlign), so a request for no more than that takes it as it
    // is. What the bump block hands out is counted when the arena leaves it.
    void* TakeRoom(std::size_t size, std::size_t align) {
        size = (size ? size + 7 : 8) & ~std::size_t(7);
        std::size_t at = reinterpret_cast<std::size_t>(cursor_);
        const std::size_t limit = reinterpret_cast<std::size_t>(limit_);
        if (align > 8) {
            at = (at + align - 1) & ~(align - 1);
            if (at > limit) return nullptr;
        }
        if (size > kLargeRequest || limit - at < size) return nullptr;
        cursor_ = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }
    void* AllocateSlow(std::size_t size, std::size_t align);
    static NodeArena& ForElsewhere(NodeArena& current, const void* p);
    void* AllocateObjectSlow(std::size_t size, void (*destroy)(void*), std::size_t align);
    void* Bump(std::size_t size, std::size_t align);
    bool Holds(const void* p);  // Contains, under the lock of a shared arena
    Block* NewBlock(std::size_t capacity);
    void Record(void* object, void (*destroy)(void*));
    void** RecordSlots(std::size_t count);
    void DestroyObjects();

    // The arena in force on this thread (see Scope), or null for the default
    // one. The initial-exec model reads it at a fixed offset from the thread
    // pointer instead of calling the dynamic loader for its address.
    static __thread NodeArena* current_ __attribute__((tls_model("initial-exec")));

    Block* blocks_ = nullptr;          // newest first
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    char* bumpStart_ = nullptr;        // where the bump block's room starts
    std::size_t nextBlockSize_;
    std::size_t bytes_ = 0;            // handed out of the blocks left and large blocks
    // Destructor records: object addresses in order of allocation, and where
    // the destroy function changes, the previous function and a mark.
    RecordChunk* records_ = nullptr;   // newest first
    void (*destroy_)(void*) = nullptr; // of the objects recorded since the last mark
    mutable void* textTable_ = nullptr;
    bool shared_ = false;              // the default arena: used from any thread
    std::mutex mutex_;
};

// Class-level allocation into the current arena for a polymorphic class whose
// objects start at their `Base` part (single inheritance); the arena runs the
// virtual destructor when it goes. `delete` runs the destructor at once and
// leaves the memory to the arena.
template <class Base>
struct ArenaOwned {
    static void Destroy(void* p) { static_cast<Base*>(p)->~Base(); }
    // Object sizes are multiples of 8; a class that needs more alignment
    // declares its own allocation.
    static void* New(std::size_t size, void (*destroy)(void*) = &Destroy) {
        return NodeArena::Current().AllocateObject(size, destroy, alignof(void*));
    }
    static void Delete(void* p) noexcept {
        if (p) NodeArena::Released(p);
    }
};
