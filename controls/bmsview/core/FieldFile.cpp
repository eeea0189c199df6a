/*
 * Decodes a field-record file and turns its lines into a screen size, field records and a list of
 * faults. Both entry points decode to UTF-16 and hand the text to one line loop, which gives the
 * first non-blank line to the header reader and later ones to the field reader. The header has to
 * come first, because placing a field divides by the screen width. A table drives the splitting of
 * a field line: the slot at each position gives the member, its kind and its range. Faults are
 * collected in the result beside whatever could be read.
 */
#include "controls/bmsview/core/FieldFile.h"

#include "baselib/TextDecode.h"

#include <QFile>

#include <array>
#include <limits>

namespace bms {
namespace {

constexpr int32_t kShortMin = std::numeric_limits<int16_t>::min();
constexpr int32_t kShortMax = std::numeric_limits<int16_t>::max();
constexpr int32_t kLongMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kLongMax = std::numeric_limits<int32_t>::max();

// One value of a field line: a number member with its range, or a text.
struct ValueSlot {
    // Used for fault messages only; a slot's position in the table decides which value it takes.
    const char* name;
    // Exactly one of the two member pointers is set: SplitValues tests `text` first and otherwise
    // goes through `number`.
    int32_t BmsField::*number;
    QString BmsField::*text;
    // Both bounds are inclusive; a text slot leaves them 0 and they are not looked at.
    int32_t min, max;
};

constexpr ValueSlot Number(const char* name, int32_t BmsField::*member, int32_t min, int32_t max) {
    return {name, member, nullptr, min, max};
}
constexpr ValueSlot Short(const char* name, int32_t BmsField::*member) {
    return Number(name, member, kShortMin, kShortMax);
}
constexpr ValueSlot Long(const char* name, int32_t BmsField::*member) {
    return Number(name, member, kLongMin, kLongMax);
}
constexpr ValueSlot Text(const char* name, QString BmsField::*member) { return {name, nullptr, member, 0, 0}; }

// The values of a field line in file order. Value 11 is an older length
// that value 12 replaces; lengths and line counts cannot be negative and
// no field is longer than a screen.
const std::array<ValueSlot, 23> kFieldValues = {
    Text("Name", &BmsField::Name),
    Short("Extra2", &BmsField::Extra2),
    Short("Attributes", &BmsField::Attributes),
    Long("CaseDBCS", &BmsField::CaseDBCS),
    Short("Color", &BmsField::Color),
    Text("Extra6", &BmsField::Extra6),
    Short("HiLight", &BmsField::HiLight),
    Text("InitText", &BmsField::InitText),
    Short("Extra9", &BmsField::Extra9),
    Short("Justify", &BmsField::Justify),
    Number("Length", &BmsField::Length, 0, kMaxScreenCells),
    Number("Length", &BmsField::Length, 0, kMaxScreenCells),
    Text("Extra13", &BmsField::Extra13),
    Number("Occurs", &BmsField::Occurs, 0, kMaxScreenCells),
    Short("OutLine", &BmsField::OutLine),
    Text("PicIn", &BmsField::PicIn),
    Text("PicOut", &BmsField::PicOut),
    Short("PanelType", &BmsField::PanelType),
    Long("Sosi", &BmsField::Sosi),
    Long("Transp", &BmsField::Transp),
    Short("ValidN", &BmsField::ValidN),
    Long("Left", &BmsField::Left),
    Long("Top", &BmsField::Top),
};

// A decimal integer with an optional sign and blanks around it.
bool ToNumber(QStringView text, int32_t min, int32_t max, int32_t& value) {
    bool ok = false;
    // Parsed in 64 bits, so 3000000000 still arrives whole and the range check can refuse it
    // before the cast to 32 bits.
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    // On failure `value` is untouched, so the member keeps what it had: 0 in a new record, or the
    // length from value 11 when value 12 fails.
    if (!ok || number < min || number > max) return false;
    value = int32_t(number);
    return true;
}

QString NumberFault(QStringView text, int32_t min, int32_t max) {
    bool ok = false;
    (void)text.trimmed().toLongLong(&ok, 10);
    // Blank text fails the conversion as well, so it is tested first to get its own wording.
    if (text.trimmed().isEmpty()) return QStringLiteral("the value is empty");
    if (!ok) return QStringLiteral("\"%1\" is not a whole number").arg(text);
    // The text is a proven number here, so it holds no percent sign that the following arg calls
    // could take for a place marker.
    return QStringLiteral("%1 is outside %2 to %3").arg(text.trimmed()).arg(min).arg(max);
}

class Reader {
public:
    explicit Reader(FieldFile& file) : file_(file) {}

    void ReadHeader(QStringView line, int lineNumber) {
        const QList<QStringView> values = line.split(u'\t');
        int32_t width = 0, height = 0;
        if (values.size() < 2) {
            Problem(lineNumber, 0, QStringLiteral("the header needs the screen's width and height"));
            return;
        }
        // The limit is one below the 16-bit maximum because the stored width is one more: 32766
        // becomes 32767.
        if (!ToNumber(values[0], 1, kShortMax - 1, width)) {
            Problem(lineNumber, 1, QStringLiteral("screen width: ") + NumberFault(values[0], 1, kShortMax - 1));
            return;
        }
        if (!ToNumber(values[1], 1, kShortMax, height)) {
            Problem(lineNumber, 2, QStringLiteral("screen height: ") + NumberFault(values[1], 1, kShortMax));
            return;
        }
        // Counts with the extra column: a header of 80 and 24 makes 81 * 24 = 1944 cells.
        if (qint64(width + 1) * height > kMaxScreenCells) {
            Problem(lineNumber, 0,
                    QStringLiteral("a screen of %1 by %2 has more than %3 cells").arg(width).arg(height).arg(kMaxScreenCells));
            return;
        }
        // Set only after every check has passed, so a refused header leaves 0 by 0 and HasScreen()
        // false.
        file_.width = width + 1;
        file_.height = height;
    }

    // False once the screen holds as many fields as it can.
    bool ReadField(QStringView line, int lineNumber) {
        if (file_.fields.size() >= std::size_t(kMaxFields)) {
            Problem(lineNumber, 0, QStringLiteral("a screen holds at most %1 fields").arg(kMaxFields));
            return false;
        }
        // Added before its values are read, so a faulty line still takes a field number and the
        // fields after it keep theirs.
        BmsField& field = file_.fields.emplace_back();
        const int stored = SplitValues(line, lineNumber, field);
        if (stored < 0) return true;  // a value failed and was reported
        // Only a complete line is placed. Top is the last value, so after a short or failed line
        // it is still 0 and Inside() is false for that field.
        if (stored < int(kFieldValues.size()))
            Problem(lineNumber, 0,
                    QStringLiteral("the line has %1 values, %2 expected").arg(stored).arg(kFieldValues.size()));
        else
            PlaceField(field, lineNumber);
        return true;
    }

private:
    // Stores the line's values into `field` in order; the count stored, or
    // -1 when a value failed (the values before it stay).
    int SplitValues(QStringView line, int lineNumber, BmsField& field) {
        int index = 0;
        // Two tabs in a row give an empty value, which keeps the later values in their positions;
        // a text slot accepts it, a number slot reports it.
        for (QStringView value : line.tokenize(u'\t')) {
            if (index == int(kFieldValues.size())) break;  // later values are not the map's
            const ValueSlot& slot = kFieldValues[std::size_t(index)];
            // Counted before the value is stored, so `index` is the value's number from 1 in a
            // fault and the number stored at the end.
            ++index;
            if (slot.text) {
                field.*slot.text = value.toString();
            } else if (!ToNumber(value, slot.min, slot.max, field.*slot.number)) {
                Problem(lineNumber, index,
                        QString::fromLatin1(slot.name) + QStringLiteral(": ") + NumberFault(value, slot.min, slot.max));
                return -1;
            }
        }
        return index;
    }

    // Left -1: Top is a zero-based offset into the screen.
    void PlaceField(BmsField& field, int lineNumber) {
        // With a stored width of 81, offset 170 becomes column 170 % 81 + 1 = 9 and row 170 / 81 +
        // 1 = 3. A negative offset is left as it is and reported below as outside.
        if (field.Left == -1 && field.Top >= 0 && file_.width > 0) {
            // Left is computed first, since the next line overwrites the offset in Top.
            field.Left = field.Top % file_.width + 1;
            field.Top = field.Top / file_.width + 1;
        }
        // The size of the list serves as this field's number, so `field` must be the record added
        // last.
        if (file_.HasScreen() && !file_.Inside(int(file_.fields.size())))
            Problem(lineNumber, 0,
                    QStringLiteral("the field at row %1, column %2 lies outside the screen of %3 rows and %4 columns")
                        .arg(field.Top)
                        .arg(field.Left)
                        .arg(file_.height)
                        .arg(file_.width));
    }

    void Problem(int line, int value, QString message) {
        file_.problems.push_back({line, value, std::move(message)});
    }

    FieldFile& file_;
};


}  // namespace

QString FieldFileProblem::Describe() const {
    if (line == 0) return message;
    QString where = QStringLiteral("line %1").arg(line);
    if (value > 0)
        where += QStringLiteral(", value %1").arg(value);
    return where + QStringLiteral(": ") + message;
}

// Tests the field's first cell only; its length and line count may still reach past the edge.
// `number` must be from 1 to the number of fields, as Field() does not check it.
bool FieldFile::Inside(int number) const {
    const BmsField& field = Field(number);
    return field.Top >= 1 && field.Top <= height && field.Left >= 1 && field.Left <= width;
}

namespace {

FieldFile ParseFieldText(const QString& text) {
    FieldFile file;
    Reader reader(file);
    int lineNumber = 0;
    bool header = true;
    // After a last line without a line end, `start` lands one past the text's size, which also
    // ends the loop.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        // CR LF, LF and CR each end a line.
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        ++lineNumber;
        // Blank lines are counted above before being skipped, so reported line numbers match the
        // file. A line of tabs alone counts as blank.
        if (line.trimmed().isEmpty()) continue;
        if (header) {
            header = false;
            reader.ReadHeader(line, lineNumber);
            // Without a screen size no field line is read, so the header's fault is the only one.
            if (!file.HasScreen()) return file;
        } else if (!reader.ReadField(line, lineNumber)) {
            // Stopping here reports the field limit once instead of for each further line.
            return file;
        }
    }
    // Still true only when no line held anything but blanks.
    if (header) file.problems.push_back({1, 0, QStringLiteral("the file is empty: the header with the screen size is missing")});
    return file;
}

}  // namespace

// The file is read as every window reads a source copy.
FieldFile ParseFieldFile(const QByteArray& bytes) {
    SourceCopyText copy;
    DecodeSourceCopy(std::string_view(bytes.constData(), std::size_t(bytes.size())), SourceEncoding::Auto, copy);
    return ParseFieldText(QString::fromStdU16String(copy.units));
}

FieldFile ReadFieldFile(const QString& path) {
    SourceCopyText copy;
    std::string error;
    // On failure a fresh FieldFile goes back with its size 0 by 0, so HasScreen() tells the caller
    // that there is nothing to draw.
    if (!ReadSourceCopy(QFile::encodeName(path).toStdString(), SourceEncoding::Auto, copy, error)) {
        FieldFile file;
        file.problems.push_back({0, 0, QStringLiteral("the file cannot be read: ") + QString::fromStdString(error)});
        return file;
    }
    return ParseFieldText(QString::fromStdU16String(copy.units));
}

}  // namespace bms
