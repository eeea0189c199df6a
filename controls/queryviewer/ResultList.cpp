/*
 * Holds the distinct records of a result in memory and does the page arithmetic for them.
 * SetColumns has to come before Add, because it empties the list and Add cuts or pads each row to
 * the current column count. Sort and RemoveObject rely on that width: they check an index against
 * the columns and then index the rows directly. The paging functions keep no state and work on
 * record numbers counted from 1.
 */
#include "controls/queryviewer/ResultList.h"

#include <algorithm>

namespace queryviewer {

QString CaptionOfField(const QString& name) {
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']')) return name.mid(1, name.size() - 2);
    return name;
}

// The length test keeps a lone "~", which both begins and ends with a tilde, from counting as a
// key caption.
bool IsKeyCaption(const QString& caption) {
    return caption.size() >= 2 && caption.startsWith(u'~') && caption.endsWith(u'~');
}

Alignment AlignmentOf(std::size_t index, const QString& typeName) {
    if (index == 0) return Alignment::Left;
    if (typeName.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) return Alignment::Right;
    if (typeName.compare(QLatin1String("BOOLEAN"), Qt::CaseInsensitive) == 0) return Alignment::Centre;
    return Alignment::Left;
}

void ResultList::Clear() {
    columns_.clear();
    rows_.clear();
    seen_.clear();
}

void ResultList::SetColumns(std::vector<ResultColumn> columns) {
    Clear();
    columns_ = std::move(columns);
}

bool ResultList::Add(QStringList values) {
    // Every folded value behind its length: two records share a key only
    // when they agree field by field, whatever characters the values hold.
    QString key;
    // ("ab", "c") gives "2:ab1:c" and ("a", "bc") gives "1:a2:bc", where plain joining would give
    // "abc" for both. The key is built before the row is fitted to the columns, so values beyond
    // the last column still tell records apart.
    for (const QString& value : values) {
        const QString folded = value.toCaseFolded();
        key += QString::number(folded.size()) + u':' + folded;
    }
    if (!seen_.insert(key).second) return false;
    values.resize(columns_.size());
    rows_.push_back(std::move(values));
    return true;
}

const QString& ResultList::Cell(std::size_t row, std::size_t column) const {
    // Static because the function returns a reference. Only the column is guarded; `row` must be
    // below RowCount().
    static const QString kEmpty;
    const QStringList& values = rows_[row];
    return column < static_cast<std::size_t>(values.size()) ? values[column] : kEmpty;
}

int ResultList::FindColumn(const QString& caption) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].caption.compare(caption, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

void ResultList::Sort(std::size_t column, bool ascending) {
    if (column >= columns_.size()) return;
    // Descending order tests order > 0 rather than negating the ascending test: the comparison
    // must stay strict, and equal texts then keep their order both ways.
    std::stable_sort(rows_.begin(), rows_.end(), [column, ascending](const QStringList& a, const QStringList& b) {
        const int order = a[column].compare(b[column], Qt::CaseInsensitive);
        return ascending ? order < 0 : order > 0;
    });
}

std::size_t ResultList::RemoveObject(std::size_t typeColumn, std::size_t idColumn, const QString& objectId) {
    if (typeColumn >= columns_.size() || idColumn >= columns_.size()) return 0;
    // Compares in place without joining type and id. The length test comes first and keeps
    // objectId[type.size()] in range: "Job#12" matches "JOB" and "12" since 6 = 3 + 1 + 2. The
    // keys in seen_ stay, so Add goes on refusing a removed record until Clear.
    const auto shows = [&](const QStringList& row) {
        const QString& type = row[typeColumn];
        const QString& id = row[idColumn];
        return objectId.size() == type.size() + 1 + id.size() &&
               objectId.startsWith(type, Qt::CaseInsensitive) && objectId[type.size()] == u'#' &&
               objectId.endsWith(id, Qt::CaseInsensitive);
    };
    const auto kept = std::remove_if(rows_.begin(), rows_.end(), shows);
    const auto removed = static_cast<std::size_t>(rows_.end() - kept);
    rows_.erase(kept, rows_.end());
    return removed;
}

// With 8 columns a page holds at most 350000 / 8 = 43750 records; no columns gives 0 instead of a
// division by zero.
std::size_t PageSizeFor(std::size_t rows, std::size_t columns) {
    if (columns == 0) return 0;
    return std::min(rows, kPageCells / columns);
}

// With 120 rows and pages of 50, the page after record 100 is 101..120, and the one after 120 is
// 1..50. With no rows the result is {1, 0}, an empty range.
PageRange NextPage(std::size_t lastRecord, std::size_t pageSize, std::size_t rows) {
    std::size_t first = lastRecord + 1;
    if (first > rows) first = 1;
    return {first, std::min(rows, first + pageSize - 1)};
}

// With pages of 50, the page before record 51 is 1..50 and the one before 31 is the short 1..30.
// From record 1 of 120 it wraps to 71..120. Testing last >= pageSize first keeps the unsigned
// subtraction from wrapping.
PageRange PreviousPage(std::size_t firstRecord, std::size_t pageSize, std::size_t rows) {
    const std::size_t last = firstRecord > 1 ? firstRecord - 1 : rows;
    return {last >= pageSize ? last - pageSize + 1 : 1, last};
}

}  // namespace queryviewer
