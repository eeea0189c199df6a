/*
 * Checks how a source position is packed: file and column share one 32-bit word, and the line is
 * kept beside it. The tests cover the packing limits, setters that must leave the other field
 * alone, and the ordering.
 */
#include "baselib/FileCoordinate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(BaselibFileCoordinate, PacksFileAndSignedColumnIntoOneWord) {
    // The word is the column shifted left by 18 bits, plus the file. File 1 with column 5 gives
    // 0x140000 + 1 = 0x00140001; column -1 fills the top 14 bits, giving 0xFFFC0000.
    struct Case {
        int file, line, column;
        int expectedFile, expectedColumn;
        std::uint32_t word;
    } cases[] = {
        {0, 0, 0, 0, 0, 0x00000000u},
        {1, 10, 5, 1, 5, 0x00140001u},
        {0, -1, -1, 0, -1, 0xFFFC0000u},            // no position
        {3, 7, -2, 3, -2, 0xFFF80003u},
        {0x3FFFF, 1, 8191, 0x3FFFF, 8191, 0x7FFFFFFFu},  // largest file and column
        {5, 1, -8192, 5, -8192, 0x80000005u},       // smallest column
        {2, 1, 8192, 2, -8192, 0x80000002u},        // the column wraps within 14 bits
        {0x40001, 1, 0, 1, 0, 0x00000001u},         // the file keeps its 18 bits
    };
    for (const Case& c : cases) {
        FileCoordinate fc(c.file, c.line, c.column);
        EXPECT_EQ(fc.File(), c.expectedFile) << c.file << "," << c.column;
        EXPECT_EQ(fc.Line(), c.line);
        EXPECT_EQ(fc.Column(), c.expectedColumn) << c.file << "," << c.column;
        EXPECT_EQ(fc.Word(), c.word) << c.file << "," << c.column;
        // Callers test "a negative packed word" for a negative column.
        EXPECT_EQ(std::int32_t(fc.Word()) < 0, c.expectedColumn < 0);

        FileCoordinate copy;
        copy.SetWord(fc.Word());
        // The word does not hold the line, so a copy needs both.
        copy.SetLine(fc.Line());
        EXPECT_EQ(copy, fc);
    }
}

TEST(BaselibFileCoordinate, SettersKeepTheOtherField) {
    FileCoordinate fc(7, 3, -5);
    fc.SetColumn(12);
    EXPECT_EQ(fc.File(), 7);
    fc.SetFile(9);
    EXPECT_EQ(fc.Column(), 12);
    fc.SetColumn(-1);
    EXPECT_EQ(fc.File(), 9);
    EXPECT_EQ(fc.Column(), -1);
}

TEST(BaselibFileCoordinate, OrdersByLineThenSignedColumn) {
    // The line decides first: d follows c although its column is lower.
    const FileCoordinate a(0, 4, -1), b(0, 4, 0), c(0, 4, 9), d(0, 5, -3);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    EXPECT_LE(a, a);
    EXPECT_GE(d, a);
    EXPECT_GT(d, c);
    EXPECT_FALSE(a < a);
    EXPECT_EQ(FileCoordinate::None(), FileCoordinate(0, -1, -1));
}

}  // namespace
