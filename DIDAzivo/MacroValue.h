#pragma once
// The values of the macro language: the static type a variable or
// expression carries (MacroType), the untagged value (MacroValue) with its
// optional array storage, and the conversions and operators the evaluator
// selects by code. No operation here reports a message: conversions and
// FIXED arithmetic report failure through their flag, and every result is
// defined (32-bit wrapping, division by zero gives 0).
#include "DIDAzivo/Export.h"
#include "baselib/String.h"

#include <memory>
#include <vector>

enum MacroTypeCode : int { mtChar = 0, mtFixed = 1, mtBit = 2, mtEntry = 3 };

struct MacroBound {
    int lower = 1;
    int upper = 1;
    friend bool operator==(const MacroBound&, const MacroBound&) = default;
};

class DIDAZIVO_API MacroType {
public:
    MacroType() = default;
    explicit MacroType(int code) : typeCode(code) {}
    MacroType(const MacroType&) = default;
    MacroType& operator=(const MacroType&) = default;
    virtual ~MacroType() = default;

    int typeCode = mtChar;
    bool dimensioned = false;
    int dimensionCount = 0;
    std::shared_ptr<const std::vector<MacroBound>> bounds;  // shared by copies
    bool boundsUnknown = false;                             // extents written as "*"

    void SetStarDimensions(int count);
    void SetBounds(std::vector<MacroBound> list);
    // Every extent becomes 1:1 (parameters declared with "*").
    void MaterialiseBounds();
    // Same code and dimension flag; for arrays the same count and, unless
    // either side is "*", the same bounds.
    bool Equals(const MacroType& other) const;
    // The bound of dimension i (from 0), 1:1 when there is none.
    MacroBound Bound(int i) const;
    // The product of the extents, 0 when an extent is below 1.
    long long ElementCount() const;
};

// "CHAR", "FIXED", "BIT", "ENTRY"; empty for another code.
DIDAZIVO_API String MacroTypeName(int code);

struct MacroArray;

class DIDAZIVO_API MacroValue {
public:
    MacroValue() = default;
    explicit MacroValue(String text) : text(std::move(text)) {}
    explicit MacroValue(int number) : fixed(number) {}
    MacroValue(const MacroValue&) = default;  // shares the array storage
    MacroValue(MacroValue&&) noexcept = default;
    MacroValue& operator=(const MacroValue&) = default;
    MacroValue& operator=(MacroValue&&) noexcept = default;
    virtual ~MacroValue() = default;

    String text;   // CHAR, and BIT as "0"/"1" characters
    int fixed = 0; // FIXED
    std::shared_ptr<MacroArray> array;
};

// Arrays count their elements while they live: the elements of all arrays
// of a run are bounded together (MacroLimits::MaxTotalArrayElements).
struct DIDAZIVO_API MacroArray {
    MacroType type;
    std::vector<MacroValue> elements;
    ~MacroArray();
};
// The elements of every array alive now.
DIDAZIVO_API long long LiveMacroArrayElements();

// Bits: a BIT value from a truth.
inline MacroValue BitValue(bool truth) { return MacroValue(String(truth ? u"1" : u"0")); }

// ---------------------------------------------------------------------------
// Construction and assignment.
DIDAZIVO_API MacroValue MakeValue(const MacroType& type);
// Text and number copied; an array is copied deeply (later changes of either
// side do not show in the other).
DIDAZIVO_API void AssignValue(MacroValue& target, const MacroValue& source);
// Storage of ElementCount() default elements; the caller has checked the size.
DIDAZIVO_API void CreateArrayStorage(MacroValue& value, const MacroType& type);
// True when the text holds a "1" (either width).
DIDAZIVO_API bool IsTrue(const MacroValue& value);

// ---------------------------------------------------------------------------
// Conversions by code: 0 CHAR->FIXED, 1 CHAR->BIT, 2 FIXED->BIT, 3 FIXED->CHAR,
// 4 BIT->FIXED, 5 BIT->CHAR, 6 none.
enum MacroConversion : int {
    mcCharToFixed = 0,
    mcCharToBit = 1,
    mcFixedToBit = 2,
    mcFixedToChar = 3,
    mcBitToFixed = 4,
    mcBitToChar = 5,
    mcError = 6,
};
DIDAZIVO_API String MacroConversionName(int code);  // "CHAR->FIXED", ..., "ERR"

DIDAZIVO_API MacroValue CharToFixed(const MacroValue& value, bool& ok);
DIDAZIVO_API MacroValue CharToBit(const MacroValue& value, bool& ok);
DIDAZIVO_API MacroValue FixedToBit(const MacroValue& value);
DIDAZIVO_API MacroValue FixedToChar(const MacroValue& value);
DIDAZIVO_API MacroValue BitToFixed(const MacroValue& value, bool& ok);
DIDAZIVO_API MacroValue ConvertValue(int conversion, const MacroValue& value, bool& ok);
// "% 8d": at least eight characters, a blank for the plus sign.
DIDAZIVO_API String FixedText(int number);

// ---------------------------------------------------------------------------
// Operators by code (the spelling is what the trace writes).
enum MacroOperator : int {
    moAnd = 0, moOr = 1, moAdd = 2, moSubtract = 3, moDivide = 4, moMultiply = 5, moConcat = 6,
    moEqual = 7, moNotEqual = 8, moLessEqual = 9, moGreaterEqual = 10, moLess = 11, moGreater = 12,
    moNotLess = 13, moNotGreater = 14,
};
DIDAZIVO_API String MacroOperatorName(int op);  // "&", "|", ..., "~>"; empty outside
inline bool IsComparisonCode(int op) { return op >= moEqual && op <= moNotGreater; }
inline bool IsArithmeticCode(int op) { return op >= moAdd && op <= moMultiply; }

// 32-bit results reduced modulo 2^32; ok false when the exact result is
// outside -2147483647..2147483647, or for a zero divisor (result 0).
DIDAZIVO_API int FixedArithmetic(int op, int left, int right, bool& ok);
// The range of FIXED values the arithmetic accepts: -2147483647 to 2147483647.
constexpr bool InFixedRange(long long exact) { return exact >= -2147483647LL && exact <= 2147483647LL; }
DIDAZIVO_API MacroValue Negate(const MacroValue& value);
DIDAZIVO_API MacroValue Not(const MacroValue& value);
DIDAZIVO_API MacroValue And(const MacroValue& left, const MacroValue& right);
DIDAZIVO_API MacroValue Or(const MacroValue& left, const MacroValue& right);
DIDAZIVO_API MacroValue Concatenate(const MacroValue& left, const MacroValue& right);
// Blank-padded comparison of code units: negative, 0 or positive.
DIDAZIVO_API int CompareTexts(const String& left, const String& right);
// A comparison operator applied to an ordering result (-1, 0, 1).
DIDAZIVO_API bool ComparisonHolds(int op, int order);
// Comparison by operand type: FIXED compares numbers, CHAR and BIT texts.
DIDAZIVO_API MacroValue Compare(int op, int operandType, const MacroValue& left, const MacroValue& right);
