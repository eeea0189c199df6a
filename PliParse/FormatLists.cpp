/*
 * Parses the data lists and format lists of stream input and output, and the FORMAT statement.
 * EatDataList reads items that may hold a nested data list in parentheses, which EatDataItem
 * resolves into a repetitive DO item, a plain parenthesised expression or a repetition factor.
 * EatFormatList reads items through EatFormatListItem, which takes an optional iteration factor
 * and, for a parenthesised group, comes back to EatFormatList. EatFormatItem finds its word's
 * number and uses it to pick a row that says which parameters to read. Inner failures are handed
 * up as null, except that EatFormat goes on to check the closing tokens.
 */
#include "PliParse/FormatLists.h"

#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"

// The position of a word is its CpliFormatItem::Format value and also its row in kFormatItemRows,
// so the three must be changed together. The short form COL is not listed; FormatOf handles it.
const char16_t* const FormatItemWords[kFormatItemCount] = {
    u"A", u"B", u"C", u"COLUMN", u"E", u"F", u"G", u"LINE", u"P", u"PAGE", u"R", u"SKIP", u"X",
};

namespace {

constexpr int kDataItemNotClosed = 5952;
// Several items in one pair of parentheses need a DO: (A, B DO I = 1 TO 3) is a data item, (A, B)
// is not.
constexpr int kListWithoutDo = 5939;
constexpr int kFactorNotClosed = 5808;
constexpr int kIteratedListNotClosed = 5809;
constexpr int kNoFormatItem = 5798;
constexpr int kPictureExpected = 5799;
constexpr int kParameterParenthesis = 5800;
constexpr int kTooManyParameters = 5802;
constexpr int kTooFewParameters = 5803;
constexpr int kFormatOpenExpected = 5830;
constexpr int kFormatCloseExpected = 5831;
constexpr int kFormatEndExpected = 5745;

// Chooses the reader in EatFormatItem: a parenthesised expression list, a picture string without
// parentheses, or nothing.
enum class Parameters { Expressions, Picture, None };

// How each format item is written, by CpliFormatItem::Format. With minimum 0
// the word may stand without parentheses.
struct FormatItemRow {
    Parameters parameters;
    // Both limits are read by EatItemParameters alone, so they take effect just for rows with
    // Expressions.
    int minimum;
    int maximum;
};

// For example, F needs one to three parameters, so F(8) and F(8,2) pass, while F alone is an
// error. A may stand alone or take one, as in A(5).
constexpr FormatItemRow kFormatItemRows[kFormatItemCount] = {
    /* A      */ {Parameters::Expressions, 0, 1},
    /* B      */ {Parameters::Expressions, 0, 1},
    /* C      */ {Parameters::Expressions, 1, 2},
    /* COLUMN */ {Parameters::Expressions, 0, 1},
    /* E      */ {Parameters::Expressions, 2, 3},
    /* F      */ {Parameters::Expressions, 1, 3},
    /* G      */ {Parameters::Expressions, 0, 1},
    /* LINE   */ {Parameters::Expressions, 1, 1},
    /* P      */ {Parameters::Picture, 1, 1},
    /* PAGE   */ {Parameters::None, 0, 0},
    /* R      */ {Parameters::Expressions, 1, 1},
    /* SKIP   */ {Parameters::Expressions, 0, 1},
    /* X      */ {Parameters::Expressions, 1, 1},
};

template <class Node>
Node* MarkedConstant(Node* constant, const lex& token) {
    constant->Key = MarkOf(token);
    return FromToken(constant, token);
}

bool IsStringKind(lextype kind) { return kind == ltString || kind == ltRadixString || kind == ltWideString; }

// The rest of "(" data list DO iterations ")" after DO.
CpliExpr* EatRepetitiveItem(PliParser& parser, const lex& open, CSequence* items, const lex& doWord) {
    CSequence* iterations = EatDoSpecifications(parser, doWord);
    if (!iterations) return nullptr;
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kDataItemNotClosed, close.text);
        return nullptr;
    }
    auto* item = new CpliDoDuplicate(items, iterations);
    item->SetRp(MarkOf(close));
    return EndAt(StartAt(item, open), close);
}

// One data item: an expression, or a parenthesised item, which ends at its
// ")" (an operator after it is not part of it) unless a repeated string
// follows.
CpliExpr* EatDataItem(PliParser& parser) {
    if (parser.PeekKind() != ltLParen) return EatExpression(parser);
    const lex open = parser.Next();
    // What the "(" means is known only after its content, so the content is read as a data list
    // first and the token behind it decides.
    CSequence* inner = EatDataList(parser);
    if (!inner) return nullptr;
    const lex after = parser.Next();
    CpliExpr* item = nullptr;
    // Tested before the item count, since a single item may be repeated too, as in (X(I) DO I = 1
    // TO 3).
    if (after.text == "DO") {
        item = EatRepetitiveItem(parser, open, inner, after);
        if (!item) return nullptr;
    } else if (inner->Count() == 1) {
        if (after.kind != ltRParen) {
            SyntaxError(after.start, kDataItemNotClosed, after.text);
            return nullptr;
        }
        // A list of one was just a parenthesised expression: the item itself is returned and given
        // the marks of the parentheses. The cast holds because EatDataList adds nothing but
        // CpliExpr nodes.
        item = static_cast<CpliExpr*>(inner->First()->Get());
        item->SetLp(MarkOf(open));
        item->SetRp(MarkOf(after));
    } else {
        SyntaxError(after.start, kListWithoutDo, after.text);
        return nullptr;
    }
    // A string right after the ")" makes the parenthesised item its repetition factor, as in
    // (3)'AB'.
    if (!IsStringKind(parser.PeekKind())) return item;
    CpliExpr* repeated = EatExpression(parser);
    if (!repeated) return nullptr;
    return Spanning(new CpliDupStr(repeated, item), item, repeated);
}

// The iteration factor in front of a format item: "(" expression ")" or an
// integer constant; null without a message when there is none.
CpliExpr* EatIterationFactor(PliParser& parser, const lex& first, bool& failed) {
    failed = false;
    if (first.kind == ltLParen) {
        CpliExpr* factor = EatExpression(parser);
        // The ")" is read only after a good expression, since a failed one has reported its own
        // error and a second message would follow from it.
        const lex close = factor ? parser.Next() : lex();
        if (factor && close.kind == ltRParen) return factor;
        if (factor) SyntaxError(close.start, kFactorNotClosed, close.text);
        failed = true;
        return nullptr;
    }
    if (first.kind != ltDecFixed) return nullptr;
    // A constant with a fraction or too large for int has been reported here and goes on as the
    // factor 0, so the item behind it is still parsed.
    const int count = EatIntegerConst(first);
    const TypeRef type = RegisteredType([](CTypeTable*) { return CpliArithmetic::CpliDecFixed(15, 0); });
    return MarkedConstant(new CpliConst(Whole(count), type), first);
}

// The repeated part after a factor: "(" format list ")" or one item.
CSequence* EatIteratedItems(PliParser& parser) {
    if (!NextIsSeparator(parser, ltLParen)) {
        CpliFormatItem* item = EatFormatItem(parser);
        return item ? new CSequence(item) : nullptr;
    }
    CSequence* items = EatFormatList(parser);
    if (!items) return nullptr;
    const lex close = parser.Next();
    if (close.kind == ltRParen) return items;
    SyntaxError(close.start, kIteratedListNotClosed, close.text);
    return nullptr;
}

// P's picture: a character string typed by an (empty) picture.
CpliConst* EatPictureParameter(PliParser& parser) {
    const lex picture = parser.Next();
    if (picture.kind != ltString) {
        SyntaxError(picture.start, kPictureExpected, picture.text);
        return nullptr;
    }
    const TypeRef type = RegisteredType([](CTypeTable*) { return new CpliPicture(); });
    return MarkedConstant(new CpliConst(picture.text, type), picture);
}

// The word of a format item token: its Format value, fNONE for another word.
CpliFormatItem::Format FormatOf(const lex& token) {
    const int found = LookupKeyword(token.text, FormatItemWords, kFormatItemCount);
    // The table position is cast to Format, which holds as long as FormatItemWords keeps the order
    // of that enumeration.
    if (found < kFormatItemCount) return CpliFormatItem::Format(found);
    return token.text == "COL" ? CpliFormatItem::fCOLUMN : CpliFormatItem::fNONE;
}

// "(" parameters ")" of an item whose word was read; the item is kept
// without parameters when their number is out of range.
CpliFormatItem* EatItemParameters(PliParser& parser, CpliFormatItem* item, const FormatItemRow& row) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        // Here the word may stand alone, so the token belongs to what follows, such as the comma
        // in A, F(8), and is put back.
        if (row.minimum == 0) {
            parser.Unget(open);
            return item;
        }
        SyntaxError(open.start, kParameterParenthesis, open.text);
        return nullptr;
    }
    // "()" is an empty list, not a failed expression.
    CSequence* parameters =
        parser.PeekKind() == ltRParen ? nullptr : EatList(parser, EatExpression, ltComma, false);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kParameterParenthesis, close.text);
        return nullptr;
    }
    // Done before the count is checked, so an item kept without its parameters still covers the
    // text up to its ")".
    EndAt(item, close);
    const int count = parameters ? parameters->Count() : 0;
    // The message shows the table's spelling, so a wrong count after COL is reported for COLUMN.
    const char16_t* word = FormatItemWords[item->format];
    if (count < row.minimum) {
        SyntaxError(close.start, kTooFewParameters, word);
        return item;
    }
    if (count > row.maximum) {
        SyntaxError(close.start, kTooManyParameters, word);
        return item;
    }
    item->SetParameters(parameters);
    return item;
}

}  // namespace

// Ends at the first token that is not a comma and leaves it unread; EatDataItem or another caller
// checks what closes the list. At least one item is required, and one after each comma.
CSequence* EatDataList(PliParser& parser) {
    auto* list = new CSequence();
    do {
        CpliExpr* item = EatDataItem(parser);
        if (!item) return nullptr;
        list->AddNext(item);
    } while (NextIsSeparator(parser, ltComma));
    return list;
}

CSequence* EatFormatList(PliParser& parser) { return EatList(parser, EatFormatListItem, ltComma, true); }

CpliExpr* EatFormatListItem(PliParser& parser) {
    const lex first = parser.Next();
    bool failed = false;
    CpliExpr* factor = EatIterationFactor(parser, first, failed);
    if (failed) return nullptr;
    if (!factor) {
        // EatFormatItem reads the word itself, so the token that was tried as a factor has to go
        // back first.
        parser.Unget(first);
        return EatFormatItem(parser);
    }
    CSequence* items = EatIteratedItems(parser);
    if (!items) return nullptr;
    // The node runs from the factor's first token, its "(" if there is one, to the last token of
    // the repeated items, which for a group is the ")" just consumed.
    return EndAt(StartAt(new CpliDuplicate(items, factor), first), parser.Previous());
}

CpliFormatItem* EatFormatItem(PliParser& parser) {
    const lex word = parser.Next();
    const CpliFormatItem::Format format = FormatOf(word);
    if (format == CpliFormatItem::fNONE) {
        SyntaxError(word.start, kNoFormatItem, word.text);
        return nullptr;
    }
    // The node first covers just the word; the branches below move its end when parameters follow.
    auto* item = FromToken(new CpliFormatItem(format), word);
    const FormatItemRow& row = kFormatItemRows[format];
    switch (row.parameters) {
        case Parameters::None:
            // Returns without looking at the next token, so a "(" after PAGE is left for the
            // caller to judge.
            return item;
        case Parameters::Picture: {
            CpliConst* picture = EatPictureParameter(parser);
            if (!picture) return nullptr;
            item->SetParameters(new CSequence(picture));
            CopyEnd(item, picture);
            return item;
        }
        case Parameters::Expressions:
            break;
    }
    return EatItemParameters(parser, item, row);
}

CpliStatement* EatFormat(PliParser& parser, const lex& keyword) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kFormatOpenExpected, open.text);
        return nullptr;
    }
    auto* format = new CpliFormat();
    format->SetFormatList(EatFormatList(parser));  // parsing goes on without a list
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kFormatCloseExpected, close.text);
        return nullptr;
    }
    // Marks and the end position are set after both closing tokens were found; a missing ")" or
    // ";" gives null, and the statement node is not returned.
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, kFormatEndExpected, end.text);
        return nullptr;
    }
    format->Key = MarkOf(keyword);
    format->Semicolon = MarkOf(end);
    return EndAt(format, end);
}
