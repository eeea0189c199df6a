// The RTF export: borders, one paragraph a row, fills between fields, the
// field texts on grey or white, and the sample map against its golden file.
#include "FieldLines.h"
#include "controls/bmsview/core/ScreenRtf.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace bms_test;

constexpr char kRowEnd[] = "\\u9474\\'a6\\par\\u9474\\'a6";

// Takes the fields through parser, screen order and export, and returns the output by lines
// without their CR. The header holds columns and rows, separated by a tab.
QList<QByteArray> RtfLines(const QStringList& fields, const QString& header = "80\t24") {
    const bms::FieldFile file = bms::ParseFieldFile(File(header, fields));
    bms::ScreenOrder order;
    order.Build(file);
    QList<QByteArray> lines = bms::ScreenRtf(file, order).split('\n');
    for (QByteArray& line : lines) {
        // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal form.
        // The empty piece after the last line break has no CR and is let through.
        EXPECT_TRUE(line.endsWith('\r') || line.isEmpty()) << "every line ends with CR LF";
        line.chop(line.endsWith('\r') ? 1 : 0);
    }
    return lines;
}

// A row has 81 cells for 80 columns, one more than the header says; the borders and the blank rows
// must agree on that.
TEST(BmsScreenRtf, AnEmptyScreenIsABoxOfBlankRows) {
    const QList<QByteArray> lines = RtfLines({});
    ASSERT_EQ(lines.size(), 10);  // nine lines and the end after the last CR LF
    EXPECT_EQ(lines[0], "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset204{}Courier New;;}}");
    EXPECT_EQ(lines[1], "{\\colortbl\\red0\\green0\\blue0;\\red210\\green210\\blue210;\\red255\\green255\\blue255;}\\fs17");
    EXPECT_EQ(lines[2], "{\\pard \\ri227 \\shading1000\\cbpat2");
    EXPECT_EQ(lines[3], "\\u9484\\'2b" + QByteArray("\\u9472\\'2d").repeated(81) + "\\u9488\\'2b\\par");
    EXPECT_EQ(lines[4], "\\u9474\\'a6");
    const QByteArray row(81, ' ');
    // With 24 rows there are 23 row ends between them; the right border of the last row follows on
    // the next line of the output.
    EXPECT_EQ(lines[5], (row + kRowEnd).repeated(23) + row);
    EXPECT_EQ(lines[6], "\\u9474\\'a6\\par");
    EXPECT_EQ(lines[7], "\\u9492\\'2b" + QByteArray("\\u9472\\'2d").repeated(81) + "\\u9496\\'2b\\par");
    EXPECT_EQ(lines[8], "} }");
    EXPECT_EQ(lines[9], "");
}

// Positions run on over rows of 81 cells: a field at column 78 with length 4 ends at 78 + 4 - 1 =
// 81 and so closes its row. Length counts characters before escaping: the seven of the last case
// are padded with one blank to 8.
TEST(BmsScreenRtf, FieldLines) {
    const struct {
        const char* what;
        QStringList fields;
        QList<QByteArray> expected;  // the field lines, after the left border of row 1
    } cases[] = {
        {"protected field at the first cell, padded", {Field("A", 1, 1, 4, 1, "AB")}, {"{\\chcbpat1 AB  }"}},
        {"auto-skip counts as protected, unprotected is white",
         {Field("A", 1, 1, 2, 3, "P"), Field("B", 1, 4, 2, 0, "U")},
         {"{\\chcbpat1 P }", " {\\chcbpat2 U }"}},
        {"text cut to the length", {Field("A", 1, 1, 3, 0, "ABCDEF")}, {"{\\chcbpat2 ABC}"}},
        {"a field ending the row closes it", {Field("A", 1, 78, 4, 0, "END!")},
         {QByteArray(77, ' ') + "{\\chcbpat2 END!}" + kRowEnd}},
        {"a gap over a row end", {Field("A", 2, 3, 1, 0, "X")}, {QByteArray(81, ' ') + kRowEnd + "  {\\chcbpat2 X}"}},
        {"an overlapping field is written where the output stands",
         {Field("A", 1, 1, 6, 0, "AAAAAA"), Field("B", 1, 3, 2, 0, "BB")},
         {"{\\chcbpat2 AAAAAA}", "{\\chcbpat2 BB}"}},
        {"braces, backslashes and other characters are escaped",
         {Field("A", 1, 1, 8, 0, QString::fromUtf8("{a}\\b\u00FC\u2500"))},
         {"{\\chcbpat2 \\{a\\}\\\\b\\u252?\\u9472? }"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QByteArray> lines = RtfLines(c.fields);
        ASSERT_GE(lines.size(), 10);
        // Five lines come before the fields: fonts, colours, paragraph, top border and the first
        // left border. The blanks in front of a field share its line.
        EXPECT_EQ(lines.mid(5, c.expected.size()), c.expected);
    }
}

// A starts in the third of four cells, so two of its ten characters fit. B then finds the output
// at the end of the screen and is written as an empty group.
TEST(BmsScreenRtf, AFieldIsCutAtTheLastCellOfTheScreen) {
    // Three columns and one row: a screen of four cells.
    const QList<QByteArray> lines = RtfLines({Field("A", 1, 3, 10, 0, "ABCDEFGHIJ"), Field("B", 1, 4, 5, 0, "XY")}, "3\t1");
    // The ten lines of an empty screen plus one for each of the two fields.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[5], "  {\\chcbpat2 AB}");
    EXPECT_EQ(lines[6], "{\\chcbpat2 }");
    EXPECT_EQ(lines[7], "");  // nothing left to fill
}

TEST(BmsScreenRtf, TheSampleMapEqualsItsGoldenFile) {
    const bms::FieldFile file = bms::ReadFieldFile(ZIVO_SAMPLES_DIR "/maps/ORDMENU.bmf");
    bms::ScreenOrder order;
    order.Build(file);
    const QByteArray actual = bms::ScreenRtf(file, order);
    QFile golden(ZIVO_FIXTURES_DIR "/bmsview/ORDMENU.rtf");
    // The file is opened without text translation, so the comparison covers the CR LF line ends
    // too.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    // The real output is kept in the working directory, where it can be compared with the golden
    // file.
    if (actual != expected) {
        QFile out("ORDMENU.rtf.actual");
        if (out.open(QIODevice::WriteOnly)) out.write(actual);
    }
    EXPECT_EQ(actual, expected) << "the export differs; written to ORDMENU.rtf.actual";
}

}  // namespace
