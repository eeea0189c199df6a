#include "VAZ/Common/PackedList.h"

#include "support/CheckRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using IntList = VAZ::packed_list<int>;

std::vector<int> Values(const IntList& l) { return std::vector<int>(l.begin(), l.end()); }

// Pushed at the front, read from the front, reversed in place; past the
// first block's room the values move to a larger block in their order.
TEST(VAZPackedList, PushReadAndReverseInOrder) {
    for (int n : {0, 1, 2, 4, 5, 100}) {
        SCOPED_TRACE(n);
        IntList l;
        std::vector<int> newestFirst;
        for (int i = 1; i <= n; ++i) {
            l.Push(i);
            newestFirst.insert(newestFirst.begin(), i);
        }
        EXPECT_EQ(l.Count(), n);
        EXPECT_EQ(l.empty(), n == 0);
        EXPECT_EQ(Values(l), newestFirst);
        l.Reverse();
        EXPECT_EQ(Values(l), std::vector<int>(newestFirst.rbegin(), newestFirst.rend()));
        l.Push(-1);  // a value pushed after the reversal comes first
        EXPECT_EQ(l.Head(), -1);
        EXPECT_EQ(l.Count(), n + 1);
    }
}

// FindFirst answers as a walk from the front would: the first match in list
// order, before and after a reversal, null for none and for the empty list.
TEST(VAZPackedList, FindFirstIsTheFirstMatchInListOrder) {
    IntList l;
    EXPECT_EQ(l.FindFirst([](int) { return true; }), nullptr);
    for (int v : {3, 8, 5, 8, 2}) l.Push(v);  // reads 2 8 5 8 3
    const auto firstOf = [&l](auto pred) {
        const int* found = l.FindFirst(pred);
        for (auto it = l.begin(); it != l.end(); ++it)
            if (pred(*it)) return found == &*it;
        return found == nullptr;
    };
    const auto even = [](int v) { return v % 2 == 0; };
    const auto odd = [](int v) { return v % 2 != 0; };
    const auto eight = [](int v) { return v == 8; };
    const auto none = [](int v) { return v > 100; };
    EXPECT_EQ(*l.FindFirst(even), 2);
    EXPECT_EQ(*l.FindFirst(odd), 5);
    EXPECT_TRUE(firstOf(eight));
    EXPECT_TRUE(firstOf(none));
    l.Reverse();  // reads 3 8 5 8 2
    EXPECT_EQ(*l.FindFirst(even), 8);
    EXPECT_EQ(*l.FindFirst(odd), 3);
    EXPECT_TRUE(firstOf(eight));
    EXPECT_TRUE(firstOf(even));
}

// A copy shares the block; whatever one holder does next, the other keeps
// what it saw.
TEST(VAZPackedList, ChangesThroughOneHolderLeaveTheOtherAsItWas) {
    struct Case {
        const char* name;
        void (*change)(IntList&);
        std::vector<int> changed;
    };
    const Case cases[] = {
        {"pushed", [](IntList& l) { l.Push(9); }, {9, 3, 2, 1}},
        {"reversed", [](IntList& l) { l.Reverse(); }, {1, 2, 3}},
        {"cleared", [](IntList& l) { l.Clear(); }, {}},
        {"changed in place after Unshare",
         [](IntList& l) {
             l.Unshare();
             const_cast<int&>(l.Head()) = 7;
         },
         {7, 2, 1}},
    };
    for (const Case& c : cases)
        for (bool changeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (changeTheCopy ? " copy" : " source"));
            IntList source;
            for (int i = 1; i <= 3; ++i) source.Push(i);
            IntList copy = source;
            c.change(changeTheCopy ? copy : source);
            EXPECT_EQ(Values(changeTheCopy ? copy : source), c.changed);
            EXPECT_EQ(Values(changeTheCopy ? source : copy), (std::vector<int>{3, 2, 1}));
        }
}

TEST(VAZPackedList, AssignmentAndMoveKeepTheValuesAlive) {
    IntList kept;
    {
        IntList l;
        l.Push(1);
        l.Push(2);
        kept = l;
        kept = kept;  // self-assignment keeps the block
        IntList moved = std::move(l);
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(Values(moved), (std::vector<int>{2, 1}));
    }
    EXPECT_EQ(Values(kept), (std::vector<int>{2, 1}));
}

TEST(VAZPackedList, EmptyAccessesAreReportedWithTheirLines) {
    CheckRecorder recorder;
    IntList empty;
    EXPECT_EQ(empty.Head(), 0);
    IntList::const_iterator past = empty.begin();
    EXPECT_EQ(past, empty.end());
    ++past;
    EXPECT_EQ(past, empty.end());
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{"VAZ\\Common\\list:290", "VAZ\\Common\\list:203"}));
}

}  // namespace
