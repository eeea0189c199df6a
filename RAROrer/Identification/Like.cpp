// LIKE expansion: a structure declared LIKE another receives deep copies of
// that structure's members, positioned at the LIKE reference.
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Process.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "baselib/NodeCopier.h"

namespace {

const char kLikePath[] = "RAROrer\\Identification\\Like";

// The structure the resolved LIKE expression names; null after its message.
CpliDeclare* LikeTarget(CpliExpr* like) {
    if (auto* of = NodeIf<CpliOf>(like)) return GetDeclareByNode(of->Field.Get(), true);
    if (auto* var = NodeIf<CpliVar>(like)) return var->GetDeclare();
    ErrorTable->Error(like, NodeIf<CpliRoughOf>(like) ? msgLikeNoStructure : msgCannotFindDeclaration);
    return nullptr;
}

}  // namespace

void ExpandLike(CpliStructureConstructor* constructor, NodeRef* element, const FileCoordinate& start,
                const FileCoordinate& end) {
    if (!constructor) {
        if (!DoDebug()) _Zv_ASSERT(kLikePath, 30);
        return;
    }
    // A LIKE of a name no block declares (the parse declares no variable
    // for it) is reported once; the name stays as written.
    if (auto* name = NodeIf<CpliIdentifier>(constructor->GetLike()); name && !IsKnownName(name)) {
        ErrorTable->Error(name, msgCannotFindDeclaration);
        return;
    }
    IdentificationList(&constructor->Like);
    CpliExpr* like = constructor->GetLike();
    if (!like) {
        if (!DoDebug()) _Zv_ASSERT(kLikePath, 36);
        return;
    }
    CpliDeclare* target = LikeTarget(like);
    if (!target) return;
    // A structure LIKE one that contains it would copy itself for ever. It
    // is left without members (a copy made by an enclosing LIKE may have
    // brought some), so that nothing below it is expanded again.
    for (CpliDeclare* d = NodeIf<CpliDeclare>(element ? element->Get() : nullptr); d; d = d->GetParent())
        if (d == target) {
            ErrorTable->Error(like, msgLikeContainsItself, target->Repr);
            ForgetStructureShapes();
            constructor->SetFields(new CSequence());
            return;
        }
    CpliConstructor* targetConstructor = target->GetTypeConstructor();
    if (auto* array = NodeIf<CpliArrayConstructor>(targetConstructor)) targetConstructor = array->GetItem();
    auto* structure = NodeIf<CpliStructureConstructor>(targetConstructor);
    if (!structure) {
        ErrorTable->Error(like, msgLikeNoStructure);
        return;
    }
    if (structure->Like.Get()) ErrorTable->Error(like, msgLikeOfLike);

    ForgetStructureShapes();
    NodeCopier copier;
    auto* copy = NodeIf<CSequence>(copier.Copy(structure->GetFields()));
    if (structure->GetFields() && !copy && !DoDebug()) _Zv_ASSERT(kLikePath, 58);
    constructor->SetFields(copy ? copy : new CSequence());
    for (CSeqIterator it(constructor->GetFields()); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) member->SetParent(element);
    SetLikeRanges(constructor, start, end);
}

void SetLikeRanges(CpliStructureConstructor* constructor, const FileCoordinate& start, const FileCoordinate& end) {
    if (!constructor) return;
    for (CSeqIterator it(constructor->GetFields()); it; ++it) {
        auto* member = NodeIf<CpliDeclare>(*it);
        if (!member) continue;
        member->SetNodeStart(start);
        member->SetNodeEnd(end);
        member->SetAttribute(11);
        SetLikeRanges(GetStructureConstructor(member), start, end);
    }
}
