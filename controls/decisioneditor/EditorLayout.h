#pragma once
// The editor window's measures, computed in twips by plain functions (no
// widgets) so that their limits are testable; PaneGeometry turns them into
// pixels in the window.
#include "controls/decisioneditor/Export.h"
#include "guikit/PaneLayout.h"
#include "guikit/PaneSplit.h"

#include <QString>

#include <optional>
#include <vector>

namespace decisioneditor {

inline constexpr int kMinWindowTwips = 3000;
inline constexpr int kMaxComboTwips = 3000;
inline constexpr int kColumnPadding = 650;  // added to every fitted column
inline constexpr int kListReserve = 400;    // room the last column leaves for the frame

// The window's smallest size: the size it must take when it is below it,
// nullopt when it may stay (also while minimized). Measures are rounded first.
ZVDECISIONEDITOR_API std::optional<TwipsSize> MinimumWindowSize(double width, double height, bool minimized);

// The decision-type combo's width inside its band.
ZVDECISIONEDITOR_API int ComboWidth(double bandWidth);

// A band's width: the sum of its visible buttons' widths, separators included.
ZVDECISIONEDITOR_API int BandWidth(const std::vector<int>& visibleButtonWidths);

// The column widths that fit a report list to its texts (all in twips).
// `textWidths[c]` are the measured widths of column c's header (first) and
// cells; `current` the columns' present widths (0 keeps a column hidden).
// The last column also takes the list's spare width; a list too narrow for
// the fitted columns takes their padding, never their texts (it scrolls).
ZVDECISIONEDITOR_API std::vector<int> FitColumns(const std::vector<std::vector<int>>& textWidths,
                                                 const std::vector<int>& current, int listWidth);

// The source pane: the cross-reference bar at the top keeping its height,
// the source view below it.
struct SourcePaneRects {
    TwipsRect bar, view;
};
ZVDECISIONEDITOR_API SourcePaneRects SplitSourcePane(const TwipsRect& pane, int barHeight);

// The panes and their kept arrangement.
inline constexpr const char* kLayoutSignature = "XDecisions,Objects,Source,Log";
ZVDECISIONEDITOR_API const QStringList& PaneKeys();
// The default arrangement for a window of W x H twips: Log across the
// bottom under an upper area H / 1.3 high, Source on the upper area's right
// half, Decisions above Objects (half the upper area each) on its left half.
ZVDECISIONEDITOR_API PaneSplit DefaultPanes(int width, int height);

// A kept arrangement: the signature (any case) and the splitter's layout
// text; nullopt for any other value, the empty one included.
ZVDECISIONEDITOR_API std::optional<QString> KeptLayoutText(const QString& setting);
ZVDECISIONEDITOR_API QString KeepLayoutText(const QString& layoutText);

// The restriction of the target list kept as "Project" or "Workspace" (any
// case): the "Target" button's value, or `current` for any other word.
ZVDECISIONEDITOR_API int TargetButtonValue(const QString& setting, int current);
// The word kept for a button value; empty (nothing written) for others.
ZVDECISIONEDITOR_API QString TargetSetting(int buttonValue);

}  // namespace decisioneditor
