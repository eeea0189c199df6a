/*
 * Finds which definitions of storage reach which uses, by byte range rather than by variable name,
 * within one unit's flow graph at a time. Construction turns marked references and INITIAL values
 * into sites, then groups sites with overlapping storage into slots; later calls solve one slot
 * each and append to relations_. The access marks, sizes and alias locations are read during
 * construction, so the analysis of the same program must be current then. Relations point into the
 * site vector, which therefore must not change once built, and the builder must outlive the calls
 * that compute slots.
 */
#include "PliFlow/ReachingDefinitions.h"

#include "PliFlow/ControlFlow.h"
#include "PliFlow/MemoryLayout.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace {

using Bits = std::vector<std::uint64_t>;

bool Test(const Bits& bits, std::size_t i) { return (bits[i / 64] >> (i % 64)) & 1U; }
void Set(Bits& bits, std::size_t i) { bits[i / 64] |= std::uint64_t(1) << (i % 64); }

// An INITIAL with an empty list counts as none, so callers can test the result alone.
CSequence* InitialOf(CpliConstructor* constructor) {
    CSequence* initial = constructor ? constructor->GetInitial() : nullptr;
    return initial && initial->First() ? initial : nullptr;
}

bool IsArray(const CpliDeclare* declaration) {
    return declaration && dynamic_cast<CpliArray*>(declaration->Type.Get());
}

// Whether a's place holds the whole of b's.
bool Covers(const DefUseSite& a, const DefUseSite& b) {
    // The ranges are half-open: 8 bytes at 100 cover 4 bytes at 104 (both end at 108) but not 8
    // bytes at 104. Equal ranges cover each other.
    return a.location <= b.location && b.location + b.size <= a.location + a.size;
}

// One unit's own graph over local vertex numbers.
struct UnitGraph {
    std::unordered_map<int, int> local;  // program vertex -> local number
    std::vector<std::vector<int>> predecessors;
    std::vector<std::vector<int>> successors;
};

}  // namespace

struct ProgDDG_IA::State {
    const ProgCFGBuilder& builder;
    const MemoryLayout& layout;
    std::vector<DefUseSite> sites;       // by vertex, in tree order within one
    std::vector<std::size_t> firstSite;  // per vertex, and one past the last
    // Runs parallel to sites, so whatever appends a site must append its vertex here too.
    std::vector<int> vertexOfSite;
    std::vector<std::vector<std::size_t>> slots;  // sites whose places overlap
    std::size_t nextSlot = 0;
    // Graphs are built on first request and kept, since many slots touch the same unit.
    std::unordered_map<const CNode*, UnitGraph> units;

    State(const ProgCFGBuilder& b, const MemoryLayout& l) : builder(b), layout(l) {}

    void CollectSites();
    void AddSite(CNode* statement, CNode* node, int vertex);
    void AddInitialSites(CpliDeclare* declaration, int vertex);
    void MakeSlots();
    const UnitGraph& Unit(const CNode* unit);
    void Relate(const std::vector<std::size_t>& slotSites, const CNode* unit, std::vector<DefUseRelation>& out);
};

void ProgDDG_IA::State::AddSite(CNode* statement, CNode* node, int vertex) {
    auto* reference = NodeIf<CpliVar>(node);
    CpliDeclare* declaration = reference ? reference->GetDeclare() : nullptr;
    if (!declaration || NodeIf<CpliControlDeclare>(declaration)) return;
    // A reference that is both read and written yields one site carrying both flags; an unmarked
    // one yields none.
    const bool written = isWriting(reference), read = isReading(reference);
    if (!written && !read) return;
    // Through a pointer with several targets (or one the model cannot
    // follow everywhere) the reference touches one of them: a site at each,
    // none of which hides another definition.
    const std::vector<long long> locations = layout.alias.GetVarLocations(reference, statement);
    // The loop below takes everything from the first positive location on, so entries that are not
    // positive must stand at the front. With {0, 120, 200} it makes sites at 120 and 200, both
    // marked as possible definitions; with {120} it makes one certain site.
    const auto named = std::find_if(locations.begin(), locations.end(), [](long long at) { return at > 0; });
    const bool onlyOne = named == locations.begin() && locations.size() == 1;
    // A size of 0 means no fixed size. One byte stands in for it, because an empty range would
    // overlap nothing and the reference would get no relations.
    const long long size = std::max<long long>(GetSize(declaration), 1);
    for (auto at = named; at != locations.end(); ++at) {
        sites.push_back({statement, reference, declaration, *at, size, written, read, !onlyOne});
        vertexOfSite.push_back(vertex);
    }
}

// A block's INITIAL values are assigned as the block is entered, wherever
// its DECLARE stands: a definition of each variable (and member) with an
// INITIAL, at the block's vertex. BASED and CONTROLLED storage takes its
// INITIAL at ALLOCATE, a parameter its value from the caller.
void ProgDDG_IA::State::AddInitialSites(CpliDeclare* declaration, int vertex) {
    auto* variable = NodeIf<CpliVarDeclare>(declaration);
    // Returning here also skips the members, so a structure that is BASED, CONTROLLED or a
    // parameter contributes no INITIAL sites at all.
    if (!variable || variable->parameter || variable->storage == CpliVarDeclare::sBASED ||
        variable->storage == CpliVarDeclare::sCONTROLLED)
        return;
    CpliConstructor* constructor = variable->GetTypeConstructor();
    // An array's INITIAL may stand on its elements' constructor.
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor); array && !InitialOf(array))
        constructor = array->GetItem();
    if (CSequence* initial = InitialOf(constructor))
        for (long long at : layout.alias.GetVarLocations(variable, nullptr))
            if (at > 0) {
                // The declaration serves as both statement and reference, as no assignment exists
                // in the tree. The site is a pure, certain definition and carries the INITIAL
                // list.
                sites.push_back({variable, variable, variable, at, std::max<long long>(GetSize(variable), 1), true,
                                 false, false, initial});
                vertexOfSite.push_back(vertex);
            }
    // For an array without its own INITIAL, the constructor is by now that of its elements, so the
    // members of an array of structures are visited as well.
    auto* structure = NodeIf<CpliStructureConstructor>(constructor);
    for (CSeqIterator member(structure ? structure->GetFields() : nullptr); member; ++member)
        AddInitialSites(NodeIf<CpliDeclare>(*member), vertex);
}

// The references of each vertex's statement, not those of the statements
// nested in it (they have vertices of their own); a block's vertex first
// defines its INITIAL values.
void ProgDDG_IA::State::CollectSites() {
    const std::vector<CFGNode>& nodes = builder.Nodes();
    firstSite.reserve(nodes.size() + 1);
    std::vector<CNode*> pending;
    for (int vertex = 0; vertex < int(nodes.size()); ++vertex) {
        // Recorded before the test for a missing statement, so that even a vertex without sites
        // has an entry and the next entry marks its end.
        firstSite.push_back(sites.size());
        CNode* statement = nodes[std::size_t(vertex)].statement;
        if (!statement) continue;
        if (auto* block = NodeIf<CpliBlock>(statement); block && !NodeIf<CpliPackage>(block))
            if (NodeRefPList* declarations = block->GetSubDeclarations())
                for (NodeRefPEntry* e = declarations->First(); e; e = e->Next())
                    AddInitialSites(NodeIf<CpliDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr), vertex);
        std::vector<CNode*> inOrder;
        pending.assign(1, statement);
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            // A nested node with its own vertex is cut off with its whole subtree, otherwise its
            // references would be counted at two vertices. The statement itself has a vertex too,
            // hence the first test.
            if (node != statement && builder.VertexOf(node) >= 0) continue;
            inOrder.push_back(node);
            const std::size_t mark = pending.size();
            for (NodeRef* son = node->FirstSon(); son; son = son->Next())
                if (CNode* target = son->Get()) pending.push_back(target);
            // The stack pops from the back, so sons a, b, c are stored as c, b, a to be visited in
            // source order.
            std::reverse(pending.begin() + std::ptrdiff_t(mark), pending.end());
        }
        for (CNode* node : inOrder) AddSite(statement, node, vertex);
    }
    firstSite.push_back(sites.size());
}

void ProgDDG_IA::State::MakeSlots() {
    std::vector<std::size_t> order(sites.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stability keeps sites at the same location in the order they were collected.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sites[a].location < sites[b].location; });
    long long end = 0;
    for (std::size_t i : order) {
        const DefUseSite& site = sites[i];
        // A slot is a chain of overlaps, so two of its sites need not overlap directly. Sites at
        // 100 and 104 of 8 bytes share a slot ending at 112; a site at 112 only touches it and
        // opens the next one.
        if (slots.empty() || site.location >= end) slots.emplace_back();
        slots.back().push_back(i);
        // The maximum matters when a short site lies inside a longer one: after 40 bytes at 100
        // and 4 bytes at 104, the slot still ends at 140.
        end = std::max(end, site.location + site.size);
    }
}

const UnitGraph& ProgDDG_IA::State::Unit(const CNode* unit) {
    auto [at, added] = units.try_emplace(unit);
    UnitGraph& graph = at->second;
    if (!added) return graph;
    const CFGraphType* own = builder.GetInProcCFGraph(unit);
    // The empty graph stays cached, and Relate then drops the unit's sites because none has a
    // local number.
    if (!own) return graph;
    // Numbers are dense and follow the vertex list: vertices 7, 12, 9 become 0, 1, 2. They index
    // the vectors below and those in Relate.
    for (int vertex : own->vertices) graph.local.emplace(vertex, int(graph.local.size()));
    graph.predecessors.resize(graph.local.size());
    graph.successors.resize(graph.local.size());
    for (const CFGArc& arc : own->arcs) {
        const auto from = graph.local.find(arc.source), to = graph.local.find(arc.target);
        // Arcs that leave or enter the unit are dropped, which confines the flow to it.
        if (from == graph.local.end() || to == graph.local.end()) continue;
        graph.successors[std::size_t(from->second)].push_back(to->second);
        graph.predecessors[std::size_t(to->second)].push_back(from->second);
    }
    return graph;
}

// Reaching definitions of one slot inside one unit: the definitions that
// enter each vertex, iterated to a fixed point over a work list.
void ProgDDG_IA::State::Relate(const std::vector<std::size_t>& slotSites, const CNode* unit,
                               std::vector<DefUseRelation>& out) {
    const UnitGraph& graph = Unit(unit);
    const std::size_t vertexCount = graph.successors.size();
    std::vector<std::size_t> definitions, uses;
    std::vector<int> at;  // local vertex of each definition
    for (std::size_t i : slotSites) {
        const auto local = graph.local.find(vertexOfSite[i]);
        if (local == graph.local.end()) continue;
        if (sites[i].isAssignment) {
            definitions.push_back(i);
            at.push_back(local->second);
        }
        if (sites[i].isUsage) uses.push_back(i);
    }
    if (definitions.empty() || uses.empty()) return;
    // One bit per definition, numbered by its position in definitions: 64 need one word, 65 need
    // two.
    const std::size_t words = (definitions.size() + 63) / 64;
    std::vector<Bits> gen(vertexCount, Bits(words)), kill(vertexCount, Bits(words));
    for (std::size_t d = 0; d < definitions.size(); ++d) {
        const DefUseSite& def = sites[definitions[d]];
        Set(gen[std::size_t(at[d])], d);
        // A definition that may go elsewhere, or one of an array, which may set a single element,
        // leaves earlier values possible and so removes none.
        if (def.mayDefine || IsArray(def.declaration)) continue;
        // Partial overlap does not kill: 8 bytes written at 100 remove a definition of 4 bytes at
        // 104, but not the other way round.
        for (std::size_t other = 0; other < definitions.size(); ++other)
            if (other != d && Covers(def, sites[definitions[other]])) Set(kill[std::size_t(at[d])], other);
    }
    std::vector<Bits> in(vertexCount, Bits(words)), outOf(vertexCount, Bits(words));
    std::deque<int> work;
    // Matches the initial work list, which holds every vertex once; the flag keeps a vertex from
    // being queued twice.
    std::vector<char> queued(vertexCount, 1);
    for (std::size_t v = 0; v < vertexCount; ++v) work.push_back(int(v));
    while (!work.empty()) {
        const auto v = std::size_t(work.front());
        work.pop_front();
        queued[v] = 0;
        Bits& entering = in[v];
        std::fill(entering.begin(), entering.end(), 0);
        for (int p : graph.predecessors[v])
            for (std::size_t w = 0; w < words; ++w) entering[w] |= outOf[std::size_t(p)][w];
        bool changed = false;
        for (std::size_t w = 0; w < words; ++w) {
            // What the vertex generates is added after the kill, so two definitions in one
            // statement that cover each other both leave it. The sets start empty and can only
            // grow, which ends the iteration.
            const std::uint64_t leaving = gen[v][w] | (entering[w] & ~kill[v][w]);
            changed |= leaving != outOf[v][w];
            outOf[v][w] = leaving;
        }
        if (!changed) continue;
        for (int s : graph.successors[v])
            if (!queued[std::size_t(s)]) {
                queued[std::size_t(s)] = 1;
                work.push_back(s);
            }
    }
    for (std::size_t u : uses) {
        const DefUseSite& use = sites[u];
        // Uses look at what enters the vertex, so in X = X + 1 the read sees the statement's own
        // write only if a loop brings it back. The lookup cannot fail, since uses without a local
        // vertex were skipped above.
        const Bits& entering = in[std::size_t(graph.local.at(vertexOfSite[u]))];
        for (std::size_t d = 0; d < definitions.size(); ++d) {
            if (!Test(entering, d)) continue;
            const DefUseSite& def = sites[definitions[d]];
            const long long first = std::max(def.location, use.location);
            const long long last = std::min(def.location + def.size, use.location + use.size);
            // Sharing a slot does not prove overlap, so the common bytes are checked: a definition
            // of 8 bytes at 100 and a use of 8 bytes at 104 share 4 bytes from 104.
            if (first < last) out.push_back({&def, &use, first, last - first});
        }
    }
}

ProgDDG_IA::ProgDDG_IA(const ProgCFGBuilder& builder, const MemoryLayout& layout)
    : state_(std::make_unique<State>(builder, layout)) {
    state_->CollectSites();
    state_->MakeSlots();
}

// Defined here because destroying the owned State needs its complete type.
ProgDDG_IA::~ProgDDG_IA() = default;

// Handles the next slot and returns true even if it yields no relation; false means that all slots
// are done, so a caller repeats until then.
bool ProgDDG_IA::ComputeSlotWise() {
    State& s = *state_;
    if (s.nextSlot >= s.slots.size()) return false;
    const std::vector<std::size_t>& slot = s.slots[s.nextSlot++];
    // The slot's sites by unit, units in order of first site.
    std::vector<std::pair<const CNode*, std::vector<std::size_t>>> units;
    std::unordered_map<const CNode*, std::size_t> unitAt;
    for (std::size_t i : slot) {
        const CNode* unit = s.builder.Nodes()[std::size_t(s.vertexOfSite[i])].unit;
        const auto [at, added] = unitAt.emplace(unit, units.size());
        if (added) units.emplace_back(unit, std::vector<std::size_t>{});
        units[at->second].second.push_back(i);
    }
    for (const auto& [unit, sites] : units) s.Relate(sites, unit, relations_);
    return true;
}

std::span<const DefUseSite> ProgDDG_IA::SitesAt(int vertex) const {
    const State& s = *state_;
    // The last entry of firstSite is an end mark, not a vertex: with 3 vertices it holds 4
    // entries, and vertex 3 gets an empty span.
    if (vertex < 0 || std::size_t(vertex) + 1 >= s.firstSite.size()) return {};
    return {s.sites.data() + s.firstSite[std::size_t(vertex)], s.sites.data() + s.firstSite[std::size_t(vertex) + 1]};
}
