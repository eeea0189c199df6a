/*
 * Carries out the macro language's work on values: bounds and array storage, conversions between
 * CHAR, FIXED and BIT, arithmetic, bit operations and comparisons. A value holds a text, a number
 * and optionally an array, and each operation reads just the part its operand type uses, so
 * operands must be converted first. Conversions and arithmetic that can fail clear an ok flag and
 * still return a value; the caller has to look at the flag. Array elements are counted as storage
 * is made and uncounted as it is destroyed.
 */
#include "DIDAzivo/MacroValue.h"

#include "baselib/Check.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// Folds only c, so the second argument must be the half-width form; full-width digits and signs in
// a text then match too.
bool IsChar(char16_t c, char16_t ascii) { return ToHalfWidth(c) == ascii; }

// The exact result reduced to 32 bits, with the range test of FIXED values.
int Reduce(long long exact, bool& ok) {
    // The flag alone tells of a result out of range; the number returned wraps. 2147483647 + 1
    // comes back as -2147483648.
    ok = InFixedRange(exact);
    return int(std::uint32_t(exact));
}

// The result is as long as the longer operand; missing positions and units other than 1 count as
// 0. "101" with "01" gives "111" for Or and "000" for And.
MacroValue BitWise(const MacroValue& left, const MacroValue& right, bool both) {
    const int length = std::max(left.text.len(), right.text.len());
    std::u16string bits(std::size_t(length), u'0');
    for (int i = 0; i < length; ++i) {
        const bool a = i < left.text.len() && IsChar(left.text[i], u'1');
        const bool b = i < right.text.len() && IsChar(right.text[i], u'1');
        if (both ? a && b : a || b) bits[std::size_t(i)] = u'1';
    }
    return MacroValue(String(std::move(bits)));
}

}  // namespace

// ---------------------------------------------------------------------------
void MacroType::SetStarDimensions(int count) {
    // The number of dimensions is known but not their bounds, so Equals compares the count alone
    // until SetBounds or MaterialiseBounds clears the mark.
    dimensioned = true;
    boundsUnknown = true;
    dimensionCount = count;
}

void MacroType::SetBounds(std::vector<MacroBound> list) {
    dimensioned = true;
    boundsUnknown = false;
    // Must be read before the list is moved away on the next line.
    dimensionCount = int(list.size());
    bounds = std::make_shared<const std::vector<MacroBound>>(std::move(list));
}

void MacroType::MaterialiseBounds() {
    bounds = std::make_shared<const std::vector<MacroBound>>(std::size_t(std::max(dimensionCount, 0)), MacroBound());
    boundsUnknown = false;
}

bool MacroType::Equals(const MacroType& o) const {
    if (typeCode != o.typeCode || dimensioned != o.dimensioned) return false;
    if (!dimensioned) return true;
    if (dimensionCount != o.dimensionCount) return false;
    // Unknown bounds on either side match any bounds of the same dimension count.
    if (boundsUnknown || o.boundsUnknown) return true;
    for (int i = 0; i < dimensionCount; ++i)
        if (!(Bound(i) == o.Bound(i))) return false;
    return true;
}

MacroBound MacroType::Bound(int i) const {
    // A missing list or an index outside it yields the default bound, so callers may loop to
    // dimensionCount without testing.
    if (!bounds || i < 0 || std::size_t(i) >= bounds->size()) return MacroBound();
    return (*bounds)[std::size_t(i)];
}

long long MacroType::ElementCount() const {
    long long count = 1;
    for (int i = 0; i < dimensionCount; ++i) {
        const MacroBound b = Bound(i);
        // Bounds are inclusive: 2 to 5 is an extent of 4. Widened to 64 bits first, since the
        // difference of two ints can overflow an int. One empty dimension makes the whole array
        // empty.
        const long long extent = (long long)b.upper - b.lower + 1;
        if (extent < 1) return 0;
        // Saturates: the caller compares with a cap far below this.
        count = count > (LLONG_MAX / 4) / extent ? LLONG_MAX / 4 : count * extent;
    }
    return count;
}

String MacroTypeName(int code) {
    static const char16_t* const names[] = {u"CHAR", u"FIXED", u"BIT", u"ENTRY"};
    if (code < 0 || code > 3) {
        _Zv_ASSERT("DIDAzivo\\ExprNodes", 295);
        return String();
    }
    return String(names[code]);
}

// ---------------------------------------------------------------------------
MacroValue MakeValue(const MacroType& type) {
    MacroValue value;
    // The array knows its type but has no elements yet; CreateArrayStorage makes them.
    if (type.dimensioned) value.array = std::make_shared<MacroArray>(MacroArray{type, {}});
    return value;
}

namespace {
// The destructor subtracts the size an array has at its end, so code that changes the number of
// elements must adjust this by the same amount.
long long liveArrayElements = 0;
}  // namespace

MacroArray::~MacroArray() { liveArrayElements -= (long long)elements.size(); }

long long LiveMacroArrayElements() { return liveArrayElements; }

namespace {
std::shared_ptr<MacroArray> DeepCopy(const MacroArray& source) {
    auto copy = std::make_shared<MacroArray>();
    copy->type = source.type;
    copy->elements.reserve(source.elements.size());
    for (const MacroValue& element : source.elements) {
        MacroValue e;
        AssignValue(e, element);
        copy->elements.push_back(std::move(e));
    }
    liveArrayElements += (long long)copy->elements.size();
    return copy;
}
}  // namespace

void AssignValue(MacroValue& target, const MacroValue& source) {
    if (&target == &source) return;
    target.text = source.text;
    target.fixed = source.fixed;
    // The array is copied in depth, elements holding arrays included; sharing the pointer would
    // let a change to one value show in the other.
    target.array = source.array ? DeepCopy(*source.array) : nullptr;
}

void CreateArrayStorage(MacroValue& value, const MacroType& type) {
    if (!type.dimensioned) {
        _Zv_ASSERT("DIDAzivo\\runtime", 1);
        return;
    }
    auto array = std::make_shared<MacroArray>();
    array->type = type;
    // No limit is applied here: ElementCount has to be compared with the cap before this call.
    array->elements.resize(std::size_t(type.ElementCount()));
    liveArrayElements += (long long)array->elements.size();
    value.array = std::move(array);
}

bool IsTrue(const MacroValue& value) {
    // A single 1 anywhere is enough: "0010" is true, "000" and the empty text are false.
    for (char16_t c : value.text.view())
        if (IsChar(c, u'1')) return true;
    return false;
}

// ---------------------------------------------------------------------------
String MacroConversionName(int code) {
    static const char16_t* const names[] = {u"CHAR->FIXED", u"CHAR->BIT", u"FIXED->BIT", u"FIXED->CHAR",
                                            u"BIT->FIXED",  u"BIT->CHAR", u"ERR"};
    if (code < 0 || code > 6) {
        _Zv_ASSERT("DIDAzivo\\ExprNodes", 376);
        return String();
    }
    return String(names[code]);
}

// Reads an optional minus and digits up to a point; what follows the point is not looked at.
// "-12.7" gives -12, an empty text gives 0, and both succeed. "12A" gives 12 with ok false.
MacroValue CharToFixed(const MacroValue& value, bool& ok) {
    ok = true;
    const String text = value.text.Strip();
    long long number = 0;
    bool negative = false;
    int i = 0;
    if (i < text.len() && IsChar(text[i], u'-')) {
        negative = true;
        ++i;
    }
    for (; i < text.len(); ++i) {
        const char16_t c = text[i];
        if (!IsDigit(c)) {
            ok = IsChar(c, u'.');
            break;
        }
        number = number * 10 + (ToHalfWidth(c) - u'0');
        // Tested after each digit, so the 64-bit number cannot overflow however long the text is.
        if (number > INT_MAX) {
            ok = false;
            break;
        }
    }
    const int reduced = int(std::uint32_t(number));
    return MacroValue(negative ? int(0u - std::uint32_t(reduced)) : reduced);
}

MacroValue CharToBit(const MacroValue& value, bool& ok) {
    ok = true;
    // A failing text is still returned unchanged; an empty one passes.
    for (char16_t c : value.text.view())
        if (!IsChar(c, u'0') && !IsChar(c, u'1')) ok = false;
    return value;
}

MacroValue FixedToBit(const MacroValue& value) {
    // The low 17 bits, highest first: 5 becomes "00000000000000101" and -1 becomes 17 ones. Higher
    // bits are dropped, so 131072 gives all zeros.
    std::u16string bits(17, u'0');
    const std::uint32_t n = std::uint32_t(value.fixed);
    for (int bit = 16; bit >= 0; --bit)
        if (n & (1u << bit)) bits[std::size_t(16 - bit)] = u'1';
    return MacroValue(String(std::move(bits)));
}

String FixedText(int number) {
    char buffer[16];
    // Right-aligned in 8 places with a blank kept for the sign: 42 gets six blanks before it.
    // Longer numbers widen the text; the longest, -2147483648, still fits the buffer.
    std::snprintf(buffer, sizeof buffer, "% 8d", number);
    return String(buffer);
}

MacroValue FixedToChar(const MacroValue& value) { return MacroValue(FixedText(value.fixed)); }

MacroValue BitToFixed(const MacroValue& value, bool& ok) {
    // 17 is the length FixedToBit makes. The sign does not survive the round trip: -1 comes back
    // as 131071.
    if (value.text.len() > 17) {
        ok = false;
        return MacroValue(0);
    }
    ok = true;
    int number = 0;
    for (char16_t c : value.text.view()) number = number * 2 + (IsDigit(c) ? ToHalfWidth(c) - u'0' : 0);
    return MacroValue(number);
}

MacroValue ConvertValue(int conversion, const MacroValue& value, bool& ok) {
    ok = true;
    switch (conversion) {
    case mcCharToFixed: return CharToFixed(value, ok);
    case mcCharToBit: return CharToBit(value, ok);
    case mcFixedToBit: return FixedToBit(value);
    case mcFixedToChar: return FixedToChar(value);
    case mcBitToFixed: return BitToFixed(value, ok);
    // Any other code means no conversion: the value passes through and ok stays true.
    default: return value;
    }
}

// ---------------------------------------------------------------------------
String MacroOperatorName(int op) {
    static const char16_t* const names[] = {u"&",  u"|",  u"+", u"-", u"/", u"*",  u"||", u"=",
                                            u"~=", u"<=", u">=", u"<", u">", u"~<", u"~>"};
    if (op < 0 || op > 14) {
        _Zv_ASSERT("DIDAzivo\\ExprNodes", 341);
        return String();
    }
    return String(names[op]);
}

int FixedArithmetic(int op, int left, int right, bool& ok) {
    // Widened so that the sum, difference or product of any two ints is exact before Reduce tests
    // its range.
    const long long a = left, b = right;
    switch (op) {
    case moAdd: return Reduce(a + b, ok);
    case moSubtract: return Reduce(a - b, ok);
    case moMultiply: return Reduce(a * b, ok);
    case moDivide:
        if (b == 0) {
            ok = false;
            return 0;
        }
        return Reduce(a / b, ok);  // in 64 bits: INT_MIN / -1 is exact here
    default:
        _Zv_ASSERT("DIDAzivo\\runtime", 2);
        ok = false;
        return 0;
    }
}

MacroValue Negate(const MacroValue& value) {
    MacroValue result = value;
    // Unsigned, because negating INT_MIN as an int would overflow; it stays INT_MIN here, and no
    // flag reports it.
    result.fixed = int(0u - std::uint32_t(value.fixed));
    return result;
}

MacroValue Not(const MacroValue& value) {
    MacroValue result = value;
    std::u16string bits(value.text.view());
    // Whatever is not 0 turns into 0, so the result holds only 0 and 1 even for other input.
    for (char16_t& c : bits) c = IsChar(c, u'0') ? u'1' : u'0';
    result.text = String(std::move(bits));
    return result;
}

MacroValue And(const MacroValue& left, const MacroValue& right) { return BitWise(left, right, true); }

MacroValue Or(const MacroValue& left, const MacroValue& right) { return BitWise(left, right, false); }

MacroValue Concatenate(const MacroValue& left, const MacroValue& right) {
    return MacroValue(left.text + right.text);
}

int CompareTexts(const String& left, const String& right) {
    const int length = std::max(left.len(), right.len());
    for (int i = 0; i < length; ++i) {
        // The shorter text is padded with blanks, so "AB" equals "AB  ". Units are compared by
        // code without folding: a full-width letter differs from its half-width form.
        const std::uint16_t a = i < left.len() ? left[i] : u' ';
        const std::uint16_t b = i < right.len() ? right[i] : u' ';
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

bool ComparisonHolds(int op, int order) {
    switch (op) {
    case moEqual: return order == 0;
    case moNotEqual: return order != 0;
    case moLessEqual:
    case moNotGreater: return order <= 0;
    case moGreaterEqual:
    case moNotLess: return order >= 0;
    case moLess: return order < 0;
    case moGreater: return order > 0;
    default: _Zv_ASSERT("DIDAzivo\\runtime", 3); return false;
    }
}

MacroValue Compare(int op, int operandType, const MacroValue& left, const MacroValue& right) {
    int order = 0;
    switch (operandType) {
    case mtFixed: order = left.fixed < right.fixed ? -1 : left.fixed > right.fixed ? 1 : 0; break;
    case mtChar:
    // Bit texts are padded with blanks too, not zeros: "1" sorts before "10" because a blank is
    // lower than 0.
    case mtBit: order = CompareTexts(left.text, right.text); break;
    default: _Zv_ASSERT("DIDAzivo\\runtime", 4); return left;
    }
    return BitValue(ComparisonHolds(op, order));
}
