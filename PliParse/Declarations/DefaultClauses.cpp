// The attribute list of one DEFAULT clause, with its VALUE ( items ) clause,
// and what such a list may not name: a rule cannot give sizes outside VALUE,
// nor entry options, SYSTEM or the ALLOCATE attributes IN and SET.
#include "PliParse/Declarations/AttributeReaders.h"
#include "PliParse/Declarations/ContextChecks.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/PliParser.h"

namespace {

constexpr int kNotInDefault = 5701;
constexpr int kNotInValueItem = 5829;
constexpr int kOpenExpected = 5723;
constexpr int kCloseExpected = 5725;

// Built on first use: the domain sets are made at library load. The end
// mark of an OPTIONS list stands at the OPTIONS keyword, which is reported
// already.
const _int256_& ValueItemAllowed() {
    static const _int256_ allowed = ~(DomBits(dENTRY) | AttrSet({aSYSTEM, aIN, aSET})) | _int256_::Bit(aOPTIONSEND);
    return allowed;
}

const _int256_& DefaultAllowed() {
    static const _int256_ allowed = ValueItemAllowed() & ~AttrSet({synm_precision_attribute, aBOUND});
    return allowed;
}

// One item of VALUE( ): sizes are allowed here. Its keywords are put back in
// source order (they are read last first), as every written list is.
void EatDefaultValueItem(PliParser& parser, PliAttr& item) {
    EatBareAttributes(parser, item);
    item.ReverseItems();
    ReportAttributesOutside(item, ValueItemAllowed(), kNotInValueItem);
}

// VALUE ( item, ... ): each item is an attribute set of its own in the
// set's Values.
bool EatDefaultValueClause(PliParser& parser, PliAttr& set, const lex& value) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kOpenExpected, AttrRepr(aVALUE_OTHER), open.text);
        return false;
    }
    auto* items = new CSequence();
    set.SetValues(items);
    do {
        auto* item = new PliAttr();
        EatDefaultValueItem(parser, *item);
        items->AddNext(item);
    } while (NextIsSeparator(parser, ltComma));
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kCloseExpected, AttrRepr(aVALUE_OTHER), close.text);
        SkipToCloseParen(parser);
        return false;
    }
    AddKeyword(set, value, aVALUE_OTHER);
    return true;
}

}  // namespace

void CheckDefaultAttributes(PliParser& parser, PliAttr& set) {
    if (parser.NextIs(ltLParen)) EatDimension(parser, set, nullptr);
    AttDom domain = dNONE;
    for (;;) {
        const lex token = parser.Next();
        if (token.kind == ltIdent && token.text.view() == u"VALUE") {
            EatDefaultValueClause(parser, set, token);
            continue;
        }
        parser.Unget(token);
        if (!EatAttribute(parser, set, domain)) break;
    }
    set.ReverseItems();
    ReportAttributesOutside(set, DefaultAllowed(), kNotInDefault);
}
