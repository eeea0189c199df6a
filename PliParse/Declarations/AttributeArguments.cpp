// Attributes with an argument: each records its keyword, reads its argument
// with one of the statement parser's readers and stores it in the set. An
// argument that names a pointer, area or file registers that name for a
// contextual declaration.
//
// Unless noted, the attribute and its keyword item go in before the argument
// is read, so they stay when the argument fails.
#include "PliParse/Declarations/AttributeReaders.h"

#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"

namespace {

constexpr int kNoArgumentParen = 5723;
constexpr int kArgumentNotClosed = 5725;
constexpr int kNoExternalName = 5924;
constexpr int kNotImported = 5898;
constexpr int kNoPicture = 5797;

using Store = void (CpliAttrBase::*)(CNode*);
using ExpressionReader = CpliExpr* (*)(PliParser&);

// Reads the next token; when it is not "(", gives it back. For the
// attributes whose argument is optional.
bool OpenFollows(PliParser& parser) {
    if (parser.PeekKind() != ltLParen) return false;
    parser.SkipToken();
    return true;
}

// The next token must be `kind`; otherwise `number` names the attribute and
// the token found (which stays consumed).
bool Expect(PliParser& parser, lextype kind, int number, const String& what) {
    const lex token = parser.Next();
    if (token.kind == kind) return true;
    SyntaxError(token.start, number, what, token.text);
    return false;
}

bool ExpectClose(PliParser& parser, Attr a) { return Expect(parser, ltRParen, kArgumentNotClosed, AttrRepr(a)); }

// One row per attribute whose argument is a parenthesised expression.
struct ParenthesisedArgument {
    Attr attr;
    ExpressionReader read;
    Store store;
    Attr implies;  // aNONE: the argument declares nothing
};

constexpr ParenthesisedArgument kLinesize{aLINESIZE, EatExpression, &CpliAttrBase::SetFileLinesize, aNONE};
constexpr ParenthesisedArgument kPagesize{aPAGESIZE, EatExpression, &CpliAttrBase::SetFilePagesize, aNONE};
constexpr ParenthesisedArgument kTitle{aTITLE, EatExpression, &CpliAttrBase::SetFileTitle, aNONE};
constexpr ParenthesisedArgument kIn{aIN, EatExpression, &CpliAttrBase::SetIn, aAREA};
constexpr ParenthesisedArgument kSet{aSET, EatExpression, &CpliAttrBase::SetSet, aPOINTER};
constexpr ParenthesisedArgument kFile{aFILE, EatPrimary, &CpliAttrBase::SetFileRef, aFILE};
constexpr ParenthesisedArgument kDate{aDATE, EatExpression, &CpliAttrBase::SetPattern, aNONE};

// The keyword's attribute, then "(" argument ")"; true when the argument was read.
bool EatArgument(PliParser& parser, PliAttr& set, const lex& keyword, const ParenthesisedArgument& row) {
    AddKeyword(set, keyword, row.attr);
    CpliExpr* argument = EatAttributeArgument(parser, row.read, row.attr);
    (set.*row.store)(argument);
    if (row.implies != aNONE) RegisterContextualUse(argument, {row.implies});
    return argument != nullptr;
}

// HANDLE and ORDINAL: a type name, parenthesised or not.
bool EatTypeArgument(PliParser& parser, PliAttr& set, const lex& keyword, Attr a, Store store) {
    AddKeyword(set, keyword, a);
    CpliTypeName* name = parser.PeekKind() == ltLParen ? EatAttributeArgument(parser, EatTypeName, a)
                                                        : EatTypeName(parser);
    (set.*store)(name);
    return name != nullptr;
}

}  // namespace

bool ExpectAttributeOpen(PliParser& parser, Attr a) {
    return Expect(parser, ltLParen, kMissingOpenParen, AttrRepr(a));
}

bool ExpectAttributeClose(PliParser& parser, Attr a) {
    return Expect(parser, ltRParen, kMissingCloseParen, AttrRepr(a));
}

CpliTypeName* EatTypeName(PliParser& parser) {
    const lex token = parser.Next();
    if (token.kind != ltIdent) {
        parser.Unget(token);
        SyntaxError(token.start, 5766, token.text);
        return nullptr;
    }
    auto* name = FromToken(new CpliTypeName(token.text), token);
    name->Key = MarkOf(token);
    return name;
}

// VALUE is set only once its argument is complete.
bool EatValue(PliParser& parser, PliAttr& set, const lex& keyword) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kNoArgumentParen, AttrRepr(aVALUE), open.text);
        // The attribute list goes on after a failed VALUE: what follows is
        // read as attributes, or ends the list.
        parser.Unget(open);
        return false;
    }
    CpliExpr* value = EatExpression(parser);
    if (!value) return false;
    set.SetValue(value);
    const lex close = parser.Next();
    if (close.kind == ltRParen) {
        AddKeyword(set, keyword, aVALUE);
        return true;
    }
    SyntaxError(close.start, kArgumentNotClosed, AttrRepr(aVALUE), close.text);
    SkipToCloseParen(parser);
    return false;
}

bool EatExternal(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aEXTERNAL);
    if (!OpenFollows(parser)) return true;
    const lex name = parser.Next();
    if (name.kind != ltString) {
        SyntaxError(name.start, kNoExternalName, name.text);
        return false;
    }
    set.Setexternalname(name.text);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kMissingCloseParen, "EXTERNAL", close.text);
        return false;
    }
    AddKeyword(set, close, aEXTERNAL_NAME);
    return true;
}

bool EatBased(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aBASED);
    if (!OpenFollows(parser)) return true;
    CpliExpr* locator = EatPrimary(parser);
    set.SetBased(locator);
    if (!locator || !ExpectClose(parser, aBASED)) return false;
    RegisterContextualUse(locator, {aPOINTER});
    return true;
}

bool EatPosition(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aPOSITION);
    if (!Expect(parser, ltLParen, kNoArgumentParen, AttrRepr(aPOSITION))) return false;
    CpliExpr* position = EatExpression(parser);
    set.SetPosition(position);
    return position && ExpectClose(parser, aPOSITION);
}

bool EatDefined(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aDEFINED);
    const bool parenthesised = OpenFollows(parser);
    CpliExpr* base = EatExpressionFlagged(parser);
    if (!base) return false;
    auto* defined = FromToken(new CpliDefined(base), keyword);
    defined->Key = MarkOf(keyword);
    set.SetDefined(defined);
    if (!parenthesised) return true;
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kArgumentNotClosed, AttrRepr(aDEFINED), close.text);
        return false;
    }
    EndAt(defined, close);
    return true;
}

bool EatArea(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aAREA);
    if (!OpenFollows(parser)) return true;
    set.SetAreaBound(EatBound(parser));
    return ExpectClose(parser, aAREA);
}

bool EatOffset(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aOFFSET);
    if (!OpenFollows(parser)) return true;
    CpliExpr* area = EatExpression(parser);
    RegisterContextualUse(area, {aAREA});
    set.SetOffsetArea(area);
    return ExpectClose(parser, aOFFSET);
}

bool EatReserved(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aRESERVED);
    if (!OpenFollows(parser)) return true;
    const lex word = parser.Next();
    if (word.kind != ltIdent || LookupAttributeKeyword(word.text) != aIMPORTED) {
        SyntaxError(word.start, kNotImported, word.text);
        return false;
    }
    // IMPORTED was written inside; its item stands at the RESERVED keyword.
    AddKeyword(set, keyword, aIMPORTED);
    return Expect(parser, ltRParen, kMissingCloseParen, AttrName(aRESERVED));
}

bool EatLinesize(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatArgument(parser, set, keyword, kLinesize);
}
bool EatPagesize(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatArgument(parser, set, keyword, kPagesize);
}
bool EatTitle(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatArgument(parser, set, keyword, kTitle);
}
bool EatIn(PliParser& parser, PliAttr& set, const lex& keyword) { return EatArgument(parser, set, keyword, kIn); }
bool EatSet(PliParser& parser, PliAttr& set, const lex& keyword) { return EatArgument(parser, set, keyword, kSet); }

// FILE takes the file's name only among the options of OPEN.
bool EatFile(PliParser& parser, PliAttr& set, const lex& keyword) {
    if (!set.Is(synm_OPEN_statement)) {
        AddKeyword(set, keyword, aFILE);
        return true;
    }
    return EatArgument(parser, set, keyword, kFile);
}

bool EatDate(PliParser& parser, PliAttr& set, const lex& keyword) {
    if (parser.PeekKind() != ltLParen) {
        AddKeyword(set, keyword, aDATE);
        return true;
    }
    return EatArgument(parser, set, keyword, kDate);
}

bool EatLike(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aLIKE);
    CpliExpr* like = EatExpression(parser);
    set.SetLike(like);
    return like != nullptr;
}

bool EatHandle(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatTypeArgument(parser, set, keyword, aHANDLE, &CpliAttrBase::SetHandle);
}
bool EatOrdinal(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatTypeArgument(parser, set, keyword, aORDINAL, &CpliAttrBase::SetOrdinal);
}

// The picture text is checked when the declaration's type is made.
bool EatPicture(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aPICTURE);
    const lex picture = parser.Next();
    if (picture.kind != ltString) {
        SyntaxError(picture.start, kNoPicture, picture.text);
        return false;
    }
    set.Setpicture(picture.text);
    return true;
}
