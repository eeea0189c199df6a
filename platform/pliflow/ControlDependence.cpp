/*
 * Finds which branches decide whether a vertex runs. The arcs are first turned round and walked
 * from the vertices without successors, which gives the order in which post-dominators are worked
 * out, round after round, until nothing changes. The dependences are then read off by climbing the
 * resulting tree from an arc's target to the branch's own post-dominator. In the graph 0->{1,2},
 * 1->3, 2->3 the immediate post-dominators are 3, 3, 3 and 4 (the exit), so 1 depends on arc 0 of
 * vertex 0 and 2 on its arc 1.
 */
#include "pliflow/ControlDependence.h"

#include <utility>

namespace {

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
    auto walkFrom = [&](int root) {
        seen[std::size_t(root)] = 1;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto& [vertex, next] = stack.back();
            const std::vector<int>& sons = predecessors[std::size_t(vertex)];
            if (next < sons.size()) {
                // `next` is advanced before the push, because emplace_back may move the stack's
                // elements and leave both references dangling; the loop then fetches them anew.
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
    for (int v = 0; v < count; ++v) {
        if (seen[std::size_t(v)]) continue;
        roots.push_back(v);
        walkFrom(v);
    }
    order.push_back(count);  // the exit, last in post-order
    return {order.rbegin(), order.rend()};
}

}  // namespace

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
    for (std::size_t i = 0; i < order.size(); ++i) rank[std::size_t(order[i])] = int(order.size() - 1 - i);
    std::vector<int> immediate(std::size_t(count) + 1, kUnset);
    immediate[std::size_t(exit)] = exit;
    // Climbs from whichever vertex has the lower rank until both meet. It ends because an
    // immediate post-dominator ranks higher than its vertex, and the exit, ranked highest, is its
    // own.
    auto intersect = [&](int a, int b) {
        while (a != b) {
            while (rank[std::size_t(a)] < rank[std::size_t(b)]) a = immediate[std::size_t(a)];
            while (rank[std::size_t(b)] < rank[std::size_t(a)]) b = immediate[std::size_t(b)];
        }
        return a;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int vertex : order) {
            if (vertex == exit) continue;
            int chosen = isRoot[std::size_t(vertex)] ? exit : kUnset;
            for (int s : successors[std::size_t(vertex)]) {
                // A successor without a value yet is left out of this round. A vertex that is no
                // root was reached from a successor earlier in the order, so at least one counts.
                if (immediate[std::size_t(s)] == kUnset) continue;
                chosen = chosen == kUnset ? s : intersect(s, chosen);
            }
            if (chosen != immediate[std::size_t(vertex)]) {
                immediate[std::size_t(vertex)] = chosen;
                changed = true;
            }
        }
    }
    // The exit's own entry served only the climb; the result has one entry per vertex.
    immediate.pop_back();
    return {std::move(immediate), exit};
}

bool ComputeControlDependences(const std::vector<std::vector<int>>& successors, long limit,
                               std::vector<ControlDependence>& found) {
    const PostDominators post = ComputePostDominators(successors);
    for (int branch = 0; branch < int(successors.size()); ++branch) {
        const std::vector<int>& arcs = successors[std::size_t(branch)];
        if (arcs.size() < 2) continue;  // the one successor post-dominates its source
        const int stop = post.immediate[std::size_t(branch)];
        for (int arc = 0; arc < int(arcs.size()); ++arc) {
            if (arcs[std::size_t(arc)] == branch) continue;
            // The exit has no entry in `immediate`, so the climb must end there. A loop's head can
            // depend on itself: with 0->{1,2} and 1->0 the arc to 1 yields 1, then 0, and ends at
            // 2.
            for (int v = arcs[std::size_t(arc)]; v != stop && v != post.exit; v = post.immediate[std::size_t(v)]) {
                // Entries already in `found` count toward the limit, as it is not cleared here.
                if (long(found.size()) >= limit) return false;
                found.push_back({v, branch, arc});
            }
        }
    }
    return true;
}
