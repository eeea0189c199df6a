#include "VAZ/Common/LHMap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include <memory>

namespace {

// The identity hash makes the bucket of every key predictable.
int Identity(int key) { return key; }
using IntMap = LHMap<int, int>;

struct Geometry {
    int inserted;
    int buckets;
    int level;
    int lowMask;
    int highMask;
    int splitNext;
    int threshold;
};

void ExpectGeometry(const IntMap& map, const Geometry& g) {
    SCOPED_TRACE(testing::Message() << "after " << g.inserted << " insertions");
    EXPECT_EQ(map.Count(), g.inserted);
    EXPECT_EQ(map.Buckets(), g.buckets);
    EXPECT_EQ(map.Level(), g.level);
    EXPECT_EQ(map.LowMask(), g.lowMask);
    EXPECT_EQ(map.HighMask(), g.highMask);
    EXPECT_EQ(map.SplitNext(), g.splitNext);
    EXPECT_EQ(map.Threshold(), g.threshold);
}

void InsertUpTo(IntMap& map, int count) {
    for (int k = map.Count(); k < count; ++k) map.Insert(k, k * 10);
}

TEST(VAZLHMap, SplitsOneBucketPerInsertionPastFiveEntriesPerBucket) {
    static const Geometry kSteps[] = {
        {0, 256, 0, 255, 511, 0, 1280},
        {1280, 256, 0, 255, 511, 0, 1280},      // at the threshold: no split yet
        {1281, 257, 0, 255, 511, 1, 1285},      // bucket 0 split into 0 and 256
        {2555, 511, 0, 255, 511, 255, 2555},
        {2556, 512, 1, 511, 1023, 0, 2560},     // 256 splits complete a round
        {2561, 513, 1, 511, 1023, 1, 2565},
    };
    IntMap map(CompareInts, Identity);
    for (const Geometry& step : kSteps) {
        InsertUpTo(map, step.inserted);
        ExpectGeometry(map, step);
        EXPECT_EQ(map.HasPage(1), step.buckets > 256) << step.inserted;
    }
    for (int k = 0; k < map.Count(); ++k) {
        auto* e = map.Find(k);
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->value, k * 10);
    }
}

TEST(VAZLHMap, StopsSplittingAt65536BucketsAndKeepsFindingEveryKey) {
    IntMap map(CompareInts, Identity);
    const int full = 5 * 65535 + 1;  // the insertion that makes the last split
    InsertUpTo(map, full);
    EXPECT_EQ(map.Buckets(), 65536);
    EXPECT_TRUE(map.HasPage(255));
    InsertUpTo(map, full + 70000);
    EXPECT_EQ(map.Buckets(), 65536);
    EXPECT_EQ(map.Count(), full + 70000);
    for (int k = 0; k < map.Count(); k += 997) ASSERT_NE(map.Find(k), nullptr) << k;
}

TEST(VAZLHMap, InsertKeepsDuplicatesAndFindsTheLatestFirst) {
    IntMap map(CompareInts, Identity);
    map.Insert(7, 1);
    map.Insert(7, 2);
    EXPECT_EQ(map.Count(), 2);
    ASSERT_NE(map.Find(7), nullptr);
    EXPECT_EQ(map.Find(7)->value, 2);
    EXPECT_EQ(map.Cursor(), map.Find(7));

    EXPECT_EQ(map.Find(8), nullptr);
    EXPECT_EQ(map.Cursor(), nullptr);

    EXPECT_TRUE(map.Remove(7));
    EXPECT_EQ(map.Find(7)->value, 1);
    EXPECT_TRUE(map.Remove(7));
    EXPECT_FALSE(map.Remove(7));
    EXPECT_TRUE(map.IsEmpty());
}

// A map takes its storage on the first insertion: before it, every query,
// walk, removal and clear must answer "empty" without touching storage.
TEST(VAZLHMap, AnUnfilledMapAnswersEmptyAndFillsOnFirstInsertion) {
    IntMap map(CompareInts, Identity);
    EXPECT_FALSE(map.HasPage(0));
    ExpectGeometry(map, {0, 256, 0, 255, 511, 0, 1280});
    EXPECT_EQ(map.Find(3), nullptr);
    EXPECT_EQ(map.Cursor(), nullptr);
    EXPECT_FALSE(map.Remove(3));
    EXPECT_EQ(IntMap::Iterator(map).Next(), nullptr);
    map.Clear();
    EXPECT_FALSE(map.HasPage(0));

    EXPECT_EQ(map.ValueAt(3), 0);
    map.SetAt(3, 30);
    EXPECT_TRUE(map.HasPage(0));
    EXPECT_EQ(map.Find(3)->value, 30);
    EXPECT_TRUE(map.Remove(3));
    EXPECT_EQ(map.Find(3), nullptr);

    IntMap never(CompareInts, Identity);
    never.Destroy();  // nothing to free; the sanitizer run checks the rest
    never.Clear();
    EXPECT_TRUE(never.IsEmpty());
}

TEST(VAZLHMap, ClearFreesThePagesAndStartsAgainWithOnePage) {
    IntMap map(CompareInts, Identity);
    InsertUpTo(map, 5 * (256 + 43) + 1);
    ASSERT_EQ(map.Buckets(), 300);
    ASSERT_TRUE(map.HasPage(1));

    map.Clear();
    ExpectGeometry(map, {0, 256, 0, 255, 511, 0, 1280});
    EXPECT_TRUE(map.HasPage(0));
    EXPECT_FALSE(map.HasPage(1));
    EXPECT_EQ(map.Find(3), nullptr);

    map.Insert(3, 30);
    EXPECT_EQ(map.Find(3)->value, 30);
}

// A walk and Clear end at the last entry: entries in the last bucket, in the
// bucket a split opened and after a gap of empty buckets must still be met.
TEST(VAZLHMap, WalkAndClearReachEntriesInTheLastBuckets) {
    struct Case {
        const char* what;
        std::vector<int> keys;
    };
    std::vector<int> splitOnce;
    for (int k = 0; k <= 1280; ++k) splitOnce.push_back(k);  // opens bucket 256
    const Case kCases[] = {
        {"last bucket only", {255}},
        {"first and last bucket", {0, 255}},
        {"same bucket twice, then a gap", {3, 3 + 256, 200}},
        {"a split bucket", splitOnce},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        IntMap map(CompareInts, Identity);
        for (int key : c.keys) map.Insert(key, key);
        std::multiset<int> seen;
        IntMap::Iterator it(map);
        while (auto* e = it.Next()) seen.insert(e->key);
        EXPECT_EQ(seen, std::multiset<int>(c.keys.begin(), c.keys.end()));
        EXPECT_EQ(it.Next(), nullptr);

        // Every entry freed (the sanitizer run reports a leak otherwise).
        map.Clear();
        EXPECT_EQ(map.Count(), 0);
        EXPECT_EQ(IntMap::Iterator(map).Next(), nullptr);
        map.Insert(c.keys.back(), 1);
        EXPECT_EQ(map.Find(c.keys.back())->value, 1);
    }
}

TEST(VAZLHMap, RemoveContractsTheTableBackToItsFirstPage) {
    IntMap map(CompareInts, Identity);
    InsertUpTo(map, 2600);
    ASSERT_EQ(map.Level(), 1);
    for (int k = 0; k < 2600; ++k) {
        ASSERT_TRUE(map.Remove(k)) << k;
        // Whatever the contraction moved must stay reachable.
        if (k % 101 == 0) {
            for (int rest = k + 1; rest < 2600; rest += 37) ASSERT_NE(map.Find(rest), nullptr) << rest;
        }
    }
    ExpectGeometry(map, {0, 256, 0, 255, 511, 0, 1280});
    EXPECT_FALSE(map.HasPage(1));
}

TEST(VAZLHMap, StringKeysCountThroughValueAtAndIterateOnce) {
    // Allocated with new: the map object itself lives in the storage pool.
    std::unique_ptr<LHMap<String, int>> map(new LHMap<String, int>(CompareStrings, GetKeyFromString));
    LHMap<String, int>::Iterator none(*map);
    EXPECT_EQ(none.Next(), nullptr);

    static const char* const kWords[] = {"DCL", "PROC", "DCL", "END", "DCL", "PROC"};
    for (const char* w : kWords) ++map->ValueAt(String(w));
    map->SetAt(String("END"), 9);

    std::map<std::string, int> seen;
    LHMap<String, int>::Iterator it(*map);
    while (auto* e = it.Next()) {
        EXPECT_TRUE(seen.emplace(e->key.ToConstChar(), e->value).second) << "visited twice";
    }
    const std::map<std::string, int> expected{{"DCL", 3}, {"PROC", 2}, {"END", 9}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(map->Count(), 3);
}

}  // namespace
