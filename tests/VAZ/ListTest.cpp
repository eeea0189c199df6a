/*
 * Checks a linked list whose copies share cells, and the reports made when an empty one is read.
 * Each sharing test keeps a second holder, changes the first and then confirms that the second
 * still reads as before. Values come out from the top, so the last one pushed is first.
 */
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
    // The new cell goes in front of the shared ones, so the copy does not see it and the tail of
    // the list equals the copy.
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

// Reversal relinks cells nobody else holds and copies shared ones: either
// way every other holder keeps its order.
TEST(VAZList, ReversalLeavesEveryOtherHolderAsItWas) {
    using IntList = VAZ::list<int>;
    struct Case {
        const char* name;
        IntList (*other)(const IntList&);
        std::vector<int> otherValues;
    };
    // Pushing 1 to 4 gives 4, 3, 2, 1, so three Tail calls leave the single cell holding 1.
    const Case cases[] = {
        {"held by nobody else", [](const IntList&) { return IntList(); }, {}},
        {"the whole list held", [](const IntList& l) { return l; }, {4, 3, 2, 1}},
        {"its rest held", [](const IntList& l) { return l.Tail(); }, {3, 2, 1}},
        {"its last cell held", [](const IntList& l) { return l.Tail().Tail().Tail(); }, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntList l;
        for (int i = 1; i <= 4; ++i) l.Push(i);
        const IntList other = c.other(l);
        l.Reverse();
        EXPECT_EQ(std::vector<int>(l.begin(), l.end()), (std::vector<int>{1, 2, 3, 4}));
        l.Reverse();
        EXPECT_EQ(std::vector<int>(l.begin(), l.end()), (std::vector<int>{4, 3, 2, 1}));
        EXPECT_EQ(std::vector<int>(other.begin(), other.end()), c.otherValues);
    }
    IntList empty;
    empty.Reverse();
    EXPECT_TRUE(empty.empty());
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
    // The reports are compared exactly and in call order: Top, Head, Tail, Pop, Drop, then the
    // empty ref.
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{"VAZ\\Common\\list:202", "VAZ\\Common\\list:290",
                                                  "VAZ\\Common\\list:203", "VAZ\\Common\\list:269",
                                                  "VAZ\\Common\\list:279", "VAZ\\Common\\ref:35"}));
    EXPECT_TRUE(empty.empty());
}

TEST(VAZList, LongListsReleaseWithoutRecursion) {
    VAZ::list<int> l;
    for (int i = 0; i < 1000000; ++i) l.Push(i);
    VAZ::list<int> shared = l.Tail();
    // Clear can free only the top cell, 999999, because the other holder keeps the rest. Those
    // 999,999 cells go when that holder leaves scope, where one nested destructor call per cell
    // could exhaust the stack.
    l.Clear();
    EXPECT_EQ(shared.Top(), 999998);
}

}  // namespace
