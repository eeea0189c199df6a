// The structure member index: per block, from a member name to the
// level-one structures holding a member of that name at any depth, in the
// order they were met. Keyed by the name (compared upper-cased, a view of the
// member's own text, which lasts as long as the program) rather than by its
// hash bucket: a structure in the bucket without a member of that name can
// match nothing, so the candidates are the bucket's, less those, in the
// bucket's order, and a look-up scores only structures that can match.
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/NameIndex.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

namespace {

const char kStructureHashPath[] = "RAROrer\\Identification\\StructureHash";

// A block's names, each with its list of structures. The lists stay where
// they are as names are added (a look-up's answer stays valid).
struct BlockTable {
    NameIndex<std::size_t> byName;  // the name's list in `lists`
    std::deque<std::vector<CpliDeclare*>> lists;
};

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
    const auto [at, added] = table.byName.Emplace(member->Repr.view(), table.lists.size());
    if (added) table.lists.emplace_back();
    std::vector<CpliDeclare*>& entry = table.lists[*at];
    if (std::find(entry.begin(), entry.end(), outermost) == entry.end()) entry.push_back(outermost);
}

namespace {

const std::vector<CpliDeclare*>* LookupName(CpliBlock* block, std::u16string_view name) {
    auto table = Index().find(block);
    if (table == Index().end()) return nullptr;
    const std::size_t* at = table->second.byName.Find(name);
    return !at || table->second.lists[*at].empty() ? nullptr : &table->second.lists[*at];
}

}  // namespace

const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, const std::u16string& upperName) {
    return LookupName(block, upperName);
}

const std::vector<CpliDeclare*>* StructureHashLookup(CpliBlock* block, CNode* node) {
    String spare;
    const std::u16string_view name = NameViewByNode(node, true, spare);  // reports a node without a name
    return LookupName(block, name);
}

void ResetStructureIndex() { Index().clear(); }
