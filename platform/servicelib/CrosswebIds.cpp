#include "servicelib/CrosswebIds.h"

#include <unordered_map>

namespace crossweb {
namespace {

struct Ids {
    std::unordered_map<const CNode*, unsigned> byNode;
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
    if (made) ++ids.last;
    return at->second;
}

String GetCWID(CNode* node) {
    const Ids& ids = TheIds();
    auto at = ids.byNode.find(node);
    return at == ids.byNode.end() ? String() : Whole(at->second);
}

CCrossweb Crossweb;

String CCrossweb::AddLazyCWID(const String&, const String&, const String&, const String& id, CNode* node) {
    if (!id.isEmpty() || !node) return id;
    return Whole(CreateCWID(node));
}

void ResetCWIDs() {
    Ids& ids = TheIds();
    ids.byNode.clear();
    ids.last = 0;
}

}  // namespace crossweb
