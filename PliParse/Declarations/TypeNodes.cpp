// The type node of a set's data attributes. Lengths, bounds, dimensions and
// initial values are not part of it: the constructor nodes keep them.
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/Picture.h"
#include "VAZ/Nodes/TypeRefPList.h"

namespace {

constexpr _int256_ kNativeKeys = AttrSet({aNATIVE, aNONNATIVE});

// The types of a `native` flag follow the absence of NONNATIVE, not the
// presence of NATIVE: a type without either is native.
template <class T>
T* WithNative(T* type, const PliAttr& set) {
    type->native = !set.Is(aNONNATIVE);
    type->SetKeyNative(AttributeKey(set, kNativeKeys));
    return type;
}

// The types whose only field is the keyword that named them.
template <class T, KeyLex T::*Field>
CpliType* KeywordType(const PliAttr& set, Attr keyword) {
    T* type = new T();
    CopyAttributeKey(type->*Field, set, keyword);
    return type;
}

CpliType* MakeArithmetic(const PliAttr& set) {
    auto* type = new CpliArithmetic();
    type->fixed = set.Is(aFIXED);
    type->decimal = set.Is(aDECIMAL);
    type->real = set.Is(aREAL);  // COMPLEX and an unstated mode alike read "not REAL"
    type->sign = set.Is(aSIGNED);
    type->IEEE = !set.Is(aHEXADEC);
    type->scale = unsigned(set.scale);
    type->precision = set.precision;
    CopyAttributeKey(type->Decimal, set, AttrSet({aDECIMAL, aBINARY}));
    CopyAttributeKey(type->Fixed, set, AttrSet({aFIXED, aFLOAT}));
    type->SetReal(AttributeKey(set, AttrSet({aREAL, aCOMPLEX})));
    type->SetSign(AttributeKey(set, AttrSet({aSIGNED, aUNSIGNED})));
    type->SetKeyIEEE(AttributeKey(set, AttrSet({aHEXADEC, aIEEE})));
    CopyAttributeKey(type->Scale, set, synm_scale_attribute);
    CopyAttributeKey(type->Precision, set, synm_precision_attribute);
    return WithNative(type, set);
}

CpliType* MakeString(const PliAttr& set) {
    auto* type = new CpliString();
    if (set.Is(aCHARACTER)) type->kind = CpliString::CHAR;
    else if (set.Is(aBIT)) type->kind = CpliString::BIT;
    else if (set.Is(aGRAPHIC)) type->kind = CpliString::GRAPHIC;
    else if (set.Is(aWCHAR)) type->kind = CpliString::WCHAR;
    // VARYING first: with a (reported) conflict it decides.
    if (set.Is(aVARYING)) type->varying = CpliString::VARYING;
    else if (set.Is(aNONVARYING)) type->varying = CpliString::NONVARYING;
    else if (set.Is(aVARYINGZ)) type->varying = CpliString::VARYINGZ;
    CopyAttributeKey(type->KeyType, set, AttrSet({aCHARACTER, aBIT, aGRAPHIC, aWCHAR}));
    CopyAttributeKey(type->KeyVarying, set, AttrSet({aVARYING, aVARYINGZ, aNONVARYING}));
    return WithNative(type, set);
}

TypeRef DeclaredType(CNode* node) {
    if (node && IsNodeKind(node, CpliDeclare::ClassMark())) return static_cast<CpliDeclare*>(node)->Type;
    return TypeRef();
}

CpliType* MakeEntryType(const PliAttr& set) {
    auto* type = new CpliEntryType();
    if (CpliDeclare* returns = set.GetReturns()) type->Returns = returns->Type;
    if (CSequence* params = set.GetParams()) {
        type->Params = new TypeRefPList();
        // Added at the head: the list ends in reverse parameter order.
        for (NodeRef* param = params->First(); param; param = param->Next())
            type->Params->Add(DeclaredType(param->Get()));
    }
    return type;
}

CpliType* MakePointer(const PliAttr& set) {
    auto* type = new CpliPointer();
    CopyAttributeKey(type->Pointer, set, aPOINTER);
    return WithNative(type, set);
}

CpliType* MakePictureType(const PliAttr& set) {
    CpliPicture* type = MakePicture(set.Getpicture(), AttributeKeyLex(set, _int256_::Bit(aPICTURE)).Start());
    if (type) CopyAttributeKey(type->Picture, set, aPICTURE);
    return type;
}

template <class T>
CpliType* MakeNamedType(KeyLex T::*field, Attr keyword, CpliExpr* typeName, const PliAttr& set) {
    T* type = new T();
    type->SetTypeName(typeName);
    CopyAttributeKey(type->*field, set, keyword);
    return type;
}

// Null for the domains without a type node: generic, WHEN, LIKE and none.
CpliType* MakeDataType(const PliAttr& set) {
    switch (Dom(set.GetMask(), kDATA)) {
    case dARITHMETIC: return MakeArithmetic(set);
    case dSTRING: return MakeString(set);
    case dENTRY: return MakeEntryType(set);
    case dAREA: return WithNative(new CpliArea(), set);
    case dASTERISK: return new CpliAnyType();
    case dPOINTER: return MakePointer(set);
    case dOFFSET: return WithNative(new CpliOffset(), set);
    case dFILE: return KeywordType<CpliFile, &CpliFile::File>(set, aFILE);
    case dFORMAT: return KeywordType<CpliFormatType, &CpliFormatType::KeyFormat>(set, aFORMAT);
    case dLABEL: return KeywordType<CpliLabelType, &CpliLabelType::Label>(set, aLABEL);
    case dEVENT: return KeywordType<CpliEvent, &CpliEvent::Event>(set, aEVENT);
    case dTASK: return KeywordType<CpliTask, &CpliTask::Task>(set, aTASK);
    case dCONDITION: return KeywordType<CpliConditionType, &CpliConditionType::Condition>(set, aCONDITION);
    case dSTRUCTURE: return new CpliStructure();
    case dPICTURE: return MakePictureType(set);
    case dBUILTIN: return KeywordType<CpliBuiltin, &CpliBuiltin::Builtin>(set, aBUILTIN);
    case dORDINAL:
        return MakeNamedType(&CpliOrdinalType::KeyOrdinal, aORDINAL, set.GetOrdinal(), set);
    case dHANDLE:
        return MakeNamedType(&CpliHandleType::KeyHandle, aHANDLE, set.GetHandle(), set);
    default: return nullptr;
    }
}

}  // namespace

CpliType* PliAttr::MakeType() const {
    CpliType* type = MakeDataType(*this);
    // DATE wraps a data type; without one there is nothing to wrap.
    if (!type || !Is(aDATE)) return type;
    auto* date = new CpliDate();
    date->SetPattern(GetPattern());
    CopyAttributeKey(date->KeyDate, *this, aDATE);
    date->Type = TypeRef(new NodeRef(type));
    return date;
}
