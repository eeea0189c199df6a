// Typing of binary operators: entry operands called, error operands handed
// on, and the rules of concatenation, the bit operations and comparisons
// (the arithmetic operators are in Arithmetic.cpp).
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Derives the type of a binary operator from its two operands and puts conversions over the
// operands where the operator needs them. TypesCastBinaryOp drives the work: the operands are
// typed first, entries become calls, an operand of error type ends the typing, and a switch then
// picks the routine for the operator. The routines shown here write conversions back through
// op->Left and op->Right and store a result type even after a message, so an enclosing expression
// can still be typed. Bit lengths are computed recursively, and their messages find the operator
// through the file-wide bitOperator, which has to be set beforehand.
const char kBinaryOpPath[] = "RAROrer\\TypesCast\\BinaryOp";

// Gives the condition back so that the caller can take its own way out. With DoDebug() on, no
// assertion is raised, so the code after a failed test must cope with the bad value itself.
bool Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kBinaryOpPath, line);
    return condition;
}

CpliType* TypeOf(CpliExpr* expression) { return expression ? GetExprType(expression) : nullptr; }

bool HasEntryType(CpliExpr* expression) {
    CpliType* type = TypeOf(expression);
    return type && IsEntryType(type);
}

// ---- Entry operands

void CallEntryOperands(CpliBinaryOp* op) {
    // Both flags are taken before the loop rewrites an operand, because the test for = and ^=
    // needs the two types as they were.
    const bool leftEntry = HasEntryType(op->GetLeft());
    const bool rightEntry = HasEntryType(op->GetRight());
    // Entries compared by = or ^= are compared as values.
    if (leftEntry && rightEntry && (op->Operation == CpliBinaryOp::Equal || op->Operation == CpliBinaryOp::NotEqual))
        return;
    // The loop runs over the slots, not the expressions, since the call has to take the operand's
    // place in the tree.
    for (NodeRef* operand : {&op->Left, &op->Right}) {
        const bool entry = operand == &op->Left ? leftEntry : rightEntry;
        // An operand that is already a call is left alone even if it yields an entry, so a
        // returned entry is not called in its turn.
        if (entry && !NodeIf<CpliCall>(operand->Get()))
            CallReferenceInPlace(operand, msgOperandEntryCalled, kBinaryOpPath, CpliErrorType::null_type_in_comparison);
    }
}

// ---- Bit operations

// Where a message about a type stands: the type's own range, or, for a type
// made without one, the operator being typed.
CNode* bitOperator = nullptr;

void TypeMessage(CType* type, int message) {
    // With no operator in force the message stays on the type, even one without a range, so Error
    // gets a node in either case.
    const bool placed = !(type->NodeStart() == FileCoordinate()) || !bitOperator;
    ErrorTable->Error(placed ? static_cast<CNode*>(type) : bitOperator, message);
}

// Storage size by precision: 15 gives 16 bits, 16 to 31 give 32. From 32 on a message is issued
// and 32 is still returned, so the caller goes on with a usable length.
int FixedBinaryBits(CType* type, int p) {
    if (p <= 15) return 16;
    if (p >= 32) TypeMessage(type, msgBinaryPrecisionTooLarge);
    return 32;
}

// Precision 6 gives 32 bits, 16 gives 64, and 17 to 33 give 128. From 34 on the result is also
// 128, after a message.
int FloatDecimalBits(CType* type, int p) {
    if (p <= 6) return 32;
    if (p <= 16) return 64;
    if (p >= 34) TypeMessage(type, msgFloatDecimalPrecisionTooLarge);
    return 128;
}

// The binary counterpart, with limits 21, 53 and 109: precision 53 gives 64 bits, 54 gives 128,
// and 110 gives a message and 128.
int FloatBinaryBits(CType* type, int p) {
    if (p <= 21) return 32;
    if (p <= 53) return 64;
    if (p >= 110) TypeMessage(type, msgFloatBinaryPrecisionTooLarge);
    return 128;
}

// A precision of zero or less is asserted and counts as 0 bits. The result must not be -1, which
// callers of BitLengthOf read as a length not known.
int ArithmeticBits(CpliArithmetic* arithmetic) {
    const int p = arithmetic->precision;
    if (!Require(p > 0, 200)) return 0;
    if (arithmetic->fixed) return arithmetic->decimal ? (p + 1) / 2 : FixedBinaryBits(arithmetic, p);
    return arithmetic->decimal ? FloatDecimalBits(arithmetic, p) : FloatBinaryBits(arithmetic, p);
}

// Sets bitOperator for the life of one bit operation. The destructor puts the former value back,
// so early returns are covered and a nested operation hands control back to the outer operator.
// Copying is deleted because a second destructor would restore the value again.
class BitOperatorScope {
public:
    explicit BitOperatorScope(CNode* op) : saved_(bitOperator) { bitOperator = op; }
    ~BitOperatorScope() { bitOperator = saved_; }
    BitOperatorScope(const BitOperatorScope&) = delete;
    BitOperatorScope& operator=(const BitOperatorScope&) = delete;

private:
    CNode* saved_;
};

// Returns -1 when the string has no integer length to read, which is different from a length of 0.
// CHAR of length 3 gives 8 * 3 = 24 bits, BIT of length 12 gives 12.
int StringBits(CpliString* string) {
    // Indexed by the string's kind, so the entries must keep the order of that enumeration.
    static const int kBitsPerUnit[] = {8, 1, 16, 0};  // CHAR, BIT, GRAPHIC, WCHAR
    // Tested before the length is read, so a WCHAR string of unknown length gives 0 and not -1.
    if (string->kind == CpliString::WCHAR) return 0;
    int length = 0;
    if (!GetIntTag(string, length)) return -1;
    return kBitsPerUnit[string->kind] * length;
}

// Brings both operands to a bit string of the longer length. With BIT(8) on the left and FIXED
// BINARY(15) on the right, a is 8, b is 16 and m is 16: the left is converted because it is
// shorter, the right because it is not a bit string.
void BitOperation(CpliBinaryOp* op) {
    CType* left = GetElementType(TypeOf(op->GetLeft()));
    CType* right = GetElementType(TypeOf(op->GetRight()));
    if (!IsComputationalType(left) || !IsComputationalType(right)) {
        ErrorTable->Error(op, msgNonComputationalBitOperand);
        SetExprType(op, CpliString::CpliBit(GetTypeTable()));
        return;
    }
    // Has to stand before the two BitLengthOf calls, since their precision messages look up the
    // operator.
    BitOperatorScope place(op);
    const int a = BitLengthOf(left), b = BitLengthOf(right);
    // A length known only at run time: the operands stay as they are, DynamicCast marks the
    // operator and the result is a bit string without a length. Testing here also keeps -1 out of
    // the maximum below.
    if (a == -1 || b == -1) {
        op->DynamicCast = true;
        SetExprType(op, CpliString::CpliBit(GetTypeTable()));
        return;
    }
    const int m = std::max(a, b);
    CpliString* result = CpliString::CpliBit(m, GetTypeTable());
    if (!(IsBitType(left) && a == m)) ConvertInPlace(&op->Left, result);
    if (!(IsBitType(right) && b == m)) ConvertInPlace(&op->Right, result);
    SetExprType(op, result);
}

// ---- Concatenation

// The element type of an operand, a numeric picture taken as its arithmetic
// type.
CType* ConcatType(CpliExpr* operand) {
    CType* type = GetElementType(TypeOf(operand));
    // This changes the view alone. The operand keeps its picture type until a step of
    // Concatenation converts it.
    if (IsNumericPicture(type)) return PictureArithmetic(NodeAs<CpliPicture>(type));
    return type;
}

// One rule of concatenation. If applies accepts either operand, target makes the result type, and
// an operand that holds does not accept is converted to it.
struct ConcatStep {
    bool (*applies)(CType* type);
    bool (*holds)(CType* type);  // the operand needs no conversion
    CpliString* (*target)(CTypeTable* table);
    int message;
};

bool GraphicApplies(CType* t) { return IsGraphicType(t); }
// Decimal numbers count as character data here and binary numbers as bit data in BitApplies. They
// satisfy applies but not holds, so they start a step and are themselves converted by it.
bool CharacterApplies(CType* t) {
    return IsCharType(t) || (IsArithmeticType(t) && IsDecimalType(t)) || IsCharPicture(t);
}
bool BitApplies(CType* t) { return IsBitType(t) || (IsArithmeticType(t) && IsBinaryType(t)); }

// The order ranks the string kinds: graphic, then character, then bit. For CHAR with BIT the
// character row converts the bit operand, and the bit row then finds no bit operand left. With the
// last two rows exchanged, the character operand would be converted to bits.
const ConcatStep kConcatSteps[] = {
    {GraphicApplies, IsGraphicType, [](CTypeTable* t) { return CpliString::CpliGraph(t); }, msgConcatNotGraphic},
    {CharacterApplies, IsCharType, [](CTypeTable* t) { return CpliString::CpliChar(t); }, msgConcatNotCharacter},
    {BitApplies, IsBitType, [](CTypeTable* t) { return CpliString::CpliBit(t); }, msgConcatNotBit},
};

void Concatenation(CpliBinaryOp* op) {
    NodeRef* operands[] = {&op->Left, &op->Right};
    bool computational[2];
    for (int i = 0; i < 2; ++i)
        computational[i] = IsComputationalType(ConcatType(NodeAs<CpliExpr>(operands[i]->Get())));
    // One message for an operand of no string or arithmetic type: it is not
    // converted by the steps below.
    if (!computational[0] || !computational[1]) ErrorTable->Error(op, msgNonComputationalConcat);
    CpliString* result = nullptr;
    for (const ConcatStep& step : kConcatSteps) {
        CType* types[2];
        // Read afresh for each step, because the step before may have converted an operand. One
        // that could not be converted keeps its type, so a later row can still apply and replace
        // the result.
        for (int i = 0; i < 2; ++i) types[i] = ConcatType(NodeAs<CpliExpr>(operands[i]->Get()));
        if (!step.applies(types[0]) && !step.applies(types[1])) continue;
        result = step.target(GetTypeTable());
        for (int i = 0; i < 2; ++i) {
            if (!computational[i] || step.holds(types[i])) continue;
            if (IsConvertible(types[i], result)) ConvertInPlace(operands[i], result);
            else ErrorTable->Error(op, step.message);
        }
    }
    // No row applied. The message is held back if an operand was already reported as not
    // computational, and a character type of unknown length stands in as the result.
    if (!result) {
        if (computational[0] && computational[1]) ErrorTable->Error(op, msgConcatNoStringType);
        result = CpliString::CpliChar(GetTypeTable());
    }
    SetExprType(op, result);
}

// ---- Comparison

using CastCodes = std::pair<int, int>;

// Rows: conversion class of the left operand; columns: of the right one.
constexpr CastCodes kComparisonCodes[8][8] = {
    {{1, 1}, {4, 1}, {5, 1}, {8, 1}, {1, 10}, {5, 11}, {1, 12}, {4, 13}},
    {{1, 4}, {1, 1}, {7, 6}, {7, 1}, {1, 4}, {7, 6}, {1, 13}, {1, 13}},
    {{1, 5}, {6, 7}, {1, 1}, {6, 1}, {1, 5}, {1, 11}, {1, 14}, {6, 9}},
    {{1, 8}, {1, 7}, {1, 6}, {1, 1}, {1, 8}, {1, 6}, {1, 15}, {1, 9}},
    {{10, 1}, {4, 1}, {5, 1}, {8, 1}, {10, 10}, {5, 11}, {10, 12}, {4, 13}},
    {{11, 5}, {6, 7}, {11, 1}, {6, 1}, {11, 5}, {11, 11}, {11, 14}, {6, 9}},
    {{12, 1}, {13, 1}, {14, 1}, {15, 1}, {12, 10}, {14, 11}, {2, 2}, {2, 2}},
    {{13, 4}, {13, 1}, {9, 6}, {9, 1}, {13, 4}, {9, 6}, {2, 2}, {3, 3}},
};

// The string type an operand compares as (a character picture as its string).
CType* ComparedString(CpliExpr* operand) {
    CType* type = GetElementType(TypeOf(operand));
    if (IsCharPicture(type)) return PictureString(NodeAs<CpliPicture>(type));
    return type;
}

// The string type both operands of a comparison are brought to. The longer length is used, so
// CHAR(3) with CHAR(5) gives CHAR(5) for either operand. If one is not a string or its length
// cannot be read, the result has no length.
CpliString* CommonString(CpliExpr* operand, CpliExpr* other, bool character) {
    int own = 0, others = 0;
    CType* a = ComparedString(operand);
    CType* b = ComparedString(other);
    const bool known = IsStringType(a) && IsStringType(b) && GetIntTag(a, own) && GetIntTag(b, others);
    CTypeTable* table = GetTypeTable();
    if (!known) return character ? CpliString::CpliChar(table) : CpliString::CpliBit(table);
    const int length = std::max(own, others);
    return character ? CpliString::CpliChar(length, table) : CpliString::CpliBit(length, table);
}

// Walks two structures side by side and appends one entry to fields for each member that is not a
// structure: a cast, or null where the types agree. Members that need no, some and no conversion
// give null, cast, null. On false the sequence may be partly filled and must not be used.
bool MatchStructureMembers(CpliStructure* left, CpliStructure* right, CSequence* fields) {
    if (!left->Fields || !right->Fields || left->Fields->Count() != right->Fields->Count()) return false;
    for (TypeRefPEntry *l = left->Fields->First(), *r = right->Fields->First(); l && r; l = l->next, r = r->next) {
        CType* lt = l->GetItem().Get();
        CType* rt = r->GetItem().Get();
        if (!lt || !rt) return false;
        auto* la = NodeIf<CpliArray>(lt);
        auto* ra = NodeIf<CpliArray>(rt);
        bool unknownBound = false;
        // An array matches only an array of the same dimensions; the negations turn the two
        // pointers into truth values for the comparison.
        if (!la != !ra || (la && !SameArrayDims(la, ra, unknownBound))) return false;
        CType* le = GetElementType(lt);
        CType* re = GetElementType(rt);
        auto* ls = NodeIf<CpliStructure>(le);
        auto* rs = NodeIf<CpliStructure>(re);
        if (!ls != !rs) return false;
        if (ls) {
            // Nested members go into the same sequence, so it lists the leaves depth first,
            // without marks for the nesting.
            if (!MatchStructureMembers(ls, rs, fields)) return false;
        } else if (CompareTypeClasses(re, le, false)) {
            // The cast stands over the right operand: its fields convert the
            // right members to the left members' types, as arrays do.
            if (!IsConvertible(re, le)) return false;
            auto* cast = new CpliFieldCast();
            cast->CastTo = RegisterType(le);
            fields->AddNext(cast);
        } else {
            // The null entry keeps the positions in step with the members; leaving it out would
            // shift later casts onto the wrong ones.
            fields->AddNext(nullptr);
        }
    }
    return true;
}

// The cast is built first because its sequence collects the field casts, but it becomes the right
// operand only when the members match.
void CompareStructures(CpliBinaryOp* op, CpliStructure* left, CpliStructure* right) {
    auto* cast = new CpliStructureCast(op->GetRight());
    cast->SetFields(new CSequence());
    if (MatchStructureMembers(left, right, cast->GetFields())) op->Right.Set(cast);
    else ErrorTable->Error(op, msgNotComparable);
}

void CompareComputational(CpliBinaryOp* op, CType* left, CType* right) {
    const bool leftGraphic = IsGraphicType(GetElementType(left));
    const bool rightGraphic = IsGraphicType(GetElementType(right));
    // Graphic data compares only with graphic data, and just for equality. These cases leave
    // before the class table is consulted, and no operand is converted.
    if (leftGraphic != rightGraphic) {
        ErrorTable->Error(op, msgGraphicComparedWithOther);
        return;
    }
    if (leftGraphic) {
        if (op->Operation != CpliBinaryOp::Equal && op->Operation != CpliBinaryOp::NotEqual)
            ErrorTable->Error(op, msgGraphicOrdering);
        return;
    }
    const int l = GetConversionClass(left), r = GetConversionClass(right);
    // A negative class would index outside the table, so the operands are left unconverted.
    if (!Require(l >= 0 && r >= 0, 300)) return;
    // Classes 0 and 1 give the codes 4 and 1: the left operand becomes fixed binary and the right
    // one stays as it is.
    const CastCodes codes = kComparisonCodes[l][r];
    // Both operands are held before either slot is written. Otherwise the second cast would
    // measure the left operand by its converted type.
    CpliExpr* leftOperand = op->GetLeft();
    CpliExpr* rightOperand = op->GetRight();
    op->Left.Set(ComparisonCast(codes.first, leftOperand, rightOperand));
    op->Right.Set(ComparisonCast(codes.second, rightOperand, leftOperand));
}

void Comparison(CpliBinaryOp* op) {
    CpliType* left = TypeOf(op->GetLeft());
    CpliType* right = TypeOf(op->GetRight());
    auto* leftArray = NodeIf<CpliArray>(left);
    auto* rightArray = NodeIf<CpliArray>(right);
    if (leftArray && rightArray) {
        CType* le = GetElementType(left);
        CType* re = GetElementType(right);
        bool unknownBound = false;
        // The right array is converted to the left element type even where the classes already
        // agree, so the right side has one form in later processing.
        if (SameArrayDims(leftArray, rightArray, unknownBound) &&
            (!CompareTypeClasses(le, re, false) || IsConvertible(le, re)))
            ConvertInPlace(&op->Right, le);
        else ErrorTable->Error(op, msgNotComparable);
    } else if (auto* leftStructure = NodeIf<CpliStructure>(left)) {
        // A structure on the left with a scalar on the right passes without message or conversion,
        // like the mirrored case below.
        if (auto* rightStructure = NodeIf<CpliStructure>(right)) CompareStructures(op, leftStructure, rightStructure);
    } else if (NodeIf<CpliStructure>(right)) {
        // A scalar compared with a structure is compared member by member.
    } else if (IsComputationalType(left) && IsComputationalType(right)) {
        CompareComputational(op, left, right);
    } else if (CompareTypeClasses(left, right, false)) {
        ErrorTable->Error(op, msgNotComparable);
    }
    SetExprType(op, CharOrBitType(1, false));
}

}  // namespace

// Expects an element type, not an array. -1 means that the length is not known, and 0 that the
// type contributes no bits.
int BitLengthOf(CType* type) {
    if (auto* arithmetic = NodeIf<CpliArithmetic>(type)) return ArithmeticBits(arithmetic);
    if (auto* string = NodeIf<CpliString>(type)) return StringBits(string);
    if (auto* structure = NodeIf<CpliStructure>(type)) {
        int bits = 0;
        for (TypeRefPEntry* e = structure->Fields ? structure->Fields->First() : nullptr; e; e = e->next) {
            CType* member = e->GetItem().Get();
            const int memberBits = member ? BitLengthOf(GetElementType(member)) : 0;
            // Leaves at once, since adding -1 to the sum would hide it: 16 and -1 would give a
            // plausible 15.
            if (memberBits == -1) return -1;
            bits += memberBits;
        }
        return bits;
    }
    // With length 0 the other operand decides: a picture combined with BIT(8) is converted to
    // BIT(8).
    if (NodeIf<CpliEntryType>(type) || NodeIf<CpliPicture>(type)) return 0;
    Require(false, 220);
    return 0;
}

// Turns a code of the comparison table into a conversion of operand. Codes 2 and 3 also look at
// other, for the common length; the arithmetic codes take the precision from operand or use a
// fixed one.
CpliExpr* ComparisonCast(int code, CpliExpr* operand, CpliExpr* other) {
    CType* s = GetElementType(TypeOf(operand));
    // Only the arithmetic codes read the digits; a string operand has none.
    const bool digits = s && (IsArithmeticType(s) || IsNumericPicture(s));
    const int p = digits ? GetPrecision(s) : -1;
    const int q = digits ? GetScale(s) : -1;
    CType* target = nullptr;
    switch (code) {
    case 1: return operand;
    case 2: target = CommonString(operand, other, true); break;
    case 3: target = CommonString(operand, other, false); break;
    case 4:
        target = CpliArithmetic::CpliBinFixed(unsigned(DecimalToBinaryPrecision(p)), DecimalToBinaryScale(q));
        break;
    case 5: target = CpliArithmetic::CpliDecFloat(unsigned(p)); break;
    // These two translate a decimal precision into a binary one, while code 7 below keeps p
    // because it is taken as binary already.
    case 6:
    case 8: target = CpliArithmetic::CpliBinFloat(unsigned(DecimalFloatToBinary(p))); break;
    case 7: target = CpliArithmetic::CpliBinFloat(unsigned(p)); break;
    case 9: target = CpliArithmetic::CpliBinFloat(31); break;
    case 10:
    case 11: target = CpliArithmetic::CpliDecFixed(unsigned(p), q); break;
    case 12: target = CpliArithmetic::CpliDecFixed(15, 0); break;
    case 13: target = FixedBin31Type(); break;
    case 14: target = CpliArithmetic::CpliDecFloat(15); break;
    case 15: target = CpliArithmetic::CpliBinFloat(50); break;
    case 16: target = CpliArithmetic::CpliDecFloat(10); break;
    default: Require(false, 240); return operand;
    }
    return ConvertExpr(operand, target);
}

void TypesCastBinaryOp(NodeRef* ref) {
    auto* op = NodeAs<CpliBinaryOp>(ref->Get());
    // Must come first: the tests that follow read the types this call stores on the operands.
    TypesCastList(op->FirstSon());
    // Precedes the error test because a call put in place of an entry brings a new type, which has
    // to be tested too.
    CallEntryOperands(op);
    for (CpliExpr* operand : {op->GetLeft(), op->GetRight()})
        if (IsErrorType(TypeOf(operand))) {
            // The left operand is looked at first, and the error type points at the faulty
            // operand, or at the operator if the operand is missing. No message is issued here.
            SetExprType(op, MakeErrorType(kBinaryOpPath, CpliErrorType::operation_with_operand_of_error_type,
                                          operand ? static_cast<CNode*>(operand) : op));
            return;
        }
    switch (op->Operation) {
    case CpliBinaryOp::Pow:
    case CpliBinaryOp::Divide:
    case CpliBinaryOp::Multiply:
    case CpliBinaryOp::Plus:
    case CpliBinaryOp::Minus: TypesCastArithmetic(op); break;
    case CpliBinaryOp::Concat: Concatenation(op); break;
    case CpliBinaryOp::BitAnd:
    case CpliBinaryOp::BitOr: BitOperation(op); break;
    case CpliBinaryOp::Less:
    case CpliBinaryOp::NotGreater:
    case CpliBinaryOp::Equal:
    case CpliBinaryOp::NotEqual:
    case CpliBinaryOp::NotLess:
    case CpliBinaryOp::Greater: Comparison(op); break;
    // An operator outside the list is asserted and gets no type from this function.
    default: Require(false, 100); break;
    }
}
