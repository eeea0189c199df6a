// Copying attributes from one set into another: DEFAULT rules, factored
// attribute lists and inherited attributes all arrive this way.
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DeclarationMessages.h"

#include <array>

namespace {

constexpr int kConflictingAttribute = 5711;

// A slot is read from the source and written into the target only when that
// changes it, so that an empty value makes no part of seldom-set slots.
struct Slot {
    const NodeRef& (*read)(const CpliAttrBase&) = nullptr;
    NodeRef& (*edit)(CpliAttrBase&) = nullptr;
};
template <auto Read, auto Edit = Read>
constexpr Slot SlotAt() {
    return {&FieldOf<const CpliAttrBase, Read>, &FieldOf<CpliAttrBase, Edit>};
}

// The son that travels with each attribute; attributes without one move as
// their bit and keyword only (EXTERNAL name, INITIAL TO, GENERIC, WHEN ...).
constexpr std::array<Slot, kAttrCount> ValueSlots() {
    std::array<Slot, kAttrCount> slots{};
    slots[aAREA] = SlotAt<&CpliAttrBase::ReadAreaBound, &CpliAttrBase::EditAreaBound>();
    slots[aBASED] = SlotAt<&CpliAttrBase::ReadBased, &CpliAttrBase::EditBased>();
    slots[aBOUND] = SlotAt<&CpliAttrBase::CharacterBound>();
    slots[aDATE] = SlotAt<&CpliAttrBase::ReadPattern, &CpliAttrBase::EditPattern>();
    slots[aDEFINED] = SlotAt<&CpliAttrBase::ReadDefined, &CpliAttrBase::EditDefined>();
    slots[synm_dimension_attribute] = SlotAt<&CpliAttrBase::Dims>();
    slots[aENTRY] = SlotAt<&CpliAttrBase::ReadParams, &CpliAttrBase::EditParams>();
    slots[aFILE] = SlotAt<&CpliAttrBase::ReadFileRef, &CpliAttrBase::EditFileRef>();
    slots[aHANDLE] = SlotAt<&CpliAttrBase::ReadHandle, &CpliAttrBase::EditHandle>();
    slots[aINITIAL] = SlotAt<&CpliAttrBase::Initial>();
    slots[aINITIAL_CALL] = SlotAt<&CpliAttrBase::ReadInitialCall, &CpliAttrBase::EditInitialCall>();
    slots[aKEYLENGTH] = SlotAt<&CpliAttrBase::ReadKeylength, &CpliAttrBase::EditKeylength>();
    slots[aKEYLOC] = SlotAt<&CpliAttrBase::ReadKeyloc, &CpliAttrBase::EditKeyloc>();
    slots[aLIKE] = SlotAt<&CpliAttrBase::ReadLike, &CpliAttrBase::EditLike>();
    slots[aLINESIZE] = SlotAt<&CpliAttrBase::ReadFileLinesize, &CpliAttrBase::EditFileLinesize>();
    slots[aNOMAP] = SlotAt<&CpliAttrBase::ReadNomap, &CpliAttrBase::EditNomap>();
    slots[aNOMAPIN] = SlotAt<&CpliAttrBase::ReadNomapIn, &CpliAttrBase::EditNomapIn>();
    slots[aNOMAPOUT] = SlotAt<&CpliAttrBase::ReadNomapOut, &CpliAttrBase::EditNomapOut>();
    slots[aOFFSET] = SlotAt<&CpliAttrBase::ReadOffsetArea, &CpliAttrBase::EditOffsetArea>();
    slots[aORDINAL] = SlotAt<&CpliAttrBase::ReadOrdinal, &CpliAttrBase::EditOrdinal>();
    slots[aPAGESIZE] = SlotAt<&CpliAttrBase::ReadFilePagesize, &CpliAttrBase::EditFilePagesize>();
    slots[aPOSITION] = SlotAt<&CpliAttrBase::ReadPosition, &CpliAttrBase::EditPosition>();
    slots[aRECSIZE] = SlotAt<&CpliAttrBase::ReadRecsize, &CpliAttrBase::EditRecsize>();
    slots[aREGIONAL] = SlotAt<&CpliAttrBase::ReadRegional, &CpliAttrBase::EditRegional>();
    slots[aRETURNS] = SlotAt<&CpliAttrBase::ReadReturns, &CpliAttrBase::EditReturns>();
    slots[aTITLE] = SlotAt<&CpliAttrBase::ReadFileTitle, &CpliAttrBase::EditFileTitle>();
    slots[aTYPE] = SlotAt<&CpliAttrBase::ReadTypeOf, &CpliAttrBase::EditTypeOf>();
    slots[aVALUE] = SlotAt<&CpliAttrBase::ReadValue, &CpliAttrBase::EditValue>();
    slots[aVALUE_OTHER] = SlotAt<&CpliAttrBase::ReadValues, &CpliAttrBase::EditValues>();
    return slots;
}

constexpr std::array<Slot, kAttrCount> kValueSlots = ValueSlots();

// The value is shared: both sets refer to the same node afterwards.
void CopyValuePart(Attr a, CpliAttrBase& target, const CpliAttrBase& source) {
    if (const Slot& slot = kValueSlots[a]; slot.read) {
        CNode* value = slot.read(source).Get();
        if (value || !slot.read(target).IsEmpty()) slot.edit(target).Set(value);
        return;
    }
    switch (a) {
    case aORGANIZATION: target.Setorganization(source.Getorganization()); break;
    case aPICTURE: target.Setpicture(source.Getpicture()); break;
    case synm_precision_attribute: target.precision = source.precision; break;
    case synm_scale_attribute: target.scale = source.scale; break;
    default: break;
    }
}

}  // namespace

void PliAttr::MergeAttributes(const CpliAttrBase* source, const _int256_& mask, const Pos* pos,
                              bool force, bool shared) {
    const _int256_ wanted = source->GetMask() & mask;
    if (wanted.IsNull()) return;
    wanted.ForEachMember([&](int n) {
        if (n >= kAttrCount) return;
        const Attr a = Attr(n);
        // Checked against the set as it grows: an attribute taken earlier in
        // this loop can exclude a later one.
        if (!force) {
            const _int256_ conflicts = Conflicts(a);
            if (!conflicts.IsNull()) {
                DeclarationError(pos, kConflictingAttribute, AttrRepr(a), AttrList(conflicts));
                return;
            }
        }
        KeyLex key = AttributeKeyLex(*source, _int256_::Bit(a));
        if (key.Present()) {
            // Kept for regeneration, but not written at this place.
            key.SetPresent(false);
            key.SetChanged(!shared);
            PushItem(key, a);
        }
        if (AddAttribute(a, pos)) CopyValuePart(a, *this, *source);
    });
}
