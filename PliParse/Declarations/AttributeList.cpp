// Attribute lists: the attributes after a declared name, read keyword by
// keyword into an attribute set. Keywords with an argument go to their own
// reader through a table indexed by attribute number; the rest are plain.
#include "PliParse/Declarations/AttributeReaders.h"

#include "PliParse/Diagnostics.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"

#include <array>

namespace {

constexpr int kNotAttributeKeyword = 5688;
constexpr int kNotStandingAlone = 5689;
constexpr int kNoExtentHere = 5686;

bool EatDimensionKeyword(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatDimension(parser, set, &keyword);
}
bool EatPrecisionKeyword(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatPrecision(parser, set, &keyword);
}

// Keywords that carry their own syntax; null for plain keywords.
constexpr std::array<AttributeReader, kAttrCount> kReaders = [] {
    std::array<AttributeReader, kAttrCount> readers{};
    readers[aAREA] = EatArea;
    readers[aBASED] = EatBased;
    readers[aDATE] = EatDate;
    readers[aDEFINED] = EatDefined;
    readers[aDIMENSION] = EatDimensionKeyword;
    readers[aENTRY] = EatEntryAttribute;
    readers[aENVIRONMENT] = EatEnvironment;
    readers[aEXTERNAL] = EatExternal;
    readers[aFILE] = EatFile;
    readers[aGENERIC] = EatGeneric;
    readers[aHANDLE] = EatHandle;
    readers[aIN] = EatIn;
    readers[aINITIAL] = EatInitial;
    readers[aLIKE] = EatLike;
    readers[aLINESIZE] = EatLinesize;
    readers[aOFFSET] = EatOffset;
    readers[aOPTIONS] = EatOptions;
    readers[aORDINAL] = EatOrdinal;
    readers[aPAGESIZE] = EatPagesize;
    readers[aPICTURE] = EatPicture;
    readers[aPOSITION] = EatPosition;
    readers[aPRECISION] = EatPrecisionKeyword;
    readers[aRESERVED] = EatReserved;
    readers[aRETURNS] = EatReturns;
    readers[aSET] = EatSet;
    readers[aTITLE] = EatTitle;
    readers[aWHEN] = EatWhen;
    return readers;
}();

Attr LookupAttributeWord(const String& word) {
    const Attr a = LookupAttributeKeyword(word);
    return a != aNONE ? a : LookupAttributeAbbreviation(word);
}

// A keyword that may stand alone: neither an option of ENVIRONMENT, OPTIONS
// or LINKAGE nor one of the words that only other statements or option
// lists give meaning to.
bool StandsAlone(Attr a) { return AttrKind(a) != kOTHER && AttrParent(a) == aNONE; }

bool EatKeyword(PliParser& parser, PliAttr& set, AttDom& domainState, const lex& token) {
    const Attr a = LookupAttributeWord(token.text);
    if (a == aNONE) {
        SyntaxError(token.start, kNotAttributeKeyword, token.text);
        return true;
    }
    // Also for a keyword rejected below: a "(" after it is then no extent.
    if (AttrKind(a) == kDATA) domainState = AttrDom(a);
    if (const AttributeReader read = kReaders[a]) return read(parser, set, token);
    if (!StandsAlone(a)) {
        SyntaxError(token.start, kNotStandingAlone, token.text);
        return true;
    }
    AddKeyword(set, token, a);
    return true;
}

// A "(" after a keyword: a precision after an arithmetic one, a length after
// a string one, anything else is skipped.
bool EatExtent(PliParser& parser, PliAttr& set, AttDom domainState, const lex& open) {
    switch (domainState) {
        case dARITHMETIC:
            parser.Unget(open);
            return EatPrecision(parser, set, nullptr);
        case dSTRING:
            return EatStringLength(parser, set, open);
        default:
            SyntaxErrorAt(open.start.ToFC(), kNoExtentHere, "(");
            return SkipParenthesised(parser);
    }
}

}  // namespace

void RecordKeyword(PliAttr& set, const lex& token, Attr a) { set.PushItem(MarkOf(token), a); }

void AddKeyword(PliAttr& set, const lex& token, Attr a) {
    set.AddAttribute(a, &token.start);
    RecordKeyword(set, token, a);
}

bool SkipParenthesised(PliParser& parser) { return SkipThroughCloseParen(parser); }

void EatAttributeList(PliParser& parser, PliAttr& set, bool isParameter) {
    if (parser.NextIs(ltLParen)) EatDimension(parser, set, nullptr);
    AttDom domainState = dNONE;
    // Each attribute's first token is looked at where the ring keeps it: the
    // attribute reads it once.
    for (;;) {
        if (parser.PeekText() == u"VALUE") {
            EatValue(parser, set, parser.Next());
            continue;
        }
        if (!EatAttribute(parser, set, domainState)) break;
    }
    set.ReverseItems();
    if (isParameter && !set.Is(aPARAMETER)) set.AddAttribute(aPARAMETER, nullptr);
}

bool EatAttribute(PliParser& parser, PliAttr& set, AttDom& domainState) {
    const lex token = parser.Next();
    switch (token.kind) {
        case ltIdent:
            return EatKeyword(parser, set, domainState, token);
        case ltLParen:
            return EatExtent(parser, set, domainState, token);
        default:
            parser.Unget(token);
            return false;
    }
}
