// The type constructor of a declaration: the type as written, with the parts
// that the typing passes evaluate later (bounds, dimensions, parameters,
// alternatives, LIKE, INITIAL). The set's value nodes are shared, not copied.
#include "PliParse/Declarations/AttributeSets.h"

namespace {

// Links to the sequence's own slots: the same elements, not copies.
void LinkElements(NodeRefPList*& list, CSequence* elements) {
    if (!list) list = new NodeRefPList();
    for (NodeRef* slot = elements->First(); slot; slot = slot->Next()) list->AddToTail(slot);
}

template <class Value>
struct Option {
    Attr attr;
    Value value;
};

// The value of the first option the set holds; `fallback` when none.
template <class Value, std::size_t N>
Value FirstHeld(const PliAttr& set, const Option<Value> (&options)[N], Value fallback) {
    for (const auto& option : options)
        if (set.Is(option.attr)) return option.value;
    return fallback;
}

using Entry = CpliEntryConstructor;

constexpr Option<Entry::Caller> kCallers[] = {
    {aASSEMBLER, Entry::cASSEMBLER}, {aCOBOL, Entry::cCOBOL},
    {aFORTRAN, Entry::cFORTRAN},     {aRPG, Entry::cRPG},
};

// The value written inside LINKAGE( ) names the convention, SYSTEM there
// (its own attribute) too, as does the SYSTEM attribute; without any the
// linkage stays unset.
constexpr Option<Entry::Linkage> kLinkages[] = {
    {aCDECL, Entry::lCDECL},         {aCDECL16, Entry::lCDECL16},       {aFASTCALL16, Entry::lFASTCALL16},
    {aOPTLINK, Entry::lOPTLINK},     {aPASCAL16, Entry::lPASCAL16},     {aSTDCALL, Entry::lSTDCALL},
    {aSYSTEM_LINKAGE, Entry::lSYSTEM}, {aSYSTEM, Entry::lSYSTEM},
};

struct EntryFlag {
    _int256_ held;  // the flag is set when the set holds one of them
    bool Entry::*flag;
    void (Entry::*setKey)(const KeyLex&);
    _int256_ keywords;
};

// OPTIONS(BYADDR) passes by address as the BYADDR attribute does: its mark
// alone, with the flag clear, wrote it back as OPTIONS(BYVALUE).
const EntryFlag kEntryFlags[] = {
    {AttrSet({aFETCHABLE}), &Entry::Fetchable, &Entry::SetKeyFetchable, AttrSet({aFETCHABLE})},
    {AttrSet({aBYADDR, aBYADDR_OPTION}), &Entry::ByAddr, &Entry::SetKeyByAddr,
     AttrSet({aBYADDR_OPTION, aBYVALUE_OPTION})},
    {AttrSet({aRETCODE}), &Entry::Retcode, &Entry::SetKeyRetcode, AttrSet({aRETCODE})},
    {AttrSet({aDESCRIPTOR}), &Entry::Descriptor, &Entry::SetKeyDescriptor, AttrSet({aDESCRIPTOR})},
    {AttrSet({aREDUCIBLE}), &Entry::Reducible, &Entry::SetKeyReducible, AttrSet({aIRREDUCIBLE, aREDUCIBLE})},
    {AttrSet({aINTER}), &Entry::Inter, &Entry::SetKeyInter, AttrSet({aINTER})},
};

CpliConstructor* MakeEntryConstructor(const PliAttr& set) {
    auto* entry = new Entry();
    const Entry::Caller caller = FirstHeld(set, kCallers, Entry::cNONE);
    if (caller != Entry::cNONE) entry->caller = caller;
    entry->linkage = FirstHeld(set, kLinkages, entry->linkage);
    entry->SetReturns(set.GetReturns());
    entry->SetSubDeclares(set.GetParams());
    entry->SetNomap(set.GetNomap());
    entry->SetNomapIn(set.GetNomapIn());
    entry->SetNomapOut(set.GetNomapOut());
    for (const EntryFlag& f : kEntryFlags) {
        entry->*f.flag = set.GetMask().Intersects(f.held);
        (entry->*f.setKey)(AttributeKey(set, f.keywords));
    }
    if (CSequence* params = set.GetParams()) LinkElements(entry->Parameters, params);
    CopyAttributeKey(entry->KeyReturns, set, aRETURNS);
    CopyAttributeKey(entry->KeyEntry, set, aENTRY);
    entry->SetKeyCaller(AttributeKey(set, AttrSet({aCOBOL, aFORTRAN, aASSEMBLER, aRPG})));
    entry->SetKeyLinkage(AttributeKey(set, aLINKAGE));
    return entry;
}

// GENERIC and WHEN alike: the WHEN list wins as SubDeclares; the parameter
// links are made only when exactly one of the two lists exists.
template <class T>
CpliConstructor* MakeAlternatives(const PliAttr& set) {
    T* node = new T();
    CSequence* when = set.GetWhenParams();
    CSequence* generic = set.GetGenericParams();
    node->SetSubDeclares(when ? when : generic);
    if (bool(when) != bool(generic)) LinkElements(node->Parameters, when ? when : generic);
    return node;
}

CpliConstructor* MakeSimple(const PliAttr& set) {
    auto* simple = new CpliSimpleConstructor();
    simple->SetType(set.MakeType());
    return simple;
}

CpliConstructor* MakeLike(const PliAttr& set) {
    CpliStructureConstructor* like = CpliStructureConstructor::Create();
    like->SetLike(set.GetLike());
    CopyAttributeKey(like->KeyLike, set, aLIKE);
    return like;
}

// AREA follows NATIVE itself (unlike the area type, which follows the absence
// of NONNATIVE).
CpliConstructor* MakeArea(const PliAttr& set) {
    auto* area = new CpliAreaConstructor();
    area->SetBound(set.GetAreaBound());
    area->native = set.Is(aNATIVE);
    area->SetKeyNative(AttributeKey(set, AttrSet({aNATIVE, aNONNATIVE})));
    CopyAttributeKey(area->KeyArea, set, aAREA);
    return area;
}

CpliConstructor* MakeStringConstructor(const PliAttr& set) {
    auto* string = new CpliStringConstructor();
    string->SetBound(set.GetCharacterBound());
    string->SetType(set.MakeType());
    return string;
}

CpliConstructor* MakeCore(const PliAttr& set) {
    // A structure level comes first, even with LIKE; DATE next, so that a
    // dated string is a simple constructor around the DATE type.
    if (set.Is(synm_structure_declaration)) return CpliStructureConstructor::Create();
    if (set.Is(aDATE)) return MakeSimple(set);
    switch (Dom(set.GetMask(), kDATA)) {
    case dLIKE: return MakeLike(set);
    case dAREA: return MakeArea(set);
    case dSTRING: return MakeStringConstructor(set);
    case dENTRY: return MakeEntryConstructor(set);
    case dGENERIC: return MakeAlternatives<CpliGenericConstructor>(set);
    case dWHEN: return MakeAlternatives<CpliWhenConstructor>(set);
    default: return MakeSimple(set);
    }
}

CpliConstructor* WithDimensions(CpliConstructor* item, const PliAttr& set) {
    if (!set.Is(synm_dimension_attribute)) return item;
    auto* array = new CpliArrayConstructor();
    array->SetItem(item);
    array->SetDimensions(set.GetDims());
    return array;
}

void SetInitialValues(CpliConstructor& result, const PliAttr& set) {
    if (set.Is(aINITIAL)) {
        result.SetInitial(set.GetInitial());
        result.SetKeyInitial(AttributeKey(set, aINITIAL));
    }
    if (set.Is(aINITIAL_TO) && set.Getinitialto() >= CpliAttrBase::iVARYINGZ &&
        set.Getinitialto() <= CpliAttrBase::iNONVARYING)
        result.initialto = CpliConstructor::InitialTo(int(set.Getinitialto()));
    if (set.Is(aINITIAL_CALL)) {
        result.SetInitialCall(set.GetInitialCall());
        result.SetKeyInitial(AttributeKey(set, aINITIAL_CALL));
    }
}

}  // namespace

CpliConstructor* PliAttr::MakeConstructor() const {
    CpliConstructor* result = WithDimensions(MakeCore(*this), *this);
    SetInitialValues(*result, *this);
    return result;
}
