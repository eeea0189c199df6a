// Values, conversions and operators of a run.
#include "zvrun/Value.h"

#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zvrun {

namespace {

// A count of zero or less gives 1. 10^38 is the largest power that fits in __int128.
__int128 PowerOfTen(int n) {
    __int128 p = 1;
    for (int k = 0; k < n; ++k) p *= 10;
    return p;
}

// The fixed value at another scale, digits dropped toward zero.
__int128 Rescale(__int128 scaled, int from, int to) {
    // Scaling up multiplies and is exact while the product fits. Scaling 1275 down from 2 places
    // to 1 gives 127, and -1275 gives -127.
    return to >= from ? scaled * PowerOfTen(to - from) : scaled / PowerOfTen(from - to);
}

std::string IntegerText(__int128 n) {
    // The loop below yields no digits for zero, so zero needs its own text.
    if (n == 0) return "0";
    const bool negative = n < 0;
    std::string digits;
    // The magnitude is taken as unsigned, so even the most negative __int128 has one. Digits come
    // out lowest first, then the sign, and the reversal puts them in order.
    for (unsigned __int128 u = negative ? -(unsigned __int128)n : (unsigned __int128)n; u; u /= 10)
        digits.push_back(char('0' + int(u % 10)));
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// "-12.5" with `scale` digits after the point, trailing zeros kept.
std::string ScaledText(__int128 scaled, int scale) {
    // A negative scale stands for zeros before the point: 12 at scale -2 is "1200".
    if (scale <= 0) return IntegerText(scaled * PowerOfTen(-scale));
    const bool negative = scaled < 0;
    std::string digits = IntegerText(negative ? -scaled : scaled);
    // Ensures at least one digit before the point. For 5 at scale 2, "5" is filled to "005" and
    // becomes "0.05".
    if (digits.size() <= std::size_t(scale)) digits.insert(0, std::size_t(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - std::size_t(scale), ".");
    return negative ? "-" + digits : digits;
}

// A number's bits: as many as its precision when known, else as few as
// hold it.
std::string NumberBits(const Value& value) {
    // Works on the magnitude of the whole part, so sign and fraction do not reach the bits.
    long long n = std::llabs(value.AsInteger());
    // With precision 4 the value 5 gives "0101"; without one it gives "101", and zero gives "0".
    // Float values take the second way, as their precision is not used here. At most 63 bits are
    // written, to match long long.
    int bits = value.kind == Scalar::Fixed && value.precision > 0 ? std::min(value.precision, 63) : 0;
    if (bits == 0) {
        bits = 1;
        while ((n >> bits) != 0) ++bits;
    }
    std::string text(std::size_t(bits), '0');
    for (int k = 0; k < bits && k < 63; ++k)
        if ((n >> k) & 1) text[std::size_t(bits - 1 - k)] = '1';
    return text;
}

// One character in gives one character out, so positions stay the same. Characters from 0x100 up
// become '?'.
std::string Narrow(std::u16string_view text) {
    std::string narrow(text.size(), ' ');
    std::transform(text.begin(), text.end(), narrow.begin(), [](char16_t c) { return char(c < 0x100 ? c : '?'); });
    return narrow;
}

// A binary constant's value: a fixed one exactly (each binary place of a
// fraction is one decimal place: 2^-k is 5^k / 10^k), a floating one as its
// mantissa times two to its exponent.
Value BinaryNumber(const ArithmeticDigits& digits, const std::string& written) {
    // These limits keep the fixed result in range: the digits stay below 2^60 and 5^24 is below
    // 2^56, so their product is below 2^116.
    constexpr int kMostDigits = 60, kMostPlaces = 24;
    const std::u16string_view mantissa = digits.mantissa;
    const bool negative = digits.negative;
    __int128 whole = 0;
    int places = 0;
    bool point = false;
    for (char16_t c : mantissa) {
        if (c == u'.') {
            point = true;
            continue;
        }
        // The point is skipped, so all binary digits form one integer while `places` counts those
        // after the point.
        whole = whole * 2 + (c - u'0');
        places += point ? 1 : 0;
    }
    if (mantissa.size() > std::size_t(kMostDigits) || places > kMostPlaces)
        throw Unsupported("the constant " + written);
    if (!digits.exponent.empty()) {
        const double mantissaValue = std::ldexp(double(whole), -places);
        // Mantissa 1.1 with exponent 3 has whole 3 and one place, so it is 1.5 and then 1.5 * 8 =
        // 12. Both steps only move the binary exponent.
        const double value = std::ldexp(mantissaValue, std::atoi(Narrow(digits.exponent).c_str()));
        return Value::OfFloat(negative ? -value : value);
    }
    __int128 scaled = whole;
    // For 1.01 the whole is 5 with two places, so 5 * 25 = 125 at scale 2, which is exactly 1.25.
    for (int k = 0; k < places; ++k) scaled *= 5;
    return Value::OfFixed(negative ? -scaled : scaled, places);
}

// Reads character data as a number: a float when it has an exponent, else an exact fixed value
// with as many places as were written. "-12.50" gives -1250 at scale 2.
Value ParseNumber(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    // An empty or all-blank string counts as zero and not as a conversion error.
    if (first == std::string::npos) return Value::OfFixed(0);
    const std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (trimmed.find_first_of("Ee") != std::string::npos) {
        char* end = nullptr;
        const double d = std::strtod(trimmed.c_str(), &end);
        // strtod stops at the first character it cannot use, so anything left over means the text
        // is not a number.
        if (*end) throw Unsupported("CONVERSION of '" + text + "' to a number");
        return Value::OfFloat(d);
    }
    __int128 scaled = 0;
    // -1 means that no point has been seen yet. From the point on, `scale` counts digits, and a
    // second point then falls through to the error branch.
    int scale = -1;
    bool negative = false, digits = false;
    for (std::size_t k = 0; k < trimmed.size(); ++k) {
        const char c = trimmed[k];
        if (k == 0 && (c == '-' || c == '+')) {
            negative = c == '-';
        } else if (c == '.' && scale < 0) {
            scale = 0;
        } else if (c >= '0' && c <= '9') {
            scaled = scaled * 10 + (c - '0');
            digits = true;
            if (scale >= 0) ++scale;
        } else {
            throw Unsupported("CONVERSION of '" + text + "' to a number");
        }
    }
    // Rejects text such as "+" or ".", which passes the loop without holding a digit.
    if (!digits) throw Unsupported("CONVERSION of '" + text + "' to a number");
    return Value::OfFixed(negative ? -scaled : scaled, std::max(scale, 0));
}

// Brings text to a string target's length. A negative length means no limit. Longer text loses its
// right end, shorter text is filled on the right, and a varying target keeps short text as it is.
std::string Padded(std::string text, const Scalar& target) {
    if (target.length < 0) return text;
    if (text.size() > std::size_t(target.length)) text.resize(std::size_t(target.length));
    else if (!target.varying) text.resize(std::size_t(target.length), target.kind == Scalar::Bit ? '0' : ' ');
    return text;
}

// Does OR when `orIt` is set, else AND. The shorter operand is first extended on the right with
// zeros, so "11" AND "101" works on "110" and gives "100".
std::string BitAnd(std::string a, std::string b, bool orIt) {
    const std::size_t n = std::max(a.size(), b.size());
    a.resize(n, '0');
    b.resize(n, '0');
    for (std::size_t k = 0; k < n; ++k) a[k] = orIt ? (a[k] == '1' || b[k] == '1' ? '1' : '0')
                                                    : (a[k] == '1' && b[k] == '1' ? '1' : '0');
    return a;
}

std::string StringOf(const Value& value) {
    // Bit strings give their plain digits here. ListText would add the quotes and the B, which
    // must not get into conversions and concatenations.
    if (value.kind == Scalar::Char || value.kind == Scalar::Bit) return value.text;
    return ListText(value);
}

}  // namespace

// Memory::Load and Store read and write exactly this many bytes, so their cases must change
// together with these.
std::size_t Scalar::Size() const {
    switch (kind) {
        case Fixed:
            // Room for two digits a byte and a sign, as in packed decimal, though Store puts a
            // binary integer there. Five digits take 3 bytes, which hold 99999 easily.
            if (decimal) return std::size_t(precision / 2 + 1);
            return precision <= 7 ? 1 : precision <= 15 ? 2 : precision <= 31 ? 4 : precision <= 63 ? 8 : 16;
        case Float: return (decimal ? precision <= 6 : precision <= 21) ? 4 : 8;
        case Char: return std::size_t(std::max(length, 0)) + (varying ? 2 : 0);
        // Bits are rounded up to whole bytes, so 9 bits take 2, plus 2 more for the length when
        // varying.
        case Bit: return std::size_t((std::max(length, 0) + 7) / 8) + (varying ? 2 : 0);
        case Pointer: return 8;
        case Entry:
        case Label: return 4;
        case None: return 0;
    }
    return 0;
}

Scalar ScalarOf(CType* type) {
    Scalar scalar;
    if (auto* arithmetic = NodeIf<CpliArithmetic>(type)) {
        if (!arithmetic->real) throw Unsupported("COMPLEX arithmetic");
        // Only the kind, base, precision and scale are taken over; the string length plays no part
        // for numbers.
        scalar.kind = arithmetic->fixed ? Scalar::Fixed : Scalar::Float;
        scalar.decimal = arithmetic->decimal;
        scalar.precision = arithmetic->precision;
        scalar.scale = int(arithmetic->scale);
        // Binary fractions are kept as decimal digits that hold them.
        if (scalar.kind == Scalar::Fixed && !scalar.decimal && scalar.scale > 0)
            scalar.scale = (scalar.scale * 30103 + 99999) / 100000;
    } else if (auto* string = NodeIf<CpliString>(type)) {
        if (string->kind != CpliString::CHAR && string->kind != CpliString::BIT)
            throw Unsupported("GRAPHIC and WCHAR strings");
        scalar.kind = string->kind == CpliString::CHAR ? Scalar::Char : Scalar::Bit;
        scalar.varying = string->varying != CpliString::NONVARYING;
        // Only a size that is an integer node sets the length. Otherwise the scalar keeps its
        // default length.
        if (auto* size = NodeIf<CpliInt>(string->Size.Get())) scalar.length = size->Int;
    } else if (NodeIf<CpliPointer>(type)) {
        scalar.kind = Scalar::Pointer;
    } else if (NodeIf<CpliEntryType>(type)) {
        scalar.kind = Scalar::Entry;
    } else if (NodeIf<CpliLabelType>(type)) {
        scalar.kind = Scalar::Label;
    }
    // A type that matched no branch comes back as a default Scalar.
    return scalar;
}

// The number is `scaled` / 10^`scale`, so 1250 with scale 2 is 12.50. Precision is not set here;
// Load, Convert and Literal fill it in where they know it.
Value Value::OfFixed(__int128 scaled, int scale) {
    Value v;
    v.kind = Scalar::Fixed;
    v.fixed = scaled;
    v.scale = scale;
    return v;
}
Value Value::OfFloat(double value) {
    Value v;
    v.kind = Scalar::Float;
    v.flt = value;
    return v;
}
Value Value::OfChar(std::string text) {
    Value v;
    v.kind = Scalar::Char;
    v.text = std::move(text);
    return v;
}
Value Value::OfBit(std::string bits) {
    Value v;
    v.kind = Scalar::Bit;
    v.text = std::move(bits);
    return v;
}
Value Value::OfPointer(Address address) {
    Value v;
    v.kind = Scalar::Pointer;
    v.address = address;
    return v;
}
Value Value::OfHandle(Scalar::Kind kind, std::uint32_t handle) {
    Value v;
    v.kind = kind;
    v.handle = handle;
    return v;
}

double Value::AsDouble() const {
    switch (kind) {
        case Scalar::Fixed: return double(fixed) / double(PowerOfTen(scale));
        case Scalar::Float: return flt;
        default: return Convert(*this, Scalar{Scalar::Float, false, 53}).flt;
    }
}

long long Value::AsInteger() const {
    switch (kind) {
        // Drops the fraction toward zero, like the trunc for floats: 12.75 gives 12 and -12.75
        // gives -12.
        case Scalar::Fixed: return (long long)Rescale(fixed, scale, 0);
        case Scalar::Float: return (long long)std::trunc(flt);
        default: return (long long)Convert(*this, Scalar{Scalar::Fixed, false, 63}).fixed;
    }
}

bool Value::IsTrue() const {
    // One '1' anywhere makes the string true; an empty string is false.
    if (kind == Scalar::Bit) return text.find('1') != std::string::npos;
    // Length -1 keeps Padded from cutting bits off. Numbers pass through NumberBits, so 0.5 has
    // only the bit "0" and is false.
    return Convert(*this, Scalar{Scalar::Bit, false, 0, 0, -1}).text.find('1') != std::string::npos;
}

// Returns the value in the target's kind, scale and length, the form Memory::Store writes. Some
// sources take two steps and call Convert again, and locators, entries and labels convert only to
// their own kind.
Value Convert(const Value& value, const Scalar& target) {
    switch (target.kind) {
        case Scalar::Fixed: {
            Value v;
            if (value.kind == Scalar::Fixed) {
                v = Value::OfFixed(Rescale(value.fixed, value.scale, target.scale), target.scale);
            } else if (value.kind == Scalar::Float) {
                // Scales up first and then drops what is left of the fraction: 2.75 at scale 1 is
                // 27.5, kept as 27, which is 2.7.
                v = Value::OfFixed(__int128(std::trunc(value.flt * double(PowerOfTen(target.scale)))), target.scale);
            } else if (value.kind == Scalar::Char) {
                // ParseNumber picks fixed or float by the text, and the second call then applies
                // the target's scale and precision.
                return Convert(ParseNumber(value.text), target);
            } else if (value.kind == Scalar::Bit) {
                __int128 n = 0;
                for (char c : value.text) n = n * 2 + (c == '1');
                // The bits are read as an unsigned integer: "101" is 5, or 500 at scale 2.
                v = Value::OfFixed(n * PowerOfTen(target.scale), target.scale);
            } else {
                throw Unsupported("a conversion of a locator or entry to a number");
            }
            // Keeps the low-order digits that fit the precision: 12345 in three digits becomes
            // 345, and -12345 becomes -345. Precision 0 means no limit, which FixedFormat relies
            // on. Binary targets are not cut here.
            if (target.decimal && target.precision > 0 && target.precision < 38)
                v.fixed %= PowerOfTen(target.precision);
            v.precision = target.precision;
            return v;
        }
        case Scalar::Float: {
            Value v = Value::OfFloat(value.kind == Scalar::Float ? value.flt
                                     : value.kind == Scalar::Fixed ? double(value.fixed) / double(PowerOfTen(value.scale))
                                                                  : Convert(value, Scalar{Scalar::Fixed, true, 31, 0}).AsDouble());
            v.precision = target.precision;
            // Rounds to what four bytes can hold, so the converted value equals the one Load
            // returns after a Store.
            if (target.Size() == 4) v.flt = double(float(v.flt));
            return v;
        }
        case Scalar::Char:
            return Value::OfChar(Padded(StringOf(value), target));
        case Scalar::Bit: {
            std::string bits;
            if (value.kind == Scalar::Bit) {
                bits = value.text;
            } else if (value.kind == Scalar::Char) {
                // Only '0' and '1' are allowed, so even a blank is an error. An empty string
                // passes and is then filled by Padded.
                if (value.text.find_first_not_of("01") != std::string::npos)
                    throw Unsupported("CONVERSION of '" + value.text + "' to a bit string");
                bits = value.text;
            } else if (value.kind == Scalar::Fixed || value.kind == Scalar::Float) {
                bits = NumberBits(value);
            } else {
                throw Unsupported("a conversion of a locator or entry to a bit string");
            }
            return Value::OfBit(Padded(bits, target));
        }
        case Scalar::Pointer:
        case Scalar::Entry:
        case Scalar::Label:
            if (value.kind != target.kind) throw Unsupported("a conversion between locators, entries and labels");
            return value;
        case Scalar::None: return value;
    }
    return value;
}

// Returns -1, 0 or 1. Numbers compare by value, strings after filling to one length, and a string
// against another kind is converted to that kind first.
int Compare(const Value& left, const Value& right) {
    const auto sign = [](auto d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
    if (left.kind == Scalar::Float || right.kind == Scalar::Float) {
        if ((left.kind == Scalar::Float || left.kind == Scalar::Fixed) &&
            (right.kind == Scalar::Float || right.kind == Scalar::Fixed))
            return sign(left.AsDouble() - right.AsDouble());
    }
    if (left.kind == Scalar::Fixed && right.kind == Scalar::Fixed) {
        // The larger scale loses no digits: 1.5 and 1.50 are 15 and 150, and both become 150.
        const int scale = std::max(left.scale, right.scale);
        const __int128 a = Rescale(left.fixed, left.scale, scale), b = Rescale(right.fixed, right.scale, scale);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (left.kind == Scalar::Char || left.kind == Scalar::Bit) {
        if (right.kind != left.kind && right.kind != Scalar::Char && right.kind != Scalar::Bit)
            return Compare(Convert(left, Scalar{right.kind, right.kind == Scalar::Fixed, 31}), right);
        // Characters are filled with blanks, so "AB" equals "AB  ". Two bit strings are filled
        // with zeros instead; a mixed pair compares as characters.
        const char fill = left.kind == Scalar::Bit && right.kind == Scalar::Bit ? '0' : ' ';
        std::string a = StringOf(left), b = StringOf(right);
        const std::size_t n = std::max(a.size(), b.size());
        a.resize(n, fill);
        b.resize(n, fill);
        return sign(a.compare(b));
    }
    // The call with swapped operands finds the string on the left and ends in the branch above;
    // the minus turns the order back.
    if (right.kind == Scalar::Char || right.kind == Scalar::Bit) return -Compare(right, left);
    // Pointers order by block number and then by offset, so within one block the order is that of
    // the bytes.
    if (left.kind == Scalar::Pointer && right.kind == Scalar::Pointer)
        return left.address == right.address ? 0 : left.address.block < right.address.block ||
                                                             (left.address.block == right.address.block &&
                                                              left.address.offset < right.address.offset) ? -1 : 1;
    // Numbers, strings and pointers have returned by now, so what is left of equal kind compares
    // by handle.
    if (left.kind == right.kind) return left.handle == right.handle ? 0 : left.handle < right.handle ? -1 : 1;
    throw Unsupported("a comparison of values of different kinds");
}

// Comparisons, concatenation and bit operators return early. Arithmetic is exact on two fixed
// operands unless the result is float, and otherwise runs in double.
Value Binary(int operation, const Value& left, const Value& right, const Scalar& result) {
    using Op = CpliBinaryOp;
    switch (operation) {
        case Op::Less: return Value::OfBool(Compare(left, right) < 0);
        case Op::NotGreater: return Value::OfBool(Compare(left, right) <= 0);
        case Op::Equal: return Value::OfBool(Compare(left, right) == 0);
        case Op::NotEqual: return Value::OfBool(Compare(left, right) != 0);
        case Op::NotLess: return Value::OfBool(Compare(left, right) >= 0);
        case Op::Greater: return Value::OfBool(Compare(left, right) > 0);
        case Op::Concat:
            // Only two bit strings stay a bit string. In other pairs bits join as the characters
            // '0' and '1', and numbers as ListText writes them.
            if (left.kind == Scalar::Bit && right.kind == Scalar::Bit) return Value::OfBit(left.text + right.text);
            return Value::OfChar(StringOf(left) + StringOf(right));
        case Op::BitAnd:
        case Op::BitOr: {
            const Scalar bit{Scalar::Bit};
            return Value::OfBit(BitAnd(Convert(left, bit).text, Convert(right, bit).text, operation == Op::BitOr));
        }
        default: break;
    }
    // One float operand or a float result type is enough to move the whole operation to double.
    const bool floating = result.kind == Scalar::Float || left.kind == Scalar::Float || right.kind == Scalar::Float;
    const Scalar number{Scalar::Fixed, true, 31};
    // Strings become fixed decimal numbers first; operands that are numbers already are used
    // unchanged, with their own scales.
    const Value a = left.kind == Scalar::Fixed || left.kind == Scalar::Float ? left : Convert(left, number);
    const Value b = right.kind == Scalar::Fixed || right.kind == Scalar::Float ? right : Convert(right, number);
    if (!floating && a.kind == Scalar::Fixed && b.kind == Scalar::Fixed) {
        const int scale = std::max(a.scale, b.scale);
        switch (operation) {
            // 1.5 + 0.25 is 15 at scale 1 and 25 at scale 2, so 150 + 25 = 175 at scale 2, which
            // is 1.75.
            case Op::Plus: return Value::OfFixed(Rescale(a.fixed, a.scale, scale) + Rescale(b.fixed, b.scale, scale), scale);
            case Op::Minus: return Value::OfFixed(Rescale(a.fixed, a.scale, scale) - Rescale(b.fixed, b.scale, scale), scale);
            // Scales add up with no alignment: 15 * 25 = 375 at scale 1 + 2 = 3, so 1.5 * 0.25 is
            // 0.375.
            case Op::Multiply: return Value::OfFixed(a.fixed * b.fixed, a.scale + b.scale);
            case Op::Divide: {
                if (b.fixed == 0) throw Unsupported("ZERODIVIDE");
                const int to = result.kind == Scalar::Fixed ? result.scale : 10;
                // The shift that leaves the integer quotient at scale `to`. For 7.5 / 0.25 with
                // two places it is 2 + 2 - 1 = 3, and 75000 / 25 = 3000, which is 30.00.
                const int shift = to + b.scale - a.scale;
                // The multiplication must come before the division, or the quotient's fraction
                // would be gone. With a shift up to 18 the product fits for dividends up to 10^20.
                if (shift >= 0 && shift <= 18) return Value::OfFixed(a.fixed * PowerOfTen(shift) / b.fixed, to);
                if (shift < 0) return Value::OfFixed(a.fixed / PowerOfTen(-shift) / b.fixed, to);
                // Larger shifts go through long double, so the low digits of such a quotient are
                // approximate.
                const long double q = (long double)a.fixed / (long double)b.fixed * (long double)PowerOfTen(shift);
                return Value::OfFixed(__int128(q), to);
            }
            case Op::Pow:
                if (b.scale == 0 && b.fixed >= 0 && b.fixed <= 8) {  // exact while it cannot overflow
                    __int128 r = 1;
                    // The scale grows with each factor: 1.5 squared is 15 * 15 = 225 at scale 2,
                    // which is 2.25. Exponent 0 gives 1 at scale 0.
                    for (int k = 0; k < int(b.fixed); ++k) r *= a.fixed;
                    return Value::OfFixed(r, a.scale * int(b.fixed));
                }
                // Other exponents, such as negative or fractional ones, leave the switch and are
                // computed in double below.
                break;
            default: throw Unsupported("an operator of the model the run does not know");
        }
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    switch (operation) {
        case Op::Plus: return Value::OfFloat(x + y);
        case Op::Minus: return Value::OfFloat(x - y);
        case Op::Multiply: return Value::OfFloat(x * y);
        case Op::Divide:
            // Tested by hand, because a floating division by zero would quietly give an infinity
            // or NaN.
            if (y == 0) throw Unsupported("ZERODIVIDE");
            return Value::OfFloat(x / y);
        case Op::Pow: return Value::OfFloat(std::pow(x, y));
        default: throw Unsupported("an operator of the model the run does not know");
    }
}

Value Unary(int operation, const Value& operand) {
    switch (operation) {
        // Returns the operand untouched, so a string stays a string; only minus turns it into a
        // number.
        case CpliUnaryOp::Plus: return operand;
        case CpliUnaryOp::Minus: {
            if (operand.kind == Scalar::Float) return Value::OfFloat(-operand.flt);
            const Value v = operand.kind == Scalar::Fixed ? operand : Convert(operand, Scalar{Scalar::Fixed, true, 31});
            Value negated = Value::OfFixed(-v.fixed, v.scale);
            // OfFixed leaves the precision unset, and a later conversion to bits takes its length
            // from it.
            negated.precision = v.precision;
            return negated;
        }
        // Any operator other than plus and minus is treated as NOT: the operand becomes bits and
        // each one is flipped.
        default: {
            std::string bits = Convert(operand, Scalar{Scalar::Bit}).text;
            for (char& c : bits) c = c == '1' ? '0' : '1';
            return Value::OfBit(bits);
        }
    }
}

// Turns the source text of a constant into a value. Quoted text is decoded by its suffix, and the
// rest is read as a number with the help of `type`.
Value Literal(std::u16string_view text, CType* type) {
    const std::string narrow = Narrow(text);
    const std::size_t close = narrow.rfind('\'');
    // The last quote ends the body and what follows is the suffix. Requiring `close > 0` keeps a
    // single quote from serving as both ends.
    if (!narrow.empty() && narrow.front() == '\'' && close != std::string::npos && close > 0) {
        std::string body;
        for (std::size_t k = 1; k < close; ++k) {
            body.push_back(narrow[k]);
            // Pushes the first quote of a pair and steps over the second, so 'IT''S' gives IT'S.
            if (narrow[k] == '\'') ++k;  // a doubled quote
        }
        std::string suffix = narrow.substr(close + 1);
        for (char& c : suffix) c = char(std::toupper((unsigned char)c));
        const auto hexDigit = [&](char c) {
            if (!std::isxdigit((unsigned char)c)) throw Unsupported("the constant " + narrow);
            return std::isdigit((unsigned char)c) ? c - '0' : std::toupper((unsigned char)c) - 'A' + 10;
        };
        if (suffix.empty()) return Value::OfChar(body);
        if (suffix == "B" || suffix == "B1") return Value::OfBit(body);
        if (suffix == "X") {
            std::string chars;
            // Each pair of hex digits makes one character, high digit first: "41" is 4 * 16 + 1 =
            // 65.
            for (std::size_t k = 0; k + 1 < body.size(); k += 2) chars.push_back(char(hexDigit(body[k]) * 16 + hexDigit(body[k + 1])));
            return Value::OfChar(chars);
        }
        if (suffix == "BX" || suffix == "B4") {
            std::string bits;
            // Each hex digit gives four bits, highest first, so A becomes 1010.
            for (char c : body)
                for (int b = 3; b >= 0; --b) bits.push_back((hexDigit(c) >> b) & 1 ? '1' : '0');
            return Value::OfBit(bits);
        }
        throw Unsupported("the constant " + narrow);
    }
    const Scalar typed = ScalarOf(type);
    ArithmeticDigits digits;
    if (!ReadArithmeticDigits(text, type, digits)) throw Unsupported("the constant " + narrow);
    Value v = digits.binary ? BinaryNumber(digits, narrow) : ParseNumber(Narrow(digits.number));
    // A constant written without an exponent may still have a float type, and then its value must
    // be float as well.
    if (typed.kind == Scalar::Float && v.kind == Scalar::Fixed) v = Convert(v, typed);
    // The digits carry no precision, so it comes from the type. For fixed values NumberBits later
    // uses it as the bit count.
    if (typed.IsArithmetic()) v.precision = typed.precision;
    return v;
}

std::string ListText(const Value& value) {
    switch (value.kind) {
        case Scalar::Fixed: {
            std::string text = ScaledText(value.fixed, value.scale);
            // Zeros are dropped only behind a point, or 100 would shrink to 1. 12.50 becomes 12.5,
            // and 12.00 becomes "12." and then 12.
            if (text.find('.') != std::string::npos) {
                text.erase(text.find_last_not_of('0') + 1);
                if (text.back() == '.') text.pop_back();
            }
            return text == "-0" ? "0" : text;
        }
        case Scalar::Float: {
            char buffer[64];
            // One digit before the point and six after it: 1.5 is written as 1.500000E+00.
            std::snprintf(buffer, sizeof buffer, "%.6E", value.flt);
            return buffer;
        }
        case Scalar::Char: return value.text;
        case Scalar::Bit: return "'" + value.text + "'B";
        default: throw Unsupported("list-directed output of a locator, entry or label");
    }
}

std::string FixedFormat(const Value& value, int width, int digits) {
    // Precision 0 keeps all leading digits, so a number that is too large shows up in the width
    // test and is not shortened. Extra places are cut, not rounded.
    const Value v = Convert(value, Scalar{Scalar::Fixed, true, 0, digits});
    std::string text = ScaledText(v.fixed, digits);
    // 1234.5 with one digit needs six places, so a width of 5 gives five asterisks. A shorter text
    // is set to the right: 3.14159 with width 6 and two digits is "  3.14".
    if (text.size() > std::size_t(width)) return std::string(std::size_t(width), '*');
    return std::string(std::size_t(width) - text.size(), ' ') + text;
}

}  // namespace zvrun
