// Entry-valued attributes: ENTRY, GENERIC and WHEN with their descriptor
// lists, RETURNS with its one descriptor, and OPTIONS with the linkage and
// calling options (LINKAGE(...), NOMAP(...) and the plain words).
#include "PliParse/Declarations/AttributeReaders.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"

#include <string_view>

namespace {

constexpr int kDescriptorListNotClosed = 5718;
constexpr int kNotAnOption = 5722;
constexpr int kOpenExpected = 5723;
constexpr int kCloseExpected = 5725;
constexpr int kBadNomapArgument = 5720;
constexpr int kNomapSeparatorExpected = 5721;
constexpr int kSeveralReturns = 5815;
constexpr int kNotALinkage = 5870;
constexpr int kOptionsNotClosed = 5739;

using DescriptorReader = CSequence* (*)(PliParser& parser, CSequence& flat);
using Store = void (CpliAttrBase::*)(CNode*);

// ENTRY, GENERIC and WHEN differ only in their attribute, descriptor reader
// and the son that keeps the nested descriptors.
struct DescriptorList {
    Attr attr;
    DescriptorReader read;
    Store store;
};
constexpr DescriptorList kEntryList{aENTRY, EatEntryDescriptors, &CpliAttrBase::SetParams};
constexpr DescriptorList kGenericList{aGENERIC, EatGenericDescriptors, &CpliAttrBase::SetGenericParams};
constexpr DescriptorList kWhenList{aWHEN, EatWhenDescriptors, &CpliAttrBase::SetWhenParams};

bool EatDescriptorList(PliParser& parser, PliAttr& set, const lex& keyword, const DescriptorList& list) {
    AddKeyword(set, keyword, list.attr);
    if (!parser.NextIs(ltLParen)) return true;
    parser.SkipToken();
    CSequence* flat = NewNameList();
    if (!list.read(parser, *flat)) return false;
    // Every descriptor describes a parameter.
    for (CSeqIterator it(flat); it; ++it)
        if (auto* attrs = static_cast<CpliElementaryDeclare*>(*it)->GetAttrs(); attrs && !attrs->Is(aPARAMETER))
            attrs->Set(aPARAMETER);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kDescriptorListNotClosed, close.text);
        SkipToCloseParen(parser);
        return false;
    }
    (set.*list.store)(EatDeclareItems(flat));
    return true;
}

// Words that stand for another attribute inside OPTIONS than outside it.
Attr OptionsItemAttribute(const lex& token) {
    if (token.kind != ltIdent) return aNONE;
    if (token.text.view() == u"TASK") return aTASK_OPTION;
    Attr a = LookupAttributeKeyword(token.text);
    if (a == aNONE) a = LookupAttributeAbbreviation(token.text);
    if (a == aBYVALUE) return aBYVALUE_OPTION;
    if (a == aBYADDR) return aBYADDR_OPTION;
    return a;
}

bool IsOptionsItem(Attr a) {
    static constexpr _int256_ kAlsoInOptions = AttrSet({aORDER, aREORDER, aREDUCIBLE, aIRREDUCIBLE});
    return a != aNONE && (AttrParent(a) == aOPTIONS || kAlsoInOptions.Is(a));
}

// A linkage value inside LINKAGE( ); SYSTEM there is the linkage SYSTEM.
bool EatLinkage(PliParser& parser, PliAttr& set) {
    const lex token = parser.Next();
    Attr a = token.kind == ltIdent ? LookupAttributeKeyword(token.text) : aNONE;
    if (a == aSYSTEM) a = aSYSTEM_LINKAGE;
    if (a == aNONE || AttrParent(a) != aLINKAGE) {
        SyntaxError(token.start, kNotALinkage, token.text);
        return false;
    }
    AddKeyword(set, token, a);
    return true;
}

// "ARGn" with n written in plain decimal (no sign, no leading zero).
bool ArgumentNumber(const String& word, int& number) {
    const std::u16string_view text = word.view();
    if (text.size() <= 3 || !text.starts_with(u"ARG")) return false;
    const std::u16string_view digits = text.substr(3);
    constexpr std::size_t kMaxDigits = 9;  // stays within int
    if (digits.size() > kMaxDigits || (digits.size() > 1 && digits.front() == u'0')) return false;
    number = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        number = number * 10 + int(c - u'0');
    }
    return true;
}

// NOMAP, NOMAPIN, NOMAPOUT: an optional ( ARGn, ... ); an empty sequence
// stands for the word alone; null after a message.
CSequence* EatNomapList(PliParser& parser) {
    auto* list = new CSequence();
    if (!parser.NextIs(ltLParen)) return list;
    parser.SkipToken();
    for (;;) {
        const lex argument = parser.Next();
        int number = 0;
        if (!ArgumentNumber(argument.text, number)) {
            SyntaxError(argument.start, kBadNomapArgument, argument.text);
            if (argument.kind != ltRParen) SkipToCloseParen(parser);
            return nullptr;
        }
        auto* nomap = FromToken(new CpliNomap(), argument);
        nomap->Index = number;
        nomap->Key = MarkOf(argument);
        list->AddNext(nomap);
        const lex separator = parser.Next();
        if (separator.kind == ltRParen) return list;
        if (separator.kind != ltComma) {
            SyntaxError(separator.start, kNomapSeparatorExpected, separator.text);
            SkipToCloseParen(parser);
            return nullptr;
        }
    }
}

Store NomapStore(Attr a) {
    switch (a) {
    case aNOMAP: return &CpliAttrBase::SetNomap;
    case aNOMAPIN: return &CpliAttrBase::SetNomapIn;
    case aNOMAPOUT: return &CpliAttrBase::SetNomapOut;
    default: return nullptr;
    }
}

// One word of an OPTIONS list. A word that is no option is reported and
// dropped; false only when an option's own argument fails.
bool EatOptionsItem(PliParser& parser, PliAttr& set) {
    const lex token = parser.Next();
    const Attr a = OptionsItemAttribute(token);
    if (!IsOptionsItem(a)) {
        SyntaxError(token.start, kNotAnOption, token.text);
        return true;
    }
    AddKeyword(set, token, a);
    if (a == aLINKAGE) {
        if (!EatOpenParen(parser, "LINKAGE")) return false;
        EatLinkage(parser, set);  // a wrong value is reported; the ")" is still read
        return EatCloseParen(parser, "LINKAGE");
    }
    if (const Store store = NomapStore(a)) {
        CSequence* arguments = EatNomapList(parser);
        (set.*store)(arguments);
        return arguments != nullptr;
    }
    return true;
}

// A ";" or the end of input inside the list: the ")" is missing. Stopping
// here keeps the list from reading on into the following statements.
bool AtListEnd(PliParser& parser) {
    const lextype kind = parser.PeekKind();
    if (kind != ltSemicolon && kind != ltEOF) return false;
    const lex token = parser.Next();
    parser.Unget(token);
    SyntaxError(token.start, kOptionsNotClosed, "OPTIONS", token.text);
    return true;
}

}  // namespace

bool EatEntryAttribute(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatDescriptorList(parser, set, keyword, kEntryList);
}

bool EatGeneric(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatDescriptorList(parser, set, keyword, kGenericList);
}

bool EatWhen(PliParser& parser, PliAttr& set, const lex& keyword) {
    return EatDescriptorList(parser, set, keyword, kWhenList);
}

bool EatReturns(PliParser& parser, PliAttr& set, const lex& keyword) {
    AddKeyword(set, keyword, aRETURNS);
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kOpenExpected, AttrRepr(aRETURNS), open.text);
        return false;
    }
    CSequence* flat = NewNameList();
    EatDescriptor(parser, true, *flat);
    if (flat->IsEmpty()) return false;
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kCloseExpected, AttrRepr(aRETURNS), close.text);
        SkipToCloseParen(parser);
        return false;
    }
    auto* returned = static_cast<CpliElementaryDeclare*>(flat->First()->Get());
    if (auto* attrs = AsWorkingSet(returned->GetAttrs())) {
        attrs->AddAttribute(synm_return_value, &keyword.start);
        CheckDeclareAttributes(*attrs);
    }
    CSequence* nested = EatDeclareItems(flat);
    if (!nested || nested->IsEmpty()) return true;
    set.SetReturns(nested->First()->Get());
    if (nested->Count() > 1) {
        SyntaxError(close.start, kSeveralReturns, AttrRepr(aRETURNS));
        return false;
    }
    return true;
}

bool EatOptions(PliParser& parser, PliAttr& set, const lex& keyword) {
    const lex open = parser.Next();
    AddKeyword(set, keyword, aOPTIONS);
    if (open.kind != ltLParen) {
        SyntaxError(open.start, kOpenExpected, AttrRepr(aOPTIONS), open.text);
        return false;
    }
    if (parser.NextIs(ltRParen)) {
        parser.SkipToken();
    } else {
        for (;;) {
            if (AtListEnd(parser)) return false;
            if (!EatOptionsItem(parser, set)) {
                if (parser.Previous().kind != ltRParen) SkipToCloseParen(parser);
                return false;
            }
            // Items may be separated by blanks alone.
            const lex separator = parser.Next();
            if (separator.kind == ltRParen) break;
            if (separator.kind != ltComma) parser.Unget(separator);
        }
    }
    RecordKeyword(set, keyword, aOPTIONSEND);
    // NOEXECOPS is an option of a main procedure.
    if (set.Is(aNOEXECOPS) && !set.Is(aMAIN)) {
        const Pos at(AttributeKeyLex(set, _int256_::Bit(aNOEXECOPS)).Start());
        set.AddAttribute(aMAIN, &at);
    }
    // A return code comes from a routine of another language; assembler
    // unless the list names the language.
    if (set.Is(aRETCODE) && (set.GetMask() & AttrGroups::LanguageGroup).IsNull()) {
        const Pos at(AttributeKeyLex(set, _int256_::Bit(aRETCODE)).Start());
        set.AddAttribute(aASSEMBLER, &at);
    }
    return true;
}
