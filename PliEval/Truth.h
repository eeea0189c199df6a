#pragma once
// Compile-time values of PL/I expressions and the truth of constant
// conditions. A condition is judged in three ways: always true, always
// false, or open (it may go either way because it is not constant). An
// open condition can be true and can be false; a constant one only one of
// the two. "Unknown" is always the safe answer: nothing is judged constant
// that the program could compute differently at run time.
#include "PliEval/Export.h"
#include "baselib/String.h"

#include <functional>
#include <string>

class CNode;
class CpliExpr;
class CpliVar;

// A value known at compile time.
struct PLIEVAL_API ConstValue {
    // Constant: an entry or file constant (its declaration).
    enum Kind { Number, Characters, Bits, Constant };
    Kind kind = Number;
    double number = 0;
    std::string text;  // Characters: the characters; Bits: '0' and '1'; Constant: its name
    const CNode* constant = nullptr;

    static ConstValue OfNumber(double value) { return {Number, value, {}, nullptr}; }
    static ConstValue OfCharacters(std::string value) { return {Characters, 0, std::move(value), nullptr}; }
    static ConstValue OfBits(std::string value) { return {Bits, 0, std::move(value), nullptr}; }
    static ConstValue OfConstant(const CNode* declaration, std::string name) {
        return {Constant, 0, std::move(name), declaration};
    }
    bool operator==(const ConstValue&) const = default;
};

// The value of a constant expression: arithmetic, character and bit
// literals, named constants, signs, NOT, arithmetic, concatenation,
// comparisons, & and | over them; a reference to an entry or file constant
// is that constant. False for anything else (variables,
// conversions between kinds that could raise a condition, division by zero).
PLIEVAL_API bool EvaluateConstant(const CNode* expression, ConstValue& value);
// The same with the values of variables given: `variables` gives a
// variable's value (for a qualified reference, its member's), or false when
// it has none.
using VariableValue = std::function<bool(const CpliVar*, ConstValue&)>;
PLIEVAL_API bool EvaluateConstant(const CNode* expression, ConstValue& value, const VariableValue& variables);

// A value written as a PL/I literal ('A', '1'B, 12, -3.5); false for
// anything else.
PLIEVAL_API bool ParseLiteral(const std::string& text, ConstValue& value);

// The truth of a value as a condition: 1 true, 0 false, -1 not decidable
// (a fraction, a character string that is not made of 0 and 1).
PLIEVAL_API int TruthOf(const ConstValue& value);

PLIEVAL_API bool IsAlwaysTrue(CpliExpr* condition);
PLIEVAL_API bool IsAlwaysFalse(CpliExpr* condition);
PLIEVAL_API bool CanBeTrue(CpliExpr* condition);
PLIEVAL_API bool CanBeFalse(CpliExpr* condition);

// PL/I literals and their values.
class PLIEVAL_API StringData {
public:
    // The value of a literal: a quoted string ('...' or "...", doubled
    // quotes as one) with its suffix applied: none or C the characters, X
    // the bytes of its hex digits, B the bits, B4 (BX) the bits of its hex
    // digits, B3 of its octal digits; anything else (a number, a name) is
    // returned trimmed. A malformed literal (odd hex digits, a bad digit, no
    // closing quote) is returned as written.
    static String UnDecorate(const String& literal);
    // The same on UTF-8 text; false for a malformed literal.
    static bool UnDecorate(const std::string& literal, std::string& value);
};
