#pragma once
// _int256_: the 256-bit set of declaration attributes, one bit per Attr value
// (see AttributeTable.h). A plain 32-byte value: copied everywhere, no storage
// of its own. Bit n is bit (n mod 32) of word n / 32; the operations address
// the set as four 64-bit words, low word first.
//
// Bits above the last attribute belong to no attribute, but complements set
// them and every operation treats all 256 bits alike.
//
// The sets are tested per declared name many times over, so the operations
// work on whole 64-bit words (one load each) and single members on their
// 32-bit word.
#include "VAZ/Common/Export.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

class VAZ_API _int256_ {
public:
    constexpr _int256_() = default;
    // Only 0 is meaningful (the empty set to compare against); any other
    // value is reported and still gives the empty set.
    explicit _int256_(int zero);
    _int256_(const _int256_&) = default;

    static constexpr _int256_ Bit(int n) {
        _int256_ s;
        s.Set(n);
        return s;
    }

    // Returns a copy of the new value, as the callers of the set expect.
    constexpr _int256_ operator=(const _int256_& o) {
        for (int i = 0; i < kQuads; ++i) SetQuad(i, o.Quad(i));
        return *this;
    }
    constexpr _int256_ operator&=(const _int256_& o) {
        for (int i = 0; i < kQuads; ++i) SetQuad(i, Quad(i) & o.Quad(i));
        return *this;
    }
    constexpr _int256_ operator|=(const _int256_& o) {
        for (int i = 0; i < kQuads; ++i) SetQuad(i, Quad(i) | o.Quad(i));
        return *this;
    }
    constexpr _int256_ operator&(const _int256_& o) const {
        _int256_ r;
        for (int i = 0; i < kQuads; ++i) r.SetQuad(i, Quad(i) & o.Quad(i));
        return r;
    }
    constexpr _int256_ operator|(const _int256_& o) const {
        _int256_ r;
        for (int i = 0; i < kQuads; ++i) r.SetQuad(i, Quad(i) | o.Quad(i));
        return r;
    }
    constexpr _int256_ operator~() const {
        _int256_ r;
        for (int i = 0; i < kQuads; ++i) r.SetQuad(i, ~Quad(i));
        return r;
    }
    constexpr bool operator==(const _int256_& o) const {
        return ((Quad(0) ^ o.Quad(0)) | (Quad(1) ^ o.Quad(1)) | (Quad(2) ^ o.Quad(2)) | (Quad(3) ^ o.Quad(3))) == 0;
    }
    constexpr bool operator!=(const _int256_& o) const { return !(*this == o); }

    constexpr bool Is(int n) const { return (w_[n >> 5] >> (n & 31)) & 1u; }
    constexpr void Set(int n) { w_[n >> 5] |= std::uint32_t(1) << (n & 31); }
    constexpr bool IsNull() const { return (Quad(0) | Quad(1) | Quad(2) | Quad(3)) == 0; }
    // Whether the two sets have a member in common: !(*this & o).IsNull()
    // without making the intersection.
    constexpr bool Intersects(const _int256_& o) const {
        return ((Quad(0) & o.Quad(0)) | (Quad(1) & o.Quad(1)) | (Quad(2) & o.Quad(2)) | (Quad(3) & o.Quad(3))) != 0;
    }

    // Calls f(n) for every member n, ascending.
    template <class F>
    constexpr void ForEachMember(F&& f) const {
        for (int i = 0; i < kQuads; ++i)
            for (std::uint64_t q = Quad(i); q; q &= q - 1) f(i * 64 + std::countr_zero(q));
    }

    // The eight 32-bit words, w0 first (word-wise persistence).
    std::uint32_t* I() { return w_; }
    const std::uint32_t* I() const { return w_; }

    static constexpr int kWords = 8;

private:
    static constexpr int kQuads = 4;
    // Words 2i and 2i + 1 as one value, low word first. On a little-endian
    // machine that is the memory of the two words: one 64-bit load or store.
    static constexpr bool kQuadInMemory = std::endian::native == std::endian::little;
    constexpr std::uint64_t Quad(int i) const {
        if (kQuadInMemory && !std::is_constant_evaluated()) {
            std::uint64_t q;
            std::memcpy(&q, w_ + 2 * i, sizeof q);
            return q;
        }
        return std::uint64_t(w_[2 * i]) | (std::uint64_t(w_[2 * i + 1]) << 32);
    }
    constexpr void SetQuad(int i, std::uint64_t v) {
        if (kQuadInMemory && !std::is_constant_evaluated()) {
            std::memcpy(w_ + 2 * i, &v, sizeof v);
            return;
        }
        w_[2 * i] = std::uint32_t(v);
        w_[2 * i + 1] = std::uint32_t(v >> 32);
    }

    std::uint32_t w_[kWords] = {};
};

static_assert(sizeof(_int256_) == 32, "the attribute set is a plain 32-byte value");
