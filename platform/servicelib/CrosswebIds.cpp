#include "servicelib/CrosswebIds.h"

#include "baselib/Node.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace crossweb {
namespace {

struct Ids {
    std::unordered_map<const CNode*, unsigned> byNode;
    // The node asked for last and its id: an export asks for one node's id
    // several times in a row (its entity, its level, its attributes).
    const CNode* lastNode = nullptr;
    unsigned lastId = 0;
    // By number in a map, not a vector: a restored model's ids may be sparse
    // (the ids of nodes an export made and freed are never given again).
    std::unordered_map<unsigned, CNode*> byId;
    LNodeIDPList list;
    bool listStale = false;
    unsigned last = 0;  // the highest id ever given, kept or forgotten
};

// Made on first use, so no load order matters.
Ids& TheIds() {
    static Ids* ids = new Ids;  // lives to the process end
    return *ids;
}

}  // namespace

unsigned CreateCWID(CNode* node) {
    if (!node) return 0;
    Ids& ids = TheIds();
    if (node == ids.lastNode) return ids.lastId;
    auto [at, made] = ids.byNode.try_emplace(node, ids.last + 1);
    if (made) {
        ++ids.last;
        ids.byId.emplace(ids.last, node);
        ids.list.AddToTail(node, ids.last);
    }
    ids.lastNode = node;
    ids.lastId = at->second;
    return at->second;
}

String GetCWID(CNode* node) {
    const Ids& ids = TheIds();
    auto at = ids.byNode.find(node);
    return at == ids.byNode.end() ? String() : CWIDToString(at->second);
}

void ResetCWIDs() {
    Ids& ids = TheIds();
    ids.lastNode = nullptr;
    ids.byNode.clear();
    ids.byId.clear();
    ids.list.Reset();
    ids.listStale = false;
    ids.last = 0;
}

void ForgetCWID(CNode* node) {
    Ids& ids = TheIds();
    if (node == ids.lastNode) ids.lastNode = nullptr;
    const auto at = ids.byNode.find(node);
    if (at == ids.byNode.end()) return;
    ids.byId.erase(at->second);
    ids.byNode.erase(at);
    ids.listStale = true;  // rebuilt when next asked for: forgetting many nodes stays linear
}

CNode* GetNodeByCWID(unsigned id) {
    const Ids& ids = TheIds();
    const auto at = ids.byId.find(id);
    return at == ids.byId.end() ? nullptr : at->second;
}

unsigned HighestCWID() { return TheIds().last; }

const LNodeIDPList& IDs() {
    Ids& ids = TheIds();
    if (ids.listStale) {
        std::vector<std::pair<unsigned, CNode*>> kept(ids.byId.begin(), ids.byId.end());
        std::sort(kept.begin(), kept.end());
        ids.list.Reset();
        for (const auto& [id, node] : kept) ids.list.AddToTail(node, id);
        ids.listStale = false;
    }
    return ids.list;
}

void SeedCWIDs(const LNodeIDPList& saved) {
    ResetCWIDs();
    Ids& ids = TheIds();
    // An entry without a node is the highest id the model ever gave: no id
    // up to it is given again. A list saved without one bounds its ids by
    // its length, as ids were made 1, 2, ... then.
    unsigned highest = 0;
    unsigned entries = 0;
    for (const LNodeIDPEntry* entry = saved.First(); entry; entry = entry->next, ++entries)
        if (!entry->node) highest = std::max(highest, entry->id);
    const unsigned bound = std::max(highest, entries);
    for (const LNodeIDPEntry* entry = saved.First(); entry; entry = entry->next) {
        if (!entry->node || entry->id == 0 || entry->id > bound) continue;
        if (ids.byNode.count(entry->node) || ids.byId.count(entry->id)) continue;  // the first entry wins
        ids.byNode.emplace(entry->node, entry->id);
        ids.byId.emplace(entry->id, entry->node);
        ids.list.AddToTail(entry->node, entry->id);
        ids.last = std::max(ids.last, entry->id);
    }
    ids.last = std::max(ids.last, highest);
}

String CWIDToString(unsigned id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return String(text);
}

bool ParseCWID(const String& text, unsigned& id) {
    const std::string digits = text.ToConstChar();
    if (digits.empty() || digits.size() > 8) return false;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, id, 16);
    return error == std::errc() && stop == end;
}

}  // namespace crossweb
