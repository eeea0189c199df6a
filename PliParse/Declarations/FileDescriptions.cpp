// The file description of a file constant or an OPEN statement, built from the
// written keywords so that every field carries the token that set it.
#include "PliParse/Declarations/AttributeSets.h"

#include <array>

namespace {

using Descr = CpliFileDescr;
using Apply = void (*)(Descr&, const PliAttr&);

template <auto Field, auto Value>
void SetValue(Descr& d, const PliAttr&) {
    d.*Field = Value;
}

template <NodeRef Descr::*Son, NodeRef CpliAttrBase::*Source>
void ShareSon(Descr& d, const PliAttr& set) {
    (d.*Son).Set((set.*Source).Get());
}

// The set counts from CONSECUTIVE = 0, the description from NONE = 0; an
// out-of-range set value leaves the field alone.
void SetOrganization(Descr& d, const PliAttr& set) {
    const int value = set.organization;
    if (value >= 0 && value <= 2) d.organization = Descr::Organization(value + 1);
}

struct FileItem {
    KeyLex Descr::*key = nullptr;
    Apply apply = nullptr;
};

constexpr std::array<FileItem, kAttrCount> FileItems() {
    std::array<FileItem, kAttrCount> items{};
    items[aSTREAM] = {&Descr::KeyUsage, &SetValue<&Descr::usage, Descr::uSTREAM>};
    items[aRECORD] = {&Descr::KeyUsage, &SetValue<&Descr::usage, Descr::uRECORD>};
    items[aINPUT] = {&Descr::KeyFunction, &SetValue<&Descr::function, Descr::fINPUT>};
    items[aOUTPUT] = {&Descr::KeyFunction, &SetValue<&Descr::function, Descr::fOUTPUT>};
    items[aUPDATE] = {&Descr::KeyFunction, &SetValue<&Descr::function, Descr::fUPDATE>};
    items[aSEQUENTIAL] = {&Descr::KeyAccess, &SetValue<&Descr::access, Descr::aSEQUENTIAL>};
    items[aDIRECT] = {&Descr::KeyAccess, &SetValue<&Descr::access, Descr::aDIRECT>};
    items[aTRANSIENT] = {&Descr::KeyAccess, &SetValue<&Descr::access, Descr::aTRANSIENT>};
    items[aBUFFERED] = {&Descr::KeyBuffering, &SetValue<&Descr::buffering, Descr::bBUFFERED>};
    items[aUNBUFFERED] = {&Descr::KeyBuffering, &SetValue<&Descr::buffering, Descr::bUNBUFFERED>};
    items[aEXCLUSIVE] = {&Descr::KeyExclusive, &SetValue<&Descr::exclusive, true>};
    items[aKEYED] = {&Descr::KeyKeyed, &SetValue<&Descr::keyed, true>};
    items[aPRINT] = {&Descr::KeyPrint, &SetValue<&Descr::print, true>};
    items[aBACKWARDS] = {&Descr::KeyBackwards, &SetValue<&Descr::backwards, true>};
    items[aORGANIZATION] = {&Descr::KeyOrganization, &SetOrganization};
    items[aKEYLENGTH] = {&Descr::KeyKeylength, &ShareSon<&Descr::keylength, &CpliAttrBase::Keylength>};
    items[aKEYLOC] = {&Descr::KeyKeyloc, &ShareSon<&Descr::keyloc, &CpliAttrBase::Keyloc>};
    items[aRECSIZE] = {&Descr::KeyRecsize, &ShareSon<&Descr::recsize, &CpliAttrBase::Recsize>};
    items[aREGIONAL] = {&Descr::KeyRegional, &ShareSon<&Descr::regional, &CpliAttrBase::Regional>};
    items[aBKWD] = {&Descr::KeyBkwd, &SetValue<&Descr::bkwd, true>};
    items[aCONSECUTIVE] = {&Descr::KeyConsecutive, &SetValue<&Descr::consecutive, true>};
    items[aCTLASA] = {&Descr::KeyCtlasa, &SetValue<&Descr::ctlasa, true>};
    items[aGENKEY] = {&Descr::KeyGenkey, &SetValue<&Descr::genkey, true>};
    items[aGRAPHIC_ENV] = {&Descr::KeyGraphic, &SetValue<&Descr::graphic, true>};
    items[aSCALARVARYING] = {&Descr::KeyScalarvarying, &SetValue<&Descr::scalarvarying, true>};
    items[aVSAM] = {&Descr::KeyVsam, &SetValue<&Descr::vsam, true>};
    return items;
}

constexpr std::array<FileItem, kAttrCount> kFileItems = FileItems();

}  // namespace

CpliFileDescr* PliAttr::MakeFileDescr() const {
    auto* descr = new CpliFileDescr();
    // Source order: when two items set one field, the later one decides, and
    // an item merged in at the front yields to the declaration's own.
    for (const AttrItem& item : GetItems()) {
        if (item.attr < 0 || item.attr >= kAttrCount) continue;
        const FileItem& what = kFileItems[item.attr];
        if (!what.apply) continue;
        descr->*what.key = item.key;  // as written: no presence rule here
        what.apply(*descr, *this);
    }
    return descr;
}
