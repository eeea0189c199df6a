#pragma once
// The main window's pane layout, computed in twips (1/1440 inch; 15 a pixel
// at 96 dpi) by a plain class with no widgets, so its limits are testable;
// PaneGeometry (PaneGeometry.h) is the one place that turns it into pixels.
//
// The frame area (below the menu bar, above the status bar) holds the cool
// bar along the top, the log pane along the bottom and the control pane on
// the left between them; the MDI area takes the rest. The control pane stacks
// the Repository title bar, the browser tab strip, a horizontal splitter, the
// Object Information title bar and text, with a vertical splitter at its right
// edge. The log pane stacks its splitter, its title bar and the log.
#include "guikit/Export.h"

#include <optional>

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const TwipsRect&) const = default;
};

struct TwipsSize {
    int width = 0, height = 0;
    bool operator==(const TwipsSize&) const = default;
};

// Sizes of the parts that do not move (twips).
struct PaneMetrics {
    int titleBar = 230;
    int closeButton = 180;
    int splitter = 60;        // thickness of a splitter bar
    int tabStripHeader = 360;  // the tabs above the browsers
};

class GUIKIT_API PaneLayout {
public:
    static constexpr int kMinWindowWidth = 720;
    static constexpr int kMinWindowHeight = 1024;
    static constexpr int kWindowRightReserve = 120;   // a narrowing window keeps this right of the pane
    static constexpr int kNarrowPaneFloor = 2500;      // a narrowing window does not push the pane below this
    static constexpr int kMinSplitter2Left = 2420;
    static constexpr int kSplitter2RightReserve = 280;
    static constexpr int kMinBrowserRoom = 1280;       // smallest top of the browser/info splitter
    static constexpr int kTitleLabelReserve = 180 + 60;
    static constexpr int kCloseButtonInset = 180 + 30;

    explicit PaneLayout(PaneMetrics metrics = {}) : metrics_(metrics) {}

    // What the window tells the layout.
    void SetCoolBarHeight(int twips) { coolBarHeight_ = twips; }
    void SetBrowserTitleShown(bool shown) { browserTitleShown_ = shown; }
    void SetObjectInfoVisible(bool visible) { objectInfoVisible_ = visible; }
    void SetLogVisible(bool visible) { logVisible_ = visible; }
    void SetControlPaneVisible(bool visible) { controlVisible_ = visible; }
    void SetLogPlaced(bool placed) { logPlaced_ = placed; }  // false while another session owns the log

    // The frame area was resized. Returns the size the window must take when
    // it is below the smallest size (nothing else changes then); otherwise
    // the control pane narrows with the window and the log pane gives way
    // so that the repository title bars stay in view.
    std::optional<TwipsSize> WindowResized(int width, int height, bool minimized);

    // Pane sizes (as restored from the settings or set by a splitter).
    void SetControlPaneWidth(int twips) { controlPaneWidth_ = FloorZero(twips); }
    void SetLogPaneHeight(int twips) { logPaneHeight_ = FloorZero(twips); }
    void SetSplitter5Top(int twips) { splitter5Top_ = twips; }
    int ControlPaneWidth() const { return controlPaneWidth_; }
    int LogPaneHeight() const { return logPaneHeight_; }
    int Splitter5Top() const { return splitter5Top_; }

    // Splitter drops: the position of the bar where the pointer left it, in
    // frame-area coordinates for the vertical bar and the log bar, in control
    // pane coordinates for the browser/info bar.
    void DropSplitter2(int left);
    void DropSplitter5(int top);
    void DropSplitter3(int top);

    // Minimize: the log pane's height is kept and given back on restore.
    void Minimized();
    void Restored();

    // The rectangles, recomputed by Layout() from the state above.
    struct ControlPaneRects {
        TwipsRect pane;  // in the frame area
        // in the pane
        TwipsRect titleRepository, titleLabel3, closeButton3, browserTab, browsers, splitter5, titleObjectInfo,
            titleLabel4, closeButton4, browserHint, splitter2;
    };
    struct LogPaneRects {
        TwipsRect pane;  // in the frame area
        TwipsRect splitter3, titleLog, titleLabel5, closeButton5, log;  // in the pane
    };
    struct Rects {
        TwipsRect coolBar, mdiArea;
        ControlPaneRects control;
        LogPaneRects log;
    };
    const Rects& Layout();
    const Rects& Current() const { return rects_; }
    TwipsSize Frame() const { return {width_, height_}; }

private:
    static int FloorZero(int v) { return v < 0 ? 0 : v; }
    int LogPaneTop() const { return height_ - EffectiveLogHeight(); }
    int EffectiveLogHeight() const { return logVisible_ ? logPaneHeight_ : 0; }
    int LogMinimum() const { return metrics_.splitter + metrics_.titleBar; }
    int ControlPaneHeight() const { return FloorZero(height_ - coolBarHeight_ - EffectiveLogHeight()); }
    void LayoutControlPane();
    void PlaceObjectInfoStack(ControlPaneRects& r, int paneHeight) const;
    void LayoutLogPane();

    PaneMetrics metrics_;
    int width_ = 0, height_ = 0;
    int coolBarHeight_ = 750;
    int controlPaneWidth_ = 3732;
    int logPaneHeight_ = 1500;
    int splitter5Top_ = 3000;
    int savedLogPaneHeight_ = 0;
    bool controlVisible_ = true, browserTitleShown_ = true, objectInfoVisible_ = false, logVisible_ = true, logPlaced_ = true;
    bool minimized_ = false;
    Rects rects_;
};
