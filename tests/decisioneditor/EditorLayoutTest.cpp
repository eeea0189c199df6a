// The editor window's measures in twips and its kept settings.
#include "controls/decisioneditor/EditorLayout.h"

#include <gtest/gtest.h>

namespace decisioneditor {
namespace {

TEST(DecisionEditorLayout, WindowKeepsItsSmallestSize) {
    struct Case {
        double width, height;
        bool minimized;
        std::optional<TwipsSize> expected;
    };
    const Case cases[] = {
        {2000, 5000, false, TwipsSize{3000, 5000}},
        {2500, 2500, false, TwipsSize{3000, 3000}},
        {2999.6, 4000, false, std::nullopt},  // rounded first
        {2999.4, 4000, false, TwipsSize{3000, 4000}},
        {1000, 1000, true, std::nullopt},  // a minimized window is left alone
        {3000, 3000, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MinimumWindowSize(c.width, c.height, c.minimized), c.expected) << c.width;
}

TEST(DecisionEditorLayout, ComboFollowsItsBandUpToItsLimit) {
    EXPECT_EQ(ComboWidth(2010), 2010);
    EXPECT_EQ(ComboWidth(5000), 3000);
    EXPECT_EQ(BandWidth({345, 120, 345}), 810);
}

TEST(DecisionEditorLayout, ColumnsFitTheirTextsAndTheLastTakesTheRest) {
    // One column: its text and the spare width of the list.
    EXPECT_EQ(FitColumns({{1000, 1500}}, {800}, 5000), std::vector<int>({1500 + 650 + (5000 - (400 + 2150))}));
    // An empty list: the headers alone.
    EXPECT_EQ(FitColumns({{700}, {300}}, {100, 100}, 0), std::vector<int>({1350, 950}));
    // A hidden column stays hidden but its room still narrows the last one.
    const std::vector<int> fitted = FitColumns({{1000}, {2000}, {500}}, {900, 0, 900}, 8000);
    EXPECT_EQ(fitted[1], 0);
    EXPECT_EQ(fitted[2], 500 + 650 + (8000 - (1650 + 2650 + 400 + 1150)));
}

// A list too narrow for the fitted columns narrows them, each by its share
// of its padding; a text is never cut ("Progr..."): the list scrolls
// sideways then. A hidden column takes no room.
TEST(DecisionEditorLayout, ColumnsTooWideForTheListGiveUpTheirPaddingNeverTheirTexts) {
    const struct {
        const char* what;
        std::vector<std::vector<int>> texts;  // header first, then cells
        std::vector<int> current;
        int listWidth;
        std::vector<int> widths;
    } cases[] = {
        // Fitted 2650 + 1650 + 400 = 4700: 700 too wide, half of each padding goes.
        {"padding first", {{1000, 2000}, {1000}}, {1, 1}, 4000, {2300, 1300}},
        // No padding left: the cells keep their width, the list scrolls.
        {"never the cells", {{1000, 2000}, {1000}}, {1, 1}, 2900, {2000, 1000}},
        {"headers alone do not fit", {{1000, 2000}, {1000}}, {1, 1}, 1000, {2000, 1000}},
        {"a hidden column takes no room", {{1000, 2000}, {5000}, {1000}}, {1, 0, 1}, 4000, {2300, 0, 1300}},
        {"room enough", {{1000, 2000}, {1000}}, {1, 1}, 4700, {2650, 1650}},
        {"before the list has a width", {{1000, 2000}, {1000}}, {1, 1}, 0, {2650, 1650}},
    };
    for (const auto& c : cases) EXPECT_EQ(FitColumns(c.texts, c.current, c.listWidth), c.widths) << c.what;
}

TEST(DecisionEditorLayout, SourceViewTakesThePaneBelowItsBar) {
    const SourcePaneRects rects = SplitSourcePane({100, 200, 3000, 1000}, 300);
    EXPECT_EQ(rects.bar, (TwipsRect{100, 200, 3000, 300}));
    EXPECT_EQ(rects.view, (TwipsRect{100, 500, 3000, 700}));
    EXPECT_EQ(SplitSourcePane({0, 0, 100, 200}, 300).view.height, 0);
}

TEST(DecisionEditorLayout, DefaultPanesPutTheLogUnderTheListsAndTheSource) {
    const PaneSplit layout = DefaultPanes(13410, 6825);
    EXPECT_EQ(WritePaneSplit(layout), "1:(v769 (h500 (v500 Decisions Objects) Source) Log)");
    EXPECT_EQ(layout.PaneNames(), PaneKeys());
}

TEST(DecisionEditorLayout, KeptArrangementNeedsItsSignature) {
    EXPECT_EQ(KeptLayoutText("xdecisions,objects,source,logLAYOUT"), QString("LAYOUT"));
    EXPECT_EQ(KeptLayoutText(KeepLayoutText("1:Decisions")), QString("1:Decisions"));
    EXPECT_FALSE(KeptLayoutText(""));
    EXPECT_FALSE(KeptLayoutText("XDecisions,Objects,Log,Source1:x"));
    EXPECT_FALSE(KeptLayoutText("XDecisions"));
}

TEST(DecisionEditorLayout, TargetRestrictionWords) {
    struct Case {
        const char* setting;
        int current, expected;
    };
    const Case cases[] = {{"Project", 0, 1}, {"PROJECT", 0, 1}, {"workspace", 1, 0}, {"Projects", 1, 1}, {"", 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(TargetButtonValue(c.setting, c.current), c.expected) << c.setting;
    EXPECT_EQ(TargetSetting(0), "Workspace");
    EXPECT_EQ(TargetSetting(1), "Project");
    EXPECT_EQ(TargetSetting(2), "");
}

}  // namespace
}  // namespace decisioneditor
