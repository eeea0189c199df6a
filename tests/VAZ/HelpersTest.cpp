/*
 * Checks the number, text and list helpers on ordinary and edge input: NaN, values beyond the int
 * range, empty strings and null lists. Tables pair inputs with expected results, so a new case is
 * usually one more row.
 */
#include "VAZ/Common/Helpers.h"

#include "baselib/Check.h"
#include "baselib/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(VAZHelpers, NumbersFollowTheTypingRules) {
    EXPECT_EQ(iMax(2.7, -3.0), 2);
    // The fraction is cut toward zero, so -2.7 gives -2, not -3.
    EXPECT_EQ(iMin(-2.7, 1.0), -2);
    EXPECT_EQ(iMax(1e300, 0), std::numeric_limits<int>::max());
    EXPECT_EQ(iMin(-1e300, 0), std::numeric_limits<int>::min());
    EXPECT_TRUE(std::isnan(Max(1.0, kNaN)));  // b when unordered
    EXPECT_EQ(Max(kNaN, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(Min(kNaN, 1.0)));
    EXPECT_EQ(Min(1.0, kNaN), 1.0);

    // Negative zero counts as zero, while NaN yields -1.
    const std::pair<double, int> signs[] = {{3.5, 1}, {-0.1, -1}, {0.0, 0}, {-0.0, 0}, {kNaN, -1}};
    for (auto [x, s] : signs) EXPECT_EQ(sign(x), s) << x;
}

TEST(VAZHelpers, TextHelpers) {
    // Runs of a repeated character become a count: ZZZ turns into (3)Z, but the single 9 stays
    // bare.
    const std::pair<const char*, const char*> pictures[] = {
        {"ZZZ9V99", "(3)Z9V(2)9"}, {"X", "X"}, {"(3)Z9", "(3)Z9"}, {"", ""}, {"99999999999", "(11)9"},
    };
    for (auto [in, out] : pictures) EXPECT_EQ(NormalizePicture(String(in)), String(out)) << in;

    // Outer quotes go first, then each inner pair, plain or full-width, becomes one plain
    // apostrophe; a lone inner quote is kept.
    const std::pair<std::u16string, std::u16string> literals[] = {
        {u"'It''s'", u"It's"}, {u"''", u""}, {u"'a'", u"a"}, {u"'x\uFF07\uFF07y'", u"x'y"}, {u"'''", u"'"},
    };
    for (const auto& [in, out] : literals) EXPECT_EQ(normalize(String(in)), String(out));

    EXPECT_EQ(hex(String("1F")), 31);
    // Unreadable digits give 0 rather than an error.
    EXPECT_EQ(hex(String("zz")), 0);
    EXPECT_TRUE(to_hexstr(String("ff")));
    EXPECT_FALSE(to_hexstr(String("fg")));
    EXPECT_EQ(from_int(-12), "-12");
    EXPECT_EQ(copy(String("abc")), "abc");
}

TEST(VAZHelpers, SplitbyLeavesOutEmptyPieces) {
    const std::pair<const char*, std::vector<String>> cases[] = {
        {",a,,b,", {"a", "b"}}, {"a", {"a"}}, {"", {}}, {",,", {}}, {"x,yz", {"x", "yz"}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<String> pieces;
        for (const String& piece : splitby(String(text), u',')) pieces.push_back(piece);
        EXPECT_EQ(pieces, expected) << text;
    }
}

TEST(VAZHelpers, LiveCountCountsSetSlots) {
    EXPECT_EQ(LiveCount(static_cast<const CSequence*>(nullptr)), 0u);

    SetAssertSink([](const char*, int) {});
    // Comparing with an earlier reading keeps asserts raised before this point out of the result.
    const long before = AssertCount();
    EXPECT_EQ(LiveCount(static_cast<const NodeRefPList*>(nullptr)), 0u);
    EXPECT_EQ(AssertCount(), before + 1);
    SetAssertSink(nullptr);
}

}  // namespace
