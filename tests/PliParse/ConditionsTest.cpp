/*
 * Parses ON, SIGNAL, REVERT, RESIGNAL, IF and GOTO statements and checks the trees and messages
 * that result. Table tests hand Check rows of source text, the statement written back from its
 * tree, and the messages as "number line:col". An empty second column means that no statement is
 * kept. The other tests call Parse and then inspect nodes for key columns, extents, label marks
 * and contextual declarations. Since PL/I keywords are not reserved, several rows use a statement
 * keyword as a plain variable name.
 */
#include "ControlTestSupport.h"

#include <string>
#include <vector>

using namespace control_test;

namespace {

using ConditionStatements = ControlParse;

// Names full and abbreviated, and the argument each condition takes.
TEST_F(ConditionStatements, ReadConditionNamesWithTheirArguments) {
    // Columns are one-based and point at the offending token: in "SIGNAL CHECK(A B);" the B stands
    // in column 16. ENDFILE and ENDPAGE without a file fall back to SYSIN and SYSPRINT, with a
    // message at the condition name, and the statement is kept. KEY has no such fallback, so the
    // statement is dropped and the message points at SYSTEM, column 8.
    Check({
        {"SIGNAL ERROR;", "SIGNAL ERROR", {}},
        {"SIGNAL FOFL;", "SIGNAL FIXEDOVERFLOW", {}},
        {"REVERT UNDF(F);", "REVERT UNDEFINEDFILE(F)", {}},
        {"SIGNAL ATTN;", "SIGNAL ATTENTION", {}},
        {"SIGNAL CHECK;", "SIGNAL CHECK", {}},
        {"SIGNAL CHECK(A, B.C);", "SIGNAL CHECK(A,B.C)", {}},
        {"SIGNAL CHECK(A B);", "", {"5739 1:16"}},
        {"SIGNAL COND(OOPS);", "SIGNAL CONDITION(OOPS)", {}},
        {"SIGNAL CONDITION OOPS;", "", {"5738 1:18"}},
        {"ON ENDFILE SYSTEM;", "ON ENDFILE(SYSIN) SYSTEM", {"5951 1:4"}},
        {"ON ENDPAGE SYSTEM;", "ON ENDPAGE(SYSPRINT) SYSTEM", {"5951 1:4"}},
        {"ON ENDPAGE(P) SYSTEM;", "ON ENDPAGE(P) SYSTEM", {}},
        {"ON KEY SYSTEM;", "", {"5738 1:8"}},
        {"SIGNAL SIZES;", "", {"5790 1:8"}},
        {"SIGNAL 5;", "", {"5790 1:8"}},
        // NO forms are condition prefixes only.
        {"ON NOSIZE SYSTEM;", "", {"5790 1:4"}},
    });
}

// SNAP comes before SYSTEM; SYSTEM not followed by ";" starts the on-unit.
TEST_F(ConditionStatements, ReadOnUnits) {
    // "SYSTEM = 1" is an assignment to a variable named SYSTEM, and "ON = 1;" is no ON statement
    // at all. SNAP after SYSTEM is reported in column 17, but the statement survives. In "ON
    // SIZE;" the semicolon itself is the on-unit, a null statement.
    Check({
        {"ON ERROR SYSTEM;", "ON ERROR SYSTEM", {}},
        {"ON ERROR SNAP SYSTEM;", "ON ERROR SNAP SYSTEM", {}},
        {"ON ERROR SNAP X = 1;", "ON ERROR SNAP X=1", {}},
        {"ON ERROR SYSTEM = 1;", "ON ERROR SYSTEM=1", {}},
        {"ON ERROR SYSTEM SNAP;", "ON ERROR SYSTEM", {"5704 1:17"}},
        {"ON CONDITION(OOPS) GOTO L;", "ON CONDITION(OOPS) GOTO L", {}},
        {"ON SIZE;", "ON SIZE ;", {}},
        {"ON = 1;", "ON=1", {}},
    });
}

TEST_F(ConditionStatements, ReadSignalRevertAndResignal) {
    // Extra text after a complete statement drops it, and each of the three statements reports
    // this under its own number, at the extra token.
    Check({
        {"SIGNAL ERROR X;", "", {"5792 1:14"}},
        {"REVERT ERROR X;", "", {"5791 1:14"}},
        {"RESIGNAL;", "RESIGNAL", {}},
        {"RESIGNAL X;", "", {"5864 1:10"}},
        {"SIGNAL = 1;", "SIGNAL=1", {}},
    });
}

// Extents leave out the label and include the last character: ON starts in column 4 after "L: ",
// and ERROR runs from 7 to 11. The ON node reaches its semicolon in column 19. The SIGNAL node
// leaves its Semicolon key unset, unlike GOTO.
TEST_F(ConditionStatements, MarkTheirKeywordsAndExtent) {
    Parse("L: ON ERROR SYSTEM;\nSIGNAL CHECK(A);");
    const auto written = Written();
    ASSERT_EQ(written.size(), 2u);
    const auto* on = As<CpliOn>(written[0]);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->NodeStart().Column(), 4u);
    EXPECT_EQ(on->NodeEnd().Column(), 19u);
    EXPECT_NE(on->GetLabelMarks(), nullptr);
    const auto* condition = on->GetCondition();
    EXPECT_EQ(condition->NodeStart().Column(), 7u);
    EXPECT_EQ(condition->NodeEnd().Column(), 11u);
    const auto* signal = As<CpliSignal>(written[1]);
    ASSERT_NE(signal, nullptr);
    EXPECT_TRUE(signal->Key.Present());
    EXPECT_EQ(signal->Key.Start().Column(), 1u);
    EXPECT_FALSE(signal->Semicolon.Present());
    EXPECT_EQ(signal->GetCondition()->NodeEnd().Column(), 15u);  // the ")"
}

// In a prefix list every name starting with NO is a negated condition.
TEST_F(ConditionStatements, ReadNegatedConditionPrefixes) {
    // The whole parenthesised list is one label mark holding a sequence of conditions in source
    // order, hence a count of 1 for five names. NO also combines with abbreviations, so NOFOFL
    // gives the negated FIXEDOVERFLOW.
    Parse("(NOSIZE, NOFOFL, NOUNDF, STRZ, CHECK): X = 1;");
    const auto* assignment = First<CpliAssignment>();
    ASSERT_NE(assignment, nullptr);
    const auto* marks = assignment->GetLabelMarks();
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->Count(), 1);
    std::vector<int> types;
    for (CSeqIterator it(As<CSequence>(marks->First()->Get())); it; ++it) types.push_back(As<CpliCondition>(*it)->type);
    EXPECT_EQ(types, (std::vector<int>{CpliCondition::ctNOSIZE, CpliCondition::ctNOFIXEDOVERFLOW,
                                       CpliCondition::ctNOUNDEFINEDFILE,
                                       CpliCondition::ctSTRINGSIZE, CpliCondition::ctCHECK}));
    EXPECT_EQ(OwnMessages(), std::vector<std::string>{});
}

// Condition names and files named in conditions declare what they name
// when nothing else does.
TEST_F(ConditionStatements, DeclareConditionsAndFilesFromTheirUse) {
    // ON ENDFILE names no file, so it is the fallback SYSIN that gets declared. Each check only
    // searches for the attribute word, so further attributes in the declaration do not matter.
    Parse("ON CONDITION(OOPS) SYSTEM;\nON ENDFILE SYSTEM;\nON KEY(F) SYSTEM;");
    EXPECT_NE(ContextualDeclaration("OOPS").find("CONDITION"), std::string::npos);
    EXPECT_NE(ContextualDeclaration("SYSIN").find("FILE"), std::string::npos);
    EXPECT_NE(ContextualDeclaration("F").find("FILE"), std::string::npos);
}

using ConditionalStatements = ControlParse;

// A dangling ELSE belongs to the innermost IF; ELSE followed by ":", "=",
// "." or "->" is a name.
TEST_F(ConditionalStatements, ReadIfWithAndWithoutElse) {
    // In the written-back text, braces enclose a THEN or ELSE unit and "|" separates statements.
    // When ELSE turns out to be a name, the IF ends before it and a second statement follows. With
    // two ELSEs in a row, the second goes to the outer IF. A missing THEN is reported where it was
    // expected, at X in column 6.
    Check({
        {"IF A THEN X = 1;", "IF A THEN {X=1}", {}},
        {"IF A = 1 THEN GOTO L; ELSE X = 2;", "IF A=1 THEN {GOTO L} ELSE {X=2}", {}},
        {"IF A THEN IF B THEN X = 1; ELSE X = 2;", "IF A THEN {IF B THEN {X=1} ELSE {X=2}}", {}},
        {"IF A THEN IF B THEN X = 1; ELSE X = 2; ELSE X = 3;",
         "IF A THEN {IF B THEN {X=1} ELSE {X=2}} ELSE {X=3}", {}},
        {"IF A THEN X = 1; ELSE: Y = 2;", "IF A THEN {X=1} | Y=2", {}},
        {"IF A THEN X = 1; ELSE = 2;", "IF A THEN {X=1} | ELSE=2", {}},
        {"IF A THEN X = 1; ELSE.F = 2;", "IF A THEN {X=1} | ELSE.F=2", {}},
        {"IF A THEN X = 1; ELSE->F = 2;", "IF A THEN {X=1} | ELSE->F=2", {}},
        {"IF A THEN;", "IF A THEN {;}", {}},
        {"IF A X = 1;", "", {"5579 1:6"}},
        {"IF = 1;", "IF=1", {}},
    });
}

// The IF has no semicolon of its own, since the last one belongs to the ELSE unit, yet its extent
// runs through that unit to column 31. The label stays outside the extent.
TEST_F(ConditionalStatements, MarkIfThenAndElse) {
    Parse("L: IF A THEN X = 1; ELSE Y = 2;");
    const auto* s = First<CpliIf>();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->GetLabelMarks(), nullptr);
    EXPECT_EQ(s->IfKey.Start().Column(), 4u);
    EXPECT_EQ(s->ThenKey.Start().Column(), 9u);
    EXPECT_TRUE(s->ElseKey.Present());
    EXPECT_EQ(s->ElseKey.Start().Column(), 21u);
    EXPECT_FALSE(s->Semicolon.Present());
    EXPECT_EQ(s->NodeStart().Column(), 4u);
    EXPECT_EQ(s->NodeEnd().Column(), 31u);  // the ELSE unit's ";"
}

using JumpStatements = ControlParse;

TEST_F(JumpStatements, ReadGotoInBothSpellings) {
    // Both spellings are written back as GOTO, so this table cannot tell them apart; the next test
    // does so by the keys.
    Check({
        {"GOTO L;", "GOTO L", {}},
        {"GO TO L;", "GOTO L", {}},
        {"GOTO P -> L;", "GOTO P->L", {}},
        {"GO L;", "", {"5736 1:4"}},
        {"GOTO L X;", "", {"5737 1:8"}},
    });
}

// Key marks GO or GOTO, and To is present only for the two-word form.
TEST_F(JumpStatements, MarkGoAndTo) {
    struct {
        const char* source;
        unsigned key;  // column of GO / GOTO
        bool to;
        unsigned semicolon;
    } cases[] = {
        {"GOTO L;", 1, false, 7},
        {"GO TO L;", 1, true, 8},
    };
    for (const auto& c : cases) {
        Parse(c.source);
        const auto* s = First<CpliGoto>();
        ASSERT_NE(s, nullptr) << c.source;
        EXPECT_EQ(s->Key.Start().Column(), c.key) << c.source;
        EXPECT_EQ(s->To.Present(), c.to) << c.source;
        EXPECT_TRUE(s->Semicolon.Present()) << c.source;
        EXPECT_EQ(s->Semicolon.Start().Column(), c.semicolon) << c.source;
    }
}

}  // namespace
