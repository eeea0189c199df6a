// The pane layout's limits, in twips, with no widgets.
#include "guikit/PaneGeometry.h"
#include "guikit/PaneLayout.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

PaneLayout LaidOut(int width, int height, bool objectInfo = false) {
    PaneLayout layout;
    layout.SetCoolBarHeight(750);
    layout.SetObjectInfoVisible(objectInfo);
    layout.WindowResized(width, height, false);
    layout.Layout();
    return layout;
}

TEST(PaneLayout, AWindowBelowTheSmallestSizeIsEnlarged) {
    struct Case {
        int width, height;
        std::optional<TwipsSize> enlarged;
    } cases[] = {
        {600, 800, TwipsSize{720, 1024}},
        {800, 600, TwipsSize{800, 1024}},
        {720, 1024, std::nullopt},
    };
    for (const Case& c : cases) {
        PaneLayout layout;
        EXPECT_EQ(layout.WindowResized(c.width, c.height, false), c.enlarged) << c.width << "x" << c.height;
    }
    PaneLayout minimized;
    EXPECT_EQ(minimized.WindowResized(100, 100, true), std::nullopt);
}

TEST(PaneLayout, ANarrowingWindowPushesTheControlPaneDownToItsFloor) {
    struct Case {
        int windowWidth, paneWidth;
    } cases[] = {
        {3050, 2930},  // 120 kept to the right
        {2000, 2500},  // never below 2500, even wider than the window
        {9000, 3000},  // widening never widens the pane
    };
    for (const Case& c : cases) {
        PaneLayout layout;
        layout.SetControlPaneWidth(3000);
        layout.WindowResized(c.windowWidth, 6000, false);
        EXPECT_EQ(layout.ControlPaneWidth(), c.paneWidth) << c.windowWidth;
    }
}

TEST(PaneLayout, SplitterDropsStayWithinTheirLimits) {
    PaneLayout layout = LaidOut(12000, 9000, true);
    const int splitter = PaneMetrics{}.splitter;
    layout.DropSplitter2(100);
    EXPECT_EQ(layout.ControlPaneWidth(), 2420 + splitter);
    layout.DropSplitter2(20000);
    EXPECT_EQ(layout.ControlPaneWidth(), 12000 - 280 + splitter);
    layout.DropSplitter2(4000);
    EXPECT_EQ(layout.ControlPaneWidth(), 4000 + splitter);

    // Below the pane's bottom: the info title bar sits at the very bottom.
    layout.DropSplitter5(50000);
    const auto& control = layout.Layout().control;
    EXPECT_EQ(control.titleObjectInfo.Bottom(), control.pane.height);
    EXPECT_EQ(control.browserHint.height, 0);
    layout.DropSplitter5(10);
    EXPECT_EQ(layout.Splitter5Top(), 1280);

    // The log bar dropped high keeps the browser room under the cool bar
    // (and the info stack); at the bottom the log keeps its bar and title.
    layout.DropSplitter3(0);
    EXPECT_EQ(layout.LogPaneHeight(), 9000 - (750 + 1280 + splitter + 230));
    layout.DropSplitter3(9000);
    EXPECT_EQ(layout.LogPaneHeight(), splitter + 230);
}

TEST(PaneLayout, TheInfoSplitScalesWhenTheWindowGetsShortAndKeepsTheBrowserRoom) {
    PaneLayout layout = LaidOut(8000, 9000, true);
    layout.SetSplitter5Top(4000);
    layout.Layout();
    layout.SetLogPaneHeight(1500);
    layout.WindowResized(8000, 4000, false);  // the info title would sink behind the log
    const auto& control = layout.Layout().control;
    EXPECT_LT(layout.Splitter5Top(), 4000);
    EXPECT_GE(layout.Splitter5Top(), 1280);
    EXPECT_EQ(control.browserTab.height, layout.Splitter5Top() - 230);
}

TEST(PaneLayout, NoSizeIsNegativeAndLabelsLeaveRoomForTheCloseButton) {
    PaneLayout layout = LaidOut(8000, 6000);
    layout.SetControlPaneWidth(200);  // a title bar narrower than 240
    const auto& rects = layout.Layout();
    EXPECT_EQ(rects.control.titleLabel3.width, 0);
    for (const TwipsRect& r : {rects.control.browserTab, rects.control.browsers, rects.control.browserHint, rects.log.log}) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
    }
    PaneLayout wide = LaidOut(8000, 6000);
    wide.SetControlPaneWidth(3000);
    const auto& w = wide.Layout().control;
    EXPECT_EQ(w.titleLabel3.width, w.titleRepository.width - 240);
    EXPECT_EQ(w.closeButton3.left, w.titleRepository.width - 210);
}

TEST(PaneLayout, MinimizingKeepsTheLogHeightForTheRestore) {
    PaneLayout layout = LaidOut(8000, 6000);
    layout.SetLogPaneHeight(1700);
    layout.Minimized();
    layout.SetLogPaneHeight(0);
    layout.Restored();
    EXPECT_EQ(layout.LogPaneHeight(), 1700);
}

TEST(PaneGeometry, FifteenTwipsAPixelAt96DpiWithFlushEdges) {
    PaneGeometry at96;
    EXPECT_EQ(at96.ToPixels(1500), 100);
    EXPECT_EQ(at96.ToTwips(100), 1500);
    // Neighbours share an edge in pixels as they do in twips.
    QRect a = at96.ToPixels({0, 0, 1007, 100}), b = at96.ToPixels({1007, 0, 1007, 100});
    EXPECT_EQ(a.right() + 1, b.left());
    PaneGeometry at192(192);
    EXPECT_EQ(at192.ToPixels(1500), 200);
}

}  // namespace
