#pragma once
// Internal: an open-addressing map from non-null pointers to small values, for
// the per-node look-ups of copying and storing (no allocation per entry).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class V>
class PointerMap {
public:
    // The value stored for `key`, or null.
    V* Find(const void* key) {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (!s.key) return nullptr;
        }
    }
    const V* Find(const void* key) const { return const_cast<PointerMap*>(this)->Find(key); }

    // Adds `key` (not null) unless present; returns the value kept.
    V& Insert(const void* key, V value) { return *FindOrInsert(key, value).first; }

    // One probe for the look-up and the insertion: the value kept for `key`
    // (not null), and whether it was added now with `value`.
    std::pair<V*, bool> FindOrInsert(const void* key, V value) {
        if (count_ >= growAt_) Grow();
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return {&s.value, false};
            if (!s.key) {
                s.key = key;
                s.value = value;
                ++count_;
                return {&s.value, true};
            }
        }
    }

    // Room for `count` entries without growing.
    void Reserve(std::size_t count) {
        std::size_t size = slots_.empty() ? 16 : slots_.size();
        while (count * 4 > size * 3) size *= 2;
        if (size > slots_.size()) Rehash(size);
    }

    std::size_t Count() const { return count_; }
    // The slots the table has now.
    std::size_t Room() const { return slots_.size(); }

    // Removes `key`; false when it was not there. The entries after it in
    // its run move back, so a look-up never needs a marker of a removed one.
    bool Erase(const void* key) {
        if (slots_.empty()) return false;
        std::size_t hole = Home(key);
        for (; slots_[hole].key != key; hole = (hole + 1) & mask_)
            if (!slots_[hole].key) return false;
        for (std::size_t next = (hole + 1) & mask_; slots_[next].key; next = (next + 1) & mask_) {
            // An entry may fill the hole when its home is no nearer to it than the hole.
            if (((next - Home(slots_[next].key)) & mask_) >= ((next - hole) & mask_)) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole] = Slot();
        --count_;
        return true;
    }

    // Empties the map; its room stays for the next entries.
    void Clear() {
        if (count_ == 0) return;
        std::fill(slots_.begin(), slots_.end(), Slot());
        count_ = 0;
    }

    // Calls visit(key, value) for every entry, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Slot& s : slots_)
            if (s.key) visit(s.key, s.value);
    }

    // Keeps the entries for which keep(key, value) holds, in one walk.
    template <class Keep>
    void Retain(Keep keep) {
        Table old(slots_.size());
        old.swap(slots_);
        count_ = 0;
        for (Slot& s : old)
            if (s.key && keep(s.key, s.value)) Insert(s.key, s.value);
    }

private:
    // An empty slot has a null key: Slot() is one (a table's slots are
    // value-initialised, plain ones zeroed whole).
    struct Slot {
        const void* key;
        V value;
    };
    using Table = std::vector<Slot>;

    std::size_t Home(const void* key) const {
        auto bits = reinterpret_cast<std::uintptr_t>(key) >> 3;  // son slots lie 8 bytes apart
        return std::size_t((bits * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    // Most maps are a copier's of a few nodes: a small first table.
    void Grow() { Rehash(slots_.empty() ? 16 : slots_.size() * 2); }

    void Rehash(std::size_t size) {
        Table old(size);
        old.swap(slots_);
        mask_ = size - 1;
        growAt_ = size / 4 * 3;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --shift_;
        count_ = 0;
        for (const Slot& s : old)
            if (s.key) Insert(s.key, s.value);
    }

    Table slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    std::size_t count_ = 0;
    // The count at which the next entry grows the table (three quarters of
    // it full): kept, not worked out from the table's size every insertion.
    std::size_t growAt_ = 0;
};
