// The irregular builtins over strings, bounds, lengths and events: ALL, BIT,
// BOOL, CHARACTER, DIMENSION, HBOUND, LBOUND, HIGH, LOW, INDEX, LENGTH,
// REPEAT, STATUS, STRING, SUBSTR, TRANSLATE, VERIFY, and the rule of a name
// that is no builtin.
#include "RAROrer/TypesCast/BuiltinsFrame.h"

#include "RAROrer/TypesCast/Type.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/NodeCopier.h"

namespace {

constexpr int msgNotComputational = 5019;
constexpr int msgNegativeCharacterLength = 5027;
constexpr int msgDimensionBelowOne = 5028;
constexpr int msgNotFixedBin15 = 5041;
constexpr int msgNotString = 5042;
constexpr int msgBitAndCharacter = 5043;
constexpr int msgTranslateTable = 5044;
constexpr int msgGraphicMixed = 5045;
constexpr int msgRepeatOperand = 5054;
constexpr int msgNegativeBitLength = 5060;
constexpr int msgLengthUnknown = 5098;
constexpr int msgSubstrOperand = 5035;

// The bits a type contributes to a BIT conversion; -1 for a string of
// unknown length.
int BitLength(CType* type) {
    if (auto* a = NodeIf<CpliArithmetic>(type)) {
        const int p = a->precision;
        if (p <= 0) return 0;
        if (a->fixed) return a->decimal ? (p + 1) / 2 : (p <= 15 ? 16 : 32);
        if (a->decimal) return p <= 6 ? 32 : p <= 16 ? 64 : 128;
        return p <= 21 ? 32 : p <= 53 ? 64 : 128;
    }
    if (auto* s = NodeIf<CpliString>(type)) {
        int n = 0;
        if (!GetIntTag(s, n)) return -1;
        switch (s->kind) {
            case CpliString::BIT: return n;
            case CpliString::CHAR: return 8 * n;
            case CpliString::GRAPHIC: return 16 * n;
            default: return 0;
        }
    }
    if (auto* structure = NodeIf<CpliStructure>(type)) {
        int sum = 0;
        if (structure->Fields)
            for (TypeRefPEntry* e = structure->Fields->First(); e; e = e->next)
                if (CType* member = e->GetItem().Get()) sum += BitLength(GetElementType(member));
        return sum;
    }
    return 0;
}

// A cast the rule makes itself, not through ConvertExpr: made whenever the
// rule says, typed, with the walk's mark left clear.
CpliCast* OwnCast(CpliExpr* source, CType* target) {
    auto* cast = new CpliCast(source);
    SetExprType(cast, target);
    return cast;
}

// Argument i's unstripped type must be computational, else 5019 on `on`
// and a rejection of the argument.
CpliType* ComputationalType(BuiltinRun& run, int i, CNode* on) {
    CpliType* type = run.TypeOf(i);
    if (!IsComputationalType(type)) run.Reject(on, msgNotComputational, run.Argument(i));
    return type;
}

// The third argument of INDEX and VERIFY (IBM_VISUAL_AGE_20): converted to
// FIXED BINARY(15,0) when it differs, 5041 when it cannot be.
void PositionArgument(BuiltinRun& run, int i) {
    CpliType* type = run.TypeOf(i);
    if (type->IsEqualTo(FixedBin15Type())) return;
    if (!IsConvertible(type, FixedBin15Type())) run.Reject(i, msgNotFixedBin15);
    run.Convert(i, FixedBin15Type());
}

// The string type two operands are compared in: BIT when either is a BIT
// string or binary, else CHARACTER when either is a CHARACTER string or
// decimal; GRAPHIC when `graphicWins` and either is GRAPHIC. Without any of
// these, a string of the first string operand's kind (CHARACTER when
// neither is a string), all of unknown length.
CpliString* ComparisonString(CType* t1, CType* t2, bool graphicWins) {
    auto either = [&](bool (*test)(CType*)) { return test(t1) || test(t2); };
    CpliString* target = nullptr;
    if (either(IsCharType) || either(IsDecimalType)) target = CpliString::CpliChar(GetTypeTable());
    if (either(IsBitType) || either(IsBinaryType)) target = CpliString::CpliBit(GetTypeTable());
    if (graphicWins && either(IsGraphicType)) target = CpliString::CpliGraph(GetTypeTable());
    if (target) return target;
    auto* kindOf = NodeIf<CpliString>(t1) ? NodeIf<CpliString>(t1) : NodeIf<CpliString>(t2);
    target = CpliString::CpliChar(GetTypeTable());
    if (kindOf) target->kind = kindOf->kind;
    return target;
}

// HBOUND and LBOUND: a second argument is the dimension number. The array
// may be of any type (pointers, entries, labels): only the number must be
// computational.
void Bound(BuiltinRun& run, bool rejectNonComputational) {
    if (run.count == 2 && !IsComputationalType(run.TypeOf(2))) {
        if (rejectNonComputational) run.Reject(2, msgNotComputational);
        run.Warning(run.Argument(2), msgNotComputational);
    }
    if (run.count == 2) {
        if (!run.TypeOf(2)->IsEqualTo(FixedBin15Type())) run.Convert(2, FixedBin15Type());
        double value = 0;
        if (run.Constant(2, value) && value < 1.0) run.Warning(run.Original(2), msgDimensionBelowOne);
    }
    SetExprType(run.call, FixedBin15Type());
}

}  // namespace

namespace builtin_steps {

void All(BuiltinRun& run) {
    CType* t = run.OperandType(1);
    if (!IsStringType(t)) run.Reject(1, msgNotString);
    int length = 0;
    if (!GetIntTag(t, length)) run.Reject(1, msgLengthUnknown, false);
    SetExprType(run.call, CpliString::CpliBit(length, GetTypeTable()));
}

void Bit(BuiltinRun& run) {
    CpliString* result = CpliString::CpliBit(GetTypeTable());
    int length = 0;
    if (run.count == 2) {
        CpliType* type = run.TypeOf(2);
        if (!type->IsEqualTo(FixedBin15Type()) && IsConvertible(type, FixedBin15Type()))
            run.Convert(2, FixedBin15Type());
        double value = 0;
        if (run.Constant(2, value)) {
            length = Truncated(value);
            if (value < 0) run.Warning(run.call, msgNegativeBitLength, false);
        }
        run.Store(run.rule.variant);
    } else {
        length = BitLength(run.OperandType(1));
    }
    SetIntTag(result, length);
    SetExprType(run.call, result);
}

void Bool(BuiltinRun& run) {
    CpliString* bits = CpliString::CpliBit(GetTypeTable());
    CpliString* four = CpliString::CpliBit(4, GetTypeTable());
    for (int i = 1; i <= 2; ++i) {
        CpliType* type = run.TypeOf(i);
        if (!IsBitType(type) && IsConvertible(type, bits)) run.Convert(i, bits);
    }
    CpliType* type = run.TypeOf(3);
    if (!type->IsEqualTo(four) && IsConvertible(type, four)) run.Convert(3, four);
    SetExprType(run.call, bits);
}

void Character(BuiltinRun& run) {
    if (run.count == 1) return void(SetExprType(run.call, CpliString::CpliChar(GetTypeTable())));
    run.Store(run.rule.variant);
    ComputationalType(run, 1, run.Argument(1));
    CpliType* lengthType = ComputationalType(run, 2, run.Argument(2));
    if (!lengthType->IsEqualTo(FixedBin15Type()))
        SetBuiltinArgument(run.call, 2, OwnCast(run.Argument(2), FixedBin15Type()));
    double value = 0;
    if (!run.Constant(2, value)) return void(SetExprType(run.call, CpliString::CpliChar(GetTypeTable())));
    if (value < 0.0) run.Warning(run.Original(2), msgNegativeCharacterLength, false);
    SetExprType(run.call, CpliString::CpliChar(Truncated(value), GetTypeTable()));
}

// With one argument the dimension number is 1: computational, FIXED
// BINARY(31,0) and not below 1, so nothing of it is checked. The array may
// be of any type.
void Dimension(BuiltinRun& run) {
    if (run.count == 2) {
        CpliType* type = ComputationalType(run, 2, run.Argument(2));
        if (!type->IsEqualTo(FixedBin31Type())) run.Convert(2, FixedBin31Type());
        double value = 0;
        if (run.Constant(2, value) && value < 1.0) run.Warning(run.Original(2), msgDimensionBelowOne);
    }
    SetExprType(run.call, FixedBin31Type());
}

void HBound(BuiltinRun& run) { Bound(run, false); }
void LBound(BuiltinRun& run) { Bound(run, true); }

void HighLow(BuiltinRun& run) {
    CpliType* type = ComputationalType(run, 1, run.call);
    if (CompareTypeClasses(FixedBin15Type(), type, false)) {
        if (!IsConvertible(type, FixedBin15Type())) run.Reject(1, msgNotFixedBin15);
        run.Convert(1, FixedBin15Type());
    }
    double value = 0;
    if (run.Constant(1, value)) SetExprType(run.call, CpliString::CpliChar(Truncated(value), GetTypeTable()));
    else SetExprType(run.call, CpliString::CpliChar(GetTypeTable()));
}

void Index(BuiltinRun& run) {
    if (run.dialect == BuiltinDialect::VisualAge20 && run.count == 3) PositionArgument(run, 3);
    CpliType* t1 = run.TypeOf(1);
    CpliType* t2 = run.TypeOf(2);
    if (IsGraphicType(t1) != IsGraphicType(t2)) run.Warning(run.call, msgGraphicMixed, false);
    CpliString* target = ComparisonString(t1, t2, false);
    for (int i = 1; i <= 2; ++i) {
        CpliType* type = i == 1 ? t1 : t2;
        if (!CompareTypeClasses(type, target, false)) continue;
        if (!IsConvertible(type, target)) run.Reject(i, msgNotString);
        run.Convert(i, target);
    }
    SetExprType(run.call, FixedBin15Type());
}

void Length(BuiltinRun& run) {
    CpliType* type = ComputationalType(run, 1, run.call);
    CpliString* target = CpliString::CpliChar(GetTypeTable());
    if (!type->IsEqualTo(target)) {
        if (IsBinaryType(type)) target = CpliString::CpliBit(GetTypeTable());
        SetBuiltinArgument(run.call, 1, OwnCast(run.Argument(1), target));
    }
    SetExprType(run.call, FixedBin15Type());
}

void NotBuiltin(BuiltinRun& run) {
    SetExprType(run.call, new CpliErrorType(BuiltinUnitPath(run.rule), CpliErrorType::unsupported_builtin, run.call));
}

void Repeat(BuiltinRun& run) {
    CpliType* t1 = ComputationalType(run, 1, run.Argument(1));
    CpliType* t2 = ComputationalType(run, 2, run.Argument(2));
    CType* first = t1;
    if (IsNumericPicture(t1)) {
        first = PictureArithmetic(NodeAs<CpliPicture>(t1));
        run.Convert(1, first);
    }
    CpliString* target = nullptr;
    if (IsBitType(first) || IsBinaryType(first)) target = CpliString::CpliBit(GetTypeTable());
    else if (IsCharType(first) || IsDecimalType(first)) target = CpliString::CpliChar(GetTypeTable());
    else run.Reject(1, msgRepeatOperand, false);
    if (!first->IsEqualTo(target)) run.ConvertOriginal(1, target);
    if (!t2->IsEqualTo(FixedBin15Type())) run.Convert(2, FixedBin15Type());
    SetExprType(run.call, target);
}

void Status(BuiltinRun& run) {
    RunClassChecks(run);
    if (run.count == 1) run.Store(run.rule.variant);
    SetExprType(run.call, FixedBin15Type());
}

void StringOf(BuiltinRun& run) {
    CpliType* type = ComputationalType(run, 1, run.call);
    bool bit = false, character = false;
    GetTypeClass(type, bit, character);
    if (bit && character) run.Warning(run.call, msgBitAndCharacter, false);
    SetExprType(run.call, bit ? CpliString::CpliBit(GetTypeTable()) : CpliString::CpliChar(GetTypeTable()));
}

void Substr(BuiltinRun& run) {
    CpliType* type = run.TypeOf(1);
    if (!IsStringType(type)) {
        // The default string: CHARACTER of unknown length.
        CpliString* string = CpliString::CpliChar(GetTypeTable());
        if (!IsConvertible(type, string)) run.Warning(run.call, msgSubstrOperand, false);
        run.Convert(1, string);
    }
    for (int i = 2; i <= run.count; ++i) {
        CpliType* position = run.TypeOf(i);
        if (IsNumericPicture(position)) run.Convert(i, PictureArithmetic(NodeAs<CpliPicture>(position)));
        else if (!IsArithmeticType(position)) run.Convert(i, FixedBin31Type());
    }
    NodeCopier copier;
    auto* result = NodeIf<CpliString>(copier.Copy(run.TypeOf(1), true, nullptr, nullptr));
    if (!result) return void(SetExprType(run.call, CpliString::CpliVarChar(GetTypeTable())));
    result->varying = CpliString::VARYING;
    SetExprType(run.call, result);
}

// The conversion target and the result are separate nodes: the target is
// registered with the casts before the result's length is known, and an
// interned type must not change afterwards.
void Translate(BuiltinRun& run) {
    ComputationalType(run, 1, run.Argument(1));
    ComputationalType(run, 2, run.Argument(2));
    CpliString* target = CpliString::CpliChar(GetTypeTable());
    for (int i = 1; i <= 2; ++i)
        if (!IsCharType(run.TypeOf(i))) run.Convert(i, target);
    if (run.count == 3) {
        run.Store(run.rule.variant);
        CpliType* table = run.TypeOf(3);
        if (!IsComputationalType(table)) run.Warning(run.Argument(3), msgNotComputational);
        if (!IsCharType(table)) {
            if (!IsConvertible(table, target)) run.Reject(3, msgTranslateTable, false);
            run.Convert(3, target);
        }
    }
    int length = 0;
    CpliType* first = run.TypeOf(1);
    if (!NodeIf<CpliString>(first) || !GetIntTag(first, length)) return void(SetExprType(run.call, target));
    CpliString* result = CpliString::CpliChar(GetTypeTable());
    SetIntTag(result, length);
    SetExprType(run.call, result);
}

void Verify(BuiltinRun& run) {
    if (run.dialect == BuiltinDialect::VisualAge20 && run.count == 3) PositionArgument(run, 3);
    CType* t1 = ComputationalType(run, 1, run.Argument(1));
    CType* t2 = ComputationalType(run, 2, run.Argument(2));
    if (IsNumericPicture(t1)) t1 = PictureArithmetic(NodeAs<CpliPicture>(t1));
    if (IsNumericPicture(t2)) t2 = PictureArithmetic(NodeAs<CpliPicture>(t2));
    CpliString* target = ComparisonString(t1, t2, true);
    if (CompareTypeClasses(t1, target, false)) run.Convert(1, target);
    if (CompareTypeClasses(t2, target, false)) run.Convert(2, target);
    SetExprType(run.call, FixedBin15Type());
}

}  // namespace builtin_steps
