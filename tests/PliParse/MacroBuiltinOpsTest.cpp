// The computations of the macro builtins, with an injected clock.
#include "DIDAzivo/MacroBuiltinOps.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

std::string Utf8(const MacroValue& v) { return v.text.ToConstChar(); }
String S(const char* t) { return String(t); }

TEST(MacroBuiltinOps, ClockTextsComeFromTheInjectedClock) {
    SetMacroClock([] { return MacroClockTime{2009, 3, 5, 14, 7, 9, 12}; });
    EXPECT_EQ(Utf8(CompileTimeText()), "05 MAR 09 14.07.09");
    EXPECT_EQ(Utf8(CompileDateText()), "20090305140709012");
    SetMacroClock(nullptr);
    EXPECT_EQ(CompileTimeText().text.len(), 18);
    EXPECT_EQ(CompileDateText().text.len(), 17);
}

TEST(MacroBuiltinOps, CounterWrapsAtTheLargestValue) {
    int counter = 1;
    bool ok = false;
    EXPECT_EQ(Utf8(NextCounter(counter, ok)), "00001");
    EXPECT_EQ(Utf8(NextCounter(counter, ok)), "00002");
    EXPECT_TRUE(ok);
    counter = 99999;
    EXPECT_EQ(Utf8(NextCounter(counter, ok)), "99999");
    EXPECT_EQ(Utf8(NextCounter(counter, ok)), "00000");
    counter = INT_MAX;
    EXPECT_EQ(Utf8(NextCounter(counter, ok)), "00000");
    EXPECT_FALSE(ok);
    EXPECT_EQ(counter, 1);
}

TEST(MacroBuiltinOps, TextOperations) {
    struct Case {
        MacroValue got;
        const char* want;
    } cases[] = {
        {CommentText(S("a/*b*/d")), "/*a/>b</d*/"},
        {CommentText(S("x")), "/*x*/"},
        {CommentText(S("")), "/**/"},
        {QuoteText(S("it's")), "'it''s'"},
        {RepeatText(S("ab"), 2), "ababab"},
        {RepeatText(S("ab"), -1), "ab"},
        {CopyText(S("ab"), 2), "abab"},
        {CopyText(S("ab"), 0), ""},
        {TranslateText(S("abc"), S("xy"), S("abc")), "xy "},
        {TranslateText(S("aba"), S("xy"), S("aa")), "xbx"},  // the first position counts
        {TranslateText(S("abc"), S("xy"), S("")), "abc"},
        {SubstringOf(S("ABCDE"), 2, 3), "BCD"},
        {SubstringOf(S("ABCDE"), 4, 9), "DE"},
        {SubstringFrom(S("ABCDE"), 3), "CDE"},
        {SubstringFrom(S("ABCDE"), 9), ""},
        {ItemOf(S("(a,(b,e),d)"), 2), "(b,e)"},
        {ItemOf(S("(a,(b,e),d)"), 4), ""},
        {ItemOf(S("(a,(b,e),d)"), 0), ""},
        {ItemOf(S("a,b"), 1), "a"},
        {MacroIndexText(7), "0007"},
        {MacroIndexText(12345), "12345"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8(c.got), c.want);
    EXPECT_EQ(CollateText().text.len(), 256);
    EXPECT_EQ(CollateText().text[65], u'A');
}

TEST(MacroBuiltinOps, Positions) {
    struct Case {
        MacroValue got;
        int want;
    } cases[] = {
        {IndexOfText(S("xxab"), S("ab"), 1), 3},  {IndexOfText(S("xxab"), S("ab"), 4), 0},
        {IndexOfText(S("xxab"), S("ab"), 5), 0},  {IndexOfText(S("xxab"), S("ab"), 0), 0},
        {IndexOfText(S("ABCABC"), S("BC"), 3), 5}, {IndexOfText(S("ABCABC"), S("BC"), 8), 0},
        {VerifyText(S("aab"), S("a"), 1), 3},     {VerifyText(S("abc"), S("ab"), 1), 3},
        {VerifyText(S("aaa"), S("a"), 1), 0},     {VerifyText(S("ab"), S("a"), 2), 2},
        {VerifyText(S("ab"), S(""), 1), 1},       {VerifyText(S("ab"), S("a"), 3), 0},
        {ItemCountOf(S("(a,(b,e),d)")), 3},       {ItemCountOf(S("a,,b")), 1},
        {ItemCountOf(S("")), 0},                  {LengthOfText(S("abc")), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.fixed, c.want);
}

// INDEX with a long second argument finds the first place in linear time:
// a plain search compared nearly all of 'A...AB' at every place of 'A...A'
// (one INDEX of 1 Mi and 512 Ki characters took hours).
TEST(MacroBuiltinOps, IndexOfALongTextFindsTheFirstPlace) {
    const auto text = [](std::size_t count, char16_t unit, const std::u16string& after = u"") {
        return String(std::u16string(count, unit) + after);
    };
    const String period = S("ABABABABABABABABABAC");  // borders that overlap
    const struct {
        String x, y;
        int start, want;
    } cases[] = {
        {S("xxABABABABABABABABABABABACyy"), period, 1, 7},
        {period + period, period, 2, 21},
        {S("ABABABABABABABABABAB"), period, 1, 0},
        {period, period, 1, 1},
        {period, period, 2, 0},
        {text(20, u'A'), text(17, u'A'), 4, 4},
        {text(20, u'A'), text(17, u'A'), 5, 0},
        {text(1 << 20, u'A', u"B"), text(1 << 19, u'A', u"B"), 1, (1 << 19) + 1},
        {text(1 << 20, u'A'), text(1 << 19, u'A', u"B"), 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IndexOfText(c.x, c.y, c.start).fixed, c.want) << c.y.len() << " characters";
}

// VERIFY and TRANSLATE with a long set look each character up once: they
// searched the set for every character of the text (a 1 Mi text against a
// 512 Ki set took hours), and keep the short sets' answers (full-width and
// plain forms alike, the first place in TRANSLATE's set winning).
TEST(MacroBuiltinOps, LongCharacterSetsAreLookedUpOnce) {
    const String letters = S("QRSTUVWXYZABCDEFGHIJ");                 // 20, past the short sets
    const String doubled = String(u"\uFF21") + S("ZYXWVUTSRQPONMLKJIHGA");  // full-width A first
    const struct {
        MacroValue got;
        int want;
    } positions[] = {
        {VerifyText(S("ABCDK"), letters, 1), 5},
        {VerifyText(S("ABCD"), letters, 1), 0},
        {VerifyText(String(u"\uFF21B9"), letters, 1), 3},
        {VerifyText(String(std::u16string(1 << 20, u'A') + u"9"), String(std::u16string(1 << 19, u'B') + u"A"), 1),
         (1 << 20) + 1},
    };
    for (const auto& c : positions) EXPECT_EQ(c.got.fixed, c.want);
    EXPECT_EQ(Utf8(TranslateText(S("ABQ9"), S("0123456789abcdefghij"), letters)), "ab09");
    EXPECT_EQ(Utf8(TranslateText(S("AZ"), S("123"), doubled)), "12");  // A meets the full-width A first
    const String translated = TranslateText(String(std::u16string(1 << 20, u'A')), S("x"),
                                            String(std::u16string(1 << 19, u'B') + u"A"))
                                  .text;
    EXPECT_EQ(translated.len(), 1 << 20);
    EXPECT_EQ(translated[0], u' ');  // past `to`: a blank
}

}  // namespace
