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
    std::vector<CNode*> byId{nullptr};  // id 0 names no node
    LNodeIDPList list;
    bool listStale = false;
    unsigned last = 0;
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
    auto [at, made] = ids.byNode.try_emplace(node, ids.last + 1);
    if (made) {
        ++ids.last;
        ids.byId.push_back(node);
        ids.list.AddToTail(node, ids.last);
    }
    return at->second;
}

String GetCWID(CNode* node) {
    const Ids& ids = TheIds();
    auto at = ids.byNode.find(node);
    return at == ids.byNode.end() ? String() : CWIDToString(at->second);
}

void ResetCWIDs() {
    Ids& ids = TheIds();
    ids.byNode.clear();
    ids.byId.assign(1, nullptr);
    ids.list.Reset();
    ids.listStale = false;
    ids.last = 0;
}

void ForgetCWID(CNode* node) {
    Ids& ids = TheIds();
    const auto at = ids.byNode.find(node);
    if (at == ids.byNode.end()) return;
    ids.byId[at->second] = nullptr;
    ids.byNode.erase(at);
    ids.listStale = true;  // rebuilt when next asked for: forgetting many nodes stays linear
}

CNode* GetNodeByCWID(unsigned id) {
    const Ids& ids = TheIds();
    return id < ids.byId.size() ? ids.byId[id] : nullptr;
}

const LNodeIDPList& IDs() {
    Ids& ids = TheIds();
    if (ids.listStale) {
        ids.list.Reset();
        for (unsigned id = 1; id < ids.byId.size(); ++id)
            if (ids.byId[id]) ids.list.AddToTail(ids.byId[id], id);
        ids.listStale = false;
    }
    return ids.list;
}

void SeedCWIDs(const LNodeIDPList& saved) {
    ResetCWIDs();
    Ids& ids = TheIds();
    std::vector<LNodeIDPEntry*> entries;
    for (LNodeIDPEntry* entry = saved.First(); entry; entry = entry->next) entries.push_back(entry);
    for (const LNodeIDPEntry* entry : entries) {
        // Ids are made 1, 2, ... so a saved list never holds one above its length.
        if (!entry->node || entry->id == 0 || entry->id > entries.size() || ids.byNode.count(entry->node)) continue;
        if (entry->id < ids.byId.size() && ids.byId[entry->id]) continue;
        if (entry->id >= ids.byId.size()) ids.byId.resize(std::size_t(entry->id) + 1, nullptr);
        ids.byNode.emplace(entry->node, entry->id);
        ids.byId[entry->id] = entry->node;
        ids.list.AddToTail(entry->node, entry->id);
        ids.last = std::max(ids.last, entry->id);
    }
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
