#include "baselib/NodeArena.h"

#include "baselib/HugeBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kMaxBlock = 8 * 1024 * 1024;

constexpr std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

thread_local NodeArena* tCurrent = nullptr;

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
        std::memset(data, 0, used);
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

struct NodeArena::ObjectHeader {
    ObjectHeader* next;            // older object
    void (*destroy)(void*);        // null once released
};


NodeArena::NodeArena() : nextBlockSize_(kFirstBlock) {}

NodeArena::~NodeArena() {
    for (ObjectHeader* h = objects_; h; h = h->next)
        if (h->destroy) h->destroy(reinterpret_cast<char*>(h) + RoundUp(sizeof(ObjectHeader)));
    NoteBlockUse(blocks_, cursor_);
    while (Block* b = blocks_) {
        blocks_ = b->next;
        if (b->mapped)
            UnmapHugeBlock(b, b->mapped);
        else if (!Cache().Keep(b, RoundUp(sizeof(Block)) + b->capacity, b->Data(), b->used))
            std::free(b);
    }
}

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

void* NodeArena::Bump(std::size_t size) {
    size = RoundUp(size ? size : 1);
    bytes_ += size;
    if (size > kMaxBlock / 4) {
        // A large request gets a block of its own behind the current one, so
        // the bump block keeps its free room.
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
    if (std::size_t(limit_ - cursor_) < size) {
        NoteBlockUse(blocks_, cursor_);
        // A request larger than the next block size gets a block it fits in.
        Block* b = NewBlock(std::max(nextBlockSize_, size));
        if (nextBlockSize_ < kMaxBlock) nextBlockSize_ *= 2;
        b->next = blocks_;
        blocks_ = b;
        cursor_ = b->Data();
        limit_ = cursor_ + b->capacity;
    }
    void* p = cursor_;
    cursor_ += size;
    return p;
}

void* NodeArena::Allocate(std::size_t size) {
    if (shared_) {
        std::lock_guard lock(mutex_);
        return Bump(size);
    }
    return Bump(size);
}

void* NodeArena::AllocateObject(std::size_t size, void (*destroy)(void*)) {
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (shared_) lock.lock();
    auto* h = static_cast<ObjectHeader*>(Bump(RoundUp(sizeof(ObjectHeader)) + size));
    h->destroy = destroy;
    h->next = objects_;
    objects_ = h;
    return reinterpret_cast<char*>(h) + RoundUp(sizeof(ObjectHeader));
}

void NodeArena::Released(void* p) {
    auto* h = reinterpret_cast<ObjectHeader*>(static_cast<char*>(p) - RoundUp(sizeof(ObjectHeader)));
    h->destroy = nullptr;
}
