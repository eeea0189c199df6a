/*
 * Checks how expression text becomes a tree, which messages failures give, and which token is left
 * unread. Text goes through a small scanner into raw tokens, Feed starts a new parser over them,
 * one of the Eat functions builds the nodes, and Print turns the tree into prefix text to compare
 * with a table row. Feed has to come before Rest, which reads from the parser made last. The error
 * table and the contextual declarations outlive a single parse, so tests reset them between rows
 * or around their own use.
 */
#include "../VAZ/ProgramTestSupport.h"
#include "GateScript.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/PliParser.h"
#include "baselib/ErrorTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace gate_test;

namespace {

// Raw scanner pieces of a one-line expression; the parser's raw-token step
// joins constants ("12" "." "5", "'01'" "B") as it does for real sources.
std::vector<lex> Scan(std::string_view text) {
    static const struct {
        const char* spelling;
        lextype kind;
    } symbols[] = {  // longest first
        {"->", ltPointer}, {"**", ltPower}, {"||", ltConcat}, {"<=", ltLessEqual}, {">=", ltGreaterEqual},
        {"^=", ltNotEqual}, {"^<", ltNotLess}, {"^>", ltNotGreater}, {"*", ltStar}, {"/", ltSlash},
        {"+", ltPlus}, {"-", ltMinus}, {"<", ltLess}, {"=", ltEqual}, {">", ltGreater}, {"&", ltAnd},
        {"|", ltOr}, {"^", ltNot}, {".", ltDot}, {"(", ltLParen}, {")", ltRParen}, {",", ltComma},
        {";", ltSemicolon},
    };
    std::vector<lex> tokens;
    std::size_t i = 0;
    auto emit = [&](lextype kind, std::size_t length) {
        tokens.push_back(Tok(kind, std::string(text.substr(i, length)).c_str(), 1, unsigned(i + 1)));
        i += length;
    };
    while (i < text.size()) {
        const char c = text[i];
        // Measures how many characters from i satisfy the predicate without moving i; emit does
        // the moving.
        auto run = [&](auto pred) {
            std::size_t j = i;
            while (j < text.size() && pred(text[j])) ++j;
            return j - i;
        };
        if (c == ' ') {
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // An exponent or suffix letter starts a token of its own here: 1.5E3 comes out as "1",
            // ".", "5" and "E3", and the parser has to join them.
            emit(ltIdent, run([](char x) { return std::isalnum(static_cast<unsigned char>(x)) || x == '_'; }));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            emit(ltNumber, run([](char x) { return std::isdigit(static_cast<unsigned char>(x)); }));
        } else if (c == '\'') {
            // The length includes both quotes: in (3)'AB' they stand at 3 and 6, so 6 - 3 + 1 = 4.
            // The text must contain the closing quote.
            emit(ltString, text.find('\'', i + 1) - i + 1);
        } else {
            // The first match wins, which is why "**" has to stand before "*" in the table. The
            // break is needed because emit has already moved i, and going on would match the
            // remaining entries against the next token. Since i moves only on a match, the input
            // may use only spaces, words, digits, quoted strings and the listed symbols.
            for (const auto& s : symbols) {
                if (text.substr(i).starts_with(s.spelling)) {
                    emit(s.kind, std::string_view(s.spelling).size());
                    break;
                }
            }
        }
    }
    return tokens;
}

std::string Text(const char16_t* s) { return String(s).ToConstChar(); }

// Prefix notation: op(left,right), Locator/RoughOf/Handle as "->", ".", "=>",
// call(callee;args), dup(factor,string), nSUB for iSUB.
std::string Print(CNode* node) {
    // A failed parse returns null, so the error tables can expect the word "null" like any other
    // tree.
    if (!node) return "null";
    if (node->IsKindOf(CpliIdentifier::ClassMark())) return static_cast<CpliIdentifier*>(node)->Repr.ToConstChar();
    if (node->IsKindOf(CpliConst::ClassMark())) return static_cast<CpliConst*>(node)->Value.ToConstChar();
    if (node->IsKindOf(CpliAsterisk::ClassMark())) return "*";
    if (node->IsKindOf(CpliISub::ClassMark())) return std::to_string(static_cast<CpliISub*>(node)->i) + "SUB";
    auto pair = [](const std::string& op, CNode* a, CNode* b) { return op + "(" + Print(a) + "," + Print(b) + ")"; };
    // The name comes from the operation code, not from the source spelling, so "x ^< y" prints as
    // ">=(x,y)". The written spelling is checked separately through OpName.
    if (auto* b = dynamic_cast<CpliBinaryOp*>(node)) return pair(Text(CpliBinaryOp::Names60[b->Operation]), b->GetLeft(), b->GetRight());
    if (auto* u = dynamic_cast<CpliUnaryOp*>(node)) return Text(CpliUnaryOp::Names60[u->Operation]) + "(" + Print(u->GetOperand()) + ")";
    if (auto* l = dynamic_cast<CpliLocator*>(node)) return pair("->", l->GetLeftPart(), l->GetRightPart());
    if (auto* r = dynamic_cast<CpliRoughOf*>(node)) return pair(".", r->GetLeftPart(), r->GetRightPart());
    if (auto* h = dynamic_cast<CpliHandle*>(node)) return pair("=>", h->GetLeftPart(), h->GetRightPart());
    if (auto* d = dynamic_cast<CpliDupStr*>(node)) return pair("dup", d->GetCount(), d->GetItem());
    if (auto* c = dynamic_cast<CpliCallOrSlice*>(node)) {
        std::string out = "call(" + Print(c->GetValue()) + ";";
        const char* comma = "";
        // The separator is empty for the first argument and becomes a comma after it, so f()
        // prints "call(f;)" and f(*, 1) prints "call(f;*,1)".
        for (CSeqIterator it(c->GetArguments()); it; ++it, comma = ",") out += comma + Print(*it);
        return out + ")";
    }
    // A node class without a branch above shows up as "?" in the comparison; a new expression
    // class needs its own branch here.
    return "?";
}

// One table row: the source and the tree in Print's notation. A row without rest expects the
// parser to stand at the end-of-file token, whose text is empty.
struct TreeCase {
    const char* source;
    const char* tree;
    const char* rest = "";  // the token left unread ("" for the end)
};

class PliParseExpressions : public ProgramTest {
protected:
    // The diagnostics are reset along with the table because messages can also wait in an open
    // scope, outside the table.
    void SetUp() override {
        ProgramTest::SetUp();
        ErrorTable->Reset();
        ResetDiagnostics();
    }
    void TearDown() override {
        ErrorTable->Reset();
        ProgramTest::TearDown();
    }

    // Starts the parser over `tokens` and an end of file.
    PliParser& Feed(std::vector<lex> tokens) {
        // The old parser goes before run_ is overwritten, so no parser exists while its script is
        // being replaced.
        parser_.reset();
        tokens.push_back(Tok(ltEOF, "", 9, 1));
        run_ = ScriptRun{std::move(tokens)};
        parser_ = std::make_unique<PliParser>(64);
        parser_->Start(run_.For(*parser_));
        // The reference is good only until the next Feed, which destroys this parser.
        return *parser_;
    }
    PliParser& Feed(std::string_view text) { return Feed(Scan(text)); }

    // The text of the token after what was parsed.
    std::string Rest() { return parser_->Next().text.ToConstChar(); }

    // Numbers come in table order, so comparing the vector checks the count and order of messages
    // too. Messages still queued in an open diagnostic scope are not included.
    static std::vector<int> Reported() {
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }

    // Parses each case with `eat` and compares the printed tree and the token
    // left unread; a clean table must also report nothing.
    template <std::size_t N, class Eat>
    void ExpectTrees(const TreeCase (&table)[N], Eat eat, bool clean) {
        for (const TreeCase& c : table) {
            SCOPED_TRACE(c.source);
            // Without this reset, a message from one row would also fail the rows after it.
            if (clean) ErrorTable->Reset();
            PliParser& parser = Feed(c.source);
            EXPECT_EQ(Print(eat(parser)), c.tree);
            EXPECT_EQ(Rest(), c.rest);
            if (clean) {
                EXPECT_TRUE(Reported().empty());
            }
        }
    }

    // Declared before parser_, so the parser is destroyed first, the same order Feed keeps.
    ScriptRun run_;
    std::unique_ptr<PliParser> parser_;
};

}  // namespace

// Print shows no parentheses, so only the nesting tells the rows apart. In "- a ** b * c" the
// power is built first, the minus wraps it, and the product takes the result as its left operand:
// *(-(**(a,b)),c).
TEST_F(PliParseExpressions, PrecedenceAndAssociativity) {
    const TreeCase table[] = {
        {"a + b * c", "+(a,*(b,c))"},
        {"a * b + c", "+(*(a,b),c)"},
        {"a | b & c", "|(a,&(b,c))"},
        {"a || b = c", "=(||(a,b),c)"},
        {"a - b - c", "-(-(a,b),c)"},
        {"a < b < c", "<(<(a,b),c)"},
        // "**" and the prefix operators group from the right, as PL/I does.
        {"a ** b ** c", "**(a,**(b,c))"},
        {"- a ** 2", "-(**(a,2))"},
        {"a ** - b", "**(a,-(b))"},
        {"a ** - b ** c", "**(a,-(**(b,c)))"},
        {"- a ** b * c", "*(-(**(a,b)),c)"},
        {"a * - b ** c", "*(a,-(**(b,c)))"},
        {"^ a ** b ** c", "^(**(a,**(b,c)))"},
        {"(a ** b) ** c", "**(**(a,b),c)"},
        {"(- a) ** 2", "**(-(a),2)"},
        {"- - x", "-(-(x))"},
        {"^ - x", "^(-(x))"},
        {"x = ^ y", "=(x,^(y))"},
        {"x ^< y", ">=(x,y)"},
        {"x ^> y", "<=(x,y)"},
        {"x ^= y & z >= 1", "&(^=(x,y),>=(z,1))"},
        {"a / b * c", "*(/(a,b),c)"},
        {"(a + b) * c", "*(+(a,b),c)"},
        {"a + b;", "+(a,b)", ";"},
    };
    ExpectTrees(table, [](PliParser& p) { return EatExpression(p); }, true);
}

// In "p -> a.b(1)" the dot joins first, the argument list then takes the whole qualified name, and
// the locator ends up outermost. A parenthesized number is a repetition factor only before a
// string, so "(3) x" stops at x. Scan has no entry for "=>": it arrives as "=" and ">", which the
// parser must read together.
TEST_F(PliParseExpressions, ReferencesAndArgumentLists) {
    const TreeCase table[] = {
        {"p -> q -> r", "->(p,->(q,r))"},
        {"p -> a.b", "->(p,.(a,b))"},
        {"p -> a.b(1)", "->(p,call(.(a,b);1))"},
        {"a.b.c", ".(.(a,b),c)"},
        {"f()", "call(f;)"},
        {"f(*)", "call(f;*)"},
        {"f(*, 1)", "call(f;*,1)"},
        {"a(1)(2)", "call(call(a;1);2)"},
        {"a(i + 1, j).k", ".(call(a;+(i,1),j),k)"},
        {"(3)'AB'", "dup(3,'AB')"},
        {"(2)'01'B", "dup(2,'01'B)"},
        {"(3) x", "3", "x"},
        {"h => m", "=>(h,m)"},
    };
    ExpectTrees(table, [](PliParser& p) { return EatExpression(p); }, true);
}

// A reference stops before any infix or prefix operator.
TEST_F(PliParseExpressions, PrimaryReadsAReferenceOnly) {
    const TreeCase table[] = {
        {"a(1) = 2", "call(a;1)", "="},
        {"h => m + 1", "=>(h,m)", "+"},
        {"p -> x.y * 2", "->(p,.(x,y))", "*"},
    };
    // With clean false, only the tree and the unread token are checked, not the messages.
    ExpectTrees(table, [](PliParser& p) { return EatPrimary(p); }, false);
}

// A number followed by the word SUB, in either case, becomes one node only if the caller allows
// it; otherwise the number stands alone and SUB stays unread. SUBX shows that the whole word must
// match.
TEST_F(PliParseExpressions, ISubOnlyWhereAllowed) {
    const struct {
        const char* source;
        bool allowISub;
        const char* tree;
        const char* rest;
    } table[] = {
        {"1 SUB", true, "1SUB", ""},
        {"2 sub + 1", true, "+(2SUB,1)", ""},
        {"1 SUBX", true, "1", "SUBX"},
        {"1 SUB", false, "1", "SUB"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.source);
        PliParser& parser = Feed(c.source);
        EXPECT_EQ(Print(EatFullExpression(parser, c.allowISub)), c.tree);
        EXPECT_EQ(Rest(), c.rest);
    }
    CpliExpr* isub = EatExpressionFlagged(Feed("12 SUB"));
    // SUB starts at column 4 of "12 SUB", so the node must end with the word and not with the
    // number.
    EXPECT_EQ(isub->NodeEnd(), Tok(ltIdent, "SUB", 1, 4).stop.ToFC());
    // The mark spans the written `12 SUB`: a writer copying it copies both.
    EXPECT_EQ(static_cast<CpliISub*>(isub)->Key.Stop(), Tok(ltIdent, "SUB", 1, 4).stop.ToFC());
}

// Positions, marks and the written spelling survive in the nodes.
TEST_F(PliParseExpressions, MarksAndPositions) {
    auto column = [](const FileCoordinate& fc) { return Pos(fc).Column(); };

    auto* binary = static_cast<CpliBinaryOp*>(EatExpression(Feed("ab ^< cd")));
    EXPECT_EQ(Text(binary->OpName.ToString().c_str()), "^<");
    EXPECT_EQ(column(binary->Op.Start()), 4u);
    EXPECT_EQ(column(binary->NodeStart()), 1u);
    // End columns are inclusive: "cd" fills columns 7 and 8, and the node ends at 8.
    EXPECT_EQ(column(binary->NodeEnd()), 8u);
    EXPECT_TRUE(binary->Op.Present());

    // Only the outer pair of parentheses is kept.
    CpliExpr* inner = EatExpression(Feed("((a))"));
    // The inner pair stands at columns 2 and 4, so 1 and 5 can only come from the outer one.
    EXPECT_EQ(column(inner->GetLp().Start()), 1u);
    EXPECT_EQ(column(inner->GetRp().Start()), 5u);

    auto* sum = static_cast<CpliBinaryOp*>(EatExpression(Feed("f(x, y) + 1")));
    auto* call = static_cast<CpliCallOrSlice*>(sum->GetLeft());
    EXPECT_EQ(column(call->EntryName.Start()), 1u);
    EXPECT_EQ(column(call->Bracket.Start()), 2u);
    // The call ends at its closing parenthesis in column 7, not at the last argument in column 6.
    EXPECT_EQ(column(call->NodeEnd()), 7u);

    auto* unary = static_cast<CpliUnaryOp*>(EatExpression(Feed("- x")));
    EXPECT_EQ(column(unary->NodeStart()), 1u);
    EXPECT_EQ(column(unary->NodeEnd()), 3u);
}

// The 48-character spellings reach the parser as operator tokens with their
// words as text; the node keeps the word.
TEST_F(PliParseExpressions, KeepsCharacter48Spellings) {
    const struct {
        lextype kind;
        const char* word;
        CpliBinaryOp::OperationCode operation;
    } table[] = {
        {ltGreater, "GT", CpliBinaryOp::Greater}, {ltNotLess, "NL", CpliBinaryOp::NotLess},
        {ltNotGreater, "NG", CpliBinaryOp::NotGreater}, {ltNotEqual, "NE", CpliBinaryOp::NotEqual},
        {ltConcat, "CAT", CpliBinaryOp::Concat}, {ltOr, "OR", CpliBinaryOp::BitOr},
        {ltAnd, "AND", CpliBinaryOp::BitAnd},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.word);
        // These tokens are built by hand because Scan would turn a word such as GT into an
        // identifier.
        std::vector<lex> tokens = {Tok(ltIdent, "A", 1, 1), Tok(c.kind, c.word, 1, 3), Tok(ltIdent, "B", 1, 8)};
        auto* binary = static_cast<CpliBinaryOp*>(EatExpression(Feed(std::move(tokens))));
        ASSERT_TRUE(binary->IsKindOf(CpliBinaryOp::ClassMark()));
        EXPECT_EQ(binary->Operation, c.operation);
        EXPECT_EQ(binary->OpName, String(c.word));
    }
    auto* negation = static_cast<CpliUnaryOp*>(EatExpression(Feed({Tok(ltNot, "NOT", 1, 1), Tok(ltIdent, "B", 1, 5)})));
    EXPECT_EQ(negation->Operation, CpliUnaryOp::Not);
    EXPECT_EQ(negation->OpName, String("NOT"));
}

// The rows hold factories, not finished types, so each expected type is built inside the loop with
// the fixture's type table. Precision counts written digits: 12.5 has three, one after the point,
// giving (3,1), while 1.5E3 gives 2 because exponent digits do not count.
TEST_F(PliParseExpressions, ConstantTypes) {
    using Make = std::function<CType*(CTypeTable*)>;
    const struct {
        const char* source;
        Make expected;
    } table[] = {
        {"'ABC'", [](CTypeTable* t) { return CpliString::CpliChar(3, t); }},
        {"'1010'B", [](CTypeTable* t) { return CpliString::CpliBit(4, t); }},
        {"12.5", [](CTypeTable*) { return CpliArithmetic::CpliDecFixed(3, 1); }},
        {"101B", [](CTypeTable*) { return CpliArithmetic::CpliBinFixed(3, 0); }},
        {"1.5E3", [](CTypeTable*) { return CpliArithmetic::CpliDecFloat(2); }},
        {"3I", [](CTypeTable*) { return CpliArithmetic::CpliImFixed(1, 0); }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.source);
        CpliExpr* constant = EatExpression(Feed(c.source));
        ASSERT_TRUE(constant && constant->IsKindOf(CpliConst::ClassMark()));
        EXPECT_TRUE(TypesEqual(static_cast<CpliConst*>(constant)->ExprType.Get(), c.expected(Types())));
    }
}

// These functions work on the constant's text without a parser. The float precision is 0 when
// there is no exponent, and "E3", with no digits before the exponent, gives 0 throughout.
TEST_F(PliParseExpressions, ConstantPrecisions) {
    const struct {
        const char* text;
        int precision, scale, floatPrecision;
    } table[] = {
        {"12.34", 4, 2, 0}, {"1011B", 4, 0, 0}, {"10.1B", 3, 1, 0}, {"5.", 1, 0, 0}, {".5", 1, 1, 0},
        {"1.5E3", 2, 1, 2}, {"15E3", 2, 0, 2}, {".5E3", 1, 1, 1}, {"E3", 0, 0, 0},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        const FixedPrecision fixed = FixedConstantPrecision(String(c.text));
        EXPECT_EQ(fixed.precision, c.precision);
        EXPECT_EQ(fixed.scale, c.scale);
        EXPECT_EQ(FloatConstantPrecision(String(c.text)), c.floatPrecision);
    }
}

// At most one sign is accepted. Failure also returns 0, so only the reported number tells it from
// a real zero: 5682 where no constant follows, 5683 for a constant that is not an integer.
TEST_F(PliParseExpressions, OptionalIntegers) {
    const struct {
        const char* source;
        int value;
        std::vector<int> reported;
    } table[] = {
        {"- 5", -5, {}}, {"+ 7", 7, {}}, {"42", 42, {}}, {"+ + 5", 0, {5682}}, {"2.5", 0, {5683}}, {"x", 0, {5682}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.source);
        ErrorTable->Reset();
        EXPECT_EQ(EatOptionalInteger(Feed(c.source)), c.value);
        EXPECT_EQ(Reported(), c.reported);
    }
}

// Each failure names the offending token; the recoveries leave the reader
// after the closing parenthesis, or on the token that could not start an
// operand.
TEST_F(PliParseExpressions, ErrorsAndRecovery) {
    // In "f(a b, c) d" the unexpected b drops the whole call and reading resumes at d. The two
    // 5812 rows differ: the message is reported, yet the locator node is still built and the input
    // is read to its end.
    const struct {
        const char* source;
        const char* tree;
        const char* rest;
        std::vector<int> reported;
    } table[] = {
        {"a + ;", "null", ";", {5666}},
        {"", "null", "", {5666}},
        {"(a b) c", "null", "c", {5691}},
        {"f(*1) + 2", "null", "+", {5690}},
        {"f(a b, c) d", "null", "d", {5690}},
        {"a.* 2", "null", "*", {5766}},
        {"'A' -> b", "->('A',b)", "", {5812}},
        {"p -> 3", "->(p,3)", "", {5812}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.source);
        ErrorTable->Reset();
        PliParser& parser = Feed(c.source);
        EXPECT_EQ(Print(EatExpression(parser)), c.tree);
        EXPECT_EQ(Rest(), c.rest);
        EXPECT_EQ(Reported(), c.reported);
    }
}

// Inside an attempt the messages wait for the attempt's outcome.
TEST_F(PliParseExpressions, MessagesFollowTheDiagnosticScope) {
    PliParser& parser = Feed("a + ;");
    OpenDiagnosticScope();
    EXPECT_EQ(EatExpression(parser), nullptr);
    EXPECT_TRUE(Reported().empty());
    // An assertion that stops the test, since front() on an empty queue is undefined. The queue
    // has to be examined before the scope closes, when its message moves to the table.
    ASSERT_EQ(CurrentDiagnosticScope()->queue.size(), 1u);
    EXPECT_EQ(CurrentDiagnosticScope()->queue.front().number, 5666);
    CloseDiagnosticScope();
    EXPECT_EQ(Reported(), std::vector<int>{5666});
}

TEST_F(PliParseExpressions, NamesAndFixedBinaryConstants) {
    CpliIdentNode* name = EatIdentNode(Feed("abc"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Repr, String("abc"));
    EXPECT_EQ(EatIdentifier(Feed("(")), nullptr);
    EXPECT_EQ(Reported(), std::vector<int>{5766});
    EXPECT_EQ(Rest(), "(");

    // Binary digits, as its type says: 12 is 1100B.
    CpliConst* constant = MakeFixedBinConst(-12);
    // The sign is written before the magnitude, 8 + 4 = 1100, not as a two's complement pattern.
    EXPECT_EQ(constant->Value, String("-1100"));
    EXPECT_EQ(MakeFixedBinConst(0)->Value, String("0"));
    // The precision is a fixed 15 here, not the four digits written; a constant read from source,
    // such as 101B, gets its own digit count.
    EXPECT_TRUE(TypesEqual(constant->ExprType.Get(), CpliArithmetic::CpliBinFixed(15, 0)));
}

// Locator qualifiers and the plain-name callees of argument lists are filed
// as contextual declarations; builtin names are filed BUILTIN, which needs no
// further message when they are declared.
TEST_F(PliParseExpressions, RegistersContextualDeclarations) {
    auto* procedure = new CpliProcedure();
    procedure->SubDeclarations = new NodeRefPList();
    // The filed names are state shared between tests, so they are cleared before this parse and
    // again at the end.
    ResetContextualDeclares();
    EnterBlock(procedure);
    // In a(1)(2) the outer callee is itself a call, so a is filed through the inner one. In s.t(3)
    // the callee is qualified, so neither s nor t is filed; x and y are plain references.
    ASSERT_NE(EatExpression(Feed("p -> x + a(1)(2) + s.t(3) + substr(y, 1)")), nullptr);
    LeaveBlock();
    const struct {
        const char* name;
        bool registered;
        bool reported;  // declared with a message (not a known builtin)
    } table[] = {
        {"p", true, true}, {"a", true, true}, {"substr", true, false},
        {"x", false, false}, {"s", false, false}, {"t", false, false}, {"y", false, false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        ErrorTable->Reset();
        // Looking a name up with a new identifier shows whether it was filed: a declaration comes
        // back for p, a and substr, and null for the others. The table was just reset, so 5934 can
        // only come from this call.
        CpliDeclare* declaration = ApplyImplicitDeclares(new CpliIdentifier(String(c.name)), procedure, false);
        EXPECT_EQ(declaration != nullptr, c.registered);
        EXPECT_EQ(Reported() == std::vector<int>{5934}, c.reported);
    }
    ResetContextualDeclares();
}
