// The base and the parts of an arithmetic constant's text.
#include "VAZ/Nodes/ArithmeticConstants.h"

#include "VAZ/Nodes/Nodes.h"

#include <string>

namespace {

bool IsSuffixB(char16_t c) { return c == u'B' || c == u'b'; }
bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSign(char16_t c) { return c == u'+' || c == u'-'; }

const CpliArithmetic* ArithmeticType(const CType* type) {
    return NodeIf<CpliArithmetic>(static_cast<const CNode*>(type));
}

// Binary and imaginary constants are written with a suffix their type gives.
bool TakesASuffix(const CpliArithmetic* arithmetic) {
    return arithmetic && (!arithmetic->decimal || !arithmetic->real);
}

std::u16string_view Trimmed(std::u16string_view text) {
    // Only the space character counts as blank here. A text of spaces alone becomes an empty view,
    // which IsMantissa later turns down for want of a digit.
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// At least one digit of the base, with at most one point.
bool IsMantissa(std::u16string_view text, bool binary) {
    bool digit = false, point = false;
    for (char16_t c : text) {
        if (c == u'.' && !point) point = true;
        else if (binary ? c == u'0' || c == u'1' : IsDecimalDigit(c)) digit = true;
        else return false;
    }
    // Refuses an empty text and a lone point, which pass the loop without a digit.
    return digit;
}

// An optional sign, then decimal digits (of either base's constant).
bool IsExponent(std::u16string_view text) {
    if (!text.empty() && IsSign(text.front())) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char16_t c : text)
        if (!IsDecimalDigit(c)) return false;
    return true;
}

}  // namespace

bool ReadArithmeticDigits(std::u16string_view text, const CType* type, ArithmeticDigits& digits) {
    const CpliArithmetic* arithmetic = ArithmeticType(type);
    // An unknown type passes on, and the text alone then decides the base.
    if (arithmetic && !arithmetic->real) return false;
    std::u16string_view number = Trimmed(text);
    const bool suffix = !number.empty() && IsSuffixB(number.back());
    const bool binary = arithmetic ? !arithmetic->decimal : suffix;
    if (suffix) {
        // A trailing B under a decimal type is a contradiction: "101B" is refused there, but reads
        // as binary 101 when no type is known.
        if (!binary) return false;
        number.remove_suffix(1);
    }
    // The split comes after the B is gone, so "1.01E3B" gives mantissa "1.01" and exponent "3".
    // Without an E the position is npos and the mantissa takes the whole number.
    const std::size_t e = number.find_first_of(u"Ee");
    std::u16string_view mantissa = number.substr(0, e);
    // The sign is noted before it is cut off, since IsMantissa accepts none: "-1.5E+3" gives
    // negative, mantissa "1.5" and exponent "+3", while number keeps its minus.
    const bool negative = !mantissa.empty() && mantissa.front() == u'-';
    if (!mantissa.empty() && IsSign(mantissa.front())) mantissa.remove_prefix(1);
    const std::u16string_view exponent = e == std::u16string_view::npos ? std::u16string_view() : number.substr(e + 1);
    // The position of the E is tested, not the emptiness of the exponent, so "1E" fails while "1"
    // passes.
    if (!IsMantissa(mantissa, binary) || (e != std::u16string_view::npos && !IsExponent(exponent))) return false;
    // Assigned only on success, so a refused text leaves the caller's digits as they were. The
    // views point into the text passed in and are good only as long as it is.
    digits = ArithmeticDigits{number, mantissa, exponent, binary, negative};
    return true;
}

bool ReadArithmeticDigits(const CpliConst& constant, ArithmeticDigits& digits) {
    return ReadArithmeticDigits(constant.Value.view(), constant.ExprType.Get(), digits);
}

bool TakesASuffix(const CpliConst& constant) { return TakesASuffix(ArithmeticType(constant.ExprType.Get())); }

String WrittenConstantText(const CpliConst& constant) {
    const std::u16string_view text = constant.Value.view();
    const CpliArithmetic* arithmetic = ArithmeticType(constant.ExprType.Get());
    if (!TakesASuffix(arithmetic)) return String(text);
    // The parser keeps neither the B nor an imaginary constant's I.
    const bool imaginary = !arithmetic->real;
    std::u16string_view digits = text;
    const bool hasI = imaginary && !digits.empty() && (digits.back() == u'I' || digits.back() == u'i');
    if (hasI) digits.remove_suffix(1);
    const bool needsB = !arithmetic->decimal && (digits.empty() || !IsSuffixB(digits.back()));
    // Nothing is lacking, as in "101BI" for a binary imaginary constant, so the text is returned
    // unchanged and no suffix is doubled.
    if (!needsB && hasI == imaginary) return String(text);
    std::u16string written(digits);
    if (needsB) written += u'B';
    if (imaginary) written += hasI ? text.back() : u'I';
    return String(std::move(written));
}

// The view points into either the constant or `held`, so both must outlive it. `held` is left
// untouched when no suffix is taken.
std::u16string_view WrittenConstantText(const CpliConst& constant, String& held) {
    if (!TakesASuffix(constant)) return constant.Value.view();
    held = WrittenConstantText(constant);
    return held.view();
}
