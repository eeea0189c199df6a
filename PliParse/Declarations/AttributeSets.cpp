#include "PliParse/Declarations/AttributeSets.h"

#include "PliParse/Declarations/DeclarationMessages.h"
#include "baselib/NodeArena.h"
#include "baselib/NodeCopier.h"
#include "baselib/UnitHash.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

namespace {

constexpr int kDuplicateAttribute = 5685;

// Spellings that the abbreviation table holds in place of the full keyword.
constexpr std::pair<Attr, const char16_t*> kAbbreviations[] = {
    {aASSEMBLER, u"ASM"},      {aASSIGNABLE, u"ASGN"},       {aAUTOMATIC, u"AUTO"},
    {aBINARY, u"BIN"},         {aBUFFERED, u"BUF"},          {aCHARACTER, u"CHAR"},
    {aCOMPLEX, u"CPLX"},       {aCONDITION, u"COND"},        {aCONNECTED, u"CONN"},
    {aCONTROLLED, u"CTL"},     {aDECIMAL, u"DEC"},           {aDEFINED, u"DEF"},
    {aDIMENSION, u"DIM"},      {aENVIRONMENT, u"ENV"},       {aEXCLUSIVE, u"EXCL"},
    {aEXTERNAL, u"EXT"},       {aFIXED, u"FIX"},             {aGRAPHIC, u"G"},
    {aINITIAL, u"INIT"},       {aINTERNAL, u"INT"},          {aIRREDUCIBLE, u"IRRED"},
    {aNONASSIGNABLE, u"NONASGN"}, {aNONCONNECTED, u"NONCONN"}, {aNONVARYING, u"NONVAR"},
    {aPICTURE, u"PIC"},        {aPOINTER, u"PTR"},           {aPOSITION, u"POS"},
    {aPRECISION, u"PREC"},     {aREDUCIBLE, u"RED"},         {aSEQUENTIAL, u"SEQL"},
    {aUNALIGNED, u"UNAL"},     {aUNBUFFERED, u"UNBUF"},      {aVARYING, u"VAR"},
    {aVARYINGZ, u"VARZ"},
};

// A keyword table: each word once, by an open-addressing hash (every
// attribute keyword of a declaration is looked up). Where several attributes
// share a word (VALUE; the keyword-less entries, found by the empty word) the
// word means the lowest number, so that adding an entry never changes which
// attribute a word means.
class KeywordTable {
public:
    explicit KeywordTable(const std::array<String, kAttrCount>& words) : words_(words) {
        for (int a = 0; a < kAttrCount; ++a) table_.Add(words_[std::size_t(a)].view(), Attr(a));
    }

    Attr Find(std::u16string_view word) const { return table_.Find(word); }

private:
    std::array<String, kAttrCount> words_;  // the table's views point here
    UnitWordTable<Attr, kAttrCount, aNONE> table_;
};

}  // namespace

std::vector<std::u16string_view> AttributeAbbreviations() {
    std::vector<std::u16string_view> spellings;
    for (const auto& [attr, spelling] : kAbbreviations) spellings.push_back(spelling);
    return spellings;
}

namespace {

std::array<String, kAttrCount> FullKeywords() {
    std::array<String, kAttrCount> words;
    for (int a = 0; a < kAttrCount; ++a) words[a] = AttrRepr(Attr(a));
    return words;
}

std::array<String, kAttrCount> AbbreviatedKeywords() {
    std::array<String, kAttrCount> words = FullKeywords();
    for (const auto& [attr, spelling] : kAbbreviations) words[attr] = String(spelling);
    return words;
}

// Built on first use: the attribute table they read is ready by then.
const KeywordTable& FullTable() {
    static const KeywordTable table(FullKeywords());
    return table;
}

const KeywordTable& AbbreviationTable() {
    static const KeywordTable table(AbbreviatedKeywords());
    return table;
}

bool IsFullWidthLatinLetter(char16_t c) {
    return (c >= u'\uFF21' && c <= u'\uFF3A') || (c >= u'\uFF41' && c <= u'\uFF5A');
}

// A word written with double-byte characters is compared after mapping its
// full-width Latin letters to ASCII and upper-casing it; other words as
// written (without a copy: every attribute keyword is looked up). The
// keywords are ASCII, so a word found as written holds no double-byte
// character and is asked nothing more.
Attr FindKeyword(const KeywordTable& table, const String& word) {
    if (const Attr found = table.Find(word.view()); found != aNONE || !word.HasDBCS()) return found;
    String normal = word;
    for (int i = 0; i < normal.len(); ++i) {
        char16_t& c = normal[i];
        if (IsFullWidthLatinLetter(c)) c = ToHalfWidth(c);
        c = ToUpper(c);
    }
    return table.Find(normal.view());
}

const AttrItem* FirstItemOf(const CpliAttribute& set, const _int256_& mask) {
    return set.GetItems().FindFirst([&mask](const AttrItem& item) { return mask.Is(item.attr); });
}

}  // namespace

Attr LookupAttributeKeyword(const String& word) { return FindKeyword(FullTable(), word); }

Attr LookupAttributeAbbreviation(const String& word) { return FindKeyword(AbbreviationTable(), word); }

KeyLex AttributeKeyLex(const CpliAttribute& set, const _int256_& mask) {
    const AttrItem* item = FirstItemOf(set, mask);
    return item ? item->key : KeyLex();
}

// Our default token reads as line 1, column 1, so "no item" must be told
// apart explicitly: an attribute without a keyword item is never present.
void CopyAttributeKey(KeyLex& field, const CpliAttribute& set, const _int256_& mask) {
    field = AttributeKey(set, mask);
}

KeyLex AttributeKey(const CpliAttribute& set, const _int256_& mask) {
    const AttrItem* item = FirstItemOf(set, mask);
    if (!item) return KeyLex();
    KeyLex field = item->key;
    const bool held = set.GetMask().Intersects(mask);
    if (held && field.Start().Line() != -1 && field.Start().Column() != -1) field.SetPresent(true);
    return field;
}

_int256_ ItemAttributes(const CpliAttribute& set) {
    _int256_ attrs;
    for (const AttrItem& item : set.GetItems()) attrs.Set(item.attr);
    return attrs;
}

const _int256_& VariableAttributeMask() {
    static const _int256_ mask = KindBits(kALIGNMENT) | KindBits(kSTORAGE) | KindBits(kINITIAL) |
                                 KindBits(kVARIABLE) | KindBits(kNORMALITY) |
                                 KindBits(kASSIGNABILITY);
    return mask;
}

// ---------------------------------------------------------------------------

namespace {
// Where the next set copied goes (CopySetIn), taken by the copy's root.
NodeArena* gNextCopyArena = nullptr;

// A new empty set whose node is made in `arena` (null: the current one).
PliAttr* NewSetIn(NodeArena* arena) {
    if (!arena) return new PliAttr();
    const NodeArena::Scope scope(*arena);
    return new PliAttr();
}

bool HoldsSons(const CNode& node) {
    for (const NodeRef* son = node.FirstSon(); son; son = son->Next())
        if (son->Get()) return true;
    return false;
}
}  // namespace

CNode* PliAttr::Copy(NodeCopier* copier) {
    NodeArena* own = std::exchange(gNextCopyArena, nullptr);
    if (!own) return CopyAs(this, copier);
    PliAttr* copy = NewSetIn(own);
    copy->AssignSet(*this, copier);
    return copy;
}

PliAttr* CopySetIn(NodeArena* arena, PliAttr& set, NodeCopier& copier) {
    // Most sets hold values only (no sons): such a copy has nothing for the
    // copier to share, map or re-link, so the members are assigned directly.
    if (!HoldsSons(set)) {
        PliAttr* copy = NewSetIn(arena);
        copy->AssignSet(set, &copier);
        return copy;
    }
    gNextCopyArena = arena;
    auto* copy = static_cast<PliAttr*>(copier.Copy(&set));
    gNextCopyArena = nullptr;
    return copy;
}

void PliAttr::Assign(CNode* source, NodeCopier* copier) {
    CpliAttrBase::Assign(source, copier);
    if (const auto* attrs = AsWorkingSet(source))
        defaultsApplied = attrs->defaultsApplied;
}

void PliAttr::AssignSet(const PliAttr& source, NodeCopier* copier) {
    CpliAttrBase::Assign(const_cast<PliAttr*>(&source), copier);
    defaultsApplied = source.defaultsApplied;
}

bool PliAttr::AddAttribute(Attr a, const Pos* pos) {
    if (Is(a)) {
        DeclarationError(pos, kDuplicateAttribute, AttrRepr(a));
        return false;
    }
    Set(a);
    return true;
}

bool PliAttr::AddAttributes(const _int256_& attrs, const Pos* pos) {
    if (!(GetMask() & attrs).IsNull()) {
        DeclarationError(pos, kDuplicateAttribute, AttrList(attrs));
        return false;
    }
    SetMask(GetMask() | attrs);
    return true;
}
