/*
 * Checks the bit vectors, mostly by running the same set operation on them and on a std::bitset
 * and comparing both as text. Further tests cover word counts, operands of different size, the
 * iterator, ownership of the words and the named pools. The pool pointers are shared by the whole
 * process, so the pool test creates and frees them itself. Running out of memory is tried in a
 * child process, because that test lowers a process limit and ends with an exit code.
 */
#include "VAZ/Common/BitVector.h"

#include "baselib/ErrorTable.h"
#include "baselib/Pool.h"

#include <gtest/gtest.h>

#include <bitset>
#include <climits>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Bits straddling the word boundaries of a 70-bit vector (three words).
constexpr int kBits = 70;
using Model = std::bitset<kBits>;

// z is the third operand and is read by AssignNewOut alone, which forms x | (y & ~z). In the
// boundaries row y & ~z is {1, 32, 68}, and joined with x it gives {0, 1, 31, 32, 33, 63, 64, 68,
// 69}.
struct Sets {
    const char* name;
    std::vector<int> x, y, z;
};

const Sets kSets[] = {
    {"boundaries", {0, 31, 32, 33, 63, 64, 69}, {1, 31, 32, 64, 68}, {31, 64}},
    {"disjoint", {0, 2, 40}, {1, 3, 41, 69}, {}},
    {"subset", {31, 32}, {0, 31, 32, 63}, {0, 31, 32, 63}},
    {"empty", {}, {}, {}},
};

BitVectorL MakeL(const std::vector<int>& members, int bits = kBits) {
    BitVectorL v(bits);
    for (int m : members) v.addbit(unsigned(m));
    return v;
}

Model MakeModel(const std::vector<int>& members) {
    Model m;
    for (int i : members) m.set(std::size_t(i));
    return m;
}

// The members below the size, in the form toString uses.
std::string Text(const Model& m) {
    std::string text = "(";
    for (std::size_t i = 0; i < m.size(); ++i) {
        // Each member brings its own leading space, so {1, 5} becomes "( 1 5)" and the empty set
        // "()".
        if (m[i]) text += " " + std::to_string(i);
    }
    return text + ")";
}

std::string Text(const BitVectorL& v) { return v.toString().ToConstChar(); }

TEST(VAZBitVector, SetAlgebraMatchesModel) {
    using Op = std::function<void(BitVectorL&, const BitVectorL&, const BitVectorL&, const BitVectorL&)>;
    using ModelOp = std::function<Model(const Model&, const Model&, const Model&)>;
    struct Case {
        const char* name;
        Op op;
        ModelOp model;
    };
    const Case cases[] = {
        {"AssignJoin", [](auto& r, auto& x, auto& y, auto&) { r.AssignJoin(x, y); },
         [](auto& x, auto& y, auto&) { return x | y; }},
        {"operator|=", [](auto& r, auto& x, auto& y, auto&) { r.Assign(y); r |= x; },
         [](auto& x, auto& y, auto&) { return y | x; }},
        {"AssignInters", [](auto& r, auto& x, auto& y, auto&) { r.AssignInters(x, y); },
         [](auto& x, auto& y, auto&) { return x & y; }},
        {"AssignDif", [](auto& r, auto& x, auto& y, auto&) { r.AssignDif(x, y); },
         [](auto& x, auto& y, auto&) { return x & ~y; }},
        {"AssignNewOut", [](auto& r, auto& x, auto& y, auto& z) { r.AssignNewOut(x, y, z); },
         [](auto& x, auto& y, auto& z) { return x | (y & ~z); }},
        {"AssignComp", [](auto& r, auto& x, auto&, auto&) { r.AssignComp(x); },
         [](auto& x, auto&, auto&) { return ~x; }},
        {"Assign", [](auto& r, auto& x, auto&, auto&) { r.Assign(x); },
         [](auto& x, auto&, auto&) { return x; }},
    };
    for (const Sets& s : kSets) {
        const BitVectorL x = MakeL(s.x), y = MakeL(s.y), z = MakeL(s.z);
        const Model mx = MakeModel(s.x), my = MakeModel(s.y), mz = MakeModel(s.z);
        for (const Case& c : cases) {
            BitVectorL r = MakeL({5, 50});  // stale members must not survive
            c.op(r, x, y, z);
            // Comparing texts leaves out bits above the size. AssignComp can set such bits in the
            // last word, and the bitset has nothing that corresponds to them.
            EXPECT_EQ(Text(r), Text(c.model(mx, my, mz))) << s.name << " " << c.name;
        }
        // Tells whether x & y has no member without building the result; EmptyDif does the same
        // for x without y.
        EXPECT_EQ(x.EmptyInters(y), (mx & my).none()) << s.name;
        EXPECT_EQ(x.EmptyDif(y), (mx & ~my).none()) << s.name;
        EXPECT_EQ(x.Compare(y), mx == my) << s.name;
        EXPECT_TRUE(x.Compare(x)) << s.name;
    }
}

TEST(VAZBitVector, SizesAndWordBoundaries) {
    struct Case {
        // words is bits / 32 rounded up and wordsL is bits / 32 + 1. For 33 bits both are 2, but
        // for 64 bits they are 2 and 3.
        int bits, words, wordsL;
    };
    // BitVectorL keeps one word more when the size is a multiple of 32.
    for (const Case& c : {Case{1, 1, 1}, Case{31, 1, 1}, Case{32, 1, 2}, Case{33, 2, 2}, Case{64, 2, 3}}) {
        BitVector v(c.bits, nullptr);
        BitVectorL l(c.bits);
        EXPECT_EQ(v.WordCount(), c.words) << c.bits;
        EXPECT_EQ(l.WordCount(), c.wordsL) << c.bits;
        v.addbit(unsigned(c.bits - 1));
        l.addbit(unsigned(c.bits - 1));
        const std::string last = "( " + std::to_string(c.bits - 1) + ")";
        EXPECT_EQ(v.toString().ToConstChar(), last);
        EXPECT_EQ(Text(l), last);
    }

    // The complement reaches the bits above the size in the last word.
    BitVectorL small(10);
    // Source and target are the same vector, so the operation has to work in place.
    small.AssignComp(small);
    EXPECT_TRUE(small.get(20));
    EXPECT_EQ(Text(small), "( 0 1 2 3 4 5 6 7 8 9)");

    // An operand with fewer words reads as zero beyond them.
    BitVectorL wide = MakeL({0, 69});
    const BitVectorL narrow = MakeL({3}, 10);
    // The target is also the second operand and has more words than the first. Bit 69 survives
    // only if the words beyond the narrow vector are still taken from the wide one.
    wide.AssignJoin(narrow, wide);
    EXPECT_EQ(Text(wide), "( 0 3 69)");
    EXPECT_FALSE(wide.EmptyInters(narrow));
    EXPECT_FALSE(wide.EmptyDif(narrow));
    EXPECT_FALSE(wide.Compare(narrow));
    // Here the missing words of the narrow operand count as zero, so 69 has to be cleared and not
    // left standing.
    wide.AssignInters(wide, narrow);
    EXPECT_EQ(Text(wide), "( 3)");
    // Compare looks at the members and not at the sizes: 70 and 10 bits are equal when both hold
    // just 3.
    EXPECT_TRUE(wide.Compare(narrow));

    // A second Init keeps the size and the members.
    BitVectorL again = MakeL({3}, 10);
    again.Init(100);
    EXPECT_EQ(again.Size(), 10);
    EXPECT_EQ(Text(again), "( 3)");
}

TEST(VAZBitVector, Text) {
    // A vector that was never given a size prints "empty", while one with a size and no members
    // prints "()".
    BitVector never;
    BitVectorL neverL;
    EXPECT_EQ(never.toString().ToConstChar(), "empty");
    EXPECT_EQ(Text(neverL), "empty");

    BitVector v(16, nullptr);
    EXPECT_EQ(v.toString().ToConstChar(), "()");
    for (unsigned m : {1u, 5u, 9u}) v.addbit(m);
    EXPECT_EQ(v.toString().ToConstChar(), "( 1 5 9)");
    v.remove(5);
    EXPECT_EQ(v.toString().ToConstChar(), "( 1 9)");
}

TEST(VAZBitVector, IteratorStepsThroughMembers) {
    const std::vector<std::vector<int>> cases = {{3, 7}, {0, 31, 32, 63}, {}, {69}};
    for (const auto& members : cases) {
        BitVector v(kBits, nullptr);
        for (int m : members) v.addbit(unsigned(m));
        std::vector<int> seen;
        // The iterator starts in front of the first member. Each ++ moves to the next one and
        // tells whether there was one, so it has to be called before the first read.
        BitIterator it(v);
        while (++it) seen.push_back(*it);
        EXPECT_EQ(seen, members);
        EXPECT_EQ(int(it), kBits);  // stays at the end
        EXPECT_FALSE(++it);
    }
    BitVector none;
    EXPECT_FALSE(++BitIterator(&none));
}

TEST(VAZBitVector, CopiesOwnTheirWords) {
    {
        const BitVectorL original = MakeL({1, 40});
        BitVectorL copy(original);
        BitVectorL assigned = MakeL({2}, 200);  // other size: new words
        assigned = original;
        BitVectorL sameSize = MakeL({3});
        sameSize = original;
        for (BitVectorL* v : {&copy, &assigned, &sameSize}) {
            EXPECT_EQ(Text(*v), "( 1 40)");
            EXPECT_EQ(v->Size(), kBits);
            // Changes each copy in turn. If one still shared its words with the original, 7 would
            // show up in the original's text below.
            v->addbit(7);
        }
        EXPECT_EQ(Text(original), "( 1 40)");

        BitVectorL moved(std::move(copy));
        EXPECT_FALSE(copy.Allocated());
        EXPECT_EQ(Text(moved), "( 1 7 40)");
        // Assigning a vector without words takes the target's words away too, instead of leaving
        // an empty set of the old size.
        assigned = BitVectorL();
        EXPECT_FALSE(assigned.Allocated());
    }
    {
        BitVector original(kBits, nullptr);
        original.addbit(33);
        BitVector copy(original);
        BitVector assigned(5, nullptr);
        assigned = original;
        copy.addbit(1);
        assigned.addbit(2);
        EXPECT_EQ(original.toString().ToConstChar(), "( 33)");
        EXPECT_EQ(copy.toString().ToConstChar(), "( 1 33)");
        EXPECT_EQ(assigned.toString().ToConstChar(), "( 2 33)");
    }
    // Released, then released again by the destructor: nothing is freed twice.
    BitVectorL released = MakeL({1});
    released.release();
    EXPECT_FALSE(released.Allocated());
}

TEST(VAZBitVector, PooledWordsComeFromTheNamedPools) {
    InitBitVectorPools(0);
    ASSERT_NE(IUBitPool, nullptr);
    ASSERT_NE(GKOBitPool, nullptr);
    EXPECT_EQ(IUBitPool->Name().ToConstChar(), "IUBitPool");
    // Taken before any vector exists, so a rise can only come from the vectors made in the block
    // below.
    const std::size_t before = IUBitPool->BytesInUse();
    {
        BitVector iu;
        iu.initIU(100);
        BitVector gko;
        gko.initGKO(100);
        iu.addbit(99);
        EXPECT_GT(IUBitPool->BytesInUse(), before);
        BitVector copy(iu);  // from the same pool
        EXPECT_EQ(copy.toString().ToConstChar(), "( 99)");
    }
    // The vectors above are destroyed at the end of their block, so no vector still holds pool
    // words when the pools go.
    FreeBitVectorPools();
    EXPECT_EQ(IUBitPool, nullptr);
    EXPECT_EQ(GKOBitPool, nullptr);
    BitVector heap;
    heap.initIU(10);  // without pools the words come from the heap
    EXPECT_TRUE(heap.Allocated());
}

#if !defined(__SANITIZE_ADDRESS__)
// Running out of memory reports 16196 and throws; it never ends the process
// as if all were well.
TEST(VAZBitVectorDeathTest, OutOfMemoryThrowsAfterTheMessage) {
    // In this style the child runs the test binary afresh up to the death test, instead of going
    // on from a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exhaust = [] {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // The first number in statm is the process's address space in pages. The limit adds 64 MiB
        // to it, enough for the message but not for INT_MAX bits, which need about 256 MiB.
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64u << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        try {
            BitVectorL huge(INT_MAX);
        } catch (const std::bad_alloc&) {
            const auto& messages = ErrorTable->Messages();
            // 3 means that the exception came after the message, 4 that the last message was
            // missing or a different one. The 5 below stands for no exception at all. _Exit ends
            // the child without running destructors or exit handlers.
            std::_Exit(!messages.empty() && messages.back().number == 16196 ? 3 : 4);
        }
        std::_Exit(5);
    };
    EXPECT_EXIT(exhaust(), testing::ExitedWithCode(3), "");
}
#endif

}  // namespace
