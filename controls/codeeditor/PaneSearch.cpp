/*
 * Searches and replaces in lines fetched through a callback, without knowing the pane. Wildcard
 * patterns are rewritten as regular expressions first, so both kinds share one search path.
 * FindInLines splits the region at the starting point and gives each part to FirstIn or LastIn,
 * which walk the lines while LineMatches drops what lies outside. The replacement functions work
 * apart from this, on one match or one line at a time.
 */
#include "controls/codeeditor/PaneSearch.h"

#include <algorithm>

namespace pane_search {

namespace {

// The characters a wildcard set keeps literally inside a regular
// expression's set only when escaped.
bool SetSpecial(QChar c) { return c == u'\\' || c == u'^' || c == u']' || c == u'['; }

// One "[...]" of a wildcard pattern starting at `i` (the "["); the index
// behind its "]", or -1 when it is not closed.
qsizetype AppendSet(const QString& pattern, qsizetype i, QString& out) {
    qsizetype j = i + 1;
    out += u'[';
    if (j < pattern.size() && pattern[j] == u'!') {
        out += u'^';
        ++j;
    }
    // A "]" right after the opening (or "!") belongs to the set.
    const qsizetype first = j;
    // For "[!]a]" the "!" has become "^", the first "]" is taken literally and the second closes
    // the set, giving "[^\]a]". A "-" passes unescaped, so ranges keep working.
    for (; j < pattern.size(); ++j) {
        const QChar c = pattern[j];
        if (c == u']' && j > first) {
            out += u']';
            return j + 1;
        }
        if (SetSpecial(c)) out += u'\\';
        out += c;
    }
    // `out` now holds half a set; the caller drops it and leaves its own result untouched.
    return -1;
}

struct Segment {
    Point start, stop;
};

// The matches of one line inside the segment, in order.
template <class Visit>
void LineMatches(const LineText& line, const QRegularExpression& expression, int y, const Segment& segment,
                 std::optional<Point> skipEmptyAt, Visit visit) {
    const QString text = line(y);
    // Columns past the end of the line are pulled back to it. Lines between the first and the last
    // are searched in full.
    const qsizetype low = y == segment.start.y ? std::min<qsizetype>(segment.start.x, text.size()) : 0;
    const qsizetype high = y == segment.stop.y ? std::min<qsizetype>(segment.stop.x, text.size()) : text.size();
    if (low > high) return;
    // Passing an offset instead of a shortened string keeps columns true to the line, and lets
    // lookbehind and "^" see what comes before `low`.
    QRegularExpressionMatchIterator it = expression.globalMatch(text, low);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > high) return;
        // A match running past the end is dropped, not shortened: with `high` at 5, one over
        // columns 3 to 7 does not count.
        if (match.capturedEnd() > high) continue;
        const Point start{int(match.capturedStart()), y};
        if (match.capturedLength() == 0 && skipEmptyAt && *skipEmptyAt == start) continue;
        if (!visit(PaneRange{start.x, y, int(match.capturedEnd()), y})) return;
    }
}

std::optional<PaneRange> FirstIn(const LineText& line, const QRegularExpression& expression, const Segment& segment,
                                 std::optional<Point> skipEmptyAt) {
    for (int y = segment.start.y; y <= segment.stop.y; ++y) {
        std::optional<PaneRange> found;
        LineMatches(line, expression, y, segment, skipEmptyAt, [&](const PaneRange& range) {
            found = range;
            return false;
        });
        if (found) return found;
    }
    return std::nullopt;
}

// Expressions match only from left to right, so each line is read through and the last match kept.
// Matches do not overlap: looking upwards for "aa" in "aaa" finds columns 0 to 2, not 1 to 3.
std::optional<PaneRange> LastIn(const LineText& line, const QRegularExpression& expression, const Segment& segment,
                                std::optional<Point> skipEmptyAt) {
    for (int y = segment.stop.y; y >= segment.start.y; --y) {
        std::optional<PaneRange> found;
        LineMatches(line, expression, y, segment, skipEmptyAt, [&](const PaneRange& range) {
            found = range;
            return true;
        });
        if (found) return found;
    }
    return std::nullopt;
}

}  // namespace

bool WildcardToRegExp(const QString& pattern, QString& regExp, QString& error) {
    QString out;
    out.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'[') {
            const qsizetype next = AppendSet(pattern, i, out);
            if (next < 0) {
                error = QStringLiteral("The pattern has a \"[\" without its \"]\".");
                return false;
            }
            i = next;
            continue;
        }
        // "A?#*" becomes "A.[0-9].*". Writing "[0-9]" keeps "#" to the ten ASCII digits, since
        // "\d" would take digits of other scripts under the Unicode option that Compile sets.
        if (c == u'?')
            out += u'.';
        else if (c == u'*')
            out += QStringLiteral(".*");
        else if (c == u'#')
            out += QStringLiteral("[0-9]");
        else
            out += QRegularExpression::escape(QString(c));
        ++i;
    }
    regExp = std::move(out);
    return true;
}

QRegularExpression Compile(const QString& regExp, bool matchCase) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!matchCase) options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(regExp, options);
}

std::optional<bool> WildcardMatchesWhole(const QString& pattern, const QString& text, bool matchCase) {
    QString regExp, error;
    if (!WildcardToRegExp(pattern, regExp, error)) return std::nullopt;
    // Anchoring rules out partial matches: "A#" accepts "A1" but not "A12". The result can still
    // be invalid although every set is closed, for instance with the reversed range "[Z-A]".
    const QRegularExpression expression = Compile(QRegularExpression::anchoredPattern(regExp), matchCase);
    if (!expression.isValid()) return std::nullopt;
    return expression.match(text).hasMatch();
}

std::optional<PaneRange> FindInLines(const LineText& line, const QRegularExpression& expression, bool down, bool wrap,
                                     Point from, const PaneRange& region, std::optional<Point> skipEmptyAt) {
    if (!expression.isValid()) return std::nullopt;
    const Point start{region.startX, region.startY}, stop{region.stopX, region.stopY};
    if (stop < start) return std::nullopt;
    // The clamp requires ordered bounds, which the check above ensures. A starting point outside
    // the region moves to its nearer end.
    from = std::clamp(from, start, stop);
    if (down) {
        // `from` belongs to both parts, so `skipEmptyAt` goes to both; otherwise wrapping could
        // return the very empty match to be passed over.
        if (auto found = FirstIn(line, expression, {from, stop}, skipEmptyAt)) return found;
        return wrap ? FirstIn(line, expression, {start, from}, skipEmptyAt) : std::nullopt;
    }
    if (auto found = LastIn(line, expression, {start, from}, skipEmptyAt)) return found;
    return wrap ? LastIn(line, expression, {from, stop}, skipEmptyAt) : std::nullopt;
}

QString ExpandTemplate(const QString& replacement, const QRegularExpressionMatch& match) {
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        // Taking the next character here stops it from being read again: "\\1" gives a backslash
        // and "1", not group 1. One digit is used at most, so "\12" is group 1 followed by "2".
        const QChar next = replacement[++i];
        if (!next.isDigit())
            out += next;
        else if (next.digitValue() <= match.lastCapturedIndex())
            out += match.captured(next.digitValue());
        // A group the expression does not have stands for nothing.
    }
    return out;
}

std::optional<QString> ReplaceKeepingSequenceArea(const QString& line, int start, int length, const QString& replacement,
                                                  int rightMargin) {
    // A start past the end of the line becomes its end, so the replacement is appended there.
    const qsizetype from = std::clamp<qsizetype>(start, 0, line.size());
    const qsizetype count = std::clamp<qsizetype>(length, 0, line.size() - from);
    QString replaced = line;
    replaced.replace(from, count, replacement);
    const qsizetype statementColumns = rightMargin;
    if (statementColumns <= 0 || line.size() <= statementColumns || from + count > statementColumns) return replaced;
    const qsizetype sequenceColumns = line.size() - statementColumns;
    // The text past the margin lies behind the replacement and keeps its length, so cutting that
    // many characters leaves the statement part. With margin 72 and a line of 80, putting 5
    // characters in place of 3 gives 82 and a statement of 74, which must lose two blanks.
    QString statement = replaced.left(replaced.size() - sequenceColumns);
    while (statement.size() > statementColumns && statement.back().isSpace()) statement.chop(1);
    // Only blanks may be given up; anything else over the margin refuses the replacement.
    if (statement.size() > statementColumns) return std::nullopt;
    // The tail comes from the original line. A statement shortened to 70 is padded to 72, so the
    // tail starts in its old column.
    return statement.leftJustified(statementColumns, u' ') + line.mid(statementColumns);
}

}  // namespace pane_search
