// ENVIRONMENT ( options ): the file options of a file declaration or of the
// OPEN statement. An option is an attribute that stands inside ENVIRONMENT;
// words that name no attribute are other systems' options: reported, and
// kept as written with their argument so that regeneration writes them back.
#include "PliParse/Declarations/AttributeReaders.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"

#include <string>

namespace {

constexpr int kOpenExpected = 5723;
constexpr int kCloseExpected = 5725;
constexpr int kOptionOutsideList = 5747;
constexpr int kUnknownOption = 5832;
constexpr int kBadOrganization = 5716;
constexpr int kIntegerExpected = 5682;
constexpr lextype kInvalidToken = lextype(-1);

// Option words are looked up as attribute keywords; the full word GRAPHIC
// means the ENVIRONMENT option, not the string type that G also names.
Attr OptionAttribute(const lex& token) {
    if (token.kind != ltIdent) return aNONE;
    if (token.text.view() == u"GRAPHIC") return aGRAPHIC_ENV;
    const Attr a = LookupAttributeKeyword(token.text);
    return a != aNONE ? a : LookupAttributeAbbreviation(token.text);
}

bool IsEnvironmentOption(Attr a) { return a != aNONE && AttrParent(a) == aENVIRONMENT; }

// Reads "(" with 5723 naming `owner` when it is missing.
bool OpenParen(PliParser& parser, Attr owner) {
    const lex token = parser.Next();
    if (token.kind == ltLParen) return true;
    SyntaxError(token.start, kOpenExpected, AttrRepr(owner), token.text);
    return false;
}

bool CloseParen(PliParser& parser, Attr owner) {
    const lex token = parser.Next();
    if (token.kind == ltRParen) return true;
    SyntaxError(token.start, kCloseExpected, AttrRepr(owner), token.text);
    return false;
}

bool IsWordEnd(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
           ch == u'$' || ch == u'#' || ch == u'@' || ch == u'\'';
}

// A token as written: its text, or the spelling of a sign the reader gives
// by kind alone.
std::u16string_view Spelling(const lex& token) {
    if (!token.text.isEmpty()) return token.text.view();
    switch (token.kind) {
    case ltLParen: return u"(";
    case ltRParen: return u")";
    case ltComma: return u",";
    case ltStar: return u"*";
    case ltPlus: return u"+";
    case ltMinus: return u"-";
    case ltSlash: return u"/";
    case ltEqual: return u"=";
    case ltDot: return u".";
    case ltColon: return u":";
    default: return {};
    }
}

// Appends a token as written, with a blank where two words would run together.
void AppendToken(std::u16string& text, const lex& token) {
    const std::u16string_view piece = Spelling(token);
    if (!text.empty() && !piece.empty() && IsWordEnd(text.back()) && IsWordEnd(piece.front())) text += u' ';
    text += piece;
}

// The argument of an unknown option, after its "(": through the matching
// ")", counting nested pairs, appended to `text`. An invalid token or the
// end of input ends it early (the end of input stays unread for the
// callers). The last token taken.
lex TakeUnknownArgument(PliParser& parser, std::u16string& text, lex last) {
    for (int depth = 1; depth > 0;) {
        const lex token = parser.Next();
        if (token.kind == ltLParen) {
            ++depth;
        } else if (token.kind == ltRParen) {
            --depth;
        } else if (token.kind == kInvalidToken) {
            SyntaxError(token.start, kCloseExpected, AttrName(aENVIRONMENT), token.text);
            return last;
        } else if (token.kind == ltEOF) {
            parser.Unget(token);
            return last;
        }
        AppendToken(text, token);
        last = token;
    }
    return last;
}

// An option of another system: reported, and kept as written (its word and
// its argument) as an item of its own, its text in the set's list of such
// options.
void KeepUnknownOption(PliParser& parser, PliAttr& set, const lex& word) {
    SyntaxError(word.start, kUnknownOption, word.text);
    std::u16string text = word.text.u16();
    lex last = word;
    if (parser.NextIs(ltLParen)) {
        last = parser.Next();
        text += u'(';
        last = TakeUnknownArgument(parser, text, last);
    }
    lex written(ltIdent, String(text), word.start, last.stop);
    written.id = word.id;
    written.expanded = word.expanded;
    RecordKeyword(set, written, aENVIRONMENT_OPTION);
    set.Setenvironmentoptions(set.Getenvironmentoptions() + String(text) + u"\n");
}

bool EatOrganization(PliParser& parser, PliAttr& set) {
    if (!OpenParen(parser, aORGANIZATION)) return false;
    const lex value = parser.Next();
    static constexpr std::pair<std::u16string_view, CpliAttrBase::Organization> kValues[] = {
        {u"CONSECUTIVE", CpliAttrBase::oCONSECUTIVE},
        {u"INDEXED", CpliAttrBase::oINDEXED},
        {u"RELATIVE", CpliAttrBase::oRELATIVE},
    };
    bool known = false;
    for (const auto& [word, organization] : kValues) {
        if (value.text.view() != word) continue;
        set.Setorganization(organization);
        known = true;
    }
    if (!known) {
        SyntaxError(value.start, kBadOrganization, value.text);
        return false;
    }
    return CloseParen(parser, aORGANIZATION);
}

// The region count is kept as the decimal constant written (a binary one
// would be written back as "1B", which REGIONAL does not take).
bool EatRegional(PliParser& parser, PliAttr& set) {
    if (!OpenParen(parser, aREGIONAL)) return false;
    const lex count = parser.Next();
    if (count.kind != ltDecFixed) {
        SyntaxError(count.start, kIntegerExpected, count.text);
        return false;
    }
    EatIntegerConst(count);  // reports a fraction or a count out of range
    auto* constant = FromToken(new CpliConst(count.text, ConstantType(count)), count);
    constant->Key = MarkOf(count);
    set.SetRegional(constant);
    return CloseParen(parser, aREGIONAL);
}

// An option with a parenthesised expression, and where the set keeps it.
struct ExpressionOption {
    Attr attr;
    const char* name;
    void (CpliAttrBase::*store)(CNode*);
};
constexpr ExpressionOption kExpressionOptions[] = {
    {aKEYLENGTH, "KEYLENGTH", &CpliAttrBase::SetKeylength},
    {aKEYLOC, "KEYLOC", &CpliAttrBase::SetKeyloc},
    {aRECSIZE, "RECSIZE", &CpliAttrBase::SetRecsize},
};

// One option; false ends the list with a failure. An unknown word is no
// failure: it is reported and skipped with its argument.
bool EatEnvironmentOption(PliParser& parser, PliAttr& set) {
    const lex token = parser.Next();
    const Attr a = OptionAttribute(token);
    if (a == aNONE && token.kind == ltIdent) {
        KeepUnknownOption(parser, set, token);
        return true;
    }
    if (!IsEnvironmentOption(a)) {
        SyntaxError(token.start, kOptionOutsideList, token.text);
        return false;
    }
    AddKeyword(set, token, a);
    switch (a) {
    case aORGANIZATION: return EatOrganization(parser, set);
    case aREGIONAL: return EatRegional(parser, set);
    default: break;
    }
    for (const ExpressionOption& option : kExpressionOptions) {
        if (option.attr != a) continue;
        // A missing expression is reported by the reader; the option stays.
        (set.*option.store)(EatParenthesisedList(parser, EatExpression, option.name));
    }
    return true;
}

}  // namespace

bool EatEnvironment(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aENVIRONMENT);
    lex last = parser.Next();
    if (last.kind != ltLParen) {
        SyntaxError(last.start, kOpenExpected, AttrRepr(aENVIRONMENT), last.text);
        return false;
    }
    if (parser.NextIs(ltRParen)) {
        parser.SkipToken();
    } else {
        for (;;) {
            if (!EatEnvironmentOption(parser, set)) {
                if (parser.Previous().kind != ltRParen) SkipToCloseParen(parser);
                SyntaxError(last.start, kCloseExpected, AttrRepr(aENVIRONMENT), last.text);
                return false;
            }
            // Options may be separated by blanks alone.
            last = parser.Next();
            if (last.kind == ltRParen) break;
            if (last.kind != ltComma) parser.Unget(last);
        }
    }
    // The end of the list is recorded at the keyword, for regeneration.
    RecordKeyword(set, keyword, aOPTIONSEND);
    return true;
}
