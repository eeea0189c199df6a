// The structure member index: per block, from a member name's hash to the
// level-one structures holding a member of that hash at any depth.
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace {

const char kStructureHashPath[] = "RAROrer\\Identification\\StructureHash";

using BlockTable = std::array<std::vector<CpliDeclare*>, 256>;

std::unordered_map<const CpliBlock*, std::unique_ptr<BlockTable>>& Index() {
    static std::unordered_map<const CpliBlock*, std::unique_ptr<BlockTable>> index;
    return index;
}

}  // namespace

int NameHash(const String& name) {
    unsigned sum = 0;
    for (char16_t c : name.view()) sum += ToUpper(c);
    return int(sum % 256);
}

int NameHash(CNode* declare) { return NameHash(GetNameByNode(declare, true)); }

CpliDeclare* OutermostDeclare(CpliDeclare* member) {
    if (!member || !member->GetParent()) {
        if (!DoDebug()) _Zv_ASSERT(kStructureHashPath, 40);
        return nullptr;
    }
    while (member->GetParent()) member = member->GetParent();
    return member;
}

void StructureHashInsert(CpliDeclare* member, CpliBlock* block) {
    if (!block) block = GetCurrentBlock();
    CpliDeclare* outermost = OutermostDeclare(member);
    if (!outermost) return;
    std::unique_ptr<BlockTable>& table = Index()[block];
    if (!table) table = std::make_unique<BlockTable>();
    std::vector<CpliDeclare*>& entry = (*table)[NameHash(member)];
    if (std::find(entry.begin(), entry.end(), outermost) == entry.end()) entry.push_back(outermost);
}

const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, CNode* node) {
    auto it = Index().find(block);
    if (it == Index().end()) return nullptr;
    const std::vector<CpliDeclare*>& entry = (*it->second)[NameHash(GetNameByNode(node, true))];
    return entry.empty() ? nullptr : &entry;
}

void ResetStructureIndex() { Index().clear(); }
