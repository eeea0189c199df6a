// How the screen draws a field's highlight: looked at in the drawn pixels.
#include "controls/bmsview/ScreenView.h"
#include "controls/bmsview/core/FieldLook.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr int kPlain = 0, kBlink = 3, kUnderline = 4;

// White text on black, "AB" in a field of six cells: the last four are blank.
bms::BmsField Field(int top, int hilight) {
    bms::BmsField field;
    field.Left = 2;
    field.Top = top;
    field.Length = 6;
    field.InitText = QStringLiteral("AB");
    field.Attributes = bms::kProtected;
    field.Color = 7;
    field.HiLight = hilight;
    return field;
}

// True when some pixel row of `area` is text colour from edge to edge.
bool HasWholeLine(const QImage& image, const QRect& area, QRgb text) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool whole = true;
        for (int x = area.left(); x <= area.right() && whole; ++x) whole = image.pixel(x, y) == text;
        if (whole) return true;
    }
    return false;
}

TEST(BmsScreenView, HighlightLook) {
    bms::FieldFile screen;
    screen.width = 11;
    screen.height = 3;
    screen.fields = {Field(1, kPlain), Field(2, kBlink), Field(3, kUnderline)};
    bmsview::ScreenView view;
    view.SetScreen(&screen);
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);

    const struct {
        int field;
        bool underlined;
    } cases[] = {{1, false}, {2, false}, {3, true}};
    for (const auto& c : cases)
        EXPECT_EQ(HasWholeLine(image, view.FieldRect(c.field), white), c.underlined) << "field " << c.field;

    // Blinking text is drawn in its own style: same text and colours, other pixels.
    const QRect plain = view.FieldRect(1), blink = view.FieldRect(2);
    ASSERT_EQ(plain.size(), blink.size());
    EXPECT_NE(image.copy(plain), image.copy(blink));
}

}  // namespace
