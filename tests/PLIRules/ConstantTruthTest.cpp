// The truth of constant conditions and the values of PL/I literals, as
// branch pruning and decision resolution judge them.
#include "RulesTestSupport.h"

#include "PliEval/Truth.h"

namespace {

class ConstantTruthTest : public RulesTest {
protected:
    // The condition of `IF <condition> THEN ...` in a small procedure.
    CpliExpr* Condition(const std::string& condition) {
        Analyse("M: PROC;\nDCL V FIXED BIN(31);\nDCL C CHAR(4);\nIF " + condition + " THEN V = 1;\nEND M;");
        auto* statement = NodeAs<CpliIf>(Find(program_, [](CNode* n) { return NodeIf<CpliIf>(n) != nullptr; }));
        return statement ? statement->GetCondition() : nullptr;
    }
};

TEST_F(ConstantTruthTest, ConditionsAreAlwaysTrueAlwaysFalseOrOpen) {
    enum Judgement { True, False, Open };
    const struct {
        const char* condition;
        Judgement expected;
    } cases[] = {
        {"'1'B", True},
        {"'0'B", False},
        {"'0010'B", True},
        {"^'1'B", False},
        {"'1'B & '0'B", False},
        {"'1'B | '0'B", True},
        {"1 = 1", True},
        {"2 < 1", False},
        {"2 + 3 = 5", True},
        {"-2 < 0", True},
        {"'AB' = 'AB  '", True},  // the shorter string is padded with blanks
        {"'AB' || 'C' = 'ABC'", True},
        {"'A' > 'B'", False},
        {"'1'B = '100'B", True},  // padded with zeros on the right
        {"'1'B = '010'B", False},
        {"6 / 3 = 2", True},
        // Binary constants read in base two (the parser keeps them without their B).
        {"1010B = 10", True},
        {"01010B + 1 = 11", True},
        {"1010B = 1010", False},
        {"1.1E1B = 3", True},
        // Left open: variables, conversions, precision and conditions.
        {"V = 1", Open},
        {"C = 'A'", Open},
        {"1 / 3 * 3 = 1", Open},  // FIXED DECIMAL precision decides
        {"1 / 0 = 1", Open},
        {"'A' = 1", Open},
        {"'1'B & V = 1", Open},
        {"1 || 'A' = 'A'", Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        CpliExpr* condition = Condition(c.condition);
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(IsAlwaysTrue(condition), c.expected == True);
        EXPECT_EQ(IsAlwaysFalse(condition), c.expected == False);
        EXPECT_EQ(CanBeTrue(condition), c.expected != False);
        EXPECT_EQ(CanBeFalse(condition), c.expected != True);
    }
}

TEST_F(ConstantTruthTest, LiteralsAUserWritesParseInTheirBase) {
    const struct {
        const char* literal;
        bool parsed;
        double number;
    } cases[] = {
        {"12", true, 12}, {" -3.5 ", true, -3.5}, {"1010B", true, 10}, {"01010b", true, 10},
        {"12B", false, 0}, {"1.5X", false, 0},  {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        ConstValue value;
        ASSERT_EQ(ParseLiteral(c.literal, value), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(value, ConstValue::OfNumber(c.number));
        }
    }
}

TEST_F(ConstantTruthTest, LiteralsUndecorateToTheirValues) {
    const struct {
        const char* literal;
        const char* value;
    } cases[] = {
        {"'ABC'", "ABC"},         {"'IT''S'", "IT'S"},  {"\"SAY \"\"HI\"\"\"", "SAY \"HI\""},
        {"'4142'X", "AB"},        {"'101'B", "101"},    {"'A'B4", "1010"},
        {"'7'B3", "111"},         {"'xy'c", "xy"},      {"  42  ", "42"},
        {"''", ""},               {"DEBUG", "DEBUG"},
        // Malformed: kept as written.
        {"'ABC", "'ABC"},         {"'C1C'X", "'C1C'X"}, {"'102'B", "'102'B"},
        {"'AB'Q", "'AB'Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(StringData::UnDecorate(String(c.literal)).ToConstChar(), std::string(c.value));
    }
}

}  // namespace
