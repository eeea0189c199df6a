#include "baselib/NodeArena.h"

#include "baselib/HugeBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kAlign = NodeArena::kMaxAlign;  // of a block's payload
constexpr std::size_t kWord = 8;                      // the unit of request sizes
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kMaxBlock = 8 * 1024 * 1024;
static_assert(NodeArena::kLargeRequest == kMaxBlock / 4);

constexpr std::size_t RoundUp(std::size_t n, std::size_t to = kAlign) { return (n + to - 1) & ~(to - 1); }

// Destructor records: the word after a function pointer that closes a run.
// No object lives at address 1.
void* const kRunMark = reinterpret_cast<void*>(std::uintptr_t(1));
// Record chunks grow to this many words: a small program's arena keeps
// small ones.
constexpr std::size_t kFirstChunkWords = 64;
constexpr std::size_t kMaxChunkWords = 4096;

// Read for every allocation: the initial-exec model reads it at a fixed
// offset instead of calling the dynamic loader for its address.
thread_local NodeArena* tCurrent __attribute__((tls_model("initial-exec"))) = nullptr;

std::atomic<NodeArena::ReleaseHook> gReleaseHook{nullptr};

}  // namespace

struct NodeArena::Block {
    Block* next;
    std::size_t capacity;
    std::size_t mapped;  // bytes of a huge block, 0 for a block from calloc
    std::size_t used;    // payload bytes handed out, known once the block is left
    // Payload follows, aligned to kAlign.
    char* Data() { return reinterpret_cast<char*>(this) + RoundUp(sizeof(Block)); }
};

namespace {

// Clears the used part of a block that is kept: `data` is 16-byte aligned.
// memset switches to a string store from 2 KiB on, one step per byte; plain
// vector stores clear the few KiB of a small program's blocks in a few
// hundred instructions.
void ClearUsed(char* data, std::size_t bytes) {
#if defined(__GNUC__) && defined(__SSE2__)
    using Chunk [[gnu::vector_size(16), gnu::may_alias]] = long long;
    auto* at = reinterpret_cast<Chunk*>(data);
    for (std::size_t chunks = bytes / 64; chunks != 0; --chunks, at += 4) {
        at[0] = Chunk{};
        at[1] = Chunk{};
        at[2] = Chunk{};
        at[3] = Chunk{};
        // Keeps the compiler from turning the loop back into memset.
        asm volatile("" : : "r"(at) : "memory");
    }
    data = reinterpret_cast<char*>(at);
    bytes %= 64;
#endif
    std::memset(data, 0, bytes);
}

// Small blocks of arenas that went, kept for the next arena of the process:
// a process that parses many small programs does not allocate and clear its
// blocks anew for each one. A block is kept cleared, and only the bytes its
// arena handed out are cleared. Huge blocks go back to the system.
class BlockCache {
public:
    // A cleared block of `total` bytes (header included), or null.
    void* Take(std::size_t total) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].total != total) continue;
            void* raw = blocks_[i].raw;
            blocks_[i] = blocks_.back();
            blocks_.pop_back();
            bytes_ -= total;
            return raw;
        }
        return nullptr;
    }
    // Keeps the block at `raw` after clearing its first `used` payload bytes
    // at `data`; false (nothing done) when the cache is full.
    bool Keep(void* raw, std::size_t total, char* data, std::size_t used) {
        std::lock_guard lock(mutex_);
        if (bytes_ + total > kMaxBytes) return false;
        ClearUsed(data, used);
        blocks_.push_back({raw, total});
        bytes_ += total;
        return true;
    }

private:
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    struct Cached {
        void* raw;
        std::size_t total;
    };
    std::mutex mutex_;
    std::vector<Cached> blocks_;
    std::size_t bytes_ = 0;
};

// Never destroyed: arenas may go during the process's exit.
BlockCache& Cache() {
    static BlockCache* cache = new BlockCache;
    return *cache;
}

// Records how much of the bump block (the newest, `b`) was handed out. A
// large request's block is never first while there is a bump block, and is
// huge anyway.
template <class Block>
void NoteBlockUse(Block* b, const char* cursor) {
    if (b && !b->mapped && cursor >= b->Data() && cursor <= b->Data() + b->capacity)
        b->used = std::size_t(cursor - b->Data());
}

}  // namespace

// A run of destructor records, in the arena's own memory.
struct NodeArena::RecordChunk {
    RecordChunk* older;
    std::size_t capacity;
    std::size_t used;
    // `capacity` words follow.

    void** Words() { return reinterpret_cast<void**>(this + 1); }
    static std::size_t Bytes(std::size_t capacity) { return sizeof(RecordChunk) + capacity * sizeof(void*); }
};

NodeArena::NodeArena() : nextBlockSize_(kFirstBlock) {}

NodeArena::~NodeArena() {
    DestroyObjects();
    if (ReleaseHook hook = gReleaseHook.load(std::memory_order_acquire)) hook(*this);
    NoteBlockUse(blocks_, cursor_);
    while (Block* b = blocks_) {
        blocks_ = b->next;
        if (b->mapped)
            UnmapHugeBlock(b, b->mapped);
        else if (!Cache().Keep(b, RoundUp(sizeof(Block)) + b->capacity, b->Data(), b->used))
            std::free(b);
    }
}

// Newest first. Reading back, a mark says that the objects before it (older)
// had the function in the word before the mark.
void NodeArena::DestroyObjects() {
    void (*destroy)(void*) = destroy_;
    for (RecordChunk* chunk = records_; chunk; chunk = chunk->older) {
        for (std::size_t i = chunk->used; i-- > 0;) {
            void* word = chunk->Words()[i];
            if (word == kRunMark) {
                destroy = reinterpret_cast<void (*)(void*)>(chunk->Words()[--i]);
            } else if (*static_cast<void**>(word)) {
                destroy(word);
            }
        }
    }
}

bool NodeArena::Contains(const void* p) const {
    const char* at = static_cast<const char*>(p);
    for (Block* b = blocks_; b; b = b->next)
        if (at >= b->Data() && at < b->Data() + b->capacity) return true;
    return false;
}

bool NodeArena::Holds(const void* p) {
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (shared_) lock.lock();
    return Contains(p);
}

NodeArena& NodeArena::For(const void* p) {
    NodeArena& current = Current();
    if (current.Holds(p)) return current;
    NodeArena& fallback = Default();
    return &fallback != &current && fallback.Holds(p) ? fallback : current;
}

void NodeArena::SetReleaseHook(ReleaseHook hook) { gReleaseHook.store(hook, std::memory_order_release); }

NodeArena::Scope::Scope(NodeArena& arena) : previous_(tCurrent) { tCurrent = &arena; }
NodeArena::Scope::~Scope() { tCurrent = previous_; }

NodeArena& NodeArena::Default() {
    // Never destroyed: nodes made outside any scope stay valid to the end.
    static NodeArena* arena = [] {
        auto* a = new NodeArena;
        a->shared_ = true;
        return a;
    }();
    return *arena;
}

NodeArena& NodeArena::Current() { return tCurrent ? *tCurrent : Default(); }

NodeArena::Block* NodeArena::NewBlock(std::size_t capacity) {
    // Fresh pages read as zero, which is what node memory promises.
    const std::size_t total = RoundUp(sizeof(Block)) + capacity;
    if (total >= kHugeBlockSize) {
        std::size_t mapped = 0;
        auto* b = static_cast<Block*>(MapHugeBlock(total, mapped));
        b->capacity = mapped - RoundUp(sizeof(Block));
        b->mapped = mapped;
        return b;
    }
    void* raw = Cache().Take(total);
    if (!raw) raw = std::calloc(1, total);
    if (!raw) throw std::bad_alloc();
    auto* b = static_cast<Block*>(raw);
    b->capacity = capacity;
    b->mapped = 0;
    b->used = capacity;  // until the arena leaves it
    return b;
}

void* NodeArena::Bump(std::size_t size, std::size_t align) {
    if (void* at = TakeRoom(size, align)) return at;
    size = RoundUp(size ? size : 1, kWord);
    if (size > kLargeRequest) {
        // A large request gets a block of its own behind the current one, so
        // the bump block keeps its free room.
        bytes_ += size;
        Block* b = NewBlock(size);
        if (blocks_) {
            b->next = blocks_->next;
            blocks_->next = b;
        } else {
            b->next = nullptr;
            blocks_ = b;  // no bump room yet: the next small request opens a block
        }
        return b->Data();
    }
    NoteBlockUse(blocks_, cursor_);
    // A request larger than the next block size gets a block it fits in.
    Block* b = NewBlock(std::max(nextBlockSize_, size));
    if (nextBlockSize_ < kMaxBlock) nextBlockSize_ *= 2;
    b->next = blocks_;
    blocks_ = b;
    cursor_ = b->Data();
    limit_ = cursor_ + b->capacity;
    return TakeRoom(size, align);
}

void* NodeArena::AllocateSlow(std::size_t size, std::size_t align) {
    if (shared_) {
        std::lock_guard lock(mutex_);
        return Bump(size, align);
    }
    return Bump(size, align);
}

void** NodeArena::RecordSlots(std::size_t count) {
    RecordChunk* chunk = records_;
    if (!chunk || chunk->capacity - chunk->used < count) {
        const std::size_t capacity = chunk ? std::min(chunk->capacity * 2, kMaxChunkWords) : kFirstChunkWords;
        auto* fresh = static_cast<RecordChunk*>(Bump(RecordChunk::Bytes(capacity), alignof(RecordChunk)));
        fresh->older = chunk;
        fresh->capacity = capacity;
        records_ = chunk = fresh;
    }
    void** slots = chunk->Words() + chunk->used;
    chunk->used += count;
    return slots;
}

void NodeArena::Record(void* object, void (*destroy)(void*)) {
    if (destroy != destroy_) {
        if (destroy_) {
            // The closing function and its mark share a chunk.
            void** mark = RecordSlots(2);
            mark[0] = reinterpret_cast<void*>(destroy_);
            mark[1] = kRunMark;
        }
        destroy_ = destroy;
    }
    *RecordSlots(1) = object;
}

void* NodeArena::AllocateObjectSlow(std::size_t size, void (*destroy)(void*), std::size_t align) {
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (shared_) lock.lock();
    void* object = Bump(size, align);
    if (destroy) Record(object, destroy);
    return object;
}

void NodeArena::Released(void* p) { *static_cast<void**>(p) = nullptr; }
