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

#include <cstddef>
#include <mutex>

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

    static NodeArena& Current();
    static NodeArena& Default();

    // Zeroed memory, 16-byte aligned, released with the arena; no destructor.
    void* Allocate(std::size_t size);
    // Zeroed memory for an object whose `destroy` runs when the arena goes,
    // unless Released first.
    void* AllocateObject(std::size_t size, void (*destroy)(void*));
    // The object at `p` (from AllocateObject) was destroyed early: its memory
    // stays until the arena goes, its destructor does not run again.
    static void Released(void* p);

    std::size_t BytesAllocated() const { return bytes_; }

private:
    struct Block;
    struct ObjectHeader;

    void* Bump(std::size_t size);
    Block* NewBlock(std::size_t capacity);

    Block* blocks_ = nullptr;          // newest first
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t nextBlockSize_;
    std::size_t bytes_ = 0;
    ObjectHeader* objects_ = nullptr;  // newest first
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
    static void* New(std::size_t size) { return NodeArena::Current().AllocateObject(size, &Destroy); }
    static void Delete(void* p) noexcept {
        if (p) NodeArena::Released(p);
    }
};
