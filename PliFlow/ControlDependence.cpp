/*
 * Turns control-flow graphs into control dependences: which vertices run only because a branch
 * took a certain arc. For a single graph, post-dominators are computed first, and each branch arc
 * is then followed up the post-dominator tree. For a program, Calculate does this unit by unit in
 * local vertex numbers and appends the results, in program numbers, to one table. It also notes
 * which vertices have a dependence and who post-dominates whom, since the interprocedural step
 * needs both. That step spreads the arcs deciding each call over the callees with a work list,
 * then writes them out for the callees' ungoverned statements. A shared limit bounds it all.
 */
#include "PliFlow/ControlDependence.h"

#include "PliFlow/ControlFlow.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace {

// Vertex numbers start at 0, so -1 cannot be mistaken for a computed post-dominator.
constexpr int kUnset = -1;

// The post-order of the reversed graph from the virtual exit: its sons are
// the vertices without successors, then, for what those leave unreached,
// each unreached vertex in turn (the first vertex of an endless loop).
// `roots` receives the exit's sons.
std::vector<int> ReversePostOrder(const std::vector<std::vector<int>>& predecessors,
                                  const std::vector<std::vector<int>>& successors, std::vector<int>& roots) {
    const int count = int(successors.size());
    std::vector<char> seen(std::size_t(count), 0);
    std::vector<int> order;
    order.reserve(std::size_t(count) + 1);
    std::vector<std::pair<int, std::size_t>> stack;  // vertex, next predecessor to visit
    // Visits everything that can reach `root` against the direction of the arcs. A vertex is
    // marked when pushed, not when popped, so it is on the stack at most once.
    auto walkFrom = [&](int root) {
        seen[std::size_t(root)] = 1;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto& [vertex, next] = stack.back();
            const std::vector<int>& sons = predecessors[std::size_t(vertex)];
            if (next < sons.size()) {
                // The position advances before the push, because emplace_back may reallocate the
                // stack and leave `vertex` and `next` dangling; the loop then fetches the top
                // anew.
                const int son = sons[next++];
                if (!seen[std::size_t(son)]) {
                    seen[std::size_t(son)] = 1;
                    stack.emplace_back(son, 0);
                }
                continue;
            }
            order.push_back(vertex);
            stack.pop_back();
        }
    };
    for (int v = 0; v < count; ++v)
        if (successors[std::size_t(v)].empty()) roots.push_back(v);
    for (int root : roots) walkFrom(root);
    // Vertices that no real exit led back to are tried in ascending order. In a loop 3 -> 4 -> 3
    // only 3 becomes a root, since walking its predecessors marks 4 before its turn comes.
    for (int v = 0; v < count; ++v) {
        if (seen[std::size_t(v)]) continue;
        roots.push_back(v);
        walkFrom(v);
    }
    order.push_back(count);  // the exit, last in post-order
    return {order.rbegin(), order.rend()};
}

}  // namespace

// Finds the dominators of the reversed graph by repeated passes. While it works, the exit has a
// slot of its own, number `count`, and is its own parent. For 0 -> {1, 2}, 1 -> 3, 2 -> 3 the
// result is {3, 3, 3, 4} with exit 4.
PostDominators ComputePostDominators(const std::vector<std::vector<int>>& successors) {
    const int count = int(successors.size());
    const int exit = count;
    std::vector<std::vector<int>> predecessors(static_cast<std::size_t>(count));
    for (int v = 0; v < count; ++v)
        for (int s : successors[std::size_t(v)]) predecessors[std::size_t(s)].push_back(v);
    std::vector<int> roots;
    const std::vector<int> order = ReversePostOrder(predecessors, successors, roots);
    std::vector<char> isRoot(std::size_t(count), 0);
    for (int root : roots) isRoot[std::size_t(root)] = 1;

    std::vector<int> rank(std::size_t(count) + 1);  // position in post-order: the exit highest
    // With the order {3, 1, 0, 2} the ranks are 3 for the exit 3, then 2, 1 and 0 for vertices 1,
    // 0 and 2.
    for (std::size_t i = 0; i < order.size(); ++i) rank[std::size_t(order[i])] = int(order.size() - 1 - i);
    std::vector<int> immediate(std::size_t(count) + 1, kUnset);
    immediate[std::size_t(exit)] = exit;
    // Finds the nearest common ancestor of two vertices in the tree built so far. A parent ranks
    // higher than its son, so the lower-ranked side climbs until both meet, at the exit at the
    // latest. Both arguments must already have a parent, or the climb would index with kUnset.
    auto intersect = [&](int a, int b) {
        while (a != b) {
            while (rank[std::size_t(a)] < rank[std::size_t(b)]) a = immediate[std::size_t(a)];
            while (rank[std::size_t(b)] < rank[std::size_t(a)]) b = immediate[std::size_t(b)];
        }
        return a;
    };
    // One pass may not do for a graph with loops: a vertex can have a successor that comes later
    // in the order, whose parent then changes. The passes end when nothing moved.
    for (bool changed = true; changed;) {
        changed = false;
        for (int vertex : order) {
            if (vertex == exit) continue;
            // A root starts from the exit, and intersecting with the exit gives the exit, so it
            // stays directly below it even when it has successors, as the root of an endless loop
            // does.
            int chosen = isRoot[std::size_t(vertex)] ? exit : kUnset;
            for (int s : successors[std::size_t(vertex)]) {
                // Not computed yet in this first pass. The successor from which the walk found
                // this vertex comes earlier in the order, so a vertex that is no root still gets a
                // candidate.
                if (immediate[std::size_t(s)] == kUnset) continue;
                chosen = chosen == kUnset ? s : intersect(s, chosen);
            }
            if (chosen != immediate[std::size_t(vertex)]) {
                immediate[std::size_t(vertex)] = chosen;
                changed = true;
            }
        }
    }
    // Drops the exit's own slot, so the result has one entry per vertex and must not be indexed
    // with `exit`.
    immediate.pop_back();
    return {std::move(immediate), exit};
}

namespace {

// Takes the post-dominators ready-made because Calculate needs them for more than this. For 0 ->
// {1, 2}, 1 -> 3, 2 -> 3, vertex 0 has stop 3, which yields {1, 0, 0} and {2, 0, 1}; vertex 3 runs
// either way and gets none.
bool DependencesFromPostDominators(const std::vector<std::vector<int>>& successors, const PostDominators& post,
                                   long limit, std::vector<ControlDependence>& found) {
    for (int branch = 0; branch < int(successors.size()); ++branch) {
        const std::vector<int>& arcs = successors[std::size_t(branch)];
        if (arcs.size() < 2) continue;  // the one successor post-dominates its source
        const int stop = post.immediate[std::size_t(branch)];
        for (int arc = 0; arc < int(arcs.size()); ++arc) {
            // Otherwise the walk would begin at the branch and record it as its own dependent. A
            // longer loop does record that: with 0 -> {1, 2} and 1 -> 0, the arc to 1 gives 1 and
            // then 0 itself.
            if (arcs[std::size_t(arc)] == branch) continue;
            for (int v = arcs[std::size_t(arc)]; v != stop && v != post.exit; v = post.immediate[std::size_t(v)]) {
                // Tested before the push, so exactly `limit` entries still count as complete;
                // false means that one more was due.
                if (long(found.size()) >= limit) return false;
                found.push_back({v, branch, arc});
            }
        }
    }
    return true;
}

}  // namespace

// Entries already in `found` are kept and count towards `limit`.
bool ComputeControlDependences(const std::vector<std::vector<int>>& successors, long limit,
                               std::vector<ControlDependence>& found) {
    return DependencesFromPostDominators(successors, ComputePostDominators(successors), limit, found);
}

namespace {

// A call: a program arc from one unit into another unit's entry (its
// procedure vertex or a secondary ENTRY statement). The callee's END arcs
// back and GOTOs out of a procedure are no calls.
struct Call {
    int site;    // vertex
    int callee;  // unit number
    bool operator<(const Call& other) const { return site < other.site || (site == other.site && callee < other.callee); }
};

bool IsEntryStatement(CNode* statement) { return NodeIf<CpliEntry>(statement) != nullptr; }

// Packs an arc into one integer for the hash sets, the branch in the high half: branch 2 and
// target 5 give 2 * 2^32 + 5. The inner cast keeps a negative target from spreading its sign into
// the branch half. Sorted keys run by branch, then target.
std::uint64_t ArcKey(int branch, int target) { return (std::uint64_t(std::uint32_t(branch)) << 32) | std::uint32_t(target); }
int BranchOf(std::uint64_t key) { return int(key >> 32); }
int TargetOf(std::uint64_t key) { return int(std::uint32_t(key)); }

// The calls between the units of the program graph, each once, by site.
class UnitCalls {
public:
    explicit UnitCalls(const ProgCFGBuilder& builder) {
        // A unit's number is its position in Units(); the vectors indexed by unit below rely on
        // that.
        for (CNode* unit : builder.Units()) unitNumber_.emplace(unit, int(unitNumber_.size()));
        const std::vector<CFGNode>& nodes = builder.Nodes();
        for (const CFGArc& arc : builder.Arcs()) {
            const CFGNode& source = nodes[std::size_t(arc.source)];
            const CFGNode& target = nodes[std::size_t(arc.target)];
            const bool entry = target.statement && (target.statement == target.unit || IsEntryStatement(target.statement));
            // Flow that merely runs into an ENTRY statement of its own unit is no call. Arcs of a
            // procedure that calls itself stay within the unit too and are left out.
            if (source.unit == target.unit || !entry) continue;
            if (const int callee = UnitNumber(target.unit); callee >= 0) calls_.push_back({arc.source, callee});
        }
        std::sort(calls_.begin(), calls_.end());
        // A site that may enter a callee both at its procedure vertex and at an ENTRY has two arcs
        // but makes one call.
        calls_.erase(std::unique(calls_.begin(), calls_.end(),
                                 [](const Call& a, const Call& b) { return a.site == b.site && a.callee == b.callee; }),
                     calls_.end());
    }

    int UnitNumber(const CNode* unit) const {
        const auto found = unitNumber_.find(unit);
        return found == unitNumber_.end() ? -1 : found->second;
    }
    const std::vector<Call>& All() const { return calls_; }
    // The range of calls made at a vertex, empty for one that calls nothing. The comparison looks
    // at the site alone, so the -1 is never read; it needs calls_ sorted by site.
    auto At(int site) const {
        return std::equal_range(calls_.begin(), calls_.end(), Call{site, -1},
                                [](const Call& a, const Call& b) { return a.site < b.site; });
    }

private:
    std::unordered_map<const CNode*, int> unitNumber_;
    std::vector<Call> calls_;
};

// The units that run after a branch whichever arc it takes: those called on
// its post-dominator chain, and what they call whenever they run. Such a
// unit does not inherit the branch's arcs (it runs anyway). Computed once
// per branch; the steps count towards `held`.
class SureAfterBranch {
public:
    SureAfterBranch(const UnitCalls& calls, const std::vector<int>& postDominator,
                    const std::vector<std::vector<int>>& passesTo, long& held)
        : calls_(calls), postDominator_(postDominator), passesTo_(passesTo), held_(held),
          marked_(passesTo.size(), 0) {}

    // The first question about a branch collects its units, and later ones only search the stored
    // list, which Collect leaves sorted.
    bool RunsAnyway(int branch, int unit) {
        auto [at, added] = sure_.try_emplace(branch);
        if (added) Collect(branch, at->second);
        return std::binary_search(at->second.begin(), at->second.end(), unit);
    }

private:
    void Collect(int branch, std::vector<int>& sure) {
        auto mark = [&](int called) {
            if (marked_[std::size_t(called)]) return;
            marked_[std::size_t(called)] = 1;
            sure.push_back(called);
        };
        // Starts above the branch, so calls made by the branch vertex itself are not counted, and
        // ends at the -1 that stands for the exit.
        for (int v = postDominator_[std::size_t(branch)]; v >= 0; v = postDominator_[std::size_t(v)]) {
            ++held_;
            const auto [from, to] = calls_.At(v);
            for (auto call = from; call != to; ++call) mark(call->callee);
        }
        // Goes by index because `mark` appends to `sure` during the loop; the list is its own
        // queue, so callees of callees are followed too, and the marks end it on recursion.
        for (std::size_t i = 0; i < sure.size(); ++i)
            for (int next : passesTo_[std::size_t(sure[i])]) mark(next);
        // Clears just the marks that were set, so the next branch starts fresh without a sweep
        // over all units.
        for (int called : sure) marked_[std::size_t(called)] = 0;
        std::sort(sure.begin(), sure.end());
        held_ += long(sure.size());
    }

    const UnitCalls& calls_;
    const std::vector<int>& postDominator_;
    const std::vector<std::vector<int>>& passesTo_;
    // The caller's counter, not a copy: AddInterprocedural sees these steps in its limit test.
    long& held_;
    std::vector<char> marked_;
    std::unordered_map<int, std::vector<int>> sure_;  // by branch, ascending
};

// A call that runs whenever its unit runs passes on what its unit's entry
// depends on: for each unit, the units it so calls.
std::vector<std::vector<int>> UngovernedCallees(const ProgCFGBuilder& builder, const UnitCalls& calls,
                                                const std::vector<char>& governed) {
    // A callee called from two such sites is listed twice; the users of the lists ignore repeats.
    std::vector<std::vector<int>> passesTo(builder.Units().size());
    for (const Call& call : calls.All())
        if (!governed[std::size_t(call.site)])
            if (const int caller = calls.UnitNumber(builder.Nodes()[std::size_t(call.site)].unit); caller >= 0)
                passesTo[std::size_t(caller)].push_back(call.callee);
    return passesTo;
}

}  // namespace

ProgControlDepInfo::ProgControlDepInfo(const ProgCFGBuilder& builder) : builder_(builder) {}
ProgControlDepInfo::~ProgControlDepInfo() = default;

std::span<const ProgControlDep> ProgControlDepInfo::OfUnit(const CNode* unit) const {
    const auto found = unitRanges_.find(unit);
    if (found == unitRanges_.end()) return {};
    // A view into all_, which the next Calculate invalidates.
    return std::span<const ProgControlDep>(all_).subspan(found->second.first, found->second.second);
}

std::span<const ProgControlDep> ProgControlDepInfo::Interprocedural() const {
    return std::span<const ProgControlDep>(all_).subspan(firstInterprocedural_);
}

bool ProgControlDepInfo::Calculate(long limit) {
    all_.clear();
    unitRanges_.clear();
    const std::vector<CFGNode>& nodes = builder_.Nodes();
    const std::vector<CNode*>& units = builder_.Units();
    std::vector<char> governed(nodes.size(), 0);  // has a dependence in its own unit
    std::vector<int> postDominator(nodes.size(), -1);  // in its own unit; -1 for the exit
    // Program vertex to its index in the current unit, -1 outside it. For a unit with vertices 7
    // and 9, the arc 7 -> 9 becomes 0 -> 1. One array serves all units, so each one resets its own
    // entries after use.
    std::vector<int> local(nodes.size(), -1);
    for (CNode* unit : units) {
        const CFGraphType* graph = builder_.GetInProcCFGraph(unit);
        if (!graph) continue;
        for (std::size_t i = 0; i < graph->vertices.size(); ++i) local[std::size_t(graph->vertices[i])] = int(i);
        std::vector<std::vector<int>> successors(graph->vertices.size());
        for (const CFGArc& arc : graph->arcs)
            successors[std::size_t(local[std::size_t(arc.source)])].push_back(local[std::size_t(arc.target)]);
        for (int vertex : graph->vertices) local[std::size_t(vertex)] = -1;
        const PostDominators post = ComputePostDominators(successors);
        for (std::size_t i = 0; i < graph->vertices.size(); ++i)
            if (const int up = post.immediate[i]; up != post.exit)
                postDominator[std::size_t(graph->vertices[i])] = graph->vertices[std::size_t(up)];
        std::vector<ControlDependence> found;
        // Each unit gets what the earlier ones left of the limit.
        const bool complete = DependencesFromPostDominators(successors, post, limit - long(all_.size()), found);
        const std::size_t first = all_.size();
        // Runs for an incomplete result too, so the table and the unit's range hold what was found
        // before the limit.
        for (const ControlDependence& d : found) {
            const int dependent = graph->vertices[std::size_t(d.dependent)];
            const int target = successors[std::size_t(d.branch)][std::size_t(d.arc)];
            all_.push_back({dependent, graph->vertices[std::size_t(d.branch)], graph->vertices[std::size_t(target)]});
            governed[std::size_t(dependent)] = 1;
        }
        unitRanges_.emplace(unit, std::make_pair(first, all_.size() - first));
        // Units after this one get no range, so OfUnit returns an empty span for them.
        if (!complete) {
            firstInterprocedural_ = all_.size();
            return false;
        }
    }
    firstInterprocedural_ = all_.size();
    return AddInterprocedural(limit, governed, postDominator);
}

// Gathers for each unit the arcs that decide whether it is entered, first from the governed call
// sites, then along passesTo until no set grows. Nothing is added to the table before the sets are
// final.
bool ProgControlDepInfo::AddInterprocedural(long limit, const std::vector<char>& governed,
                                            const std::vector<int>& postDominator) {
    const std::size_t unitCount = builder_.Units().size();
    const UnitCalls calls(builder_);
    const std::vector<std::vector<int>> passesTo = UngovernedCallees(builder_, calls, governed);
    long held = 0;  // arcs in the sets, steps of the walks below: bounded by the limit
    SureAfterBranch sureAfter(calls, postDominator, passesTo, held);
    auto overLimit = [&] { return held > limit - long(all_.size()); };

    // What each unit's entry depends on: the arcs that decide a call into it,
    // carried on through the calls that run whenever their unit runs.
    std::vector<std::unordered_set<std::uint64_t>> entering(unitCount);
    // True only when the unit's set grew, which is what ends the work list. An arc is refused when
    // the unit runs after that branch whichever way it goes.
    auto enter = [&](int unit, std::uint64_t key) {
        if (sureAfter.RunsAnyway(BranchOf(key), unit) || !entering[std::size_t(unit)].insert(key).second) return false;
        ++held;
        return true;
    };
    std::vector<int> work;
    std::vector<char> queued(unitCount, 0);
    auto queue = [&](int unit) {
        if (!queued[std::size_t(unit)]) {
            queued[std::size_t(unit)] = 1;
            work.push_back(unit);
        }
    };
    // If a call site 5 depends on the arc 3 -> 4 and calls unit 2, the entry of unit 2 receives
    // that arc.
    for (std::size_t i = 0; i < firstInterprocedural_; ++i) {
        const ProgControlDep& d = all_[i];
        const auto [from, to] = calls.At(d.dependent);
        for (auto call = from; call != to; ++call)
            if (enter(call->callee, ArcKey(d.branch, d.target))) queue(call->callee);
        if (overLimit()) return false;
    }
    std::vector<std::uint64_t> keys;
    while (!work.empty()) {
        const int unit = work.back();
        work.pop_back();
        // Cleared before the callees are handled, so that a cycle of calls can queue this unit
        // again when it gains further arcs.
        queued[std::size_t(unit)] = 0;
        keys.assign(entering[std::size_t(unit)].begin(), entering[std::size_t(unit)].end());
        for (int callee : passesTo[std::size_t(unit)]) {
            bool grew = false;
            for (std::uint64_t key : keys) grew |= enter(callee, key);
            if (grew) queue(callee);
        }
        if (overLimit()) return false;
    }
    return AddEnteringDependences(limit, governed, entering);
}

// Each statement of a unit that runs whenever the unit runs depends on every
// arc its entry depends on.
bool ProgControlDepInfo::AddEnteringDependences(long limit, const std::vector<char>& governed,
                                                const std::vector<std::unordered_set<std::uint64_t>>& entering) {
    const std::vector<CFGNode>& nodes = builder_.Nodes();
    const std::vector<CNode*>& units = builder_.Units();
    std::vector<std::uint64_t> keys;
    for (std::size_t u = 0; u < units.size(); ++u) {
        if (entering[u].empty()) continue;
        const CFGraphType* graph = builder_.GetInProcCFGraph(units[u]);
        if (!graph) continue;
        keys.assign(entering[u].begin(), entering[u].end());
        // A hash set has no fixed order; sorting gives the table a repeatable one, by branch and
        // then target.
        std::sort(keys.begin(), keys.end());
        const std::unordered_set<const CNode*> unreached(graph->unreachable.begin(), graph->unreachable.end());
        for (int vertex : graph->vertices) {
            // A governed vertex already depends on a branch of its own unit, and a statement that
            // no path reaches does not run when the unit does.
            if (governed[std::size_t(vertex)] || unreached.count(nodes[std::size_t(vertex)].statement)) continue;
            for (std::uint64_t key : keys) {
                // The table may end partway through a vertex's arcs; what was added before stays.
                if (long(all_.size()) >= limit) return false;
                all_.push_back({vertex, BranchOf(key), TargetOf(key)});
            }
        }
    }
    return true;
}
