// The irregular arithmetic builtins: precision and scale from constant
// arguments (ADD, DIVIDE, MULTIPLY, BINARY, DECIMAL, FIXED, FLOAT,
// PRECISION), results merged over several operands (ATAN, ATAND, COMPLEX,
// MAX, MIN, MOD, REM) and ROUND.
#include "RAROrer/TypesCast/BuiltinsFrame.h"

#include "RAROrer/TypesCast/Type.h"

#include <algorithm>

namespace {

constexpr int msgNotComputational = 5019;
constexpr int msgPrecisionNotConstant = 5020;
constexpr int msgNotReal = 5024;
constexpr int msgNotArithmetic = 5029;
constexpr int msgDecimalPrecisionRange = 5032;
constexpr int msgBinaryPrecisionRange = 5033;
constexpr int msgScaleNotConstant = 5055;
constexpr int msgFixedPrecisionAbove = 5058;
constexpr int msgFloatPrecisionAbove = 5059;

// The value of a constant argument, truncated; else `message` on the call
// and a rejection that holds `holder`.
int RequiredConstant(BuiltinRun& run, int i, int message, int holder) {
    double value = 0;
    if (!run.Constant(i, value)) run.Reject(run.call, message, run.Argument(holder));
    return Truncated(value);
}

// The arithmetic view of argument i's operand type (nothing written back),
// else `message` on it and a rejection.
CpliArithmetic* OperandView(BuiltinRun& run, int i, bool otherComputational, int message) {
    CpliArithmetic* view = ArithmeticView(run.OperandType(i), otherComputational);
    if (!view) run.Reject(i, message);
    return view;
}

// The result copied from the first operand's view, merged with the second's.
CpliArithmetic* MergedOfTwo(CpliArithmetic* first, CpliArithmetic* second) {
    CpliArithmetic* result = CopyArithmetic(first);
    MergeBaseAndScale(result, second);
    return result;
}

// Argument i written back as the result unless its type already is it.
void ConvertUnlessEqual(BuiltinRun& run, int i, CType* type, CpliArithmetic* result) {
    if (!type->IsEqualTo(result)) run.ConvertOriginal(i, result);
}

// ADD, DIVIDE and MULTIPLY: the precision and scale are given; the base and
// scale kind come from the operands. ADD compares an argument's own type in
// the second pass (an array argument is always converted), the others its
// operand type.
void AddOrDivide(BuiltinRun& run, bool byOperandType) {
    const int precision = RequiredConstant(run, 3, msgPrecisionNotConstant, 3);
    int scale = 0;
    if (run.count == 4) {
        scale = RequiredConstant(run, 4, msgScaleNotConstant, 4);
        run.Store(run.rule.variant);
    }
    CpliArithmetic* x = OperandView(run, 1, true, msgNotArithmetic);
    CpliArithmetic* result = MergedOfTwo(x, OperandView(run, 2, true, msgNotArithmetic));
    result->precision = precision;
    result->scale = unsigned(scale);
    for (int i = 1; i <= 2; ++i) {
        CType* type = byOperandType ? run.OperandType(i) : run.TypeOf(i);
        if (IsNumericPicture(type)) {
            type = PictureArithmetic(NodeAs<CpliPicture>(type));
            run.Convert(i, type);
        }
        ConvertUnlessEqual(run, i, type, result);
    }
    SetExprType(run.call, result);
}

void AtanOrAtand(BuiltinRun& run, bool atand) {
    CpliArithmetic* t1 = run.ArithmeticOperand(1);
    if (atand) run.RequireReal(1, t1);
    CpliArithmetic* result = CopyArithmetic(t1);
    result->fixed = false;
    if (run.count == 2) {
        CpliArithmetic* t2 = run.ArithmeticOperand(2);
        run.Store(run.rule.variant);
        if (!atand) run.RequireReal(1, t1);
        run.RequireReal(2, t2);
        result->real = true;
        if (t2->decimal != t1->decimal) result->decimal = false;
        result->precision = t2->precision;
    }
    result->precision = std::max(t1->precision, result->precision);
    SetExprType(run.call, result);
}

// BINARY and DECIMAL: the base is the builtin's, the rest from the operand
// and the optional precision and scale.
struct BaseConversion {
    bool decimal;
    int fixedLimit;
    int floatLimit;
};

// Argument 1's arithmetic type: a numeric picture or another computational
// type is written back as it; anything else is rejected with 5019.
CpliArithmetic* ComputationalOperand(BuiltinRun& run) {
    CType* type = run.OperandType(1);
    CpliArithmetic* t = ArithmeticView(type, true);
    if (!t) run.Reject(1, msgNotComputational);
    if (t != type) run.Convert(1, t);
    return t;
}

void ToBase(BuiltinRun& run, const BaseConversion& base) {
    CpliArithmetic* t = ComputationalOperand(run);
    int precision = t->decimal ? 5 : 15;
    int scale = 0;
    if (run.count >= 2) {
        run.Store(run.rule.variant);
        precision = RequiredConstant(run, 2, msgPrecisionNotConstant, 1);
        const int limit = t->fixed ? base.fixedLimit : base.floatLimit;
        if (precision < 0 || precision > limit)
            run.Warning(run.call, t->fixed ? msgFixedPrecisionAbove : msgFloatPrecisionAbove);
    }
    if (run.count == 3) {
        run.Store(run.rule.variant3);
        scale = RequiredConstant(run, 3, msgScaleNotConstant, 1);
    }
    auto* result = new CpliArithmetic();
    result->real = t->real;
    result->fixed = t->fixed;
    result->decimal = base.decimal;
    result->precision = precision;
    result->scale = unsigned(scale);
    SetExprType(run.call, result);
}

// FIXED and FLOAT: the scale kind is the builtin's, base and mode the
// operand's; the precision defaults by base and is range-checked.
void ToScale(BuiltinRun& run, bool fixed) {
    CpliArithmetic* t = ComputationalOperand(run);
    int precision = fixed ? (t->decimal ? 5 : 15) : (t->decimal ? 6 : 21);
    int scale = 0;
    if (run.count >= 2) {
        run.Store(run.rule.variant);
        precision = RequiredConstant(run, 2, msgPrecisionNotConstant, 1);
        const int limit = t->decimal ? (fixed ? 15 : 53) : (fixed ? 31 : 109);
        if (precision < 0 || precision > limit)
            run.Warning(run.call, t->decimal ? msgDecimalPrecisionRange : msgBinaryPrecisionRange);
    }
    if (fixed && run.count == 3) {
        run.Store(run.rule.variant3);
        scale = RequiredConstant(run, 3, msgScaleNotConstant, 1);
    }
    auto* result = new CpliArithmetic();
    result->real = t->real;
    result->decimal = t->decimal;
    result->fixed = fixed;
    result->precision = precision;
    if (fixed) result->scale = unsigned(scale);
    SetExprType(run.call, result);
}

// MOD and REM: both operands REAL; base and scale merged; the larger
// precision and scale; each operand converted unless it already is the result.
void Remainder(BuiltinRun& run, bool otherComputational, int kindMessage) {
    CpliArithmetic* x1 = OperandView(run, 1, otherComputational, kindMessage);
    CpliArithmetic* x2 = OperandView(run, 2, otherComputational, kindMessage);
    if (!x1->real) run.Reject(1, msgNotReal);
    if (!x2->real) run.Reject(2, msgNotReal);
    CpliArithmetic* result = MergedOfTwo(x1, x2);
    result->precision = std::max(GetPrecision(x1), GetPrecision(x2));
    result->scale = unsigned(std::max(GetScale(x1), GetScale(x2)));
    ConvertUnlessEqual(run, 1, x1, result);
    ConvertUnlessEqual(run, 2, x2, result);
    SetExprType(run.call, result);
}

}  // namespace

namespace builtin_steps {

void Add(BuiltinRun& run) { AddOrDivide(run, false); }
void Divide(BuiltinRun& run) { AddOrDivide(run, true); }
// MULTIPLY follows DIVIDE step for step.
void Multiply(BuiltinRun& run) { AddOrDivide(run, true); }
void Atan(BuiltinRun& run) { AtanOrAtand(run, false); }
void Atand(BuiltinRun& run) { AtanOrAtand(run, true); }
void Binary(BuiltinRun& run) { ToBase(run, {false, 31, 109}); }
void Decimal(BuiltinRun& run) { ToBase(run, {true, 15, 33}); }
void Fixed(BuiltinRun& run) { ToScale(run, true); }
void Float(BuiltinRun& run) { ToScale(run, false); }
void Mod(BuiltinRun& run) { Remainder(run, true, msgNotComputational); }
void Rem(BuiltinRun& run) { Remainder(run, false, msgNotArithmetic); }

void Complex(BuiltinRun& run) {
    CpliArithmetic* t1 = run.ArithmeticOperand(1);
    CpliArithmetic* t2 = run.ArithmeticOperand(2);
    CpliArithmetic* result = MergedOfTwo(t1, t2);
    const int q1 = int(t1->scale), q2 = int(t2->scale);
    if (result->fixed) {
        const int integerDigits = std::max(t1->precision - q1, t2->precision - q2);
        result->precision = std::min(FixedMaximum(result), integerDigits + std::max(q1, q2));
        result->scale = unsigned(std::max(q1, q2));
    } else {
        result->precision = std::max(t1->precision, t2->precision);
    }
    ConvertUnlessEqual(run, 1, t1, result);
    ConvertUnlessEqual(run, 2, t2, result);
    SetExprType(run.call, result);
}

void MaxMin(BuiltinRun& run) {
    CpliArithmetic* result = nullptr;
    for (int i = 1; i <= run.count; ++i) {
        CpliArithmetic* x = OperandView(run, i, false, msgNotArithmetic);
        if (!result) result = CopyArithmetic(x);
        else MergeBaseAndScale(result, x);
    }
    if (!result) result = new CpliArithmetic();
    int digits = 0, scale = 0;
    for (int i = 1; i <= run.count; ++i) {
        CpliArithmetic* x = ArithmeticView(run.OperandType(i), false);
        if (result->fixed) {
            digits = std::max(digits, x->precision - int(x->scale));
            scale = std::max(scale, int(x->scale));
        } else {
            digits = std::max(digits, x->precision);
        }
        result->precision = digits;
        result->scale = unsigned(scale);
    }
    for (int i = 1; i <= run.count; ++i)
        ConvertUnlessEqual(run, i, ArithmeticView(run.OperandType(i), false), result);
    SetExprType(run.call, result);
}

void Precision(BuiltinRun& run) {
    auto* t = NodeIf<CpliArithmetic>(run.TypeOf(1));
    if (!t) run.Reject(run.call, msgNotArithmetic, run.Argument(1));
    const int precision = RequiredConstant(run, 2, msgPrecisionNotConstant, 2);
    int scale = 0;
    if (run.count == 3) {
        scale = RequiredConstant(run, 3, msgScaleNotConstant, 3);
        run.Store(run.rule.variant);
    }
    CpliArithmetic* result = CopyArithmetic(t);
    result->precision = precision;
    result->scale = unsigned(scale);
    SetExprType(run.call, result);
}

void Round(BuiltinRun& run) {
    for (int i = 1; i <= 2; ++i)
        if (!IsComputationalType(run.OperandType(i))) run.Reject(i, msgNotComputational);
    CpliArithmetic* x1 = run.ArithmeticOperand(1);
    run.ArithmeticOperand(2);
    SetExprType(run.call, x1);
}

}  // namespace builtin_steps
