// Constant evaluation over the PL/I expression nodes.
#include "PliEval/Evaluate.h"

#include "VAZ/Nodes/Nodes.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Deeper operand nesting than this is not evaluated (bounded recursion on
// trees built from untrusted source).
constexpr int kMaxDepth = 256;

// A literal's text: digits with an optional point and exponent (decimal), or
// binary digits ending in B; no imaginary or string constant.
bool LiteralValue(const String& text, double& value) {
    std::string s = text.ToConstChar();
    s.erase(0, s.find_first_not_of(' '));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (s.empty() || s.find('\'') != std::string::npos) return false;
    if (s.size() > 1 && s.back() == 'B' && s.find_first_not_of("01.") == s.size() - 1) {
        double result = 0, scale = 0;
        for (char c : s.substr(0, s.size() - 1)) {
            if (c == '.') {
                scale = 1;
                continue;
            }
            if (scale > 0) result += (c - '0') / std::pow(2.0, scale++);
            else result = result * 2 + (c - '0');
        }
        value = result;
        return true;
    }
    if (s.find_first_not_of("0123456789.E+-") != std::string::npos) return false;
    char* end = nullptr;
    const double result = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(result)) return false;
    value = result;
    return true;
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
        return LiteralValue(constant->Value, value);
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
