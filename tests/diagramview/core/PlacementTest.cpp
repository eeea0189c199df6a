// Automatic placement: every box gets a place of its own (no two overlap),
// and on a graph without cycles every edge runs from left to right.
#include "controls/diagramview/core/Placement.h"

#include <gtest/gtest.h>

#include <random>

namespace diagram {
namespace {

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// `count` boxes of different widths; edges from lower to higher numbers
// only (a DAG) unless `cycles`.
void RandomGraph(Diagram& diagram, int count, bool cycles, unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i)
        diagram.AddBox(Box{.key = QString("P|%1").arg(i), .text = QString(1 + random() % 30, 'x')});
    std::vector<Box*> boxes;
    for (Box& box : diagram.Boxes()) boxes.push_back(&box);
    for (int i = 0; i < count * 2; ++i) {
        int a = static_cast<int>(random() % count), b = static_cast<int>(random() % count);
        if (a == b) continue;
        if (!cycles && a > b) std::swap(a, b);
        diagram.AddEdge(Edge{.key = QString("%1>%2").arg(a).arg(b), .from = boxes[a]->key, .to = boxes[b]->key});
    }
}

TEST(PlacementTest, TheLayoutEngineRunsWithItsLinkedPlugin) {
    QString error;
    EXPECT_TRUE(LayoutEngineWorks(error)) << error.toStdString();
}

TEST(PlacementTest, BoxesDoNotOverlapAndEdgesRunLeftToRightOnADag) {
    const struct {
        int boxes;
        bool cycles;
        unsigned seed;
    } cases[] = {{1, false, 1}, {12, false, 2}, {80, false, 3}, {40, true, 4}};
    for (const auto& c : cases) {
        Diagram diagram;
        RandomGraph(diagram, c.boxes, c.cycles, c.seed);
        QString error;
        ASSERT_TRUE(AutoPlace(diagram, error)) << error.toStdString();
        std::vector<const Box*> boxes;
        for (const Box& box : diagram.Boxes()) {
            EXPECT_GT(box.width, 0);
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.left + box.width, diagram.Settings().width);
            EXPECT_LE(box.top + box.height, diagram.Settings().height);
            boxes.push_back(&box);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(*boxes[i], *boxes[j])) << boxes[i]->key.toStdString() << " "
                                                            << boxes[j]->key.toStdString() << " seed " << c.seed;
        if (c.cycles) continue;
        for (const Edge& edge : diagram.Edges()) {
            const Box* from = diagram.FindBox(edge.from);
            const Box* to = diagram.FindBox(edge.to);
            EXPECT_LE(from->left + from->width, to->left) << edge.key.toStdString();
        }
    }
}

}  // namespace
}  // namespace diagram
