/*
 * Hands out zeroed memory in three ways, straight from the heap, from a pool of size classes, and
 * from a pool of equal items, and ends with the compare and key functions for hash tables. Both
 * pools cut pieces from large zeroed blocks and chain freed pieces through their own first word,
 * so a recycled piece must be cleared before it goes out again. Blocks return to the heap only on
 * a reset, which invalidates every piece still held.
 */
#include "baselib/Pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallLimit = 1024;  // larger pieces get their own heap block
// Classes run from 1 (16 bytes) to 64 (1024 bytes); index 0 stays unused because TAlloc raises the
// class to at least 1.
constexpr std::size_t kClasses = kSmallLimit / kGranule + 1;
constexpr std::size_t kLargeClass = ~std::size_t(0);

static_assert(kGranule % kAlign == 0 || kAlign % kGranule == 0);

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

void* ZeroedOrThrow(std::size_t size) {
    // Asking for at least one byte makes a null result mean failure, even for size 0.
    void* p = std::calloc(1, size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// ---------------------------------------------------------------- Storage

Storage::~Storage() = default;
void* Storage::TAlloc(std::size_t size) { return ZeroedOrThrow(size); }
void Storage::TFree(void* p) { std::free(p); }
void* Storage::PAlloc(std::size_t size) { return ZeroedOrThrow(size); }
void Storage::PFree(void* p) { std::free(p); }

namespace {
Storage theStorage;
}

Storage* const Pool = &theStorage;

// ---------------------------------------------------------------- VarPool
//
// Every piece is preceded by a 16-byte header holding its size class. A
// large piece has its own heap block, with two more words in front that link
// it into the pool's list of large pieces, so freeing it is O(1).

namespace {

struct Header {
    std::size_t sizeClass;  // index into free_, or kLargeClass
    std::size_t bytes;      // usable bytes of the piece
};
// A header of exactly one granule keeps the piece behind it on the same 16-byte boundary as the
// header.
static_assert(sizeof(Header) == kGranule);

struct LargeLinks {
    LargeLinks* prev;
    LargeLinks* next;
};
static_assert(sizeof(LargeLinks) == kGranule);

Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<char*>(p) - kGranule); }
LargeLinks* LinksOf(void* p) { return reinterpret_cast<LargeLinks*>(static_cast<char*>(p) - 2 * kGranule); }

}  // namespace

VarPool::VarPool(const String& name, std::size_t blockSize) : name_(name), blockSize_(0) { InitPool(blockSize); }

VarPool::~VarPool() { Reset(); }

void VarPool::InitPool(std::size_t blockSize) {
    Reset();
    // The floor is 4 * 1040 = 4160 bytes, so the largest small piece with its header (1040) fits
    // in a fresh block and Carve needs no second check.
    blockSize_ = std::max<std::size_t>(blockSize, 4 * (kSmallLimit + kGranule));
}

void VarPool::Reset() {
    for (void* block : blocks_) std::free(block);
    blocks_.clear();
    for (auto* links = static_cast<LargeLinks*>(large_); links;) {
        LargeLinks* next = links->next;
        std::free(links);
        links = next;
    }
    large_ = nullptr;
    // The free lists point into the blocks just released, so they have to be emptied along with
    // them.
    free_.assign(kClasses, nullptr);
    cursor_ = limit_ = nullptr;
    inUse_ = reserved_ = 0;
}

void* VarPool::Carve(std::size_t bytes) {
    // With both pointers null the difference is 0, so the first call takes a block. Later, a tail
    // too short for the request is left unused until Reset.
    if (std::size_t(limit_ - cursor_) < bytes) {
        char* block = static_cast<char*>(ZeroedOrThrow(blockSize_));
        blocks_.push_back(block);
        reserved_ += blockSize_;
        cursor_ = block;
        limit_ = block + blockSize_;
    }
    void* p = cursor_;
    cursor_ += bytes;
    return p;
}

void* VarPool::AllocLarge(std::size_t size) {
    std::size_t bytes = RoundUp(size, kGranule);
    // Layout is links, header, piece: a request of 1025 bytes rounds to 1040 and takes 1072, with
    // the piece 32 bytes in. The zeroed block already gives the new list head a null prev.
    auto* links = static_cast<LargeLinks*>(ZeroedOrThrow(bytes + 2 * kGranule));
    links->next = static_cast<LargeLinks*>(large_);
    if (links->next) links->next->prev = links;
    large_ = links;
    reserved_ += bytes + 2 * kGranule;
    void* p = reinterpret_cast<char*>(links) + 2 * kGranule;
    *HeaderOf(p) = Header{kLargeClass, bytes};
    inUse_ += bytes;
    return p;
}

void* VarPool::TAlloc(std::size_t size) {
    if (size > kSmallLimit) return AllocLarge(size);
    // 100 bytes round to 112, class 7; 0 bytes still get class 1.
    std::size_t sizeClass = std::max<std::size_t>(1, RoundUp(size, kGranule) / kGranule);
    std::size_t bytes = sizeClass * kGranule;
    void* p;
    if (void* head = free_[sizeClass]) {
        // The link to the next free piece must be read before the memset wipes it. The header lies
        // in front of the piece and is still valid from the first carve.
        free_[sizeClass] = *static_cast<void**>(head);
        std::memset(head, 0, bytes);
        p = head;
    } else {
        p = static_cast<char*>(Carve(bytes + kGranule)) + kGranule;
        *HeaderOf(p) = Header{sizeClass, bytes};
    }
    inUse_ += bytes;
    return p;
}

void VarPool::TFree(void* p) {
    if (!p) return;
    Header* header = HeaderOf(p);
    // Counts rounded bytes, as TAlloc added them, so the two stay in balance.
    inUse_ -= header->bytes;
    if (header->sizeClass == kLargeClass) {
        LargeLinks* links = LinksOf(p);
        // A null prev marks the list head, so large_ itself has to move on.
        if (links->prev) links->prev->next = links->next;
        else large_ = links->next;
        if (links->next) links->next->prev = links->prev;
        reserved_ -= header->bytes + 2 * kGranule;
        std::free(links);
        return;
    }
    *static_cast<void**>(p) = free_[header->sizeClass];
    // A small piece stays with its class and is the next one handed out; reserved_ does not drop.
    free_[header->sizeClass] = p;
}

// ---------------------------------------------------------------- FixPool

FixPool::FixPool(std::size_t itemSize, std::size_t perBlock)
    : itemSize_(RoundUp(std::max(itemSize, sizeof(void*)), kAlign)), perBlock_(std::max<std::size_t>(perBlock, 1)) {}

FixPool::~FixPool() { Reset(); }

void FixPool::Reset() {
    for (void* block : blocks_) std::free(block);
    blocks_.clear();
    free_ = nullptr;
    nextInBlock_ = 0;
    inUse_ = 0;
}

void* FixPool::Alloc() {
    void* item;
    if (free_) {
        item = free_;
        free_ = *static_cast<void**>(item);
        std::memset(item, 0, itemSize_);
    } else {
        // nextInBlock_ counts within the last block only; earlier blocks are already used up, and
        // their items come back only through the free list.
        if (blocks_.empty() || nextInBlock_ == perBlock_) {
            blocks_.push_back(ZeroedOrThrow(itemSize_ * perBlock_));
            nextInBlock_ = 0;
        }
        item = static_cast<char*>(blocks_.back()) + itemSize_ * nextInBlock_++;
    }
    ++inUse_;
    return item;
}

void FixPool::Free(void* item) {
    if (!item) return;
    *static_cast<void**>(item) = free_;
    // The link fits because the constructor makes an item at least as large as a pointer.
    free_ = item;
    --inUse_;
}

// ---------------------------------------------------------------- raw memory

void* GetMem(std::size_t size) { return std::calloc(1, size ? size : 1); }
// Releases what GetMem returned; GetMem reports exhausted memory with null instead of throwing.
void FreeMem(void* p) { std::free(p); }
void ClearMem(void* p, std::size_t size) {
    if (p && size) std::memset(p, 0, size);
}

// ---------------------------------------------------------------- hash callbacks

bool CompareNodes(CNode* stored, CNode* wanted) { return stored == wanted; }
int GetKeyFromNode(CNode* key) {
    // Nodes are at least 16-byte aligned: drop the zero bits, then spread.
    auto bits = reinterpret_cast<std::uintptr_t>(key) >> 4;
    // The multiplication carries low address bits upwards, so the upper 32 bits of the product are
    // the well-mixed ones. The key may be negative.
    return int(std::uint32_t(bits * 0x9E3779B97F4A7C15ull >> 32));
}
bool CompareInts(int stored, int wanted) { return stored == wanted; }
int GetKeyFromInt(int key) { return key; }
bool CompareUnsigneds(unsigned stored, unsigned wanted) { return stored == wanted; }
int GetKeyFromUnsigned(unsigned key) { return int(key); }
bool CompareStrings(const String& stored, const String& wanted) { return stored == wanted; }
int GetKeyFromString(const String& key) {
    std::uint32_t h = 2166136261u;  // FNV-1a over the code units
    for (char16_t c : key.u16()) {
        // Low byte first, then high, taken by value, so the key does not depend on the machine's
        // byte order; unsigned overflow wraps as the hash needs.
        h = (h ^ std::uint32_t(c & 0xFF)) * 16777619u;
        h = (h ^ std::uint32_t(c >> 8)) * 16777619u;
    }
    return int(h);
}
