/*
 * Checks the pools through what callers can see: which address comes back, whether it reads as
 * zero, and the in-use and reserved counts. The tests dirty memory before freeing it, so a piece
 * handed out again without being cleared would be caught. Reset is exercised with pieces still
 * outstanding, and the last tests cover the process-wide storage, the raw memory functions and the
 * hash callbacks.
 */
#include "baselib/Pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// With n of 0 the loop does not run and the answer is true, so the zero-sized pieces below pass.
bool IsZero(const void* p, std::size_t n) {
    auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i]) return false;
    }
    return true;
}

bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0; }

TEST(BaselibPool, VarPoolReusesFreedPiecesOfTheSameSizeZeroed) {
    VarPool pool("MacroPool", 4096);
    EXPECT_EQ(pool.Name().ToConstChar(), std::string("MacroPool"));

    void* a = pool.TAlloc(24);
    std::memset(a, 0xAB, 24);
    pool.TFree(a);
    void* b = pool.TAlloc(20);  // same 32-byte class
    EXPECT_EQ(b, a);
    EXPECT_TRUE(IsZero(b, 20));
    void* c = pool.TAlloc(100);  // another class: not the freed piece
    EXPECT_NE(c, b);
    // The counter works in rounded sizes: 20 bytes count as 32 and 100 as 112, together 144. The
    // 24-byte piece freed earlier no longer counts.
    EXPECT_EQ(pool.BytesInUse(), 32u + 112u);

    pool.TFree(nullptr);
    pool.PFree(b);
    pool.PFree(c);
    EXPECT_EQ(pool.BytesInUse(), 0u);
}

TEST(BaselibPool, VarPoolPiecesAreAlignedDistinctAndSurviveManyBlocks) {
    VarPool pool("P", 4096);
    std::vector<std::pair<unsigned char*, std::size_t>> pieces;
    for (std::size_t i = 0; i < 2000; ++i) {
        // 37 and 1500 have no common factor, so the first 1500 rounds produce each size from 0 to
        // 1499 once.
        std::size_t size = (i * 37) % 1500;  // small and large pieces, zero included
        auto* p = static_cast<unsigned char*>(pool.TAlloc(size));
        ASSERT_TRUE(Aligned(p));
        ASSERT_TRUE(IsZero(p, size));
        std::memset(p, int(i & 0xFF), size);
        pieces.emplace_back(p, size);
    }
    // Reading back starts only after the last allocation, so a later piece that overlapped an
    // earlier one would show as a wrong fill byte.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto [p, size] = pieces[i];
        for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(p[k], (unsigned char)(i & 0xFF)) << i;
    }
    // Only every second piece is freed, which leaves Reset with live pieces to drop; their
    // pointers must not be used after it.
    for (std::size_t i = 0; i < pieces.size(); i += 2) pool.TFree(pieces[i].first);
    EXPECT_GT(pool.BytesInUse(), 0u);
    pool.Reset();
    EXPECT_EQ(pool.BytesInUse(), 0u);
    EXPECT_EQ(pool.BytesReserved(), 0u);
    EXPECT_NE(pool.TAlloc(8), nullptr);  // usable after Reset
    pool.InitPool();
    EXPECT_EQ(pool.BytesReserved(), 0u);
}

TEST(BaselibPool, FixPoolHandsOutDistinctItemsAndReusesFreedOnes) {
    struct Item {
        void* link;
        int value;
        double weight;
    };
    FixPool pool(sizeof(Item), 4);
    EXPECT_GE(pool.ItemSize(), sizeof(Item));

    std::set<void*> seen;
    std::vector<Item*> items;
    for (int i = 0; i < 10; ++i) {  // three blocks
        auto* item = static_cast<Item*>(pool.Alloc());
        ASSERT_TRUE(Aligned(item));
        ASSERT_TRUE(IsZero(item, sizeof(Item)));
        item->value = i;
        item->weight = i * 1.5;
        EXPECT_TRUE(seen.insert(item).second);
        items.push_back(item);
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(items[std::size_t(i)]->value, i);

    pool.Free(items[3]);
    pool.Free(items[7]);
    EXPECT_EQ(pool.ItemsInUse(), 8u);
    // The item held value 7 and weight 10.5 when freed, so the zero check below proves clearing on
    // reuse.
    void* again = pool.Alloc();
    EXPECT_EQ(again, items[7]);  // last freed first
    EXPECT_TRUE(IsZero(again, sizeof(Item)));
    EXPECT_EQ(pool.Alloc(), items[3]);
    pool.Reset();
    EXPECT_EQ(pool.ItemsInUse(), 0u);
}

TEST(BaselibPool, ProcessStorageAndRawMemory) {
    void* p = Pool->PAlloc(64);
    EXPECT_TRUE(IsZero(p, 64));
    Pool->PFree(p);
    void* t = Pool->TAlloc(0);
    EXPECT_NE(t, nullptr);
    Pool->TFree(t);

    auto* raw = static_cast<unsigned char*>(GetMem(32));
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(IsZero(raw, 32));
    std::memset(raw, 7, 32);
    ClearMem(raw, 16);
    EXPECT_TRUE(IsZero(raw, 16));
    EXPECT_EQ(raw[16], 7);
    FreeMem(raw);
}

TEST(BaselibPool, HashCallbacksAgreeWithTheirComparisons) {
    // Only ints lie behind these two pointers, so the callbacks must work from the address alone.
    int a = 0, b = 0;
    auto* n1 = reinterpret_cast<CNode*>(&a);
    auto* n2 = reinterpret_cast<CNode*>(&b);
    EXPECT_TRUE(CompareNodes(n1, n1));
    EXPECT_FALSE(CompareNodes(n1, n2));
    EXPECT_EQ(GetKeyFromNode(n1), GetKeyFromNode(n1));

    EXPECT_TRUE(CompareInts(-4, -4));
    EXPECT_FALSE(CompareInts(4, -4));
    EXPECT_TRUE(CompareUnsigneds(7u, 7u));
    EXPECT_NE(GetKeyFromInt(1), GetKeyFromInt(2));  // consecutive keys fall in different buckets
    // The low eight bits must differ, or neighbouring keys would meet in a table that picks one of
    // 256 buckets by them.
    EXPECT_NE(GetKeyFromUnsigned(1u) & 255, GetKeyFromUnsigned(2u) & 255);

    const String s1 = "ALPHA", s2 = "ALPHA", s3 = "ALPHB";
    EXPECT_TRUE(CompareStrings(s1, s2));
    EXPECT_FALSE(CompareStrings(s1, s3));
    EXPECT_EQ(GetKeyFromString(s1), GetKeyFromString(s2));
    EXPECT_NE(GetKeyFromString(s1), GetKeyFromString(s3));
    // U+4E00 and U+004E hold the same two bytes in opposite order, so a hash that merely added the
    // bytes would fail here.
    EXPECT_NE(GetKeyFromString(String(u"\u4e00")), GetKeyFromString(String(u"\u004e")));
}

}  // namespace
