// Builtin function and subroutine names to numbers and back.
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/NodeCopier.h"

#include <gtest/gtest.h>

namespace {

using Fn = CpliBuiltinCall;
using Sub = CpliBuiltinSubroutine;

// Both look-ups are asked for each name, so a row also shows that a function name is not taken for
// a subroutine and the reverse. The look-ups ignore case, and a miss gives the NOT_BUILTIN values,
// not -1 or 0, because 0 is a real subroutine number: PLIRETC has it.
TEST(VAZBuiltinNames, NamesGiveTheirNumbers) {
    struct Case {
        const char* name;
        int function;
        int subroutine;
    } cases[] = {
        {"ABS", Fn::ABS, Sub::NOT_BUILTIN_SUBROUTINE},
        {"abs", Fn::ABS, Sub::NOT_BUILTIN_SUBROUTINE},
        {"aBs", Fn::ABS, Sub::NOT_BUILTIN_SUBROUTINE},
        {"Char", 15, Sub::NOT_BUILTIN_SUBROUTINE},  // the abbreviation, not the variant 94
        {"character", 15, Sub::NOT_BUILTIN_SUBROUTINE},
        {"PTR", Fn::POINTER, Sub::NOT_BUILTIN_SUBROUTINE},
        {"dim", 27, Sub::NOT_BUILTIN_SUBROUTINE},
        {"Null", 51, Sub::NOT_BUILTIN_SUBROUTINE},
        {"size", 202, Sub::NOT_BUILTIN_SUBROUTINE},
        {"PtrSubtract", Fn::POINTERSUBTRACT, Sub::NOT_BUILTIN_SUBROUTINE},
        {"center", Fn::CENTERLEFT, Sub::NOT_BUILTIN_SUBROUTINE},
        {"CHARVAL", 230, Sub::NOT_BUILTIN_SUBROUTINE},
        {"CHECKSTG", 231, Sub::NOT_BUILTIN_SUBROUTINE},
        {"ENDFILE", 130, Sub::NOT_BUILTIN_SUBROUTINE},
        {"WLOW", 254, Sub::NOT_BUILTIN_SUBROUTINE},
        {"PLIRETC", Fn::NOT_BUILTIN, 0},
        {"asmtdli", Fn::NOT_BUILTIN, Sub::ASMTDLI},
        {"NOSUCHNAME", Fn::NOT_BUILTIN, Sub::NOT_BUILTIN_SUBROUTINE},
        {"ADD_4", Fn::NOT_BUILTIN, Sub::NOT_BUILTIN_SUBROUTINE},
        {"", Fn::NOT_BUILTIN, Sub::NOT_BUILTIN_SUBROUTINE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuiltinFunctionId(String(c.name)), c.function) << c.name;
        EXPECT_EQ(BuiltinSubroutineId(String(c.name)), c.subroutine) << c.name;
    }
}

// Every name given back is found again, and no look-up yields a variant.
TEST(VAZBuiltinNames, NamesRoundTripAndNeverGiveVariants) {
    // The loop includes Y4YEAR, number 224, the last number whose name BuiltinFunctionName is
    // expected to give back.
    for (int n = 0; n <= Fn::Y4YEAR; ++n) {
        SCOPED_TRACE(n);
        const String name = BuiltinFunctionName(n);
        ASSERT_FALSE(name.isEmpty());
        // A variant shares its spelling with another entry, so it cannot come back to its own
        // number: 94 gives CHAR, but looking up CHAR gives 15. Its name must still be non-empty,
        // which is why the skip comes after that check.
        const bool variant = n >= Fn::ADD_4 && n <= Fn::TRANSLATE_3;
        if (variant) continue;
        EXPECT_EQ(BuiltinFunctionId(name), n);
    }
    // This loop reads the raw table and so also covers entries above Y4YEAR, for which
    // BuiltinFunctionName gives an empty name. The number found may differ from n; it just must
    // not be a variant. CHECKSTG_0 lies outside the ADD_4 to TRANSLATE_3 range and needs its own
    // comparison.
    for (int n = 0; n < Fn::NOT_BUILTIN; ++n) {
        const int back = BuiltinFunctionId(String(Fn::Names[n]));
        EXPECT_FALSE((back >= Fn::ADD_4 && back <= Fn::TRANSLATE_3) || back == Fn::CHECKSTG_0) << n;
    }
    // Subroutines have no variants to skip, so all numbers from 0 up to the sentinel must return
    // to themselves.
    for (int n = 0; n < Sub::NOT_BUILTIN_SUBROUTINE; ++n)
        EXPECT_EQ(BuiltinSubroutineId(BuiltinSubroutineName(n)), n);
}

// The two directions are not symmetric: CHARVAL is found as 230, yet 230 gives an empty name, as
// do 225, the sentinel and -1. Numbers out of range yield empty text and no failure.
TEST(VAZBuiltinNames, NumbersGiveTheirNames) {
    struct Case {
        int number;
        const char* function;
    } cases[] = {
        {130, "ENDFILE"}, {15, "CHARACTER"}, {94, "CHAR"}, {88, "ADD"}, {27, "DIMENSION"},
        {224, "Y4YEAR"},  {225, ""},         {230, ""},    {Fn::NOT_BUILTIN, ""}, {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuiltinFunctionName(c.number).ToConstChar(), c.function) << c.number;
    EXPECT_EQ(BuiltinSubroutineName(Sub::PLIRETC).ToConstChar(), "PLIRETC");
    EXPECT_EQ(BuiltinSubroutineName(Sub::NOT_BUILTIN_SUBROUTINE).ToConstChar(), "");
    EXPECT_EQ(BuiltinSubroutineName(12).ToConstChar(), "");
}

TEST(VAZBuiltinNames, EqualNoCaseComparesUpperCased) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"substr", "SUBSTR", true}, {"SubStr", "substr", true}, {"", "", true},
                 {"SUBSTR", "SUBST", false}, {"abc", "abd", false}};
    for (const Case& c : cases) EXPECT_EQ(EqualNoCase(String(c.a), String(c.b)), c.equal) << c.a << " " << c.b;
}

TEST(VAZBuiltinNames, BuiltinDeclareIsSharedByTheCopiesInTheCurrentBlock) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    auto* declare = new CpliElementaryDeclare();
    NodeCopier copier;
    auto* copy = ToCpliDeclare(copier.Copy(declare));
    auto* other = new CpliElementaryDeclare();
    auto* block = new CpliBlock();
    if (!block->SubDeclarations) block->SubDeclarations = new NodeRefPList();
    // The cast to the common base is needed because the elements of a braced list in a range loop
    // must all have one type.
    for (CpliDeclare* d : {static_cast<CpliDeclare*>(declare), copy, static_cast<CpliDeclare*>(other)}) block->SubDeclarations->AddToTail(new NodeRef(d));

    // The block must be current while the declaration is changed, since that is how its copies are
    // found. It is left before the assertions, because a failing ASSERT returns at once and would
    // leave the block entered for later tests.
    EnterBlock(block);
    MakeBuiltinDeclare(declare);
    LeaveBlock();

    CpliConstructor* constructor = declare->GetTypeConstructor();
    ASSERT_NE(constructor, nullptr);
    ASSERT_TRUE(constructor->IsKindOf(CpliSimpleConstructor::ClassMark()));
    CNode* type = static_cast<CpliSimpleConstructor*>(constructor)->Type.Get();
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsKindOf(CpliBuiltin::ClassMark()));
    // The comparison is by address: the copy points to the same constructor object, not to an
    // equal one. The unrelated declaration in the same block stays without a constructor.
    EXPECT_EQ(copy->GetTypeConstructor(), constructor);
    EXPECT_EQ(other->GetTypeConstructor(), nullptr);

    // Outside any block only the declaration itself changes.
    auto* alone = new CpliElementaryDeclare();
    MakeBuiltinDeclare(alone);
    EXPECT_NE(alone->GetTypeConstructor(), nullptr);
}

}  // namespace
