/*
 * Checks three SQL entry points: one binds a host variable record to a node, one builds the IF
 * statement for a WHENEVER condition and action, and one finds the field list of a structure. The
 * fixtures build on ProgramTest, which makes a program current before each test, so types
 * registered here and types the functions make can be compared in one type table. The WHENEVER
 * tests go through a shared builder that checks the marks of the tree before a test takes it
 * apart. Tables pair inputs with the result and with what is left in the outputs.
 */
#include "ProgramTestSupport.h"

#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Common/SQLEntryPoints.h"
#include "baselib/ErrorTable.h"

#include <string>
#include <vector>

namespace {

// With this kind the node argument is the new source of the binding. With kRefresh the node
// already in the record is read again. The table below also tries 7, which leaves the code and
// name alone.
constexpr int kBind = 5;
constexpr int kRefresh = 6;

// The declarations register their types while the fixture is being constructed, before SetUp runs.
// That works because program_ belongs to the base class and is initialised first.
class VAZSQLEntryPoints : public ProgramTest {
protected:
    CpliVarDeclare* x_ = Declared("X", CpliArithmetic::CpliBinFixed(15, 0));
    CpliVarDeclare* name_ = Declared("NAME", CpliString::CpliChar(8, Types()));
};

// ---------------------------------------------------------------- BindSQLHostVariable

TEST_F(VAZSQLEntryPoints, BindFromADeclarationMakesANewVariable) {
    SQLHostVariable host;
    int code = -1;
    String name;
    ASSERT_TRUE(BindSQLHostVariable(&host, x_, &code, &name, kBind));
    ASSERT_NE(host.node, nullptr);
    ASSERT_TRUE(host.node->IsKindOf(CpliVar::ClassMark()));
    auto* var = NodeAs<CpliVar>(host.node);
    EXPECT_EQ(var->GetDeclare(), x_);
    EXPECT_EQ(var->ExprType, x_->Type);
    EXPECT_EQ(code, sqlDecimal);
    EXPECT_EQ(Text(name), "X");
}

// Each case starts from a record bound to `bound` (or empty) with the code and
// name set to sentinels.
TEST_F(VAZSQLEntryPoints, BindingKindsAndWhatTheyLeave) {
    // A variable with nothing to read a type or name from. Refreshing it still succeeds and keeps
    // the node, but the code and name stay as they were.
    auto* unbound = new CpliVar();
    struct Case {
        std::string what;
        CNode* bound;
        CNode* node;
        int kind;
        bool result;
        CNode* boundAfter;  // null: cleared; the record's own node when it stays
        // 99 and "old" in a row mean that the call wrote neither output. A failed bind or refresh
        // instead clears all three: node null, code 0, name empty.
        int code;
        std::string name;
    };
    // One node serves several rows and is compared by address, so a record that "stays" must hold
    // this very node, not an equal one.
    CpliVar* boundName = VarOf(name_);
    const std::vector<Case> cases = {
        {"bind from no declaration", boundName, new CpliIdentifier(String("X")), kBind, false, nullptr, 0, ""},
        {"bind from null", nullptr, nullptr, kBind, false, nullptr, 0, ""},
        {"refresh an empty record", nullptr, x_, kRefresh, false, nullptr, 0, ""},
        {"refresh a bound variable", boundName, nullptr, kRefresh, true, boundName, sqlChar, "NAME"},
        {"refresh a variable without declaration", unbound, nullptr, kRefresh, true, unbound, 99, "old"},
        {"refresh another class", x_, nullptr, kRefresh, false, nullptr, 0, ""},
        {"other kind, bound", boundName, x_, 7, true, boundName, 99, "old"},
        {"other kind, empty", nullptr, x_, 7, false, nullptr, 99, "old"},
    };
    for (const Case& c : cases) {
        SQLHostVariable host;
        host.node = c.bound;
        int code = 99;
        String name("old");
        EXPECT_EQ(BindSQLHostVariable(&host, c.node, &code, &name, c.kind), c.result) << c.what;
        EXPECT_EQ(host.node, c.boundAfter) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(Text(name), c.name) << c.what;
    }
}

// ---------------------------------------------------------------- BuildSQLWheneverStatement

class VAZSQLWhenever : public VAZSQLEntryPoints {
protected:
    void SetUp() override {
        VAZSQLEntryPoints::SetUp();
        // Set before each test so that the builder can be seen to clear it; otherwise the check in
        // Build would pass on a mark that was never there.
        sqlcode_->SetAttribute(5);
    }

    // Every node of the subtree carries mark 6.
    static bool AllSynthetic(CNode* node) {
        // A slot may be empty, such as the THEN of an IF without a statement, and has no node that
        // could lack the mark.
        if (!node) return true;
        if (!node->GetAttribute(6)) return false;
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (!AllSynthetic(son->Get())) return false;
        return true;
    }

    // The comparison `copy of SQLCODE <op> value`.
    void ExpectComparison(CpliExpr* test, CpliBinaryOp::OperationCode op, const char* value) {
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_NE(test, nullptr);
        ASSERT_TRUE(test->IsKindOf(CpliBinaryOp::ClassMark()));
        auto* comparison = NodeAs<CpliBinaryOp>(test);
        EXPECT_EQ(comparison->Operation, op);
        CpliExpr* left = comparison->GetLeft();
        ASSERT_TRUE(left && left->IsKindOf(CpliVar::ClassMark()));
        EXPECT_NE(left, sqlcode_);  // a fresh copy per use
        // Only the variable is copied; the copy still refers to the one declaration of SQLCODE.
        EXPECT_EQ(NodeAs<CpliVar>(left)->GetDeclare(), sqlcodeDeclaration_);
        ASSERT_TRUE(comparison->GetRight()->IsKindOf(CpliConst::ClassMark()));
        EXPECT_EQ(Text(NodeAs<CpliConst>(comparison->GetRight())->Value), value);
    }

    // Condition 0 tests for a code below 0, 1 for one above 0 other than 100, and 2 for 100.
    // Condition 3 builds nothing, and the result is then null.
    CpliIf* Build(int condition, int action, const char* target) {
        CNode* built = BuildSQLWheneverStatement(sqlcode_, condition, action, String(target));
        EXPECT_EQ(recorder_.Take(), std::vector<Report>{}) << "checks reported while building";
        // Checked before the null return, because the mark has to be cleared even when no
        // statement is built.
        EXPECT_FALSE(sqlcode_->GetAttribute(5));
        if (!built) return nullptr;
        EXPECT_TRUE(built->IsKindOf(CpliIf::ClassMark()));
        // Mark 3 is asked of the IF itself, while mark 6 is asked of its whole subtree.
        EXPECT_TRUE(built->GetAttribute(3));
        EXPECT_TRUE(AllSynthetic(built));
        return NodeAs<CpliIf>(built);
    }

    // Must stay above sqlcode_, which is initialised from it; members are initialised in the order
    // they are declared.
    CpliVarDeclare* sqlcodeDeclaration_ = Declared("SQLCODE", CpliArithmetic::CpliBinFixed(31, 0));
    CpliVar* sqlcode_ = VarOf(sqlcodeDeclaration_);
    ReportRecorder recorder_;
};

TEST_F(VAZSQLWhenever, NotFoundGoesToTheTarget) {
    CpliIf* statement = Build(2, 1, "ERR");
    ASSERT_NE(statement, nullptr);
    ExpectComparison(statement->GetCondition(), CpliBinaryOp::Equal, "100");
    ASSERT_TRUE(statement->GetThen()->IsKindOf(CpliGoto::ClassMark()));
    CpliExpr* label = NodeAs<CpliGoto>(statement->GetThen())->GetLabel();
    ASSERT_TRUE(label->IsKindOf(CpliIdentifier::ClassMark()));
    EXPECT_EQ(Text(NodeAs<CpliIdentifier>(label)->Repr), "ERR");

    // The constant 100 is DECIMAL FIXED(3,0) of the program's type table.
    const TypeRef hundred = NodeAs<CpliBinaryOp>(statement->GetCondition())->GetRight()->ExprType;
    // Registers an equal type again and expects the same reference, so the constant's type must
    // come from this program's table. The three digits of 100 give precision 3 and scale 0.
    EXPECT_EQ(hundred, Register(CpliArithmetic::CpliDecFixed(3, 0)));
}

TEST_F(VAZSQLWhenever, ConditionsCompareTheReturnCode) {
    ExpectComparison(Build(0, 3, "")->GetCondition(), CpliBinaryOp::Less, "0");

    // Greater than 0 and not 100, the greater-than test on the left.
    CpliExpr* warning = Build(1, 3, "")->GetCondition();
    ASSERT_TRUE(warning->IsKindOf(CpliBinaryOp::ClassMark()));
    auto* both = NodeAs<CpliBinaryOp>(warning);
    // Both tests must hold: a code of 50 passes each, 100 passes the first but not the second, and
    // 0 already fails the first.
    EXPECT_EQ(both->Operation, CpliBinaryOp::BitAnd);
    ExpectComparison(both->GetLeft(), CpliBinaryOp::Greater, "0");
    ExpectComparison(both->GetRight(), CpliBinaryOp::NotEqual, "100");
    EXPECT_EQ(NodeAs<CpliBinaryOp>(both->GetLeft())->GetRight()->ExprType,
              Register(CpliArithmetic::CpliDecFixed(1, 1)));

    EXPECT_EQ(Build(3, 1, "ERR"), nullptr);  // the mark is cleared all the same
}

// The condition is 0 throughout, as only the action and target decide the THEN statement.
TEST_F(VAZSQLWhenever, ActionsBecomeTheThenStatement) {
    struct Case {
        int action;
        const char* target;
        int thenMark;           // 0: no THEN statement
        std::string labelText;  // empty: no label
    };
    const std::vector<Case> cases = {
        {0, "HANDLER", CpliCallStatement::ClassMark(), "HANDLER"},
        {1, "ERR", CpliGoto::ClassMark(), "ERR"},
        {2, "LOOP", CpliIterate::ClassMark(), "LOOP"},
        {2, "", CpliIterate::ClassMark(), ""},
        {3, "", CpliStop::ClassMark(), ""},
        {4, "ERR", 0, ""},
    };
    for (const Case& c : cases) {
        CpliIf* statement = Build(0, c.action, c.target);
        ASSERT_NE(statement, nullptr);
        CpliStatement* then = statement->GetThen();
        // Action 4 still yields the IF with its condition. Only the THEN slot stays empty, and the
        // target goes unused.
        if (!c.thenMark) {
            EXPECT_EQ(then, nullptr) << c.action;
            continue;
        }
        ASSERT_NE(then, nullptr) << c.action;
        EXPECT_EQ(then->Mark(), c.thenMark) << c.action;
        // Stays null for STOP and for an ITERATE without a target, which are the rows with an
        // empty labelText.
        CNode* label = nullptr;
        if (then->IsKindOf(CpliGoto::ClassMark())) label = NodeAs<CpliGoto>(then)->GetLabel();
        if (then->IsKindOf(CpliIterate::ClassMark())) label = NodeAs<CpliIterate>(then)->GetLabel();
        // The name sits one level deeper here: the statement holds a call, and the value of that
        // call names the target.
        if (then->IsKindOf(CpliCallStatement::ClassMark())) {
            CpliExpr* call = NodeAs<CpliCallStatement>(then)->GetCall();
            ASSERT_TRUE(call->IsKindOf(CpliCall::ClassMark()));
            label = NodeAs<CpliCall>(call)->GetValue();
        }
        std::string text;
        // The name may be held by either of two node classes, each read through its own cast. A
        // label of another class leaves the text empty and fails against a row that expects a
        // name.
        if (label && label->IsKindOf(CpliIdentifier::ClassMark())) text = Text(NodeAs<CpliIdentifier>(label)->Repr);
        if (label && label->IsKindOf(CpliIdentNode::ClassMark())) text = Text(NodeAs<CpliIdentNode>(label)->Repr);
        // Presence is checked apart from the text, since a label with an empty name would
        // otherwise look like no label.
        EXPECT_EQ(label != nullptr, !c.labelText.empty()) << c.action;
        EXPECT_EQ(text, c.labelText) << c.action;
    }
}

// ---------------------------------------------------------------- GetSQLStructureFields

TEST_F(VAZSQLEntryPoints, StructureFieldsByMode) {
    // Gives the declaration a structure type with an empty field list and returns that list. The
    // tests compare its address, so it needs no fields in it.
    auto structure = [](CpliDeclare* declaration) {
        auto* constructor = new CpliStructureConstructor();
        constructor->SetFields(new CSequence());
        declaration->SetTypeConstructor(constructor);
        return constructor->GetFields();
    };
    CpliVarDeclare* top = Declared("REC");
    CSequence* topFields = structure(top);
    CpliVarDeclare* inner = Declared("PART");
    CSequence* innerFields = structure(inner);
    // The parent link is what makes PART a substructure; it is not added to the field list of REC.
    inner->SetParent(new NodeRef(top));
    CpliVarDeclare* noFields = Declared("EMPTY");
    // No SetFields call here, so this is a structure whose field list is missing rather than
    // empty.
    noFields->SetTypeConstructor(new CpliStructureConstructor());

    struct Case {
        std::string what;
        CNode* node;
        // Mode 1 finds the fields of REC but not of PART, which has a parent; mode 0 finds those
        // of PART too.
        int mode;
        CSequence* expected;
    };
    const std::vector<Case> cases = {
        {"structure, mode 1", VarOf(top), 1, topFields},
        {"substructure, mode 1", VarOf(inner), 1, nullptr},
        {"substructure, mode 0", VarOf(inner), 0, innerFields},
        {"scalar", VarOf(x_), 0, nullptr},
        {"structure without fields", VarOf(noFields), 0, nullptr},
        {"variable without declaration", new CpliVar(), 0, nullptr},
        {"declaration itself", top, 0, nullptr},
        {"null", nullptr, 0, nullptr},
    };
    // Counted first so that the checks depend only on messages added by these calls, not on any
    // already in the table.
    const std::size_t reported = ErrorTable->Messages().size();
    for (const Case& c : cases) EXPECT_EQ(GetSQLStructureFields(c.node, c.mode), c.expected) << c.what;
    EXPECT_EQ(ErrorTable->Messages().size(), reported);

    // Mode 2 reports the structure used as a host variable and still lists it.
    CNode* used = VarOf(inner);
    EXPECT_EQ(GetSQLStructureFields(used, 2), innerFields);
    // Stops the test if the message was not added, because back() on the list below needs an entry
    // to read.
    ASSERT_EQ(ErrorTable->Messages().size(), reported + 1);
    EXPECT_EQ(ErrorTable->Messages().back().number, 5936);
}

}  // namespace
