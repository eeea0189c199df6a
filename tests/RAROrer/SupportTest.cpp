// The shared units of the passes: context stack, node look-ups, declaration
// look-up, member index hash, constant evaluation.
#include "support/TreeBuilder.h"

#include "PliEval/Evaluate.h"
#include "RAROrer/ContextStack.h"
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/NameIndex.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Passes.h"
#include "baselib/ErrorTable.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <list>

namespace {

// Shared ground for the tests below. They build trees by hand with plain new and delete nothing,
// and they share the error table, the current program and the block look-up state, so each test
// has to start and finish with these in a known condition.
class PassSupport : public ::testing::Test {
protected:
    // The table is shared by all tests, and LookUpsFollowReferences asserts that it is empty and
    // later holds exactly one message, so a message left from an earlier test would break it.
    void SetUp() override { ErrorTable->Reset(); }
    // Runs before the fixture's members are destroyed, so the current program is cleared while
    // arena_ still exists.
    void TearDown() override { SetProgram(nullptr); }
    NodeArena arena_;
    // Must stay declared after arena_: it is built from it, and members are destroyed in reverse
    // order, so the scope ends before its arena.
    NodeArena::Scope scope_{arena_};
};

// Depth counts the permanent bottom entry too: with two scopes open it is 3. Popping when only the
// bottom is left changes nothing, so Top can still be asked afterwards.
TEST_F(PassSupport, ContextStackKeepsItsBottomEntry) {
    ContextStack::Reset();
    EXPECT_EQ(ContextStack::Top(), kNoContext);
    {
        ContextScope call(ctxCall);
        ContextScope target(ctxAssignmentTarget);
        EXPECT_EQ(ContextStack::Top(), ctxAssignmentTarget);
        EXPECT_EQ(ContextStack::Depth(), 3);
    }
    // Both scopes have closed by now, so this pop meets the bottom entry alone.
    ContextStack::Pop();
    EXPECT_EQ(ContextStack::Depth(), 1);
    EXPECT_EQ(ContextStack::Top(), kNoContext);
}

TEST_F(PassSupport, LookUpsFollowReferences) {
    TreeBuilder tree;
    CpliDeclare* a = tree.Declare("A FIXED BIN(15)");
    auto* var = new CpliVar(a);
    auto* slice = new CpliSlice(var, new CSequence());
    EXPECT_EQ(GetDeclareByNode(new CpliOf(slice, new CpliVar(a)), true), a);
    // Two different CpliVar nodes refer to A here. Comparing with var by address shows that the
    // locator's second operand is followed, through the slice to the variable inside it.
    EXPECT_EQ(GetVarByNode(new CpliLocator(new CpliVar(a), slice), true), var);
    EXPECT_EQ(GetNameByNode(new CpliRoughOf(TreeBuilder::Name("A"), TreeBuilder::Name("B")), true), String("B"));
    // A builtin call standing alone has no name here and gives an empty string, without a message
    // even though the report flag is on.
    EXPECT_EQ(GetNameByNode(new CpliBuiltinCall(CpliBuiltinCall::CHARVAL, String("CHARVAL")), true), String());
    // The view form: a node's own text, or a builtin's name held in the spare.
    String spare;
    EXPECT_EQ(NameViewByNode(new CpliCall(new CpliVar(a), new CSequence()), true, spare), u"A");
    EXPECT_TRUE(spare.isEmpty());
    // The name comes back in upper case although the node was given "substr". The text lives in
    // spare, so the view is good only while spare is left unchanged.
    EXPECT_EQ(NameViewByNode(TreeBuilder::Call(new CpliBuiltinCall(CpliBuiltinCall::SUBSTR, String("substr")), {}), true, spare), u"SUBSTR");
    EXPECT_EQ(spare, String("SUBSTR"));
    EXPECT_TRUE(ErrorTable->Messages().empty());

    // What cannot be followed: 5010 only with the report flag.
    auto* pending = TreeBuilder::Call(TreeBuilder::Name("A"), {});
    // The tree does declare an A, but the look-up follows references already resolved and does not
    // search by name, so the call gives null.
    EXPECT_EQ(GetDeclareByNode(pending, false), nullptr);
    EXPECT_TRUE(ErrorTable->Messages().empty());
    // The flag decides only whether 5010 is reported; the result is null either way.
    EXPECT_EQ(GetDeclareByNode(pending, true), nullptr);
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 5010);

    // A node without arguments gives an empty sequence rather than null, so a caller can walk the
    // result directly. For a slice it is the node's own sequence, not a copy.
    CSequence* none = GetArgumentsByNode(var, true);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(GetArgumentsByNode(slice, true), slice->GetArguments());
}

TEST_F(PassSupport, DeclarationLookUpFollowsTheScopeRule) {
    TreeBuilder tree;
    CpliDeclare* outer = tree.Declare("X FIXED BIN(15)");
    CpliDeclare* first = tree.Declare("Y FIXED BIN(15)");
    tree.Declare("y CHAR(1)");
    CpliBlock* inner = tree.Begin();
    CpliDeclare* shadow = tree.Declare("x CHAR(2)");
    // Blocks are entered from the outside in, and the search runs from the innermost entered block
    // outwards: X finds the inner "x" until that block is left, then the outer one.
    EnterBlock(tree.procedure);
    EnterBlock(inner);
    EXPECT_EQ(FindDeclare(String("X")), shadow);
    EXPECT_EQ(FindDeclaringBlock(String("X")), inner);
    EXPECT_EQ(FindDeclare(String("Y")), first);  // the first of two
    EXPECT_EQ(FindDeclare(String("NONE")), nullptr);
    LeaveBlock();
    EXPECT_EQ(FindDeclare(String("x")), outer);
    // The index follows a list that changed.
    auto* late = new CpliVarDeclare(String("LATE"));
    // Added straight to the list after this block has already been searched, so an index built
    // once and never refreshed would miss it.
    tree.procedure->SubDeclarations->Add(new NodeRef(late));
    EXPECT_EQ(FindDeclare(String("late")), late);
    LeaveBlock();
    ResetDeclarationIndex();
}

TEST_F(PassSupport, ControlDeclarationsShareTheImplementationOfAnOuterOne) {
    TreeBuilder tree;
    CpliControlDeclare* outer = tree.Entry("E");
    NodeRef* implementation = new NodeRef(new CpliEntry());
    outer->SetImplementation(implementation);
    CpliBlock* inner = tree.Begin();
    CpliControlDeclare* unbound = tree.Entry("E");
    CpliControlDeclare* lonely = tree.Entry("F");
    EnterBlock(tree.procedure);
    EnterBlock(inner);
    // Binding searches the blocks entered at this moment, so both must be open. The inner E takes
    // over the very NodeRef of the outer E; F has no outer namesake and stays without one.
    BindControlImplementation(unbound);
    BindControlImplementation(lonely);
    LeaveBlock();
    LeaveBlock();
    EXPECT_EQ(unbound->Implementation, implementation);
    EXPECT_EQ(lonely->GetImplementation(), nullptr);
    ResetDeclarationIndex();
}

TEST_F(PassSupport, LookUpKeysFoldCaseAsNameComparisonDoes) {
    // ASCII around the letters, Latin-1 (the division sign and y with
    // diaeresis are the odd ones), full-width letters; longer names mixing
    // them, as the hash takes units four at a time.
    for (const char16_t* name : {u"az_AZ09", u"@[`{~", u"\u00e9t\u00c9", u"\u00f7\u00ff\u00e0", u"\uff41\uff3a",
                                 u"customer_\u00e9t\u00c9x_record", u"ab\uff41\uff3aCDef", u"CUST_name_Of_record"}) {
        String upper(name);
        upper.Upper();
        EXPECT_EQ(NameKey(String(name)), upper.view());
        EXPECT_EQ(LookupKey(String(name)), upper.view());
        // The tables keyed by views compare and hash the same way.
        EXPECT_TRUE(NameNoCaseEqual()(String(name).view(), upper.view()));
        // Names that compare equal must hash equal, or a table would look for them in the wrong
        // place.
        EXPECT_EQ(NameNoCaseHash()(String(name).view()), NameNoCaseHash()(upper.view()));
    }
    // These two code units differ by 0x20, just as a small and a capital Latin-1 letter do, so
    // folding by that bit alone would wrongly make them equal.
    EXPECT_FALSE(NameNoCaseEqual()(u"\u00f7", u"\u00d7"));  // no case pair: the division and multiplication signs
    EXPECT_FALSE(NameNoCaseEqual()(u"AB", u"ABC"));
    // The 14 units make three groups of four and two over; the only difference is in the very last
    // unit, so the remainder must be compared too.
    EXPECT_FALSE(NameNoCaseEqual()(u"CUSTOMER_NAMES", u"CUSTOMER_namex"));  // alike words first, then not
}

// The name index of the block look-ups: names found without case, the
// first value kept, through growth and after a clear.
TEST_F(PassSupport, NameIndexKeepsTheFirstValueOfANameWhateverItsCase) {
    // The index is handed views of these strings, so all are built before the first Emplace and
    // the vector does not grow afterwards.
    std::vector<String> names;
    for (int i = 0; i < 200; ++i) names.push_back(String(u"name_") + String(std::to_string(i).c_str()));
    NameIndex<int> index;
    // The second round shows that a cleared index is usable again: every name must count as new
    // once more.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 200; ++i) EXPECT_TRUE(index.Emplace(names[std::size_t(i)].view(), i).second);
        String again(u"NAME_7");
        // NAME_7 matches name_7, so -1 is dropped and the returned pointer leads to the 7 already
        // held. The count therefore stays at 200.
        const auto [kept, added] = index.Emplace(again.view(), -1);
        EXPECT_FALSE(added);
        EXPECT_EQ(*kept, 7);
        for (int i = 0; i < 200; ++i) {
            String upper = names[std::size_t(i)];
            upper.Upper();
            const int* found = index.Find(upper.view());
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, i);
        }
        EXPECT_EQ(index.Find(u"name_200"), nullptr);
        EXPECT_EQ(index.Count(), 200u);
        index.Clear();
        EXPECT_EQ(index.Find(u"name_1"), nullptr);
    }
}

TEST_F(PassSupport, NameHashIgnoresCaseAndSharesBuckets) {
    // The hash is the sum of the upper-cased letters modulo 256: 65 + 66 = 131 in either order.
    // Equal hashes therefore do not mean equal names.
    EXPECT_EQ(NameHash(String("AB")), NameHash(String("BA")));
    EXPECT_EQ(NameHash(String("ab")), NameHash(String("AB")));
    EXPECT_EQ(NameHash(String("AB")), ('A' + 'B') % 256);
}

TEST_F(PassSupport, ConstantEvaluation) {
    TreeBuilder tree;
    auto constant = [](const char* text) { return new CpliConst(String(text), TypeRef()); };
    // A parsed binary constant's text has no B: its type says the base.
    std::list<NodeRef> types;
    auto typed = [&](const char* text, CType* type) { return new CpliConst(String(text), TypeRef(&types.emplace_back(type))); };
    using A = CpliArithmetic;
    auto op = [](CpliBinaryOp::OperationCode code, CpliExpr* a, CpliExpr* b) { return new CpliBinaryOp(code, a, b); };
    // Where known is false, value is not used. The type decides the base: 1010 is 10 as binary and
    // 1010 as decimal. A binary floating exponent is a power of two, so 1.1E3 is 1.5 * 8 = 12 and
    // 1E-2 is 1 / 4 = 0.25.
    struct {
        const char* name;
        CpliExpr* expression;
        bool known;
        double value;
    } cases[] = {
        {"decimal", constant("12"), true, 12},
        {"fraction and exponent", constant("1.5E2"), true, 150},
        {"binary", constant("101B"), true, 5},
        {"binary fraction", constant("1.1b"), true, 1.5},
        {"blanks around", constant("  42 "), true, 42},
        {"lower-case exponent", constant("25e-1"), true, 2.5},
        {"more digits than a double holds exactly", constant("12345678901234567890"), true, 12345678901234567890.0},
        {"leading zeros", constant("007"), true, 7},
        {"binary without its B", typed("1010", A::CpliBinFixed(4, 0)), true, 10},
        {"binary with its B", typed("1010B", A::CpliBinFixed(4, 0)), true, 10},
        {"binary leading zeros", typed("01010", A::CpliBinFixed(5, 0)), true, 10},
        {"the same digits typed decimal", typed("1010", A::CpliDecFixed(4, 0)), true, 1010},
        {"binary floating: two to the exponent", typed("1.1E3", A::CpliBinFloat(2)), true, 12},
        {"binary floating, negative exponent", typed("1E-2", A::CpliBinFloat(1)), true, 0.25},
        {"binary sum", op(CpliBinaryOp::Plus, typed("1010", A::CpliBinFixed(4, 0)), constant("1")), true, 11},
        {"a decimal digit typed binary", typed("12", A::CpliBinFixed(2, 0)), false, 0},
        {"a B typed decimal", typed("101B", A::CpliDecFixed(3, 0)), false, 0},
        {"imaginary", typed("5", A::CpliImFixed(1, 0)), false, 0},
        {"only blanks", constant("   "), false, 0},
        {"B alone", constant("B"), false, 0},
        {"exponent without digits", constant("1E"), false, 0},
        {"letters", constant("12A"), false, 0},
        {"negative", new CpliUnaryOp(CpliUnaryOp::Minus, constant("7")), true, -7},
        {"operators", op(CpliBinaryOp::Plus, constant("2"), op(CpliBinaryOp::Multiply, constant("3"), constant("4"))),
         true, 14},
        {"power", op(CpliBinaryOp::Pow, constant("2"), constant("10")), true, 1024},
        {"division by zero", op(CpliBinaryOp::Divide, constant("1"), constant("0")), false, 0},
        {"string", constant("'12'"), false, 0},
        {"bit string", constant("'1'B"), false, 0},
        {"comparison", op(CpliBinaryOp::Less, constant("1"), constant("2")), false, 0},
        {"variable", new CpliVar(tree.Declare("V FIXED BIN(15)")), false, 0},
        {"NOT", new CpliUnaryOp(CpliUnaryOp::Not, constant("1")), false, 0},
    };
    for (const auto& c : cases) {
        // The preset shows that a failed evaluation leaves the caller's variable untouched: it
        // must still be -99 afterwards.
        double value = -99;
        EXPECT_EQ(Evaluate(c.expression, &value), c.known) << c.name;
        EXPECT_DOUBLE_EQ(value, c.known ? c.value : -99) << c.name;
    }
    // A named constant evaluates to its value.
    auto* named = new CpliConstantDeclare();
    named->Repr = String("N");
    // A reference to this declaration evaluates through its value, whereas the ordinary variable V
    // in the table is unknown.
    named->SetValue(constant("40"));
    double value = 0;
    EXPECT_TRUE(Evaluate(new CpliVar(named), &value));
    EXPECT_EQ(value, 40);
    // Deep nesting stops instead of exhausting the stack.
    CpliExpr* deep = constant("1");
    // An even number of minus signs would come to 1, yet the result must be a refusal, because the
    // nesting limit is reached before the innermost constant.
    for (int i = 0; i < 1000; ++i) deep = new CpliUnaryOp(CpliUnaryOp::Minus, deep);
    EXPECT_FALSE(Evaluate(deep, &value));
}

}  // namespace
