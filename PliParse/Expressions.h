#pragma once
// The expression parser: recursive descent over the parser's token face.
// Binary precedence comes from OperatorTable (one row per operator token
// kind 0..17); prefix operators, references and atoms are hand-written.
// Every operation returns a new node (the caller owns it) or null after a
// message; a null from an inner step is passed up without another message.
//
// Levels, tightest first: 0 reference (primary with "->", "." and argument
// lists), 1 "=>", 2 prefix "+" "-" not and "**", 3 "*" "/", 4 "+" "-",
// 5 "||", 6 comparisons, 7 "&", 8 or. Level 2 groups from the right
// (-A ** B is -(A ** B), A ** B ** C is A ** (B ** C)); every other binary
// level groups from the left.
//
// `allowISub` lets an integer followed by the word SUB stand for an iSUB
// reference (DEFINED positions); it is not carried into parentheses.
#include "PliParse/Export.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/Lex.h"
#include "baselib/Node.h"
#include "baselib/String.h"

class CNode;
class CSequence;
class CpliConst;
class CpliExpr;
class CpliIdentNode;
class CpliIdentifier;
class PliParser;
class TypeRef;

struct OperatorRow {
    int operation;  // CpliBinaryOp::OperationCode
    int level;
    int compound;   // first half of a compound assignment (never set)
};
// Rows for token kinds 0..17.
PLIPARSE_API extern const OperatorRow OperatorTable[18];
constexpr int kNoOperator = 18;
constexpr int kLowestLevel = 8;
// The operator row index of a token kind, kNoOperator outside 0..17.
constexpr int OperatorIndex(lextype kind) { return kind >= 0 && kind < kNoOperator ? int(kind) : kNoOperator; }

struct PrefixOperatorRow {
    int operation;  // CpliUnaryOp::OperationCode
    const char* spelling;
};
PLIPARSE_API extern const PrefixOperatorRow PrefixOperatorTable[3];
constexpr int kNoPrefix = 3;
// "+" 0, "-" 1, not-sign 2, anything else kNoPrefix.
PLIPARSE_API int PrefixIndex(lextype kind);

PLIPARSE_API CpliExpr* EatExpression(PliParser& parser);
PLIPARSE_API CpliExpr* EatExpressionFlagged(PliParser& parser);  // allowISub
PLIPARSE_API CpliExpr* EatExpressionAlias(PliParser& parser);
PLIPARSE_API CpliExpr* EatFullExpression(PliParser& parser, bool allowISub);
// A reference with optional "=>" handles: no prefix or infix operators.
PLIPARSE_API CpliExpr* EatPrimary(PliParser& parser);
PLIPARSE_API CpliExpr* EatOperatorLevel(PliParser& parser, int level, bool allowISub);
PLIPARSE_API CpliExpr* EatPrefixed(PliParser& parser, int level, bool allowISub);
PLIPARSE_API CpliExpr* EatReference(PliParser& parser, bool allowISub);
PLIPARSE_API CpliExpr* EatAtom(PliParser& parser, bool allowISub);
// The items after a consumed "(" through ")"; empty (not null) for "()".
PLIPARSE_API CSequence* EatArgumentList(PliParser& parser, bool allowISub);
PLIPARSE_API CpliExpr* EatExpressionOrAsterisk(PliParser& parser);
PLIPARSE_API CpliExpr* EatExpressionOrAsteriskFlagged(PliParser& parser, bool allowISub);
PLIPARSE_API CpliIdentifier* EatIdentifier(PliParser& parser);
PLIPARSE_API CpliIdentNode* EatIdentNode(PliParser& parser);

// The value of a decimal fixed-point token already read; 0 and 5683 when it
// has a fractional part.
PLIPARSE_API int EatIntegerConst(const lex& token);
// An optional sign and a decimal integer; 0 and 5682 otherwise (the token is
// consumed).
PLIPARSE_API int EatOptionalInteger(PliParser& parser);

// The registered type made by make(table), or an empty TypeRef while no
// program's type table is current (types are made only then: the string
// factories register their length in the table).
template <class Make>
TypeRef RegisteredType(Make&& make) {
    CTypeTable* table = GetTypeTable();
    return table ? table->Register(make(table), nullptr) : TypeRef();
}

// A constant of n's binary digits (a minus sign in front when negative, no B,
// as the parser keeps a binary constant) typed FIXED BINARY(15,0).
PLIPARSE_API CpliConst* MakeFixedBinConst(int n);
// A constant of n's decimal digits typed as the parser types them written
// (FIXED DECIMAL of as many digits).
PLIPARSE_API CpliConst* MakeFixedDecConst(unsigned n);
// The registered type of a constant token (empty TypeRef while no program's
// type table is current, or for a kind that is not a constant).
PLIPARSE_API TypeRef ConstantType(const lex& token);
// While one lives (the parse of one program, whose type table does not
// change), ConstantType remembers the types it made.
class PLIPARSE_API ConstantTypeScope {
public:
    ConstantTypeScope();
    ~ConstantTypeScope();
    ConstantTypeScope(const ConstantTypeScope&) = delete;
    ConstantTypeScope& operator=(const ConstantTypeScope&) = delete;
};

struct FixedPrecision {
    int precision = 0;
    int scale = 0;
};
// Digits (and ".") from the start: precision counts the digits, scale those
// after the point.
PLIPARSE_API FixedPrecision FixedConstantPrecision(const String& text);
// Digits of the mantissa before "E"; 0 when there is no "E" or it stands first.
PLIPARSE_API int FloatConstantPrecision(const String& text);
