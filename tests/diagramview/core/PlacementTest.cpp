// Automatic placement: every box gets a place of its own (no two overlap),
// and on a graph without cycles every edge runs from left to right.
#include "controls/diagramview/core/Placement.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <random>

namespace diagram {
namespace {

// Runs AutoPlace on generated and hand-written diagrams and checks the geometry it leaves in them.
// RandomGraph feeds a test that compares boxes through Overlap, where strict comparisons let boxes
// share a border. The last test samples each edge's route with Bezier, asks Inside whether a
// sample lies in a foreign box, and compares caption rectangles with boxes and with each other.
// Placement must succeed first, since the later checks read the positions it wrote.
bool Overlap(const Box& a, const Box& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// `count` boxes of different widths; edges from lower to higher numbers
// only (a DAG) unless `cycles`.
void RandomGraph(Diagram& diagram, int count, bool cycles, unsigned seed) {
    // The fixed seed makes a failing graph come back on the next run.
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i)
        diagram.AddBox(Box{.key = QString("P|%1").arg(i), .text = QString(1 + random() % 30, 'x')});
    // Collected after the last AddBox, so no later insertion can invalidate the pointers.
    std::vector<Box*> boxes;
    for (Box& box : diagram.Boxes()) boxes.push_back(&box);
    // These are attempts, not a promised number of edges: equal ends are skipped, so a single box
    // gets no edge at all, and a repeated pair gives the same key again.
    for (int i = 0; i < count * 2; ++i) {
        int a = static_cast<int>(random() % count), b = static_cast<int>(random() % count);
        if (a == b) continue;
        // With the lower number first no path can return to its start: a draw of 7 and 3 becomes
        // 3>7.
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
            // Two boxes of zero width at the same left edge would pass the overlap check below, so
            // the width is checked first.
            EXPECT_GT(box.width, 0);
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.left + box.width, diagram.Settings().width);
            EXPECT_LE(box.top + box.height, diagram.Settings().height);
            boxes.push_back(&box);
        }
        // Visits each unordered pair once; 80 boxes give 3160 pairs.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(*boxes[i], *boxes[j])) << boxes[i]->key.toStdString() << " "
                                                            << boxes[j]->key.toStdString() << " seed " << c.seed;
        // In a cycle at least one edge must run backwards, so only page limits and overlap are
        // checked there.
        if (c.cycles) continue;
        for (const Edge& edge : diagram.Edges()) {
            const Box* from = diagram.FindBox(edge.from);
            const Box* to = diagram.FindBox(edge.to);
            EXPECT_LE(from->left + from->width, to->left) << edge.key.toStdString();
        }
    }
}

// Cubic Bezier point: t = 0 gives a, t = 1 gives d, and t = 0.5 weighs the four points 1/8, 3/8,
// 3/8 and 1/8.
QPointF Bezier(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double t) {
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// The inset shrinks the box on all four sides: left 10, width 100 and inset 2 accept x strictly
// between 12 and 108.
bool Inside(const Box& box, const QPointF& point, double inset) {
    return point.x() > box.left + inset && point.x() < box.left + box.width - inset && point.y() > box.top + inset &&
           point.y() < box.top + box.height - inset;
}

// A recursive program (a self call and a call back up) and a program that
// includes several others: every edge is routed round the boxes it does
// not join, and every caption has a place of its own, on no box.
TEST(PlacementTest, EdgesGoRoundBoxesAndCaptionsStandApart) {
    Diagram diagram;
    const char* const names[] = {"SCANNER", "PARSER", "EMIT", "LEXER", "PDUMP", "INC1", "INC2", "INC3", "INC4"};
    for (const char* name : names) diagram.AddBox(Box{.key = QString("P|") + name, .text = name});
    const struct {
        const char *from, *to, *caption;
    } links[] = {{"SCANNER", "PARSER", "calls"},  {"SCANNER", "SCANNER", "calls"}, {"PARSER", "SCANNER", "calls"},
                 {"PARSER", "EMIT", "calls"},     {"SCANNER", "LEXER", "calls"},   {"LEXER", "EMIT", "calls"},
                 {"PDUMP", "INC1", "IncludesProgram"}, {"PDUMP", "INC2", "IncludesProgram"},
                 {"PDUMP", "INC3", "IncludesProgram"}, {"PDUMP", "INC4", "IncludesProgram"},
                 {"SCANNER", "EMIT", "calls"}};
    for (const auto& link : links) {
        Edge edge{.key = QString("%1>%2").arg(link.from, link.to), .from = QString("P|") + link.from,
                  .to = QString("P|") + link.to};
        edge.ends[0].text = link.caption;
        ASSERT_TRUE(diagram.AddEdge(edge)) << edge.key.toStdString();
    }
    QString error;
    ASSERT_TRUE(AutoPlace(diagram, error)) << error.toStdString();
    std::vector<QRectF> captions;
    for (const Edge& edge : diagram.Edges()) {
        // Must precede the next check, whose unsigned subtraction would wrap for fewer than two
        // points.
        ASSERT_GE(edge.route.size(), 5u) << edge.key.toStdString();
        // Curve pieces share their end points, so n pieces take 3n + 1 points; the route holds one
        // more, giving sizes 5, 8, 11.
        ASSERT_EQ((edge.route.size() - 2) % 3, 0u) << edge.key.toStdString();
        for (const Box& box : diagram.Boxes()) {
            if (box.key == edge.from || box.key == edge.to) continue;
            // Tests 21 points on each piece; the inset of 2 lets a curve graze a border.
            for (std::size_t i = 0; i + 3 < edge.route.size(); i += 3)
                for (int step = 0; step <= 20; ++step)
                    EXPECT_FALSE(Inside(box, Bezier(edge.route[i], edge.route[i + 1], edge.route[i + 2], edge.route[i + 3], step / 20.0), 2))
                        << edge.key.toStdString() << " runs through " << box.key.toStdString();
        }
        ASSERT_FALSE(edge.captionAt.isNull()) << edge.key.toStdString();
        // The caption's size as the layout estimated it, a little smaller.
        const QRectF caption(edge.captionAt - QPointF(edge.Caption().size() * 2.0, 3), QSizeF(edge.Caption().size() * 4.0, 6));
        // Unlike the route, a caption must also keep off the two boxes its edge joins.
        for (const Box& box : diagram.Boxes())
            EXPECT_FALSE(caption.intersects(QRectF(box.left, box.top, box.width, box.height)))
                << edge.key.toStdString() << " caption on " << box.key.toStdString();
        // Compared with earlier captions before being stored itself, or it would meet its own
        // rectangle.
        for (const QRectF& other : captions) EXPECT_FALSE(caption.intersects(other)) << edge.key.toStdString();
        captions.push_back(caption);
    }
}

}  // namespace
}  // namespace diagram
