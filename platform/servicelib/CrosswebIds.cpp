#include "servicelib/CrosswebIds.h"

#include "baselib/Node.h"
#include "baselib/PointerMap.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace crossweb {
namespace {

struct Ids {
    PointerMap<unsigned> byNode;  // no allocation per id
    // The node asked for last and its id: an export asks for one node's id
    // several times in a row (its entity, its level, its attributes).
    const CNode* lastNode = nullptr;
    unsigned lastId = 0;
    // By number in a map, not a vector: a restored model's ids may be sparse
    // (the ids of nodes an export made and freed are never given again).
    // Made from byNode when asked after ids were given (an export gives
    // thousands and asks for nodes by id seldom, if ever).
    std::unordered_map<unsigned, CNode*> byId;
    bool byIdStale = false;
    // The ids in the order they were given or seeded. Ids given since the
    // last reset come in increasing order, so the list is the nodes sorted by
    // id and is made only when asked (IDs); a seeded list keeps the saved
    // order, and ids given after it are added as they come.
    LNodeIDPList list;
    bool listStale = true;
    unsigned last = 0;  // the highest id ever given, kept or forgotten
};

// Made on first use, so no load order matters.
Ids& TheIds() {
    static Ids* ids = new Ids;  // lives to the process end
    return *ids;
}

const std::unordered_map<unsigned, CNode*>& ById(Ids& ids) {
    if (ids.byIdStale) {
        ids.byId.clear();
        ids.byId.reserve(ids.byNode.Count());
        ids.byNode.ForEach([&](const void* node, unsigned id) {
            ids.byId.emplace(id, static_cast<CNode*>(const_cast<void*>(node)));
        });
        ids.byIdStale = false;
    }
    return ids.byId;
}

}  // namespace

unsigned CreateCWID(CNode* node) {
    if (!node) return 0;
    Ids& ids = TheIds();
    if (node == ids.lastNode) return ids.lastId;
    const std::size_t known = ids.byNode.Count();
    const unsigned id = ids.byNode.Insert(node, ids.last + 1);
    if (ids.byNode.Count() > known) {
        ++ids.last;
        ids.byIdStale = true;
        if (!ids.listStale) ids.list.AddToTail(node, ids.last);
    }
    ids.lastNode = node;
    ids.lastId = id;
    return id;
}

String GetCWID(CNode* node) {
    const unsigned* id = node ? TheIds().byNode.Find(node) : nullptr;
    return id ? CWIDToString(*id) : String();
}

void ResetCWIDs() {
    Ids& ids = TheIds();
    ids.lastNode = nullptr;
    ids.byNode.Clear();
    ids.byId.clear();
    ids.byIdStale = false;
    ids.list.Reset();
    ids.listStale = true;
    ids.last = 0;
}

void ForgetCWID(CNode* node) {
    Ids& ids = TheIds();
    if (node == ids.lastNode) ids.lastNode = nullptr;
    const unsigned* id = node ? ids.byNode.Find(node) : nullptr;
    if (!id) return;
    if (!ids.byIdStale) ids.byId.erase(*id);
    ids.byNode.Erase(node);
    ids.listStale = true;  // rebuilt when next asked for: forgetting many nodes stays linear
}

CNode* GetNodeByCWID(unsigned id) {
    const auto& byId = ById(TheIds());
    const auto at = byId.find(id);
    return at == byId.end() ? nullptr : at->second;
}

unsigned HighestCWID() { return TheIds().last; }

const LNodeIDPList& IDs() {
    Ids& ids = TheIds();
    if (ids.listStale) {
        std::vector<std::pair<unsigned, CNode*>> kept;
        kept.reserve(ids.byNode.Count());
        ids.byNode.ForEach([&](const void* node, unsigned id) {
            kept.emplace_back(id, static_cast<CNode*>(const_cast<void*>(node)));
        });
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
    ids.listStale = false;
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
        if (ids.byNode.Find(entry->node) || ids.byId.count(entry->id)) continue;  // the first entry wins
        ids.byNode.Insert(entry->node, entry->id);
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
