// The typing pass through whole parses (what each construct is typed as,
// where conversions are made, the messages raised) and its tables.
#include "IdentificationTestSupport.h"
#include "support/TypeNotation.h"

#include "RAROrer/ContextStack.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/TypesCast/Rules.h"

namespace {

// A typed expression: conversions shown as cast<TYPE>(...), structure casts
// with their fields ("-" for a member taken as it is).
std::string Typed(CNode* node);

// The items of a list, each by `text`, comma-separated.
template <class F>
std::string Joined(CSequence* list, F&& text) {
    // The comma depends on whether text has been gathered so far, not on the item's position, so a
    // leading item with empty text would leave no trace. FieldText therefore gives "-" and not ""
    // for a member without a conversion. An empty list gives "", which is why a call without
    // arguments reads call(Var(E);).
    std::string joined;
    for (CSeqIterator it(list); it; ++it) joined += (joined.empty() ? "" : ",") + text(*it);
    return joined;
}

// A plain member has to keep its place in the list: in scast[-,FIXED BIN(15),-] the second member
// is the converted one, and without the dashes the text would not tell which member that was.
std::string FieldText(CNode* node) {
    auto* field = NodeIf<CpliFieldCast>(node);
    return field ? TypeNotation(field->CastTo.Get()) : "-";
}

// Walks down the expression by recursion, so a conversion nested in another shows as two casts,
// the one made last outermost: cast<FIXED DEC(16)>(cast<FIXED DEC(15)>('ABC')).
std::string Typed(CNode* node) {
    // Asked before CpliCast, since a structure cast answers to CpliCast as well (TypeOfNode relies
    // on that) and would otherwise be printed as cast<...> without its fields.
    if (auto* cast = NodeIf<CpliStructureCast>(node))
        return "scast[" + Joined(cast->GetFields(), FieldText) + "](" + Typed(cast->Source.Get()) + ")";
    if (auto* cast = NodeIf<CpliCast>(node))
        return "cast<" + TypeNotation(GetExprType(cast)) + ">(" + Typed(cast->Source.Get()) + ")";
    // The operator is left out of the text: A + B and A * B differ here only in the conversions of
    // their operands. ArithmeticResultTable is where results are told apart by operator.
    if (auto* op = NodeIf<CpliBinaryOp>(node))
        return "op(" + Typed(op->Left.Get()) + "," + Typed(op->Right.Get()) + ")";
    // Asked before CpliCall, so that a node answering to both is printed by Shape.
    if (auto* builtin = NodeIf<CpliBuiltinCall>(node)) return Shape(builtin);
    if (auto* call = NodeIf<CpliCall>(node))
        return "call(" + Typed(call->Value.Get()) + ";" + Joined(call->GetArguments(), Typed) + ")";
    if (auto* slice = NodeIf<CpliSlice>(node))
        return "slice(" + Typed(slice->Value.Get()) + ";" + Joined(slice->GetArguments(), Typed) + ")";
    // Constants, names and other kinds of node not handled above end the recursion here. A case
    // whose subject has such a form at the top is better checked by its type, as "C = -C;" is.
    return Shape(node);
}

// The type of an expression, a conversion around it looked through.
std::string TypeOfNode(CNode* node) {
    // Takes off one conversion, the outermost. For X = 'ABC' + 1 that is the cast to FIXED DEC(15)
    // made by the assignment, and the answer is the FIXED DEC(16) of the sum below it. A structure
    // cast is kept and answers with its own type.
    if (auto* cast = NodeIf<CpliCast>(node))
        if (!NodeIf<CpliStructureCast>(cast)) node = cast->Source.Get();
    // A subject that is a statement or some other node without a type gives a text that matches no
    // notation, so the case fails with a readable difference.
    auto* expression = NodeIf<CpliExpr>(node);
    return expression ? TypeNotation(GetExprType(expression)) : "no expression";
}

// One row of a Check table. The declarations and the statement are joined without a separator, so
// the declarations have to end with their own semicolon. Unlike the two texts, the messages cannot
// be skipped: an empty list demands that none was raised, apart from the 5980 that Typing drops.
struct Case {
    const char* declarations;
    const char* statement;  // the last statement: an assignment, IF, CALL or RETURN
    const char* typed;      // Typed() of its source, condition, call or value ("" to skip)
    const char* type;       // its type before the statement converts it ("" to skip)
    std::vector<int> messages;
};

class TypesCast : public IdentificationTest {
protected:
    // The base is set up first, so nothing it does can replace the list of passes given here.
    // Identification stands before the typing pass, which works on names already tied to their
    // declarations.
    void SetUp() override {
        IdentificationTest::SetUp();
        SetSemanticPasses({RunIdentification, RunTypesCast, nullptr});
    }

    // Types a main procedure holding `text`, one statement a line.
    void Type(const std::string& text) {
        // The depth is checked with EXPECT, so a context left behind is reported and the caller's
        // own checks still run. The same depth of 1 is demanded when the pass gives up half way,
        // as in AnUndeclarableTemporaryEndsThePass.
        Resolve(text);
        EXPECT_EQ(ContextStack::Depth(), 1) << "the context stack is balanced after the pass";
    }

    // Each match overwrites the one before, so the result is the last T in the order InOrder walks
    // the tree, or null when there is none.
    template <class T>
    T* Last() {
        T* last = nullptr;
        InOrder(program_, [&](CNode* node) {
            if (auto* t = NodeIf<T>(node)) last = t;
        });
        return last;
    }

    // The expression a case looks at in the last statement of the procedure.
    CNode* Subject() {
        // END and DECLARE statements are passed over, so the last executable statement remains,
        // wherever the declarations stand. For an assignment the subject is the source: a
        // conversion made for the target shows there, while the target itself is not looked at.
        CNode* statement = nullptr;
        for (CNode* node : Written())
            if (!NodeIf<CpliEnd>(node) && !NodeIf<CpliDeclareStatement>(node)) statement = node;
        if (auto* a = NodeIf<CpliAssignment>(statement)) return a->Src.Get();
        if (auto* i = NodeIf<CpliIf>(statement)) return i->Condition.Get();
        if (auto* c = NodeIf<CpliCallStatement>(statement)) return c->Call.Get();
        // In a text such as "F: PROC RETURNS(CHAR(10)); RETURN(1); END F;" the last thing written
        // in the main procedure is the inner procedure, so the subject is the value of the last
        // RETURN in the tree. Without a RETURN the procedure itself is the subject.
        if (NodeIf<CpliProcedure>(statement))
            if (auto* r = Last<CpliReturn>()) return r->Value.Get();
        return statement;
    }

    // Each row is parsed and typed as a program of its own. Rows that expect no message follow
    // rows that expect one, so messages must not carry over from one row to the next.
    void Check(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.declarations) + " " + c.statement);
            Type(std::string(c.declarations) + c.statement);
            CNode* subject = Subject();
            // An empty expectation is no claim that the text is empty. Rows use it where only the
            // type or the messages matter, or where the form of the tree is not their point.
            if (*c.typed) {
                EXPECT_EQ(Typed(subject), c.typed);
            }
            if (*c.type) {
                EXPECT_EQ(TypeOfNode(subject), c.type);
            }
            EXPECT_EQ(Typing(), c.messages);
        }
    }

    // Message numbers without the notes on how | and ^ are read.
    std::vector<int> Typing() const {
        // Order and repeats are kept. {5091, 5092} asks for these two in this order, and a message
        // raised twice where one is expected fails the row.
        std::vector<int> numbers;
        for (int n : Numbers())
            if (n != 5980) numbers.push_back(n);
        return numbers;
    }

    // Finds structure members as well as whole variables, since both are CpliDeclare nodes. The
    // name is compared without regard to case, and of several declarations with one name the last
    // visited is returned. The result is null when the name is not declared.
    CpliDeclare* Declared(const char* name) {
        CpliDeclare* found = nullptr;
        ForEachNode(program_, [&](CNode* node) {
            if (auto* d = NodeIf<CpliDeclare>(node))
                if (EqualNoCase(d->Repr, String(name))) found = d;
        });
        return found;
    }
};

// Both operands are converted to the type of the result before the operation, and the assignment
// then converts the result to its target. For A = B + C with (5,2) and (7,1): 6 digits before the
// point, 2 after it and 1 for the carry make FIXED DEC(9,2), which is cut back to (5,2) on the
// outside.
TEST_F(TypesCast, ArithmeticOperators) {
    // With mixed bases the decimal side is counted in binary digits. FIXED DEC(5,0) becomes 18 of
    // them (5 times 3.32 rounded up, plus 1), and the carry of the addition gives FIXED BIN(19). A
    // product adds the precisions and 1, so 15 and 31 give 47.
    Check({
        {"DCL (A,B) FIXED DEC(5,2); DCL C FIXED DEC(7,1);", "A = B + C;",
         "cast<FIXED DEC(5,2)>(op(cast<FIXED DEC(9,2)>(Var(B)),cast<FIXED DEC(9,2)>(Var(C))))", "FIXED DEC(9,2)", {}},
        {"DCL D FIXED DEC(5,0); DCL N FIXED BIN(15);", "N = D + N;",
         "cast<FIXED BIN(15)>(op(cast<FIXED BIN(19)>(Var(D)),cast<FIXED BIN(19)>(Var(N))))", "FIXED BIN(19)", {}},
        {"DCL (I,J) FIXED BIN(31); DCL K FIXED BIN(15);", "I = K * J;",
         "cast<FIXED BIN(31)>(op(cast<FIXED BIN(47)>(Var(K)),cast<FIXED BIN(47)>(Var(J))))", "FIXED BIN(47)", {}},
        {"DCL A FIXED DEC(5,2); DCL B FIXED DEC(3,1);", "A = A / B;",
         "cast<FIXED DEC(5,2)>(op(cast<FIXED DEC(15,11)>(Var(A)),cast<FIXED DEC(15,11)>(Var(B))))", "FIXED DEC(15,11)",
         {}},
        {"DCL F FLOAT DEC(6); DCL K FIXED BIN(15);", "F = F ** K;",
         "cast<FLOAT DEC(6)>(op(cast<FLOAT BIN(20)>(Var(F)),cast<FLOAT BIN(20)>(Var(K))))", "FLOAT BIN(20)", {}},
        // The string is FIXED DEC(15,0) first.
        {"DCL X FIXED DEC(15);", "X = 'ABC' + 1;",
         "cast<FIXED DEC(15)>(op(cast<FIXED DEC(16)>(cast<FIXED DEC(15)>('ABC')),cast<FIXED DEC(16)>(1)))",
         "FIXED DEC(16)", {}},
        // The pointer cannot take part: one message, an error-typed result
        // that the assignment takes without a further message.
        {"DCL X FIXED BIN(31); DCL P POINTER;", "X = X + P;",
         "cast<FIXED BIN(31)>(op(cast<ERROR>(Var(X)),cast<ERROR>(Var(P))))", "ERROR", {5011}},
    });
}

// Asks ArithmeticResult directly, without a parse, so precisions and scales can be tried that
// would be lengthy to set up as statements. Some mixed pairs stand in both orders, because the
// result may not depend on which side is decimal.
TEST_F(TypesCast, ArithmeticResultTable) {
    // The program is set before its type table is asked for; the types of all rows are then
    // registered in that one table.
    SetProgram(new CpliProgram());
    CTypeTable* table = GetTypeTable();
    auto type = [&](const char* text) { return table->Register(ParseTypeNotation(text, table)).Get(); };
    // Worked rows: FIXED DEC(5,-2) is 18 binary digits with scale -7 (-6.64 rounded away from
    // zero), so 25 digits stand before the point and the carry makes 26. A fixed division has the
    // full precision, 15 decimal or 31 binary, and the scale is what the integer digits leave:
    // (5,2) by (3,1) gives 15 - 3 - 1 = 11. Float results take the larger precision, after FLOAT
    // DEC(6) has become 20 binary digits and FLOAT DEC(16) has become 54.
    const struct {
        int operation;
        const char* left;
        const char* right;
        const char* result;
    } cases[] = {
        {CpliBinaryOp::Plus, "FIXED DEC(5,2)", "FIXED DEC(7,1)", "FIXED DEC(9,2)"},
        {CpliBinaryOp::Plus, "FIXED DEC(5,0)", "FIXED BIN(15,0)", "FIXED BIN(19)"},
        {CpliBinaryOp::Minus, "FIXED BIN(15)", "FIXED DEC(5,0)", "FIXED BIN(19)"},
        {CpliBinaryOp::Plus, "FIXED DEC(5,-2)", "FIXED BIN(15)", "FIXED BIN(26)"},
        {CpliBinaryOp::Plus, "FLOAT DEC(6)", "FIXED BIN(15)", "FLOAT BIN(20)"},
        {CpliBinaryOp::Plus, "FIXED BIN(15)", "FLOAT DEC(16)", "FLOAT BIN(54)"},
        {CpliBinaryOp::Plus, "FLOAT BIN(21)", "FLOAT BIN(53)", "FLOAT BIN(53)"},
        {CpliBinaryOp::Multiply, "FIXED BIN(15)", "FIXED BIN(31)", "FIXED BIN(47)"},
        {CpliBinaryOp::Multiply, "FIXED DEC(5,2)", "FIXED DEC(3,1)", "FIXED DEC(9,3)"},
        {CpliBinaryOp::Multiply, "FIXED DEC(3,1)", "FIXED BIN(15)", "FIXED BIN(27,4)"},
        {CpliBinaryOp::Multiply, "FIXED BIN(15)", "FIXED DEC(3,1)", "FIXED BIN(27,4)"},
        {CpliBinaryOp::Multiply, "FLOAT DEC(6)", "FIXED DEC(5)", "FLOAT DEC(6)"},
        {CpliBinaryOp::Divide, "FIXED DEC(5,2)", "FIXED DEC(3,1)", "FIXED DEC(15,11)"},
        {CpliBinaryOp::Divide, "FIXED BIN(15)", "FIXED BIN(15)", "FIXED BIN(31,16)"},
        {CpliBinaryOp::Divide, "FIXED DEC(5)", "FIXED BIN(15)", "FIXED BIN(31,13)"},
        {CpliBinaryOp::Divide, "FIXED BIN(15)", "FIXED DEC(3,1)", "FIXED BIN(31,12)"},
        {CpliBinaryOp::Divide, "FLOAT BIN(21)", "FIXED DEC(7)", "FLOAT BIN(24)"},
        {CpliBinaryOp::Pow, "FIXED DEC(5)", "FIXED DEC(3)", "FLOAT DEC(5)"},
        {CpliBinaryOp::Pow, "FIXED BIN(15)", "FIXED BIN(31)", "FLOAT BIN(31)"},
        {CpliBinaryOp::Pow, "FLOAT DEC(6)", "FIXED BIN(15)", "FLOAT BIN(20)"},
        {CpliBinaryOp::Pow, "FIXED BIN(15)", "FLOAT DEC(6)", "FLOAT BIN(20)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeNotation(ArithmeticResult(c.operation, type(c.left), type(c.right))), c.result)
            << c.left << " op" << c.operation << " " << c.right;
}

// Unlike arithmetic, a comparison converts only the operand that needs it: in K = N the string is
// cast to FIXED BIN(31) while N stays FIXED BIN(15). The result is BIT(1) even after a message, so
// the assignment to B adds neither a cast nor a second message. Graphic strings may be tested for
// equality, but ordering them raises 5106.
TEST_F(TypesCast, Comparisons) {
    Check({
        // Codes (1,1): nothing converted.
        {"DCL A FIXED DEC(5,2); DCL B BIT(1);", "B = A = 5;", "op(Var(A),5)", "BIT(1)", {}},
        // Codes (13,1): the string compares as FIXED BIN(31).
        {"DCL K CHAR(3); DCL N FIXED BIN(15); DCL B BIT(1);", "B = K = N;", "op(cast<FIXED BIN(31)>(Var(K)),Var(N))",
         "BIT(1)", {}},
        // Codes (2,2): the shorter string is lengthened.
        {"DCL S1 CHAR(3); DCL S2 CHAR(5); DCL B BIT(1);", "B = S1 = S2;", "op(cast<CHAR(5)>(Var(S1)),Var(S2))",
         "BIT(1)", {}},
        // Codes (4,1): decimal seen as binary.
        {"DCL D FIXED DEC(5,0); DCL N FIXED BIN(15); DCL B BIT(1);", "B = D < N;",
         "op(cast<FIXED BIN(18)>(Var(D)),Var(N))", "BIT(1)", {}},
        {"DCL (G1,G2) GRAPHIC(2); DCL B BIT(1);", "B = G1 < G2;", "op(Var(G1),Var(G2))", "BIT(1)", {5106}},
        {"DCL (G1,G2) GRAPHIC(2); DCL B BIT(1);", "B = G1 = G2;", "op(Var(G1),Var(G2))", "BIT(1)", {}},
        {"DCL G GRAPHIC(2); DCL C CHAR(2); DCL B BIT(1);", "B = G = C;", "op(Var(G),Var(C))", "BIT(1)", {5105}},
        {"DCL P POINTER; DCL F FILE; DCL B BIT(1);", "B = P = F;", "op(Var(P),Var(F))", "BIT(1)", {5017}},
    });
}

// For & and | a number becomes a bit string first: FIXED BIN(15) counts as BIT(16), and '1'B is
// lengthened to match. For || a number becomes a string of unknown length, which makes the whole
// result CHAR(*) or BIT(*). That differs from a target of known length, so the assignment adds a
// cast around it.
TEST_F(TypesCast, BitOperationsAndConcatenation) {
    Check({
        {"DCL X FIXED BIN(15); DCL B BIT(16);", "B = '1'B & X;", "op(cast<BIT(16)>('1'B),cast<BIT(16)>(Var(X)))",
         "BIT(16)", {}},
        {"DCL X FIXED DEC(7); DCL B BIT(8);", "B = X | '1010'B;", "cast<BIT(8)>(op(cast<BIT(4)>(Var(X)),'1010'B))",
         "BIT(4)", {}},
        {"DCL C CHAR(20) VARYING;", "C = 'A' || 1;", "cast<CHAR(20) VARYING>(op('A',cast<CHAR(*)>(1)))", "CHAR(*)", {}},
        {"DCL B BIT(8); DCL X FIXED BIN(15);", "B = B || X;", "cast<BIT(8)>(op(Var(B),cast<BIT(*)>(Var(X))))", "BIT(*)",
         {}},
        {"DCL Y FIXED BIN(40); DCL B BIT(32);", "B = Y & B;", "op(cast<BIT(32)>(Var(Y)),Var(B))", "BIT(32)", {5013}},
        {"DCL F FLOAT DEC(34); DCL B BIT(128);", "B = F & B;", "op(cast<BIT(128)>(Var(F)),Var(B))", "BIT(128)", {5014}},
        {"DCL B BIT(*) CTL; DCL C BIT(4);", "C = B | C;", "cast<BIT(4)>(op(Var(B),Var(C)))", "BIT(*)", {}},
        // One message for the pointer, none for the steps it cannot take.
        {"DCL C CHAR(8); DCL P POINTER;", "C = C || P;", "cast<CHAR(8)>(op(Var(C),Var(P)))", "CHAR(*)", {5036}},
    });
}

// An array target converts a scalar source to its element type, not to the array type. With
// SUBSTR(S,1,2) as target the source takes the length of S, 8, and not the 2 of the arguments. An
// entry as source is called (5078) unless the target is itself an entry variable, and inside an
// expression the call is noted by 5077 instead.
TEST_F(TypesCast, Assignments) {
    Check({
        {"DCL X FIXED BIN(31); DCL C CHAR(4);", "X = C;", "cast<FIXED BIN(31)>(Var(C))", "CHAR(4)", {}},
        {"DCL A(10) FIXED BIN(15); DCL Y FLOAT DEC(6);", "A = Y;", "cast<FIXED BIN(15)>(Var(Y))", "FLOAT DEC(6)", {}},
        {"DCL P POINTER;", "P = '';", "cast<POINTER>('')", "CHAR(0)", {5012}},
        {"DCL P POINTER;", "P = 'ABC';", "'ABC'", "CHAR(3)", {5012}},
        {"DCL S CHAR(8);", "SUBSTR(S,1,2) = 'AB';", "cast<CHAR(8) VARYING>('AB')", "", {}},
        {"DCL X FLOAT;", "SQRT(X) = 1;", "1", "", {5094}},
        // The scalar given arguments is reported once, not again as a target.
        {"DCL SC FIXED BIN(15);", "SC(1) = 2;", "", "", {5072}},
        {"DCL E ENTRY RETURNS(FIXED BIN(31)); DCL X FIXED BIN(31);", "X = E;", "call(Var(E);)", "FIXED BIN(31)",
         {5078}},
        {"DCL (E, P) ENTRY RETURNS(FIXED BIN(31)) VARIABLE;", "P = E;", "Var(E)", "ENTRY", {}},
        {"DCL E ENTRY RETURNS(FIXED BIN(31)); DCL X FIXED BIN(31);", "X = E + 1;",
         "cast<FIXED BIN(31)>(op(cast<FIXED BIN(32)>(call(Var(E);)),cast<FIXED BIN(32)>(1)))", "FIXED BIN(32)", {5077}},
    });
}

// Check compares numbers only, and 5012 is raised both for '', which is converted, and for 'ABC',
// which is not. The severity of the first is therefore looked at here.
TEST_F(TypesCast, EmptyStringToLocatorIsAWarning) {
    Type("DCL P POINTER; P = '';");
    // This has to stop the test on failure, because back() on an empty message list is undefined.
    // The source holds no | or ^, so no 5980 can be the last message.
    ASSERT_EQ(Typing(), std::vector<int>{5012});
    EXPECT_EQ(ErrorTable->Messages().back().severity, int(sevWarning));
}

// The fields of a structure cast are the elementary members in order, with substructures
// flattened: X and T.Y give two fields, not one and a nested list. BY NAME lists only the members
// found on both sides, so with Y alone in common there is one field. When the structures do not
// fit, one message is raised and the source keeps its plain form.
TEST_F(TypesCast, StructureAssignments) {
    Check({
        {"DCL 1 A, 2 X FIXED BIN(15), 2 Y FIXED BIN(15), 2 Z CHAR(2); "
         "DCL 1 B, 2 U FIXED BIN(15), 2 V FIXED DEC(5), 2 W CHAR(2);",
         "A = B;", "scast[-,FIXED BIN(15),-](Var(B))", "", {}},
        {"DCL 1 A, 2 X FIXED BIN(15), 2 T, 3 Y CHAR(2); DCL 1 B, 2 X FIXED DEC(5), 2 T, 3 Y CHAR(4);", "A = B;",
         "scast[FIXED BIN(15),CHAR(2)](Var(B))", "", {}},
        {"DCL 1 A, 2 X FIXED BIN(15), 2 Y CHAR(2); DCL 1 B, 2 Y FIXED DEC(5), 2 Q BIT(1);", "A = B, BY NAME;",
         "scast[CHAR(2)](Var(B))", "", {}},
        {"DCL 1 A, 2 X FIXED BIN(15); DCL 1 B, 2 Y FIXED BIN(15);", "A = B, BY NAME;", "Var(B)", "", {5095}},
        {"DCL 1 A, 2 X FIXED BIN(15); DCL 1 B, 2 X FIXED BIN(15), 2 Y FIXED BIN(15);", "A = B;", "Var(B)", "", {5086}},
        {"DCL 1 A, 2 X FIXED BIN(15); DCL 1 B, 2 X(3) FIXED BIN(15);", "A = B;", "Var(B)", "", {5087}},
        {"DCL 1 A, 2 X(4) FIXED BIN(15); DCL 1 B, 2 X(3) FIXED BIN(15);", "A = B;", "Var(B)", "", {5089}},
        {"DCL 1 A, 2 X POINTER; DCL 1 B, 2 X FIXED BIN(15);", "A = B;", "Var(B)", "", {5088}},
        {"DCL 1 A, 2 X FIXED BIN(15), 2 T, 3 Y CHAR(2); DCL 1 B, 2 X FIXED BIN(15), 2 T CHAR(2);", "A = B;",
         "Var(B)", "", {5084}},
        {"DCL X FIXED BIN(15); DCL 1 B, 2 X FIXED BIN(15);", "X = B;", "Var(B)", "", {5085}},
        {"DCL 1 A, 2 X FIXED BIN(15), 2 Y FIXED DEC(5);", "A = 0;", "0", "", {}},
        {"DCL 1 A, 2 X FIXED BIN(15), 2 P POINTER;", "A = 0;", "0", "", {5110}},
    });
}

// Arguments are converted where the entry describes a parameter. In CALL P(1, 2) the first is cast
// and the surplus second stays as written. An entry without descriptors takes its arguments as
// they are and raises nothing. An entry name passed for an arithmetic parameter is called first,
// and its result is then converted.
TEST_F(TypesCast, Calls) {
    Check({
        {"DCL P ENTRY(FIXED BIN(31));", "CALL P(1, 2);", "call(Var(P);cast<FIXED BIN(31)>(1),2)", "", {5048, 5052}},
        {"DCL P ENTRY(FIXED BIN(31)); DCL X FIXED DEC(5);", "CALL P(X);", "call(Var(P);cast<FIXED BIN(31)>(Var(X)))",
         "", {}},
        {"DCL P ENTRY(FIXED BIN(31) OPTIONAL);", "CALL P(*);", "call(Var(P);pliAsterisk)", "", {}},
        {"DCL P ENTRY(FIXED BIN(31));", "CALL P(*);", "call(Var(P);pliAsterisk)", "", {5091, 5092}},
        {"DCL P ENTRY(POINTER);", "CALL P(1);", "call(Var(P);1)", "", {5049}},
        {"DCL P ENTRY(FIXED BIN(31)); DCL E ENTRY RETURNS(FIXED BIN(15));", "CALL P(E);",
         "call(Var(P);cast<FIXED BIN(31)>(call(Var(E);)))", "", {5093}},
        {"DCL F ENTRY RETURNS(CHAR(4)); DCL C CHAR(4);", "C = F(1, 'X');", "call(Var(F);1,'X')", "CHAR(4)", {}},
    });
}

// The names of a package's EXPORTS and RESERVES are names, no values: an
// entry among them (with parameters or without) is typed as the entry and
// not called, with no message.
TEST_F(TypesCast, PackageListsNameEntriesWithoutCallingThem) {
    // The text is a whole package, not the body of a main procedure, so it goes through Parse and
    // the depth that Type would have checked is checked here by hand.
    Parse("PK: PACKAGE EXPORTS(F1, F2) RESERVES(V);\n"
          "DCL V FIXED BIN(31) EXTERNAL;\n"
          "F1: PROC(A);\nDCL A FIXED BIN(31);\nEND F1;\n"
          "F2: PROC RETURNS(FIXED BIN(31));\nRETURN(1);\nEND F2;\n"
          "END PK;");
    EXPECT_EQ(ContextStack::Depth(), 1);
    auto* package = Last<CpliPackage>();
    ASSERT_NE(package, nullptr);
    std::vector<std::string> typed;
    // Type and form are compared together: an entry typed as a call would read call(Var(F2);) with
    // the type FIXED BIN(31) from its RETURNS.
    for (CSequence* list : {package->GetExports(), package->GetReserves()})
        for (CSeqIterator it(list); it; ++it) typed.push_back(Typed(*it) + " " + TypeOfNode(*it));
    EXPECT_EQ(typed, (std::vector<std::string>{"Var(F1) ENTRY", "Var(F2) ENTRY", "Var(V) FIXED BIN(31)"}));
    EXPECT_EQ(Typing(), std::vector<int>{});
}

// An entry without RETURNS returns what the default attributes give its
// name, as a variable of that name would be.
TEST_F(TypesCast, EntriesWithoutReturnsTakeTheDefaultsOfTheirName) {
    Check({
        {"DCL E ENTRY; DCL X FLOAT DEC(6);", "X = E;", "call(Var(E);)", "FLOAT DEC(6)", {5078}},
        {"DCL K ENTRY; DCL X FIXED BIN(15);", "X = K(1);", "call(Var(K);1)", "FIXED BIN(15)", {}},
        {"DCL B ENTRY; DCL C BIT(8);", "IF C & B THEN RETURN;", "", "", {5077}},
    });
}

TEST_F(TypesCast, GenericSelection) {
    // Each alternative returns a string of another length, so the type of the call tells which one
    // was chosen: CHAR(1) is EB, CHAR(2) is EC and CHAR(3) is ED. R is CHAR(3), hence only ED
    // appears without a cast around the call. A call for which nothing fits (5099) still becomes a
    // call of one of them, so it has a type.
    const char* generic = "DCL EB ENTRY(FIXED BIN(31)) RETURNS(CHAR(1)); DCL EC ENTRY(CHAR(8)) RETURNS(CHAR(2)); "
                          "DCL ED ENTRY(FIXED BIN(31), FIXED BIN(31)) RETURNS(CHAR(3)); "
                          "DCL G GENERIC(EB WHEN(FIXED BIN(31)),\n EC WHEN(CHAR(8)),\n"
                          " ED WHEN(FIXED BIN(31), FIXED BIN(31))); "
                          "DCL R CHAR(3); DCL I FIXED BIN(31); DCL C CHAR(8); DCL P POINTER;";
    Check({
        {generic, "R = G(I);", "cast<CHAR(3)>(call(Var(EB);Var(I)))", "CHAR(1)", {}},
        {generic, "R = G(C);", "cast<CHAR(3)>(call(Var(EC);Var(C)))", "CHAR(2)", {}},
        // Arguments are not converted; a two-argument call takes the
        // alternative with two descriptors.
        {generic, "R = G(I, 1B);", "call(Var(ED);Var(I),1)", "CHAR(3)", {5100}},
        {generic, "R = G('AB');", "cast<CHAR(3)>(call(Var(EC);'AB'))", "CHAR(2)", {5100}},
        {generic, "R = G(P);", "call(Var(ED);Var(P))", "CHAR(3)", {5099}},
    });
}

// Each item is converted to the element type on its own, and an asterisk stays as written, since
// it stands for an element that is not initialised. An item that cannot be converted keeps its
// form and raises 5040. An entry name is kept as a name for an entry variable but called for an
// arithmetic one.
TEST_F(TypesCast, InitialValues) {
    const struct {
        const char* declaration;
        const char* name;
        std::vector<std::string> items;
        std::vector<int> messages;
    } cases[] = {
        {"DCL A(3) FIXED BIN(31) INIT(1, 2, 3);", "A",
         {"cast<FIXED BIN(31)>(1)", "cast<FIXED BIN(31)>(2)", "cast<FIXED BIN(31)>(3)"}, {}},
        {"DCL A(3) FIXED BIN(31) INIT(1, *, 3);", "A",
         {"cast<FIXED BIN(31)>(1)", "pliAsterisk", "cast<FIXED BIN(31)>(3)"}, {}},
        {"DCL X FIXED DEC(5) INIT('ABC');", "X", {"cast<FIXED DEC(5)>('ABC')"}, {}},
        {"DCL Z AREA; DCL X FIXED DEC(5) INIT(Z);", "X", {"Var(Z)"}, {5040}},
        {"DCL Q ENTRY; DCL P ENTRY VARIABLE INIT(Q);", "P", {"Var(Q)"}, {}},
        {"DCL G ENTRY RETURNS(FIXED BIN(31)); DCL X FIXED BIN(31) INIT(G);", "X", {"call(Var(G);)"}, {5093}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        Type(c.declaration);
        CpliDeclare* declare = Declared(c.name);
        // The declaration is used in the next step, so a missing one ends the test here, the
        // remaining rows included.
        ASSERT_NE(declare, nullptr);
        std::vector<std::string> items;
        for (CSeqIterator it(declare->GetTypeConstructor()->GetInitial()); it; ++it) items.push_back(Typed(*it));
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(Typing(), c.messages);
    }
}

// A string declaration's type is the one registered for an equal string;
// a new one is a copy, so the written node stays the tree's own, with its length.
TEST_F(TypesCast, EqualStringDeclarationsShareOneType) {
    // A and B are equal, C differs from them in length only and D in VARYING only, so each part of
    // what makes strings equal is tried by itself.
    Type("DCL A CHAR(8); DCL B CHAR(8); DCL C CHAR(9); DCL D CHAR(8) VARYING;");
    CpliDeclare* a = Declared("A");
    ASSERT_NE(a, nullptr);
    for (const char* name : {"A", "B", "C", "D"}) {
        SCOPED_TRACE(name);
        CpliDeclare* declare = Declared(name);
        ASSERT_NE(declare, nullptr);
        auto* constructor = NodeIf<CpliStringConstructor>(declare->GetTypeConstructor());
        ASSERT_NE(constructor, nullptr);
        auto* written = NodeIf<CpliString>(constructor->GetType());
        auto* type = NodeIf<CpliString>(declare->Type.Get());
        ASSERT_TRUE(written && type);
        // The written type and the registered one have to be two objects with the same length. If
        // they were one, a change to the shared type would show in the tree of every declaration
        // using it.
        EXPECT_NE(written, static_cast<CType*>(type));
        EXPECT_EQ(written->Size, type->Size);
        EXPECT_EQ(declare->Type == a->Type, std::string(name) == "A" || std::string(name) == "B");
    }
    EXPECT_EQ(TypeNotation(Declared("C")->Type.Get()), "CHAR(9)");
    EXPECT_EQ(TypeNotation(Declared("D")->Type.Get()), "CHAR(8) VARYING");
}

TEST_F(TypesCast, InitialValuesOfStructureMembersAndGroups) {
    // INIT((3) 0) is one group node in the list, with the value inside it. The conversion is made
    // on that inner value, once, whatever the repetition count.
    Type("DCL 1 S, 2 A CHAR(4) INIT('X'), 2 B FIXED BIN(31) INIT((3) 0);");
    std::string a, b;
    for (CSeqIterator it(Declared("A")->GetTypeConstructor()->GetInitial()); it; ++it) a += Typed(*it);
    auto* group = NodeIf<CpliDuplicate>(Declared("B")->GetTypeConstructor()->GetInitial()->First()->Get());
    ASSERT_NE(group, nullptr);
    for (CSeqIterator it(group->GetItems()); it; ++it) b += Typed(*it);
    EXPECT_EQ(a, "cast<CHAR(4)>('X')");
    EXPECT_EQ(b, "cast<FIXED BIN(31)>(0)");
    EXPECT_EQ(Typing(), std::vector<int>{});
}

// A value returned is converted to the type in RETURNS and a condition to BIT(1). Where no
// conversion exists, as from AREA to CHAR or from POINTER to BIT, the expression stays as written
// and one message is raised.
TEST_F(TypesCast, ReturnFetchAndIf) {
    Check({
        {"F: PROC RETURNS(CHAR(10));", "RETURN(1); END F;", "cast<CHAR(10)>(1)", "FIXED DEC(1)", {}},
        {"F: PROC RETURNS(CHAR(10)); DCL Z AREA;", "RETURN(Z); END F;", "Var(Z)", "AREA", {5018}},
        {"DCL X FIXED BIN(15);", "IF X THEN X = 0;", "cast<BIT(1)>(Var(X))", "FIXED BIN(15)", {}},
        {"DCL P POINTER;", "IF P THEN;", "Var(P)", "POINTER", {5097}},
        {"DCL E ENTRY RETURNS(BIT(1));", "IF E THEN;", "call(Var(E);)", "BIT(1)", {5093}},
        // A comparison of strings reads no digits of its operands.
        {"DCL B BIT(1);", "IF B = '0'B THEN;", "", "", {}},
    });
    // Subject has no branch for FETCH, so the title is reached through the statement node itself.
    // It becomes CHAR(*) because a title has no length to convert to.
    Type("DCL N FIXED DEC(5); DCL E ENTRY; FETCH E TITLE(N);");
    auto* fetch = Last<CpliFetch>();
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(Typed(fetch->Title.Get()), "cast<CHAR(*)>(Var(N))");
}

// Subscripts are brought to FIXED BIN(31), from FIXED BIN(15) as much as from FLOAT. The type of
// the reference is that of one element. In the row with two messages both sides of the arrow are
// wrong: P is no locator and X is not based. X keeps its declared type all the same.
TEST_F(TypesCast, ReferencesAndLocators) {
    Check({
        {"DCL A(10) FIXED BIN(15); DCL I FLOAT; DCL X FIXED BIN(15);", "X = A(I);",
         "slice(Var(A);cast<FIXED BIN(31)>(Var(I)))", "FIXED BIN(15)", {}},
        {"DCL A(10) FIXED BIN(15); DCL J FIXED BIN(15); DCL X FIXED BIN(15);", "X = A(J);",
         "slice(Var(A);cast<FIXED BIN(31)>(Var(J)))", "FIXED BIN(15)", {}},
        {"DCL X BASED(P) FIXED BIN(15); DCL P POINTER; DCL Y FIXED BIN(15);", "Y = P -> X;", "", "FIXED BIN(15)", {}},
        {"DCL X FIXED BIN(15); DCL P FIXED BIN(15); DCL Y FIXED BIN(15);", "Y = P -> X;", "", "FIXED BIN(15)",
         {5046, 5047}},
        {"DCL C CHAR(3);", "C = -C;", "", "CHAR(3)", {}},
    });
}

// The type text of members of nested arrays of structures: the dimensions of
// the enclosing structures stand outside, nearest structure first.
TEST_F(TypesCast, TypesOfNestedArraysOfStructures) {
    // V has the bounds 0:1 inside S with 3 elements, so W inherits (0:1,3) and keeps its own (5)
    // apart. A bound that is not constant, as N in B(N), is shown as an asterisk. The size of Z
    // comes out limited to 16777200, and the check before the loop shows that this raises no
    // message.
    Type("DCL 1 S(3), 2 M(2,4) CHAR(5), 2 U FIXED BIN(15),\n 2 V(0:1), 3 W(5) BIT(1); "
         "DCL N FIXED BIN(31); DCL C CHAR(5); DCL B(N) CHAR(*) CONTROLLED; DCL Z AREA(20000000);");
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        // Member types carry the dimensions they inherit.
        {"S", "(3) STRUCT((3) (2,4) CHAR(5), (3) FIXED BIN(15), (3) (0:1) STRUCT((0:1,3) (5) BIT(1)))"},
        {"M", "(3) (2,4) CHAR(5)"},
        {"U", "(3) FIXED BIN(15)"},
        {"W", "(0:1,3) (5) BIT(1)"},
        {"B", "(*) CHAR(*)"},
        {"Z", "AREA(16777200)"},
    };
    ASSERT_EQ(Typing(), std::vector<int>{});
    for (const auto& c : cases) EXPECT_EQ(TypeNotation(TypeOfRef(Declared(c.name)->Type)), c.type) << c.name;
}

// A subscript on the structure uses up the dimension that B inherits, so A(1).B is a single
// number. Without it the reference A.B keeps that dimension and is an array of 4.
TEST_F(TypesCast, QualifiedReferencesAndSubscripts) {
    Check({
        {"DCL 1 A(4), 2 B FIXED BIN(15); DCL X FIXED BIN(15);", "X = A(1).B;", "", "FIXED BIN(15)", {}},
        {"DCL 1 A(4), 2 B FIXED BIN(15); DCL X(4) FIXED BIN(15);", "X = A.B;", "", "(4) FIXED BIN(15)", {}},
    });
}

// A temporary typed from an expression whose type no declaration can have
// ends the pass at the expression; what follows stays untyped and the
// context stack is balanced.
TEST_F(TypesCast, AnUndeclarableTemporaryEndsThePass) {
    Type("DCL EA(3) ENTRY VARIABLE; DCL (P1, P2) ENTRY VARIABLE; DCL X FIXED BIN(31); P1, P2 = EA(1); X = 1;");
    EXPECT_EQ(Typing(), std::vector<int>{5103});
    EXPECT_EQ(messages.front(), "5103 5:12");
    auto* last = Last<CpliAssignment>();
    ASSERT_NE(last, nullptr);
    // X has a plain declaration and would be typed at once if the pass had reached it. The null
    // type is the proof that it stopped before.
    EXPECT_EQ(GetExprType(NodeAs<CpliExpr>(last->Dest.Get())), nullptr);
}

// The temporary of a multiple assignment takes its type from its
// expression: an array through a new array constructor with constant
// bounds, a structure through a copy of its declaration's constructor.
TEST_F(TypesCast, TemporariesTakeTheTypeOfTheirExpression) {
    // In the third row FIXED DEC(7,2) plus the constant 1 has 5 digits before the point, 2 after
    // it and 1 for the carry, so the temporary is FIXED DEC(8,2) and not the type of X or Y.
    const struct {
        const char* body;
        const char* type;
        const char* constructor;
    } cases[] = {
        {"DCL 1 S(3), 2 M FIXED BIN(15); DCL (A, B)(3) FIXED BIN(15); A, B = S.M;", "(3) FIXED BIN(15)",
         "pliArrayConstructor"},
        // One element of the array: the structure without its dimensions.
        {"DCL 1 S(3), 2 M FIXED BIN(15), 2 N CHAR(2); DCL 1 A LIKE S; DCL 1 B LIKE S; A, B = S(2);",
         "STRUCT(FIXED BIN(15), CHAR(2))", "pliStructureConstructor"},
        {"DCL (X, Y) FIXED DEC(7,2); X, Y = X + 1;", "FIXED DEC(8,2)", "pliSimpleConstructor"},
        // A length that is not known stays unknown.
        {"DCL (C, D) CHAR(8); C, D = C || 'A';", "CHAR(*)", "pliStringConstructor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Type(c.body);
        CpliDeclare* temporary = nullptr;
        // The temporary is recognised by a name that begins with an underscore (rfind at position
        // 0 tests the start only), so the names in the rows above must not begin with one.
        ForEachNode(program_, [&](CNode* node) {
            if (auto* d = NodeIf<CpliDeclare>(node))
                if (Utf8(d->Repr).rfind('_', 0) == 0) temporary = d;
        });
        ASSERT_NE(temporary, nullptr);
        EXPECT_EQ(TypeNotation(TypeOfRef(temporary->Type)), c.type);
        EXPECT_STREQ(temporary->GetTypeConstructor()->Name(), c.constructor);
        EXPECT_EQ(Typing(), std::vector<int>{});
    }
}

// Builtins that may be assigned to, by dialect.
TEST_F(TypesCast, PseudovariablesByDialect) {
    const struct {
        const char* dialect;
        const char* target;
        bool accepted;
    } cases[] = {
        {"IBM_OS_DOS_60", "SUBSTR(C,1,2)", true},      {"IBM_VISUAL_AGE_20", "SUBSTR(C,1,2)", true},
        {"IBM_VISUAL_AGE_32", "SUBSTR(C,1,2)", true},  {"IBM_OS_DOS_60", "COMPLETION(V)", true},
        {"IBM_VISUAL_AGE_20", "COMPLETION(V)", false}, {"IBM_VISUAL_AGE_32", "ONWCHAR", true},
        {"IBM_OS_DOS_60", "SQRT(F)", false},
        {"IBM_VISUAL_AGE_32", "SQRT(F)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialect) + " " + c.target);
        // The dialect has to be set before the text is parsed and typed. Each row sets its own, so
        // no row depends on the order of the table.
        PLICfg->SetDialect(String(c.dialect));
        Type(std::string("DCL C CHAR(8); DCL V EVENT; DCL F FLOAT; ") + c.target + " = C;");
        // Only 5094 is counted, since assigning the character string C to targets of other types
        // may raise messages that are not the subject here.
        EXPECT_EQ(CountOf(5094), c.accepted ? 0 : 1);
    }
}

}  // namespace
