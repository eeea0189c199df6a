// The declaration steps run when the walk enters a block: level-one names
// declared twice, names declared BUILTIN that are no builtin, "*" extents on
// data whose storage cannot take them, GENERIC alternatives declared nowhere,
// the structure member index, and the LIKE structures expanded once the
// block's declarations are known.
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/NameIndex.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Process.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <vector>

namespace {

const char kFieldDeclarePath[] = "RAROrer\\Identification\\FieldDeclare";

constexpr std::size_t kMaxLikeExpansions = 4096;

// The block being entered: its level-one names (views of the declarations'
// texts, compared without case), the parameters of its entry points, and the
// declarations waiting for their LIKE expansion (their list references).
struct BlockDeclarations {
    NameIndex<bool> levelOne;
    NameIndex<bool> parameters;
    std::vector<NodeRef*> likes;
};

BlockDeclarations& Current() {
    static BlockDeclarations state;
    return state;
}

void CheckLevelOneName(CpliDeclare* declare) {
    if (declare->GetParent() || declare->Repr == String("*")) return;
    if (!Current().levelOne.Emplace(declare->Repr.view(), true).second)
        ErrorTable->Error(declare, msgDuplicateDeclaration, declare->Repr);
}

void CheckBuiltinName(CpliDeclare* declare) {
    if (declare->Implicit || !IsBuiltinDeclare(declare)) return;
    if (BuiltinFunctionId(declare->Repr) != CpliBuiltinCall::NOT_BUILTIN) return;
    switch (BuiltinSubroutineId(declare->Repr)) {
        case CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE:
            ErrorTable->Error(declare, msgNotBuiltin, declare->Repr);
            break;
        case CpliBuiltinSubroutine::PLITDLI:
        case CpliBuiltinSubroutine::ASMTDLI:
            ErrorTable->Error(declare, msgDliBuiltin);
            break;
        default:
            break;
    }
}

// The parameters of every entry point of a procedure block: an ENTRY
// statement may follow the declarations of its parameters, so the flag the
// parser sets on a declaration is not enough.
void CollectParameterNames(CpliBlock* block, NameIndex<bool>& names) {
    auto* procedure = NodeIf<CpliProcedure>(block);
    NodeRefPList* entries = procedure ? procedure->GetSubEntries() : nullptr;
    for (NodeRefPEntry* e = entries ? entries->First() : nullptr; e; e = e->Next()) {
        auto* declare = NodeIf<CpliControlDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        auto* entry = declare ? NodeIf<CpliEntry>(declare->GetImplementation()) : nullptr;
        for (CSeqIterator it(entry ? entry->GetParameters() : nullptr); it; ++it) {
            if (auto* name = NodeIf<CpliIdentifier>(*it)) names.Emplace(name->Repr.view(), true);
            else if (auto* var = NodeIf<CpliVar>(*it); var && var->GetDeclare())
                names.Emplace(var->GetDeclare()->Repr.view(), true);
        }
    }
}

// The first bound or length written "*" in the declaration or its members,
// with the declaration it belongs to. The descriptors of an entry value's
// parameters and RETURNS describe other storage and are not looked into.
struct StarExtent {
    CNode* at = nullptr;
    CpliDeclare* of = nullptr;
};

StarExtent FindStarExtent(CNode* node, CpliDeclare* of) {
    if (!node || NodeIf<CpliEntryConstructor>(node)) return {};
    if (auto* declare = NodeIf<CpliDeclare>(node)) of = declare;
    if (auto* bound = NodeIf<CpliBound>(node))
        if (auto* star = NodeIf<CpliAsterisk>(bound->GetBound())) return {star, of};
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (StarExtent found = FindStarExtent(son->Get(), of); found.at) return found;
    return {};
}

// Only a parameter (whose argument gives the extents) or CONTROLLED data
// (whose ALLOCATE gives them) may have "*" extents: any other storage is
// allocated with extents the declaration must give. One message for the
// level-one declaration, at its first "*".
void CheckStarExtents(CpliDeclare* declare) {
    auto* variable = NodeIf<CpliVarDeclare>(declare);
    if (!variable || declare->GetParent() || variable->parameter || variable->storage == CpliVarDeclare::sCONTROLLED)
        return;
    if (Current().parameters.Find(declare->Repr.view())) return;
    if (const StarExtent star = FindStarExtent(declare, declare); star.at)
        ErrorTable->Error(star.at, msgStarExtentNotAllowed, star.of->Repr);
}

// Each alternative of a GENERIC declaration names an entry the block sees: a
// call that chooses one declared nowhere would call nothing.
void CheckGenericAlternatives(CpliDeclare* declare) {
    auto* generic = NodeIf<CpliGenericConstructor>(declare->GetTypeConstructor());
    for (CSeqIterator it(generic ? generic->GetSubDeclares() : nullptr); it; ++it)
        if (auto* alternative = NodeIf<CpliDeclare>(*it); alternative && !FindDeclare(alternative->Repr))
            ErrorTable->Error(alternative, msgGenericAlternativeUndeclared, declare->Repr, alternative->Repr);
}

void DeclareMembers(CSequence* fields) {
    for (CSeqIterator it(fields); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) {
            StructureHashInsert(member, nullptr);
            FieldDeclare(it.Ref());
        }
}

}  // namespace

void FieldDeclareStart(CpliBlock* block) {
    // The sets' room stays for the next block unless a large block grew it.
    Current().levelOne.Clear();
    Current().parameters.Clear();
    Current().likes.clear();
    if (block) CollectParameterNames(block, Current().parameters);
}

void FieldDeclare(NodeRef* ref) {
    auto* declare = NodeIf<CpliDeclare>(ref ? ref->Get() : nullptr);
    if (!declare) {
        if (!DoDebug()) _Zv_ASSERT(kFieldDeclarePath, 40);
        return;
    }
    CheckLevelOneName(declare);
    CheckStarExtents(declare);
    CheckGenericAlternatives(declare);
    if (CpliStructureConstructor* structure = GetStructureConstructor(declare)) {
        if (structure->Like.Get()) Current().likes.push_back(ref);
        else DeclareMembers(structure->GetFields());
        return;
    }
    CheckBuiltinName(declare);
}

void FieldDeclareFinish() {
    // Expanding appends the LIKE members of the copies to the list. LIKE
    // chains through each other's members can grow the copies without end:
    // the expansions of one block are bounded.
    for (std::size_t i = 0; i < Current().likes.size(); ++i) {
        if (i == kMaxLikeExpansions) {
            ErrorTable->Error(Current().likes[i]->Get(), msgTooManyLikeExpansions, int(kMaxLikeExpansions));
            break;
        }
        NodeRef* element = Current().likes[i];
        auto* declare = NodeAs<CpliDeclare>(element->Get());
        CpliStructureConstructor* structure = GetStructureConstructor(declare);
        if (!structure || !structure->Like.Get()) {
            if (!DoDebug()) _Zv_ASSERT(kFieldDeclarePath, 90);
            continue;
        }
        const FileCoordinate start = structure->Like.Get()->NodeStart();
        ExpandLike(structure, element, start, FileCoordinate(start.File(), start.Line(), start.Column() - 1));
        if (!declare->GetParent()) declare->LevelValue = 1;
        DeclareMembers(structure->GetFields());
    }
}
