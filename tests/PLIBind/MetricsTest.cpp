// The 22 metrics of a program, case by case: each source is the body of one
// outermost procedure T.
#include "PLIBind/BindTestSupport.h"

namespace {

// One row of the table; body goes between the PROC and END of T, so T itself takes part in the
// counts.
struct MetricCase {
    const char* what;
    const char* body;
    // Only the metrics named here are compared, as text; a row says nothing of the others.
    std::map<std::string, std::string> expected;  // metric -> value
};

class MetricsTest : public BindTest, public ::testing::WithParamInterface<MetricCase> {};

TEST_P(MetricsTest, Values) {
    const MetricCase& c = GetParam();
    Bind(std::string("T: PROC;\n") + c.body + "\nEND T;");
    for (const auto& [metric, value] : c.expected) EXPECT_EQ(Attr("PROGRAM", "T", metric.c_str()), value) << metric;
}

// Some sums behind the rows. Three nested IFs and two assignments make StatementsNum 5, so neither
// DO nor END counts. A = A + A twice and A = A twice give 3 + 3 + 2 + 2 = 10 operands with one
// distinct name. With 1010B and 1010 the five operands are A, 1010B, 1010, A and 1010B, of which
// three differ. In the last row T, Q and E make three entry points, both calls go to the nested Q
// and so count as inner calls too, and Q's parameter X is not counted for T.
const MetricCase kMetricCases[] = {
    {"an IF with a comparison and an assignment",
     "DCL (A, B, C) FIXED BIN;\nIF A < B THEN C = 1;",
     {{"StatementsNum", "2"},
      {"ConditionalStatementsNum", "1"},
      {"BinaryDecisionsNum", "1"},
      {"ComputationalStatementsNum", "1"},
      {"NestingLevel", "1"},
      {"UniqueOperandsInConditionsNum", "2"},
      {"OperatorsNum", "3"},
      {"DataElementsNum", "4"}}},  // with the entry name T
    {"nested IFs three deep; a simple DO group adds nothing but its statements",
     "DCL (A, B) FIXED BIN;\nIF A = 1 THEN IF A = 2 THEN IF A = 3 THEN DO;\nB = 1;\nB = 2;\nEND;",
     {{"NestingLevel", "3"}, {"LoopStatementsNum", "0"}, {"BinaryDecisionsNum", "3"}, {"StatementsNum", "5"}}},
    {"DO WHILE with a logical and",
     "DCL (A, B, C) BIT(1);\nDO WHILE(A & B);\nC = A;\nEND;",
     {{"LoopStatementsNum", "1"},
      {"ConditionalStatementsNum", "1"},
      {"BinaryDecisionsNum", "1"},
      {"LogicOperatorsInConditionsNum", "1"},
      {"NestingLevel", "1"}}},
    {"SELECT with three WHENs and an OTHERWISE",
     "DCL A FIXED BIN;\nSELECT(A);\nWHEN(1) A = 2;\nWHEN(2) A = 3;\nWHEN(3) A = 4;\nOTHERWISE A = 0;\nEND;",
     {{"BinaryDecisionsNum", "3"}, {"ConditionalStatementsNum", "1"}, {"NestingLevel", "1"}}},
    {"one variable ten times; declarations are no operands",
     "DCL A FIXED BIN;\nA = A + A;\nA = A + A;\nA = A;\nA = A;",
     {{"OperandsNum", "10"}, {"UniqueOperandsNum", "1"}}},
    {"a binary constant is another operand than the decimal one of its digits",
     "DCL A FIXED BIN;\nA = 1010B + 1010;\nA = 1010B;",
     {{"OperandsNum", "5"}, {"UniqueOperandsNum", "3"}}},
    {"a qualified name counts only its member",
     "DCL 1 S, 2 F FIXED BIN;\nF = S.F;",
     {{"OperandsNum", "2"}, {"UniqueOperandsNum", "1"}}},
    {"PUT and GET STRING are no I/O statements, PUT FILE is",
     "DCL F FILE;\nDCL S CHAR(10);\nPUT STRING(S) LIST('X');\nGET STRING(S) LIST(S);\nPUT FILE(F) LIST(S);",
     {{"IOStatementsNum", "1"}}},
    {"calls, gotos, entries and nested procedures",
     "DCL P POINTER;\nCALL Q;\nCALL Q;\nGOTO L;\nL: ;\nQ: PROC(X);\nDCL X FIXED BIN;\nE: ENTRY;\nEND Q;",
     {{"CallStatementsNum", "2"},
      {"GotoStatementsNum", "1"},
      {"InnerProceduresNum", "1"},
      {"InnerCallStatementsNum", "2"},
      {"EntryPointsNum", "3"},
      {"PointersNum", "1"},
      {"ParametersNum", "0"}}},
};

INSTANTIATE_TEST_SUITE_P(Programs, MetricsTest, ::testing::ValuesIn(kMetricCases));

TEST_F(BindTest, ManyOperandsAreEachCountedOnce) {
    // More names than the operand set first has room for, each met twice.
    std::string source = "T: PROC;\n";
    for (int i = 0; i < 150; ++i) source += "DCL V" + std::to_string(i) + " FIXED BIN;\n";
    // Pairs each name with its mirror: V0 = V149 at the start, V149 = V0 at the end. As i never
    // equals 149 - i, each name is met in two different statements, once as target and once as
    // source. That gives 2 * 150 = 300 operands but 150 distinct ones; a set that lost or doubled
    // names while growing would miss the second number.
    for (int i = 0; i < 150; ++i) source += "V" + std::to_string(i) + " = V" + std::to_string(149 - i) + ";\n";
    Bind(source + "END T;");
    EXPECT_EQ(Attr("PROGRAM", "T", "OperandsNum"), "300");
    EXPECT_EQ(Attr("PROGRAM", "T", "UniqueOperandsNum"), "150");
}

TEST_F(BindTest, EveryOutermostProcedureHasItsOwnMetricsInOrder) {
    // The two programs differ on purpose: A has parameters and no IF, B has an IF and no
    // parameters, so a count carried over from A or put on the wrong record shows up.
    Bind("A: PROC(X, Y);\nDCL (X, Y) FIXED BIN;\nX = Y;\nEND A;\nB: PROC;\nDCL Z FIXED BIN;\nIF Z > 0 THEN Z = 0;\nEND B;");
    EXPECT_EQ(Attr("PROGRAM", "A", "ParametersNum"), "2");
    EXPECT_EQ(Attr("PROGRAM", "A", "ConditionalStatementsNum"), "0");
    EXPECT_EQ(Attr("PROGRAM", "B", "ConditionalStatementsNum"), "1");
    EXPECT_EQ(Attr("PROGRAM", "B", "ParametersNum"), "0");
    // The metrics come first, in their fixed order, then the program record's own.
    std::string names;
    // B is the second program, so this also shows that the order holds after another program was
    // bound. A blank follows each name, which is why the expected text ends in one.
    for (const CErdAttr& a : Entity("PROGRAM", "B")->Attrs()) names += a.Name().ToConstChar() + " ";
    EXPECT_EQ(names,
              "LinesOfCode CallStatementsNum ComputationalStatementsNum ConditionalStatementsNum DataElementsNum "
              "EntryPointsNum GotoStatementsNum InnerProceduresNum InnerCallStatementsNum IOStatementsNum "
              "LoopStatementsNum NestingLevel OperatorsNum OperandsNum ParametersNum PointersNum UniqueOperatorsNum "
              "UniqueOperandsNum BinaryDecisionsNum LogicOperatorsInConditionsNum UniqueOperandsInConditionsNum "
              "StatementsNum MainProgram Language CWID Source ");
}

TEST_F(BindTest, DistinctOperandsAreCountedAnewForEachOutermostProcedure) {
    // B's X and 1 were met in A already; B counts them again, by name.
    Bind("A: PROC;\nDCL X FIXED BIN;\nIF X > 1 THEN X = 1;\nEND A;\n"
         "B: PROC;\nDCL X FIXED BIN;\nIF X > 1 THEN X = 2;\nEND B;");
    // B's operands are X, 1, X and 2: four in all, three distinct, with X and 1 in the condition.
    // If A's names were still held, only 2 would be new and the count would be 1.
    EXPECT_EQ(Attr("PROGRAM", "B", "UniqueOperandsNum"), "3");
    EXPECT_EQ(Attr("PROGRAM", "B", "UniqueOperandsInConditionsNum"), "2");
    EXPECT_EQ(Attr("PROGRAM", "B", "OperandsNum"), "4");
}

TEST_F(BindTest, ACallCountAlreadyOnTheProgramIsAddedTo) {
    Erd->Reset();
    // The record must exist before BindERD runs and carry the type and name the binder uses, or
    // the count would start elsewhere. The leading :: reaches the global Attr, because inside the
    // test the plain name means the fixture's lookup.
    Erd->Entities.Add(String("PROGRAM"), String("T")) << ::Attr(String("CallStatementsNum"), 3, CErdAttr::Integer);
    CpliProgram* program = Parse("T: PROC;\nCALL T;\nCALL T;\nEND T;");
    BindERD(program, "");
    // The 3 set beforehand plus the two CALL statements.
    EXPECT_EQ(Attr("PROGRAM", "T", "CallStatementsNum"), "5");
}

TEST_F(BindTest, DeadCodeContributesNothing) {
    CpliProgram* program = Parse("T: PROC;\nDCL A FIXED BIN;\nA = 1;\nIF A = 1 THEN A = 2;\nEND T;");
    // The mark has to be set between parsing and binding. It goes on the IF alone, not on the
    // assignment A = 2 in its THEN arm, so the expected StatementsNum of 1, for A = 1, shows that
    // what lies below a marked statement is left out with it.
    for (CNode* statement : Written())
        if (statement->IsKindOf(CpliIf::ClassMark())) statement->SetAttribute(2);
    Erd->Reset();
    BindERD(program, "");
    EXPECT_EQ(Attr("PROGRAM", "T", "StatementsNum"), "1");
    EXPECT_EQ(Attr("PROGRAM", "T", "ConditionalStatementsNum"), "0");
}

}  // namespace
