#pragma once
// The whole result of a query as the viewer keeps it: the columns the
// record set names (with their captions and alignment) and one row per
// distinct record. The grid shows one page of it; sorting, the report and
// the removal of deleted objects work on all of it. No widgets here.
#include "controls/queryviewer/Export.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace queryviewer {

// How a column's values stand: the report right-aligns whole numbers and
// centres truth values.
enum class Alignment { Left, Right, Centre };

struct ResultColumn {
    QString key;      // the record set's field name
    QString caption;  // the key without its enclosing "[" and "]"
    Alignment alignment = Alignment::Left;
};

// The caption of a field: a name written in square brackets stands for its
// inner text ("[~id~1~]" shows as "~id~1~").
ZVQUERYREP_API QString CaptionOfField(const QString& name);
// Columns the user never sees: the key columns "~type~N~" and "~id~N~"
// (any caption that begins and ends with a tilde).
ZVQUERYREP_API bool IsKeyCaption(const QString& caption);
// The alignment of field `index` of type `typeName`: the first field is
// always left; "INTEGER" right, "BOOLEAN" centre, in any letter case.
ZVQUERYREP_API Alignment AlignmentOf(std::size_t index, const QString& typeName);

class ZVQUERYREP_API ResultList {
public:
    void Clear();
    void SetColumns(std::vector<ResultColumn> columns);
    // Adds a record unless an earlier one agrees with it in every value
    // (compared without regard to case); false for such a duplicate.
    bool Add(QStringList values);

    const std::vector<ResultColumn>& Columns() const { return columns_; }
    std::size_t ColumnCount() const { return columns_.size(); }
    std::size_t RowCount() const { return rows_.size(); }
    const QString& Cell(std::size_t row, std::size_t column) const;
    const QStringList& Row(std::size_t row) const { return rows_[row]; }
    // The first column whose caption equals `caption` (any case); -1 when none.
    int FindColumn(const QString& caption) const;

    // Re-orders every row by the text of one column. Texts compare without
    // regard to case, so "10" comes before "9"; equal texts keep their order.
    void Sort(std::size_t column, bool ascending);
    // Removes the rows whose object of the level with key columns
    // `typeColumn` and `idColumn` is `objectId` ("TYPE#n", any case); the
    // number of rows removed.
    std::size_t RemoveObject(std::size_t typeColumn, std::size_t idColumn, const QString& objectId);

private:
    std::vector<ResultColumn> columns_;
    std::vector<QStringList> rows_;
    std::unordered_set<QString> seen_;  // folded keys of the records added
};

// Paging: the grid holds at most this many cells on one page.
inline constexpr std::size_t kPageCells = 350000;
// Records per page for a result of `rows` rows and `columns` columns
// (hidden ones included): min(rows, 350000 / columns).
ZVQUERYREP_API std::size_t PageSizeFor(std::size_t rows, std::size_t columns);

// The records (from 1) a page shows.
struct PageRange {
    std::size_t first = 0, last = 0;
    bool operator==(const PageRange&) const = default;
};
// The page after the one ending at `lastRecord`; past the end it wraps to
// the first page.
ZVQUERYREP_API PageRange NextPage(std::size_t lastRecord, std::size_t pageSize, std::size_t rows);
// The page before the one starting at `firstRecord`; from the first page it
// wraps to the last `pageSize` records.
ZVQUERYREP_API PageRange PreviousPage(std::size_t firstRecord, std::size_t pageSize, std::size_t rows);

}  // namespace queryviewer
