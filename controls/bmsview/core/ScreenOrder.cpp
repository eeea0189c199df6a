#include "controls/bmsview/core/ScreenOrder.h"

#include <algorithm>
#include <cstdlib>

namespace bms {
namespace {

int Centre(const BmsField& field) { return field.Left + field.Length / 2; }

}  // namespace

void ScreenOrder::Build(const FieldFile& file) {
    Clear();
    const int count = int(file.fields.size());
    indexOfField_.assign(std::size_t(count) + 1, -1);
    for (int number = 1; number <= count; ++number) {
        if (!file.Inside(number)) continue;
        const BmsField& field = file.Field(number);
        items_.push_back({number, file.width * (field.Top - 1) + field.Left - 1});
    }
    // Stable: of fields that start in one cell the first in the file stays.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const OrderItem& a, const OrderItem& b) { return a.position < b.position; });
    items_.erase(std::unique(items_.begin(), items_.end(),
                             [](const OrderItem& a, const OrderItem& b) { return a.position == b.position; }),
                 items_.end());
    for (std::size_t i = 0; i < items_.size(); ++i) indexOfField_[std::size_t(items_[i].field)] = int(i);
}

void ScreenOrder::Clear() {
    items_.clear();
    indexOfField_.clear();
}

int ScreenOrder::IndexOf(int field) const {
    return field > 0 && std::size_t(field) < indexOfField_.size() ? indexOfField_[std::size_t(field)] : -1;
}

int FieldNavigator::NextField(const ScreenOrder& order, int current) {
    goalColumn_ = 0;
    if (order.Empty()) return current;
    const int index = order.IndexOf(current);
    // From the last field, and from a field outside the order, to the first.
    if (index < 0 || index + 1 == int(order.Items().size())) return order.First();
    return order.Items()[std::size_t(index) + 1].field;
}

int FieldNavigator::PreviousField(const ScreenOrder& order, int current) {
    goalColumn_ = 0;
    const int index = order.IndexOf(current);
    if (index < 0) return current;
    return order.Items()[std::size_t(index > 0 ? index - 1 : int(order.Items().size()) - 1)].field;
}

int FieldNavigator::CentreDistance(const FieldFile& file, int current, int field) {
    if (goalColumn_ == 0) goalColumn_ = Centre(file.Field(current));
    return std::abs(goalColumn_ - Centre(file.Field(field)));
}

// From the last item backwards: the row of the first field above the
// current one (the bottom row when there is none), then the nearest field
// of that row; on equal distances the one found first (further right).
int FieldNavigator::FieldAbove(const FieldFile& file, const ScreenOrder& order, int current) {
    const auto& items = order.Items();
    if (items.empty() || current < 1 || current > int(file.fields.size())) return current;
    const int row = file.Field(current).Top;
    int start = int(items.size()) - 1;
    while (start >= 0 && file.Field(items[std::size_t(start)].field).Top >= row) --start;
    if (start < 0) start = int(items.size()) - 1;
    const int targetRow = file.Field(items[std::size_t(start)].field).Top;
    int best = current, bestDistance = -1;
    for (int i = start; i >= 0 && file.Field(items[std::size_t(i)].field).Top == targetRow; --i) {
        const int field = items[std::size_t(i)].field;
        const int distance = CentreDistance(file, current, field);
        if (bestDistance < 0 || distance < bestDistance) {
            best = field;
            bestDistance = distance;
        }
    }
    return best;
}

// The same forwards: the row below (the top row when there is none); on
// equal distances the field further left.
int FieldNavigator::FieldBelow(const FieldFile& file, const ScreenOrder& order, int current) {
    const auto& items = order.Items();
    if (items.empty() || current < 1 || current > int(file.fields.size())) return current;
    const int row = file.Field(current).Top;
    std::size_t start = 0;
    while (start < items.size() && file.Field(items[start].field).Top <= row) ++start;
    if (start == items.size()) start = 0;
    const int targetRow = file.Field(items[start].field).Top;
    int best = current, bestDistance = -1;
    for (std::size_t i = start; i < items.size() && file.Field(items[i].field).Top == targetRow; ++i) {
        const int field = items[i].field;
        const int distance = CentreDistance(file, current, field);
        if (bestDistance < 0 || distance < bestDistance) {
            best = field;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace bms
