// The macro name table: levels, hiding, label and object words in one entry.
#include "DIDAzivo/MacroState.h"

#include <gtest/gtest.h>

namespace {

// The names and the current level live in one global state, reached through Macro(). Each test
// resets it on the way in and out, so a name or an unclosed level can't leak into the next test.
class MacroNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMacroState(); }
    void TearDown() override { ResetMacroState(); }

    // The variable belongs to the run's pool, and making it does not enter its name in the table;
    // that takes DefineObject or DefineGlobalObject. ResetMacroState empties the pool, so the
    // pointer must not be used after a reset.
    MacroVariable* Var(const char* name, int type = mtChar) {
        return Macro().pool.New<MacroVariable>(MacroType(type), lex(ltIdent, String(name), Pos(), Pos()));
    }
    // No Label stands behind these addresses: the tests only compare them, and nothing may
    // dereference them. The number must not be 0, since a null result means that the name was not
    // found.
    static Label* L(std::uintptr_t n) { return reinterpret_cast<Label*>(n); }
};

TEST_F(MacroNamesTest, InnerLevelsHideOuterOnesUntilLeft) {
    MacroVariable* outer = Var("X");
    MacroVariable* inner = Var("x");
    ASSERT_TRUE(DefineObject(outer));
    EnterNameLevel();
    EXPECT_FALSE(IsObjectDefinedHere("X"));
    ASSERT_TRUE(DefineObject(inner));
    EXPECT_EQ(FindMacroObject("x"), inner);
    EXPECT_TRUE(IsObjectDefinedHere("X"));
    EXPECT_FALSE(DefineObject(Var("X")));  // a duplicate at this level
    LeaveNameLevel();
    EXPECT_EQ(FindMacroObject("X"), outer);
    EXPECT_EQ(CurrentNameLevel(), 0u);
}

TEST_F(MacroNamesTest, NamesMatchInEitherCaseAndWidth) {
    MacroVariable* v = Var("ab_1");
    ASSERT_TRUE(DefineObject(v));
    // The third spelling is ab_1 entirely in full-width characters; the last mixes a full-width A
    // and 1 with a plain B and underscore.
    for (const char16_t* spelling : {u"AB_1", u"Ab_1", u"\uFF41\uFF42\uFF3F\uFF11", u"\uFF21B_\uFF11"}) {
        SCOPED_TRACE(String(spelling).ToConstChar());
        EXPECT_EQ(FindMacroObject(String(spelling)), v);
    }
    EXPECT_EQ(FindMacroObject("AB_2"), nullptr);
    // The underscore counts as part of the name and is not skipped in the comparison.
    EXPECT_EQ(FindMacroObject("AB1"), nullptr);
}

TEST_F(MacroNamesTest, RedefinitionAfterLeavingFindsTheNewLevel) {
    EnterNameLevel();
    EnterNameLevel();
    ASSERT_TRUE(DefineObject(Var("A")));
    LeaveNameLevel();
    LeaveNameLevel();
    EnterNameLevel();
    MacroVariable* again = Var("A");
    // The first A was defined at level 2 and this one at level 1. An entry left behind by the
    // closed level must neither refuse the new definition as a duplicate nor be found in its
    // place.
    ASSERT_TRUE(DefineObject(again));
    EXPECT_EQ(FindMacroObject("A"), again);
}

TEST_F(MacroNamesTest, GlobalObjectsOutliveInnerLevels) {
    EnterNameLevel();
    MacroVariable* global = Var("G");
    // The object is entered at level 0 although level 1 is current, so it is not "defined here"
    // and survives leaving the level.
    ASSERT_TRUE(DefineGlobalObject(global));
    EXPECT_FALSE(IsObjectDefinedHere("G"));
    LeaveNameLevel();
    EXPECT_EQ(FindMacroObject("G"), global);
}

TEST_F(MacroNamesTest, AnObjectFillsAnOuterLabelOnlyEntry) {
    ASSERT_TRUE(DefineLabel("L", L(8)));
    EnterNameLevel();
    MacroVariable* v = Var("L");
    // Level 0 already has an entry L with a label but no object. The object goes into that entry
    // instead of a new one at level 1, which is why it is still found after the level is left.
    ASSERT_TRUE(DefineObject(v));
    EXPECT_EQ(FindMacroObject("L"), v);
    EXPECT_EQ(FindLabel("l"), L(8));
    EXPECT_FALSE(IsObjectDefinedHere("L"));  // the entry keeps its outer level
    EXPECT_FALSE(IsLabelDefinedHere("L"));
    LeaveNameLevel();
    EXPECT_EQ(FindMacroObject("L"), v);
}

TEST_F(MacroNamesTest, LabelsFollowTheSameRules) {
    ASSERT_TRUE(DefineLabel("LOOP", L(8)));
    EXPECT_FALSE(DefineLabel("loop", L(16)));
    EXPECT_TRUE(IsLabelDefinedHere("Loop"));
    EnterNameLevel();
    EXPECT_TRUE(DefineLabel("LOOP", L(16)));
    EXPECT_EQ(FindLabel("LOOP"), L(16));
    LeaveNameLevel();
    EXPECT_EQ(FindLabel("LOOP"), L(8));
    EXPECT_EQ(FindLabel("NONE"), nullptr);
}

TEST_F(MacroNamesTest, KeysSharingABucketAreFoundApart) {
    MacroNameTable<int> table;
    EXPECT_EQ(MacroNameTable<int>::Hash(String()), 0);
    // Find two different keys of one bucket.
    String a(u"A"), b;
    // Two-character keys BA, BB and so on are tried until one hashes like "A". Their length keeps
    // them different from a, and both loops stop at the first hit because b is then no longer
    // empty.
    for (char16_t c = u'B'; b.isEmpty(); ++c) {
        for (char16_t d = u'A'; d <= u'Z' && b.isEmpty(); ++d) {
            String k(std::u16string{c, d});
            if (MacroNameTable<int>::Hash(k) == MacroNameTable<int>::Hash(a)) b = k;
        }
    }
    table.Insert(a, 1, 0);
    table.Insert(b, 2, 0);
    EXPECT_EQ(table.Find(a)->value, 1);
    EXPECT_EQ(table.Find(b)->value, 2);
    EXPECT_EQ(table.Find(String(u"a")), nullptr);  // the table itself compares exactly
    table.EnterLevel();
    table.Insert(a, 3, 1);
    EXPECT_EQ(table.Find(a)->value, 3);
    // With false the search stays within the current level, and b was inserted at level 0.
    EXPECT_EQ(table.Find(b, false), nullptr);
    table.LeaveLevel();
    EXPECT_EQ(table.Find(a)->value, 1);
}

TEST_F(MacroNamesTest, LevelsLeftGiveTheirEntriesToLaterOnes) {
    // A loop pass defines its labels at a level of its own: the table must
    // not grow with the passes, and a reused entry must answer for its new key.
    MacroNameTable<int> table;
    table.Insert(String(u"OUTER"), 1, 0);
    for (int pass = 0; pass < 1000; ++pass) {
        table.EnterLevel();
        table.Insert(String(pass % 2 ? u"ODD" : u"EVEN"), pass, table.level);
        table.Insert(String(u"OUTER"), -pass, table.level);
        table.LeaveLevel();
    }
    // One entry for the outer name plus two that every pass reuses; without reuse, 1000 passes
    // would leave 2001.
    EXPECT_EQ(table.Allocated(), 3u);
    table.EnterLevel();
    table.Insert(String(u"NEW"), 7, table.level);
    EXPECT_EQ(table.Find(String(u"NEW"))->value, 7);
    EXPECT_EQ(table.Find(String(u"ODD")), nullptr);
    EXPECT_EQ(table.Find(String(u"EVEN")), nullptr);
    table.LeaveLevel();
    EXPECT_EQ(table.Find(String(u"NEW")), nullptr);
    EXPECT_EQ(table.Find(String(u"OUTER"))->value, 1);
}

TEST_F(MacroNamesTest, LongNamesAreFoundByTheirWholeKey) {
    MacroVariable* v = Var(std::string(40, 'q').c_str());
    ASSERT_TRUE(DefineObject(v));
    EXPECT_EQ(FindMacroObject(String(std::string(40, 'Q'))), v);
    // Keys that are a shorter or longer run of the same letter must not match, as they would if
    // only a prefix were compared.
    for (std::size_t length : {31u, 39u, 41u}) EXPECT_EQ(FindMacroObject(String(std::string(length, 'Q'))), nullptr);
}

TEST_F(MacroNamesTest, ResetForgetsEverything) {
    ASSERT_TRUE(DefineObject(Var("KEEP")));
    ResetMacroState();
    EXPECT_EQ(FindMacroObject("KEEP"), nullptr);
    EXPECT_EQ(Macro().pool.Size(), 0u);
}

}  // namespace

namespace {

// Variable objects: the four constructors, initial values and replacement.
TEST(MacroVariable, ConstructorsSetTheirFlagsAndInitialValues) {
    // These tests have no fixture, so the reset is done by hand.
    ResetMacroState();
    const lex name(ltIdent, String("V"), Pos(), Pos());
    MacroVariable fixed(MacroType(mtFixed), name);
    EXPECT_TRUE(fixed.active && fixed.rescan && fixed.internal && fixed.unassigned);
    ASSERT_TRUE(fixed.value);
    EXPECT_EQ(fixed.value->fixed, 0);
    // Converted to text, a FIXED zero is padded with blanks on the left to eight characters.
    EXPECT_EQ(fixed.ValueCopy().text.ToConstChar(), "       0");

    MacroVariable chars(MacroType(mtChar), name);
    EXPECT_TRUE(chars.value && chars.value->text.isEmpty());
    EXPECT_FALSE(MacroVariable(MacroType(mtEntry), name).value);

    MacroType star(mtChar);
    star.SetStarDimensions(2);
    MacroVariable starred(star, name);
    ASSERT_TRUE(starred.value);
    // Star dimensions give no bounds to size an array by, so the value exists without one. With
    // bounds 1 to 2 and 1 to 3, as below, 2 * 3 = 6 elements are made at once.
    EXPECT_FALSE(starred.value->array);
    MacroType known(mtBit);
    known.SetBounds({{1, 2}, {1, 3}});
    MacroVariable array(known, name);
    ASSERT_TRUE(array.value && array.value->array);
    EXPECT_EQ(array.value->array->elements.size(), 6u);

    MacroVariable parameter(MacroVariable::ParameterTag{}, name, 4);
    EXPECT_TRUE(parameter.parameter && parameter.active);
    EXPECT_EQ(parameter.localNumber, 4);
    MacroRoutine routine;
    MacroVariable procedure(MacroVariable::ProcedureTag{}, name, &routine);
    EXPECT_EQ(procedure.typeCode, mtEntry);
    EXPECT_FALSE(procedure.active);
    EXPECT_TRUE(procedure.definedByProcedure);
    EXPECT_EQ(procedure.code, &routine);
    // Without a routine the same constructor leaves the name active, unlike the one given code
    // above.
    EXPECT_TRUE(MacroVariable(MacroVariable::ProcedureTag{}, name).active);
}

TEST(MacroVariable, ReplacementRescansOnlyWhenAskedTo) {
    MacroVariable v(MacroType(mtChar), lex(ltIdent, String("V"), Pos(), Pos()));
    v.value->text = String("x");
    int calls = 0;
    // The stub's "!" makes a rescan visible in the text, and the counter shows whether it was
    // called at all.
    auto scan = [&](const String& text, int) {
        ++calls;
        return text + "!";
    };
    EXPECT_EQ(v.ReplacementValue(0, scan).text.ToConstChar(), "x!");
    // An argument of 2 suppresses the rescan even though the variable's flag is set; with 0, the
    // flag decides.
    EXPECT_EQ(v.ReplacementValue(2, scan).text.ToConstChar(), "x");
    v.rescan = false;
    EXPECT_EQ(v.ReplacementValue(0, scan).text.ToConstChar(), "x");
    EXPECT_EQ(calls, 1);
}

}  // namespace
