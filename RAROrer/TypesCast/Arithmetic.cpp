// Typing of the arithmetic operators: string and picture operands become
// arithmetic, the result's base, scale and precision follow the PL/I rules
// of fixed- and floating-point arithmetic (decimal digits carried into binary
// ones by the factor 3.32), and both operands are converted to the result.
#include "RAROrer/TypesCast/Rules.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <algorithm>

namespace {

// Rows: class of the left operand; columns: class of the right operand
// (0 FIXED DEC, 1 FIXED BIN, 2 FLOAT DEC, 3 FLOAT BIN).
constexpr int kArithmeticMode[4][4] = {
    {1, 5, 3, 6},
    {7, 2, 8, 4},
    {3, 6, 3, 6},
    {8, 4, 8, 4},
};

enum class ResultKind { kDecFixed, kBinFixed, kDecFloat, kBinFloat };

// Result kind by mode (index 0 unused).
constexpr ResultKind kModeResult[9] = {ResultKind::kBinFloat, ResultKind::kDecFixed, ResultKind::kBinFixed,
                                       ResultKind::kDecFloat, ResultKind::kBinFloat, ResultKind::kBinFixed,
                                       ResultKind::kBinFloat, ResultKind::kBinFixed, ResultKind::kBinFloat};

struct Operation {
    int code;
    const char* path;
};

constexpr Operation kOperations[] = {
    {CpliBinaryOp::Pow, "RAROrer\\TypesCast\\Power"},   {CpliBinaryOp::Divide, "RAROrer\\TypesCast\\Div"},
    {CpliBinaryOp::Multiply, "RAROrer\\TypesCast\\Mul"}, {CpliBinaryOp::Plus, "RAROrer\\TypesCast\\AddSub"},
    {CpliBinaryOp::Minus, "RAROrer\\TypesCast\\AddSub"},
};

const char* PathOf(int code) {
    for (const Operation& operation : kOperations)
        if (operation.code == code) return operation.path;
    return "RAROrer\\TypesCast\\BinaryOp";
}

CpliArithmetic* MakeArithmetic(ResultKind kind, int p, int q) {
    switch (kind) {
    case ResultKind::kDecFixed: return CpliArithmetic::CpliDecFixed(unsigned(p), q);
    case ResultKind::kBinFixed: return CpliArithmetic::CpliBinFixed(unsigned(p), q);
    case ResultKind::kDecFloat: return CpliArithmetic::CpliDecFloat(unsigned(p));
    case ResultKind::kBinFloat: break;
    }
    return CpliArithmetic::CpliBinFloat(unsigned(p));
}

// A string or picture operand becomes arithmetic.
CpliExpr* BinaryOpOperands(CpliExpr* operand) {
    CpliType* type = operand ? GetExprType(operand) : nullptr;
    if (!type) return operand;
    if (IsCharType(type)) return ConvertExpr(operand, CpliArithmetic::CpliDecFixed(15, 0));
    if (IsBitType(type)) return ConvertExpr(operand, FixedBin31Type());
    if (IsNumericPicture(type)) {
        const int p = GetPrecision(type);
        CpliArithmetic* arithmetic = PictureArithmetic(NodeAs<CpliPicture>(type));
        return ConvertExpr(operand, arithmetic && arithmetic->fixed
                                        ? CpliArithmetic::CpliDecFixed(unsigned(p), GetScale(type))
                                        : CpliArithmetic::CpliDecFloat(unsigned(p)));
    }
    return operand;
}

struct Digits {
    int p;
    int q;
};

Digits DigitsOf(CType* type) { return {GetPrecision(type), GetScale(type)}; }
Digits AsBinaryFixed(Digits d) { return {DecimalToBinaryPrecision(d.p), DecimalToBinaryScale(d.q)}; }

}  // namespace

CpliArithmetic* ArithmeticResult(int operation, CType* left, CType* right) {
    const int mode = kArithmeticMode[GetConversionClass(left)][GetConversionClass(right)];
    const Digits l = DigitsOf(left), r = DigitsOf(right);
    // Floating results: the decimal side's digits counted in binary digits
    // where the other side is binary.
    const int floatLeft = (mode == 5 || mode == 6) ? DecimalFloatToBinary(l.p) : l.p;
    const int floatRight = (mode == 7 || mode == 8) ? DecimalFloatToBinary(r.p) : r.p;
    const int floatPrecision = std::max(floatLeft, floatRight);
    if (operation == CpliBinaryOp::Pow)
        return MakeArithmetic(mode == 1 || mode == 3 ? ResultKind::kDecFloat : ResultKind::kBinFloat,
                              floatPrecision, 0);
    const ResultKind kind = kModeResult[mode];
    if (kind == ResultKind::kDecFloat || kind == ResultKind::kBinFloat) return MakeArithmetic(kind, floatPrecision, 0);
    // Fixed results: the decimal side converted to binary where the other
    // side is binary.
    const Digits a = mode == 5 ? AsBinaryFixed(l) : l;
    const Digits b = mode == 7 ? AsBinaryFixed(r) : r;
    int p = 0, q = 0;
    switch (operation) {
    case CpliBinaryOp::Multiply:
        p = a.p + b.p + 1;
        q = a.q + b.q;
        break;
    case CpliBinaryOp::Divide:
        p = mode == 1 ? 15 : 31;
        q = p - a.p + a.q - b.q;
        break;
    default:  // Plus, Minus
        q = std::max(a.q, b.q);
        p = std::max(a.p - a.q, b.p - b.q) + q + 1;
        break;
    }
    return MakeArithmetic(kind, p, q);
}

void TypesCastArithmetic(CpliBinaryOp* op) {
    if (!IsComputationalType(GetExprType(op->GetLeft())) || !IsComputationalType(GetExprType(op->GetRight())))
        ErrorTable->Error(op, msgNonComputationalArithmetic);
    op->Left.Set(BinaryOpOperands(op->GetLeft()));
    op->Right.Set(BinaryOpOperands(op->GetRight()));
    CpliExpr* left = op->GetLeft();
    CpliExpr* right = op->GetRight();
    CpliType* leftType = GetExprType(left);
    CpliType* rightType = GetExprType(right);
    const char* path = PathOf(op->Operation);
    const auto invalid = CpliErrorType::invalid_type_in_arithmetic_operation;
    CType* result = nullptr;
    if (!IsArithmeticType(leftType)) result = MakeErrorType(path, invalid, left);
    else if (!IsArithmeticType(rightType)) result = MakeErrorType(path, invalid, right);
    else result = ArithmeticResult(op->Operation, leftType, rightType);
    SetExprType(op, result);
    CpliType* type = GetExprType(op);
    if (CompareTypeClasses(type, leftType, false)) op->Left.Set(ConvertExpr(left, type));
    if (CompareTypeClasses(type, rightType, false)) op->Right.Set(ConvertExpr(right, type));
}
