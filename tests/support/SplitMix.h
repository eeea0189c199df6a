#pragma once
// splitmix64: the same numbers on every platform, for the tests' seeded
// program generators (no library distribution, whose numbers may differ).
#include <cstdint>

class SplitMix {
public:
    explicit SplitMix(std::uint64_t state) : state_(state) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    int Pick(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t state_;
};
