#include "controls/bmsview/core/FieldLook.h"

#include <algorithm>
#include <array>

namespace bms {
namespace {

constexpr int kJustifyRight = 2;
constexpr int kJustifyCentre = 128;
constexpr int kReverseVideo = 2;
constexpr int kBlink = 3;
constexpr int kUnderline = 4;

// Normal, bright and dark colour of each Color code; codes outside draw as 0.
struct Intensities {
    Rgb normal, bright, dark;
};
constexpr std::array<Intensities, 8> kColours = {{
    {{0, 192, 1}, {0, 240, 1}, {0, 112, 0}},          // 0 neutral
    {{0, 0, 191}, {0, 0, 255}, {0, 0, 127}},          // 1 blue
    {{0, 255, 255}, {160, 255, 255}, {0, 192, 192}},  // 2 turquoise
    {{0, 192, 1}, {0, 240, 1}, {0, 112, 0}},          // 3 green
    {{191, 0, 191}, {255, 0, 255}, {127, 0, 127}},    // 4 pink
    {{191, 0, 0}, {255, 0, 0}, {127, 0, 0}},          // 5 red
    {{223, 223, 1}, {255, 255, 7}, {223, 223, 1}},    // 6 yellow
    {{255, 255, 255}, {255, 255, 255}, {175, 175, 175}},  // 7 white
}};
constexpr Rgb kProtectedBackground{0, 0, 0};
// Input fields stand on dark grey: set apart from the black of protected
// fields, and every field colour stays readable on it.
constexpr Rgb kUnprotectedBackground{48, 48, 48};

}  // namespace

CellRect FieldCells(const BmsField& field) {
    return {field.Left, field.Top - 1, std::max(field.Length, 0), std::max(field.Occurs, 1)};
}

QString FieldCaption(const BmsField& field) {
    const int length = std::max(field.Length, 0);
    const QString text = field.InitText.left(length);
    const int missing = length - int(text.size());
    if (field.Justify == kJustifyCentre) return QString(missing / 2, u' ') + text;
    if (field.Justify == kJustifyRight) return QString(missing, u' ') + text;
    return text;
}

FieldColours ColoursOf(const BmsField& field) {
    const Intensities& colour =
        field.Color >= 0 && field.Color < int(kColours.size()) ? kColours[std::size_t(field.Color)] : kColours[0];
    const Rgb text = field.Attributes & kDark ? colour.dark : field.Attributes & kBright ? colour.bright : colour.normal;
    const Rgb background = field.Attributes & kProtected ? kProtectedBackground : kUnprotectedBackground;
    if (field.HiLight == kReverseVideo) return {background, text};
    return {text, background};
}

TextStyle TextStyleOf(const BmsField& field) { return {field.HiLight == kUnderline, field.HiLight == kBlink}; }

}  // namespace bms
