#pragma once
// Hashing and comparing short 16-bit texts (names, node texts) four units at a
// time: the tables that intern them hash every identifier of a program.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace unit_hash {

inline std::uint64_t Word(const char16_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The units of a text shorter than four, in one word.
inline std::uint64_t ShortWord(const char16_t* at, std::size_t length) {
    if (length < 2) return length ? at[0] : 0;
    std::uint32_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return length == 2 ? pair : pair | std::uint64_t(at[2]) << 32;
}

}  // namespace unit_hash

// The last word of a text of four units or more is its last four units,
// which may overlap the word before.
inline std::size_t HashUnits(std::u16string_view units) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char16_t* const at = units.data();
    const std::size_t length = units.size();
    std::uint64_t h = length;
    if (length < 4) {
        h = (std::rotl(h, 5) ^ unit_hash::ShortWord(at, length)) * kMultiplier;
    } else {
        for (std::size_t k = 0; k + 4 < length; k += 4) h = (std::rotl(h, 5) ^ unit_hash::Word(at + k)) * kMultiplier;
        h = (std::rotl(h, 5) ^ unit_hash::Word(at + length - 4)) * kMultiplier;
    }
    return std::size_t(h ^ (h >> 29));
}

// Equal texts, compared without a library call (a short text costs less than
// the call).
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
    const std::size_t length = a.size();
    if (length != b.size()) return false;
    const char16_t* const x = a.data();
    const char16_t* const y = b.data();
    if (length < 4) return unit_hash::ShortWord(x, length) == unit_hash::ShortWord(y, length);
    for (std::size_t k = 0; k + 4 < length; k += 4)
        if (unit_hash::Word(x + k) != unit_hash::Word(y + k)) return false;
    return unit_hash::Word(x + length - 4) == unit_hash::Word(y + length - 4);
}

// A fixed table of at most `Count` words, each mapped to a value, found by
// open addressing (kept at most a quarter full, so a probe seldom goes past
// its first slot). The words' texts must outlive the table. A word added
// twice keeps its first value; `none` marks a free slot and is what Find
// gives for a word not in the table.
template <class Value, std::size_t Count, Value none>
class UnitWordTable {
public:
    void Add(std::u16string_view word, Value value) {
        Slot& slot = slots_[IndexOf(word)];
        if (slot.value == none) slot = {word, value};
    }
    Value Find(std::u16string_view word) const { return slots_[IndexOf(word)].value; }

private:
    struct Slot {
        std::u16string_view word;
        Value value = none;
    };
    static constexpr std::size_t kSlots = std::bit_ceil(Count * 4);

    // The slot holding the word, or the free one where it would go.
    std::size_t IndexOf(std::u16string_view word) const {
        for (std::size_t i = HashUnits(word) & (kSlots - 1);; i = (i + 1) & (kSlots - 1))
            if (slots_[i].value == none || SameUnits(slots_[i].word, word)) return i;
    }

    Slot slots_[kSlots]{};
};
