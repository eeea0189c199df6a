#pragma once
// A table keyed by views of names compared without case (NameNoCaseHash and
// NameNoCaseEqual), by open addressing in one array: no heap block per name,
// and a cleared table keeps its room for the next names. The viewed texts
// must outlive the table's use of them. The first value given for a name
// stays.
#include "RAROrer/Find.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

template <class V>
class NameIndex {
public:
    // The value kept for `name`, and whether it was added now with `value`.
    std::pair<V*, bool> Emplace(std::u16string_view name, V value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
        const std::size_t hash = NameNoCaseHash()(name);
        Slot* slot = Probe(name, hash);
        if (slot->used) return {&slot->value, false};
        *slot = Slot{name, hash, std::move(value), true};
        ++count_;
        return {&slot->value, true};
    }
    // The value kept for `name`, or null.
    V* Find(std::u16string_view name) { return count_ == 0 ? nullptr : Find(HashedName(name)); }
    V* Find(const HashedName& name) {
        if (count_ == 0) return nullptr;
        Slot* slot = Probe(name.text, name.hash);
        return slot->used ? &slot->value : nullptr;
    }
    std::size_t Count() const { return count_; }
    // Empties the table. A large room goes back to the heap: clearing it
    // for every later use would cost more than its allocation.
    void Clear() {
        if (slots_.size() > kKeptRoom) {
            std::vector<Slot>().swap(slots_);
        } else if (count_ != 0) {
            for (Slot& slot : slots_) slot = Slot();
        }
        count_ = 0;
    }

private:
    static constexpr std::size_t kKeptRoom = 1024;
    struct Slot {
        std::u16string_view name;
        std::size_t hash = 0;
        V value{};
        bool used = false;
    };
    // The slot holding `name`, or the free slot where it goes.
    Slot* Probe(std::u16string_view name, std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (!slot.used || (slot.hash == hash && NameNoCaseEqual()(slot.name, name))) return &slot;
        }
    }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        for (Slot& slot : old)
            if (slot.used) *Probe(slot.name, slot.hash) = std::move(slot);
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};
