// A field's cells, shown text and colours; its property rows.
#include "FieldLines.h"
#include "baselib/DataPath.h"
#include "controls/bmsview/core/FieldLook.h"
#include "controls/bmsview/core/FieldProperties.h"
#include "workspace/Strings.h"

#include <gtest/gtest.h>

namespace {

// Sets just the members that the cells and the caption are tested on; Color, Attributes and
// HiLight keep the defaults of BmsField. Mind the order of the arguments: left comes before top
// here, while Field() in FieldLines.h takes top before left.
bms::BmsField MakeField(int left, int top, int length, const QString& text, int justify = 0, int occurs = 0) {
    bms::BmsField field;
    field.Left = left;
    field.Top = top;
    field.Length = length;
    field.InitText = text;
    field.Justify = justify;
    field.Occurs = occurs;
    return field;
}

// Record positions count from 1. The expected row counts from 0 but the column does not: left 10,
// top 3 gives column 10, row 2. Occurs is the height in rows, and both 0 and 1 mean a single row.
TEST(BmsFieldLook, CellsAndCaption) {
    EXPECT_EQ(bms::FieldCells(MakeField(1, 1, 5, "")), (bms::CellRect{1, 0, 5, 1}));
    EXPECT_EQ(bms::FieldCells(MakeField(10, 3, 4, "", 0, 3)), (bms::CellRect{10, 2, 4, 3}));
    EXPECT_EQ(bms::FieldCells(MakeField(10, 3, 4, "", 0, 1)).height, 1);
    const struct {
        bms::BmsField field;
        const char* caption;
    } cases[] = {
        {MakeField(1, 1, 5, "ABCDEFGH"), "ABCDE"},
        {MakeField(1, 1, 5, "AB", 128), " AB"},
        {MakeField(1, 1, 5, "A&B", 2), "  A&B"},
        {MakeField(1, 1, 5, "AB", 8), "AB"},
        {MakeField(1, 1, 0, "AB"), ""},
    };
    // The text is first cut to Length, then placed: with 5 cells, "AB" centred (128) leaves 3 free
    // cells and gets 3 / 2 = 1 blank in front, and "A&B" moved to the right (2) gets 5 - 3 = 2. No
    // blanks are added behind the text, an ampersand is not doubled, and Length 0 gives an empty
    // caption.
    for (const auto& c : cases) EXPECT_EQ(bms::FieldCaption(c.field).toStdString(), c.caption);
}

// The expected pairs are text colour, then background. An unprotected field has the grey
// background 48, 48, 48, a protected one black. Reverse video swaps the pair, so the protected
// field of the last case gets black text on its own colour.
TEST(BmsFieldLook, Colours) {
    const struct {
        int color, attributes, hilight;
        bms::FieldColours expected;
    } cases[] = {
        {0, 0, 0, {{0, 192, 1}, {48, 48, 48}}},
        {8, 0, 0, {{0, 192, 1}, {48, 48, 48}}},  // codes outside draw like 0
        {5, bms::kProtected | bms::kBright, 0, {{255, 0, 0}, {0, 0, 0}}},
        {7, bms::kBright | bms::kDark, 0, {{175, 175, 175}, {48, 48, 48}}},  // dark wins
        {2, bms::kProtected, 2, {{0, 0, 0}, {0, 255, 255}}},                   // reverse video
    };
    for (const auto& c : cases) {
        bms::BmsField field;
        field.Color = c.color;
        field.Attributes = c.attributes;
        field.HiLight = c.hilight;
        EXPECT_EQ(bms::ColoursOf(field), c.expected) << "Color " << c.color;
    }
}

// The two flags of the expected style are underline and italic, in that order. Codes beyond the
// known ones, here 5 and -1, must give the plain style.
TEST(BmsFieldLook, HighlightStyle) {
    const struct {
        int hilight;
        bms::TextStyle expected;
    } cases[] = {
        {0, {}}, {1, {}}, {2, {}},  // reverse video is a matter of colours
        {3, {false, true}},         // blink: italic
        {4, {true, false}},         // underline
        {5, {}}, {-1, {}},
    };
    for (const auto& c : cases) {
        bms::BmsField field;
        field.HiLight = c.hilight;
        EXPECT_EQ(bms::TextStyleOf(field), c.expected) << "HiLight " << c.hilight;
    }
}

class BmsFieldProperties : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test compares words against
    // a table that did not load.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(table_.Load(DataFilePath("strings/bmsview.txt"), error)) << error;
    }
    // FieldProperties asks for its words by number through the callback, so the tests check the
    // wording of the shipped strings file along with the choice of the word.
    std::vector<bms::PropertyRow> Rows(const bms::BmsField& field) const {
        return bms::FieldProperties(field, [this](int id) { return QString::fromStdString(table_.Text(id)); });
    }
    StringTable table_;
};

// Fixes the order of the 23 rows as well as their values for zero. The tests below address rows by
// index and rely on this order: 8 is OutLine, 13 PanelType, 15 Sosi, 17 Protected, 18 Brightness
// and 19 to 22 Numeric, Det, FSet and Ic.
TEST_F(BmsFieldProperties, TheEmptyRecord) {
    const auto rows = Rows({});
    const char* const expected[][2] = {
        {"Name", ""},        {"Init", ""},           {"Pic In", ""},       {"Pic Out", ""},    {"Left", "0"},
        {"Top", "0"},        {"Length", "0"},        {"Occurs", "0"},      {"OutLine", "Off"}, {"Color", "Neutral"},
        {"HiLight", "Off"},  {"Justify", ""},        {"ValidN", "Off"},    {"PanelType", ""},  {"CaseDBCS", "False"},
        {"Sosi", "False"},   {"Transp", "False"},    {"Protected", "False"}, {"Brightness", "Normal"},
        {"Numeric", "False"}, {"Det", "False"},      {"FSet", "False"},    {"Ic", "False"},
    };
    // Has to stop the test on a mismatch, because the loop indexes expected by the number of rows.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label.toStdString(), expected[i][0]);
        EXPECT_EQ(rows[i].value.toStdString(), expected[i][1]) << expected[i][0];
    }
}

TEST_F(BmsFieldProperties, CodesFlagsAndAttributeBits) {
    bms::BmsField field;
    field.OutLine = 16;
    field.Color = 2;
    field.HiLight = 4;
    field.Justify = 128;
    field.ValidN = 1;
    field.PanelType = 200;
    // Flags of this kind read as true for -1, not just for 1.
    field.Sosi = -1;
    field.Attributes = bms::kProtected | bms::kAutoSkip | bms::kBright | bms::kDark | bms::kNumeric | bms::kDetectable |
                       bms::kModifiedDataTag | bms::kInsertCursor;
    const auto rows = Rows(field);
    const char* const expected[] = {"Box", "Turq", "Underline", "Center", "Must be filled", "Listbox"};
    // Rows 8 to 13, OutLine to PanelType, in the order in which the members are set above.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[std::size_t(8 + i)].value.toStdString(), expected[i]);
    EXPECT_EQ(rows[15].value, "True");       // Sosi
    EXPECT_EQ(rows[17].value, "ASkip");      // Protected
    EXPECT_EQ(rows[18].value, "Dark");       // Brightness
    for (std::size_t i = 19; i < 23; ++i) EXPECT_EQ(rows[i].value, "True");
    field.OutLine = 3;  // a combination has no word
    field.Attributes = bms::kProtected | bms::kBright;
    const auto combined = Rows(field);
    EXPECT_EQ(combined[8].value, "");
    EXPECT_EQ(combined[17].value, "True");
    EXPECT_EQ(combined[18].value, "Bright");
}

// Each attribute word read from its own bits: an ordinary autoskip field
// (protected + autoskip, nothing else) must show "ASkip", not "True".
TEST_F(BmsFieldProperties, EachAttributeWordFromItsOwnBits) {
    // Autoskip has a word of its own just in company with protected: alone it leaves row 17 at
    // "False". The pair must not spill into row 19 either, where Numeric stays "False".
    const struct {
        int attributes;
        std::size_t row;
        const char* value;
    } cases[] = {
        {bms::kProtected | bms::kAutoSkip, 17, "ASkip"},
        {bms::kProtected, 17, "True"},
        {bms::kAutoSkip, 17, "False"},
        {0, 17, "False"},
        {bms::kProtected | bms::kAutoSkip | bms::kNumeric, 17, "ASkip"},
        {bms::kProtected | bms::kAutoSkip, 19, "False"},
        {bms::kBright, 18, "Bright"},
        {bms::kNumeric, 19, "True"},
        {bms::kDetectable, 20, "True"},
        {bms::kModifiedDataTag, 21, "True"},
        {bms::kInsertCursor, 22, "True"},
        {bms::kInsertCursor, 17, "False"},
    };
    for (const auto& c : cases) {
        bms::BmsField field;
        field.Attributes = c.attributes;
        EXPECT_EQ(Rows(field)[c.row].value.toStdString(), c.value) << "attributes " << c.attributes << " row " << c.row;
    }
}

}  // namespace
