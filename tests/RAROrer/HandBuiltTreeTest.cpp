// Name resolution on trees built by hand: the cases a parse cannot produce
// directly (the context of a reference, implicit declarations used with
// arguments, relaxed parsing) and the frame of the pass.
#include "support/CheckRecorder.h"
#include "support/TreeBuilder.h"

#include "IdentificationTestSupport.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Passes.h"
#include "RAROrer/TypesCast/Type.h"

namespace {

// Builds small syntax trees by hand, runs the identification pass over them (the last test also
// runs typing) and compares the resulting node shapes, declarations and message numbers. The pass
// replaces nodes below a statement, so tests keep the statement pointers they got while building
// and read their sources after the run. ErrorTable, PLICfg and the current program are shared by
// the whole process: SetUp clears the messages and saves the configuration, TearDown restores it
// and drops the program. Each tree must be complete before the pass runs.
class HandBuiltTree : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorTable->Reset();
        saved_ = *PLICfg;
    }
    void TearDown() override {
        *PLICfg = saved_;
        // TearDown runs before the members are destroyed, so the current program is cleared while
        // arena_ still exists.
        SetProgram(nullptr);
    }

    // Keeps the order of the error table but drops severity and position, so a warning and an
    // error look alike here.
    std::vector<int> Numbers() const {
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }

    NodeArena arena_;
    // Must stay below arena_: members are destroyed in reverse order, so the scope ends before the
    // arena it refers to.
    NodeArena::Scope scope_{arena_};
    PLIConfiguration saved_;
};

// The same written call EV(2) stands in two places, so only the context can explain the two
// different shapes.
TEST_F(HandBuiltTree, TheContextDecidesForEntryArrays) {
    TreeBuilder tree;
    tree.Declare("EV (3) ENTRY");
    tree.Declare("Y FIXED BIN(15)");
    CpliAssignment* assigned = tree.Assign(TreeBuilder::Name("Y"), TreeBuilder::Call(TreeBuilder::Name("EV"), {TreeBuilder::Number(2)}));
    auto* condition = new CpliIf();
    condition->SetCondition(TreeBuilder::Call(TreeBuilder::Name("EV"), {TreeBuilder::Number(2)}));
    tree.Append(condition);
    // The pass hands back the root it was given.
    EXPECT_EQ(RunIdentification(tree.program), tree.program);
    EXPECT_EQ(Shape(assigned->Src.Get()), "Slice(Var(EV);2)");  // context 1: an element
    EXPECT_EQ(Shape(condition->Condition.Get()), "Call(Var(EV);2)");  // no context: a call
}

TEST_F(HandBuiltTree, ImplicitNamesWithArgumentsBecomeBuiltins) {
    TreeBuilder tree;
    // The implicit mark makes the difference: an explicitly declared scalar used with arguments
    // raises 5072, this one 5001.
    CpliDeclare* foo = TreeBuilder::Implicit(tree.Declare("FOO FIXED BIN(15)"));
    tree.Declare("X FIXED BIN(15)");
    CpliAssignment* assigned = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Call(TreeBuilder::Name("FOO"), {TreeBuilder::Number(1)}));
    RunIdentification(tree.program);
    EXPECT_EQ(Shape(assigned->Src.Get()), "Builtin(FOO#255;1)");
    EXPECT_EQ(Numbers(), std::vector<int>({5001}));
    // foo was taken before the run, so this shows that the existing declaration node itself was
    // turned into a builtin declaration.
    EXPECT_TRUE(IsBuiltinDeclare(foo));
}

TEST_F(HandBuiltTree, IdentifiersBecomeVariablesBuiltinsAndLabels) {
    TreeBuilder tree;
    tree.Builtin("DATE");
    tree.Builtin("PLIRETC");
    tree.Label("L");
    tree.Declare("X FIXED BIN(15)");
    CpliAssignment* date = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Name("DATE"));
    CpliAssignment* retc = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Name("PLIRETC"));
    CpliAssignment* label = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Name("L"));
    RunIdentification(tree.program);
    EXPECT_EQ(Shape(date->Src.Get()), "Builtin(DATE#25;)");
    EXPECT_EQ(Shape(retc->Src.Get()), "Sub(PLIRETC#0;)");
    EXPECT_EQ(Shape(label->Src.Get()), "Var(L)");
    // One message for three assignments: DATE and the label pass silently, while PLIRETC used as a
    // value raises 5050.
    EXPECT_EQ(Numbers(), std::vector<int>({5050}));
}

TEST_F(HandBuiltTree, InnerDeclarationsAndMembersWin) {
    TreeBuilder tree;
    tree.Declare("X FIXED BIN(15)");
    tree.Declare("M FIXED BIN(15)");
    CpliDeclare* outerY = tree.Declare("Y FIXED BIN(15)");
    tree.Begin();
    CpliDeclare* innerX = tree.Declare("X CHAR(1)");
    // M is now a member in the inner block and a scalar in the outer one. The nearer block wins,
    // although its M is only reachable through S.
    tree.Declare("1 S, 2 M BIT(1)");
    CpliAssignment* a = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Name("M"));
    CpliAssignment* b = tree.Assign(TreeBuilder::Name("Y"), TreeBuilder::Name("Y"));
    RunIdentification(tree.program);
    EXPECT_EQ(NodeAs<CpliVar>(a->Dest.Get())->GetDeclare(), innerX);
    EXPECT_EQ(Shape(a->Src.Get()), "Var(M)");
    // Shape prints just the name, which both declarations of M share, so the parent has to tell
    // them apart.
    EXPECT_EQ(NodeAs<CpliVar>(a->Src.Get())->GetDeclare()->GetParent()->Repr, String("S"));
    // The inner block does not declare Y, so the look-up goes on to the enclosing block.
    EXPECT_EQ(NodeAs<CpliVar>(b->Src.Get())->GetDeclare(), outerY);
}

TEST_F(HandBuiltTree, UnresolvableCallsEndThePassUnlessRelaxed) {
    for (bool relaxed : {false, true}) {
        SCOPED_TRACE(relaxed);
        CheckRecorder checks;  // relaxed: the undeclared name inside is left as well
        // Numbers reads the whole table, so without this the second round would also count the
        // 5003 of the first.
        ErrorTable->Reset();
        PLICfg->SetRelaxedParsing(relaxed);
        TreeBuilder tree;
        tree.Declare("X FIXED BIN(15)");
        tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Call(TreeBuilder::Name("NOWHERE"), {}));
        CpliAssignment* after = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Name("X"));
        RunIdentification(tree.program);
        EXPECT_EQ(Numbers(), std::vector<int>({5003}));
        // Both rounds raise 5003. Strict parsing stops there and leaves the next statement as
        // written, while relaxed parsing goes on and resolves it.
        EXPECT_EQ(Shape(after->Src.Get()), relaxed ? "Var(X)" : "Id(X)");
        // However the pass ended, the stacks are as it found them.
        EXPECT_EQ(GetCurrentBlock(), nullptr);
        EXPECT_EQ(GetCurrentDo(), nullptr);
        // The depth at rest is 1, not 0, because the bottom entry stays on the stack.
        EXPECT_EQ(ContextStack::Depth(), 1);
    }
}

// The last written name becomes the outer left operand: A.B.C turns into C of (B of A). A
// subscript stays where it was written, on R or on the whole reference.
TEST_F(HandBuiltTree, QualifiedNamesOnBuiltTrees) {
    TreeBuilder tree;
    tree.Declare("1 A, 2 B, 3 C FIXED BIN(15), 2 C FIXED BIN(15)");
    tree.Declare("1 R (2), 2 PART FIXED BIN(15)");
    tree.Declare("X FIXED BIN(15)");
    struct {
        const char* written;
        const char* resolved;
    } cases[] = {
        {"A.C", "Of(Var(C),Var(A))"},
        {"B.C", "Of(Var(C),Var(B))"},
        {"A.B.C", "Of(Var(C),Of(Var(B),Var(A)))"},
        {"R(1).PART", "Of(Var(PART),Slice(Var(R);1))"},
        {"R.PART(1)", "Slice(Of(Var(PART),Var(R));1)"},
    };
    std::vector<CpliAssignment*> assignments;
    // All cases share one tree and one run, so a case that ended the pass early would also break
    // those after it.
    for (const auto& c : cases) assignments.push_back(tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Qualified(c.written)));
    RunIdentification(tree.program);
    for (std::size_t i = 0; i < assignments.size(); ++i)
        EXPECT_EQ(Shape(assignments[i]->Src.Get()), cases[i].resolved) << cases[i].written;
    EXPECT_TRUE(Numbers().empty());
}

// Replacing the node in the first source does not touch the second reference, which still holds
// the identifier when the walk reaches it.
TEST_F(HandBuiltTree, SharedNodesAreResolvedOnce) {
    TreeBuilder tree;
    tree.Declare("X FIXED BIN(15)");
    CpliIdentifier* shared = TreeBuilder::Name("X");
    CpliAssignment* first = tree.Assign(TreeBuilder::Name("X"), shared);
    auto* second = new CpliAssignment();
    second->SetDest(TreeBuilder::Name("X"));
    tree.Append(second);
    second->Src.Set(first->Src.Get());  // the same node in two son references
    RunIdentification(tree.program);
    EXPECT_EQ(Shape(first->Src.Get()), "Var(X)");
    // The replaced node lost its mark, so the second reference resolves it too.
    EXPECT_EQ(Shape(second->Src.Get()), "Var(X)");
}

// Typing meets what a parse leaves after its own failures: a declaration
// without a type constructor, an IF without a condition, an assignment
// without a source. It reports its preconditions, gives the references it
// cannot type an error type and goes on.
TEST_F(HandBuiltTree, TypingGoesOnOverIncompleteTrees) {
    TreeBuilder tree;
    tree.Declare("X FIXED BIN(15)");
    // The declaration is built normally and then stripped, so its name still resolves and only its
    // type is absent.
    tree.Declare("NOC FIXED BIN(15)")->TypeConstructor.Set(nullptr);
    tree.Declare("1 S(2), 2 F CHAR(2)");
    CpliAssignment* fromBare = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Name("NOC"));
    CpliAssignment* fromMember = tree.Assign(TreeBuilder::Name("X"), TreeBuilder::Qualified("S(1).F"));
    tree.Append(new CpliIf());
    auto* noSource = new CpliAssignment();
    noSource->SetDest(TreeBuilder::Name("X"));
    tree.Append(noSource);
    // Has to exist before the passes run so that it collects the checks they fail.
    CheckRecorder checks;
    RunIdentification(tree.program);
    EXPECT_EQ(RunTypesCast(tree.program), tree.program);
    EXPECT_EQ(ContextStack::Depth(), 1);
    // Even a source of error type is wrapped in a cast, so the error type is found one level
    // further down.
    auto* fromError = NodeIf<CpliCast>(fromBare->Src.Get());
    ASSERT_NE(fromError, nullptr);
    EXPECT_EQ(TypeNotation(GetExprType(fromError->GetSource())), "ERROR");
    auto* converted = NodeIf<CpliCast>(fromMember->Src.Get());
    ASSERT_NE(converted, nullptr);
    // The cast carries the type of the target X and its source keeps the member's own CHAR(2).
    EXPECT_EQ(TypeNotation(GetExprType(converted)), "FIXED BIN(15)");
    EXPECT_EQ(TypeNotation(GetExprType(converted->GetSource())), "CHAR(2)");
    // The incomplete tree shows up in the failed checks alone and adds nothing to the program's
    // messages.
    EXPECT_EQ(Numbers(), std::vector<int>{});
    EXPECT_FALSE(checks.reports.empty());
}

}  // namespace
