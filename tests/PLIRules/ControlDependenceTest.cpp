// Post-dominators and control dependence on hand-built graphs: the arms of a
// branch, loops, nesting, a self-arc, an endless loop and the limit.
#include "PliFlow/ControlDependence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Successors = std::vector<std::vector<int>>;

// "v<b.a" per dependence: vertex v depends on arc a of branch b.
std::string Text(const std::vector<ControlDependence>& found) {
    // Entries are joined in the order of the search, without sorting, so the expected strings fix
    // that order as well as the set.
    std::string text;
    for (const ControlDependence& d : found)
        text += (text.empty() ? "" : " ") + std::to_string(d.dependent) + "<" + std::to_string(d.branch) + "." +
                std::to_string(d.arc);
    return text;
}

TEST(ControlDependenceTest, EachArmDependsOnItsArcOfTheBranch) {
    const struct {
        const char* what;
        // Element v lists the successors of vertex v, and a position in that list is the arc
        // number. In {{1, 2}, {3}, {3}, {}} arc 0 of vertex 0 leads to 1 and arc 1 to 2, hence
        // "1<0.0 2<0.1"; vertex 3 lies on both ways and depends on neither.
        Successors graph;
        const char* expected;
    } cases[] = {
        {"IF with ELSE: each arm on its own arc, the join on nothing", {{1, 2}, {3}, {3}, {}}, "1<0.0 2<0.1"},
        {"IF without ELSE: the other arc decides nothing", {{1, 2}, {2}, {}}, "1<0.0"},
        {"nested IF: the inner arm on the inner branch only",
         {{1, 4}, {2, 3}, {3}, {4}, {}},
         "1<0.0 3<0.0 2<1.0"},
        {"loop: the body, its END and the test itself on the arc into the body",
         {{1, 3}, {2}, {0}, {}},
         "1<0.0 2<0.0 0<0.0"},
        {"an arc to itself gives nothing", {{0, 1}, {}}, ""},
        {"two exits: a RETURN arm depends, what follows it too",
         {{1, 2}, {}, {3}, {}},
         "1<0.0 2<0.1 3<0.1"},
        {"endless loop with a branch: the loop head counts as the exit",
         {{1}, {2, 3}, {1}, {1}},
         "2<1.0 1<1.0 3<1.1 1<1.1"},
    };
    for (const auto& c : cases) {
        std::vector<ControlDependence> found;
        EXPECT_TRUE(ComputeControlDependences(c.graph, 1000, found)) << c.what;
        EXPECT_EQ(Text(found), c.expected) << c.what;
    }
}

TEST(ControlDependenceTest, PostDominatorsOfABranchAndItsJoin) {
    // The exit is an extra vertex numbered one past the last, 4 for these four vertices. Vertex 3
    // has no successors, so the exit is its immediate post-dominator, while the branch and both
    // arms have the join 3.
    const PostDominators post = ComputePostDominators({{1, 2}, {3}, {3}, {}});
    EXPECT_EQ(post.exit, 4);
    EXPECT_EQ(post.immediate, (std::vector<int>{3, 3, 3, 4}));
}

TEST(ControlDependenceTest, TheLimitStopsTheSearch) {
    std::vector<ControlDependence> found;
    // The graph has two dependences and the limit allows one: the result is false, and the one
    // already found stays in the list.
    EXPECT_FALSE(ComputeControlDependences({{1, 2}, {3}, {3}, {}}, 1, found));
    EXPECT_EQ(Text(found), "1<0.0");
}

TEST(ControlDependenceTest, ALongChainNeedsNoDeepRecursion) {
    // 200 000 nested branches: the walks keep their own stacks.
    const int count = 200'000;
    Successors graph(std::size_t(count) + 1);
    // Every vertex but the last branches to its neighbour and to the common join, vertex count.
    // Vertex v + 1 thus depends on arc 0 of v, except at v = count - 1, where both arcs lead to
    // the join; that leaves count - 1 dependences.
    for (int v = 0; v < count; ++v) graph[std::size_t(v)] = {v + 1, count};
    std::vector<ControlDependence> found;
    EXPECT_TRUE(ComputeControlDependences(graph, 1'000'000, found));
    EXPECT_EQ(found.size(), std::size_t(count - 1));
}

}  // namespace
