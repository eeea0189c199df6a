// Copying attributes from one set into another: DEFAULT rules, factored
// attribute lists and inherited attributes all arrive this way.
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DeclarationMessages.h"

#include <array>

namespace {

constexpr int kConflictingAttribute = 5711;

using Slot = NodeRef CpliAttrBase::*;

// The son that travels with each attribute; attributes without one move as
// their bit and keyword only (EXTERNAL name, INITIAL TO, GENERIC, WHEN ...).
constexpr std::array<Slot, kAttrCount> ValueSlots() {
    std::array<Slot, kAttrCount> slots{};
    slots[aAREA] = &CpliAttrBase::AreaBound;
    slots[aBASED] = &CpliAttrBase::Based;
    slots[aBOUND] = &CpliAttrBase::CharacterBound;
    slots[aDATE] = &CpliAttrBase::Pattern;
    slots[aDEFINED] = &CpliAttrBase::Defined;
    slots[synm_dimension_attribute] = &CpliAttrBase::Dims;
    slots[aENTRY] = &CpliAttrBase::Params;
    slots[aFILE] = &CpliAttrBase::FileRef;
    slots[aHANDLE] = &CpliAttrBase::Handle;
    slots[aINITIAL] = &CpliAttrBase::Initial;
    slots[aINITIAL_CALL] = &CpliAttrBase::InitialCall;
    slots[aKEYLENGTH] = &CpliAttrBase::Keylength;
    slots[aKEYLOC] = &CpliAttrBase::Keyloc;
    slots[aLIKE] = &CpliAttrBase::Like;
    slots[aLINESIZE] = &CpliAttrBase::FileLinesize;
    slots[aNOMAP] = &CpliAttrBase::Nomap;
    slots[aNOMAPIN] = &CpliAttrBase::NomapIn;
    slots[aNOMAPOUT] = &CpliAttrBase::NomapOut;
    slots[aOFFSET] = &CpliAttrBase::OffsetArea;
    slots[aORDINAL] = &CpliAttrBase::Ordinal;
    slots[aPAGESIZE] = &CpliAttrBase::FilePagesize;
    slots[aPOSITION] = &CpliAttrBase::Position;
    slots[aRECSIZE] = &CpliAttrBase::Recsize;
    slots[aREGIONAL] = &CpliAttrBase::Regional;
    slots[aRETURNS] = &CpliAttrBase::Returns;
    slots[aTITLE] = &CpliAttrBase::FileTitle;
    slots[aTYPE] = &CpliAttrBase::TypeOf;
    slots[aVALUE] = &CpliAttrBase::Value;
    slots[aVALUE_OTHER] = &CpliAttrBase::Values;
    return slots;
}

constexpr std::array<Slot, kAttrCount> kValueSlots = ValueSlots();

// The value is shared: both sets refer to the same node afterwards.
void CopyValuePart(Attr a, CpliAttrBase& target, const CpliAttrBase& source) {
    if (const Slot slot = kValueSlots[a]) {
        (target.*slot).Set((source.*slot).Get());
        return;
    }
    switch (a) {
    case aORGANIZATION: target.organization = source.organization; break;
    case aPICTURE: target.picture = source.picture; break;
    case synm_precision_attribute: target.precision = source.precision; break;
    case synm_scale_attribute: target.scale = source.scale; break;
    default: break;
    }
}

}  // namespace

void PliAttr::MergeAttributes(const CpliAttrBase* source, const _int256_& mask, const Pos* pos,
                              bool force) {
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
        if (key.present) {
            // Kept for regeneration, but not written at this place.
            key.present = false;
            key.changed = true;
            PushItem(key, a);
        }
        if (AddAttribute(a, pos)) CopyValuePart(a, *this, *source);
    });
}
