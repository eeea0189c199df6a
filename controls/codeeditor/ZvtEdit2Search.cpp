// The edit pane's pattern searches and replacements: regular expressions
// and wildcard patterns, line by line (PaneSearch.h).
#include "controls/codeeditor/PaneSearch.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <QRegularExpression>

// Gives the line without its line-end characters. The pattern search asks for lines through this,
// so an expression does not see a CR or LF there.
QString ZvtEdit2::LineText(int y) const {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, y);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, y);
    if (end <= start) return QString();
    const QByteArray units = bytes(int(start), int(end));
    return QString::fromUtf8(units.constData(), int(end - start));
}

std::optional<std::pair<int, int>> ZvtEdit2::EmptyCaret() const {
    PaneRange selection;
    if (!GetSelection(selection) || !selection.Empty()) return std::nullopt;
    return std::pair{selection.startX, selection.startY};
}

// Starts behind the selection going down and before it going up, so repeated searches move on.
bool ZvtEdit2::FindPattern(const QRegularExpression& expression, bool down, bool scroll, bool wrap,
                           const PaneRange& range) {
    PaneRange selection;
    GetSelection(selection);
    const pane_search::Point from = down ? pane_search::Point{selection.stopX, selection.stopY}
                                         : pane_search::Point{selection.startX, selection.startY};
    std::optional<pane_search::Point> skip;
    // Passed over only when the caret still stands where the last empty match left it: after "x*"
    // matched nothing at column 3, the next search may not take column 3 empty again.
    if (const auto caret = EmptyCaret(); caret && caret == emptyMatchAt_) skip = pane_search::Point{caret->first, caret->second};
    const auto found = pane_search::FindInLines([this](int y) { return LineText(y); }, expression, down, wrap, from,
                                                range, skip);
    if (!found) return false;
    SetSelection(*found);
    searchResult_ = *found;
    // Must follow SetSelection, which clears the remembered place.
    if (found->Empty()) emptyMatchAt_ = std::pair{found->startX, found->startY};
    if (scroll) SendScintilla(SCI_SCROLLCARET);
    return true;
}

// Compares positions, not text: moving the selection ends the state, even onto an equal word.
bool ZvtEdit2::SelectionIsSearchResult() const {
    PaneRange selection;
    return searchResult_ && GetSelection(selection) && selection == *searchResult_;
}

bool ZvtEdit2::FindRegExp(const QString& expression, bool down, bool matchCase, bool scroll, bool wrap,
                          PaneRange& range) {
    if (expression.isEmpty()) return false;
    return FindPattern(pane_search::Compile(expression, matchCase), down, scroll, wrap, range);
}

bool ZvtEdit2::FindWildcards(const QString& pattern, bool down, bool matchCase, bool scroll, bool wrap,
                             PaneRange& range) {
    QString expression, error;
    if (pattern.isEmpty() || !pane_search::WildcardToRegExp(pattern, expression, error)) return false;
    return FindPattern(pane_search::Compile(expression, matchCase), down, scroll, wrap, range);
}

// The anchored pattern must cover the range completely: "ab" does not match "abc". Only the
// range's own text is given, so a lookbehind cannot see what stands before it.
bool ZvtEdit2::MatchRegExp(const QString& expression, bool matchCase, const PaneRange& range) const {
    const QRegularExpression whole = pane_search::Compile(QRegularExpression::anchoredPattern(expression), matchCase);
    return whole.isValid() && whole.match(GetTextRange(range)).hasMatch();
}

// The selection is matched again to obtain the groups the template refers to. It returns false
// with nothing changed if the selection no longer matches, and otherwise passes on
// ReplaceSelection's refusal when the result does not fit.
bool ZvtEdit2::ReplaceRegExp(const QString& expression, const QString& replacement, bool matchCase) {
    PaneRange selection;
    if (isReadOnly() || !GetSelection(selection)) return false;
    const QRegularExpression whole = pane_search::Compile(QRegularExpression::anchoredPattern(expression), matchCase);
    const QRegularExpressionMatch match = whole.match(GetTextRange(selection));
    if (!match.hasMatch()) return false;
    return ReplaceSelection(pane_search::ExpandTemplate(replacement, match));
}
