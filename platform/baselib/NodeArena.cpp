#include "baselib/NodeArena.h"

#include "baselib/HugeBlocks.h"
#include "baselib/LockUnlessAlone.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

std::atomic<NodeArena::ReleaseHook> gReleaseHook{nullptr};

}  // namespace

struct NodeArena::Block {
    Block* next;
    std::size_t capacity;
    std::size_t total;   // bytes taken from the node space, header included
    std::size_t used;    // payload bytes handed out, known once the block is left
    // Payload follows, aligned to kAlign.
    char* Data() { return reinterpret_cast<char*>(this) + RoundUp(sizeof(Block)); }
};

namespace {

constexpr std::size_t kPage = 4096;

// The node space's blocks. Blocks that arenas gave back are kept by size for
// the next arenas, committed, up to a budget: the next arena clears only the
// part the last one wrote, so a process that parses one program after another
// makes no system call and takes no fresh (kernel-zeroed) page per program.
// Past the budget a block's pages are dropped (they read as zero again).
class Space {
public:
    void* Take(std::size_t bytes) {
        auto lock = LockUnlessAlone(mutex_);
        if (const Free kept = Reuse(bytes); kept.at) {
            Watch(kept.at, bytes);
            if (lock.owns_lock()) lock.unlock();
            std::memset(kept.at, 0, kept.written);
            return kept.at;
        }
        if (!base_) Reserve();
        const std::size_t align = bytes >= kHugeBlockSize ? kHugeBlockSize : kPage;
        char* at = base_ + RoundUp(std::size_t(top_ - base_), align);
        if (at > end_ || std::size_t(end_ - at) < bytes) Exhausted();
        if (mprotect(at, bytes, PROT_READ | PROT_WRITE) != 0) {
            std::fprintf(stderr, "node memory: the system refuses %zu KiB more\n", bytes >> 10);
            throw std::bad_alloc();
        }
        if (bytes >= kHugeBlockSize) madvise(at, bytes, MADV_HUGEPAGE);  // a hint
        top_ = at + bytes;
        Watch(at, bytes);
        return at;
    }

    void Give(void* block, std::size_t bytes, std::size_t used) {
        char* at = static_cast<char*>(block);
        const auto lock = LockUnlessAlone(mutex_);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_unregister_root_region(at, bytes);
#endif
        if (resident_ + bytes <= kMaxResident) {
            Keep(bytes, Free{at, std::min(used, bytes), true});
        } else {
            madvise(at, bytes, MADV_DONTNEED);
            Keep(bytes, Free{at, 0, false});
        }
    }

    char* base_ = nullptr;
    std::size_t size_ = 0;

private:
    // What stays committed for the next arenas: a program of some 50,000
    // lines, or many small ones.
    static constexpr std::size_t kMaxResident = 64 * 1024 * 1024;
    // Tried in turn: a machine that limits address space gets a smaller range.
    static constexpr std::size_t kLargest = std::size_t(16) << 30;
    static constexpr std::size_t kSmallest = std::size_t(256) << 20;

    struct Free {
        char* at = nullptr;
        std::size_t written = 0;  // the first bytes, which the last arena may have left non-zero
        bool resident = false;    // committed; else its pages were dropped
    };
    struct Kept {
        std::size_t size;
        Free block;
    };

    // A kept block of that size, with the bytes to clear; a huge request also
    // takes the front of a larger huge block (both stay aligned to huge pages).
    // Of the blocks that fit, the smallest, and of those the one kept first.
    Free Reuse(std::size_t bytes) {
        const bool huge = bytes >= kHugeBlockSize;
        std::size_t best = free_.size();
        for (std::size_t i = 0; i < free_.size(); ++i) {
            const Kept& kept = free_[i];
            if (kept.size == bytes) {  // none fits closer
                best = i;
                break;
            }
            if (!huge || kept.size < bytes || kept.size % kHugeBlockSize != 0 ||
                reinterpret_cast<std::uintptr_t>(kept.block.at) % kHugeBlockSize != 0)
                continue;
            if (best == free_.size() || kept.size < free_[best].size) best = i;
        }
        if (best == free_.size()) return Free{};
        const auto [size, block] = free_[best];
        free_.erase(free_.begin() + std::ptrdiff_t(best));
        if (block.resident) resident_ -= size;
        if (size > bytes)
            Keep(size - bytes, Free{block.at + bytes, block.written > bytes ? block.written - bytes : 0, block.resident});
        return Free{block.at, std::min(block.written, bytes), block.resident};
    }

    void Keep(std::size_t bytes, const Free& block) {
        free_.push_back(Kept{bytes, block});
        if (block.resident) resident_ += bytes;
    }

    // Arena memory holds the only pointers to some heap objects (node texts):
    // the leak checker scans it as a root region.
    static void Watch([[maybe_unused]] char* at, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_register_root_region(at, bytes);
#endif
    }

    void Reserve() {
        for (std::size_t size = kLargest; size >= kSmallest; size /= 2) {
            void* at = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (at == MAP_FAILED) continue;
            base_ = static_cast<char*>(at);
            size_ = size;
            end_ = base_ + size;
            // Number 0 is null: no block starts at the base.
            top_ = base_ + kPage;
            return;
        }
        std::fprintf(stderr, "node memory: cannot reserve an address range of %zu MiB\n", kSmallest >> 20);
        throw std::bad_alloc();
    }

    [[noreturn]] void Exhausted() const {
        std::fprintf(stderr, "node memory: the %zu MiB address range of the node arenas is full\n", size_ >> 20);
        throw std::bad_alloc();
    }

    std::mutex mutex_;
    char* top_ = nullptr;
    char* end_ = nullptr;
    // In the order they were kept: a few dozen blocks, searched in place
    // (no heap node a block given back, as a tree would take).
    std::vector<Kept> free_;
    std::size_t resident_ = 0;
};

// Never destroyed: arenas may go during the process's exit.
Space& TheSpace() {
    static Space* space = new Space;
    return *space;
}

// Records how much of the bump block (the newest, `b`) was handed out.
template <class Block>
void NoteBlockUse(Block* b, const char* cursor) {
    if (b && cursor >= b->Data() && cursor <= b->Data() + b->capacity)
        b->used = std::size_t(cursor - b->Data());
}

// Addresses that a slot or a link cannot name by offset, by number. Entries
// are never dropped, so a number read is read without the lock, and each
// thread keeps the numbers it gave last (the son slots of a node on its
// stack are chained again and again).
struct FarTable {
    static constexpr std::size_t kChunk = 4096;
    static constexpr std::size_t kMax = std::size_t(1) << 24;

    std::mutex mutex;
    std::unordered_map<const void*, std::uint32_t> numbers;
    std::atomic<void**> chunks[kMax / kChunk] = {};
};

FarTable& TheFarTable() {
    static FarTable* table = new FarTable;
    return *table;
}

struct FarCache {
    static constexpr std::size_t kSize = 64;
    const void* keys[kSize];
    std::uint32_t numbers[kSize];

    static std::size_t At(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 3) % kSize; }
};

thread_local FarCache tFarCache __attribute__((tls_model("initial-exec")));

}  // namespace

char* NodeSpace::base_ = nullptr;
std::size_t NodeSpace::granules_ = 0;

void* NodeSpace::TakeBlock(std::size_t bytes) {
    Space& space = TheSpace();
    void* block = space.Take(bytes);
    if (!base_) {
        base_ = space.base_;
        granules_ = space.size_ >> 3;
    }
    return block;
}

void NodeSpace::GiveBack(void* block, std::size_t bytes, std::size_t used) { TheSpace().Give(block, bytes, used); }

std::uint32_t NodeSpace::EncodeFar(const void* p) {
    FarCache& cache = tFarCache;
    const std::size_t slot = FarCache::At(p);
    if (cache.keys[slot] == p) return cache.numbers[slot];
    FarTable& table = TheFarTable();
    const auto lock = LockUnlessAlone(table.mutex);
    const std::size_t count = table.numbers.size();
    auto [at, added] = table.numbers.try_emplace(p, std::uint32_t(count) << 1 | 1);
    if (added) {
        if (count >= FarTable::kMax) {
            table.numbers.erase(at);
            std::fprintf(stderr, "node memory: more than %zu son slots or nodes outside the node arenas\n", FarTable::kMax);
            throw std::bad_alloc();
        }
        std::atomic<void**>& chunk = table.chunks[count / FarTable::kChunk];
        if (count % FarTable::kChunk == 0) chunk.store(new void*[FarTable::kChunk], std::memory_order_release);
        chunk.load(std::memory_order_relaxed)[count % FarTable::kChunk] = const_cast<void*>(p);
    }
    cache.keys[slot] = p;
    cache.numbers[slot] = at->second;
    return at->second;
}

void* NodeSpace::DecodeFar(std::uint32_t v) {
    const std::size_t index = v >> 1;
    return TheFarTable().chunks[index / FarTable::kChunk].load(std::memory_order_acquire)[index % FarTable::kChunk];
}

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
        NodeSpace::GiveBack(b, b->total, RoundUp(sizeof(Block)) + b->used);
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

NodeArena& NodeArena::ForElsewhere(NodeArena& current, const void* p) {
    if (current.Holds(p)) return current;
    NodeArena& fallback = Default();
    return &fallback != &current && fallback.Holds(p) ? fallback : current;
}

void NodeArena::SetReleaseHook(ReleaseHook hook) { gReleaseHook.store(hook, std::memory_order_release); }

__thread NodeArena* NodeArena::current_ = nullptr;

NodeArena::Scope::Scope(NodeArena& arena) : previous_(current_) { current_ = &arena; }
NodeArena::Scope::~Scope() { current_ = previous_; }

NodeArena& NodeArena::Default() {
    // Never destroyed: nodes made outside any scope stay valid to the end.
    static NodeArena* arena = [] {
        auto* a = new NodeArena;
        a->shared_ = true;
        return a;
    }();
    return *arena;
}

NodeArena::Block* NodeArena::NewBlock(std::size_t capacity) {
    // Blocks from the node space read as zero, which is what node memory
    // promises; a block of huge pages has the whole of its last page.
    std::size_t total = RoundUp(RoundUp(sizeof(Block)) + capacity, kPage);
    if (total >= kHugeBlockSize) total = RoundUp(total, kHugeBlockSize);
    auto* b = static_cast<Block*>(NodeSpace::TakeBlock(total));
    b->capacity = total >= kHugeBlockSize ? total - RoundUp(sizeof(Block)) : capacity;
    b->total = total;
    b->used = b->capacity;  // until the arena leaves it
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
    bytes_ += std::size_t(cursor_ - bumpStart_);
    bumpStart_ = cursor_ = b->Data();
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
