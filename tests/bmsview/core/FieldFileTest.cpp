// The field-record file: the header, the 23 values of a field line, linear
// offsets, and the faults of malformed lines with their line and value.
#include "FieldLines.h"
#include "controls/bmsview/core/FieldFile.h"

#include <gtest/gtest.h>

namespace {

using bms::FieldFile;
using bms::ParseFieldFile;
using namespace bms_test;

TEST(BmsFieldFile, ReadsEveryValueOfAFieldLine) {
    // Holds 24 values. The last one lies past the 23 that a field line has and must be ignored
    // without a problem being reported.
    const QString line = QStringList{"CUSTNO", "7", "1561", "1", "4", "x6", "2", "00012345", "9", "128", "5", "8",
                                     "x13", "3", "16", "9(8)", "ZZ9", "100", "1", "1", "5", "20", "4", "beyond"}
                             .join(u'\t');
    const FieldFile file = ParseFieldFile(File("80\t24", {line}));
    ASSERT_TRUE(file.problems.empty()) << file.problems.front().Describe().toStdString();
    EXPECT_EQ(file.width, 81);  // a column more than the map declares
    EXPECT_EQ(file.height, 24);
    // Asserted rather than expected, since the reference below would be invalid if no field had
    // been read.
    ASSERT_EQ(file.fields.size(), 1u);
    const bms::BmsField& f = file.fields[0];
    EXPECT_EQ(f.Name, "CUSTNO");
    EXPECT_EQ(f.Extra2, 7);
    EXPECT_EQ(f.Attributes, 1561);
    EXPECT_EQ(f.CaseDBCS, 1);
    EXPECT_EQ(f.Color, 4);
    EXPECT_EQ(f.Extra6, "x6");
    EXPECT_EQ(f.HiLight, 2);
    // Stays text: read as a number it would lose its leading zeros.
    EXPECT_EQ(f.InitText, "00012345");
    EXPECT_EQ(f.Extra9, 9);
    EXPECT_EQ(f.Justify, 128);
    EXPECT_EQ(f.Length, 8);  // value 12 replaces value 11
    EXPECT_EQ(f.Extra13, "x13");
    EXPECT_EQ(f.Occurs, 3);
    EXPECT_EQ(f.OutLine, 16);
    EXPECT_EQ(f.PicIn, "9(8)");
    EXPECT_EQ(f.PicOut, "ZZ9");
    EXPECT_EQ(f.PanelType, 100);
    EXPECT_EQ(f.Sosi, 1);
    EXPECT_EQ(f.Transp, 1);
    EXPECT_EQ(f.ValidN, 5);
    // The position comes last and column first: value 22 is the column, value 23 the row.
    EXPECT_EQ(f.Left, 20);
    EXPECT_EQ(f.Top, 4);
}

TEST(BmsFieldFile, LinearOffsetBecomesRowAndColumn) {
    // 100 on an 81-column screen: column 100 mod 81 + 1, row 100 div 81 + 1.
    const FieldFile file = ParseFieldFile(File("80\t24", {Field("A", 100, -1, 4)}));
    ASSERT_EQ(file.fields.size(), 1u);
    // 100 div 81 is 1 with 19 left over. The offset counts cells from 0 while rows and columns
    // count from 1, so this is column 20 in row 2. Dividing by the declared 80 would give column
    // 21.
    EXPECT_EQ(file.fields[0].Left, 20);
    EXPECT_EQ(file.fields[0].Top, 2);
    EXPECT_TRUE(file.problems.empty());
}

TEST(BmsFieldFile, LineEndsAndBlankLines) {
    // The last line has no line end here and must still be read. The blank line between the fields
    // gives neither a field nor a fault.
    const QByteArray lf = "80\t24\n" + Field("A", 1, 1, 2).toUtf8() + "\n\n" + Field("B", 2, 1, 2).toUtf8();
    // Ends in CR, CR LF, so lone CRs and a pair occur in one file.
    const QByteArray cr = "80\t24\r" + Field("A", 1, 1, 2).toUtf8() + "\r" + Field("B", 2, 1, 2).toUtf8() + "\r\r\n";
    for (const QByteArray& bytes : {lf, cr}) {
        const FieldFile file = ParseFieldFile(bytes);
        ASSERT_EQ(file.fields.size(), 2u);
        EXPECT_EQ(file.fields[1].Name, "B");
        EXPECT_TRUE(file.problems.empty());
    }
}

TEST(BmsFieldFile, TextThatIsNotUtf8IsReadAsWindows1252) {
    // The bytes are put in after toUtf8, because a QString would encode them as valid UTF-8. FC
    // cannot start a UTF-8 sequence, so the text is read as Windows-1252, where FC is ü and DF is
    // ß.
    const QByteArray bytes = "80\t24\r\n" + Field("A", 1, 1, 4, 0, "Gr").toUtf8().replace("Gr", "Gr\xFC\xDF") + "\r\n";
    const FieldFile file = ParseFieldFile(bytes);
    ASSERT_EQ(file.fields.size(), 1u);
    EXPECT_EQ(file.fields[0].InitText, QString::fromUtf8("Grüß"));
}

// A faulty value ends its line: the values before it stay, the rest keep
// their initial values, and the fault names the line and the value.
struct MalformedCase {
    const char* what;
    QString line;
    const char* expected;
    // What the field holds after the fault. In the first case colour fails at value 5, so the
    // length in value 12 is never reached and both stay 0.
    int color, length;
};

TEST(BmsFieldFile, MalformedFieldLines) {
    const MalformedCase cases[] = {
        {"empty colour", FieldLine({{1, "A"}, {5, ""}, {12, "4"}}), "line 2, value 5: Color: the value is empty", 0, 0},
        {"word for a number", FieldLine({{5, "red"}, {12, "4"}}), "line 2, value 5: Color: \"red\" is not a whole number",
         0, 0},
        {"16-bit overflow", FieldLine({{5, "70000"}, {12, "4"}}), "line 2, value 5: Color: 70000 is outside -32768 to 32767",
         0, 0},
        {"negative length", FieldLine({{5, "3"}, {11, "5"}, {12, "-2"}}),
         "line 2, value 12: Length: -2 is outside 0 to 32767", 3, 5},  // value 11 stands
        {"short line", FieldLine({{5, "3"}, {12, "4"}}, 22), "line 2: the line has 22 values, 23 expected", 3, 4},
        {"outside the screen", FieldLine({{5, "1"}, {12, "4"}, {22, "5"}, {23, "25"}}),
         "line 2: the field at row 25, column 5 lies outside the screen of 24 rows and 81 columns", 1, 4},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldFile file = ParseFieldFile(File("80\t24", {c.line, Field("NEXT", 3, 1, 2)}));
        // Exactly one problem also shows that the fault does not spread to the well-formed line
        // after it.
        ASSERT_EQ(file.problems.size(), 1u);
        EXPECT_EQ(file.problems[0].Describe().toStdString(), c.expected);
        ASSERT_EQ(file.fields.size(), 2u);  // the field is kept, and so is the next line
        EXPECT_EQ(file.fields[0].Color, c.color);
        EXPECT_EQ(file.fields[0].Length, c.length);
        EXPECT_EQ(file.fields[1].Name, "NEXT");
        // The faulty field does not count as inside. A fault at value 5 or 12 ends the line before
        // the position is read, the short line lacks its row, and row 25 is past the last of 24.
        EXPECT_FALSE(file.Inside(1));
    }
}

// The upper limit of 32766 leaves room for the extra column: 32766 + 1 is 32767, the largest
// 16-bit value. 400 by 200 passes both single limits but already has 80000 cells.
TEST(BmsFieldFile, AHeaderWithoutAScreenSizeGivesNoScreen) {
    const struct {
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"80\r\n", "line 1: the header needs the screen's width and height"},
        {"0\t24\r\n", "line 1, value 1: screen width: 0 is outside 1 to 32766"},
        {"80\tx\r\n", "line 1, value 2: screen height: \"x\" is not a whole number"},
        {"400\t200\r\n", "line 1: a screen of 400 by 200 has more than 32767 cells"},
    };
    for (const auto& c : cases) {
        // A good field line follows each bad header, so the empty field list shows that nothing is
        // read without a screen size.
        const FieldFile file = ParseFieldFile(c.bytes + Field("A", 1, 1, 2).toUtf8());
        EXPECT_FALSE(file.HasScreen());
        EXPECT_TRUE(file.fields.empty());
        ASSERT_EQ(file.problems.size(), 1u);
        EXPECT_EQ(file.problems[0].Describe().toStdString(), c.expected);
    }
    const FieldFile blank = ParseFieldFile("\r\n \r\n");
    EXPECT_FALSE(blank.HasScreen());
    ASSERT_EQ(blank.problems.size(), 1u);
    EXPECT_EQ(blank.problems[0].Describe(), "line 1: the file is empty: the header with the screen size is missing");
}

TEST(BmsFieldFile, AFileThatCannotBeReadIsOneProblem) {
    const FieldFile file = bms::ReadFieldFile("/nonexistent/ORDMENU.bmf");
    EXPECT_FALSE(file.HasScreen());
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, 0);
}

TEST(BmsFieldFile, TheSampleMapReadsCleanly) {
    const FieldFile file = bms::ReadFieldFile(ZIVO_SAMPLES_DIR "/maps/ORDMENU.bmf");
    EXPECT_TRUE(file.problems.empty());
    ASSERT_EQ(file.fields.size(), 14u);
    EXPECT_EQ(file.fields[12].Name, "MSG");
    EXPECT_EQ(file.fields[12].Top, 22);  // given as a linear offset
    EXPECT_EQ(file.fields[12].Left, 2);
}

}  // namespace
