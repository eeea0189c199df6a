// The structure member index: per block, from a member name to the
// level-one structures holding a member of that name at any depth, in the
// order they were met. Keyed by the (upper-cased) name rather than by its
// hash bucket: a structure in the bucket without a member of that name can
// match nothing, so the candidates are the bucket's, less those, in the
// bucket's order, and a look-up scores only structures that can match.
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

const char kStructureHashPath[] = "RAROrer\\Identification\\StructureHash";

using BlockTable = std::unordered_map<std::u16string, std::vector<CpliDeclare*>>;

std::unordered_map<const CpliBlock*, BlockTable>& Index() {
    static std::unordered_map<const CpliBlock*, BlockTable> index;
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
    BlockTable& table = Index()[block];
    const std::u16string& key = LookupKey(GetNameByNode(member, true));
    auto found = table.find(key);
    if (found == table.end()) found = table.emplace(key, std::vector<CpliDeclare*>()).first;
    std::vector<CpliDeclare*>& entry = found->second;
    if (std::find(entry.begin(), entry.end(), outermost) == entry.end()) entry.push_back(outermost);
}

const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, const std::u16string& upperName) {
    auto table = Index().find(block);
    if (table == Index().end()) return nullptr;
    auto entry = table->second.find(upperName);
    return entry == table->second.end() || entry->second.empty() ? nullptr : &entry->second;
}

const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, CNode* node) {
    return StructureHashLookup(block, LookupKey(GetNameByNode(node, true)));
}

void ResetStructureIndex() { Index().clear(); }
