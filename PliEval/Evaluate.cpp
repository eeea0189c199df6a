// Constant evaluation over the PL/I expression nodes.
#include "PliEval/Evaluate.h"

#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Deeper operand nesting than this is not evaluated (bounded recursion on
// trees built from untrusted source).
constexpr int kMaxDepth = 256;

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// Binary digits with an optional point.
double BinaryValue(std::u16string_view digits) {
    double result = 0, scale = 0;
    for (char16_t c : digits) {
        if (c == u'.') {
            scale = 1;
            continue;
        }
        if (scale > 0) result += (c - u'0') / std::pow(2.0, scale++);
        else result = result * 2 + (c - u'0');
    }
    return result;
}

// Up to this many decimal digits are exact in a double: they need no strtod.
constexpr std::size_t kExactDigits = 15;

// A decimal literal of digits, points, exponent and signs, read as strtod
// reads it; a plain run of few digits is counted up directly (the same value).
bool DecimalValue(std::u16string_view text, double& value) {
    if (text.size() <= kExactDigits &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        double result = 0;
        for (char16_t c : text) result = result * 10 + (c - u'0');
        value = result;
        return true;
    }
    // The units are ASCII here: each is one char.
    std::string narrow(text.size(), ' ');
    std::transform(text.begin(), text.end(), narrow.begin(), [](char16_t c) { return char(UpperAscii(c)); });
    char* end = nullptr;
    const double result = std::strtod(narrow.c_str(), &end);
    if (end != narrow.c_str() + narrow.size() || !std::isfinite(result)) return false;
    value = result;
    return true;
}

// A binary constant's mantissa times two to its exponent (decimal digits).
bool BinaryNumber(const ArithmeticDigits& digits, double& value) {
    double exponent = 0;
    if (!digits.exponent.empty() && !DecimalValue(digits.exponent, exponent)) return false;
    const double mantissa = BinaryValue(digits.mantissa);
    const double result = std::ldexp(digits.negative ? -mantissa : mantissa, int(std::clamp(exponent, -4096.0, 4096.0)));
    if (!std::isfinite(result)) return false;
    value = result;
    return true;
}

// A literal's text in the base its type gives (a text ending in B is binary
// where the type is not arithmetic); no imaginary or string constant. Read
// where the text is kept: most constants are a few digits, converted for
// nothing.
bool LiteralValue(std::u16string_view text, const CType* type, double& value) {
    ArithmeticDigits digits;
    if (!ReadArithmeticDigits(text, type, digits)) return false;
    return digits.binary ? BinaryNumber(digits, value) : DecimalValue(digits.number, value);
}

bool Value(CNode* node, double& value, int depth);

bool Binary(CpliBinaryOp* op, double& value, int depth) {
    double left = 0, right = 0;
    if (!Value(op->Left.Get(), left, depth) || !Value(op->Right.Get(), right, depth)) return false;
    double result = 0;
    switch (op->Operation) {
        case CpliBinaryOp::Plus: result = left + right; break;
        case CpliBinaryOp::Minus: result = left - right; break;
        case CpliBinaryOp::Multiply: result = left * right; break;
        case CpliBinaryOp::Divide:
            if (right == 0) return false;
            result = left / right;
            break;
        case CpliBinaryOp::Pow: result = std::pow(left, right); break;
        default: return false;
    }
    if (!std::isfinite(result)) return false;
    value = result;
    return true;
}

bool Value(CNode* node, double& value, int depth) {
    if (!node || ++depth > kMaxDepth) return false;
    if (auto* constant = NodeIf<CpliConst>(node)) {
        if (NodeIf<CpliPointerConst>(node)) return false;
        return LiteralValue(constant->Value.view(), constant->ExprType.Get(), value);
    }
    if (auto* unary = NodeIf<CpliUnaryOp>(node)) {
        if (unary->Operation == CpliUnaryOp::Not || !Value(unary->Operand.Get(), value, depth)) return false;
        if (unary->Operation == CpliUnaryOp::Minus) value = -value;
        return true;
    }
    if (auto* binary = NodeIf<CpliBinaryOp>(node)) return Binary(binary, value, depth);
    if (auto* cast = NodeIf<CpliCast>(node)) return Value(cast->Source.Get(), value, depth);
    if (auto* var = NodeIf<CpliVar>(node))
        if (auto* named = NodeIf<CpliConstantDeclare>(var->Declare ? var->Declare->Get() : nullptr))
            return Value(named->Value.Get(), value, depth);
    return false;
}

}  // namespace

bool Evaluate(CExpr* expression, double* value) {
    double result = 0;
    if (!value || !Value(expression, result, 0)) return false;
    *value = result;
    return true;
}

bool EvaluateLiteral(std::u16string_view text, const CType* type, double* value) {
    double result = 0;
    if (!value || !LiteralValue(text, type, result)) return false;
    *value = result;
    return true;
}
