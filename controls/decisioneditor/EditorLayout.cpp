/*
 * Computes the window's measures as plain numbers and translates the kept settings for layout and
 * target restriction. FitColumns sets each column from its widest text and hands over to
 * NarrowToList when no width is left to spare. DefaultPanes supplies the split tree for a first
 * arrangement, and KeepLayoutText and KeptLayoutText add and strip the signature that marks a
 * stored one.
 */
#include "controls/decisioneditor/EditorLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace decisioneditor {

std::optional<TwipsSize> MinimumWindowSize(double width, double height, bool minimized) {
    if (minimized) return std::nullopt;
    // Rounding comes before the test, so 2999.6 counts as 3000 and may stay. A window of 2500 by
    // 4000 gets 3000 by 4000.
    const int w = static_cast<int>(std::lround(width));
    const int h = static_cast<int>(std::lround(height));
    if (w >= kMinWindowTwips && h >= kMinWindowTwips) return std::nullopt;
    return TwipsSize{std::max(w, kMinWindowTwips), std::max(h, kMinWindowTwips)};
}

int ComboWidth(double bandWidth) { return std::min(static_cast<int>(std::lround(bandWidth)), kMaxComboTwips); }

int BandWidth(const std::vector<int>& visibleButtonWidths) {
    return std::accumulate(visibleButtonWidths.begin(), visibleButtonWidths.end(), 0);
}

namespace {

// Columns too wide together for the list give up width, each in proportion
// to what it has beyond its floor; a hidden column takes no room here.
void NarrowToList(std::vector<int>& widths, const std::vector<int>& floors, const std::vector<int>& current,
                  int room) {
    int used = 0, spare = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // The last column is counted even at a present width of 0, because FitColumns gives it a
        // width regardless.
        if (current[c] == 0 && c + 1 < widths.size()) continue;
        used += widths[c];
        spare += std::max(widths[c] - floors[c], 0);
    }
    const int excess = used - room;
    if (excess <= 0 || spare <= 0) return;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (current[c] == 0 && c + 1 < widths.size()) continue;
        const int give = std::max(widths[c] - floors[c], 0);
        // When the excess reaches the spare width, columns drop to their floors and no further.
        // Otherwise they share it: texts of 1000 and 2000 in a list of 4000 start at 1650 and
        // 2650, are 700 over the room of 3600, and give 350 each.
        widths[c] -= excess >= spare ? give : static_cast<int>(std::lround(double(give) * excess / spare));
    }
}

}  // namespace

std::vector<int> FitColumns(const std::vector<std::vector<int>>& textWidths, const std::vector<int>& current,
                            int listWidth) {
    std::vector<int> widths(current);
    const std::size_t n = std::min(textWidths.size(), current.size());
    if (n == 0) return widths;
    std::vector<int> widest(n, 0);
    for (std::size_t c = 0; c < n; ++c)
        for (int w : textWidths[c]) widest[c] = std::max(widest[c], w);
    int used = 0;
    for (std::size_t c = 0; c + 1 < n; ++c) {
        const int fitted = widest[c] + kColumnPadding;
        if (current[c] != 0) widths[c] = fitted;  // a hidden column stays hidden but still takes its room
        used += fitted;
    }
    const int last = widest[n - 1] + kColumnPadding;
    // Texts of 1000 and 2000 in a list of 6000 leave 1300 spare, so the last column becomes 3950
    // and the total 5600, the list less its reserve.
    const int spare = std::max(0, listWidth - (used + kListReserve + last));
    widths[n - 1] = last + spare;
    // Too narrow a list: the padding goes, never a text; a list narrower
    // than its texts scrolls sideways.
    if (listWidth > 0 && spare == 0) NarrowToList(widths, widest, current, listWidth - kListReserve);
    return widths;
}

SourcePaneRects SplitSourcePane(const TwipsRect& pane, int barHeight) {
    SourcePaneRects rects;
    rects.bar = {pane.left, pane.top, pane.width, barHeight};
    // A pane lower than the bar leaves a view of height 0, not a negative one.
    rects.view = {pane.left, pane.top + barHeight, pane.width, std::max(pane.height - barHeight, 0)};
    return rects;
}

const QStringList& PaneKeys() {
    // The same names in the same order follow the X in kLayoutSignature; change both together, so
    // that layouts kept for other panes are turned away.
    static const QStringList keys = {QStringLiteral("Decisions"), QStringLiteral("Objects"), QStringLiteral("Source"),
                                     QStringLiteral("Log")};
    return keys;
}

PaneSplit DefaultPanes(int width, int height) {
    // Shares in thousandths of the part being split: the upper area is H / 1.3
    // of the window, the left part W / 2, Decisions half the upper area.
    const int upper = height > 0 ? static_cast<int>(std::lround(height / 1.3 * 1000.0 / height)) : 769;
    // The halving is in whole numbers: a width of 1 gives a share of 0, which the clamp below
    // raises to 1.
    const int left = width > 0 ? static_cast<int>(std::lround((width / 2) * 1000.0 / width)) : 500;
    PaneSplit lists = PaneSplit::Split(Qt::Vertical, 500, PaneSplit::Pane(QStringLiteral("Decisions")),
                                       PaneSplit::Pane(QStringLiteral("Objects")));
    PaneSplit top = PaneSplit::Split(Qt::Horizontal, std::clamp(left, 1, 999), std::move(lists),
                                     PaneSplit::Pane(QStringLiteral("Source")));
    return PaneSplit::Split(Qt::Vertical, std::clamp(upper, 1, 999), std::move(top), PaneSplit::Pane(QStringLiteral("Log")));
}

std::optional<QString> KeptLayoutText(const QString& setting) {
    const QString signature = QLatin1String(kLayoutSignature);
    if (!setting.startsWith(signature, Qt::CaseInsensitive)) return std::nullopt;
    // A bare signature yields an empty text, which is not the same as nullopt.
    return setting.mid(signature.size());
}

QString KeepLayoutText(const QString& layoutText) { return QLatin1String(kLayoutSignature) + layoutText; }

int TargetButtonValue(const QString& setting, int current) {
    if (setting.compare(QLatin1String("Project"), Qt::CaseInsensitive) == 0) return 1;
    if (setting.compare(QLatin1String("Workspace"), Qt::CaseInsensitive) == 0) return 0;
    return current;
}

// Must stay the reverse of TargetButtonValue, or a saved restriction would not be read back.
QString TargetSetting(int buttonValue) {
    if (buttonValue == 1) return QStringLiteral("Project");
    if (buttonValue == 0) return QStringLiteral("Workspace");
    return {};
}

}  // namespace decisioneditor
