// Generators of attribute lists, declarations and DEFINE bodies written by
// hand. The attribute list replays the recorded attribute items in their
// order through one case table.
#include "VAZ/Nodes/GeneratedGen.h"

#include "VAZ/DeclareAttributes/AttributeTable.h"

#include <algorithm>
#include <array>

namespace {

using SonOf = CNode* (*)(CpliAttrBase&);

// What an attribute item writes; K is its keyword by the keyword rule.
enum class Shape {
    Keyword,          // K
    OptionalSon,      // K; with the son: "(" son ")"
    Son,              // K "(" son ")"
    ExpressionSon,    // K "(" expression ")"; in the header without a blank
    BareSon,          // K son
    Open,             // K "(": a later close item ends it
    CloseAfter,       // K ")": the value that ends the group its parent opened
    Close,            // ")"
    Bound,            // "(" son ")"
    Dimensions,       // "(" list ")"
    Values,           // K "(" list ")"
    Initial,          // K "(" initial list ")"
    InitialTo,        // K "(" varying kind ")" "(" initial list ")"
    Entry,            // K; with parameters: "(" list ")"
    Nomap,            // K; with a non-empty list: "(" list ")"
    Defined,          // K "(" son ")"; the header drops the parentheses
    Imported,         // "(" K ")"
    ExternalName,     // "(" name ")"
    Organization,     // K "(" organization ")"
    Picture,          // K picture
    Precision,        // "(" precision
    Scale,            // "," or "(" before the first precision, then scale
    KeptText,         // the next of the set's kept option texts, as written
    Nothing,          // a declaration form without text of its own
};

struct AttrCase {
    Shape shape = Shape::Keyword;
    SonOf son = nullptr;
};


#define ATTR_SON(getter) [](CpliAttrBase& a) -> CNode* { return a.getter(); }

// The attribute case table, by Attr value; every other value writes K only.
const std::array<AttrCase, aNONE + 1>& AttrCases() {
    static const std::array<AttrCase, aNONE + 1> table = [] {
        std::array<AttrCase, aNONE + 1> t{};
        auto set = [&](Attr a, Shape shape, SonOf son = nullptr) { t[a] = AttrCase{shape, son}; };
        set(aAREA, Shape::OptionalSon, ATTR_SON(GetAreaBound));
        set(aBASED, Shape::OptionalSon, ATTR_SON(GetBased));
        set(aBOUND, Shape::Bound, ATTR_SON(GetCharacterBound));
        set(aDATE, Shape::OptionalSon, ATTR_SON(GetPattern));
        set(aDEFINED, Shape::Defined, ATTR_SON(GetDefined));
        set(synm_dimension_attribute, Shape::Dimensions, ATTR_SON(GetDims));
        set(aENTRY, Shape::Entry, ATTR_SON(GetParams));
        set(aENVIRONMENT, Shape::Open);
        set(aENVIRONMENT_OPTION, Shape::KeptText);
        set(aEXTERNAL_NAME, Shape::ExternalName);
        set(aFILE, Shape::OptionalSon, ATTR_SON(GetFileRef));
        set(aGENERIC, Shape::Entry, ATTR_SON(GetGenericParams));
        set(aHANDLE, Shape::ExpressionSon, ATTR_SON(GetHandle));
        set(aIMPORTED, Shape::Imported);
        set(aIN, Shape::OptionalSon, ATTR_SON(GetIn));
        set(aINITIAL, Shape::Initial, ATTR_SON(GetInitial));
        set(aINITIAL_CALL, Shape::BareSon, ATTR_SON(GetInitialCall));
        set(aINITIAL_TO, Shape::InitialTo, ATTR_SON(GetInitial));
        set(aKEYLENGTH, Shape::Son, ATTR_SON(GetKeylength));
        set(aKEYLOC, Shape::Son, ATTR_SON(GetKeyloc));
        set(aLIKE, Shape::BareSon, ATTR_SON(GetLike));
        set(aLINESIZE, Shape::Son, ATTR_SON(GetFileLinesize));
        set(aLINKAGE, Shape::Open);
        for (Attr linkage : {aCDECL, aCDECL16, aFASTCALL16, aOPTLINK, aPASCAL16, aSTDCALL, aSYSTEM_LINKAGE})
            set(linkage, Shape::CloseAfter);
        set(aNOMAP, Shape::Nomap, ATTR_SON(GetNomap));
        set(aNOMAPIN, Shape::Nomap, ATTR_SON(GetNomapIn));
        set(aNOMAPOUT, Shape::Nomap, ATTR_SON(GetNomapOut));
        set(aOFFSET, Shape::OptionalSon, ATTR_SON(GetOffsetArea));
        set(aOPTIONS, Shape::Open);
        set(aOPTIONSEND, Shape::Close);
        set(aORDINAL, Shape::ExpressionSon, ATTR_SON(GetOrdinal));
        set(aORGANIZATION, Shape::Organization);
        set(aPAGESIZE, Shape::Son, ATTR_SON(GetFilePagesize));
        set(aPICTURE, Shape::Picture);
        set(aPOSITION, Shape::Son, ATTR_SON(GetPosition));
        set(synm_precision_attribute, Shape::Precision);
        set(aRECSIZE, Shape::Son, ATTR_SON(GetRecsize));
        set(aREGIONAL, Shape::Son, ATTR_SON(GetRegional));
        set(aRETURNS, Shape::Son, ATTR_SON(GetReturns));
        set(synm_scale_attribute, Shape::Scale);
        set(aSET, Shape::OptionalSon, ATTR_SON(GetSet));
        set(aTITLE, Shape::Son, ATTR_SON(GetFileTitleA));
        set(aTYPE, Shape::ExpressionSon, ATTR_SON(GetTypeOf));
        set(aVALUE, Shape::ExpressionSon, ATTR_SON(GetValue));
        set(aVALUE_OTHER, Shape::Values, ATTR_SON(GetValues));
        set(aWHEN, Shape::Entry, ATTR_SON(GetWhenParams));
        for (Attr form : {aALLOCATE, synm_asterisk_decl, aENTRYSTAT, synm_field_declaration, synm_OPEN_statement,
                          synm_not_variable, aPROCEDURE, synm_return_value, synm_structure_declaration, aNONE})
            set(form, Shape::Nothing);
        return t;
    }();
    return table;
}

#undef ATTR_SON

// The keyword of an item. The options recorded apart from their keyword of
// the same spelling (BYADDR, BYVALUE and TASK in OPTIONS, GRAPHIC in
// ENVIRONMENT, SYSTEM in LINKAGE) have no text in the attribute table: they
// are written with that keyword, so that the list reads back the same.
String KeywordOf(Attr a) {
    switch (a) {
        case aBYADDR_OPTION: return u"BYADDR";
        case aBYVALUE_OPTION: return u"BYVALUE";
        case aTASK_OPTION: return u"TASK";
        case aGRAPHIC_ENV: return u"GRAPHIC";
        case aSYSTEM_LINKAGE: return u"SYSTEM";
        default: return AttrName(a);
    }
}

// Whether the source wrote the base of DEFINED in parentheses: the parser
// ends the node at the ")" then, at the keyword otherwise. Without source
// text, they are written.
bool BracketsWritten(CNode* defined) {
    auto* node = NodeIf<CpliDefined>(defined);
    CNode* base = node ? node->Variable.Get() : nullptr;
    if (!base || node->Position.Get() || IsUndefinedPosition(node->NodeEnd()) || IsUndefinedPosition(base->NodeEnd()))
        return true;
    return base->NodeEnd() < node->NodeEnd();
}

// The base of DEFINED in its brackets, text only; a writer keeping the
// source leaves out those the source did not write (`DEF B`, not
// `DEF ( B)`).
void DefinedBase(GenSink& g, CNode* defined, bool written, bool shown) {
    const bool bracketed = written && BracketsWritten(defined);
    auto bracket = [&](const char16_t* text) {
        if (!written) return;
        g.OnText([&](OutText& out) {
            if (bracketed || out.Type() == OutText::Plain) out.Out(String(text));
        });
    };
    bracket(u"(");
    if (shown) g.Son(defined);
    bracket(u")");
    // POSITION follows the brackets (DEFINED (B POSITION (3)) is no PL/I).
    auto* node = NodeIf<CpliDefined>(defined);
    if (!shown || !node || !node->Position.Get()) return;
    g.Text(u"POSITION");
    g.Text(u"(");
    g.Direct(ToCpliExpr(node->Position.Get()));
    g.Text(u")");
}

class AttrListWriter {
public:
    AttrListWriter(GenSink& g, CpliAttrBase& n) : g_(g), n_(n) {}

    void Write(const AttrItem& item) {
        const Attr a = item.attr >= 0 && item.attr <= aNONE ? item.attr : aNONE;
        const AttrCase& c = AttrCases()[a];
        CNode* son = c.son ? c.son(n_) : nullptr;
        auto K = [&] { g_.Keyword(KeywordOf(a), item.key); };
        if (c.shape != Shape::Scale && c.shape != Shape::Close) Finish();
        switch (c.shape) {
            case Shape::Keyword: return K();
            case Shape::OptionalSon:
                K();
                if (son) Parenthesised([&] { g_.Son(son); });
                return;
            case Shape::Son: K(); return Parenthesised([&] { g_.Son(son); });
            case Shape::ExpressionSon:
                K();
                return Parenthesised([&] { g_.Direct(son ? ToCpliExpr(son) : nullptr); });
            case Shape::BareSon: K(); return g_.Son(son);
            case Shape::Open: K(); return g_.Text(u"(");
            case Shape::CloseAfter: K(); return g_.Text(u")");
            case Shape::Close:
                precisionUnclosed_ = false;
                return g_.Text(u")");
            case Shape::Bound: return Parenthesised([&] { g_.Son(son); });
            case Shape::Dimensions: return Parenthesised([&] { g_.List(AsSequence(son)); });
            case Shape::Values: K(); return Parenthesised([&] { g_.List(AsSequence(son)); });
            case Shape::Initial: K(); return Parenthesised([&] { InitialList(son); });
            case Shape::InitialTo:
                K();
                Parenthesised([&] { TextIfAny(InitialToName(n_.Getinitialto())); });
                return Parenthesised([&] { InitialList(son); });
            case Shape::Entry:
                K();
                if (son) Parenthesised([&] {
                        bool first = true;
                        for (CSeqIterator it(AsSequence(son)); it; ++it) {
                            if (!*it) continue;
                            if (!first) g_.Text(u",");
                            first = false;
                            DescriptorText(g_, *it);
                        }
                    });
                return;
            case Shape::Nomap:
                K();
                if (AsSequence(son) && !AsSequence(son)->IsEmpty())
                    Parenthesised([&] { g_.List(AsSequence(son)); });
                return;
            case Shape::Defined:
                K();
                DefinedBase(g_, son, true, true);
                return;
            case Shape::Imported: return Parenthesised(K);
            case Shape::ExternalName: return Parenthesised([&] { g_.Text(n_.Getexternalname()); });
            case Shape::Organization:
                K();
                return Parenthesised([&] { TextIfAny(OrganizationName(n_.Getorganization())); });
            case Shape::Picture: K(); return g_.Text(n_.Getpicture());
            case Shape::Precision:
                precisionOpen_ = true;
                precisionUnclosed_ = true;
                g_.Text(u"(");
                return g_.Text(Whole(int(n_.precision), 0));
            case Shape::Scale:
                if (!precisionOpen_) precisionUnclosed_ = true;
                g_.Text(precisionOpen_ ? u"," : u"(");
                return g_.Text(Whole(int(n_.scale), 0));
            case Shape::KeptText: {
                const String text = NextKeptText();
                if (!text.isEmpty()) g_.Keyword(text, item.key);
                return;
            }
            case Shape::Nothing: return;
        }
    }

    // A list recorded without the close item of its precision (a stored
    // tree of an older recording) still writes a closed group: it ends
    // before the next item that is not its scale, or with the list.
    void Finish() {
        if (!precisionUnclosed_) return;
        precisionUnclosed_ = false;
        g_.Text(u")");
    }

private:
    template <class F>
    void Parenthesised(F&& inner) {
        g_.Text(u"(");
        inner();
        g_.Text(u")");
    }
    void InitialList(CNode* list) { g_.List(AsSequence(list), ListItems::Exprs, Omitted::Skipped); }
    void TextIfAny(const String& text) {
        if (!text.isEmpty()) g_.Text(text);
    }
    // The kept option texts stand one a line, in the order of their items.
    String NextKeptText() {
        const std::u16string_view texts = n_.Getenvironmentoptions().view();
        if (keptAt_ >= texts.size()) return String();
        const std::size_t end = std::min(texts.find(u'\n', keptAt_), texts.size());
        const String text(texts.substr(keptAt_, end - keptAt_));
        keptAt_ = end + 1;
        return text;
    }

    GenSink& g_;
    CpliAttrBase& n_;
    bool precisionOpen_ = false;  // set by a precision item, for the scale
    bool precisionUnclosed_ = false;  // a precision group no close item ended yet
    std::size_t keptAt_ = 0;  // where the next kept option text starts
};

// The defined name of a DEFINE body: its one declaration.
CpliElementaryDeclare* DefinedDeclaration(CpliDefineNode& n) {
    CSequence* declares = AsSequence(n.Declares.Get());
    NodeRef* first = declares ? declares->First() : nullptr;
    return first && first->Get() ? ToCpliElementaryDeclare(first->Get()) : nullptr;
}

void DefinedName(GenSink& g, CpliElementaryDeclare* declaration) {
    if (declaration) g.Keyword(String(declaration->Repr).RepairSOSIBalance(false), declaration->Ident);
}

void DefinedAttributes(GenSink& g, CpliElementaryDeclare* declaration) {
    if (declaration) g.Son(declaration->Attrs.Get());
}

}  // namespace

void DescribeCpliAttrBase(GenSink& g, CpliAttrBase& n) {
    AttrListWriter writer(g, n);
    for (const AttrItem& item : n.GetItems()) writer.Write(item);
    writer.Finish();
}

void DescribeCpliDeclare(GenSink& g, CpliDeclare& n) {
    // An unplaced declaration (no position, or a name of no width) is a
    // paragraph of its own for the layout writers.
    const bool unplaced = (n.Ident.Present() && MakeKeywordLex(n.Ident, n.Repr).IsFictive()) ||
                          IsUndefinedPosition(n.NodeStart());
    g.Begin(unplaced ? ConstrLevel::Paragraph : ConstrLevel::Phrase, n);
    if (n.LevelValue > 0) g.Keyword(Whole(n.LevelValue, 0), n.Level);
    g.Keyword(String(n.Repr).RepairSOSIBalance(false), n.Ident);
    if (CNode* type = n.TypeConstructor.Get(); type && IsNodeKind(type, CpliArrayConstructor::ClassMark())) {
        CSequence* dims = AsSequence(NodeAs<CpliArrayConstructor>(type)->Dimensions.Get());
        g.NodeKeyword(u"(", n);
        if (!IsEmptySequence(dims)) g.List(dims, ListItems::Nodes);
        g.Text(u")");
    }
    if (n.TypeOf.Get()) {
        g.Keyword(u"TYPE", n.GetKeyType());
        g.Text(u"(");
        g.Direct(ToCpliExpr(n.TypeOf.Get()));
        g.Text(u")");
    }
    g.KeywordIfPresent(u"PARAMETER", n.GetKeyParameter());
    g.KeywordIfPresent(u"UNION", n.GetKeyUnion());
    g.KeywordIfPresent(u"OPTIONAL", n.GetKeyOptional());
    g.KeywordIfPresent(u"LIST", n.GetKeyList());
    g.KeywordIfPresent(n.byvalue ? u"BYVALUE" : u"BYADDR", n.GetKeyByValue());
    if (n.GetKeyReserved().Present()) {
        g.Keyword(u"RESERVED", n.GetKeyReserved());
        if (n.GetKeyImported().Present()) {
            g.Text(u"(");
            g.Keyword(u"IMPORTED", n.GetKeyImported());
            g.Text(u")");
        }
    }
    g.End();
}

namespace {

bool WritesHeader(GenSink& g) {
    bool header = false;
    g.OnHeader([&](std::u16string&) { header = true; });
    return header;
}

// The constructor of one element: the item of an array, else the constructor.
CNode* ElementConstructor(CNode* type) {
    if (type && IsNodeKind(type, CpliArrayConstructor::ClassMark()))
        return NodeAs<CpliArrayConstructor>(type)->Item.Get();
    return type;
}

CpliStructureConstructor* AsStructure(CNode* constructor) {
    return constructor && IsNodeKind(constructor, CpliStructureConstructor::ClassMark())
               ? NodeAs<CpliStructureConstructor>(constructor)
               : nullptr;
}

// The storage class. Only a written keyword is written; the header still
// shows the BASED locator and the DEFINED base when the keyword was implied.
void StorageClass(GenSink& g, CpliVarDeclare& n) {
    const bool written = n.GetKeyStorage().Present();
    const bool shown = written || WritesHeader(g);
    switch (n.storage) {
        case CpliVarDeclare::sAUTOMATIC: return g.KeywordIfPresent(u"AUTOMATIC", n.GetKeyStorage());
        case CpliVarDeclare::sBASED:
            g.KeywordIfPresent(u"BASED", n.GetKeyStorage());
            if (n.Based.Get() && shown) {
                g.Text(u"(");
                g.Direct(ToCpliExpr(n.Based.Get()));
                g.Text(u")");
            }
            return;
        case CpliVarDeclare::sCONTROLLED: return g.KeywordIfPresent(u"CONTROLLED", n.GetKeyStorage());
        case CpliVarDeclare::sDEFINED:
            g.KeywordIfPresent(u"DEFINED", n.GetKeyStorage());
            // The brackets stand in the text even without a base; the
            // header shows the base alone.
            DefinedBase(g, n.Defined.Get(), written, shown);
            return;
        case CpliVarDeclare::sSTATIC: return g.KeywordIfPresent(u"STATIC", n.GetKeyStorage());
        case CpliVarDeclare::sPARAMETER: return g.KeywordIfPresent(u"PARAMETER", n.GetKeyStorage());
        default: return;
    }
}

}  // namespace

// The attributes follow a fixed order whatever their order in the source;
// each is written only when its keyword stood there.
void DescribeCpliVarDeclare(GenSink& g, CpliVarDeclare& n) {
    g.Begin(ConstrLevel::Phrase, n);
    DescribeCpliDeclare(g, n);
    CpliStructureConstructor* structure = AsStructure(ElementConstructor(n.TypeConstructor.Get()));
    if (!structure && n.TypeConstructor.Get()) g.Son(n.TypeConstructor.Get());
    // The area of an OFFSET follows its type's keyword.
    if (n.storage == CpliVarDeclare::sOFFSET && n.Area.Get()) {
        g.Text(u"(");
        g.Direct(ToCpliExpr(n.Area.Get()));
        g.Text(u")");
    }
    g.KeywordIfPresent(n.external ? u"EXTERNAL" : u"INTERNAL", n.GetKeyExternal());
    if (n.GetKeyExternalName().Present()) {
        g.Text(u"(");
        g.Keyword(String(n.GetExternalName()).RepairSOSIBalance(false), n.GetKeyExternalName());
        g.Text(u")");
    }
    g.KeywordIfPresent(n.aligned ? u"ALIGNED" : u"UNALIGNED", n.GetAligned());
    g.KeywordIfPresent(n.assignable ? u"ASSIGNABLE" : u"NONASSIGNABLE", n.GetKeyAssignable());
    g.KeywordIfPresent(n.normal ? u"NORMAL" : u"ABNORMAL", n.GetKeyNormal());
    StorageClass(g, n);
    g.KeywordIfPresent(n.connected ? u"CONNECTED" : u"NONCONNECTED", n.GetKeyConnected());
    // A structure of LIKE writes it, with its members or without them (a
    // descriptor's LIKE is not expanded).
    if (structure && (structure->Like.Get() || !IsEmptySequence(structure->Fields.Get()))) {
        if (!structure->Like.Get()) g.Text(u",");
        g.Son(structure);
    }
    g.End();
}

// ALIAS is written like ORDINAL without values: the name, then the
// attributes it stands for.
void DescribeCpliDefineAlias(GenSink& g, CpliDefineAlias& n) {
    CpliElementaryDeclare* declaration = DefinedDeclaration(n);
    g.Text(u"ALIAS");
    DefinedName(g, declaration);
    DefinedAttributes(g, declaration);
}

void DescribeCpliDefineOrdinal(GenSink& g, CpliDefineOrdinal& n) {
    CpliElementaryDeclare* declaration = DefinedDeclaration(n);
    g.Text(u"ORDINAL");
    DefinedName(g, declaration);
    g.Text(u"(");
    g.List(AsSequence(n.Ordinals.Get()));
    g.Text(u")");
    DefinedAttributes(g, declaration);
}
