/*
 * Checks the free functions that reduce operand nodes to a variable, a text, a port name, a data
 * type code or a decision record. The tests build small trees by hand, mostly around one declared
 * variable X, pass them to the function and compare the result, with a label in the tables to tell
 * which case failed. The current procedure, the program, the cached names and the name counter are
 * state outside the nodes, so the tests for generated names and decisions depend on the order of
 * their calls.
 */
#include "ProgramTestSupport.h"

#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Common/Load.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/Hooks.h"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

class VAZEntryPoints : public ProgramTest {
protected:
    CpliVarDeclare* x_ = Declared("X");
    // Must stay below x_: members are initialised in declaration order, and VarOf needs the
    // finished declaration.
    CpliVar* var_ = VarOf(x_);
};

// ---------------------------------------------------------------- GetPLIVar

TEST_F(VAZEntryPoints, GetVarStripsWrappersAroundTheVariable) {
    auto other = [] { return new CpliIdentifier(String("P")); };
    // The variable does not sit at the same place in every wrapper: CpliOf takes it first, while
    // CpliRoughOf, CpliLocator and CpliHandle take it second. Picking the wrong side would return
    // the identifier P. The nested cases need more than one step, for example cast, then slice,
    // then variable.
    const std::vector<std::pair<std::string, std::function<CNode*(CpliExpr*)>>> wrappers = {
        {"variable itself", [](CpliExpr* v) { return v; }},
        {"member of a structure", [&](CpliExpr* v) { return new CpliOf(v, other()); }},
        {"cast", [](CpliExpr* v) { return new CpliCast(v); }},
        {"cast around a slice", [](CpliExpr* v) { return new CpliCast(new CpliSlice(v, new CSequence())); }},
        {"qualified name", [&](CpliExpr* v) { return new CpliRoughOf(other(), v); }},
        {"locator", [&](CpliExpr* v) { return new CpliLocator(other(), v); }},
        {"handle", [&](CpliExpr* v) { return new CpliHandle(other(), v); }},
        {"member of a member", [&](CpliExpr* v) { return new CpliOf(new CpliOf(v, other()), other()); }},
    };
    for (const auto& [what, wrap] : wrappers) EXPECT_EQ(GetPLIVar(wrap(var_)), var_) << what;

    // An operation is no wrapper, so the node itself comes back, even though both operands are the
    // same variable. Callers therefore cannot take a non-null result for a variable.
    CNode* sum = new CpliBinaryOp(CpliBinaryOp::Plus, var_, var_);
    EXPECT_EQ(GetPLIVar(sum), sum);
    EXPECT_EQ(GetPLIVar(new CpliCast()), nullptr);  // a wrapper around nothing
    EXPECT_EQ(GetPLIVar(nullptr), nullptr);
}

// ---------------------------------------------------------------- IsPLIVar

TEST_F(VAZEntryPoints, IsVarTellsRunTimeValuesFromConstants) {
    auto* constantDeclaration = new CpliConstantDeclare();
    // For a variable node the declaration decides: X is a run-time value, while a node bound to a
    // constant declaration, or to none, is not. Calls and operations count as run-time values by
    // their kind alone, as the builtin call without any operand shows.
    const std::vector<std::tuple<std::string, CNode*, bool>> cases = {
        {"declared variable", var_, true},
        {"variable inside a cast", new CpliCast(VarOf(x_)), true},
        {"named constant", VarOf(constantDeclaration), false},
        {"variable without declaration", new CpliVar(), false},
        {"call", new CpliCall(new CpliIdentifier(String("F")), nullptr), true},
        {"builtin call", new CpliBuiltinCall(), true},
        {"operation", new CpliBinaryOp(CpliBinaryOp::Plus, VarOf(x_), VarOf(x_)), true},
        {"constant", Constant("12", CpliArithmetic::CpliDecFixed(2, 0)), false},
        {"identifier", new CpliIdentifier(String("E")), false},
        {"null", nullptr, false},
    };
    for (const auto& [what, node, expected] : cases) EXPECT_EQ(IsPLIVar(node), expected) << what;
}

// ---------------------------------------------------------------- GetPLIValue

TEST_F(VAZEntryPoints, ValueIsTheTextThatStandsForTheOperand) {
    // String constants lose their outer quotes, and a doubled quote of the same kind becomes one:
    // 'IT''S' gives IT'S. Binary constants get their B back, so 1010 gives 1010B. A qualified
    // variable gives only its own name, X and not S. An empty constant and a variable without
    // declaration both give an empty text, so the result alone does not tell them apart.
    const std::vector<std::tuple<std::string, CNode*, std::string>> cases = {
        {"string constant", Constant("'ABC'", CpliString::CpliChar(3, Types())), "ABC"},
        {"empty string constant", Constant("''", CpliString::CpliChar(0, Types())), ""},
        {"doubled quotes read as one", Constant("'IT''S'", CpliString::CpliChar(4, Types())), "IT'S"},
        {"double-quoted", Constant("\"SAY \"\"HI\"\"\"", CpliString::CpliChar(8, Types())), "SAY \"HI\""},
        {"numeric constant", Constant("12", CpliArithmetic::CpliDecFixed(2, 0)), "12"},
        {"binary constant, kept without its B", Constant("1010", CpliArithmetic::CpliBinFixed(4, 0)), "1010B"},
        {"variable", var_, "X"},
        {"qualified variable", new CpliOf(VarOf(x_), new CpliIdentifier(String("S"))), "X"},
        {"name bound as a plain node", new CpliVarNode(x_), "X"},
        {"declaration", Declared("Y"), "Y"},
        {"identifier", new CpliIdentifier(String("map1")), "map1"},
        {"variable without declaration", new CpliVar(), ""},
    };
    for (const auto& [what, node, expected] : cases) EXPECT_EQ(Text(GetPLIValue(node)), expected) << what;
}

// Generated names: <main entry>.<file+1>.<line+1>.<column+1>.<counter>.
TEST_F(VAZEntryPoints, OtherNodesGetAGeneratedNameKeptPerNode) {
    EnterProcedure("P");
    auto at = [](CNode* node, int file, int line, int column) {
        node->SetNodeStart(FileCoordinate(file, line, column));
        return node;
    };
    CNode* sum = at(new CpliBinaryOp(CpliBinaryOp::Plus, var_, var_), 0, 9, 4);
    CNode* pointer = at(new CpliPointerConst(), 2, 0, 0);  // only the exact constant class has a text

    const std::string first = Text(GetPLIValue(sum));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(P\.1\.10\.5\.(\d+))"))) << first;
    // The starting number is read from the first name and not assumed, because the counter
    // survives a program reset and other tests in the same process may have advanced it. The later
    // expectations are offsets from it.
    const unsigned counter = std::stoul(m[1]);
    EXPECT_EQ(Text(GetPLIValue(sum)), first);  // the same node keeps its name
    // The offset is 1 and not 2: asking again for the name of sum was answered from the cache and
    // used up no number.
    EXPECT_EQ(Text(GetPLIValue(pointer)), "P.3.1.1." + std::to_string(counter + 1));

    // Without a current procedure the entry part is empty, so a new name starts with the dot.
    SetProcedure(nullptr);
    CNode* noProcedure = at(new CpliUnaryOp(CpliUnaryOp::Minus, var_), 0, 0, 0);
    EXPECT_EQ(Text(GetPLIValue(noProcedure)), ".1.1.1." + std::to_string(counter + 2));
    EXPECT_EQ(Text(GetPLIValue(sum)), first);  // a cached name stays, whatever the procedure

    // A new program forgets the names (its nodes may reuse the addresses); the
    // counter goes on, so no name is handed out twice.
    ResetProgramState();
    // Same node and position as before, but a new name: the cached one is gone, no procedure is
    // set, and the counter has moved on three times since the first name (pointer, noProcedure and
    // now sum).
    EXPECT_EQ(Text(GetPLIValue(sum)), ".1.10.5." + std::to_string(counter + 3));
}

// ---------------------------------------------------------------- CorrectPLIPortNameForMapSet

TEST_F(VAZEntryPoints, PortNameJoinsAConstantMapWithItsMapSet) {
    auto constant = [](const char* name) { return new CpliIdentifier(String(name)); };
    struct Case {
        std::string what;
        CNode* map;
        CNode* mapSet;
        std::string expected;
    };
    // The map set comes first in the joined name, and a missing one is replaced by the map's own
    // name, giving M1.M1. If either operand is a variable its name is not known here, and the port
    // keeps the text it came with.
    const std::vector<Case> cases = {
        {"map and map set", constant("M1"), constant("S1"), "S1.M1"},
        {"no map set", constant("M1"), nullptr, "M1.M1"},
        {"variable map", var_, constant("S1"), "PORT"},
        {"variable map set", constant("M1"), var_, "PORT"},
    };
    for (const Case& c : cases) {
        // The function changes its argument in place, so each case needs a fresh port; otherwise
        // an unchanged result could be left over from the case before.
        String port("PORT");
        CorrectPLIPortNameForMapSet(port, c.map, c.mapSet);
        EXPECT_EQ(Text(port), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------- genDatatype

CType* Fixed(unsigned precision, int scale) { return CpliArithmetic::CpliBinFixed(precision, scale); }

TEST_F(VAZEntryPoints, DataTypeCodesOfDeclaredTypes) {
    // Distinct iterations: the type table would take equal pictures for one.
    auto picture = [&](const char* pictureText, CType* arithmetic, CType* string) {
        auto* p = new CpliPicture(String(pictureText));
        // Only the type that is passed gets set, so each picture row shows the code that follows
        // from one attached type.
        if (arithmetic) p->ArithmeticType = Register(arithmetic);
        if (string) p->StringType = Register(string);
        return p;
    };
    // The FIXED rows stand in pairs on both sides of a limit. With scale 0, precision 31 still has
    // a code and 32 has none. With precision 0 the scale chooses: 4 gives sqlSmallInt, 9
    // sqlInteger, 10 nothing. A scale above the precision is accepted for (5,8), an excess of 3,
    // but not for (5,9); (16,17) is refused although its excess is only 1.
    const std::vector<std::tuple<std::string, CType*, int>> cases = {
        {"FIXED BINARY(15)", Fixed(15, 0), sqlDecimal},
        {"FIXED(31)", Fixed(31, 0), sqlDecimal},
        {"FIXED(32)", Fixed(32, 0), sqlNoType},
        {"FLOAT", CpliArithmetic::CpliBinFloat(21), sqlDouble},
        {"precision 0, scale 4", Fixed(0, 4), sqlSmallInt},
        {"precision 0, scale 9", Fixed(0, 9), sqlInteger},
        {"precision 0, scale 10", Fixed(0, 10), sqlNoType},
        {"scale above precision by 3", Fixed(5, 8), sqlDouble},
        {"scale above precision by 4", Fixed(5, 9), sqlNoType},
        {"scale above a precision of 16", Fixed(16, 17), sqlNoType},
        {"CHARACTER", CpliString::CpliChar(8, Types()), sqlChar},
        {"BIT", CpliString::CpliBit(1, Types()), sqlChar},
        {"PICTURE with an arithmetic type", picture("99V9", CpliArithmetic::CpliBinFloat(5), nullptr), sqlDouble},
        {"PICTURE with a string type only", picture("XXX", nullptr, CpliString::CpliChar(3, Types())), sqlChar},
        {"POINTER", new CpliPointer(), sqlNoType},
    };
    for (const auto& [what, type, expected] : cases) EXPECT_EQ(genDatatype(Register(type), -1), expected) << what;
}

// ---------------------------------------------------------------- AddPLIDecision

TEST_F(VAZEntryPoints, DecisionsAreAppendedToTheProgram) {
    CpliProcedure* procedure = EnterProcedure("P");
    auto* statement = new NodeRef(new CpliCallStatement());
    // Two separate nodes for the same declaration: ids are attached to nodes, so one can have an
    // id while the other has none.
    auto* unnamed = new NodeRef(VarOf(x_));
    auto* named = new NodeRef(VarOf(x_));
    crossweb::CreateCWID(statement->Get());
    crossweb::CreateCWID(named->Get());
    // The list does not exist until the first decision is added, so code that reads it must allow
    // for null.
    ASSERT_EQ(program_->GetDecisions(), nullptr);

    AddPLIDecision(statement, unnamed, String("PROGRAMENTRY"), String("D1"));
    AddPLIDecision(statement, named, String("DATAPORT"), String("D2"));

    CSequence* decisions = program_->GetDecisions();
    ASSERT_NE(decisions, nullptr);
    ASSERT_EQ(decisions->Count(), 2);
    auto* first = ToCpliDecision(decisions->At(0)->Get());
    auto* second = ToCpliDecision(decisions->At(1)->Get());
    // Pointers are compared here: the decision holds the very references passed in, not copies of
    // them.
    EXPECT_EQ(first->Statement, statement);
    EXPECT_EQ(first->Var, unnamed);
    // The procedure is not an argument of AddPLIDecision; it is the one made current by
    // EnterProcedure above.
    EXPECT_EQ(first->GetProc(), procedure);
    EXPECT_EQ(Text(first->Type), "PROGRAMENTRY");
    EXPECT_EQ(Text(first->ID), "D1");
    // The statement's id is the fallback; when the variable has an id of its own, as in the second
    // decision, that one is used.
    EXPECT_EQ(first->CWID, crossweb::GetCWID(statement->Get()));  // the variable has none
    EXPECT_EQ(second->CWID, crossweb::GetCWID(named->Get()));
    // Also rules out that both comparisons above passed merely because the two ids were equal.
    EXPECT_FALSE(first->CWID == second->CWID);
    // Drops the ids created here so that they do not carry over into later tests.
    crossweb::ResetCWIDs();
}

}  // namespace
