#pragma once
// The screen order of a map's fields and moving between them: fields by
// their linear position (row by row, left to right), Left and Right along
// that order with wrap-around, Up and Down to the nearest field of the row
// above or below, aiming at a remembered goal column so that a run of
// vertical moves keeps to the column where it began.
#include "controls/bmsview/core/Export.h"
#include "controls/bmsview/core/FieldFile.h"

#include <vector>

namespace bms {

struct OrderItem {
    int field = 0;     // field number, from 1
    int position = 0;  // width * (Top - 1) + Left - 1
};

class ZVBMSCORE_API ScreenOrder {
public:
    // The fields inside the screen by position; a field that starts where
    // an earlier one starts is left out (it is drawn but not reached by keys).
    void Build(const FieldFile& file);
    void Clear();

    const std::vector<OrderItem>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    // The first field of the order; 0 when it is empty.
    int First() const { return items_.empty() ? 0 : items_.front().field; }
    // The place of `field` in the order; -1 when it is not there.
    int IndexOf(int field) const;

private:
    std::vector<OrderItem> items_;
    std::vector<int> indexOfField_;  // by field number; -1 outside the order
};

// Moves from the current field; each returns the new current field, or the
// current one when there is nowhere to go (an empty order, a field outside it).
class ZVBMSCORE_API FieldNavigator {
public:
    int NextField(const ScreenOrder& order, int current);
    int PreviousField(const ScreenOrder& order, int current);
    int FieldAbove(const FieldFile& file, const ScreenOrder& order, int current);
    int FieldBelow(const FieldFile& file, const ScreenOrder& order, int current);

    // A mouse selection, Left and Right forget the goal column.
    void ClearGoalColumn() { goalColumn_ = 0; }
    int GoalColumn() const { return goalColumn_; }

private:
    int CentreDistance(const FieldFile& file, int current, int field);
    int goalColumn_ = 0;
};

}  // namespace bms
