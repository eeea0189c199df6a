// The open-addressing pointer map: entries removed from the middle of a run
// of neighbours leave every other entry findable.
#include "baselib/PointerMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

TEST(PointerMapTest, ErasedEntriesLeaveTheOthersFindable) {
    // Keys a byte apart: sixteen of them share one home slot, so the table
    // holds long runs of neighbours and removals from inside a run move
    // entries back.
    static char bytes[600];
    const char* keys[600];
    for (int i = 0; i < 600; ++i) keys[i] = &bytes[i];
    PointerMap<int> map;
    std::map<const void*, int> expected;
    for (int i = 0; i < 600; ++i) {
        map.Insert(keys[i], i);
        expected[keys[i]] = i;
    }
    for (int step : {3, 7, 2}) {
        for (int i = 0; i < 600; i += step) {
            EXPECT_EQ(map.Erase(keys[i]), expected.erase(keys[i]) == 1) << i;
        }
        EXPECT_EQ(map.Count(), expected.size());
        for (int i = 0; i < 600; ++i) {
            const int* found = map.Find(keys[i]);
            const auto at = expected.find(keys[i]);
            ASSERT_EQ(found != nullptr, at != expected.end()) << "step " << step << ", key " << i;
            if (found) {
                EXPECT_EQ(*found, at->second);
            }
        }
    }
    std::map<const void*, int> visited;
    map.ForEach([&](const void* key, int value) { visited[key] = value; });
    EXPECT_EQ(visited, expected);

    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Find(keys[1]), nullptr);
    EXPECT_FALSE(map.Erase(keys[1]));
    map.Insert(keys[1], 5);
    EXPECT_EQ(*map.Find(keys[1]), 5);
}

TEST(PointerMapTest, GrowsPastTheRoomReservedOrRetained) {
    // The table grows at three quarters full whatever made its room: a
    // reservation, a walk that kept some entries, or nothing yet.
    static char bytes[1000];
    for (std::size_t reserved : {std::size_t(0), std::size_t(12), std::size_t(100), std::size_t(700)}) {
        PointerMap<int> map;
        map.Reserve(reserved);
        for (int i = 0; i < 500; ++i) map.Insert(&bytes[i], i);
        map.Retain([](const void*, int value) { return value % 2 == 0; });
        for (int i = 500; i < 1000; ++i) map.Insert(&bytes[i], i);
        EXPECT_EQ(map.Count(), 750u) << reserved;
        EXPECT_LE(map.Count() * 4, map.Room() * 3) << reserved;
        for (int i = 0; i < 1000; ++i) {
            const int* found = map.Find(&bytes[i]);
            ASSERT_EQ(found != nullptr, i >= 500 || i % 2 == 0) << "reserved " << reserved << ", key " << i;
            if (found) {
                EXPECT_EQ(*found, i);
            }
        }
    }
}

// A table is made empty whole (zeroed in wide stores where a slot is plain
// data, by its constructor where its value has defaults of its own): memory
// that held other bytes just before must read as no entries at all.
template <class Map>
void ExpectEmptyOverReusedMemory(std::size_t reserved) {
    {
        const std::size_t bytes = reserved * 64;
        std::unique_ptr<unsigned char[]> junk(new unsigned char[bytes]);
        std::memset(junk.get(), 0xA5, bytes);
        asm volatile("" : : "r"(junk.get()) : "memory");
    }
    Map map;
    map.Reserve(reserved);
    int visited = 0;
    map.ForEach([&](const void*, const auto&) { ++visited; });
    EXPECT_EQ(visited, 0) << reserved;
    static char key;
    EXPECT_EQ(map.Find(&key), nullptr) << reserved;
    EXPECT_TRUE(map.FindOrInsert(&key, {}).second) << reserved;
}

struct WithDefaults {
    std::size_t index = ~std::size_t(0);
};

TEST(PointerMapTest, ANewTableHoldsNoEntriesWhateverItsMemoryHeld) {
    for (std::size_t reserved : {std::size_t(3), std::size_t(100), std::size_t(4096)}) {
        ExpectEmptyOverReusedMemory<PointerMap<std::uint32_t>>(reserved);
        ExpectEmptyOverReusedMemory<PointerMap<WithDefaults>>(reserved);
    }
}

}  // namespace
