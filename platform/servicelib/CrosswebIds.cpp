#include "servicelib/CrosswebIds.h"

#include "baselib/Node.h"
#include "baselib/PointerMap.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace crossweb {
namespace {

// An export asks for a node's id about ten times for each id it makes, and a
// worker forgets every id before each source: the look-up is an
// open-addressing table, the ids a vector, and the list of ids is made only
// when asked for (once a model is saved), so neither a look-up nor a reset
// allocates or frees per id.
struct Ids {
    PointerMap<detail::IdEntry> byNode;
    // In the order given, the node null once forgotten. The ids rise unless a
    // seeded list did not: then `byId` orders them (ids given after a seed
    // are above every seeded one, so they join it at its end).
    std::vector<std::pair<unsigned, CNode*>> given;
    bool rising = true;
    std::vector<std::uint32_t> byId;  // indices into `given`
    bool forgot = false;              // the list is then in id order, else in the order given
    LNodeIDPList list;
    bool listStale = false;
    unsigned last = 0;  // the highest id ever given, kept or forgotten

    // Gives `node`, whose slot in byNode is `slot`, the id `id`.
    [[gnu::always_inline]] void Give(CNode* node, unsigned& slot, unsigned id) {
        slot = id;
        rising = rising && (given.empty() || given.back().first < id);
        given.emplace_back(id, node);
        if (!rising) byId.push_back(std::uint32_t(given.size() - 1));
        listStale = true;
    }

    // After a seed that did not rise.
    void OrderById() {
        byId.resize(given.size());
        for (std::uint32_t i = 0; i < byId.size(); ++i) byId[i] = i;
        std::sort(byId.begin(), byId.end(), [this](auto a, auto b) { return given[a].first < given[b].first; });
    }

    // The entry of `id`, found by halving.
    std::pair<unsigned, CNode*>* Entry(unsigned id) {
        if (rising) {
            auto at = std::lower_bound(given.begin(), given.end(), id,
                                       [](const auto& entry, unsigned wanted) { return entry.first < wanted; });
            return at != given.end() && at->first == id ? &*at : nullptr;
        }
        auto at = std::lower_bound(byId.begin(), byId.end(), id,
                                   [this](std::uint32_t index, unsigned wanted) { return given[index].first < wanted; });
        return at != byId.end() && given[*at].first == id ? &given[*at] : nullptr;
    }
};

// Made on first use, so no load order matters. The pointer is zero before
// any constructor runs; a look-up reads it inline, not through a call that
// tests a static's guard (an export asks some 3,000 times a program).
std::atomic<Ids*> madeIds{nullptr};

[[gnu::noinline]] Ids& MakeIds() {
    static Ids* ids = new Ids;  // lives to the process end
    madeIds.store(ids, std::memory_order_release);
    return *ids;
}

[[gnu::always_inline]] inline Ids& TheIds() {
    Ids* ids = madeIds.load(std::memory_order_acquire);
    return ids ? *ids : MakeIds();
}

void ForgetRecent(const CNode* node) {
    detail::RecentCWIDs& recent = detail::recentCWIDs;
    for (int i = 0; i < 2; ++i)
        if (!node || recent.node[i] == node) {
            recent.node[i] = nullptr;
            recent.id[i] = 0;
        }
}

}  // namespace

namespace detail {

RecentCWIDs recentCWIDs;

namespace {

// The node's entry, its id made when it has none; the node becomes the most
// recent one.
[[gnu::always_inline]] inline IdEntry& KnownEntry(CNode* node) {
    Ids& ids = TheIds();
    IdEntry* known = ids.byNode.Find(node);  // most calls find it
    if (!known || !known->id) {
        known = &ids.byNode.Insert(node, {});
        ids.Give(node, known->id, ++ids.last);
    }
    RecentCWIDs& recent = recentCWIDs;
    recent.node[1] = recent.node[0];
    recent.id[1] = recent.id[0];
    recent.node[0] = node;
    recent.id[0] = known->id;
    return *known;
}

}  // namespace

unsigned LookUpCWID(CNode* node) { return node ? KnownEntry(node).id : 0; }

IdEntry& EntryOfCWID(CNode* node) { return KnownEntry(node); }

const IdEntry* FindCWIDEntry(const CNode* node) { return TheIds().byNode.Find(node); }

}  // namespace detail

String GetCWID(CNode* node) {
    const detail::IdEntry* entry = TheIds().byNode.Find(node);
    return entry && entry->id ? CWIDToString(entry->id) : String();
}

void ResetCWIDs() {
    Ids& ids = TheIds();
    ForgetRecent(nullptr);
    ids.byNode.Clear();
    ids.given.clear();
    ids.rising = true;
    ids.byId.clear();
    ids.forgot = false;
    ids.list.Reset();
    ids.listStale = false;
    ids.last = 0;
}

void ForgetCWID(CNode* node) {
    Ids& ids = TheIds();
    if (node) ForgetRecent(node);
    detail::IdEntry* known = ids.byNode.Find(node);
    if (!known || !known->id) return;
    if (auto* entry = ids.Entry(known->id)) entry->second = nullptr;
    known->id = 0;
    ids.forgot = true;
    ids.listStale = true;
}

CNode* GetNodeByCWID(unsigned id) {
    const auto* entry = TheIds().Entry(id);
    return entry ? entry->second : nullptr;
}

unsigned HighestCWID() { return TheIds().last; }

namespace {

// The kept ids in the list's order: as given while every id is kept, by id
// once one is forgotten after a seed that did not rise. By index, so a visit
// that gives an id moves nothing under the loop.
template <class Visit>
void EachKept(const Ids& ids, Visit visit) {
    auto one = [&visit](const std::pair<unsigned, CNode*>& entry) {
        if (entry.second) visit(entry.second, entry.first);
    };
    if (ids.forgot && !ids.rising) {
        const std::size_t count = ids.byId.size();
        for (std::size_t i = 0; i < count; ++i) one(ids.given[ids.byId[i]]);
    } else {
        const std::size_t count = ids.given.size();
        for (std::size_t i = 0; i < count; ++i) one(ids.given[i]);
    }
}

}  // namespace

const LNodeIDPList& IDs() {
    Ids& ids = TheIds();
    if (ids.listStale) {
        ids.list.Reset();
        EachKept(ids, [&ids](CNode* node, unsigned id) { ids.list.AddToTail(node, id); });
        ids.listStale = false;
    }
    return ids.list;
}

int CountCWIDs() {
    int count = 0;
    EachKept(TheIds(), [&count](CNode*, unsigned) { ++count; });
    return count;
}

void ForEachCWID(const std::function<void(CNode*, unsigned)>& visit) { EachKept(TheIds(), visit); }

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
    std::unordered_set<unsigned> seeded;
    for (const LNodeIDPEntry* entry = saved.First(); entry; entry = entry->next) {
        if (!entry->node || entry->id == 0 || entry->id > bound) continue;
        if (ids.byNode.Find(entry->node) || !seeded.insert(entry->id).second) continue;  // the first entry wins
        ids.Give(entry->node, ids.byNode.Insert(entry->node, {}).id, entry->id);
        ids.last = std::max(ids.last, entry->id);
    }
    ids.last = std::max(ids.last, highest);
    if (!ids.rising) ids.OrderById();
}

String CWIDToString(unsigned id) {
    // Eight digits, the highest first, written straight as units: the
    // formatted print this replaces cost a thousand instructions an id.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t text[8];
    for (int at = 7; at >= 0; --at, id >>= 4) text[at] = kDigits[id & 0xF];
    return String(std::u16string_view(text, 8));
}

bool ParseCWID(const String& text, unsigned& id) {
    const std::string digits = text.ToConstChar();
    if (digits.empty() || digits.size() > 8) return false;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, id, 16);
    return error == std::errc() && stop == end;
}

}  // namespace crossweb
