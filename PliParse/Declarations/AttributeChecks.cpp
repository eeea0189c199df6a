// What each statement admits of the attribute vocabulary: the declaration
// check (conflicts, POSITION, VARIABLE, IN/SET), the ALLOCATE item, the
// option words of ENTRY, PROCEDURE, BEGIN and PACKAGE with their transfer
// into the block nodes, and the PRECISION tail of DEFINE ORDINAL.
//
// The option readers do not reverse the keyword list (items go on at its
// front), so an option list reports its words last first.
#include "PliParse/Declarations/AttributeReaders.h"
#include "PliParse/Declarations/ContextChecks.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "VAZ/Common/PLIConfiguration.h"

#include <string_view>
#include <utility>

namespace {

constexpr int kConflictingAttribute = 5711;
constexpr int kPositionWithoutDefined = 5835;
constexpr int kVariableWithoutLocatorType = 5950;
constexpr int kAllocationInDeclaration = 5828;
constexpr int kNotInAllocate = 5837;
constexpr int kNotInEntryStatement = 5867;
constexpr int kNotInBegin = 5866;
constexpr int kNotInProcedure = 5865;
constexpr int kNotInPackage = 5868;

constexpr _int256_ kBlockOptions =
    AttrSet({aOPTIONS, aOPTIONSEND, aORDER, aREORDER, aINLINE, aNOINLINE, aCHARGRAPHIC, aNOCHARGRAPHIC});
constexpr _int256_ kEntryOptions =
    AttrSet({aENTRY, aOPTIONS, aOPTIONSEND, aRETURNS, aASSEMBLER, aREENTRANT, aRETCODE, aCOBOL, aFORTRAN,
             aBYADDR_OPTION, aBYVALUE_OPTION, aDESCRIPTOR, aNODESCRIPTOR, aREDUCIBLE, aIRREDUCIBLE, aLINKAGE,
             aCDECL, aCDECL16, aFASTCALL16, aOPTLINK, aPASCAL16, aSTDCALL, aSYSTEM_LINKAGE, aNOMAP, aNOMAPIN,
             aNOMAPOUT, aRPG});
constexpr _int256_ kProcedureOptions =
    kEntryOptions | kBlockOptions | AttrSet({aFETCHABLE, aTASK_OPTION, aNOEXECOPS, aMAIN, aFROMALIEN});
constexpr _int256_ kPackageOptions = AttrSet({aCHARGRAPHIC, aNOCHARGRAPHIC, aOPTIONS, aOPTIONSEND, aORDER,
                                              aREORDER, aEXPORTS, aRESERVES, aREENTRANT});
constexpr _int256_ kAllocateItem =
    AttrSet({synm_dimension_attribute, aAREA, aBIT, aBOUND, aCHARACTER, aGRAPHIC, aWCHAR, aINITIAL,
             aINITIAL_CALL, aIN, aSET});

bool Is(const lex& token, std::u16string_view word) { return token.text.view() == word; }

bool RelaxedParsing() { return PLICfg && PLICfg->GetRelaxedParsing(); }

// RETURNS, REDUCIBLE, IRREDUCIBLE and OPTIONS words in any order; true when
// one was read and no reader failed.
bool EatReturnsOptions(PliParser& parser, PliAttr& set) {
    for (bool found = false;; found = true) {
        const lex token = parser.Next();
        if (Is(token, u"RETURNS")) {
            if (!EatReturns(parser, set, token)) return false;
        } else if (Is(token, u"REDUCIBLE")) {
            AddKeyword(set, token, aREDUCIBLE);
        } else if (Is(token, u"IRREDUCIBLE")) {
            AddKeyword(set, token, aIRREDUCIBLE);
        } else if (Is(token, u"OPTIONS")) {
            if (!EatOptions(parser, set, token)) return false;
        } else {
            parser.Unget(token);
            return found;
        }
    }
}

// ORDER, REORDER and OPTIONS words; ORDER/REORDER also mark the block at
// once (StoreBlockOptions settles the block's fields afterwards).
bool EatBlockOptions(PliParser& parser, PliAttr& set, CpliBlock* block) {
    for (bool found = false;; found = true) {
        const lex token = parser.Next();
        const bool order = Is(token, u"ORDER");
        if (order || Is(token, u"REORDER")) {
            if (block) {
                block->SetKeyOrder(MarkOf(token));
                block->Order = order;
            }
            AddKeyword(set, token, order ? aORDER : aREORDER);
        } else if (Is(token, u"OPTIONS")) {
            if (!EatOptions(parser, set, token)) return false;
        } else {
            parser.Unget(token);
            return found;
        }
    }
}

void StoreBlockOptions(const PliAttr& set, CpliBlock* block) {
    if (!block) return;
    block->Order = set.Is(aORDER);
    block->Inline = set.Is(aINLINE);
    block->Chargraphic = set.Is(aCHARGRAPHIC);
    block->SetKeyOrder(AttributeKeyLex(set, AttrSet({aORDER, aREORDER})));
    block->SetKeyInline(AttributeKeyLex(set, AttrSet({aINLINE, aNOINLINE})));
    block->SetKeyChargraphic(AttributeKeyLex(set, AttrSet({aCHARGRAPHIC, aNOCHARGRAPHIC})));
}

bool EatProcedureOptions(PliParser& parser, PliAttr& set, CpliProcedure* procedure) {
    for (bool found = false;; found = true) {
        const lex token = parser.Next();
        if (Is(token, u"RECURSIVE")) {  // a mark of the block, no attribute
            if (procedure) {
                procedure->SetKeyRecursive(MarkOf(token));
                procedure->Recursive = true;
            }
            continue;
        }
        parser.Unget(token);
        if (!EatReturnsOptions(parser, set) && !EatBlockOptions(parser, set, procedure)) return found;
    }
}

void StoreProcedureOptions(const PliAttr& set, CpliProcedure* procedure) {
    StoreBlockOptions(set, procedure);
    if (!procedure) return;
    procedure->Main = set.Is(aMAIN);
    procedure->Noexecops = set.Is(aNOEXECOPS);
    procedure->Reentrant = set.Is(aREENTRANT);
    procedure->KeyMain = AttributeKeyLex(set, _int256_::Bit(aMAIN));
    procedure->SetKeyNoexecops(AttributeKeyLex(set, _int256_::Bit(aNOEXECOPS)));
    procedure->SetKeyReentrant(AttributeKeyLex(set, _int256_::Bit(aREENTRANT)));
    procedure->SetKeyFromalien(AttributeKeyLex(set, _int256_::Bit(aFROMALIEN)));
}

// The list inside EXPORTS( ) or RESERVES( ): "*" or names.
CSequence* EatExportsItem(PliParser& parser) {
    const lex token = parser.Next();
    if (token.kind == ltStar) return new CSequence(FromToken(new CpliAsterisk(), token));
    parser.Unget(token);
    return EatList(parser, EatIdentifier, ltComma, true);
}

// EXPORTS and RESERVES: the attribute (without a keyword item), the mark and
// the list on the package.
struct PackageList {
    std::u16string_view word;
    const char* name;
    Attr attr;
    KeyLex CpliPackage::*mark;
    void (CpliPackage::*store)(CNode*);
};
constexpr PackageList kPackageLists[] = {
    {u"EXPORTS", "EXPORTS", aEXPORTS, &CpliPackage::KeyExports, &CpliPackage::SetExports},
    {u"RESERVES", "RESERVES", aRESERVES, &CpliPackage::KeyReserves, &CpliPackage::SetReserves},
};

const PackageList* FindPackageList(const lex& token) {
    for (const PackageList& list : kPackageLists)
        if (Is(token, list.word)) return &list;
    return nullptr;
}

bool EatPackageOptions(PliParser& parser, PliAttr& set, CpliPackage* package) {
    for (bool found = false;; found = true) {
        const lex token = parser.Next();
        if (const PackageList* list = FindPackageList(token)) {
            set.AddAttribute(list->attr, &token.start);
            if (package) package->*list->mark = MarkOf(token);
            CSequence* names = EatParenthesisedList(parser, EatExportsItem, list->name);
            if (!names) return false;
            if (package) (package->*list->store)(names);
            continue;
        }
        parser.Unget(token);
        if (!EatBlockOptions(parser, set, package)) return found;
    }
}

void StorePackageOptions(const PliAttr& set, CpliPackage* package) {
    StoreBlockOptions(set, package);
    if (!package) return;
    package->Reentrant = set.Is(aREENTRANT);
    package->KeyReentrant = AttributeKeyLex(set, _int256_::Bit(aREENTRANT));
}

}  // namespace

String WrittenAttributeName(Attr a) {
    const String keyword = AttrRepr(a);
    if (!keyword.isEmpty()) return keyword;
    static constexpr std::pair<Attr, const char*> kWords[] = {
        {aBYADDR_OPTION, "BYADDR"}, {aBYVALUE_OPTION, "BYVALUE"}, {aGRAPHIC_ENV, "GRAPHIC"},
        {aSYSTEM_LINKAGE, "SYSTEM"}, {aTASK_OPTION, "TASK"},       {aBOUND, "length"},
    };
    for (const auto& [attr, word] : kWords)
        if (attr == a) return String(word);
    return AttrList(_int256_::Bit(a));
}

void ReportAttributesOutside(const PliAttr& set, const _int256_& allowed, int message) {
    for (const AttrItem& item : set.GetItems())
        if (set.Is(item.attr) && !allowed.Is(item.attr))
            SyntaxErrorAt(item.key.Start(), message, WrittenAttributeName(item.attr));
}

void CheckDeclareAttributes(PliAttr& set) {
    const _int256_ mask = set.GetMask();
    const bool relaxed = RelaxedParsing();
    // A conflicting pair is reported at the first of the two, which is then
    // dropped; relaxed parsing keeps both and reports each.
    _int256_ removed;
    _int256_ kept = mask;  // mask & ~removed
    const _int256_* conflictsOf = ConfBitsTable();
    for (const AttrItem& item : set.GetItems()) {
        const Attr a = item.attr;
        if (mask.Is(a) && conflictsOf[a].Intersects(kept)) {
            SyntaxErrorAt(item.key.Start(), kConflictingAttribute, WrittenAttributeName(a),
                          AttrList(conflictsOf[a] & kept));
            if (!relaxed) {
                removed.Set(a);
                kept = mask & ~removed;
            }
        }
        if (a == aPOSITION && !mask.Is(aDEFINED))
            SyntaxErrorAt(item.key.Start(), kPositionWithoutDefined, AttrRepr(aPOSITION), AttrRepr(aDEFINED));
        // VARIABLE without a type it could make a variable of is dropped
        // (kept, the declaration had no type at all, which typing cannot take).
        if (a == aVARIABLE && !mask.Is(aFILE) && !mask.Is(aENTRY) && !mask.Is(aLABEL)) {
            SyntaxErrorAt(item.key.Start(), kVariableWithoutLocatorType, AttrRepr(aVARIABLE),
                          AttrRepr(aENTRY) + String(", ") + AttrRepr(aFILE), AttrRepr(aLABEL));
            removed.Set(a);
            kept = mask & ~removed;
        }
    }
    // IN and SET belong to ALLOCATE only.
    constexpr _int256_ allocation = AttrSet({aIN, aSET});
    if (mask.Intersects(allocation)) {
        for (const AttrItem& item : set.GetItems()) {
            if (!mask.Is(item.attr) || !allocation.Is(item.attr)) continue;
            removed.Set(item.attr);
            SyntaxErrorAt(item.key.Start(), kAllocationInDeclaration, AttrRepr(item.attr));
        }
    }
    set.SetMask(mask & ~removed);
}

void EatBareAttributes(PliParser& parser, PliAttr& set) {
    if (parser.NextIs(ltLParen)) EatDimension(parser, set, nullptr);
    AttDom domain = dNONE;
    while (EatAttribute(parser, set, domain)) {
    }
}

void CheckAllocateAttributes(PliParser& parser, PliAttr& set) {
    EatBareAttributes(parser, set);
    ReportAttributesOutside(set, kAllocateItem, kNotInAllocate);
}

namespace {

// One PRECISION(n), SIGNED or UNSIGNED; false at any other word or a fault.
bool EatPrecisionAttribute(PliParser& parser, PliAttr& set) {
    const lex token = parser.Next();
    if (Is(token, u"PRECISION")) {
        // Recorded as the attribute list records PRECISION(n): keyword,
        // number, close, so that the list writes back as it stood.
        set.AddAttribute(synm_precision_attribute, &token.start);
        RecordKeyword(set, token, aPRECISION);
        if (!EatOpenParen(parser, "PRECISION")) return false;
        set.precision = EatOptionalInteger(parser);
        RecordKeyword(set, parser.Previous(), synm_precision_attribute);
        if (!EatCloseParen(parser, "PRECISION")) return false;
        RecordKeyword(set, parser.Previous(), aOPTIONSEND);
        return true;
    }
    if (Is(token, u"SIGNED")) {
        AddKeyword(set, token, aSIGNED);
        return true;
    }
    if (Is(token, u"UNSIGNED")) {
        AddKeyword(set, token, aUNSIGNED);
        return true;
    }
    parser.Unget(token);
    return false;
}

}  // namespace

// The items are recorded last first; the list is put in source order at the
// end, as the attribute list does.
void EatPrecisionAttributes(PliParser& parser, PliAttr& set) {
    while (EatPrecisionAttribute(parser, set)) {
    }
    set.ReverseItems();
}

void CheckEntryStatementAttributes(PliParser& parser, PliAttr& set) {
    EatReturnsOptions(parser, set);
    ReportAttributesOutside(set, kEntryOptions, kNotInEntryStatement);
}

void CheckBeginOptions(PliParser& parser, CpliBlock* block) {
    PliAttr options;
    EatBlockOptions(parser, options, block);
    ReportAttributesOutside(options, kBlockOptions, kNotInBegin);
    StoreBlockOptions(options, block);
}

void CheckProcedureAttributes(PliParser& parser, PliAttr& set, CpliEntry* /*entry*/, CpliProcedure* procedure) {
    EatProcedureOptions(parser, set, procedure);
    ReportAttributesOutside(set, kProcedureOptions, kNotInProcedure);
    StoreProcedureOptions(set, procedure);
}

void CheckPackageOptions(PliParser& parser, CpliPackage* package) {
    PliAttr options;
    EatPackageOptions(parser, options, package);
    ReportAttributesOutside(options, kPackageOptions, kNotInPackage);
    StorePackageOptions(options, package);
}
