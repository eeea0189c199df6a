#pragma once
// The pattern searches of the edit pane, apart from the pane: regular
// expressions and wildcard patterns matched line by line (a match never
// spans a line end, as in the plain search), downwards or upwards from a
// point inside a region, wrapping inside it on request.
//
// Wildcards are turned into regular expressions: "?" any one character,
// "*" any run of characters, "#" one decimal digit, "[...]" one character
// of the set (ranges "A-Z" allowed), "[!...]" one character outside it;
// "[[]", "[?]", "[#]" and "[*]" stand for the characters themselves.
#include "controls/codeeditor/Export.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace pane_search {

// The regular expression of a wildcard pattern; false with `error` when the
// pattern is malformed (an unclosed "[").
ZVCODEEDITOR_API bool WildcardToRegExp(const QString& pattern, QString& regExp, QString& error);

// Whether `text` as a whole matches the wildcard pattern; nullopt when the
// pattern is malformed.
ZVCODEEDITOR_API std::optional<bool> WildcardMatchesWhole(const QString& pattern, const QString& text,
                                                          bool matchCase);

// The compiled expression; invalid (with its error) for a bad pattern.
ZVCODEEDITOR_API QRegularExpression Compile(const QString& regExp, bool matchCase);

// A place in the text: column x on line y; ordered line first.
struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
    auto operator<=>(const Point& other) const {
        return y != other.y ? y <=> other.y : x <=> other.x;
    }
};

using LineText = std::function<QString(int y)>;

// The first match from `from` downwards (or the last one before it upwards)
// inside `region`, then, when `wrap`, from the region's other end back to
// `from`. An empty match lying exactly at `skipEmptyAt` is passed over, so
// that a search repeated from an empty match moves on.
ZVCODEEDITOR_API std::optional<PaneRange> FindInLines(const LineText& line, const QRegularExpression& expression,
                                                      bool down, bool wrap, Point from, const PaneRange& region,
                                                      std::optional<Point> skipEmptyAt = std::nullopt);

// The template of a replacement with "\0" (the whole match) and "\1" to
// "\9" (its groups) filled in; a backslash before any other character
// stands for that character.
ZVCODEEDITOR_API QString ExpandTemplate(const QString& replacement, const QRegularExpressionMatch& match);

// The text of a line past the project's right margin (`rightMargin`, its
// last statement column; 0 for none known) is no statement: a sequence
// number or a note the analysis does not read. A replacement of `length`
// characters at `start` inside the statement columns of a line that reaches
// past them keeps that text in its columns: a longer text takes blanks from
// the end of the statement area, a shorter one leaves blanks there. The new
// line; nothing when the text does not fit in the statement columns. A line
// that ends within the margin (a free-form source under wide margins, of
// whatever length), or a match that reaches past it, takes the replacement
// as it is.
ZVCODEEDITOR_API std::optional<QString> ReplaceKeepingSequenceArea(const QString& line, int start, int length,
                                                                   const QString& replacement, int rightMargin);

}  // namespace pane_search
