/*
 * Turns tokens into expression nodes by recursive descent, with precedence climbing for the binary
 * levels. EatFullExpression starts at the loosest level; control goes down through
 * EatBinaryLevels, EatPrefixed, EatPower and the "=>" loop of EatOperatorLevel to EatReference and
 * EatAtom, and parentheses and argument lists start a full expression again. On the way,
 * references file contextual uses for the plain names they call or point through. NestingGuard
 * bounds both recursion and long operator chains. The other half types constants from their
 * written text; ConstantType shares one static cache, which is in use only while a
 * ConstantTypeScope lives.
 */
#include "PliParse/Expressions.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/OperatorNames.h"
#include "baselib/Check.h"

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace {
// Takes the level from the operation, so spellings that share an operation also share a
// precedence.
constexpr OperatorRow Row(CpliBinaryOp::OperationCode operation) {
    return {operation, BinaryOperatorLevel(operation), 0};
}
}  // namespace

// Rows must stand in the order of the token kinds, because OperatorIndex uses the kind itself as
// the row number. Two spellings may map to one operation: ">=" and not "<" both give NotLess, and
// the node's OpName keeps what was written. The handle row serves for its level; Combine makes a
// CpliHandle for it and does not read the operation.
const OperatorRow OperatorTable[18] = {
    Row(CpliBinaryOp::Nop),         // "->"
    Row(CpliBinaryOp::Nop),         // "=>"
    Row(CpliBinaryOp::Pow),         // "**"
    Row(CpliBinaryOp::Multiply),    // "*"
    Row(CpliBinaryOp::Divide),      // "/"
    Row(CpliBinaryOp::Plus),        // "+"
    Row(CpliBinaryOp::Minus),       // "-"
    Row(CpliBinaryOp::Concat),      // "||"
    Row(CpliBinaryOp::Less),        // "<"
    Row(CpliBinaryOp::NotLess),     // not "<"
    Row(CpliBinaryOp::NotGreater),  // "<="
    Row(CpliBinaryOp::Equal),       // "="
    Row(CpliBinaryOp::NotEqual),    // not "="
    Row(CpliBinaryOp::NotLess),     // ">="
    Row(CpliBinaryOp::Greater),     // ">"
    Row(CpliBinaryOp::NotGreater),  // not ">"
    Row(CpliBinaryOp::BitAnd),      // "&"
    Row(CpliBinaryOp::BitOr),       // or
};

// Rows follow the numbers PrefixIndex returns. kNoPrefix equals the row count, so it has to be
// ruled out before the table is indexed, as EatPrefixed does.
const PrefixOperatorRow PrefixOperatorTable[3] = {
    {CpliUnaryOp::Plus, "+"},
    {CpliUnaryOp::Minus, "-"},
    {CpliUnaryOp::Not, "^"},
};

int PrefixIndex(lextype kind) {
    switch (kind) {
        case ltPlus: return 0;
        case ltMinus: return 1;
        case ltNot: return 2;
        default: return kNoPrefix;
    }
}

namespace {

// Shared by iSUB nodes and MakeFixedBinConst. The result is empty while no type table is current.
TypeRef FixedBinary15() {
    return RegisteredType([](CTypeTable*) { return CpliArithmetic::CpliBinFixed(15, 0); });
}

// Depends on the order of the lextype values from ltGraphic to ltBinFloatImag. A kind added inside
// that range is accepted by EatAtom as a constant and needs its own case in ConstantType, whose
// default makes a null type.
bool IsConstantKind(lextype kind) {
    return kind == ltString || (kind >= ltGraphic && kind <= ltBinFloatImag);
}

// Only plain names are filed as contextual declarations: qualified or
// subscripted references get no attribute set at all.
const CpliIdentifier* AsIdentifier(const CpliExpr* e) {
    return IsNodeKind(e, CpliIdentifier::ClassMark()) ? static_cast<const CpliIdentifier*>(e) : nullptr;
}

// The attributes a call or slice implies for its callee.
void RegisterCallee(CpliExpr* callee) {
    const CpliIdentifier* identifier = AsIdentifier(callee);
    if (!identifier) return;
    // When UndeclaredCalleesAreExternal() is false, a plain callee is filed as builtin whatever
    // its name. Otherwise the name decides: one found among the builtin functions or builtin
    // subroutines is BUILTIN, the rest become external entries.
    const bool builtin = !UndeclaredCalleesAreExternal() ||
                         BuiltinFunctionId(identifier->Repr) != CpliBuiltinCall::NOT_BUILTIN ||
                         BuiltinSubroutineId(identifier->Repr) != CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE;
    if (builtin)
        RegisterContextualUse(callee, {aBUILTIN, aINTERNAL});
    else
        RegisterContextualUse(callee, {aENTRY, aEXTERNAL});
}

// The mark of an atom's (first) token.
KeyLex AtomKey(const CpliExpr* atom) {
    if (IsNodeKind(atom, CpliIdentifier::ClassMark())) return static_cast<const CpliIdentifier*>(atom)->Key;
    if (IsNodeKind(atom, CpliISub::ClassMark())) return static_cast<const CpliISub*>(atom)->Key;
    // The cast relies on EatAtom returning nothing but identifiers, iSUBs and constants; a new
    // kind of atom needs a test above.
    return static_cast<const CpliConst*>(atom)->Key;
}

bool IsConstNode(const CpliExpr* e) { return IsNodeKind(e, CpliConst::ClassMark()); }

// Reports a constant on either side of "->" but does not stop the parse: EatReference still builds
// the locator, so later errors in the same expression can be found.
void CheckLocatorPart(const CpliExpr* e) {
    if (IsConstNode(e)) SyntaxErrorAt(e->NodeStart(), 5812, WrittenConstantText(*static_cast<const CpliConst*>(e)));
}

// "(" expression ")" with an optional repetition-factor string after it.
CpliExpr* EatParenthesised(PliParser& parser, const lex& open, bool allowISub) {
    // The inner expression is read without iSUBs, whatever allowISub says. In (1SUB) the 1 is
    // therefore a plain constant, and SUB, standing where ")" is expected, gives 5691.
    CpliExpr* e = EatExpression(parser);
    if (!e) return nullptr;
    e->SetLp(MarkOf(open));
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, 5691, close.text);
        SkipToCloseParen(parser);
        return nullptr;
    }
    e->SetRp(MarkOf(close));
    const lextype next = parser.PeekKind();
    if (next != ltString && next != ltRadixString && next != ltWideString) return e;
    // In (3)'AB' the parenthesised 3 turns out to be the factor and the string the repeated item.
    // The peek above has already found a string, so this atom is one constant, not a longer
    // expression.
    CpliExpr* item = EatAtom(parser, allowISub);
    if (!item) return nullptr;
    return Spanning(new CpliDupStr(item, e), e, item);
}

CpliExpr* EatAsterisk(PliParser& parser) {
    if (parser.PeekKind() != ltStar) return nullptr;
    return FromToken(new CpliAsterisk(), parser.Next());
}

template <class Node>
Node* EatName(PliParser& parser) {
    // The wrong token is read to get its position and text for the message, then put back so that
    // the caller can go on from it.
    if (parser.PeekKind() != ltIdent) {
        const lex token = parser.Next();
        SyntaxError(token.start, 5766, token.text);
        parser.Unget(token);
        return nullptr;
    }
    std::u16string_view name;
    // The view does not own its characters, so Repr is filled before the parser is asked for
    // another token.
    const lex token = parser.NextInPlace(name);
    auto* node = new Node();
    node->Repr = name;
    // FromToken serves expression nodes. A Node that is not derived from CpliExpr gets just its
    // source positions here.
    if constexpr (std::is_base_of_v<CpliExpr, Node>) {
        FromToken(node, token);
    } else {
        node->SetNodeStart(token.start.ToFC());
        node->SetNodeEnd(token.stop.ToFC());
    }
    node->Key = MarkOf(token);
    return node;
}

}  // namespace

CpliExpr* EatExpression(PliParser& parser) { return EatFullExpression(parser, false); }
CpliExpr* EatExpressionFlagged(PliParser& parser) { return EatFullExpression(parser, true); }
CpliExpr* EatExpressionAlias(PliParser& parser) { return EatFullExpression(parser, false); }
CpliExpr* EatFullExpression(PliParser& parser, bool allowISub) {
    return EatOperatorLevel(parser, kLowestLevel, allowISub);
}
CpliExpr* EatPrimary(PliParser& parser) { return EatOperatorLevel(parser, 1, false); }

namespace {

// `row` must be the table row of `op`. The new node spans from the start of the left operand to
// the end of the right one.
CpliExpr* Combine(int row, const lex& op, CpliExpr* left, CpliExpr* right) {
    if (op.kind == ltHandle) {
        auto* handle = new CpliHandle(left, right);
        handle->Handle = MarkOf(op);
        return Spanning(handle, left, right);
    }
    auto* binary = new CpliBinaryOp(CpliBinaryOp::OperationCode(OperatorTable[row].operation), left, right);
    binary->Op = MarkOf(op);
    binary->OpName = op.text;
    return Spanning(binary, left, right);
}

// The binary levels 3 to `top` by precedence climbing: one peek after each
// operand instead of one per level. Each level keeps the nesting guard of
// its operator chain for as long as a call per level would: a chain ends
// when an operator of a looser level follows it, so the nesting depth, and
// where 5990 is raised, are those of the call per level. "**" shares the
// prefix operators' level, which EatPrefixed reads.
constexpr int kTightestBinaryLevel = 3;
constexpr int kPrefixLevel = kPrefixOperatorLevel;

// Reads operators whose level is at most `top`, and gives each right operand a `top` one level
// tighter, which makes equal levels group from the left. For A + B * C, the "+" of level 4 asks
// for a right operand with top 3; that call takes B * C whole, giving A + (B * C). For A * B + C,
// the "*" of level 3 takes just B, and the loop then finds "+" with A * B as its left operand.
CpliExpr* EatBinaryLevels(PliParser& parser, int top, bool allowISub) {
    CpliExpr* left = EatPrefixed(parser, kPrefixLevel, allowISub);
    std::optional<NestingGuard> chains[kLowestLevel + 1];  // by level
    int open = kTightestBinaryLevel;  // levels below have ended their chains
    while (left) {
        const int row = OperatorIndex(parser.PeekKind());
        if (row == kNoOperator) return left;
        const int level = OperatorTable[row].level;
        // An operator looser than `top` belongs to a caller, which peeks at it again. One tighter
        // than `open` cannot extend `left`, whose chains of that level are over; this also stops
        // "=>" and "**", which are read below this function.
        if (level > top || level < open) return left;
        // Once a "+" follows, the "*" chain to its left is complete, so its guard is released
        // before the one for "+" is taken or deepened. Without this the depths of finished chains
        // would add up.
        for (; open < level; ++open) chains[open].reset();
        std::optional<NestingGuard>& chain = chains[level];
        // The first operator of a chain creates the guard and later ones deepen it, since a
        // left-grouped tree grows one node deeper with each operator.
        if (chain ? !chain->Deepen(parser) : chain.emplace(parser).Exceeded()) return nullptr;
        const lex op = parser.Next();
        // At the tightest binary level the right operand is read directly by EatPrefixed, as there
        // is no tighter level for a recursive call to climb through.
        CpliExpr* right = level == kTightestBinaryLevel ? EatPrefixed(parser, kPrefixLevel, allowISub)
                                                        : EatBinaryLevels(parser, level - 1, allowISub);
        if (!right) return nullptr;
        left = Combine(row, op, left, right);
    }
    return nullptr;
}

// A reference, with "**" and its right operand, read as one more prefixed
// operand.
CpliExpr* EatPower(PliParser& parser, int level, bool allowISub) {
    CpliExpr* base = EatOperatorLevel(parser, level - 1, allowISub);
    if (!base || parser.PeekKind() != ltPower) return base;
    const lex op = parser.Next();
    // Going back to EatPrefixed, not to EatPower, lets the exponent begin with a sign, and its own
    // "**" is taken inside it. In A ** -B ** C the exponent is -(B ** C).
    CpliExpr* exponent = EatPrefixed(parser, level, allowISub);
    if (!exponent) return nullptr;
    return Combine(OperatorIndex(op.kind), op, base, exponent);
}

}  // namespace

// Levels 0, 2 and the binary levels are handed on, so the loop below runs for level 1, the "=>"
// handles. Its operands are references, and A => B => C becomes (A => B) => C.
CpliExpr* EatOperatorLevel(PliParser& parser, int level, bool allowISub) {
    if (level == 0) return EatReference(parser, allowISub);
    if (level == kPrefixLevel) return EatPrefixed(parser, kPrefixLevel, allowISub);
    if (level >= kTightestBinaryLevel) return EatBinaryLevels(parser, level, allowISub);
    CpliExpr* left = EatOperatorLevel(parser, level - 1, allowISub);
    std::optional<NestingGuard> chain;  // one level per operator of the chain
    while (left) {
        const int row = OperatorIndex(parser.PeekKind());
        if (row == kNoOperator || OperatorTable[row].level != level) return left;
        if (chain ? !chain->Deepen(parser) : chain.emplace(parser).Exceeded()) return nullptr;
        const lex op = parser.Next();
        CpliExpr* right = EatOperatorLevel(parser, level - 1, allowISub);
        if (!right) return nullptr;
        left = Combine(row, op, left, right);
    }
    return nullptr;
}

// The prefix operators and "**" group from the right, as PL/I groups them:
// -A ** B is -(A ** B), A ** B ** C is A ** (B ** C), A ** -B is A ** (-B).
CpliExpr* EatPrefixed(PliParser& parser, int level, bool allowISub) {
    // Held for the whole call, so signs in a row, exponents and nested parentheses, which all come
    // back through here, count towards the nesting limit.
    const NestingGuard nesting(parser);
    if (nesting.Exceeded()) return nullptr;
    const int row = PrefixIndex(parser.PeekKind());
    if (row == kNoPrefix) return EatPower(parser, level, allowISub);
    const lex op = parser.Next();
    CpliExpr* operand = EatPrefixed(parser, level, allowISub);
    if (!operand) return nullptr;
    auto* unary = new CpliUnaryOp(CpliUnaryOp::OperationCode(PrefixOperatorTable[row].operation), operand);
    unary->Op = MarkOf(op);
    unary->OpName = op.text;
    // The span begins at a token and ends at a node, so the position and the token id of each end
    // are set by hand. The start must be the operator's, or the node would leave out its own sign.
    unary->SetNodeStart(op.start.ToFC());
    unary->SetstartID(unsigned(op.id));
    unary->SetNodeEnd(operand->NodeEnd());
    unary->SetstopID(operand->GetstopID());
    return unary;
}

// Reads one primary and then wraps it once per suffix, so A.B(1) becomes a call node around a
// member node around A. A token that starts no suffix is left unread for the caller. `first` is
// fixed before the loop: in A.B(1)(2) both call nodes carry the mark of A as EntryName, while
// Bracket marks their own "(".
CpliExpr* EatReference(PliParser& parser, bool allowISub) {
    // The first token names every argument-list node of this reference.
    KeyLex first;
    CpliExpr* e = nullptr;
    if (parser.PeekKind() == ltLParen) {
        const lex open = parser.Next();
        first = MarkOf(open);
        e = EatParenthesised(parser, open, allowISub);
        if (!e || IsNodeKind(e, CpliDupStr::ClassMark())) return e;  // a repetition factor takes no suffix
    } else {
        e = EatAtom(parser, allowISub);
        if (!e) return nullptr;
        first = AtomKey(e);
    }
    std::optional<NestingGuard> chain;  // one level per suffix
    for (;;) {
        const lextype kind = parser.PeekKind();
        if (kind != ltPointer && kind != ltDot && kind != ltLParen) return e;
        if (chain ? !chain->Deepen(parser) : chain.emplace(parser).Exceeded()) return nullptr;
        const lex suffix = parser.Next();
        switch (suffix.kind) {
            case ltPointer: {
                // The right side is read as a whole reference with its own suffixes, so P -> Q ->
                // R groups as P -> (Q -> R), and in P -> Q(1) the argument list belongs to Q. The
                // guard of this loop is still held meanwhile, so long pointer chains count as
                // nesting.
                CpliExpr* qualified = EatReference(parser, allowISub);
                if (!qualified) return nullptr;
                auto* locator = new CpliLocator(e, qualified);
                locator->Key = MarkOf(suffix);
                CheckLocatorPart(e);
                CheckLocatorPart(qualified);
                // Done after the right side was read, so in P -> Q -> R the use of Q is filed
                // before that of P.
                if (AsIdentifier(e)) RegisterContextualUse(e, {aPOINTER});
                e = Spanning(locator, e, qualified);
                break;
            }
            case ltDot: {
                CpliIdentifier* field = EatIdentifier(parser);
                if (!field) return nullptr;
                auto* member = new CpliRoughOf(e, field);
                member->Key = MarkOf(suffix);
                e = Spanning(member, e, field);
                break;
            }
            case ltLParen: {
                CSequence* arguments = EatArgumentList(parser, allowISub);
                if (!arguments) return nullptr;
                // Filed after the arguments, so uses inside them come first. In F(1)(2) just the
                // first list files F; the second has a call node as its callee.
                RegisterCallee(e);
                auto* call = new CpliCallOrSlice(e, arguments);
                call->EntryName = first;
                call->Bracket = MarkOf(suffix);
                // EatArgumentList has just consumed the ")", also for "()", so it is the previous
                // token. It must be fetched before the parser reads on, because the call node ends
                // there.
                const lex close = parser.Previous();
                call->SetNodeStart(e->NodeStart());
                call->SetstartID(e->GetstartID());
                call->SetNodeEnd(close.stop.ToFC());
                call->SetstopID(unsigned(close.id));
                e = call;
                break;
            }
            default:
                return e;
        }
    }
}

CpliExpr* EatAtom(PliParser& parser, bool allowISub) {
    // Most atoms are names: the node takes the text from the ring.
    if (parser.PeekKind() == ltIdent) {
        std::u16string_view name;
        const lex token = parser.NextInPlace(name);
        auto* identifier = new CpliIdentifier();
        identifier->Repr = name;
        FromToken(identifier, token);
        identifier->Key = MarkOf(token);
        return identifier;
    }
    const lex token = parser.Next();
    if (token.kind == ltDecFixed && allowISub) {
        // An iSUB arrives as two tokens, a number and the word SUB, so one more token has to be
        // read to tell it from a plain constant. In 1 + 2 the "+" is put back and the 1 falls
        // through to the constant case.
        const lex sub = parser.Next();
        if (sub.kind == ltIdent && EqualNoCase(sub.text, String("SUB"))) {
            auto* isub = FromToken(new CpliISub(EatIntegerConst(token), FixedBinary15()), token);
            // The mark spans `1SUB`, the text its generator writes.
            lex written = token;
            written.stop = sub.stop;
            isub->Key = MarkOf(written);
            // FromToken ended the node at the number; both end fields move on to the word SUB.
            isub->SetNodeEnd(sub.stop.ToFC());
            isub->SetstopID(unsigned(sub.id));
            return isub;
        }
        parser.Unget(sub);
    }
    if (IsConstantKind(token.kind)) {
        auto* constant = FromToken(new CpliConst(token.text, ConstantType(token)), token);
        constant->Key = MarkOf(token);
        return constant;
    }
    SyntaxError(token.start, 5666, token.text);
    parser.Unget(token);
    return nullptr;
}

// Expects the "(" to be consumed and consumes the ")" itself. A comma must be followed by another
// item, so (A,) fails in EatAtom at the ")" with 5666. Unlike parentheses around an expression,
// argument lists pass allowISub on, so X(1SUB) can hold an iSUB.
CSequence* EatArgumentList(PliParser& parser, bool allowISub) {
    auto* list = new CSequence();
    if (parser.PeekKind() == ltRParen) {
        parser.SkipToken();
        return list;
    }
    for (;;) {
        CpliExpr* item = EatExpressionOrAsteriskFlagged(parser, allowISub);
        if (!item) return nullptr;
        list->AddNext(item);
        const lextype kind = parser.PeekKind();
        if (kind == ltRParen || kind == ltComma) parser.SkipToken();
        if (kind == ltRParen) return list;
        if (kind == ltComma) continue;
        const lex next = parser.Next();
        SyntaxError(next.start, 5690, next.text);
        SkipToCloseParen(parser);
        return nullptr;
    }
}

CpliExpr* EatExpressionOrAsterisk(PliParser& parser) { return EatExpressionOrAsteriskFlagged(parser, false); }

CpliExpr* EatExpressionOrAsteriskFlagged(PliParser& parser, bool allowISub) {
    // No expression begins with "*", so one peek settles it. The asterisk stands alone as an item:
    // after it, EatArgumentList accepts just "," or ")".
    if (CpliExpr* asterisk = EatAsterisk(parser)) return asterisk;
    return EatFullExpression(parser, allowISub);
}

CpliIdentifier* EatIdentifier(PliParser& parser) { return EatName<CpliIdentifier>(parser); }
CpliIdentNode* EatIdentNode(PliParser& parser) { return EatName<CpliIdentNode>(parser); }

// An integer constant that does not fit the int it is read into.
constexpr int msgIntegerOutOfRange = 9340;

// Errors also return 0, so a caller cannot tell them from a written 0. "3." has scale 0 and is
// read as 3, while "3.0" has scale 1 and gives 5683.
int EatIntegerConst(const lex& token) {
    if (FixedConstantPrecision(token.text).scale != 0) {
        SyntaxError(token.start, 5683, token.text);
        return 0;
    }
    constexpr int kLargest = std::numeric_limits<int>::max();
    int value = 0;
    for (int i = 0; i < token.text.len() && token.text[i] >= u'0' && token.text[i] <= u'9'; ++i) {
        const int digit = int(token.text[i] - u'0');
        // Tested before multiplying, since int overflow is undefined. With value 214748364 a next
        // digit 7 still fits and gives 2147483647; a digit 8 lowers the limit to 214748363 and is
        // reported.
        if (value > (kLargest - digit) / 10) {
            SyntaxError(token.start, msgIntegerOutOfRange, token.text, kLargest);
            return 0;
        }
        value = value * 10 + digit;
    }
    return value;
}

int EatOptionalInteger(PliParser& parser) {
    lex token = parser.Next();
    int sign = 1;
    // Takes one sign at most: in "--7" the second "-" is reported. The magnitude is read before
    // the sign is applied, so the smallest int cannot be written this way.
    if (token.kind == ltPlus || token.kind == ltMinus) {
        sign = token.kind == ltMinus ? -1 : 1;
        token = parser.Next();
    }
    if (token.kind == ltDecFixed) return sign * EatIntegerConst(token);
    SyntaxError(token.start, 5682, token.text);
    return 0;
}

CpliConst* MakeFixedBinConst(int n) {
    // Readers of its value and the writer (which appends the B) read its
    // digits in the base of its type: decimal digits would read 10 as two.
    std::string digits;
    // Collects the bits from the lowest up, each put in front: 10 gives 0, 10, 010, 1010. Negating
    // as unsigned keeps the smallest int defined. Zero yields no digits at all, hence the "0"
    // below.
    for (unsigned magnitude = n < 0 ? 0u - unsigned(n) : unsigned(n); magnitude; magnitude /= 2)
        digits.insert(digits.begin(), char('0' + magnitude % 2));
    if (digits.empty()) digits = "0";
    if (n < 0) digits.insert(digits.begin(), '-');
    return new CpliConst(String(digits.c_str()), FixedBinary15());
}

// The precision is the digit count, so 100 is typed with precision 3 and 0 with precision 1.
CpliConst* MakeFixedDecConst(unsigned n) {
    const std::string digits = std::to_string(n);
    const auto precision = unsigned(digits.size());
    return new CpliConst(String(digits.c_str()),
                         RegisteredType([precision](CTypeTable*) { return CpliArithmetic::CpliDecFixed(precision, 0); }));
}

FixedPrecision FixedConstantPrecision(const String& text) {
    FixedPrecision result;
    bool afterPoint = false;
    // Stops at the first other character, such as a suffix letter. "12.50" gives precision 4 and
    // scale 2; ".05" gives 2 and 2, since leading zeros count.
    for (int i = 0; i < text.len(); ++i) {
        const char16_t c = text[i];
        if (c == u'.') {
            afterPoint = true;
        } else if (c >= u'0' && c <= u'9') {
            ++result.precision;
            if (afterPoint) ++result.scale;
        } else {
            break;
        }
    }
    return result;
}

// The index of the "E" equals the number of characters before it, from which a point is taken off:
// "15E3" and "1.5E3" both give 2.
int FloatConstantPrecision(const String& text) {
    int exponent = -1;
    bool point = false;
    for (int i = 0; i < text.len(); ++i) {
        if (text[i] == u'.') point = true;
        if (exponent < 0 && (text[i] == u'E' || text[i] == u'e')) exponent = i;
    }
    if (exponent <= 0) return 0;
    return point ? exponent - 1 : exponent;
}

namespace {

// The types of constants already made during the running parse, by token
// kind and the constant's length or precision and scale: most constants of
// a program repeat a few types, and making a type node only to have the type
// table return the registered one costs a node each time.
struct ConstantTypeCache {
    // Set just while a ConstantTypeScope lives; otherwise ConstantType registers a type for each
    // token without looking here.
    bool active = false;
    std::unordered_map<std::uint64_t, TypeRef> types;
};

ConstantTypeCache& ConstantTypes() {
    static ConstantTypeCache cache;
    return cache;
}

// Packs the values into separate bit fields: kind from bit 56, length from 36, precision from 26,
// scale from 16, float precision from 0. Keys stay distinct as long as the values fit their masks.
// The length counts for numbers too, so "10" and "10." get two entries.
std::uint64_t ConstantTypeKey(lextype kind, int length, unsigned precision, int scale, unsigned floatPrecision) {
    return std::uint64_t(unsigned(kind) & 0xFF) << 56 | std::uint64_t(unsigned(length) & 0xFFFFF) << 36 |
           std::uint64_t(precision & 0x3FF) << 26 | std::uint64_t(unsigned(scale) & 0x3FF) << 16 |
           std::uint64_t(floatPrecision & 0xFFFF);
}

}  // namespace

// Scopes must not be nested: they share the one static cache, so the end of an inner scope empties
// it and turns it off for the outer one as well.
ConstantTypeScope::ConstantTypeScope() {
    ConstantTypes().types.clear();
    ConstantTypes().active = true;
}

ConstantTypeScope::~ConstantTypeScope() {
    ConstantTypes().active = false;
    // The entries refer to types registered in this program's table and must not be handed to a
    // program with another table.
    ConstantTypes().types.clear();
}

TypeRef ConstantType(const lex& token) {
    const int n = token.text.len();
    const FixedPrecision fixed = FixedConstantPrecision(token.text);
    const auto p = unsigned(fixed.precision);
    const int q = fixed.scale;
    const auto fp = unsigned(FloatConstantPrecision(token.text));
    auto make = [&](CTypeTable* table) -> CType* {
        switch (token.kind) {
            // n is the length of the whole token text, so the quotes, and for the -3 kinds a
            // suffix letter too, are taken off: 'ABC' has n 5 and gives length 3, '101'B has n 6
            // and gives 3.
            case ltString: return CpliString::CpliChar(n - 2, table);
            case ltGraphic: return CpliString::CpliGraph(n, table);
            case ltRadixString: return CpliString::CpliBit(n - 3, table);
            case ltWideString: return CpliString::CpliWchar(n - 3, table);
            case ltDecFixed: return CpliArithmetic::CpliDecFixed(p, q);
            case ltDecFloat: return CpliArithmetic::CpliDecFloat(fp);
            case ltBinFixed: return CpliArithmetic::CpliBinFixed(p, q);
            case ltBinFloat: return CpliArithmetic::CpliBinFloat(fp);
            case ltDecFixedImag: return CpliArithmetic::CpliImFixed(p, q);
            case ltDecFloatImag: return CpliArithmetic::CpliImFloat(fp);
            case ltBinFixedImag: return CpliArithmetic::CpliImBinFixed(p, q);
            case ltBinFloatImag: return CpliArithmetic::CpliImBinFloat(fp);
            default: return nullptr;
        }
    };
    // Must come before the lookup and registration, as make would pass a null type to the table
    // for such a kind.
    if (!IsConstantKind(token.kind)) {
        if (!DoDebug()) _Zv_ASSERT("PliParse\\EatExpression", 197);
        return TypeRef();
    }
    ConstantTypeCache& cache = ConstantTypes();
    // Without a type table the result is an empty TypeRef, which must not be remembered as the
    // type of this key.
    if (!cache.active || !GetTypeTable()) return RegisteredType(make);
    const std::uint64_t key = ConstantTypeKey(token.kind, n, p, q, fp);
    if (auto known = cache.types.find(key); known != cache.types.end()) return known->second;
    const TypeRef type = RegisteredType(make);
    cache.types.emplace(key, type);
    return type;
}
