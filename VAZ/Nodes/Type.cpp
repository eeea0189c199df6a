// Type classes: factories, array helpers and structural equality.
#include "VAZ/Common/Helpers.h"
#include "VAZ/Nodes/IntTypes.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeCopier.h"

#include <cstdint>

// Builds the type nodes that stand for PL/I data types and decides when two of them mean the same
// type. TypesEqual settles identity and null, then hands over to the left operand's IsEqualTo. The
// composite types call back into TypesEqual and ListsEqual for their parts, so a comparison walks
// down both types together. The factories fill in new nodes, and those that need a length or a
// dimension take it from the caller's CTypeTable so that equal parts can be shared.
bool TypesEqual(CType* a, CType* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->IsEqualTo(b);
}

namespace {

// Two references that hold no type are equal; one that holds none never equals one that does.
bool TypesEqual(const TypeRef& a, const TypeRef& b) { return ::TypesEqual(a.Get(), b.Get()); }

// Both lists absent, or both present with the same length and pairwise equal
// types. The lengths come first, so the walk never runs past either list.
bool ListsEqual(const TypeRefPList* a, const TypeRefPList* b) {
    // An absent list equals only another absent one: a list that is present but empty is
    // different.
    if (!a || !b) return a == b;
    int na = 0, nb = 0;
    for (const TypeRefPEntry* e = a->First(); e; e = e->next) ++na;
    for (const TypeRefPEntry* e = b->First(); e; e = e->next) ++nb;
    if (na != nb) return false;
    for (const TypeRefPEntry *x = a->First(), *y = b->First(); x; x = x->next, y = y->next)
        if (!TypesEqual(x->item, y->item)) return false;
    return true;
}

template <class T>
T* As(CType* other) {
    // The kind test guards the cast, and callers treat null as "not equal". `other` itself is not
    // tested, so it must not be null; TypesEqual filters that case out.
    return other->IsKindOf(T::ClassMark()) ? static_cast<T*>(other) : nullptr;
}

CpliArithmetic* MakeArithmetic(bool decimal, bool fixed, bool real, unsigned p, int q) {
    auto* t = new CpliArithmetic();
    t->decimal = decimal;
    t->fixed = fixed;
    t->real = real;
    t->precision = static_cast<int>(p);
    // A float type keeps its default scale whatever q is. A negative scale wraps: with 32-bit
    // integers -2 is stored as 4294967294, and two types made with -2 still compare equal.
    if (fixed) t->scale = static_cast<unsigned>(q);
    return t;
}

CpliString* MakeString(CpliString::Kind kind, CpliString::Varying varying, int length,
                       CTypeTable* table) {
    auto* t = new CpliString();
    t->kind = kind;
    t->varying = varying;
    // The length is held as a type node, not a number, and comes from the table, which must
    // therefore not be null here.
    t->Size = RegisterIntType(table, length);
    t->dynamic = false;
    return t;
}

CpliString* MakeString(CpliString::Kind kind, CpliString::Varying varying) {
    auto* t = new CpliString();
    t->kind = kind;
    t->varying = varying;
    // No Size is set: `dynamic` marks a string whose length is not known from the type.
    t->dynamic = true;
    return t;
}

}  // namespace

TypeRef RegisterIntType(CTypeTable* table, int value) {
    // The probe takes the number a new node would have taken and a type made
    // from it keeps that number, so later nodes are numbered as before.
    CpliInt probe(value);
    // The lookup needs only the probe on the stack, so a value already in the table allocates no
    // node.
    if (TypeRef known = table->Find(&probe); known.Get()) return known;
    auto* made = new CpliInt(probe);
    made->SetClassNumber(probe.ClassNumber());
    return table->Register(made);
}

// ---- Factories

CpliArithmetic* CpliArithmetic::CpliDecFixed(unsigned p, int q) { return MakeArithmetic(true, true, true, p, q); }
// The 0 given as scale by the float factories is dropped in MakeArithmetic, since `fixed` is
// false.
CpliArithmetic* CpliArithmetic::CpliDecFloat(unsigned p) { return MakeArithmetic(true, false, true, p, 0); }
CpliArithmetic* CpliArithmetic::CpliBinFixed(unsigned p, int q) { return MakeArithmetic(false, true, true, p, q); }
CpliArithmetic* CpliArithmetic::CpliBinFloat(unsigned p) { return MakeArithmetic(false, false, true, p, 0); }
// The Im forms differ from those above only in clearing `real`; without Bin in the name the base
// is decimal.
CpliArithmetic* CpliArithmetic::CpliImFixed(unsigned p, int q) { return MakeArithmetic(true, true, false, p, q); }
CpliArithmetic* CpliArithmetic::CpliImFloat(unsigned p) { return MakeArithmetic(true, false, false, p, 0); }
CpliArithmetic* CpliArithmetic::CpliImBinFixed(unsigned p, int q) { return MakeArithmetic(false, true, false, p, q); }
CpliArithmetic* CpliArithmetic::CpliImBinFloat(unsigned p) { return MakeArithmetic(false, false, false, p, 0); }

// Each use defines two overloads: one with a fixed length, and one without that makes a dynamic
// string and ignores its table.
#define STRING_FACTORIES(Name, kind, varying)                                       \
    CpliString* CpliString::Name(int length, CTypeTable* table) {                    \
        return MakeString(kind, varying, length, table);                            \
    }                                                                                \
    CpliString* CpliString::Name(CTypeTable*) { return MakeString(kind, varying); }

STRING_FACTORIES(CpliChar, CHAR, NONVARYING)
STRING_FACTORIES(CpliVarChar, CHAR, VARYING)
STRING_FACTORIES(CpliBit, BIT, NONVARYING)
STRING_FACTORIES(CpliVarBit, BIT, VARYING)
STRING_FACTORIES(CpliGraph, GRAPHIC, NONVARYING)
STRING_FACTORIES(CpliVarGraph, GRAPHIC, VARYING)
STRING_FACTORIES(CpliWchar, WCHAR, NONVARYING)
#undef STRING_FACTORIES

CpliErrorType::CpliErrorType(const String& origin, ErrorTypeTag tag, CNode* where)
    : origin(origin), errorTag(tag) {
    // Only the source range is taken from `where`, which must not be null.
    SetNodeStart(where->NodeStart());
    SetNodeEnd(where->NodeEnd());
}

// ---- Arrays

CpliArray* CpliArray::CreateArray(CSequence* dims, TypeRef item, CTypeTable* table) {
    // Only the number of elements in `dims` counts, not what they hold: three elements give an
    // array of three dimensions.
    auto* array = new CpliArray();
    TypeRef dim = table->Register(new CpliDim());
    // Every dimension refers to the one bound-less dimension type.
    for (CSeqIterator it(dims); it; ++it) array->Dims->AddToTail(dim);
    array->Item = item;
    return array;
}

CpliArray* CpliArray::SliceArray(CpliArray* array, int n) {
    // Works on a copy, so the given array keeps all its dimensions.
    NodeCopier copier;
    auto* slice = static_cast<CpliArray*>(copier.Copy(array, true, nullptr, nullptr));
    if (!array->Dims) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Nodes\\Type", 1);
        return slice;
    }
    if (!slice->Dims) slice->Dims = new TypeRefPList();
    // The copy may bring its own dimensions; they go first, or the kept ones would be added behind
    // them.
    slice->Dims->Reset();
    int position = 0;
    // Drops the first n dimensions: of (d0, d1, d2) with n = 1, (d1, d2) remain. With n = 3 the
    // list ends up empty, and with n = 0 nothing is dropped.
    for (TypeRefPEntry* e = array->Dims->First(); e; e = e->next, ++position)
        if (position >= n) slice->Dims->AddToTail(e->item);
    return slice;
}

// ---- Equality

bool CpliArithmetic::IsEqualTo(CType* other) {
    auto* o = As<CpliArithmetic>(other);
    return o && decimal == o->decimal && real == o->real && fixed == o->fixed &&
           scale == o->scale && precision == o->precision && IEEE == o->IEEE &&
           native == o->native;
}

int CpliArithmetic::Hash() const {
    unsigned flags = 0;
    // Packs the flags into five bits, `decimal` highest: decimal, fixed and real alone give binary
    // 11100, or 28. With scale and precision the hash covers the same fields as IsEqualTo; a field
    // added to one belongs in the other.
    for (bool flag : {decimal, fixed, real, IEEE, native}) flags = flags << 1 | unsigned(flag);
    return int(((unsigned(CType::Hash()) * 31u + flags) * 31u + scale) * 31u + unsigned(precision));
}

int CpliInt::Hash() const { return int(unsigned(CType::Hash()) * 31u + unsigned(Int)); }

bool CpliInt::IsEqualTo(CType* other) {
    auto* o = As<CpliInt>(other);
    return o && Int == o->Int;
}

bool CpliString::IsEqualTo(CType* other) {
    auto* o = As<CpliString>(other);
    if (!o) return false;
    // The lengths count as matching when either has none.
    if (!Size.IsEmpty() && !o->Size.IsEmpty() && !TypesEqual(Size, o->Size)) return false;
    // A factory-made CHAR of length 5 and one without a length pass the length test but differ
    // here in `dynamic`.
    return kind == o->kind && varying == o->varying && dynamic == o->dynamic;
}

int CpliString::Hash() const {
    // A Size that is missing or is not a CpliInt counts as -1. `varying` is left out, so CHAR and
    // VARYING strings of one length share a hash and IsEqualTo tells them apart.
    auto* length = NodeIf<CpliInt>(Size.Get());
    return (CType::Hash() * 31 + int(kind)) * 31 + (length ? length->Int : -1);
}

bool CpliString::IsEqualTo(CType* other, bool kindOnly) {
    auto* o = As<CpliString>(other);
    if (!o) return false;
    // With kindOnly, a CHAR of length 5 matches a varying CHAR of length 80.
    return kindOnly ? kind == o->kind : IsEqualTo(other);
}

bool CpliDim::IsEqualTo(CType* other) {
    auto* o = As<CpliDim>(other);
    return o && TypesEqual(Lower, o->Lower) && TypesEqual(Upper, o->Upper);
}

// False even for the object itself; only the pointer test in TypesEqual makes such a type equal to
// itself.
bool CpliAnyType::IsEqualTo(CType*) { return false; }

bool CpliArray::IsEqualTo(CType* other) {
    auto* o = As<CpliArray>(other);
    return o && TypesEqual(Item, o->Item) && ListsEqual(Dims, o->Dims);
}

bool CpliEntryType::IsEqualTo(CType* other) {
    auto* o = As<CpliEntryType>(other);
    // Parameters are compared by position, so the same types in another order make a different
    // entry type.
    return o && TypesEqual(Returns, o->Returns) && ListsEqual(Params, o->Params);
}

bool CpliGenericType::IsEqualTo(CType* other) {
    auto* o = As<CpliGenericType>(other);
    return o && ListsEqual(Alternatives, o->Alternatives);
}

bool CpliWhenType::IsEqualTo(CType* other) {
    auto* o = As<CpliWhenType>(other);
    return o && ListsEqual(Alternatives, o->Alternatives);
}

bool CpliArea::IsEqualTo(CType* other) {
    auto* o = As<CpliArea>(other);
    if (!o) return false;
    // An area without a size equals no area.
    CType* a = Size.Get();
    CType* b = o->Size.Get();
    // A size that is not a CpliType node counts as no size.
    if (!a || !b || !IsNodeKind(a, CpliType::ClassMark()) || !IsNodeKind(b, CpliType::ClassMark()))
        return false;
    return ::TypesEqual(a, b);
}

// Identity only: two errors with the same origin and tag stay distinct.
bool CpliErrorType::IsEqualTo(CType* other) { return other == this; }

// Follows identity by hashing the address: 0x1230 gives 0x123. The mask keeps the result
// non-negative; the value can change from run to run.
int CpliErrorType::Hash() const { return int((reinterpret_cast<std::uintptr_t>(this) >> 4) & 0x7fffffff); }

bool CpliDate::IsEqualTo(CType* other) {
    auto* o = As<CpliDate>(other);
    if (!o) return false;
    CType* mine = Type.Get();
    CType* theirs = o->Type.Get();
    // A date without an underlying type compares as TypesEqual would.
    if (!mine || !theirs) return mine == theirs;
    // This skips the pointer test of TypesEqual, so two dates sharing one CpliAnyType node are
    // unequal.
    return mine->IsEqualTo(theirs);
}

bool CpliPicture::IsEqualTo(CType* other) {
    auto* o = As<CpliPicture>(other);
    if (!o) return false;
    String a = NormalizePicture(Repr);
    String b = NormalizePicture(o->Repr);
    // Letter case left after normalizing does not count.
    return a.Upper() == b.Upper();
}

bool CpliStructure::IsEqualTo(CType* other) {
    auto* o = As<CpliStructure>(other);
    return o && ListsEqual(Fields, o->Fields);
}

// Like CpliAnyType, handle and ordinal types equal only themselves, and only through TypesEqual.
bool CpliHandleType::IsEqualTo(CType*) { return false; }
bool CpliOrdinalType::IsEqualTo(CType*) { return false; }
