/*
 * Computes the window's pane rectangles in twips from a few stored sizes. WindowResized, the
 * DropSplitter methods and Minimized/Restored change those sizes; Layout then derives the
 * rectangles from them. Parts inside a pane are placed relative to that pane, so the pane
 * rectangles must be set first.
 */
#include "guikit/PaneLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Below the minimum nothing is stored and the size to enlarge to is returned; nullopt means there
// is nothing to correct.
std::optional<TwipsSize> PaneLayout::WindowResized(int width, int height, bool minimized) {
    if (minimized)
        return std::nullopt;
    if (width < kMinWindowWidth || height < kMinWindowHeight)
        return TwipsSize{std::max(width, kMinWindowWidth), std::max(height, kMinWindowHeight)};
    width_ = width;
    height_ = height;
    if (width - kWindowRightReserve < controlPaneWidth_)
        controlPaneWidth_ = std::max(width - kWindowRightReserve, kNarrowPaneFloor);
    // The log pane gives way to the repository's title bars.
    int lowestLogTop = coolBarHeight_ + (browserTitleShown_ ? metrics_.titleBar : 0) +
                       (objectInfoVisible_ ? metrics_.titleBar + metrics_.splitter : 0);
    // The log pane loses exactly the overlap: a top of 1000 against a lowest of 1300 cuts a height
    // of 3000 to 2700, but never below LogMinimum().
    if (logVisible_ && LogPaneTop() <= lowestLogTop)
        logPaneHeight_ = std::max(logPaneHeight_ - (lowestLogTop - LogPaneTop()), LogMinimum());
    return std::nullopt;
}

void PaneLayout::DropSplitter2(int left) {
    // The right reserve is applied last, so it wins over the left minimum in a narrow window.
    int p = std::min(std::max(left, kMinSplitter2Left), width_ - kSplitter2RightReserve);
    // The splitter lies inside the pane at its right edge, so its width is part of the pane's.
    controlPaneWidth_ = metrics_.splitter + p;
}

void PaneLayout::DropSplitter5(int top) {
    // Leaves room for the splitter and the object info title bar beneath it.
    int lowest = ControlPaneHeight() - metrics_.titleBar - metrics_.splitter;
    splitter5Top_ = std::min(std::max(top, kMinBrowserRoom), lowest);
}

void PaneLayout::DropSplitter3(int top) {
    int highest = coolBarHeight_ + kMinBrowserRoom + (objectInfoVisible_ ? metrics_.splitter + metrics_.titleBar : 0);
    logPaneHeight_ = std::max(height_ - std::max(top, highest), LogMinimum());
}

void PaneLayout::Minimized() {
    minimized_ = true;
    savedLogPaneHeight_ = logPaneHeight_;
}

void PaneLayout::Restored() {
    minimized_ = false;
    // The exchange clears the saved height, so a second restore changes nothing.
    if (savedLogPaneHeight_ > 0)
        logPaneHeight_ = std::exchange(savedLogPaneHeight_, 0);
}

const PaneLayout::Rects& PaneLayout::Layout() {
    // The last rectangles stand while the window is minimized.
    if (minimized_)
        return rects_;
    int paneHeight = ControlPaneHeight();
    int controlWidth = controlVisible_ ? controlPaneWidth_ : 0;
    rects_.coolBar = {0, 0, width_, coolBarHeight_};
    rects_.control.pane = {0, coolBarHeight_, controlWidth, paneHeight};
    rects_.log.pane = {0, LogPaneTop(), width_, EffectiveLogHeight()};
    rects_.mdiArea = {controlWidth, coolBarHeight_, FloorZero(width_ - controlWidth), paneHeight};
    LayoutLogPane();
    LayoutControlPane();
    return rects_;
}

void PaneLayout::LayoutLogPane() {
    LogPaneRects& r = rects_.log;
    int width = r.pane.width;
    r.splitter3 = {0, 0, width, metrics_.splitter};
    r.titleLog = {0, r.splitter3.height, width, metrics_.titleBar};
    r.titleLabel5 = {60, 15, FloorZero(width - kTitleLabelReserve), metrics_.titleBar - 15};
    r.closeButton5 = {width - kCloseButtonInset, 30, metrics_.closeButton, metrics_.closeButton};
    // Until logPlaced_ is set, r.log keeps its earlier value.
    if (logPlaced_)
        r.log = {0, r.titleLog.Bottom(), width, FloorZero(r.pane.height - (metrics_.splitter + metrics_.titleBar))};
}

void PaneLayout::LayoutControlPane() {
    ControlPaneRects& r = rects_.control;
    int paneHeight = r.pane.height;
    if (paneHeight == 0)
        return;
    int splitter2Left = r.pane.width - metrics_.splitter;
    int width = FloorZero(splitter2Left);
    r.splitter2 = {splitter2Left, 0, metrics_.splitter, paneHeight};
    r.titleRepository = {0, 0, width, metrics_.titleBar};
    r.titleLabel3 = {60, 15, FloorZero(width - kTitleLabelReserve), metrics_.titleBar - 15};
    r.closeButton3 = {width - kCloseButtonInset, 30, metrics_.closeButton, metrics_.closeButton};
    int tabHeight;
    if (!objectInfoVisible_) {
        tabHeight = FloorZero(paneHeight - metrics_.titleBar);
    } else {
        int t = splitter5Top_;
        // The info title bar would sink behind the log pane: keep the split's
        // proportion within the pane.
        if (r.pane.top + t + metrics_.titleBar >= LogPaneTop()) {
            // browserHint still has its height from the previous layout. With t 3000 and 1000 for
            // the rest, a pane of 3000 gives t = 3000 * 3000 / 4000 = 2250.
            double whole = t + metrics_.splitter + metrics_.titleBar + r.browserHint.height;
            t = whole > 0 ? int(std::lround(t * double(paneHeight) / whole)) : t;
        }
        // Stored back, so the next layout starts from the adjusted split.
        splitter5Top_ = std::max(t, kMinBrowserRoom);
        tabHeight = FloorZero(splitter5Top_ - metrics_.titleBar);
    }
    r.splitter5 = {0, splitter5Top_, width, metrics_.splitter};
    r.browserTab = {0, metrics_.titleBar, width, tabHeight};
    r.browsers = {0, r.browserTab.top + metrics_.tabStripHeader, width, FloorZero(tabHeight - metrics_.tabStripHeader)};
    PlaceObjectInfoStack(r, paneHeight);
}

// Reads titleRepository and splitter5, so both must be placed before the call.
void PaneLayout::PlaceObjectInfoStack(ControlPaneRects& r, int paneHeight) const {
    int width = r.titleRepository.width;
    r.titleObjectInfo = {0, r.splitter5.Bottom(), width, metrics_.titleBar};
    r.titleLabel4 = {60, 15, FloorZero(width - kTitleLabelReserve), metrics_.titleBar - 15};
    r.closeButton4 = {width - kCloseButtonInset, 30, metrics_.closeButton, metrics_.closeButton};
    // Takes the height left over, which the next LayoutControlPane uses for its proportion.
    r.browserHint = {0, r.titleObjectInfo.Bottom(), width, FloorZero(paneHeight - r.titleObjectInfo.Bottom())};
}
