// The parenthesised extents of an attribute list: array bounds, arithmetic
// precision and scale, string length.
#include "PliParse/Declarations/AttributeReaders.h"

#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"

namespace {

constexpr int kNoBoundsParen = 5875;
constexpr int kBoundsNotClosed = 5932;
constexpr int kNoPrecisionParen = 5876;
constexpr int kPrecisionNotClosed = 5684;
constexpr int kLengthNotClosed = 5676;

}  // namespace

// Reads the opening parenthesis itself, so the caller must leave it unread. A null keyword means
// the extents stand bare, and no aDIMENSION keyword is recorded.
bool EatDimension(PliParser& parser, PliAttr& set, const lex* keyword) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kNoBoundsParen, open.text);
        return false;
    }
    CSequence* dims = EatList(parser, EatDimensionItem, ltComma, true);
    if (!dims) return false;
    // Stored before the closing parenthesis is checked, so a false return can still leave the
    // bounds in the set.
    set.SetDims(dims);
    if (keyword) RecordKeyword(set, *keyword, aDIMENSION);
    AddKeyword(set, open, synm_dimension_attribute);
    if (parser.Next().kind != ltRParen) {
        SyntaxError(open.start, kBoundsNotClosed, open.text);
        return false;
    }
    return true;
}

// Both numbers reach the set only once the closing parenthesis is found: (15,2) stores precision
// 15 and scale 2, while (6) stores 6 and 0 and adds no synm_scale_attribute. On failure the old
// numbers stay, though keywords already added remain.
bool EatPrecision(PliParser& parser, PliAttr& set, const lex* keyword) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kNoPrecisionParen);
        return false;
    }
    const int precision = EatOptionalInteger(parser);
    if (keyword) RecordKeyword(set, *keyword, aPRECISION);
    AddKeyword(set, parser.Previous(), synm_precision_attribute);
    int scale = 0;
    lex close = parser.Next();
    if (close.kind == ltComma) {
        // Read and put back at once, just to give the scale attribute its token;
        // EatOptionalInteger then reads the number from the same place.
        const lex first = parser.Next();
        parser.Unget(first);
        AddKeyword(set, first, synm_scale_attribute);
        scale = EatOptionalInteger(parser);
        close = parser.Next();
        if (close.kind != ltRParen) {
            SyntaxError(close.start, kPrecisionNotClosed);
            SkipToCloseParen(parser);
            return false;
        }
    } else if (close.kind != ltRParen) {
        SyntaxError(close.start, kPrecisionNotClosed, close.text);
        SkipToCloseParen(parser);
        return false;
    }
    set.scale = scale;
    set.precision = precision;
    // The ")" closes the group for regeneration; it is no attribute.
    RecordKeyword(set, close, aOPTIONSEND);
    return true;
}

// The caller has already read the opening parenthesis. A missing closing one is reported but does
// not fail the call; a null bound does, and aBOUND is then not added.
bool EatStringLength(PliParser& parser, PliAttr& set, const lex& open) {
    CpliBound* bound = EatBound(parser);
    set.SetCharacterBound(bound);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kLengthNotClosed, close.text);
        SkipToCloseParen(parser);
    }
    if (!bound) return false;
    AddKeyword(set, open, aBOUND);
    return true;
}
