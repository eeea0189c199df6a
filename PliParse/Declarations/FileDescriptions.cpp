// The file description of a file constant or an OPEN statement, built from the
// written keywords so that every field carries the token that set it.
#include "PliParse/Declarations/AttributeSets.h"

#include <array>

namespace {

using Descr = CpliFileDescr;
using Apply = void (*)(Descr&, const PliAttr&);

// Field and value are template arguments, so each instantiation is an ordinary function whose
// address fits Apply and can sit in a constexpr table. The set goes unread: the item's presence
// alone decides the value.
template <auto Field, auto Value>
void SetValue(Descr& d, const PliAttr&) {
    d.*Field = Value;
}

// Hands over the node pointer the set holds and builds no new node here. The value comes from the
// set, not from the item being applied, so a repeated KEYLENGTH yields the set's one current
// expression each time.
template <NodeRef Descr::*Son, auto Source>
void ShareSon(Descr& d, const PliAttr& set) {
    (d.*Son).Set(FieldOf<const CpliAttrBase, Source>(set).Get());
}

// The set counts from CONSECUTIVE = 0, the description from NONE = 0; an
// out-of-range set value leaves the field alone.
void SetOrganization(Descr& d, const PliAttr& set) {
    const int value = set.Getorganization();
    // A set value of 2 is stored as 3, while -1 or 3 fails the test and changes nothing.
    if (value >= 0 && value <= 2) d.organization = Descr::Organization(value + 1);
}

// What one attribute does to a description: where its key goes and how its value is set. A null
// apply marks an attribute without a file meaning, so a row must fill both members.
struct FileItem {
    KeyAccess<Descr> key = nullptr;
    Apply apply = nullptr;
};

// Indexed by attribute number, so the lookup needs no search. Attributes not assigned below keep
// the null defaults.
constexpr std::array<FileItem, kAttrCount> FileItems() {
    std::array<FileItem, kAttrCount> items{};
    // Alternatives such as STREAM and RECORD share one key and one field, so a later item replaces
    // both together.
    items[aSTREAM] = {&KeyOf<Descr, &Descr::KeyUsage>, &SetValue<&Descr::usage, Descr::uSTREAM>};
    items[aRECORD] = {&KeyOf<Descr, &Descr::KeyUsage>, &SetValue<&Descr::usage, Descr::uRECORD>};
    items[aINPUT] = {&KeyOf<Descr, &Descr::KeyFunction>, &SetValue<&Descr::function, Descr::fINPUT>};
    items[aOUTPUT] = {&KeyOf<Descr, &Descr::KeyFunction>, &SetValue<&Descr::function, Descr::fOUTPUT>};
    items[aUPDATE] = {&KeyOf<Descr, &Descr::KeyFunction>, &SetValue<&Descr::function, Descr::fUPDATE>};
    items[aSEQUENTIAL] = {&KeyOf<Descr, &Descr::EditKeyAccess>, &SetValue<&Descr::access, Descr::aSEQUENTIAL>};
    items[aDIRECT] = {&KeyOf<Descr, &Descr::EditKeyAccess>, &SetValue<&Descr::access, Descr::aDIRECT>};
    items[aTRANSIENT] = {&KeyOf<Descr, &Descr::EditKeyAccess>, &SetValue<&Descr::access, Descr::aTRANSIENT>};
    items[aBUFFERED] = {&KeyOf<Descr, &Descr::EditKeyBuffering>, &SetValue<&Descr::buffering, Descr::bBUFFERED>};
    items[aUNBUFFERED] = {&KeyOf<Descr, &Descr::EditKeyBuffering>, &SetValue<&Descr::buffering, Descr::bUNBUFFERED>};
    items[aEXCLUSIVE] = {&KeyOf<Descr, &Descr::EditKeyExclusive>, &SetValue<&Descr::exclusive, true>};
    items[aKEYED] = {&KeyOf<Descr, &Descr::KeyKeyed>, &SetValue<&Descr::keyed, true>};
    items[aPRINT] = {&KeyOf<Descr, &Descr::EditKeyPrint>, &SetValue<&Descr::print, true>};
    items[aBACKWARDS] = {&KeyOf<Descr, &Descr::EditKeyBackwards>, &SetValue<&Descr::backwards, true>};
    items[aORGANIZATION] = {&KeyOf<Descr, &Descr::EditKeyOrganization>, &SetOrganization};
    items[aKEYLENGTH] = {&KeyOf<Descr, &Descr::EditKeyKeylength>,
                         &ShareSon<&Descr::keylength, &CpliAttrBase::ReadKeylength>};
    items[aKEYLOC] = {&KeyOf<Descr, &Descr::EditKeyKeyloc>, &ShareSon<&Descr::keyloc, &CpliAttrBase::ReadKeyloc>};
    items[aRECSIZE] = {&KeyOf<Descr, &Descr::EditKeyRecsize>, &ShareSon<&Descr::recsize, &CpliAttrBase::ReadRecsize>};
    items[aREGIONAL] = {&KeyOf<Descr, &Descr::EditKeyRegional>, &ShareSon<&Descr::regional, &CpliAttrBase::ReadRegional>};
    items[aBKWD] = {&KeyOf<Descr, &Descr::EditKeyBkwd>, &SetValue<&Descr::bkwd, true>};
    // This flag is separate from the organization field: ORGANIZATION(CONSECUTIVE) goes through
    // SetOrganization and does not set it.
    items[aCONSECUTIVE] = {&KeyOf<Descr, &Descr::EditKeyConsecutive>, &SetValue<&Descr::consecutive, true>};
    items[aCTLASA] = {&KeyOf<Descr, &Descr::EditKeyCtlasa>, &SetValue<&Descr::ctlasa, true>};
    items[aGENKEY] = {&KeyOf<Descr, &Descr::EditKeyGenkey>, &SetValue<&Descr::genkey, true>};
    items[aGRAPHIC_ENV] = {&KeyOf<Descr, &Descr::EditKeyGraphic>, &SetValue<&Descr::graphic, true>};
    items[aSCALARVARYING] = {&KeyOf<Descr, &Descr::EditKeyScalarvarying>, &SetValue<&Descr::scalarvarying, true>};
    items[aVSAM] = {&KeyOf<Descr, &Descr::KeyVsam>, &SetValue<&Descr::vsam, true>};
    return items;
}

constexpr std::array<FileItem, kAttrCount> kFileItems = FileItems();

}  // namespace

// Leaves the set unchanged and returns a new description even when no item applies.
CpliFileDescr* PliAttr::MakeFileDescr() const {
    auto* descr = new CpliFileDescr();
    // Source order: when two items set one field, the later one decides, and
    // an item merged in at the front yields to the declaration's own.
    for (const AttrItem& item : GetItems()) {
        // Must precede the lookup, because the array's index operator is not bounds-checked.
        if (item.attr < 0 || item.attr >= kAttrCount) continue;
        const FileItem& what = kFileItems[item.attr];
        if (!what.apply) continue;
        // The accessor yields a reference into the description. With INPUT followed by OUTPUT, the
        // second pass overwrites the function and its key, so both come from OUTPUT.
        what.key(*descr) = item.key;  // as written: no presence rule here
        what.apply(*descr, *this);
    }
    return descr;
}
