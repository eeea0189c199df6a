// The result list behind the viewer's grid: pages, wrapping, sorting,
// duplicates and the rows of deleted objects.
#include "controls/queryviewer/ResultList.h"

#include <gtest/gtest.h>

using namespace queryviewer;

namespace {

// The key doubles as the field name, and its caption comes from CaptionOfField, so "[~type~1~]" is
// shown as "~type~1~". The alignment is fixed because the tests of list contents never look at it.
std::vector<ResultColumn> Columns(std::initializer_list<const char*> keys) {
    std::vector<ResultColumn> columns;
    for (const char* key : keys) columns.push_back({key, CaptionOfField(key), Alignment::Left});
    return columns;
}

// Reads through Cell in the list's present row order, so a comparison with the result pins the
// order left by Sort or RemoveObject as well as the values.
QStringList Column(const ResultList& list, std::size_t column) {
    QStringList values;
    for (std::size_t row = 0; row < list.RowCount(); ++row) values << list.Cell(row, column);
    return values;
}

}  // namespace

// The size is the smaller of the row count and 350000 divided by the column count. Three columns
// give 116666, or 349998 cells, while 1234 rows of seven columns need only 8638 cells and fit on
// one page. No rows give a page size of 0.
TEST(QueryViewerPaging, PageSizeKeepsAPageUnder350000Cells) {
    struct Case {
        std::size_t rows, columns, pageSize;
    } cases[] = {
        {200000, 3, 116666},  // 350000 / 3, the whole part
        {2, 3, 2},
        {350000, 1, 350000},
        {500000, 1, 350000},
        {1234, 7, 1234},
        {0, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageSizeFor(c.rows, c.columns), c.pageSize) << c.rows << " rows, " << c.columns << " columns";
}

// Ranges count records from 1 and include both ends. NextPage takes the last record on show and
// PreviousPage the first. Going back from record 1 shows the last full page's worth, 200000 -
// 116666 + 1 = 83335 onwards, so it overlaps the page that going forward would show.
TEST(QueryViewerPaging, PagesWrapAroundAtBothEnds) {
    // 200,000 rows of three columns: pages of 116,666.
    const std::size_t rows = 200000, size = PageSizeFor(rows, 3);
    struct Case {
        const char* what;
        PageRange page, expected;
    } cases[] = {
        {"second page", NextPage(size, size, rows), {116667, 200000}},
        {"next from the last page is the first", NextPage(200000, size, rows), {1, 116666}},
        {"previous from the first page is the last page's size from the end",
         PreviousPage(1, size, rows), {83335, 200000}},
        {"previous from the second page", PreviousPage(116667, size, rows), {1, 116666}},
        {"previous near the start stops at record 1", PreviousPage(10, size, rows), {1, 9}},
        {"a result of one page shows it again", NextPage(2, 2, 2), {1, 2}},
        {"and back", PreviousPage(1, 2, 2), {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.page, c.expected) << c.what;
}

// Brackets come off only as a pair, so "[x" stays as it is. A key caption needs the tilde at its
// end too, which is why "~id" is not one.
TEST(QueryViewerResult, CaptionsAlignmentsAndKeyColumns) {
    EXPECT_EQ(CaptionOfField("[~type~1~]"), "~type~1~");
    EXPECT_EQ(CaptionOfField("Name"), "Name");
    EXPECT_EQ(CaptionOfField("[x"), "[x");
    EXPECT_EQ(CaptionOfField("[]"), "");
    EXPECT_TRUE(IsKeyCaption("~id~2~"));
    EXPECT_FALSE(IsKeyCaption("~id"));
    EXPECT_FALSE(IsKeyCaption("Name"));
    EXPECT_EQ(AlignmentOf(0, "INTEGER"), Alignment::Left);  // the first field is always left
    EXPECT_EQ(AlignmentOf(1, "integer"), Alignment::Right);
    EXPECT_EQ(AlignmentOf(2, "Boolean"), Alignment::Centre);
    EXPECT_EQ(AlignmentOf(3, "STRING"), Alignment::Left);
}

// A record is a duplicate only when it agrees with an earlier one field by
// field (letter case aside); values never run together across fields,
// whatever separators or digits they hold.
TEST(QueryViewerResult, RecordsAgreeingInEveryValueShowOnce) {
    struct Case {
        QStringList first, second;
        bool duplicate;
    };
    // The tab pairs guard against comparing joined records: "a\tb", "c" and "a", "b\tc" would both
    // join with tabs to the same text.
    const Case cases[] = {
        {{"PAYROLL", "batch"}, {"payroll", "BATCH"}, true},  // the same, in other letter case
        {{"PAYROLL", "batch"}, {"PAYROLL", "online"}, false},
        {{"A\tB", ""}, {"A", "B"}, false},
        {{"a\tb", "c"}, {"a", "b\tc"}, false},
        {{"1:a", "b"}, {"1", "a1:b"}, false},  // a value that looks like a length prefix
        {{"2:ab", ""}, {"2", "ab"}, false},
        {{"", ""}, {"", ""}, true},
        {{"x", ""}, {"", "x"}, false},
    };
    for (const Case& c : cases) {
        // Each case needs a list of its own, or a record from an earlier case could make the first
        // Add fail.
        ResultList list;
        list.SetColumns(Columns({"Name", "Kind"}));
        EXPECT_TRUE(list.Add(c.first));
        // Add answers whether the record was stored, so a duplicate gives false and leaves the row
        // count at 1.
        EXPECT_EQ(list.Add(c.second), !c.duplicate) << c.first.join('|').toStdString() << " / "
                                                    << c.second.join('|').toStdString();
        EXPECT_EQ(list.RowCount(), c.duplicate ? 1u : 2u);
    }
}

TEST(QueryViewerResult, SortingComparesTextsAndKeepsTheOrderOfEqualOnes) {
    ResultList list;
    list.SetColumns(Columns({"Name", "Lines"}));
    for (const auto& [name, lines] : {std::pair{"b", "9"}, {"A", "10"}, {"c", "11"}, {"a", "9"}})
        list.Add({name, lines});
    list.Sort(1, true);
    EXPECT_EQ(Column(list, 1), QStringList({"10", "11", "9", "9"}));  // numbers sort as text
    EXPECT_EQ(Column(list, 0), QStringList({"A", "c", "b", "a"}));    // equal texts keep their order
    list.Sort(0, true);
    EXPECT_EQ(Column(list, 0), QStringList({"A", "a", "b", "c"}));  // letter case does not order
    // Descending order is not the ascending one reversed: "A" still stands before "a", because
    // equal texts keep the order they had before the sort.
    list.Sort(0, false);
    EXPECT_EQ(Column(list, 0), QStringList({"c", "b", "A", "a"}));
    EXPECT_EQ(list.FindColumn("LINES"), 1);
    EXPECT_EQ(list.FindColumn("Size"), -1);
}

// RemoveObject takes the type column, the id column and an object id of the form TYPE#number, and
// returns how many rows went. One object can stand in several column pairs, so each pair needs its
// own call.
TEST(QueryViewerResult, RowsOfADeletedObjectGoAtEveryLevel) {
    ResultList list;
    list.SetColumns(Columns({"Caller", "[~type~1~]", "[~id~1~]", "Callee", "[~type~2~]", "[~id~2~]"}));
    list.Add({"PAYROLL", "VAZ", "3", "TAXES", "VAZ", "7"});
    list.Add({"BILLING", "VAZ", "4", "PAYROLL", "VAZ", "3"});
    list.Add({"BILLING", "VAZ", "4", "TAXES", "VAZ", "7"});
    // The number 33 begins with the removed 3, so this row survives only if ids are compared
    // whole.
    list.Add({"ORDERS", "VAZ", "33", "TAXES", "VAZ", "7"});
    EXPECT_EQ(list.RemoveObject(1, 2, "vaz#3"), 1u);
    EXPECT_EQ(list.RemoveObject(4, 5, "VAZ#3"), 1u);
    EXPECT_EQ(list.RemoveObject(1, 2, "VAZ#33x"), 0u);
    EXPECT_EQ(list.RemoveObject(1, 2, "VAZ3"), 0u);
    EXPECT_EQ(Column(list, 0), QStringList({"BILLING", "ORDERS"}));
}
