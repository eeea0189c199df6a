// Compile-time values and the truth of constant conditions.
#include "PliEval/Truth.h"

#include "PliEval/Evaluate.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Deeper nesting than this is not evaluated (bounded recursion on trees
// built from untrusted source).
constexpr int kMaxDepth = 256;
// Longer results than this are not built (a concatenation doubling itself).
constexpr std::size_t kMaxLength = 32767;
// Results from this magnitude on may overflow a fixed-point type.
constexpr double kMaxMagnitude = 1e15;

std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// Each digit of `digits` in base 2^width as `width` bits.
bool DigitsAsBits(const std::string& digits, int width, std::string& bits) {
    for (char c : digits) {
        const int digit = DigitValue(c);
        if (digit >= (1 << width)) return false;
        for (int bit = width - 1; bit >= 0; --bit) bits += (digit >> bit) & 1 ? '1' : '0';
    }
    return true;
}

bool HexAsBytes(const std::string& digits, std::string& bytes) {
    if (digits.size() % 2) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = DigitValue(digits[i]), low = DigitValue(digits[i + 1]);
        if (high > 15 || low > 15) return false;
        bytes += char(high * 16 + low);
    }
    return true;
}

// How each literal suffix turns the quoted text into the value.
enum class Suffix { Characters, Hex, Bits1, Bits3, Bits4 };

bool SuffixOf(std::string suffix, Suffix& kind, bool& bits) {
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) { return char(std::toupper(c)); });
    static const struct {
        const char* spelling;
        Suffix kind;
    } table[] = {{"", Suffix::Characters}, {"C", Suffix::Characters}, {"X", Suffix::Hex},    {"B", Suffix::Bits1},
                 {"B1", Suffix::Bits1},    {"B3", Suffix::Bits3},     {"B4", Suffix::Bits4}, {"BX", Suffix::Bits4}};
    for (const auto& row : table)
        if (suffix == row.spelling) {
            kind = row.kind;
            bits = kind == Suffix::Bits1 || kind == Suffix::Bits3 || kind == Suffix::Bits4;
            return true;
        }
    return false;
}

// A quoted literal's value and whether it is a bit string; false for a
// malformed one or something that is not quoted.
bool QuotedValue(const std::string& literal, std::string& value, bool& bits) {
    const std::string s = Trimmed(literal);
    if (s.empty() || (s[0] != '\'' && s[0] != '"')) return false;
    const char quote = s[0];
    std::string text;
    std::size_t i = 1;
    for (;; ++i) {
        if (i >= s.size()) return false;  // no closing quote
        if (s[i] != quote) {
            text += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == quote) {
            text += quote;
            ++i;
            continue;
        }
        break;
    }
    Suffix kind;
    if (!SuffixOf(s.substr(i + 1), kind, bits)) return false;
    std::string result;
    switch (kind) {
        case Suffix::Characters: result = text; break;
        case Suffix::Hex:
            if (!HexAsBytes(text, result)) return false;
            break;
        case Suffix::Bits1:
            if (!DigitsAsBits(text, 1, result)) return false;
            break;
        case Suffix::Bits3:
            if (!DigitsAsBits(text, 3, result)) return false;
            break;
        case Suffix::Bits4:
            if (!DigitsAsBits(text, 4, result)) return false;
            break;
    }
    value = std::move(result);
    return true;
}

bool Value(const CNode* node, ConstValue& value, int depth, const VariableValue* variables);

bool IsEntryOrFileConstant(CNode* declaration) {
    if (NodeIf<CpliFileDeclare>(declaration)) return true;
    auto* entry = NodeIf<CpliControlDeclare>(declaration);
    return entry && NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
}

// A number as a user writes it: an optional sign, digits, a point, an
// exponent; binary digits end in B.
bool LiteralNumber(const std::string& text, double& number) {
    return EvaluateLiteral(String(text).view(), nullptr, &number);
}

// A character or bit string literal as its value; false for anything else.
bool QuotedLiteral(const std::string& text, ConstValue& value) {
    std::string quoted;
    bool bits = false;
    if (!QuotedValue(text, quoted, bits)) return false;
    value = bits ? ConstValue::OfBits(std::move(quoted)) : ConstValue::OfCharacters(std::move(quoted));
    return true;
}

bool Literal(const CpliConst* constant, ConstValue& value) {
    const std::string text = String(constant->Value).ToConstChar();
    if (QuotedLiteral(text, value)) return true;
    double number = 0;
    if (!Evaluate(const_cast<CpliConst*>(constant), &number)) return false;
    value = ConstValue::OfNumber(number);
    return true;
}

// Compares two values of one kind: <0, 0, >0; false when the kinds differ
// (a conversion at run time that this library does not judge).
bool Compare(const ConstValue& left, const ConstValue& right, int& order) {
    if (left.kind != right.kind || left.kind == ConstValue::Constant) return false;
    if (left.kind == ConstValue::Number) {
        order = left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
        return true;
    }
    // The shorter string is padded: blanks for characters, zeros for bits.
    const char pad = left.kind == ConstValue::Bits ? '0' : ' ';
    const std::size_t length = std::max(left.text.size(), right.text.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto l = (unsigned char)(i < left.text.size() ? left.text[i] : pad);
        const auto r = (unsigned char)(i < right.text.size() ? right.text[i] : pad);
        if (l != r) {
            order = l < r ? -1 : 1;
            return true;
        }
    }
    order = 0;
    return true;
}

bool Comparison(int operation, int order) {
    switch (operation) {
        case CpliBinaryOp::Less: return order < 0;
        case CpliBinaryOp::NotGreater: return order <= 0;
        case CpliBinaryOp::Equal: return order == 0;
        case CpliBinaryOp::NotEqual: return order != 0;
        case CpliBinaryOp::NotLess: return order >= 0;
        default: return order > 0;  // Greater
    }
}

bool IsWhole(double value) { return value == std::trunc(value); }

// Arithmetic as PL/I would give it: a quotient or power that is not whole
// depends on the precision of the operands' types (1/3*3 is not 1 in FIXED
// DECIMAL), and a result beyond 15 digits on overflow rules; both are left
// open.
bool Arithmetic(int operation, double left, double right, double& result) {
    switch (operation) {
        case CpliBinaryOp::Plus: result = left + right; break;
        case CpliBinaryOp::Minus: result = left - right; break;
        case CpliBinaryOp::Multiply: result = left * right; break;
        case CpliBinaryOp::Divide:
            if (right == 0) return false;
            result = left / right;
            if (!IsWhole(result) || !IsWhole(left) || !IsWhole(right)) return false;
            break;
        case CpliBinaryOp::Pow:
            if (!IsWhole(left) || !IsWhole(right) || right < 0) return false;
            result = std::pow(left, right);
            break;
        default: return false;
    }
    return std::isfinite(result) && std::fabs(result) < kMaxMagnitude;
}

// & and | over bit strings, the shorter padded with zeros.
std::string Bitwise(int operation, const std::string& left, const std::string& right) {
    std::string result(std::max(left.size(), right.size()), '0');
    for (std::size_t i = 0; i < result.size(); ++i) {
        const bool l = i < left.size() && left[i] == '1', r = i < right.size() && right[i] == '1';
        result[i] = (operation == CpliBinaryOp::BitAnd ? l && r : l || r) ? '1' : '0';
    }
    return result;
}

bool Binary(const CpliBinaryOp* op, ConstValue& value, int depth, const VariableValue* variables) {
    ConstValue left, right;
    if (!Value(op->Left.Get(), left, depth, variables) || !Value(op->Right.Get(), right, depth, variables))
        return false;
    const int operation = op->Operation;
    switch (operation) {
        case CpliBinaryOp::Concat: {
            // Numbers convert with a picture of their own: not judged here.
            if (left.kind == ConstValue::Number || right.kind == ConstValue::Number ||
                left.kind == ConstValue::Constant || right.kind == ConstValue::Constant)
                return false;
            if (left.text.size() + right.text.size() > kMaxLength) return false;
            const bool bits = left.kind == ConstValue::Bits && right.kind == ConstValue::Bits;
            if (!bits && (left.kind == ConstValue::Bits || right.kind == ConstValue::Bits)) return false;
            value = {bits ? ConstValue::Bits : ConstValue::Characters, 0, left.text + right.text};
            return true;
        }
        case CpliBinaryOp::Less:
        case CpliBinaryOp::NotGreater:
        case CpliBinaryOp::Equal:
        case CpliBinaryOp::NotEqual:
        case CpliBinaryOp::NotLess:
        case CpliBinaryOp::Greater: {
            int order = 0;
            if (!Compare(left, right, order)) return false;
            value = ConstValue::OfBits(Comparison(operation, order) ? "1" : "0");
            return true;
        }
        case CpliBinaryOp::BitAnd:
        case CpliBinaryOp::BitOr:
            if (left.kind != ConstValue::Bits || right.kind != ConstValue::Bits) return false;
            value = ConstValue::OfBits(Bitwise(operation, left.text, right.text));
            return true;
        default: {
            double result = 0;
            if (left.kind != ConstValue::Number || right.kind != ConstValue::Number ||
                !Arithmetic(operation, left.number, right.number, result))
                return false;
            value = ConstValue::OfNumber(result);
            return true;
        }
    }
}

bool Unary(const CpliUnaryOp* op, ConstValue& value, int depth, const VariableValue* variables) {
    if (!Value(op->Operand.Get(), value, depth, variables)) return false;
    if (op->Operation == CpliUnaryOp::Not) {
        if (value.kind != ConstValue::Bits) return false;
        for (char& c : value.text) c = c == '1' ? '0' : '1';
        return true;
    }
    if (value.kind != ConstValue::Number) return false;
    if (op->Operation == CpliUnaryOp::Minus) value.number = -value.number;
    return true;
}

bool Value(const CNode* node, ConstValue& value, int depth, const VariableValue* variables) {
    if (!node || ++depth > kMaxDepth) return false;
    if (auto* constant = NodeIf<CpliConst>(const_cast<CNode*>(node))) {
        if (NodeIf<CpliPointerConst>(const_cast<CNode*>(node))) return false;
        return Literal(constant, value);
    }
    if (auto* unary = NodeIf<CpliUnaryOp>(const_cast<CNode*>(node))) return Unary(unary, value, depth, variables);
    if (auto* binary = NodeIf<CpliBinaryOp>(const_cast<CNode*>(node))) return Binary(binary, value, depth, variables);
    // A conversion keeps the value's kind: operations over mixed kinds are
    // left open, so nothing depends on how the conversion would go.
    if (auto* cast = NodeIf<CpliCast>(const_cast<CNode*>(node))) return Value(cast->Source.Get(), value, depth, variables);
    if (auto* member = NodeIf<CpliOf>(const_cast<CNode*>(node))) {
        auto* field = NodeIf<CpliVar>(member->Field.Get());
        return field && variables && (*variables)(field, value);
    }
    if (auto* var = NodeIf<CpliVar>(const_cast<CNode*>(node))) {
        CNode* declaration = var->Declare ? var->Declare->Get() : nullptr;
        if (auto* named = NodeIf<CpliConstantDeclare>(declaration))
            return Value(named->Value.Get(), value, depth, variables);
        if (IsEntryOrFileConstant(declaration)) {
            value = ConstValue::OfConstant(declaration, String(NodeAs<CpliDeclare>(declaration)->Repr).ToConstChar());
            return true;
        }
        return variables && (*variables)(var, value);
    }
    return false;
}

// 1 always true, 0 always false, -1 open.
int Judge(CpliExpr* condition) {
    ConstValue value;
    return EvaluateConstant(condition, value) ? TruthOf(value) : -1;
}

}  // namespace

bool EvaluateConstant(const CNode* expression, ConstValue& value) {
    return EvaluateConstant(expression, value, VariableValue());
}

bool EvaluateConstant(const CNode* expression, ConstValue& value, const VariableValue& variables) {
    ConstValue result;
    if (!Value(expression, result, 0, variables ? &variables : nullptr)) return false;
    value = std::move(result);
    return true;
}

int TruthOf(const ConstValue& value) {
    switch (value.kind) {
        case ConstValue::Bits: return value.text.find('1') != std::string::npos ? 1 : 0;
        case ConstValue::Number:
            // A fraction converts to bits by its integer part's binary digits
            // at a precision this library does not track.
            if (!IsWhole(value.number)) return -1;
            return value.number != 0 ? 1 : 0;
        case ConstValue::Characters:
            if (value.text.find_first_not_of("01") != std::string::npos) return -1;  // CONVERSION
            return value.text.find('1') != std::string::npos ? 1 : 0;
        case ConstValue::Constant: return -1;
    }
    return -1;
}

bool IsAlwaysTrue(CpliExpr* condition) { return Judge(condition) == 1; }
bool IsAlwaysFalse(CpliExpr* condition) { return Judge(condition) == 0; }
bool CanBeTrue(CpliExpr* condition) { return Judge(condition) != 0; }
bool CanBeFalse(CpliExpr* condition) { return Judge(condition) != 1; }

bool ParseLiteral(const std::string& text, ConstValue& value) {
    if (QuotedLiteral(text, value)) return true;
    double number = 0;
    if (!LiteralNumber(text, number)) return false;
    value = ConstValue::OfNumber(number);
    return true;
}

bool StringData::UnDecorate(const std::string& literal, std::string& value) {
    bool bits = false;
    if (QuotedValue(literal, value, bits)) return true;
    const std::string trimmed = Trimmed(literal);
    if (!trimmed.empty() && (trimmed[0] == '\'' || trimmed[0] == '"')) return false;
    value = trimmed;
    return true;
}

String StringData::UnDecorate(const String& literal) {
    const std::string text = literal.ToConstChar();
    std::string value;
    return UnDecorate(text, value) ? String(value) : literal;
}
