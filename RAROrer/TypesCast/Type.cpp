// The type vocabulary.
#include "RAROrer/TypesCast/Type.h"

#include "PliEval/Evaluate.h"
#include "RAROrer/VisitMark.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"

namespace {

const char kTypePath[] = "RAROrer\\TypesCast\\Type";

// Hands the condition back so that a caller can take its own fallback after the report. The report
// is made when DoDebug() is false. The line numbers passed in are fixed literals that identify the
// check and do not follow the source when code moves.
bool Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kTypePath, line);
    return condition;
}

template <class T>
bool Is(CType* type) {
    Require(type != nullptr, 20);
    return NodeIf<T>(type) != nullptr;
}

CpliString* AsString(CType* type) { return NodeIf<CpliString>(type); }
CpliArithmetic* AsArithmetic(CType* type) { return NodeIf<CpliArithmetic>(type); }

// Stops at the first member that fails. A structure without members passes whatever the test is,
// and so does one without a field list, after the report. The test may be handed a null member and
// must cope with it.
template <class F>
bool AllMembers(CpliStructure* structure, F&& test) {
    Require(structure->Fields != nullptr, 40);
    if (!structure->Fields) return true;
    for (TypeRefPEntry* e = structure->Fields->First(); e; e = e->next)
        if (!test(e->GetItem().Get())) return false;
    return true;
}

CType* ItemOf(CpliArray* array) { return array->Item.Get(); }

// True when both bounds are known integers with different values. An unknown bound is not counted
// as a difference, so callers that care about it must check for it themselves.
bool DifferentInts(const TypeRef& a, const TypeRef& b) {
    auto* x = NodeIf<CpliInt>(a.Get());
    auto* y = NodeIf<CpliInt>(b.Get());
    return x && y && x->Int != y->Int;
}

}  // namespace

bool IsStringType(CType* type) { return Is<CpliString>(type); }
bool IsArithmeticType(CType* type) { return Is<CpliArithmetic>(type); }
bool IsArrayType(CType* type) { return Is<CpliArray>(type); }
bool IsEntryType(CType* type) { return Is<CpliEntryType>(type); }
bool IsEventType(CType* type) { return Is<CpliEvent>(type); }
bool IsFileType(CType* type) { return Is<CpliFile>(type); }
bool IsOffsetType(CType* type) { return Is<CpliOffset>(type); }
bool IsAreaType(CType* type) { return Is<CpliArea>(type); }
bool IsTaskType(CType* type) { return Is<CpliTask>(type); }
bool IsErrorType(CType* type) { return !type || NodeIf<CpliErrorType>(type); }

bool IsNumericPicture(CType* type) {
    auto* picture = NodeIf<CpliPicture>(type);
    return picture && picture->ArithmeticType.Get();
}

bool IsCharPicture(CType* type) {
    auto* picture = NodeIf<CpliPicture>(type);
    return picture && picture->StringType.Get();
}

bool IsLocatorType(CType* type) {
    if (!Require(type != nullptr, 80)) return false;
    if (NodeIf<CpliPointer>(type) || NodeIf<CpliOffset>(type)) return true;
    auto* structure = NodeIf<CpliStructure>(type);
    // Nested structures are tested recursively. The null test comes first because the recursive
    // call would report a null member.
    return structure && AllMembers(structure, [](CType* member) { return member && IsLocatorType(member); });
}

// Error types count as computational, so an operand already in error passes this test. Arrays are
// judged by their innermost element and structures by each member; a null type, here or as a
// member, gives false.
bool IsComputationalType(CType* type) {
    if (!type || type->Family() != CpliNode::iFamily) return false;
    if (NodeIf<CpliArithmetic>(type) || NodeIf<CpliErrorType>(type) || NodeIf<CpliPicture>(type) ||
        NodeIf<CpliString>(type))
        return true;
    if (NodeIf<CpliArray>(type)) return IsComputationalType(GetElementType(type));
    if (auto* structure = NodeIf<CpliStructure>(type))
        return AllMembers(structure, [](CType* member) { return IsComputationalType(member); });
    return false;
}

bool IsCharType(CType* type) { return AsString(type) && AsString(type)->kind == CpliString::CHAR; }
bool IsBitType(CType* type) { return AsString(type) && AsString(type)->kind == CpliString::BIT; }
bool IsGraphicType(CType* type) { return AsString(type) && AsString(type)->kind == CpliString::GRAPHIC; }
bool IsDecimalType(CType* type) { return AsArithmetic(type) && AsArithmetic(type)->decimal; }
bool IsBinaryType(CType* type) { return AsArithmetic(type) && !AsArithmetic(type)->decimal; }
bool IsRealType(CType* type) { return AsArithmetic(type) && AsArithmetic(type)->real; }

namespace {

// Sets flags and does not clear them, so results add up over the members of a structure. GRAPHIC
// strings and pictures set neither flag.
void AddTypeClass(CType* type, bool& bit, bool& character) {
    if (!type || type->Family() != CpliNode::iFamily) return;
    type = GetElementType(type);
    if (auto* string = AsString(type)) {
        if (string->kind == CpliString::CHAR) character = true;
        if (string->kind == CpliString::BIT) bit = true;
    } else if (auto* structure = NodeIf<CpliStructure>(type)) {
        AllMembers(structure, [&](CType* member) {
            AddTypeClass(member, bit, character);
            // Going on after each member matters: a structure of a BIT and a CHARACTER member must
            // end with both flags set.
            return true;
        });
    }
}

}  // namespace

void GetTypeClass(CType* type, bool& bit, bool& character) {
    bit = character = false;
    AddTypeClass(type, bit, character);
}

// Being computational is not enough to have a class: a GRAPHIC string or a structure passes the
// first check but ends in the report and -1. Arrays are classed by their element, so an array of
// FLOAT DEC gives 2. The numeric picture test precedes the character one, so a picture holding
// both types is classed as numeric.
int GetConversionClass(CType* type) {
    Require(IsComputationalType(type), 140);
    type = type ? GetElementType(type) : nullptr;
    if (auto* a = AsArithmetic(type)) return a->decimal ? (a->fixed ? 0 : 2) : (a->fixed ? 1 : 3);
    if (IsNumericPicture(type)) return PictureArithmetic(NodeAs<CpliPicture>(type))->fixed ? 4 : 5;
    if (IsCharPicture(type)) return 6;
    if (auto* s = AsString(type)) {
        if (s->kind == CpliString::CHAR) return 6;
        if (s->kind == CpliString::BIT) return 7;
    }
    Require(false, 152);
    return -1;
}

CType* GetElementType(CType* type) {
    while (auto* array = NodeIf<CpliArray>(type)) type = ItemOf(array);
    return type;
}

CpliArithmetic* PictureArithmetic(CpliPicture* picture) {
    return picture ? NodeIf<CpliArithmetic>(picture->ArithmeticType.Get()) : nullptr;
}

CpliString* PictureString(CpliPicture* picture) {
    return picture ? NodeIf<CpliString>(picture->StringType.Get()) : nullptr;
}

namespace {

CpliArithmetic* ArithmeticOf(CType* type) {
    if (auto* a = AsArithmetic(type)) return a;
    if (IsNumericPicture(type)) return PictureArithmetic(NodeAs<CpliPicture>(type));
    Require(false, 180);
    return nullptr;
}

}  // namespace

int GetScale(CType* type) {
    CpliArithmetic* a = ArithmeticOf(type);
    return a ? int(a->scale) : -1;
}

int GetPrecision(CType* type) {
    CpliArithmetic* a = ArithmeticOf(type);
    return a ? int(a->precision) : -1;
}

// The result tells a known length of 0 from an unknown one, since `length` is 0 in both cases.
bool GetIntTag(CType* type, int& length) {
    CpliString* string = AsString(type);
    Require(string != nullptr, 200);
    auto* size = string ? NodeIf<CpliInt>(string->Size.Get()) : nullptr;
    length = size ? size->Int : 0;
    return size != nullptr;
}

void SetIntTag(CType* type, int length) {
    CpliString* string = AsString(type);
    if (!Require(string != nullptr, 210)) return;
    if (auto* size = NodeIf<CpliInt>(string->Size.Get())) {
        // A known length is overwritten in its existing node, so whatever else holds that node
        // sees the new length. Do not call this on a shared type such as Bit1Type().
        size->Int = length;
        return;
    }
    string->Size = TypeRef(new NodeRef(new CpliInt(length)));
}

CpliString* CharOrBitType(int length, bool character) {
    return character ? CpliString::CpliChar(length, GetTypeTable()) : CpliString::CpliBit(length, GetTypeTable());
}

// The order of the tests decides the result. An any-type matches everything, even a builtin, while
// a builtin differs from everything else. The later tests for strings and locators look at the
// left operand first, so the arguments should not be swapped without thought.
bool CompareTypeClasses(CType* a, CType* b, bool loose) {
    if (!Require(a && b, 240)) return true;
    if (NodeIf<CpliAnyType>(a) || NodeIf<CpliAnyType>(b)) return false;
    if (NodeIf<CpliBuiltin>(a) || NodeIf<CpliBuiltin>(b)) return true;
    CpliArithmetic* x = AsArithmetic(a);
    CpliArithmetic* y = AsArithmetic(b);
    if (x && y) {
        // Loosely, one shared attribute is enough: real FIXED BIN and real FLOAT DEC do not
        // differ, because both are real. Strictly, FIXED DEC(5,2) and FIXED DEC(7,2) differ by
        // precision alone.
        if (loose) return x->decimal != y->decimal && x->real != y->real && x->fixed != y->fixed;
        return !(x->decimal == y->decimal && x->real == y->real && x->fixed == y->fixed && x->scale == y->scale &&
                 x->precision == y->precision);
    }
    if (NodeIf<CpliArea>(a) && NodeIf<CpliArea>(b)) {
        // An area whose size is 0 matches an area of any size.
        if (a->Size() == 0 || b->Size() == 0) return false;
        return a->Size() != b->Size();
    }
    if (CpliString* s = AsString(a)) return !s->IsEqualTo(b, loose);
    // Entries are alike here whatever their parameters or results.
    if (NodeIf<CpliEntryType>(a) && NodeIf<CpliEntryType>(b)) return false;
    if (IsLocatorType(a) && !IsLocatorType(b)) return true;
    return !a->IsEqualTo(b);
}

// True means that no difference was found, which is proof of equality when `unknownBound` stays
// false. For example, (1:10) against (1:20) gives false, and (1:10) against an upper bound that is
// not an integer gives true with `unknownBound` set. After a false result the flag carries no
// meaning.
bool SameArrayDims(CpliArray* a, CpliArray* b, bool& unknownBound) {
    unknownBound = false;
    if (!Require(a && b, 290)) return false;
    if (a->Dims->Count() != b->Dims->Count()) return false;
    for (TypeRefPEntry *x = a->Dims->First(), *y = b->Dims->First(); x && y; x = x->next, y = y->next) {
        auto* p = NodeIf<CpliDim>(x->GetItem().Get());
        auto* q = NodeIf<CpliDim>(y->GetItem().Get());
        if (!p || !q) {
            unknownBound = true;
            continue;
        }
        for (auto bounds : {std::pair{&p->Lower, &q->Lower}, std::pair{&p->Upper, &q->Upper}}) {
            if (NodeIf<CpliInt>(bounds.first->Get()) && NodeIf<CpliInt>(bounds.second->Get())) {
                if (DifferentInts(*bounds.first, *bounds.second)) return false;
            } else {
                unknownBound = true;
            }
        }
    }
    return true;
}

// Tests run from the most permissive to the strictest. Computational types convert among
// themselves whatever their attributes, so CHARACTER to FIXED BIN passes, and arrays of such types
// pass here without their dimensions being compared.
bool IsConvertible(CType* a, CType* b) {
    for (;;) {
        if (!Require(a && b, 320)) return false;
        if (NodeIf<CpliErrorType>(a) || NodeIf<CpliErrorType>(b)) return true;
        if (IsComputationalType(a) && IsComputationalType(b)) return true;
        if (NodeIf<CpliEntryType>(a) && NodeIf<CpliEntryType>(b)) return true;
        if (auto* date = NodeIf<CpliDate>(a)) {
            // A date is judged by the type it wraps. Each pass removes one wrapper and starts
            // again from the top, because the inner type may satisfy an earlier test.
            a = date->Type.Get();
            continue;
        }
        if (auto* date = NodeIf<CpliDate>(b)) {
            CType* old = a;
            a = date->Type.Get();
            b = old;
            continue;
        }
        break;
    }
    auto* x = NodeIf<CpliArray>(a);
    auto* y = NodeIf<CpliArray>(b);
    if (x && y) {
        CType* p = ItemOf(x);
        CType* q = ItemOf(y);
        const bool pLocator = p && IsLocatorType(p), qLocator = q && IsLocatorType(q);
        if (pLocator != qLocator) return false;
        // Locator items may differ in kind, such as POINTER against OFFSET, but other items must
        // be the very same type node, not merely equal ones.
        if (!pLocator && p != q) return false;
        if (x->Dims->Count() != y->Dims->Count()) return false;
        for (TypeRefPEntry *d = x->Dims->First(), *e = y->Dims->First(); d && e; d = d->next, e = e->next) {
            auto* m = NodeIf<CpliDim>(d->GetItem().Get());
            auto* n = NodeIf<CpliDim>(e->GetItem().Get());
            // A dimension that is unknown on either side is accepted, as is a bound that is not an
            // integer.
            if (TypesEqual(m, n) || !m || !n) continue;
            if (DifferentInts(m->Lower, n->Lower)) return false;
            if (DifferentInts(m->Upper, n->Upper)) return false;
        }
        return true;
    }
    // What is left gets no conversion, so the types must already match strictly.
    return !CompareTypeClasses(a, b, false);
}

namespace {

// Two constant bounds are the same by value (`010` is `10`, `1010B` too),
// by text where either has none.
bool SameBound(CpliConst* a, CpliConst* b) {
    double x = 0, y = 0;
    // Both constants must evaluate for the values to count; otherwise the comparison falls through
    // to the written text.
    if (Evaluate(a, &x) && Evaluate(b, &y)) return x == y;
    return a->Value == b->Value;
}

}  // namespace

// The counterpart of SameArrayDims for dimensions as declared, before types are built from them.
// The result and `unknownBound` are to be read together in the same way.
bool SameConstructorDims(CpliArrayConstructor* a, CpliArrayConstructor* b, bool& unknownBound) {
    unknownBound = false;
    if (!Require(a && b, 370)) return false;
    CSequence* p = a->GetDimensions();
    CSequence* q = b->GetDimensions();
    // A missing dimension list counts as zero dimensions, so the loop does not run when both are
    // missing.
    const int count = p ? p->Count() : 0;
    if (count != (q ? q->Count() : 0)) return false;
    for (int i = 1; i <= count; ++i) {
        NodeRef* slot = nullptr;
        auto* x = NodeIf<CpliDimension>(GetSequenceItemRef(p, i, slot));
        auto* y = NodeIf<CpliDimension>(GetSequenceItemRef(q, i, slot));
        auto compare = [&](CpliBound* m, CpliBound* n) {
            auto* c = m ? NodeIf<CpliConst>(m->Bound.Get()) : nullptr;
            auto* d = n ? NodeIf<CpliConst>(n->Bound.Get()) : nullptr;
            // Two constants settle the bound either way. An absent bound or a non-constant
            // expression marks the result as unknown and lets the comparison go on, so a later
            // constant bound can still prove a difference.
            if (c && d) return SameBound(c, d);
            unknownBound = true;
            return true;
        };
        if (!x || !y) {
            unknownBound = true;
            continue;
        }
        if (!compare(x->GetLowerBound(), y->GetLowerBound())) return false;
        if (!compare(x->GetUpperBound(), y->GetUpperBound())) return false;
    }
    return true;
}

CpliExpr* ConvertExpr(CpliExpr* expression, CType* target) {
    if (!Require(expression && target && GetExprType(expression), 400)) return expression;
    // The strict comparison is used, so a difference in precision alone already produces a cast.
    // Convertibility is not tested here; callers check it with IsConvertible where it matters.
    if (!CompareTypeClasses(GetExprType(expression), target, false)) return expression;
    auto* cast = new CpliCast(expression);
    // The conversion is not written: it stands where its operand stands, so
    // messages and regeneration place it as the operand.
    cast->SetNodeStart(expression->NodeStart());
    cast->SetNodeEnd(expression->NodeEnd());
    cast->SetstartID(expression->GetstartID());
    cast->SetstopID(expression->GetstopID());
    cast->VisitMark = kTyped;
    SetExprType(cast, target);
    return cast;
}

// Each call returns the same node, made on the first one. It is shared between programs, so
// callers must not modify it.
CpliArithmetic* FixedBin15Type() {
    static CpliArithmetic* type = [] {
        // Active while the type is being made, so that the node goes to the default arena and
        // outlives the program that happens to ask first.
        NodeArena::Scope scope(NodeArena::Default());
        return CpliArithmetic::CpliBinFixed(15, 0);
    }();
    return type;
}

CpliArithmetic* FixedBin31Type() {
    static CpliArithmetic* type = [] {
        NodeArena::Scope scope(NodeArena::Default());
        return CpliArithmetic::CpliBinFixed(31, 0);
    }();
    return type;
}

// Makes the fixed types before a process's first program (a verify worker),
// so that making them takes no node numbers from any program.
extern "C" RARORER_API void MakeSharedTypes() {
    // A fixed type added to this file needs a call here as well; otherwise its first use takes
    // node numbers from the program being processed.
    FixedBin15Type();
    FixedBin31Type();
    Bit1Type();
}

// The fixed types outlive every program: they and their length live in the
// default arena, not in one program's type table.
CpliString* Bit1Type() {
    static CpliString* type = [] {
        NodeArena::Scope scope(NodeArena::Default());
        CpliString* bit = CpliString::CpliBit(nullptr);
        bit->dynamic = false;
        // Runs while the scope is still open, so a length node made here lands in the default
        // arena beside the type.
        SetIntTag(bit, 1);
        return bit;
    }();
    return type;
}
