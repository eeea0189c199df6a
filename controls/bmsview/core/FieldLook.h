#pragma once
// How a field looks on the screen, in character cells: where it stands, the
// text it shows and its colours.
#include "controls/bmsview/core/Export.h"
#include "controls/bmsview/core/FieldFile.h"

#include <QString>

#include <cstdint>

namespace bms {

// A rectangle in cells. Column 1 stands one cell right of the screen's left
// edge (cell 0 keeps the field's attribute position); row 1 is cell row 0.
struct CellRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CellRect&) const = default;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct FieldColours {
    Rgb text, background;
    bool operator==(const FieldColours&) const = default;
};

// The field's cells: Occurs lines high (0 is one), Length cells wide.
ZVBMSCORE_API CellRect FieldCells(const BmsField& field);
// The text shown: the initial text cut to Length, right-aligned (Justify 2)
// or centred (Justify 128) by blanks in front; other codes align left.
ZVBMSCORE_API QString FieldCaption(const BmsField& field);
// The colour by Color code and intensity (dark wins over bright), on black
// for a protected field, dark grey otherwise; reverse video (HiLight 2) swaps them.
ZVBMSCORE_API FieldColours ColoursOf(const BmsField& field);
// What the highlight adds to the colours: an underline across the field's
// cells (HiLight 4), or italic text for a blinking field (HiLight 3), which
// a still picture cannot show and which must not flicker at a desk.
struct TextStyle {
    bool underline = false, italic = false;
    bool operator==(const TextStyle&) const = default;
};
ZVBMSCORE_API TextStyle TextStyleOf(const BmsField& field);
// The screen's own background.
inline constexpr Rgb kScreenBackground{15, 0, 0};

}  // namespace bms
