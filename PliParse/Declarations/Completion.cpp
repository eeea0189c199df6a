// Completing one declared item: DEFAULT rules, the kind of declaration the
// item is, and its declaration node with storage, scope, keywords and the
// type constructor.
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"

namespace {

CpliDeclare* MakeTypeOfDeclare(PliAttr& set, const String& name) {
    auto* declare = new CpliTypeOfDeclare();
    declare->Repr = name;
    declare->SetAttrs(&set);
    declare->SetTypeOf(set.GetTypeOf());
    return declare;
}

// A label constant is declared without the LABEL keyword (the attribute was
// implied); a written LABEL makes a label variable.
bool ImpliedLabel(const PliAttr& set) { return !AttributeKeyLex(set, _int256_::Bit(aLABEL)).Present(); }

// The declarations that are no variables, by the domain of the data
// attributes; null when the item is a variable (or a named constant).
CpliDeclare* ClassifiedDeclare(const PliAttr& set, const String& name) {
    if (set.Is(synm_structure_declaration) || set.Is(synm_field_declaration) ||
        !(set.GetMask() & VariableAttributeMask()).IsNull())
        return nullptr;
    switch (Dom(set.GetMask(), kDATA)) {
    case dENTRY:
    case dGENERIC:
    case dWHEN:
    case dBUILTIN: return set.Is(aVARIABLE) ? nullptr : new CpliControlDeclare(name);
    case dAREA:
    case dTASK:
    case dCONDITION: return new CpliACTDeclare(name);
    case dFILE: {
        auto* file = new CpliFileDeclare(name);
        file->SetDescr(set.MakeFileDescr());
        return file;
    }
    case dLABEL:
        return !set.Is(aVARIABLE) && ImpliedLabel(set) ? new CpliControlDeclare(name) : nullptr;
    default: return nullptr;
    }
}

CpliDeclare* MakeConstantDeclare(const PliAttr& set, const String& name) {
    auto* constant = new CpliConstantDeclare();
    constant->Repr = name;
    constant->SetValue(set.GetValue());
    CopyAttributeKey(constant->KeyValue, set, aVALUE);
    return constant;
}

// The keyword rule (AttributeKey) for the key fields of a new declaration. A
// field none of whose attributes has a keyword item would be set to KeyLex(),
// which the new node holds already; one mask test then stands for the item
// search and the setter.
class NewKeys {
public:
    explicit NewKeys(const PliAttr& set) : set_(set), written_(ItemAttributes(set)) {}

    template <class Node, class Owner>
    void Set(Node& node, void (Owner::*setter)(const KeyLex&), const _int256_& keywords) const {
        if (written_.Intersects(keywords)) (node.*setter)(AttributeKey(set_, keywords));
    }

private:
    const PliAttr& set_;
    const _int256_ written_;
};

using Var = CpliVarDeclare;

void SetStorageClass(Var& var, const PliAttr& set) {
    struct StorageClass {
        Attr attr;
        Var::StorageType storage;
    };
    // First match; BASED before DEFINED, so BASED with DEFINED is BASED.
    static constexpr StorageClass kClasses[] = {
        {aAUTOMATIC, Var::sAUTOMATIC}, {aCONTROLLED, Var::sCONTROLLED}, {aSTATIC, Var::sSTATIC},
        {aBASED, Var::sBASED},         {aDEFINED, Var::sDEFINED},
    };
    for (const StorageClass& c : kClasses) {
        if (!set.Is(c.attr)) continue;
        var.storage = c.storage;
        var.SetKeyStorage(AttributeKey(set, c.attr));
        if (c.attr == aBASED) var.SetBased(set.GetBased());
        if (c.attr == aDEFINED) {
            CpliDefined* defined = set.GetDefined();
            var.SetDefined(defined);
            var.SetKeyPosition(AttributeKey(set, aPOSITION));
            if (defined && set.Is(aPOSITION)) defined->SetPosition(set.GetPosition());
        }
        break;
    }
    // OFFSET overrides the storage class found above.
    if (set.Is(aOFFSET)) {
        var.storage = Var::sOFFSET;
        var.SetArea(set.GetOffsetArea());
        var.SetKeyStorage(AttributeKey(set, aOFFSET));
    }
}

CpliDeclare* MakeVarDeclare(const PliAttr& set, const String& name, const NewKeys& keys) {
    auto* var = new Var(name);
    SetStorageClass(*var, set);
    var->connected = set.Is(aCONNECTED);
    var->normal = !set.Is(aABNORMAL);
    var->assignable = !set.Is(aNONASSIGNABLE);
    keys.Set(*var, &Var::SetKeyConnected, AttrSet({aCONNECTED, aNONCONNECTED}));
    keys.Set(*var, &Var::SetKeyNormal, AttrSet({aNORMAL, aABNORMAL}));
    keys.Set(*var, &Var::SetKeyAssignable, AttrSet({aASSIGNABLE, aNONASSIGNABLE}));
    keys.Set(*var, &CpliDeclare::SetKeyByValue, AttrSet({aBYADDR, aBYVALUE}));
    return var;
}

void SetAlignment(CpliDeclare& declare, const PliAttr& set) {
    if (!IsNodeKind(&declare, CpliMemoryDeclare::ClassMark())) return;
    auto& memory = static_cast<CpliMemoryDeclare&>(declare);
    if (set.Is(aALIGNED)) {
        memory.aligned = true;
        memory.SetAligned(AttributeKey(set, aALIGNED));
    } else if (set.Is(aUNALIGNED)) {
        memory.aligned = false;
        memory.SetAligned(AttributeKey(set, aUNALIGNED));
    }
}

struct DeclareFlag {
    Attr attr;
    bool CpliDeclare::*flag;
};

constexpr DeclareFlag kDeclareFlags[] = {
    {aRESERVED, &CpliDeclare::reserved}, {aIMPORTED, &CpliDeclare::imported},
    {aEXTERNAL, &CpliDeclare::external}, {aPARAMETER, &CpliDeclare::parameter},
    {aLIST, &CpliDeclare::list},         {aOPTIONAL, &CpliDeclare::optional},
    {aUNION, &CpliDeclare::isunion},     {aBYVALUE, &CpliDeclare::byvalue},
};

struct DeclareKey {
    void (CpliDeclare::*set)(const KeyLex&);
    _int256_ keywords;
};

const DeclareKey kDeclareKeys[] = {
    {&CpliDeclare::SetKeyReserved, AttrSet({aRESERVED})},
    {&CpliDeclare::SetKeyImported, AttrSet({aIMPORTED})},
    {&CpliDeclare::SetKeyExternal, AttrSet({aEXTERNAL, aINTERNAL})},
    {&CpliDeclare::SetKeyExternalName, AttrSet({aEXTERNAL_NAME})},
    {&CpliDeclare::SetKeyList, AttrSet({aLIST})},
    {&CpliDeclare::SetKeyOptional, AttrSet({aOPTIONAL})},
    {&CpliDeclare::SetKeyUnion, AttrSet({aUNION})},
    {&CpliDeclare::SetKeyParameter, AttrSet({aPARAMETER})},
};

void SetCommonParts(CpliDeclare& declare, const PliAttr& set, const NewKeys& keys) {
    declare.SetTypeConstructor(set.MakeConstructor());
    for (const DeclareFlag& f : kDeclareFlags) declare.*f.flag = set.Is(f.attr);
    declare.SetExternalName(set.Getexternalname());
    for (const DeclareKey& k : kDeclareKeys) keys.Set(declare, k.set, k.keywords);
}

}  // namespace

CpliDeclare* PliAttr::CompleteDeclareAttributes(const String& name, const Pos* pos) {
    // A TYPE declaration keeps its attributes as written: no defaults.
    if (Is(aTYPE)) return MakeTypeOfDeclare(*this, name);
    ApplyDefaults(*this, name, pos);
    // The classification outranks a VALUE constant (VALUE with ENTRY is an
    // entry constant), so the constant is made only when nothing else is.
    // The defaults may add keyword items; nothing below does.
    const NewKeys keys(*this);
    CpliDeclare* declare = ClassifiedDeclare(*this, name);
    if (!declare && Is(aVALUE)) declare = MakeConstantDeclare(*this, name);
    if (!declare) declare = MakeVarDeclare(*this, name, keys);
    SetAlignment(*declare, *this);
    SetCommonParts(*declare, *this, keys);
    return declare;
}
