#pragma once
// How an arithmetic constant's text reads. The parser keeps a binary
// constant's digits without their B and a writer appends it (to the node's
// text as well), so `1010` may stand for ten: the constant's type tells the
// base, a trailing B tells it where no arithmetic type is known (a constant
// built without one, a value a user wrote).
#include "VAZ/Common/Export.h"
#include "baselib/String.h"

#include <string_view>

class CType;
class CpliConst;

struct ArithmeticDigits {
    std::u16string_view number;    // the text without blanks around it and without its B
    std::u16string_view mantissa;  // digits and at most one point, the sign left out
    std::u16string_view exponent;  // a floating constant's exponent (optional sign, decimal digits), else empty
    bool binary = false;           // binary digits, the exponent a power of two
    bool negative = false;         // the mantissa had a minus sign
};

// False for a text that is no real arithmetic constant in its base: a
// string, an imaginary constant, a digit outside the base, a point too many,
// an exponent without digits.
VAZ_API bool ReadArithmeticDigits(std::u16string_view text, const CType* type, ArithmeticDigits& digits);
VAZ_API bool ReadArithmeticDigits(const CpliConst& constant, ArithmeticDigits& digits);

// Whether the constant is written with a suffix its type gives (the B of a
// binary constant, the I of an imaginary one), which the parser's text lacks.
VAZ_API bool TakesASuffix(const CpliConst& constant);

// The constant's text as a program writes it: a binary constant's digits
// end in their B, an imaginary constant's in its I. Every digit stays,
// leading zeros too: they are the constant's precision.
VAZ_API String WrittenConstantText(const CpliConst& constant);
// The same as a view: the constant's own text where it takes no suffix (no
// copy), else the written text, kept in `held`.
VAZ_API std::u16string_view WrittenConstantText(const CpliConst& constant, String& held);
