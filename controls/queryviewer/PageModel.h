#pragma once
// The grid's page: records first..last of the result list, one grid column
// per list column. Headers carry the caption and the sort mark; the row
// header numbers the records. Rows past the end of the list stay empty.
#include "controls/queryviewer/ObjectList.h"
#include "controls/queryviewer/ResultList.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

namespace queryviewer {

// The pictures of the tool buttons ("Query.Refresh", ...) and of the sort
// marks; drawn, so the library ships no image files.
QIcon ButtonImage(const QString& key);
QIcon SortImage(SortMark mark);
// The picture key of a mark ("Sort.None", "Sort.Down", "Sort.Up"); the
// header gives it under Qt::UserRole.
const char* MarkKey(SortMark mark);

class PageModel final : public QAbstractTableModel {
public:
    explicit PageModel(const ResultList& result) : result_(result) {}

    // Shows records first..last (from 1); an empty range shows nothing.
    void SetPage(std::size_t first, std::size_t last);
    void Clear() { SetPage(0, 0); }
    std::size_t First() const { return first_; }
    // The list row of page row `row`; past the end when the page reaches beyond the list.
    std::size_t ListRow(int row) const { return first_ - 1 + static_cast<std::size_t>(row); }
    bool HasRecord(int row) const { return row >= 0 && ListRow(row) < result_.RowCount(); }

    SortMark Mark(int column) const;
    void SetMark(int column, SortMark mark);
    // Every column back to "not sorted".
    void ResetMarks();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ResultList& result_;
    std::size_t first_ = 0, rows_ = 0, columns_ = 0;
    int numberWidth_ = 0;
    std::vector<SortMark> marks_;
};

}  // namespace queryviewer
