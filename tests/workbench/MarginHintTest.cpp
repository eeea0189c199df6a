// The margin hint of a verify's log line: the first line before the first
// error whose text the analysis does not read, and the margin it crosses.
#include "methods/MarginHint.h"

#include <gtest/gtest.h>

namespace {

using margin_hint::HintFor;

// Passes short sources and a pair of margins to HintFor and compares the whole hint, where an
// empty string means that nothing is reported. Lines and columns in the hint count from 1, and the
// cases cover text that crosses a margin as well as text outside it that must stay unreported.
TEST(MarginHintTest, NamesTheFirstLineWithTextOutsideTheMarginsAndTheMarginItCrosses) {
    // Padded to exactly 72 characters, so whatever is appended starts in column 73.
    const QByteArray card = QByteArray(" X = 1;").leftJustified(72, ' ');
    // DELTAFIELDXY starts in column 69, so its last eight letters lie past 72. They are as wide as
    // the sequence numbers, yet are reported.
    const struct {
        const char* what;
        QList<QByteArray> lines;
        SourceMargins margins;
        std::string hint;  // empty: none
    } cases[] = {
        {"a statement in column 1, the error further on", {"FROMCOL1: PROC;", " X = 1;"}, {2, 72},
         "; its line 1 has text left of column 2, the First column: check the margins in Tools > Project Options"},
        {"a comment cut at the last column", {" X = 1;", card + "CUT OFF */", " Y = 2;"}, {2, 72},
         "; its line 2 has text past column 72, the Last column: check the margins in Tools > Project Options"},
        {"a word across the last column", {QByteArray(" TOTAL = ").leftJustified(68, ' ') + "DELTAFIELDXY;"}, {2, 72},
         "; its line 1 has text past column 72, the Last column: check the margins in Tools > Project Options"},
        {"sequence numbers stay out", {card + "00010000", card + "PGM00020"}, {2, 72}, ""},
        {"a carriage control in column 1", {"1 X = 1;", "0 Y = 2;"}, {2, 72}, ""},
        {"within margins 1-100", {"FROMCOL1: PROC;", QByteArray(" TOTAL = ").leftJustified(68, ' ') + "DELTAFIELDXY;"},
         {1, 100}, ""},
        {"blank outside the margins", {QByteArray(" X = 1;").leftJustified(90, ' ')}, {2, 72}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HintFor(c.lines, c.margins), c.hint) << c.what;
}

}  // namespace
