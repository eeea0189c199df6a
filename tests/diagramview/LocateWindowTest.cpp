// The Locate window's geometry: the overview keeps the drawing's proportions
// along a fixed longer side, the rectangle is the visible part at that scale,
// and a dragged rectangle stays inside the window.
#include "controls/diagramview/LocateWindow.h"

#include <gtest/gtest.h>

using diagramview::ComputeLocateGeometry;
using diagramview::DragRectangle;

TEST(LocateWindowTest, TheOverviewKeepsTheDrawingsProportions) {
    const struct {
        QRectF drawing, visible;
        QSizeF size;
        QRectF rectangle;
    } cases[] = {
        {{0, 0, 400, 100}, {0, 0, 200, 100}, {200, 50}, {0, 0, 100, 50}},          // wider than high
        {{0, 0, 100, 400}, {0, 100, 100, 200}, {50, 200}, {0, 50, 50, 100}},       // higher than wide
        {{100, 100, 200, 200}, {150, 150, 400, 400}, {200, 200}, {50, 50, 150, 150}},  // visible beyond the drawing
        {{}, {0, 0, 300, 300}, {200, 200}, {0, 0, 200, 200}},                      // empty: the whole window
    };
    for (const auto& c : cases) {
        const auto geometry = ComputeLocateGeometry(c.drawing, c.visible, 200);
        EXPECT_EQ(geometry.size, c.size);
        EXPECT_EQ(geometry.rectangle, c.rectangle);
    }
    EXPECT_EQ(ComputeLocateGeometry({}, {}, 200).scale, 0);
}

TEST(LocateWindowTest, ADraggedRectangleIsCentredAndKeptInside) {
    const QSizeF rectangle(40, 20), area(200, 100);
    const struct {
        QPointF pointer, topLeft;
    } cases[] = {
        {{100, 50}, {80, 40}},
        {{0, 0}, {0, 0}},
        {{300, 300}, {160, 80}},
        {{-10, 95}, {0, 80}},
    };
    for (const auto& c : cases) EXPECT_EQ(DragRectangle(c.pointer, rectangle, area).topLeft(), c.topLeft);
    // A rectangle larger than the window stays at its corner.
    EXPECT_EQ(DragRectangle({50, 50}, {300, 300}, area).topLeft(), QPointF(0, 0));
}
