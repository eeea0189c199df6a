// The screen order and moving between fields: Left and Right along the
// order with wrap-around, Up and Down to the nearest field of the row above
// or below, aiming at the goal column where a run of vertical moves began.
#include "FieldLines.h"
#include "controls/bmsview/core/ScreenOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace bms_test;

struct Screen {
    bms::FieldFile file;
    bms::ScreenOrder order;
    explicit Screen(const QStringList& lines) : file(bms::ParseFieldFile(File("80\t24", lines))) { order.Build(file); }
    std::vector<int> Fields() const {
        std::vector<int> fields;
        for (const bms::OrderItem& item : order.Items()) fields.push_back(item.field);
        return fields;
    }
};

TEST(BmsScreenOrder, FieldsByPositionLeavingOutSharedStartsAndFieldsOutside) {
    const Screen screen({Field("A", 2, 10, 4), Field("B", 1, 40, 4), Field("C", 2, 2, 4), Field("SAME", 2, 10, 2),
                         Field("OUT", 30, 1, 2)});
    EXPECT_EQ(screen.Fields(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(screen.order.Items()[2].position, 81 + 9);
    EXPECT_EQ(screen.order.First(), 2);
    EXPECT_EQ(screen.order.IndexOf(4), -1);  // drawn, never reached by keys
    EXPECT_EQ(screen.order.IndexOf(5), -1);
}

// Keys: L R U D. Each case starts at a field and lists where each key lands.
struct WalkCase {
    const char* what;
    int start;
    const char* keys;
    std::vector<int> visited;
    int goalAfter;
};

std::vector<int> Walk(const Screen& screen, bms::FieldNavigator& navigator, int current, const char* keys) {
    std::vector<int> visited;
    for (const char* key = keys; *key; ++key) {
        switch (*key) {
        case 'L': current = navigator.PreviousField(screen.order, current); break;
        case 'R': current = navigator.NextField(screen.order, current); break;
        case 'U': current = navigator.FieldAbove(screen.file, screen.order, current); break;
        case 'D': current = navigator.FieldBelow(screen.file, screen.order, current); break;
        }
        visited.push_back(current);
    }
    return visited;
}

TEST(BmsNavigation, ArrowKeys) {
    // Row 1: A (col 30-39, centre 35). Row 2: B (centre 7), C (centre 52).
    // Row 3: D (centre 4), E (centre 35), F (centre 62). Field 7 shares D's start.
    const Screen screen({Field("A", 1, 30, 10), Field("B", 2, 2, 10), Field("C", 2, 50, 4), Field("D", 3, 2, 4),
                         Field("E", 3, 33, 4), Field("F", 3, 60, 4), Field("DUP", 3, 2, 8)});
    const WalkCase cases[] = {
        {"Right along the order, from the last to the first", 5, "RRR", {6, 1, 2}, 0},
        {"Left along the order, from the first to the last", 2, "LLL", {1, 6, 5}, 0},
        {"Down keeps the goal column of the first field", 1, "DD", {3, 5}, 35},
        {"Up keeps it too", 5, "UU", {3, 1}, 35},
        {"Up from the top row to the bottom row", 1, "U", {5}, 35},
        {"Down from the bottom row to the top row", 6, "D", {1}, 62},
        {"Left and Right forget the goal column", 1, "DR", {3, 4}, 0},
        {"Right from a field outside the order goes to the first", 7, "R", {1}, 0},
        {"Left from a field outside the order stays", 7, "L", {7}, 0},
        {"Up and Down from a field outside the order use its row", 7, "U", {2}, 6},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        bms::FieldNavigator navigator;
        EXPECT_EQ(Walk(screen, navigator, c.start, c.keys), c.visited);
        EXPECT_EQ(navigator.GoalColumn(), c.goalAfter);
    }
}

TEST(BmsNavigation, EqualDistancesPreferRightGoingUpAndLeftGoingDown) {
    // X centre 21; L and R on row 2 are both 9 cells from it.
    const Screen screen({Field("X", 1, 20, 2), Field("L", 2, 11, 2), Field("R", 2, 29, 2)});
    bms::FieldNavigator down, up;
    EXPECT_EQ(Walk(screen, down, 1, "D"), std::vector<int>{2});
    EXPECT_EQ(Walk(screen, up, 1, "U"), std::vector<int>{3});  // wraps to the bottom row
}

TEST(BmsNavigation, AnEmptyScreenChangesNothing) {
    const Screen screen({});
    bms::FieldNavigator navigator;
    EXPECT_EQ(Walk(screen, navigator, 0, "LRUD"), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
