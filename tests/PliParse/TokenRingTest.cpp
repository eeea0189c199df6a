#include "PliParse/TokenRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Every field of a token, for a whole comparison.
auto Fields(const lex& t) {
    const auto pos = [](const Pos& p) {
        return std::make_tuple(p.file, p.coord.offset, p.coord.line, p.coord.column, p.coord.margin);
    };
    return std::make_tuple(int(t.kind), t.text.u16(), pos(t.start), pos(t.stop), t.expanded, t.id, t.lineBreak);
}

// Token `i` of a stream whose fields all vary: texts empty, short, past a
// short string, wide, and now and then long enough to make the text ring
// grow while it has wrapped; positions with offsets, margins apart from
// columns and stops in another file.
lex Made(int i) {
    std::u16string text;
    const int length = i % 97 == 50 ? 700 + i : i % 5 == 0 ? 0 : i % 23;
    for (int k = 0; k < length; ++k) text += char16_t((k + i) % 7 == 0 ? 0x3042 + k % 3 : u'A' + (k + i) % 26);
    lex t(lextype(i % 54 - (i % 31 == 0 ? 55 : 0)), String(text),
          Pos(1 + i % 3, Coord(i * 7, unsigned(i / 4 + 1), unsigned(i % 70 + 1), unsigned(i % 70 + 1 + i % 8))),
          Pos(i % 11 == 0 ? 4 : 1 + i % 3, Coord(-i, unsigned(i / 4 + 1 + i % 2), unsigned(i % 9), unsigned(i % 13))));
    t.id = i % 4 == 0 ? -1 : i * 3;
    t.expanded = i % 2 == 1;
    t.lineBreak = i % 3 == 1;
    return t;
}

}  // namespace

// The ring gives back the last Size() tokens exactly, field by field, as it
// grows, wraps, and drops the texts of tokens it no longer holds.
TEST(PliParseTokenRing, HoldsTheLastTokensWithEveryField) {
    constexpr int kWritten = 600;
    std::vector<lex> made;
    for (int n = 0; n < kWritten; ++n) made.push_back(Made(n));
    for (int size : {1, 2, 3, 7, 64, 5000}) {
        SCOPED_TRACE("ring of " + std::to_string(size));
        TokenRing ring(size);
        for (int n = 0; n < kWritten; ++n) {
            ring.Store(n, made[std::size_t(n)]);
            for (int k = std::max(0, n - size + 1); k <= n; ++k) {
                const lex& expected = made[std::size_t(k)];
                ASSERT_EQ(Fields(ring.Load(k)), Fields(expected)) << "token " << k << " after " << n;
                ASSERT_EQ(int(ring.Kind(k)), int(expected.kind));
                ASSERT_EQ(Fields(lex(ltIdent, ring.Start(k), ring.Start(k))), Fields(lex(ltIdent, expected.start, expected.start)));
            }
        }
    }
}

// The text buffer grows while the texts it holds run past its end and on
// from its start: they keep their places across the growth. Tokens of 100
// units fill the buffer round by round; then one of 3,000 makes it grow, at
// every turn of the round.
TEST(PliParseTokenRing, KeepsWrappedTextsWhenItGrows) {
    auto text = [](int n, int length) {
        std::u16string units;
        for (int k = 0; k < length; ++k) units += char16_t(u'A' + (n + k) % 26);
        return lex(ltString, String(units), Pos(1, Coord(0, unsigned(n + 1), 1, 1)), Pos(1, Coord(0, unsigned(n + 1), 9, 9)));
    };
    for (int big = 8; big < 40; ++big) {
        SCOPED_TRACE("long text at " + std::to_string(big));
        TokenRing ring(4);
        std::vector<lex> written;
        for (int n = 0; n <= big + 4; ++n) {
            written.push_back(text(n, n == big ? 3000 : 100));
            ring.Store(n, written.back());
            for (int k = std::max(0, n - 3); k <= n; ++k)
                ASSERT_EQ(Fields(ring.Load(k)), Fields(written[std::size_t(k)])) << "token " << k << " after " << n;
        }
    }
}

// A size below one holds one token, as the parser's look-ahead of at least 1.
TEST(PliParseTokenRing, HoldsAtLeastOneToken) {
    for (int size : {0, -3}) {
        TokenRing ring(size);
        EXPECT_EQ(ring.Size(), 1);
        ring.Store(0, Made(1));
        ring.Store(1, Made(2));
        EXPECT_EQ(Fields(ring.Load(1)), Fields(Made(2)));
    }
}

// A ring takes over the buffers the last ring left, whatever its
// size against theirs: each ring of the sequence holds exactly its own
// tokens, none of its predecessor's texts or fields.
TEST(PliParseTokenRing, ARingAfterAnotherHoldsOnlyItsOwnTokens) {
    const struct {
        int size;
        int written;
    } rings[] = {{4096, 5000}, {3, 40}, {64, 3000}, {5000, 700}, {1, 5}, {256, 900}};
    int first = 0;
    for (const auto& r : rings) {
        SCOPED_TRACE("ring of " + std::to_string(r.size) + " after others");
        TokenRing ring(r.size);
        // Each ring's stream starts elsewhere, so a token left over reads wrong.
        for (int n = 0; n < r.written; ++n) {
            ring.Store(n, Made(first + n));
            const int oldest = std::max(0, n - r.size + 1);
            for (int k : {oldest, (oldest + n) / 2, n})
                ASSERT_EQ(Fields(ring.Load(k)), Fields(Made(first + k))) << "token " << k << " after " << n;
        }
        first += 7919;
    }
}
