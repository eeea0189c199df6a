#pragma once
// LHMap: the linear-hashing map of the language libraries.
//
// Buckets are split one at a time as the table fills (about five entries per
// bucket), so the table grows without ever rehashing everything at once. Key
// comparison and hashing are plain function pointers supplied by the owner
// (the callbacks of baselib/Pool.h: CompareNodes/GetKeyFromNode, ...).
// Insert never looks for an existing key: one key may hold several entries and
// the latest insertion is found first. Values are never freed by the map.
//
// The directory and the first page of bucket heads (4 KiB) are allocated by
// the first insertion: many maps are made at load or per parse and never
// filled, and an empty map answers every query without them.
// Memory of the directory, the pages of bucket heads and the entries goes to
// the process-wide heap functions (PliHeapAlloc/PliHeapFree); the Allocator
// argument is kept for the owners that pass one. Map objects made with `new`
// live in the base library's storage pool.
#include "VAZ/Common/Export.h"
#include "baselib/Pool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The process-wide allocate and free functions behind the language libraries'
// raw allocations. The allocate function never returns null (it throws
// std::bad_alloc when memory runs out).
using PliAllocFunction = void* (*)(std::size_t size);
using PliFreeFunction = void (*)(void* p);
extern VAZ_API PliAllocFunction PliHeapAlloc;
extern VAZ_API PliFreeFunction PliHeapFree;

// Allocate/free interface over the base library's storage pool.
class VAZ_API LHMapAlloc {
public:
    void* Alloc(unsigned size);
    void Free(void* p);
};

// Allocate/free interface over the process heap.
class VAZ_API PliHeapAllocator {
public:
    void* Alloc(unsigned size);
    void Free(void* p);
};

// The allocator of maps that take no particular one.
class DefaultStdAllocator {};

template <class Key, class Value, class Allocator = DefaultStdAllocator>
class LHMap {
public:
    // Scalar keys are passed by value, others (String) by reference, as the
    // base library's callbacks take them.
    using KeyArg = std::conditional_t<std::is_scalar_v<Key>, Key, const Key&>;
    using CompareFunction = bool (*)(KeyArg stored, KeyArg wanted);
    using HashFunction = int (*)(KeyArg key);

    static constexpr int kPageBits = 8;
    static constexpr int kPageSize = 1 << kPageBits;          // bucket heads per page
    static constexpr int kMaxPages = 256;                     // pages in the directory
    static constexpr int kMaxBuckets = kPageSize * kMaxPages; // 65536
    static constexpr int kLoadFactor = 5;                     // entries per bucket before a split

    struct Entry {
        Key key;
        Value value;
        std::uint32_t hashValue;
        Entry* next;
    };

    // Visits every entry once: buckets in order, each chain from its head.
    // The walk ends with the last entry instead of reading the empty buckets
    // after it (a map of a few entries has 256 of them), so the map may grow
    // during a walk but must not lose entries.
    class Iterator {
    public:
        explicit Iterator(const LHMap& map) : map_(&map) {}
        // The next entry, or null once every entry has been visited.
        Entry* Next() {
            if (current_) current_ = current_->next;
            while (!current_) {
                if (visited_ >= map_->entries_ || ++bucket_ >= map_->buckets_) return nullptr;
                current_ = map_->Head(bucket_);
            }
            ++visited_;
            return current_;
        }
        Entry* Current() const { return current_; }

    private:
        const LHMap* map_;
        int bucket_ = -1;
        int visited_ = 0;
        Entry* current_ = nullptr;
    };

    LHMap(CompareFunction compare, HashFunction hash, const Allocator& allocator = Allocator())
        : allocator_(allocator), compare_(compare), hash_(hash) {
        ResetCounters();
    }
    ~LHMap() { Destroy(); }
    LHMap(const LHMap&) = delete;
    LHMap& operator=(const LHMap&) = delete;

    static void* operator new(std::size_t size) { return Pool->PAlloc(size); }
    static void operator delete(void* p) { Pool->PFree(p); }

    // Adds an entry at the head of its bucket; no search is made.
    Entry* Insert(KeyArg key, Value value) {
        cursor_ = nullptr;
        if (!directory_) MakeStorage();
        const std::uint32_t h = std::uint32_t(hash_(key));
        void* memory = AllocMem(sizeof(Entry));
        Entry* entry;
        try {
            entry = new (memory) Entry{Key(key), std::move(value), h, nullptr};
        } catch (...) {
            FreeMem(memory);
            throw;
        }
        Entry*& head = HeadRef(BucketOf(h));
        entry->next = head;
        head = entry;
        ++entries_;
        if (entries_ > threshold_ && buckets_ < kMaxBuckets) Split();
        return entry;
    }

    // The first entry of the key's chain whose key compares equal; it becomes
    // the cursor. A miss clears the cursor and gives null.
    Entry* Find(KeyArg key) {
        if (entries_ == 0) return cursor_ = nullptr;  // also: no storage yet
        const std::uint32_t h = std::uint32_t(hash_(key));
        for (Entry* e = Head(BucketOf(h)); e; e = e->next) {
            if (compare_(e->key, key)) return cursor_ = e;
        }
        return cursor_ = nullptr;
    }

    // The key's entry, inserted with a value-initialised value when absent.
    // The cursor is tried first, so repeated look-ups of one key are cheap.
    Entry* FindOrInsert(KeyArg key) {
        Entry* e = (cursor_ && compare_(cursor_->key, key)) ? cursor_ : Find(key);
        if (!e) e = Insert(key, Value());
        cursor_ = nullptr;
        return e;
    }
    Value& ValueAt(KeyArg key) { return FindOrInsert(key)->value; }
    Value& operator[](KeyArg key) { return ValueAt(key); }
    void SetAt(KeyArg key, Value value) { FindOrInsert(key)->value = std::move(value); }

    // Unlinks and frees the first entry with the key; the table contracts by
    // one bucket when it has become sparse. False when the key is absent.
    bool Remove(KeyArg key) {
        cursor_ = nullptr;
        if (entries_ == 0) return false;  // also: no storage yet
        const std::uint32_t h = std::uint32_t(hash_(key));
        for (Entry** link = &HeadRef(BucketOf(h)); *link; link = &(*link)->next) {
            Entry* e = *link;
            if (!compare_(e->key, key)) continue;
            *link = e->next;
            FreeEntry(e);
            --entries_;
            if (entries_ < threshold_ - 6 && buckets_ > kPageSize) Contract();
            return true;
        }
        return false;
    }

    // Frees every entry (not the values they point to) and starts again with
    // 256 buckets. Does nothing before the first insertion or after Destroy.
    void Clear() {
        if (!directory_) return;
        // Stops at the last entry: most maps hold none or a few at the end
        // of a parse, and the buckets after the last chain are empty.
        for (int b = 0, left = entries_; left != 0 && b < buckets_; ++b) {
            Entry*& head = HeadRef(b);
            while (Entry* e = head) {
                head = e->next;
                FreeEntry(e);
                --left;
            }
        }
        for (int k = (buckets_ - 1) >> kPageBits; k > 0; --k) FreePage(k);
        ResetCounters();
    }
    void Reset() { Clear(); }

    // Clear, then release the pages and the directory; the map is unusable
    // afterwards (only Clear, Destroy and destruction are allowed).
    void Destroy() {
        if (!directory_) return;
        Clear();
        FreePage(0);
        FreeMem(directory_);
        directory_ = nullptr;
    }

    Entry* Cursor() const { return cursor_; }
    int Count() const { return entries_; }
    bool IsEmpty() const { return entries_ == 0; }

    // Table geometry, for owners that report on it.
    int Buckets() const { return buckets_; }
    int Level() const { return level_; }
    int LowMask() const { return lowMask_; }
    int HighMask() const { return highMask_; }
    int SplitNext() const { return splitNext_; }
    int Threshold() const { return threshold_; }
    // No page (nor directory) before the first insertion.
    bool HasPage(int k) const { return directory_ && k >= 0 && k < kMaxPages && directory_[k]; }

    const Allocator& GetAllocator() const { return allocator_; }

    static void* AllocMem(std::size_t size) { return PliHeapAlloc(size); }
    static void FreeMem(void* p) { PliHeapFree(p); }

private:
    int BucketOf(std::uint32_t h) const {
        int b = int(h & std::uint32_t(lowMask_));
        if (b < splitNext_) b = int(h & std::uint32_t(highMask_));
        return b;
    }
    Entry* Head(int b) const { return directory_[b >> kPageBits][b & (kPageSize - 1)]; }
    Entry*& HeadRef(int b) { return directory_[b >> kPageBits][b & (kPageSize - 1)]; }

    void MakeStorage() {
        auto** directory = static_cast<Entry***>(AllocMem(sizeof(Entry**) * kMaxPages));
        for (int k = 0; k < kMaxPages; ++k) directory[k] = nullptr;
        try {
            directory_ = directory;
            NewPage(0);
        } catch (...) {
            directory_ = nullptr;
            FreeMem(directory);
            throw;
        }
    }
    void NewPage(int k) {
        Entry** page = static_cast<Entry**>(AllocMem(sizeof(Entry*) * kPageSize));
        for (int i = 0; i < kPageSize; ++i) page[i] = nullptr;
        directory_[k] = page;
    }
    void FreePage(int k) {
        FreeMem(directory_[k]);
        directory_[k] = nullptr;
    }
    void FreeEntry(Entry* e) {
        e->~Entry();
        FreeMem(e);
    }

    void SetLevel(int level) {
        level_ = level;
        lowMask_ = (kPageSize << level) - 1;
        highMask_ = (kPageSize << (level + 1)) - 1;
    }
    void ResetCounters() {
        cursor_ = nullptr;
        splitNext_ = 0;
        buckets_ = kPageSize;
        SetLevel(0);
        threshold_ = kLoadFactor * buckets_;
        entries_ = 0;
    }

    // Moves the entries of bucket splitNext that belong to the new bucket
    // lowMask + splitNext + 1 there; the others keep their order.
    void Split() {
        const int fresh = lowMask_ + splitNext_ + 1;
        if ((fresh & (kPageSize - 1)) == 0) NewPage(fresh >> kPageBits);
        Entry*& target = HeadRef(fresh);
        for (Entry** link = &HeadRef(splitNext_); *link;) {
            Entry* e = *link;
            if (int(e->hashValue & std::uint32_t(highMask_)) == fresh) {
                *link = e->next;
                e->next = target;
                target = e;
            } else {
                link = &e->next;
            }
        }
        const bool roundComplete = splitNext_ == lowMask_;
        ++splitNext_;
        ++buckets_;
        if (roundComplete) {
            splitNext_ = 0;
            SetLevel(level_ + 1);
        }
        threshold_ = kLoadFactor * buckets_;
    }

    // The inverse of Split: the last bucket's chain goes to the end of its
    // buddy's chain.
    void Contract() {
        if (splitNext_ == 0) {
            SetLevel(level_ - 1);
            splitNext_ = lowMask_ + 1;
        }
        --splitNext_;
        const int last = lowMask_ + splitNext_ + 1;
        Entry** tail = &HeadRef(splitNext_);
        while (*tail) tail = &(*tail)->next;
        *tail = HeadRef(last);
        HeadRef(last) = nullptr;
        --buckets_;
        if ((last & (kPageSize - 1)) == 0) FreePage(last >> kPageBits);
        threshold_ = kLoadFactor * buckets_;
    }

    [[no_unique_address]] Allocator allocator_;
    Entry* cursor_ = nullptr;
    int splitNext_ = 0;
    int level_ = 0;
    int lowMask_ = 0;
    int highMask_ = 0;
    int threshold_ = 0;
    CompareFunction compare_;
    HashFunction hash_;
    Entry*** directory_ = nullptr;
    int buckets_ = 0;
    int entries_ = 0;
};
