// ENVIRONMENT ( options ): the file options of a file declaration or of the
// OPEN statement. An option is an attribute that stands inside ENVIRONMENT;
// words that name no attribute are other systems' options and are skipped
// with their argument.
#include "PliParse/Declarations/AttributeReaders.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"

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

// The argument of an unknown option, after its "(": through the matching
// ")", counting nested pairs. An invalid token or the end of input ends the
// skip early (the end of input stays unread for the callers).
void SkipUnknownArgument(PliParser& parser) {
    for (int depth = 1; depth > 0;) {
        const lex token = parser.Next();
        if (token.kind == ltLParen) {
            ++depth;
        } else if (token.kind == ltRParen) {
            --depth;
        } else if (token.kind == kInvalidToken) {
            SyntaxError(token.start, kCloseExpected, AttrName(aENVIRONMENT), token.text);
            return;
        } else if (token.kind == ltEOF) {
            parser.Unget(token);
            return;
        }
    }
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
        SyntaxError(token.start, kUnknownOption, token.text);
        if (parser.NextIs(ltLParen)) {
            parser.SkipToken();
            SkipUnknownArgument(parser);
        }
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
