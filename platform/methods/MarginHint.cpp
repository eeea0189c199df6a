/*
 * Finds the first line of a source that has text outside the margins and words it as a hint. Each
 * line is tested on the left, then on the right, and two helpers excuse carriage controls and
 * sequence numbers. Margins are columns counted from 1, while the byte arrays count from 0, so
 * index `right` is the first column past the last.
 */
#include "methods/MarginHint.h"

#include <algorithm>

namespace margin_hint {

namespace {

constexpr qsizetype kSequenceColumns = 8;

bool Blank(const QByteArray& text) { return text.trimmed().isEmpty(); }

// Applies just when column 1 is the sole column left of the margin. The caller has found text
// there, so line[0] exists.
bool IsCarriageControl(const QByteArray& line, int left) {
    return left == 2 && QByteArrayView("01-+").contains(line[0]) && (line.size() < 2 || line[1] == ' ');
}

// Text past the last column that is a sequence number: one short word,
// apart from the statement (a blank in the last column) or all digits.
bool IsSequenceField(const QByteArray& line, int right) {
    // The caller has checked that the line is longer than `right`, so line[right] below exists.
    const QByteArray field = line.mid(right).trimmed();
    if (field.isEmpty() || field.size() > kSequenceColumns || field.contains(' ')) return false;
    if (line.mid(right).size() > kSequenceColumns) return false;
    // With a last column of 72, "00010000" in columns 73 to 80 passes even directly after text,
    // but "PAY00010" needs a blank in column 72 or 73.
    const bool apart = line[right - 1] == ' ' || line[right] == ' ';
    const bool digits = std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    return apart || digits;
}

}  // namespace

std::string HintFor(const QList<QByteArray>& lines, const SourceMargins& margins) {
    const std::string where = ": check the margins in Tools > Project Options";
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        const std::string number = std::to_string(n + 1);
        if (margins.left > 1 && !Blank(line.left(margins.left - 1)) && !IsCarriageControl(line, margins.left))
            return "; its line " + number + " has text left of column " + std::to_string(margins.left) +
                   ", the First column" + where;
        if (line.size() > margins.right && !Blank(line.mid(margins.right)) && !IsSequenceField(line, margins.right))
            return "; its line " + number + " has text past column " + std::to_string(margins.right) +
                   ", the Last column" + where;
    }
    return {};
}

}  // namespace margin_hint
