// The pattern searches of the edit pane apart from the pane: wildcard
// patterns as regular expressions, matches line by line inside a region in
// both directions with and without wrapping, and replacement templates.
#include "controls/codeeditor/PaneSearch.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace pane_search;

struct WildcardCase {
    const char* pattern;
    const char* text;
    std::optional<bool> matches;  // nullopt: malformed
};

// A star may take no characters, so A* matches A, and # takes one digit. Inside brackets these
// marks stand for themselves, ! negates and ^ is plain. In [[]1] the class holds [ alone and the
// 1] behind it is plain text. An unclosed bracket, as in X[, must give nullopt and not false: the
// pattern is bad, whatever the text.
TEST(PaneSearchTest, WildcardsMatchTheWholeText) {
    const WildcardCase cases[] = {
        {"A?C", "ABC", true},        {"A?C", "AC", false},          {"A*", "A", true},
        {"A*Z", "ABCZ", true},       {"A*Z", "ABCZX", false},       {"F(##)", "F(12)", true},
        {"F(##)", "F(1X)", false},   {"[A-C]X", "BX", true},        {"[A-C]X", "DX", false},
        {"[!A-C]X", "DX", true},     {"[!A-C]X", "AX", false},      {"[[]1]", "[1]", true},
        {"[?]", "?", true},          {"[?]", "X", false},           {"[#]", "#", true},
        {"[*]", "*", true},          {"[*]", "AB", false},          {"a.b", "a.b", true},
        {"a.b", "axb", false},       {"(x)+", "(x)+", true},        {"[^]", "^", true},
        {"[\\]", "\\", true},        {"[A-", "A", std::nullopt},    {"X[", "X[", std::nullopt},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(WildcardMatchesWhole(c.pattern, c.text, true), c.matches) << c.pattern << " / " << c.text;
    EXPECT_EQ(WildcardMatchesWhole("abc", "ABC", false), true);
    EXPECT_EQ(WildcardMatchesWhole("abc", "ABC", true), false);
}

const QStringList kLines = {
    "RATE = 1;",          // 0
    "PAY = RATE * HOURS;",  // 1
    "",                   // 2
    "TOTAL = RATE;",      // 3
};

std::optional<PaneRange> Find(const QString& expression, bool down, bool wrap, Point from, PaneRange region,
                              std::optional<Point> skip = std::nullopt) {
    return FindInLines([](int y) { return kLines.value(y); }, Compile(expression, true), down, wrap, from, region,
                       skip);
}

struct FindCase {
    const char* expression;
    bool down, wrap;
    // Going down, a match may begin at this point or later; going up, it has to begin before it.
    // So from {1, 0} downwards the RATE at column 0 is passed over, and from {6, 1} upwards the
    // one at 6 is not taken.
    Point from;
    PaneRange region;
    std::optional<PaneRange> found;
};

TEST(PaneSearchTest, FindsLineByLineInsideTheRegion) {
    const PaneRange all{0, 0, 13, 3};
    const FindCase cases[] = {
        {"RATE", true, false, {0, 0}, all, PaneRange{0, 0, 4, 0}},
        {"RATE", true, false, {1, 0}, all, PaneRange{6, 1, 10, 1}},
        {"RATE", true, false, {9, 3}, all, std::nullopt},
        {"RATE", true, true, {9, 3}, all, PaneRange{0, 0, 4, 0}},            // around the end
        {"RATE", false, false, {6, 1}, all, PaneRange{0, 0, 4, 0}},          // upwards: the one before
        {"RATE", false, false, {0, 0}, all, std::nullopt},
        {"RATE", false, true, {0, 0}, all, PaneRange{8, 3, 12, 3}},          // around the start
        {"RATE", true, true, {0, 0}, {5, 0, 10, 1}, PaneRange{6, 1, 10, 1}},  // not before the region
        {"RATE", true, false, {0, 1}, {0, 1, 9, 1}, std::nullopt},           // nor ending behind it
        {"[0-9]+", true, false, {0, 0}, all, PaneRange{7, 0, 8, 0}},
        {"^$", true, false, {0, 1}, all, PaneRange{0, 2, 0, 2}},             // the empty line
        {"(", true, true, {0, 0}, all, std::nullopt},                        // malformed
        {"RATE.*HOURS", true, false, {0, 0}, all, PaneRange{6, 1, 18, 1}},   // never over a line end
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(Find(c.expression, c.down, c.wrap, c.from, c.region), c.found)
            << c.expression << (c.down ? " down" : " up") << " from " << c.from.x << "," << c.from.y;
}

// The skip point is where the last empty match left the caret. Without it, ^ from {0, 1} finds
// that same place, and a repeated search would never advance. With it, ^ moves on to the next line
// and X* from column 3 to 4, as a line without X matches emptily at any column.
TEST(PaneSearchTest, AnEmptyMatchWhereTheLastOneLeftTheCaretIsPassedOver) {
    const PaneRange all{0, 0, 13, 3};
    EXPECT_EQ(Find("^", true, false, {0, 1}, all), (PaneRange{0, 1, 0, 1}));
    EXPECT_EQ(Find("^", true, false, {0, 1}, all, Point{0, 1}), (PaneRange{0, 2, 0, 2}));
    EXPECT_EQ(Find("X*", true, false, {3, 0}, all, Point{3, 0}), (PaneRange{4, 0, 4, 0}));
}

TEST(PaneSearchTest, TemplatesTakeTheMatchAndItsGroups) {
    // Group 0 is AA-C, group 1 AA and group 3 C; group 2 is in the pattern but unset, as no B
    // stands before the hyphen.
    const QRegularExpressionMatch match = QRegularExpression("(A+)(B)?-(C)").match("xAA-Cx");
    ASSERT_TRUE(match.hasMatch());
    // An unset group and a number the pattern has no group for both expand to nothing. A doubled
    // backslash gives one, and a lone one at the end stays.
    const std::pair<const char*, const char*> cases[] = {
        {"\\1-\\0", "AA-AA-C"}, {"[\\3\\1]", "[CAA]"}, {"\\2", ""},  // a group that took nothing
        {"\\9", ""},            {"a\\\\b", "a\\b"},    {"end\\", "end\\"}, {"plain", "plain"},
    };
    for (const auto& [replacement, expected] : cases) EXPECT_EQ(ExpandTemplate(replacement, match), expected) << replacement;
}

// The text past the project's right margin (a sequence number) keeps its
// columns whatever a replacement in the statement columns does to their
// length; a line that ends within the margin is never re-spaced, whatever
// its length.
TEST(PaneSearchTest, AReplacementKeepsTheTextPastTheRightMarginInItsColumns) {
    // leftJustified pads but does not cut, so a statement must not exceed 72 characters if the
    // sequence is to begin at column 73.
    const auto card = [](const QString& statement, const QString& sequence = QStringLiteral("00010000")) {
        return statement.leftJustified(72, u' ') + sequence;
    };
    const QString numbered = card(QStringLiteral(" X = VALUE;"));
    const QString noted = card(QStringLiteral(" X = VALUE;"), QStringLiteral("END OF  "));
    // Free form under margins 1-100: 80 columns by chance, no blank in 73-80.
    const QString freeForm = QStringLiteral(" DELTAFIELDXY = 1;").leftJustified(72, u' ') + QStringLiteral("/*NOTE*/");
    const struct {
        const char* what;
        QString line;
        // The start counts from 0, margins from 1. Start 70 with length 4 takes columns 71 to 74,
        // two of them past the margin; the tail then closes up with no blanks added.
        int start, length;
        QString replacement;
        // With 0 no margin is known and the tail moves with the length. The free-form line of 80
        // stays within 100, so five more characters push its note from column 73 to 78.
        int rightMargin;
        // nullopt means the replacement is refused. Growing 1 character to 3 uses up two blanks
        // before the margin: 71 letters and one blank leave too few, 70 letters and two blanks end
        // exactly at 72.
        std::optional<QString> expected;
    } cases[] = {
        {"longer: blanks before column 73 give way", numbered, 5, 5, QStringLiteral("ACCOUNT_VALUE"), 72,
         card(QStringLiteral(" X = ACCOUNT_VALUE;"))},
        {"shorter: blanks fill up to column 73", numbered, 5, 5, QStringLiteral("V"), 72, card(QStringLiteral(" X = V;"))},
        {"no room left in columns 1-72", card(QString(71, u'A') + u' '), 0, 1, QStringLiteral("BBB"), 72, std::nullopt},
        {"exactly full", card(QString(70, u'A') + QStringLiteral("  ")), 0, 1, QStringLiteral("BBB"), 72,
         card(QStringLiteral("BBB") + QString(69, u'A'))},
        {"a match reaching past the margin changes the number", numbered, 70, 4, QStringLiteral("#"), 72,
         numbered.left(70) + u'#' + numbered.mid(74)},
        {"a note past the margin keeps its columns too", noted, 5, 5, QStringLiteral("LONGER_VALUE"), 72,
         card(QStringLiteral(" X = LONGER_VALUE;"), QStringLiteral("END OF  "))},
        {"a shorter line past a margin of 60", QStringLiteral(" X = VALUE;").leftJustified(60, u' ') + QStringLiteral("SEQ1"),
         5, 5, QStringLiteral("V"), 60, QStringLiteral(" X = V;").leftJustified(60, u' ') + QStringLiteral("SEQ1")},
        {"80 columns within margins 1-100 are free form", freeForm, 1, 5, QStringLiteral("DELTAFIELD"), 100,
         QStringLiteral(" DELTAFIELDFIELDXY = 1;").leftJustified(77, u' ') + QStringLiteral("/*NOTE*/")},
        {"a short line takes the text as it is", QStringLiteral(" X = VALUE;"), 5, 5, QStringLiteral("W"), 72,
         QStringLiteral(" X = W;")},
        {"no margin known: as it is", numbered, 5, 5, QStringLiteral("ACCOUNT_VALUE"), 0,
         numbered.left(5) + QStringLiteral("ACCOUNT_VALUE") + numbered.mid(10)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceKeepingSequenceArea(c.line, c.start, c.length, c.replacement, c.rightMargin), c.expected) << c.what;
}

}  // namespace
