#include "VAZ/Common/List.h"

#include "baselib/Check.h"
#include "baselib/String.h"

#include "support/CheckRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<String> Values(const VAZ::list<String>& l) { return std::vector<String>(l.begin(), l.end()); }

TEST(VAZList, PushReverseAndShare) {
    VAZ::list<String> l;
    EXPECT_TRUE(l.empty());
    l.Push(String("A"));
    l.Push(String("B"));
    EXPECT_EQ(l.Top(), "B");
    EXPECT_EQ(l.Count(), 2);

    const VAZ::list<String> copy = l;
    l.Push(String("C"));
    EXPECT_EQ(Values(copy), (std::vector<String>{"B", "A"}));  // the copy keeps what it saw
    EXPECT_EQ(Values(l.Tail()), (std::vector<String>{"B", "A"}));

    l.Reverse();
    EXPECT_EQ(Values(l), (std::vector<String>{"A", "B", "C"}));
    EXPECT_EQ(Values(copy), (std::vector<String>{"B", "A"}));  // reversal does not touch sharers

    EXPECT_EQ(l.Pop(), "A");
    l.Drop();
    EXPECT_EQ(l.Head(), "C");
    l.Drop();
    EXPECT_TRUE(l.empty());
}

TEST(VAZList, EmptyAccessesAreReportedWithTheirLines) {
    CheckRecorder recorder;
    VAZ::list<int> empty;
    (void)empty.Top();
    (void)empty.Head();
    (void)empty.Tail();
    (void)empty.Pop();
    empty.Drop();
    VAZ::ref<int> none;
    (void)*none;
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{"VAZ\\Common\\list:202", "VAZ\\Common\\list:290",
                                                  "VAZ\\Common\\list:203", "VAZ\\Common\\list:269",
                                                  "VAZ\\Common\\list:279", "VAZ\\Common\\ref:35"}));
    EXPECT_TRUE(empty.empty());
}

TEST(VAZList, LongListsReleaseWithoutRecursion) {
    VAZ::list<int> l;
    for (int i = 0; i < 1000000; ++i) l.Push(i);
    VAZ::list<int> shared = l.Tail();
    l.Clear();
    EXPECT_EQ(shared.Top(), 999998);
}

}  // namespace
