// The type notation of the tests and the type vocabulary of the passes.
#include "support/TypeNotation.h"

#include "support/CheckRecorder.h"

#include "RAROrer/TypesCast/Type.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

namespace {

class Types : public ::testing::Test {
protected:
    void SetUp() override { SetProgram(program_); }
    // Runs before the members are destroyed, so the current program is cleared while the arena
    // still exists and no pointer to it outlasts the test.
    void TearDown() override { SetProgram(nullptr); }

    // Types are interned, as the passes see them.
    CType* T(const std::string& text) { return program_->TypeTable->Register(ParseTypeNotation(text, program_->TypeTable)).Get(); }

    // The order of these members matters: they are initialised from top to bottom, so the arena
    // and its scope are in force when the program is created, and they are destroyed in reverse.
    NodeArena arena_;
    NodeArena::Scope scope_{arena_};
    CpliProgram* program_ = new CpliProgram();
};

// Different spellings come back as one canonical text, on which the expected strings of the typing
// tests rely: case and word order are evened out, REAL and NONVARYING are dropped, and a missing
// precision is filled in, so BIN FIXED reads FIXED BIN(15). A text that cannot be read throws, so
// a typing error in a table does not pass as some other type.
TEST_F(Types, NotationReadsAndWritesBack) {
    struct {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"COMPLEX FIXED DEC(7,2)", "COMPLEX FIXED DEC(7,2)"},
        {"fixed bin(15)", "FIXED BIN(15)"},
        {"BIN FIXED", "FIXED BIN(15)"},
        {"FLOAT DECIMAL(6)", "FLOAT DEC(6)"},
        {"REAL FLOAT BIN(53)", "FLOAT BIN(53)"},
        {"CHAR(10)", "CHAR(10)"},
        {"CHARACTER(*) VARYING", "CHAR(*) VARYING"},
        {"BIT(1) NONVARYING", "BIT(1)"},
        {"GRAPHIC(4) VARYINGZ", "GRAPHIC(4) VARYINGZ"},
        {"WCHAR(2)", "WCHAR(2)"},
        {"PIC FIXED DEC(5,2)", "PIC FIXED DEC(5,2)"},
        {"PIC CHAR(3)", "PIC CHAR(3)"},
        {"(10) FIXED BIN(31)", "(10) FIXED BIN(31)"},
        {"(0:3, 2:*) CHAR(2)", "(0:3,2:*) CHAR(2)"},
        {"(2) (3) BIT(1)", "(2) (3) BIT(1)"},
        {"STRUCT(FIXED BIN(15), CHAR(2), STRUCT(POINTER))", "STRUCT(FIXED BIN(15), CHAR(2), STRUCT(POINTER))"},
        {"AREA(100)", "AREA(100)"},
        {"DATE(CHAR(6))", "DATE(CHAR(6))"},
        {"ENTRY", "ENTRY"}, {"ANY", "ANY"}, {"ERROR", "ERROR"}, {"BUILTIN", "BUILTIN"}, {"OFFSET", "OFFSET"},
    };
    for (const auto& c : cases) EXPECT_EQ(TypeNotation(T(c.text)), c.canonical) << c.text;
    EXPECT_THROW(T("FIXED BIN(15"), std::invalid_argument);
    EXPECT_THROW(T("NOSUCHTYPE"), std::invalid_argument);
}

// WCHAR and ERROR are computational yet have no conversion class, so -1 comes with one report. An
// array answers by its elements, and a structure counts as a locator when its members are
// locators.
TEST_F(Types, ClassesAndConversionClasses) {
    struct {
        const char* type;
        int conversion;
        bool computational;
        bool locator;
    } cases[] = {
        {"FIXED DEC(5)", 0, true, false},   {"FIXED BIN(15)", 1, true, false}, {"FLOAT DEC(6)", 2, true, false},
        {"FLOAT BIN(21)", 3, true, false},  {"PIC FIXED DEC(5)", 4, true, false},
        {"PIC FLOAT DEC(6)", 5, true, false}, {"PIC CHAR(3)", 6, true, false}, {"CHAR(3)", 6, true, false},
        {"BIT(8)", 7, true, false},         {"(4) FLOAT BIN(21)", 3, true, false},
        {"WCHAR(2)", -1, true, false},      {"ERROR", -1, true, false},
        {"STRUCT(POINTER, OFFSET)", -1, false, true}, {"POINTER", -1, false, true}, {"FILE", -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Created anew for each row, so the count of reports below belongs to this row alone.
        CheckRecorder checks;  // no conversion class: reported, -1
        CType* type = T(c.type);
        EXPECT_EQ(IsComputationalType(type), c.computational);
        EXPECT_EQ(IsLocatorType(type), c.locator);
        if (c.computational) {
            EXPECT_EQ(GetConversionClass(type), c.conversion);
            EXPECT_EQ(checks.reports.size(), c.conversion == -1 ? 1u : 0u);
        }
    }
    EXPECT_TRUE(IsErrorType(nullptr));
    bool bit = false, character = false;
    GetTypeClass(T("STRUCT(BIT(1), (2) CHAR(3))"), bit, character);
    EXPECT_TRUE(bit && character);
    // Called with both flags still true from the structure, so the test also shows that they are
    // cleared and not merely left unset.
    GetTypeClass(T("FIXED DEC(5)"), bit, character);
    EXPECT_FALSE(bit || character);
    EXPECT_EQ(GetScale(T("FIXED DEC(7,2)")), 2);
    EXPECT_EQ(GetPrecision(T("PIC FIXED DEC(5,1)")), 5);
    EXPECT_EQ(TypeNotation(GetElementType(T("(2) (3) BIT(1)"))), "BIT(1)");
}

// The result is true when the types differ. The loose form ignores precision, length, base and
// scale but not REAL against COMPLEX or CHAR against BIT. An AREA without a size agrees with one
// of any size, while two different known sizes differ even loosely.
TEST_F(Types, StrictAndLooseComparison) {
    struct {
        const char* a;
        const char* b;
        bool strict;  // true: they differ
        bool loose;
    } cases[] = {
        {"FIXED BIN(15)", "FIXED BIN(31)", true, false},
        {"FIXED DEC(5)", "FLOAT BIN(21)", true, false},  // both REAL
        {"COMPLEX FIXED DEC(5)", "FLOAT BIN(21)", true, true},
        {"FIXED BIN(15)", "FIXED BIN(15)", false, false},
        {"ANY", "CHAR(2)", false, false},
        {"BUILTIN", "FIXED BIN(15)", true, true},
        {"CHAR(2)", "CHAR(3)", true, false},
        {"CHAR(2)", "BIT(2)", true, true},
        {"AREA", "AREA(200)", false, false},
        {"AREA(100)", "AREA(200)", true, true},
        {"ENTRY", "ENTRY", false, false},
        {"POINTER", "FIXED BIN(31)", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CompareTypeClasses(T(c.a), T(c.b), false), c.strict);
        EXPECT_EQ(CompareTypeClasses(T(c.a), T(c.b), true), c.loose);
    }
}

// Bounds matter only where the elements are not computational: (1:3) and (0:2) have 3 elements
// each and pass for numbers, but not for pointers. An asterisk as a bound agrees with any value.
TEST_F(Types, Convertibility) {
    struct {
        const char* a;
        const char* b;
        bool convertible;
    } cases[] = {
        {"FIXED DEC(5)", "CHAR(3)", true},
        {"POINTER", "(3) POINTER", false},
        {"(1:3) FIXED BIN(15)", "(0:2) FIXED DEC(5)", true},  // computational elements
        {"(1:3) POINTER", "(0:2) POINTER", false},
        {"(1:3) POINTER", "(*:3) POINTER", true},
        {"(3) POINTER", "(3) OFFSET", true},
        {"(3) STRUCT(POINTER)", "(3) FILE", false},
        {"ENTRY", "ENTRY", true},
        {"DATE(CHAR(6))", "CHAR(6)", true},
        {"FILE", "ERROR", true},
        {"FILE", "POINTER", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsConvertible(T(c.a), T(c.b)), c.convertible) << c.a << " / " << c.b;
}

// An equal type gives back the operand itself, so callers can convert without asking first and no
// needless cast enters the tree. Otherwise the operand becomes the source of a new cast, which
// carries the target type.
TEST_F(Types, ConversionWrapsOnlyWhatDiffers) {
    auto* operand = new CpliConst(String("1"), TypeRef());
    SetExprType(operand, FixedBin15Type());
    CpliExpr* same = ConvertExpr(operand, T("FIXED BIN(15)"));
    EXPECT_EQ(same, operand);
    CpliExpr* converted = ConvertExpr(operand, FixedBin31Type());
    auto* cast = NodeIf<CpliCast>(converted);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetSource(), operand);
    EXPECT_EQ(cast->VisitMark, 2);
    EXPECT_EQ(TypeNotation(GetExprType(cast)), "FIXED BIN(31)");
    EXPECT_EQ(TypeNotation(Bit1Type()), "BIT(1)");
}

TEST_F(Types, LengthsAndDimensions) {
    // Starts at a value that is neither result, so the 0 below shows that an unknown length resets
    // the variable.
    int length = 7;
    // Parsed without T and so not registered: SetIntTag changes the type in place, and an interned
    // one would change for each of its users.
    CType* star = ParseTypeNotation("CHAR(*)", program_->TypeTable);
    EXPECT_FALSE(GetIntTag(star, length));
    EXPECT_EQ(length, 0);
    SetIntTag(star, 12);
    EXPECT_TRUE(GetIntTag(star, length));
    EXPECT_EQ(length, 12);

    // Starts as true, so the first call has to clear it. Only dimensions are compared, as the
    // differing element types show. An asterisk counts as equal but sets the flag, meaning that
    // the match is not certain. 10 elements against 12 is a plain difference.
    bool unknown = true;
    auto* a = NodeAs<CpliArray>(T("(1:10) FIXED BIN(15)"));
    auto* b = NodeAs<CpliArray>(T("(1:10) CHAR(1)"));
    EXPECT_TRUE(SameArrayDims(a, b, unknown));
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(SameArrayDims(a, NodeAs<CpliArray>(T("(*) BIT(1)")), unknown));
    EXPECT_TRUE(unknown);
    EXPECT_FALSE(SameArrayDims(a, NodeAs<CpliArray>(T("(12) BIT(1)")), unknown));
}

}  // namespace
