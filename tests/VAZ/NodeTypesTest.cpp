// Type equality, the type factories and the array helpers.
#include "NodeTestSupport.h"
#include "VAZ/Nodes/IntTypes.h"
#include "baselib/NodeArena.h"

#include <functional>

namespace {

using VAZNodeTypes = NodeTest;

using Pair = std::pair<CType*, CType*>;

struct EqualityCase {
    const char* name;
    // A function and not a finished pair, so that both types are built with the fresh table that
    // the test loop makes for this case.
    std::function<Pair(CTypeTable&)> make;
    bool equal;
};

// Sets only the sign and returns the same object, which lets it wrap a factory call in the case
// table.
CpliArithmetic* Signed(CpliArithmetic* t) {
    t->sign = true;
    return t;
}

// Size 0 stands for no size at all and leaves the reference empty. The cases need this difference:
// two areas of size 100 are equal, two without a size are not.
CpliArea* Area(CTypeTable& table, int size) {
    auto* area = new CpliArea();
    if (size) area->Size = table.Register(new CpliInt(size));
    return area;
}

// Without parameters Params stays as the constructor left it; with them it is a list that has no
// entries. Equality must tell the two apart.
CpliEntryType* Entry(CTypeTable& table, bool withParams) {
    auto* entry = new CpliEntryType();
    entry->Returns = table.Register(CpliArithmetic::CpliBinFixed(31, 0));
    if (withParams) entry->Params = new TypeRefPList();
    return entry;
}

// Each bound is an asterisk, so arrays made here differ only in their number of dimensions. With
// dims 0 the sequence is empty, but CreateArray still gives the array a list, which the slice test
// fills by hand.
CpliArray* Array(CTypeTable& table, int dims) {
    CSequence bounds;
    for (int i = 0; i < dims; ++i) bounds.AddNext(new CpliAsterisk());
    return CpliArray::CreateArray(&bounds, table.Register(new CpliInt(1)), &table);
}

CpliPicture* Picture(const char16_t* text) { return new CpliPicture(text); }

TEST_F(VAZNodeTypes, EqualityFollowsEachClassRule) {
    // These are made once and captured, because their cases compare an object with itself. Two
    // separate objects would test something else.
    CpliType* any = new CpliAnyType();
    CpliType* handle = new CpliHandleType();
    CpliType* ordinal = new CpliOrdinalType();
    const EqualityCase cases[] = {
        {"same FIXED BIN", [](CTypeTable&) { return Pair(CpliArithmetic::CpliBinFixed(15, 0), CpliArithmetic::CpliBinFixed(15, 0)); }, true},
        {"scale differs", [](CTypeTable&) { return Pair(CpliArithmetic::CpliBinFixed(15, 0), CpliArithmetic::CpliBinFixed(15, 2)); }, false},
        {"BIN against DEC", [](CTypeTable&) { return Pair(CpliArithmetic::CpliBinFixed(15, 0), CpliArithmetic::CpliDecFixed(15, 0)); }, false},
        {"sign is not compared", [](CTypeTable&) { return Pair(Signed(CpliArithmetic::CpliBinFloat(21)), CpliArithmetic::CpliBinFloat(21)); }, true},
        {"REAL against COMPLEX", [](CTypeTable&) { return Pair(CpliArithmetic::CpliDecFloat(6), CpliArithmetic::CpliImFloat(6)); }, false},
        {"precision differs", [](CTypeTable&) { return Pair(CpliArithmetic::CpliBinFixed(15, 0), CpliArithmetic::CpliBinFixed(31, 0)); }, false},
        {"FIXED against FLOAT", [](CTypeTable&) { return Pair(CpliArithmetic::CpliBinFixed(15, 0), CpliArithmetic::CpliBinFloat(15)); }, false},
        {"equal integers", [](CTypeTable&) { return Pair(new CpliInt(7), new CpliInt(7)); }, true},
        {"other integers", [](CTypeTable&) { return Pair(new CpliInt(7), new CpliInt(8)); }, false},
        {"CHAR(10) twice", [](CTypeTable& t) { return Pair(CpliString::CpliChar(10, &t), CpliString::CpliChar(10, &t)); }, true},
        {"CHAR(10) against CHAR(*)", [](CTypeTable& t) { return Pair(CpliString::CpliChar(10, &t), CpliString::CpliChar(&t)); }, false},
        {"CHAR against VARYING CHAR", [](CTypeTable& t) { return Pair(CpliString::CpliChar(10, &t), CpliString::CpliVarChar(10, &t)); }, false},
        {"CHAR(10) against CHAR(11)", [](CTypeTable& t) { return Pair(CpliString::CpliChar(10, &t), CpliString::CpliChar(11, &t)); }, false},
        {"string against arithmetic", [](CTypeTable& t) { return Pair(CpliString::CpliBit(1, &t), CpliArithmetic::CpliBinFixed(1, 0)); }, false},
        {"areas without sizes", [](CTypeTable& t) { return Pair(Area(t, 0), Area(t, 0)); }, false},
        {"areas of equal sizes", [](CTypeTable& t) { return Pair(Area(t, 100), Area(t, 100)); }, true},
        {"entry without and with empty parameters", [](CTypeTable& t) { return Pair(Entry(t, false), Entry(t, true)); }, false},
        {"entries without parameters", [](CTypeTable& t) { return Pair(Entry(t, false), Entry(t, false)); }, true},
        {"arrays of 2 and 3 dimensions", [](CTypeTable& t) { return Pair(Array(t, 2), Array(t, 3)); }, false},
        {"arrays of 2 dimensions", [](CTypeTable& t) { return Pair(Array(t, 2), Array(t, 2)); }, true},
        {"pictures differing in case", [](CTypeTable&) { return Pair(Picture(u"zz9v99"), Picture(u"ZZ9V99")); }, true},
        {"picture with a repetition factor", [](CTypeTable&) { return Pair(Picture(u"(3)9"), Picture(u"999")); }, true},
        {"different pictures", [](CTypeTable&) { return Pair(Picture(u"999"), Picture(u"99")); }, false},
        {"structures without fields", [](CTypeTable&) { return Pair(new CpliStructure(), new CpliStructure()); }, true},
        {"any type with itself", [any](CTypeTable&) { return Pair(any, any); }, true},
        {"handle type with itself", [handle](CTypeTable&) { return Pair(handle, handle); }, true},
        {"two nulls", [](CTypeTable&) { return Pair(nullptr, nullptr); }, true},
        {"type and null", [](CTypeTable&) { return Pair(new CpliPointer(), nullptr); }, false},
        {"null and type", [](CTypeTable&) { return Pair(nullptr, new CpliPointer()); }, false},
    };
    for (const auto& c : cases) {
        // A new table for each case keeps types interned by an earlier case from affecting the
        // Register comparison below.
        CTypeTable table;
        auto [a, b] = c.make(table);
        // TypesEqual also takes nulls: two nulls are equal, and a null on either side alone is
        // not.
        EXPECT_EQ(TypesEqual(a, b), c.equal) << c.name;
        // The type table interns exactly the equal ones: equal types hash alike.
        if (a && b) {
            // Null pairs are left out, as there is no type to register. For the rest, a hash that
            // took in something equality ignores, such as the sign, would intern equal types twice
            // and fail here.
            EXPECT_EQ(table.Register(a) == table.Register(b), c.equal) << c.name;
        }
    }
    // The three classes that are never equal, not even to themselves.
    for (CpliType* t : {any, handle, ordinal}) EXPECT_FALSE(t->IsEqualTo(t));
}

TEST_F(VAZNodeTypes, KindOnlyStringComparison) {
    CTypeTable table;
    CpliString* chars = CpliString::CpliChar(10, &table);
    // With true as second argument only the kind counts: CHAR(10) matches VARYING CHAR(3) although
    // length and varying both differ. With false the varying attribute alone is enough to tell two
    // strings of length 10 apart.
    EXPECT_TRUE(chars->IsEqualTo(CpliString::CpliVarChar(3, &table), true));
    EXPECT_FALSE(chars->IsEqualTo(CpliString::CpliBit(10, &table), true));
    EXPECT_FALSE(chars->IsEqualTo(CpliString::CpliVarChar(10, &table), false));
    // A type that is no string is refused even when only kinds are compared.
    EXPECT_FALSE(chars->IsEqualTo(new CpliInt(10), true));
}

TEST_F(VAZNodeTypes, StringFactoriesSetKindVaryingAndLength) {
    CTypeTable table;
    struct {
        CpliString* type;
        CpliString::Kind kind;
        CpliString::Varying varying;
    } cases[] = {
        {CpliString::CpliChar(5, &table), CpliString::CHAR, CpliString::NONVARYING},
        {CpliString::CpliVarChar(5, &table), CpliString::CHAR, CpliString::VARYING},
        {CpliString::CpliBit(5, &table), CpliString::BIT, CpliString::NONVARYING},
        {CpliString::CpliVarBit(5, &table), CpliString::BIT, CpliString::VARYING},
        {CpliString::CpliGraph(5, &table), CpliString::GRAPHIC, CpliString::NONVARYING},
        {CpliString::CpliVarGraph(5, &table), CpliString::GRAPHIC, CpliString::VARYING},
        {CpliString::CpliWchar(5, &table), CpliString::WCHAR, CpliString::NONVARYING},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->kind, c.kind);
        EXPECT_EQ(c.type->varying, c.varying);
        EXPECT_FALSE(c.type->dynamic);
        // Has to stop the test on failure, because the next line follows the pointer.
        ASSERT_NE(c.type->Size.Get(), nullptr);
        EXPECT_EQ(static_cast<CpliInt*>(c.type->Size.Get())->Int, 5);
    }
    // Length types are interned: one CpliInt(5) for all seven.
    EXPECT_EQ(cases[0].type->Size, cases[6].type->Size);
    // The factory without a length marks the string as dynamic and leaves Size empty. The equality
    // cases use the CHAR form of it as CHAR(*).
    CpliString* unsized = CpliString::CpliGraph(&table);
    EXPECT_TRUE(unsized->dynamic);
    EXPECT_TRUE(unsized->Size.IsEmpty());
}

TEST_F(VAZNodeTypes, ArithmeticFactoriesSetTheirFlags) {
    // The Im factories give the complex types, with real false. Without Bin in the name they are
    // decimal, so CpliImFixed(5, 2) is decimal and fixed.
    struct {
        CpliArithmetic* type;
        bool decimal, fixed, real;
    } cases[] = {
        {CpliArithmetic::CpliDecFixed(5, 2), true, true, true},   {CpliArithmetic::CpliDecFloat(5), true, false, true},
        {CpliArithmetic::CpliBinFixed(5, 2), false, true, true},  {CpliArithmetic::CpliBinFloat(5), false, false, true},
        {CpliArithmetic::CpliImFixed(5, 2), true, true, false},   {CpliArithmetic::CpliImFloat(5), true, false, false},
        {CpliArithmetic::CpliImBinFixed(5, 2), false, true, false}, {CpliArithmetic::CpliImBinFloat(5), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->decimal, c.decimal);
        EXPECT_EQ(c.type->fixed, c.fixed);
        EXPECT_EQ(c.type->real, c.real);
        EXPECT_EQ(c.type->precision, 5);
        // The float factories take no scale and must leave it at 0, while the fixed ones are
        // called with scale 2.
        EXPECT_EQ(c.type->scale, c.fixed ? 2u : 0u);
        EXPECT_EQ(c.type->Tag(), CpliType::tARITHMETIC);
    }
}

// Returns -1 for an array without a list, so that a missing list cannot pass for an empty one.
int DimCount(const CpliArray* array) { return array->Dims ? array->Dims->Count() : -1; }

TEST_F(VAZNodeTypes, CreateArraySharesOneDimensionType) {
    CTypeTable table;
    CpliArray* array = Array(table, 3);
    EXPECT_EQ(array->Tag(), CpliType::tNONE);
    ASSERT_EQ(DimCount(array), 3);
    // Kept as a reference to the head entry; the loop below compares the others with it. Equal
    // bounds yield one interned type, so all three entries must hold the same reference.
    const TypeRef& first = array->Dims->First()->item;
    EXPECT_TRUE(first.Get()->IsKindOf(CpliDim::ClassMark()));
    for (TypeRefPEntry* e = array->Dims->First(); e; e = e->next) EXPECT_EQ(e->item, first);
    // Null bounds are allowed and give an empty list, not a missing one.
    EXPECT_EQ(DimCount(CpliArray::CreateArray(nullptr, TypeRef(), &table)), 0);
}

TEST_F(VAZNodeTypes, SliceArrayDropsLeadingDimensions) {
    CTypeTable table;
    CpliArray* array = Array(table, 0);
    // Puts the integer types 1, 2 and 3 in place of real dimensions, so that each position can be
    // recognised after slicing.
    for (int i = 1; i <= 3; ++i) array->Dims->AddToTail(table.Register(new CpliInt(i)));
    // Pairs of dimensions to drop and dimensions left. Dropping 5 of 3 must give an empty list,
    // not an error.
    for (auto [n, expected] : {std::pair{0, 3}, {1, 2}, {5, 0}}) {
        CpliArray* slice = CpliArray::SliceArray(array, n);
        // A new array is expected even when nothing is dropped, so that a caller can change the
        // slice without touching the original.
        ASSERT_NE(slice, array);
        ASSERT_EQ(DimCount(slice), expected) << n;
        if (expected) {
            // The first type left tells how many were dropped: with n = 1 two remain, and 1 + 3 -
            // 2 = 2 is the second dimension.
            EXPECT_EQ(static_cast<CpliInt*>(slice->Dims->First()->item.Get())->Int, 1 + 3 - expected);
        }
        EXPECT_EQ(slice->Item, array->Item);
    }
    // The source array keeps its three dimensions after all the slices.
    EXPECT_EQ(DimCount(array), 3);
}

// An integer type the table holds already leaves no node behind, and the
// numbers of later nodes are those they had when every call made a node (the
// tree dumps print them).
TEST_F(VAZNodeTypes, IntegerTypesMadeOnlyWhenTheTableHasNone) {
    // A second arena inside the fixture's, so that the byte count covers only what this test
    // allocates.
    NodeArena arena;
    NodeArena::Scope scope(arena);
    CTypeTable table;
    const TypeRef seven = RegisterIntType(&table, 7);
    auto* first = new CpliInt(1);
    // Taken after first is made, so the repeated request for 7 is the only thing between the two
    // readings.
    const std::size_t bytes = arena.BytesAllocated();
    EXPECT_EQ(RegisterIntType(&table, 7).Get(), seven.Get());
    EXPECT_EQ(arena.BytesAllocated(), bytes);
    auto* second = new CpliInt(2);
    // The request that made no node still uses up a number: if first has n, the call takes n + 1
    // and second gets n + 2.
    EXPECT_EQ(second->ID(), first->ID() + 2);

    const TypeRef eight = RegisterIntType(&table, 8);
    auto* third = new CpliInt(3);
    ASSERT_NE(eight.Get(), nullptr);
    EXPECT_NE(eight.Get(), seven.Get());
    // Here the node is really made and takes the number itself, so third again follows at a
    // distance of two. Both paths move the count by one.
    EXPECT_EQ(eight.Get()->ID(), second->ID() + 1);
    EXPECT_EQ(third->ID(), second->ID() + 2);
    auto* made = NodeIf<CpliInt>(eight.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Int, 8);
    // The node made through RegisterIntType must have the same class number as one made directly
    // with new.
    EXPECT_EQ(made->ClassNumber(), third->ClassNumber());
    // Only 7 and 8 were registered; first, second and third never entered the table.
    EXPECT_EQ(table.Count(), 2);
}

}  // namespace
