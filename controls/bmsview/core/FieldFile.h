#pragma once
// The field-record file of one BMS screen map: a header line with the
// screen's width and height, then one line per field with 23 tab-separated
// values (name, attributes, colour, highlighting, initial text, position,
// length and the other operands of the field's definition).
//
// The file comes from outside, so every value is checked: a value that is
// not a number of its member's range ends the reading of its line (the
// values before it stay, the field is still kept), and each fault is
// reported once with its line and value.
#include "controls/bmsview/core/Export.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace bms {

// One field of the screen. A new record has every number 0 and every text
// empty. Positions are 1-based; Left -1 in the file means Top holds a
// zero-based linear offset, which the reader turns into row and column.
struct ZVBMSCORE_API BmsField {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Length = 0;
    QString InitText;
    int32_t Attributes = 0;
    int32_t Occurs = 0;   // lines the field covers; 0 is one line
    int32_t Justify = 0;
    QString PicIn;
    QString PicOut;
    int32_t Extra2 = 0;
    QString Extra6;
    int32_t Color = 0;
    int32_t HiLight = 0;
    int32_t ValidN = 0;
    int32_t OutLine = 0;
    int32_t CaseDBCS = 0;
    int32_t Sosi = 0;
    int32_t Transp = 0;
    QString Extra13;
    int32_t PanelType = 0;
    int32_t Extra9 = 0;
    QString Name;
};

// Bits of BmsField::Attributes.
enum FieldAttribute : int32_t {
    kProtected = 1,
    kAutoSkip = 2,  // with kProtected
    kNumeric = 8,
    kBright = 16,
    kDark = 128,  // wins over kBright
    kDetectable = 256,
    kInsertCursor = 512,
    kModifiedDataTag = 1024,
};

// One fault of a file: its line (from 1), the value (from 1; 0 for the
// whole line) and what is wrong.
struct ZVBMSCORE_API FieldFileProblem {
    int line = 0;
    int value = 0;
    QString message;
    // "line 3, value 5 (Color): ..." as one line of a message box.
    QString Describe() const;
};

// A screen read from a field-record file. `width` is the header's width
// plus one: the screen keeps a column more than the map declares, and every
// position, the drawing and the export count with it. Field n (from 1) is
// fields[n - 1].
struct ZVBMSCORE_API FieldFile {
    int width = 0;
    int height = 0;
    std::vector<BmsField> fields;
    std::vector<FieldFileProblem> problems;

    // True when the header gave a screen size (fields may still be faulty).
    bool HasScreen() const { return width > 0 && height > 0; }
    // True when field `number` (from 1) lies inside the screen: a field
    // outside is kept and drawn out of sight but is not in the screen order.
    bool Inside(int number) const;
    const BmsField& Field(int number) const { return fields[std::size_t(number - 1)]; }
};

// The largest screen in cells: positions and the export count cells in 16 bits.
inline constexpr int kMaxScreenCells = 32767;
// The most fields a screen holds (field numbers are 16-bit).
inline constexpr int kMaxFields = 32767;

// Reads the file's bytes: UTF-8, or Windows-1252 when they are not valid
// UTF-8; lines end with CR LF, LF or CR; blank lines are passed over. A
// header without a usable width and height leaves the screen empty.
ZVBMSCORE_API FieldFile ParseFieldFile(const QByteArray& bytes);
// Reads a file; one problem (line 0) when it cannot be read.
ZVBMSCORE_API FieldFile ReadFieldFile(const QString& path);

}  // namespace bms
