// Macro values: conversions, FIXED arithmetic at the 32-bit edges, bit and
// text operators, arrays.
#include "DIDAzivo/MacroValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Table-driven tests for macro values, which carry a text and a FIXED number side by side, with
// the operation deciding which of the two counts. Each table row is turned into operands, passed
// to one conversion, arithmetic or comparison function, and checked against the expected result
// and, where the function reports one, its success flag. Later tests call the bit and text
// operators directly, then cover array storage and type equality. The tests share no state, so
// their order does not matter.
std::string Utf8(const String& s) { return s.ToConstChar(); }
MacroValue Text(const char* t) { return MacroValue(String(t)); }

struct ConversionCase {
    int code;
    const char* text;
    int fixed;
    const char* wantText;
    int wantFixed;
    bool wantOk;
};

TEST(MacroValue, ConversionsByCode) {
    // A failed conversion still yields a value: "12a" keeps the 12 read before the bad character,
    // and "102" keeps its text. Empty text and a lone "-" count as zero without failing, while a
    // leading "+" is refused. Numbers turned into text are right-aligned: 42 and -5 fill eight
    // columns, while the nine digits of 123456789 get a single leading blank.
    const ConversionCase cases[] = {
        {mcCharToFixed, "  -42  ", 0, "", -42, true},
        {mcCharToFixed, "12.5", 0, "", 12, true},
        {mcCharToFixed, "12a", 0, "", 12, false},
        {mcCharToFixed, "+5", 0, "", 0, false},
        {mcCharToFixed, "-", 0, "", 0, true},
        {mcCharToFixed, "", 0, "", 0, true},
        {mcCharToFixed, "2147483647", 0, "", INT_MAX, true},
        {mcCharToFixed, "99999999999", 0, "", 1410065407, false},  // reduced to 32 bits
        {mcCharToFixed, "\xEF\xBC\x97", 0, "", 7, true},  // full-width 7
        {mcCharToBit, "1010", 0, "1010", 0, true},
        {mcCharToBit, "102", 0, "102", 0, false},
        {mcFixedToBit, "", 5, "00000000000000101", 0, true},
        {mcFixedToBit, "", -1, "11111111111111111", 0, true},
        {mcFixedToChar, "", 42, "      42", 0, true},
        {mcFixedToChar, "", 123456789, " 123456789", 0, true},
        {mcFixedToChar, "", -5, "      -5", 0, true},
        {mcBitToFixed, "101", 0, "", 5, true},
        {mcBitToFixed, "2", 0, "", 2, true},
        {mcBitToFixed, "111111111111111111", 0, "", 0, false},  // 18 bits
        {mcBitToChar, "01", 0, "01", 0, true},
        {mcError, "x", 3, "x", 3, true},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " '" + c.text + "' " + std::to_string(c.fixed));
        // Both parts are filled from the row whatever the code, so one row layout serves
        // conversions from text and from numbers.
        MacroValue source = Text(c.text);
        source.fixed = c.fixed;
        // The flag starts as the opposite of the expected answer, so a conversion that forgets to
        // set it fails the row.
        bool ok = !c.wantOk;
        const MacroValue result = ConvertValue(c.code, source, ok);
        // Only the part that the conversion produces is compared: the number for the two
        // conversions to FIXED, the text for the others.
        if (c.code == mcCharToFixed || c.code == mcBitToFixed) EXPECT_EQ(result.fixed, c.wantFixed);
        else EXPECT_EQ(Utf8(result.text), c.wantText);
        EXPECT_EQ(ok, c.wantOk);
    }
}

struct ArithmeticCase {
    int op, left, right, want;
    bool ok;
};

TEST(MacroValue, FixedArithmeticIsDefinedAtEveryEdge) {
    // Overflow wraps to 32 bits and clears the flag: 65536 * 65536 is 2^32, whose low 32 bits are
    // 0. INT_MIN is refused even as an exact result, as in INT_MIN / 1. Division truncates toward
    // zero, so -7 / 2 gives -3, and dividing by zero yields 0 with the flag cleared.
    const ArithmeticCase cases[] = {
        {moAdd, 2, 3, 5, true},
        {moAdd, INT_MAX, 1, INT_MIN, false},
        {moSubtract, -INT_MAX, 1, INT_MIN, false},  // the most negative number counts as out of range
        {moSubtract, -INT_MAX, 0, -INT_MAX, true},
        {moMultiply, 65536, 65536, 0, false},
        {moMultiply, -3, 4, -12, true},
        {moDivide, 7, 0, 0, false},
        {moDivide, -7, 2, -3, true},
        {moDivide, INT_MIN, -1, INT_MIN, false},
        {moDivide, INT_MIN, 1, INT_MIN, false},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(Utf8(MacroOperatorName(c.op)) + " " + std::to_string(c.left) + " " + std::to_string(c.right));
        bool ok = !c.ok;
        EXPECT_EQ(FixedArithmetic(c.op, c.left, c.right, ok), c.want);
        EXPECT_EQ(ok, c.ok);
    }
    // Negate returns no flag, so the one number without a positive counterpart simply comes back
    // unchanged.
    EXPECT_EQ(Negate(MacroValue(INT_MIN)).fixed, INT_MIN);
    EXPECT_EQ(Negate(MacroValue(5)).fixed, -5);
}

struct CompareCase {
    int op, type;
    const char* left;
    const char* right;
    int leftFixed, rightFixed;
    const char* want;
};

TEST(MacroValue, ComparisonsPadTextsWithBlanks) {
    // The type selects what is compared: mtFixed rows use the numbers, the others the texts. Bit
    // strings are not extended with zeros here: "1" is less than "10" because the blank that fills
    // its second place sorts before '0'.
    const CompareCase cases[] = {
        {moEqual, mtChar, "abc", "abc  ", 0, 0, "1"},
        {moLess, mtChar, "ab", "abc", 0, 0, "1"},
        {moLess, mtBit, "1", "10", 0, 0, "1"},
        {moGreater, mtChar, "b", "abc", 0, 0, "1"},
        {moNotLess, mtChar, "a", "a", 0, 0, "1"},
        {moNotGreater, mtChar, "b", "a", 0, 0, "0"},
        {moNotEqual, mtFixed, "", "", 3, 3, "0"},
        {moLessEqual, mtFixed, "", "", -4, 3, "1"},
        {moGreaterEqual, mtFixed, "", "", -4, 3, "0"},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(Utf8(MacroOperatorName(c.op)) + " " + c.left + "/" + c.right);
        MacroValue l = Text(c.left), r = Text(c.right);
        l.fixed = c.leftFixed;
        r.fixed = c.rightFixed;
        EXPECT_EQ(Utf8(Compare(c.op, c.type, l, r).text), c.want);
    }
}

TEST(MacroValue, BitOperatorsAndTruth) {
    // The shorter operand is extended on the right with zeros: "11" becomes "110", and 101 AND 110
    // is 100.
    EXPECT_EQ(Utf8(And(Text("101"), Text("11")).text), "100");
    EXPECT_EQ(Utf8(Or(Text("101"), Text("")).text), "101");
    // A character that is neither 0 nor 1 negates to 0, so only the last place of "1a0" turns into
    // 1.
    EXPECT_EQ(Utf8(Not(Text("1a0")).text), "001");
    EXPECT_EQ(Utf8(Concatenate(Text("ab"), Text("cd")).text), "abcd");
    EXPECT_TRUE(IsTrue(Text("001")));
    EXPECT_TRUE(IsTrue(MacroValue(String(u"0\uFF11"))));  // full-width one
    EXPECT_FALSE(IsTrue(Text("000")));
}

TEST(MacroValue, ArraysAreCopiedDeeply) {
    MacroType type(mtFixed);
    type.SetBounds({{1, 2}, {0, 2}});
    // Two rows times three columns (0, 1 and 2) make six elements.
    EXPECT_EQ(type.ElementCount(), 6);
    // MakeValue attaches an array without elements; CreateArrayStorage is what fills it, so
    // elements must not be indexed before that call.
    MacroValue empty = MakeValue(type);
    ASSERT_TRUE(empty.array);
    EXPECT_TRUE(empty.array->elements.empty());

    MacroValue a;
    CreateArrayStorage(a, type);
    ASSERT_EQ(a.array->elements.size(), 6u);
    a.array->elements[4].fixed = 9;
    MacroValue b;
    AssignValue(b, a);
    // Changing the original after the assignment is what exposes a shared array: b must still hold
    // 9.
    a.array->elements[4].fixed = 1;
    EXPECT_EQ(b.array->elements[4].fixed, 9);

    MacroType reversed(mtChar);
    reversed.SetBounds({{3, 1}});
    // An upper bound below the lower one gives an empty extent, not a negative count.
    EXPECT_EQ(reversed.ElementCount(), 0);
}

TEST(MacroValue, TypeEqualityTreatsStarExtentsAsAny) {
    MacroType a(mtChar), b(mtChar), star(mtChar);
    a.SetBounds({{1, 3}});
    b.SetBounds({{1, 4}});
    star.SetStarDimensions(1);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Equals(star));
    // A scalar never equals an array of the same base type; the star matches unknown bounds, not a
    // missing dimension.
    EXPECT_FALSE(a.Equals(MacroType(mtChar)));
    EXPECT_FALSE(MacroType(mtChar).Equals(MacroType(mtBit)));
    // Materialising replaces the star by real bounds, here with upper bound 1, and clears the
    // unknown mark.
    star.MaterialiseBounds();
    EXPECT_FALSE(star.boundsUnknown);
    EXPECT_EQ(star.Bound(0).upper, 1);
}

}  // namespace
