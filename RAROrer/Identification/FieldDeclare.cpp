// The declaration steps run when the walk enters a block: level-one names
// declared twice, names declared BUILTIN that are no builtin, the structure
// member index, and the LIKE structures expanded once the block's
// declarations are known.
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
// texts, compared without case), and the declarations waiting for their LIKE expansion
// (their list references).
struct BlockDeclarations {
    NameIndex<bool> levelOne;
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

void DeclareMembers(CSequence* fields) {
    for (CSeqIterator it(fields); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) {
            StructureHashInsert(member, nullptr);
            FieldDeclare(it.Ref());
        }
}

}  // namespace

void FieldDeclareStart() {
    // The set's room stays for the next block unless a large block grew it.
    Current().levelOne.Clear();
    Current().likes.clear();
}

void FieldDeclare(NodeRef* ref) {
    auto* declare = NodeIf<CpliDeclare>(ref ? ref->Get() : nullptr);
    if (!declare) {
        if (!DoDebug()) _Zv_ASSERT(kFieldDeclarePath, 40);
        return;
    }
    CheckLevelOneName(declare);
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
