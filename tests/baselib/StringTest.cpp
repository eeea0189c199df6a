/*
 * Pins down the string class by tables of input and expected output, one test for each group of
 * operations. Text is held as UTF-16 units but also has a byte view, in which a double-byte
 * character takes two bytes, and much of the file checks that lengths, cuts and edits agree
 * between the two. Shift codes SO and SI enclose double-byte runs; the helpers at the top make
 * them readable in the tables and check their balance. The remaining tests cover case and width
 * folding, number conversion, searching, splitting and joining.
 */
#include "baselib/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Readable shift codes in test tables: '<' stands for SO and '>' for SI.
String Shifted(std::u16string text) {
    // Each '<' and '>' is replaced, so a table that goes through this helper cannot hold those two
    // characters as ordinary text.
    for (char16_t& c : text) {
        if (c == u'<') c = String::SO;
        if (c == u'>') c = String::SI;
    }
    return String(std::move(text));
}

// Works on a copy of the units, so the string under test keeps its real shift codes.
std::u16string Shown(const String& s) {
    std::u16string text = s.u16();
    for (char16_t& c : text) {
        if (c == String::SO) c = u'<';
        if (c == String::SI) c = u'>';
    }
    return text;
}

// The lexer's rule for shifted text: inside SO..SI only double-byte
// characters, outside none, and no SO inside or SI outside.
bool ShiftsBalanced(const String& s) {
    bool inside = false;
    for (char16_t c : s.u16()) {
        if (c == String::SO || c == String::SI) {
            // One comparison rejects both errors: an SO while already inside gives true == true,
            // and an SI while outside gives false == false.
            if (inside == (c == String::SO)) return false;
            inside = c == String::SO;
        } else if (IsDoubleByte(c) != inside) {
            // Catches a double-byte character outside a pair as well as a single-byte one inside
            // it, so "<A>" fails at the A.
            return false;
        }
    }
    // Still being inside at the end means the last SO was never closed.
    return !inside;
}

}  // namespace

// UTF-8 of the units: ASCII runs before, between and after other characters,
// surrogate pairs as one 4-byte character, a lone surrogate as U+FFFD.
TEST(BaselibString, ToConstCharEncodesUtf8) {
    // Expected bytes are written as split literals because a hex escape takes in every hex digit
    // that follows: "\xa9B" would be read as one escape, not as a byte and the letter B. The last
    // row sits on a length boundary, with U+007F the last one-byte character and U+0080 the first
    // of two bytes.
    struct Case {
        std::u16string in;
        std::string out;
    } const kCases[] = {
        {u"", ""},
        {u"/tmp/project/SOURCE.pli", "/tmp/project/SOURCE.pli"},
        {u"A\u00e9B", "A\xc3\xa9" "B"},
        {u"\u00e9", "\xc3\xa9"},
        {u"x\u20acy\u20ac", "x\xe2\x82\xac" "y\xe2\x82\xac"},
        {u"ab\U0001F600cd", "ab\xf0\x9f\x98\x80" "cd"},
        {std::u16string(u"k") + char16_t(0xD800) + u"z", "k\xef\xbf\xbd" "z"},
        {std::u16string(1, char16_t(0xDC00)), "\xef\xbf\xbd"},
        {std::u16string(u"\u007f\u0080"), "\x7f\xc2\x80"},
    };
    for (const Case& c : kCases) EXPECT_EQ(String(c.in).ToConstChar(), c.out) << c.out;
}

TEST(BaselibString, LengthCountsUnitsAndSizeCountsBytes) {
    struct Case { std::u16string text; int len; int size; };
    const Case cases[] = {
        {u"", 0, 0},
        {u"ABC", 3, 3},
        {u"\u00E9", 1, 1},                 // Latin-1 letter: one byte
        {u"\uFF21", 1, 2},                 // full-width A
        {u"\u3000", 1, 2},                 // ideographic space
        {u"\uFF71", 1, 1},                 // half-width katakana
        {u"A\x0E\u6F22\u5B57\x0F", 5, 7},  // shift codes count one each
        {u"\U0001F600", 2, 2},           // outside the BMP: a pair of units
    };
    for (const Case& c : cases) {
        const String s(c.text);
        EXPECT_EQ(s.len(), c.len) << s.ToConstChar();
        EXPECT_EQ(s.size(), c.size) << s.ToConstChar();
        // size() must agree with the bytes really produced. For the row with shift codes both give
        // 1 + 1 + 2 + 2 + 1 = 7.
        EXPECT_EQ(int(s.ToBytes().size()), c.size) << s.ToConstChar();
    }
}

TEST(BaselibString, RepairEnclosesEveryDoubleByteRunOnce) {
    // The column rebuilt is the result of RepairSOSIBalance(false), where the codes end up only
    // around double-byte runs. The column kept is the result with true, where existing pairs
    // survive even if they enclose nothing or single-byte text: "<>AB" becomes "AB" in the first
    // and stays "<>AB" in the second.
    struct Case { std::u16string in; std::u16string rebuilt; std::u16string kept; };
    const Case cases[] = {
        {u"ABC", u"ABC", u"ABC"},
        {u"A\u6F22\u5B57B", u"A<\u6F22\u5B57>B", u"A<\u6F22\u5B57>B"},
        {u"<\u6F22", u"<\u6F22>", u"<\u6F22>"},                       // unmatched SO
        {u"\u6F22>A<", u"<\u6F22>A", u"<\u6F22>A"},                   // stray SI and SO
        {u"<A>\u6F22<<\u5B57>>", u"A<\u6F22\u5B57>", u"<A><\u6F22><\u5B57>"},  // stray codes inside a pair go
        {u"\u6F22 \u5B57", u"<\u6F22> <\u5B57>", u"<\u6F22> <\u5B57>"},  // ASCII blank ends a run
        {u"\u6F22\u3000\u5B57", u"<\u6F22\u3000\u5B57>", u"<\u6F22\u3000\u5B57>"},
        {u"<>AB", u"AB", u"<>AB"},
    };
    for (const Case& c : cases) {
        String rebuilt = Shifted(c.in);
        rebuilt.RepairSOSIBalance(false);
        EXPECT_EQ(Shown(rebuilt), c.rebuilt) << String(c.in).ToConstChar();
        EXPECT_TRUE(ShiftsBalanced(rebuilt)) << String(c.in).ToConstChar();
        // RestoreSOSI has to give the same text as the repair with false, starting from the same
        // unrepaired input.
        EXPECT_EQ(Shown(Shifted(c.in).RestoreSOSI()), c.rebuilt);

        // Balance is not checked for this variant, since a kept pair such as "<A>" breaks the rule
        // in ShiftsBalanced.
        String kept = Shifted(c.in);
        EXPECT_EQ(Shown(kept.RepairSOSIBalance(true)), c.kept) << String(c.in).ToConstChar();

        String removed = rebuilt;
        EXPECT_EQ(removed.RemoveSOSI(), Shifted(c.rebuilt).RemoveSOSI());
        EXPECT_EQ(removed.IndexOf(String::SO), -1);
    }
}

// Only the two shift codes go; their neighbours and wide units that share
// their low byte stay.
TEST(BaselibString, RemoveSOSIDropsOnlyShiftCodes) {
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"", u""},
        {u"ABC", u"ABC"},
        {u"\x0E\x0F", u""},
        {u"\x0E\u6F22\x0F", u"\u6F22"},
        {u"A\x0F" u"B\x0E" u"C", u"ABC"},
        {u"\x0D\x10\u010E\u010F\u0E0E", u"\x0D\x10\u010E\u010F\u0E0E"},
    };
    for (const auto& c : cases) {
        String text(c.in);
        EXPECT_EQ(text.RemoveSOSI().u16(), c.out) << String(c.in).ToConstChar();
    }
}

TEST(BaselibString, DoubleByteTests) {
    // A text is mixed only when it has both single-byte and double-byte characters, so pure
    // full-width text has DBCS without being mixed.
    struct Case { std::u16string text; bool hasDbcs; bool mixed; };
    const Case cases[] = {
        {u"ABC", false, false},
        {u"\uFF21\uFF22", true, false},
        {u"<\uFF21>", true, false},   // shift codes are not single-byte characters
        {u"A<\uFF21>", true, true},
    };
    for (const Case& c : cases) {
        const String s = Shifted(c.text);
        EXPECT_EQ(s.HasDBCS(), c.hasDbcs) << s.ToConstChar();
        EXPECT_EQ(s.IsMixed(), c.mixed) << s.ToConstChar();
    }
    // 0x82 starts a two-byte character in Shift-JIS, yet it must not be reported as a leading byte
    // here.
    EXPECT_FALSE(IsDBCSLeadingByte(0x82));
}

TEST(BaselibString, UpperCoversAsciiLatin1AndFullWidthLetters) {
    // Most capitals here lie 0x20 below their small letters, U+00E0 to U+00C0 or U+FF41 to U+FF21,
    // but the rule has exceptions. The division sign U+00F7 would turn into the multiplication
    // sign U+00D7, so it must stay. U+00FF has its capital outside Latin-1 at U+0178, and U+00DF
    // has no single-unit capital in the usual mapping and is left alone.
    struct Case { std::u16string in; std::u16string out; };
    const Case cases[] = {
        {u"abc_x1", u"ABC_X1"},
        {u"\uFF41\uFF5A\uFF21", u"\uFF21\uFF3A\uFF21"},                        // full-width a z A
        {u"\u00E0\u00E9\u00FE\u00FF\u00F7\u00DF", u"\u00C0\u00C9\u00DE\u0178\u00F7\u00DF"},
        {u"\u6F22a", u"\u6F22A"},
    };
    for (const Case& c : cases) {
        String s(c.in);
        s.Upper();   // in place
        EXPECT_EQ(s.u16(), c.out);
    }
}

TEST(BaselibString, FullWidthFormsMatchTheirHalfWidthTwins) {
    // ASCII from '!' to '~' maps by a fixed distance of 0xFEE0: 0x21 becomes 0xFF01 and 0x7E
    // becomes 0xFF5E. The blank and the last three signs do not follow that distance and need
    // pairs of their own.
    struct Case { char16_t half; char16_t full; };
    const Case cases[] = {
        {u'!', 0xFF01}, {u'A', 0xFF21}, {u'z', 0xFF5A}, {u'~', 0xFF5E}, {u'|', 0xFF5C},
        {u' ', 0x3000}, {0x00AC, 0xFFE2}, {0x00A6, 0xFFE4}, {0x00A5, 0xFFE5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToFullWidth(c.half), c.full) << int(c.half);
        EXPECT_EQ(ToHalfWidth(c.full), c.half) << int(c.full);
    }
    // Half-width katakana U+FF71 is in this list, so widening does not turn it into the ordinary
    // katakana letter.
    for (char16_t unchanged : {u'\t', char16_t(0x6F22), char16_t(0xE9), char16_t(0xFF71)}) {
        EXPECT_EQ(ToFullWidth(unchanged), unchanged);
        EXPECT_EQ(ToHalfWidth(unchanged), unchanged);
    }
    // Names compare upper-cased and widened, so case and width both vanish.
    String a(u"Proc_1"), b(u"\uFF30\uFF52\uFF4F\uFF43\uFF3F\uFF11");
    EXPECT_EQ(a.Upper().GetFullWidth(), b.Upper().GetFullWidth());
    // Relies on the line above, where Upper changed b in place; without that call the result would
    // be "Proc_1".
    EXPECT_EQ(b.GetHalfWidth(), String("PROC_1"));
}

TEST(BaselibString, CharacterClasses) {
    // U+00D7 lies among the accented Latin-1 letters but is a sign, so a plain range test would
    // misjudge it. Kanji, kana and Hangul count as letters.
    struct Case { char16_t c; bool alpha; bool digit; };
    const Case cases[] = {
        {u'a', true, false},   {u'Z', true, false},  {u'5', false, true}, {u'_', false, false},
        {0xFF21, true, false}, {0xFF15, false, true}, {0x00E9, true, false}, {0x00D7, false, false},
        {0x6F22, true, false}, {0x3042, true, false}, {0xAC00, true, false}, {u' ', false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAlpha(c.c), c.alpha) << int(c.c);
        EXPECT_EQ(IsDigit(c.c), c.digit) << int(c.c);
    }
}

TEST(BaselibString, ToIntReportsEveryFailure) {
    // Failure gives the value 0 together with ok false, so a caller can tell it from a real zero
    // only by the flag. Blanks around the number are accepted, blanks within it are not. The
    // limits are tested on both sides: 2147483647 passes and 2147483648 fails, while the negative
    // side reaches one further. Radix 1 and 37 are refused.
    struct Case { const char16_t* text; int radix; bool ok; int value; };
    const Case cases[] = {
        {u"42", 10, true, 42},
        {u" -17\t", 10, true, -17},
        {u"+5", 10, true, 5},
        {u"ff", 16, true, 255},
        {u"7fFFffFF", 16, true, 2147483647},
        {u"\uFF11\uFF12", 10, true, 12},   // full-width digits
        {u"2147483647", 10, true, 2147483647},
        {u"-2147483648", 10, true, -2147483647 - 1},
        {u"", 10, false, 0},
        {u"   ", 10, false, 0},
        {u"-", 10, false, 0},
        {u"+", 16, false, 0},
        {u"12a", 10, false, 0},
        {u"1 2", 10, false, 0},
        {u"2", 2, false, 0},
        {u"19", 8, false, 0},
        {u"2147483648", 10, false, 0},
        {u"-2147483649", 10, false, 0},
        {u"99999999999999999999", 10, false, 0},
        {u"7", 1, false, 0},
        {u"7", 37, false, 0},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a conversion that forgot to set the
        // flag would fail the test.
        bool ok = !c.ok;
        EXPECT_EQ(String(c.text).toInt(c.radix, &ok), c.value) << String(c.text).ToConstChar();
        EXPECT_EQ(ok, c.ok) << String(c.text).ToConstChar() << " radix " << c.radix;
    }
}

TEST(BaselibString, SubstrClipsAndRejectsOutOfRangeStarts) {
    // A start at or past the end, or below 0, gives an empty string, and a count that is too large
    // is cut to what is left. Count -1 gives nothing while npos gives the rest, so the two must
    // not be exchanged.
    struct Case { int start; int count; const char* out; };
    const Case cases[] = {
        {1, 2, "BC"}, {3, String::npos, "DE"}, {4, 100, "E"}, {0, 5, "ABCDE"},
        {5, 1, ""},   {-1, 2, ""},             {2, 0, ""},    {2, -1, ""},
    };
    const String s("ABCDE");
    for (const Case& c : cases) EXPECT_EQ(s.Substr(c.start, c.count), c.out) << c.start << "," << c.count;
}

TEST(BaselibString, ByteSubstrNeverSplitsACharacter) {
    const String s(u"A\u6F22B");   // bytes: A | 漢 漢 | B
    // The bytes are A at 0, the kanji at 1 and 2, and B at 3. A character is taken whole if its
    // first byte lies in the range, even when its second does not: 0,2 returns both A and the
    // kanji. Range 2,2 begins on the second byte, skips that character and returns only B.
    struct Case { int start; int count; std::u16string out; };
    const Case cases[] = {
        {0, 1, u"A"},          {1, 2, u"\u6F22"}, {0, 2, u"A\u6F22"},   // a character belongs to its first byte
        {2, 2, u"B"},          {4, 1, u""},       {-1, 2, u""},
        {0, String::npos, u"A\u6F22B"},           {3, String::npos, u"B"},
    };
    for (const Case& c : cases) EXPECT_EQ(s.ByteSubstr(c.start, c.count).u16(), c.out) << c.start << "," << c.count;

    // Cutting a line into pieces of any width loses and repeats nothing.
    const String line(u"AB\u6F22\u5B57C\uFF21D");
    // The line has 10 bytes. At width 3 the pieces start at 0, 3, 6 and 9: the first takes A, B
    // and the whole first kanji, whose second byte is at 3, so the next piece begins with the
    // second kanji. At width 1 a piece that falls on a second byte is simply empty.
    for (int width = 1; width <= 4; ++width) {
        String joined;
        for (int at = 0; at < line.size(); at += width) joined += line.ByteSubstr(at, width);
        EXPECT_EQ(joined, line) << "width " << width;
    }
}

TEST(BaselibString, IndexOf) {
    struct Case { const char* what; int from; int at; };
    // A negative start searches from the beginning, a start past the end finds nothing, and an
    // empty search text is found at the start position itself.
    const Case cases[] = {{"C", 0, 2}, {"C", 3, 5}, {"BC", -4, 1}, {"X", 0, -1}, {"C", 7, -1}, {"", 2, 2}};
    const String s("ABCABC");
    for (const Case& c : cases) EXPECT_EQ(s.IndexOf(String(c.what), c.from), c.at) << c.what << "@" << c.from;
    EXPECT_EQ(s.IndexOf(u'B', 2), 4);
    EXPECT_EQ(s.IndexOf(u'B', 6), -1);
}

TEST(BaselibString, IsLikeMatchesWildcards) {
    // '*' stands for any run of characters, an empty one included, and '?' for exactly one. In
    // "ABXCD" against "A*C?" the star takes BX and the question mark takes D. A star in the text
    // itself is an ordinary character.
    struct Case { const char* text; const char* pattern; bool ignoreCase; bool like; };
    const Case cases[] = {
        {"EXEC SQL SELECT", "*SQL*", true, true},
        {"exec sql", "*SQL*", true, true},
        {"exec sql", "*SQL*", false, false},
        {"TRUE", "True", true, true},
        {"Truex", "True", true, false},
        {"ABC", "A?C", false, true},
        {"AC", "A?C", false, false},
        {"ABXCD", "A*C?", false, true},
        {"mississippi", "m*iss*ppi", false, true},
        {"mississippi", "m*iss*ppx", false, false},
        {"", "*", false, true},
        {"", "?", false, false},
        {"A*B", "A*B", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).isLike(String(c.pattern), c.ignoreCase), c.like) << c.text << " ~ " << c.pattern;
    EXPECT_TRUE(String("Vaz").isSame(String("VAZ")));
    // Case is ignored but length is not: the trailing blank makes the texts differ.
    EXPECT_FALSE(String("Vaz").isSame(String("VAZ ")));
}

TEST(BaselibString, SplitByEverySeparator) {
    // The number of pieces is one more than the number of separators, so an empty text still gives
    // one empty piece.
    struct Case { const char* text; std::vector<String> pieces; };
    const Case cases[] = {
        {"a==b", {"a", "", "b"}}, {"abc", {"abc"}}, {"", {""}}, {"=x", {"", "x"}}, {"x=", {"x", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.text).SplitBy(u'='), c.pieces) << c.text;
}

TEST(BaselibString, SplitByFirstSeparatorKeepsTheRest) {
    struct Case { const char* text; const char* before; const char* after; bool found; };
    const Case cases[] = {
        {" Tabsize = 4 ", " Tabsize ", " 4 ", true},
        {"Path=a=b", "Path", "a=b", true},
        {"NoValue", "NoValue", "", false},
    };
    for (const Case& c : cases) {
        // Both outputs start with old content to show that they are overwritten even when no
        // separator is found; then the whole text goes to before and after becomes empty.
        String before("old"), after("old");
        EXPECT_EQ(String(c.text).SplitBy(u'=', before, after), c.found) << c.text;
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
    // Here self is both the text being split and the output for the rest. Writing an output before
    // both parts have been taken from the source could destroy text still needed.
    String self("a=b");
    String other;
    self.SplitBy(u'=', other, self);   // the output may be the text itself
    EXPECT_EQ(other, "a");
    EXPECT_EQ(self, "b");
}

TEST(BaselibString, StripAndReplace) {
    // The ideographic space U+3000 is stripped like the ASCII blanks, while the blank between a
    // and b stays.
    EXPECT_EQ(String(u"\t a b \u3000\r\n").Strip(), "a b");
    EXPECT_TRUE(String(" \t").isBlank());
    EXPECT_FALSE(String(" x").isBlank());

    // Matches are taken from the left and do not overlap: in "aaa" the first two letters become b
    // and the third is left, giving "ba". An empty search text changes nothing.
    struct Case { const char* text; const char* from; const char* to; const char* out; };
    const Case cases[] = {
        {"A !! B !! C", " !! ", " || ", "A || B || C"},
        {"A!B", " !! ", " || ", "A!B"},
        {"a\nb\n", "\n", "", "ab"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.Translate(String(c.from), String(c.to)), c.out) << c.text;
    }
}

TEST(BaselibString, ByteViewReadsAndWritesBytes) {
    String s(u"A\u6F22\u00E9\u0100");
    // A double-byte character gives its high byte first, 6F then 22. U+0100 has no place in the
    // byte view and shows as '?', but the string still holds the real character, as the last check
    // proves.
    const std::string expected = {'A', '\x6F', '\x22', '\xE9', '?'};
    EXPECT_EQ(s.ToBytes(), expected);
    // The cast matters where char is signed: there '\xE9' would compare as -23 instead of 233.
    for (int i = 0; i < s.size(); ++i) EXPECT_EQ(s.GetByteAt(i), (unsigned char)expected[std::size_t(i)]) << i;
    EXPECT_EQ(s.GetByteAt(5), 0);
    EXPECT_EQ(s.GetByteAt(-1), 0);

    s.SetByteAt(0, 'B');
    // Writing one byte of a double-byte character changes only that half: 0x6F22 becomes 0x6F57.
    s.SetByteAt(2, 0x57);   // trail byte of U+6F22
    s.SetByteAt(9, 'x');    // outside: ignored
    EXPECT_EQ(s.u16(), std::u16string(u"B\u6F57\u00E9\u0100"));
}

TEST(BaselibString, NarrowTextIsUtf8) {
    const String word(u"Gr\u00FC\u00DFe \u6F22");
    EXPECT_EQ(String("Gr\xC3\xBC\xC3\x9F" "e \xE6\xBC\xA2"), word);
    EXPECT_TRUE(word == "Gr\xC3\xBC\xC3\x9F" "e \xE6\xBC\xA2");
    EXPECT_FALSE(word == "Grue");
    EXPECT_EQ(word.ToConstChar(), "Gr\xC3\xBC\xC3\x9F" "e \xE6\xBC\xA2");
    EXPECT_EQ(String(u"\U0001F600").ToConstChar(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(String(std::u16string{0xD800, u'x'}).ToConstChar(), "\xEF\xBF\xBDx");   // lone surrogate
    // Bytes that are not UTF-8 are kept as Windows-1252 characters.
    EXPECT_EQ(String("\xE9t\xE9\x80").u16(), std::u16string(u"\u00E9t\u00E9\u20AC"));
    EXPECT_EQ(String("abcdef", 3), "abc");
    // A null narrow pointer gives an empty string; the cast is needed to choose the constructor
    // for narrow text.
    EXPECT_EQ(String(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(String(u"abc", 2), "ab");
    EXPECT_EQ(String(3, u'x'), "xxx");
}

TEST(BaselibString, JoiningKeepsOperandsExactly) {
    const String s("ab");
    // Joining with + must leave s as it was, since the same s is used again in each of the lines
    // below.
    EXPECT_EQ(s + "c", "abc");
    EXPECT_EQ("c" + s, "cab");
    EXPECT_EQ(s + s + u'!', "abab!");
    EXPECT_EQ(s * 3, "ababab");
    EXPECT_EQ(s * 0, "");
    String t;
    t += "x";
    t += s;
    t += u'y';
    EXPECT_EQ(t, "xaby");
    EXPECT_LT(String("a"), String("b"));
}

TEST(BaselibString, WholeGivesPlainDigits) {
    EXPECT_EQ(Whole(0), "0");
    EXPECT_EQ(Whole(-42, 0), "-42");
    // The second argument is a least width, filled with blanks on the left: 42 in width 5 gets
    // three. A longer number is not cut, as the next line shows.
    EXPECT_EQ(Whole(42, 5), "   42");
    EXPECT_EQ(Whole(12345, 2), "12345");
    // The smallest int has no positive counterpart, so printing it by negating an int first would
    // overflow.
    EXPECT_EQ(Whole(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(Whole(4294967295u, 0), "4294967295");
    EXPECT_EQ(Whole(std::size_t(7)), "7");
}
