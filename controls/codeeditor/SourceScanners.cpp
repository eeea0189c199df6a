/*
 * Cuts one line of PL/I, COBOL or MFS source into coloured spans without a parser, by walking its
 * bytes from left to right. ScanLine picks the scanner for the language; the scanner reports only
 * the pieces it colours to a SpanWriter, which fills the gaps with normal text, so uncoloured
 * bytes are simply stepped over. The PL/I and MFS scanners read and update `state`, so the lines
 * of a text must be scanned in order from the top. Words are looked up in upper case in hash sets
 * that are built on first use and never changed.
 */
#include "controls/codeeditor/SourceScanners.h"

#include "PliKeywords.inc"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_set>

namespace {

// Style numbers are the pane's colour classes.
enum Style { kNormal = 1, kKeyword = 2, kFunction = 3, kComment = 4, kNumber = 5, kLiteral = 6, kPreprocessor = 7,
             kShift = 11 };

using WordSet = std::unordered_set<std::string_view>;

// The sets hold views, not copies. This works because the lists are arrays of string literals,
// which live as long as the program; a list of temporary strings would leave the views dangling.
template <std::size_t N>
WordSet MakeSet(const char* const (&words)[N]) {
    return WordSet(std::begin(words), std::end(words));
}

// The set is a local static, so it is built on the first lookup and does not depend on the order
// in which global objects are initialised.
const WordSet& PliKeywords() {
    static const WordSet set = MakeSet(kPliKeywords);
    return set;
}
const WordSet& PliBuiltins() {
    static const WordSet set = MakeSet(kPliBuiltins);
    return set;
}

// Hyphenated entries can match because ScanCobolArea counts the hyphen as part of a word: END-IF
// is looked up whole, not as END and IF.
const char* const kCobolWords[] = {
    "ACCEPT", "ACCESS", "ADD", "ADVANCING", "AFTER", "ALL", "ALPHABETIC", "ALSO", "ALTER", "AND", "ARE", "AREA",
    "ASCENDING", "ASSIGN", "AT", "AUTHOR", "BEFORE", "BINARY", "BLANK", "BLOCK", "BY", "CALL", "CANCEL", "CHARACTERS",
    "CLOSE", "COMP", "COMP-1", "COMP-2", "COMP-3", "COMP-4", "COMP-5", "COMPUTATIONAL", "COMPUTATIONAL-3", "COMPUTE",
    "CONFIGURATION", "CONTAINS", "CONTINUE", "COPY", "CORRESPONDING", "COUNT", "DATA", "DATE-WRITTEN", "DELETE",
    "DELIMITED", "DEPENDING", "DESCENDING", "DISPLAY", "DIVIDE", "DIVISION", "DOWN", "ELSE", "END", "END-CALL",
    "END-COMPUTE", "END-EVALUATE", "END-IF", "END-PERFORM", "END-READ", "END-STRING", "END-WRITE", "ENVIRONMENT",
    "EQUAL", "ERROR", "EVALUATE", "EXCEPTION", "EXEC", "END-EXEC", "EXIT", "EXTEND", "FD", "FILE", "FILE-CONTROL",
    "FILLER", "FROM", "GIVING", "GO", "GOBACK", "GREATER", "HIGH-VALUE", "HIGH-VALUES", "IDENTIFICATION", "IF", "IN",
    "INDEX", "INDEXED", "INITIALIZE", "INPUT", "INPUT-OUTPUT", "INSPECT", "INTO", "INVALID", "IS", "JUST",
    "JUSTIFIED", "KEY", "LABEL", "LEADING", "LESS", "LINKAGE", "LOW-VALUE", "LOW-VALUES", "MERGE", "MODE", "MOVE",
    "MULTIPLY", "NEXT", "NOT", "NUMERIC", "OCCURS", "OF", "OFF", "OMITTED", "ON", "OPEN", "OR", "ORGANIZATION",
    "OTHER", "OUTPUT", "PACKED-DECIMAL", "PERFORM", "PIC", "PICTURE", "POINTER", "PROCEDURE", "PROGRAM",
    "PROGRAM-ID", "RANDOM", "READ", "RECORD", "RECORDS", "REDEFINES", "RELATIVE", "RELEASE", "REMAINDER", "RENAMES",
    "REPLACING", "RETURN", "REWRITE", "ROUNDED", "RUN", "SECTION", "SELECT", "SEQUENTIAL", "SET", "SIGN", "SIZE",
    "SORT", "SOURCE-COMPUTER", "SPACE", "SPACES", "STATUS", "STOP", "STRING", "SUBTRACT", "TALLYING", "THAN", "THEN",
    "THROUGH", "THRU", "TIMES", "TO", "TRAILING", "UNSTRING", "UNTIL", "UP", "UPON", "USAGE", "USING", "VALUE",
    "VALUES", "VARYING", "WHEN", "WITH", "WORKING-STORAGE", "WRITE", "ZERO", "ZEROES", "ZEROS",
};

// Looked up only for the word after the label, so COPY used as a label or an operand is not
// coloured as an operation.
const char* const kMfsOperations[] = {
    "ALPHA", "COPY", "DEV", "DFLD", "DIV", "DO", "DPAGE", "EJECT", "END", "ENDDO", "EQU", "FMT", "FMTEND", "IF",
    "LPAGE", "MFLD", "MSG", "MSGEND", "PASSWORD", "PD", "PDB", "PDBEND", "PPAGE", "PRINT", "RCD", "RESCAN", "SEG",
    "SPACE", "STACK", "SYSMSG", "TABLE", "TABLEEND", "TITLE", "UNSTACK",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The cast matters: where plain char is signed, these bytes are negative and the comparison would
// never be true. The scanners count such bytes as letters, so a national character does not split
// a name.
bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// The shift-out and shift-in control bytes.
bool IsShift(char c) { return c == 0x0E || c == 0x0F; }

// Changes the letters a to z only, whatever the locale; bytes from 0x80 up stay as they are, and
// the length is kept, so positions still fit the line.
std::string Upper(std::string_view word) {
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

// Collects spans, merging neighbours of one style; what is not coloured
// becomes normal text.
class SpanWriter {
public:
    explicit SpanWriter(int length) : length_(length) {}
    // Pieces must come in rising order without overlap, as `done_` only moves forward. With a
    // length of 10, Emit(3, 5, kKeyword) first adds normal text for 0 to 3 and then the keyword;
    // Take adds normal text for 5 to 10. Empty or reversed ranges are dropped, which lets callers
    // pass a range without checking it first.
    void Emit(int start, int end, int style) {
        end = std::min(end, length_);
        if (start >= end) return;
        if (start > done_) Append(done_, start, kNormal);
        Append(start, end, style);
    }
    // To be called once, at the end: it moves the spans out. An empty line gives no spans at all.
    std::vector<StyledSpan> Take() {
        if (done_ < length_) Append(done_, length_, kNormal);
        return std::move(spans_);
    }

private:
    // Joins pieces that touch and share a style, so a comment's opening mark and its text, emitted
    // separately, come out as one span.
    void Append(int start, int end, int style) {
        if (!spans_.empty() && spans_.back().style == style && spans_.back().start + spans_.back().length == start)
            spans_.back().length += end - start;
        else
            spans_.push_back({start, end - start, style});
        done_ = end;
    }
    int length_;
    // Everything before this position is already covered by spans.
    int done_ = 0;
    std::vector<StyledSpan> spans_;
};

// The end of a quoted literal that starts at `i` (a doubled quote stands for
// one); the line's end when it is not closed.
int LiteralEnd(std::string_view line, int i) {
    const char quote = line[i];
    const int n = int(line.size());
    for (int j = i + 1; j < n; ++j) {
        if (line[j] != quote) continue;
        // Skips the second quote of a pair so that it cannot close the literal. For 'A''B' from
        // position 0 the pair at 2 and 3 is passed over and the result is 6, just behind the last
        // quote.
        if (j + 1 < n && line[j + 1] == quote) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return n;
}

// ---- PL/I ----

enum PliState { kPliCode = 0, kPliComment = 1 };

bool IsPliNameStart(char c) { return IsAlpha(c) || c == '@' || c == '#' || c == '$' || c == '_' || IsHigh(c); }
bool IsPliNamePart(char c) { return IsPliNameStart(c) || IsDigit(c); }

// Takes letters too, so a suffix or exponent stays with the number, as in 10B or 12E5.
int PliNumberEnd(std::string_view line, int i) {
    const int n = int(line.size());
    while (i < n) {
        const char c = line[i];
        // A sign belongs to the number only straight after an E. In 1.5E-3+X the minus is taken
        // with the E, while the plus ends the number at position 6.
        if ((c == 'E' || c == 'e') && i + 1 < n && (line[i + 1] == '+' || line[i + 1] == '-')) {
            i += 2;
            continue;
        }
        if (!IsDigit(c) && !IsAlpha(c) && c != '.' && c != '_') break;
        ++i;
    }
    return i;
}

// Gives back `i` itself when the first byte does not fit, so callers can use it for parts that may
// be absent, such as a label or a literal's suffix.
int NameEnd(std::string_view line, int i, bool (*part)(char)) {
    while (i < int(line.size()) && part(line[i])) ++i;
    return i;
}

std::vector<StyledSpan> ScanPli(std::string_view line, int& state) {
    SpanWriter out(int(line.size()));
    const int n = int(line.size());
    int i = 0;
    while (i < n) {
        if (state == kPliComment) {
            const auto close = line.find("*/", i);
            // An unclosed comment takes the rest of the line and leaves the state alone, so the
            // next line starts inside it.
            const int end = close == std::string_view::npos ? n : int(close) + 2;
            out.Emit(i, end, kComment);
            if (close != std::string_view::npos) state = kPliCode;
            i = end;
            continue;
        }
        const char c = line[i];
        if (c == '/' && i + 1 < n && line[i + 1] == '*') {
            state = kPliComment;
            out.Emit(i, i + 2, kComment);
            i += 2;
        } else if (c == '\'' || c == '"') {
            // A literal takes its suffix letters with it: '0F'X, '1'B.
            const int end = NameEnd(line, LiteralEnd(line, i), [](char ch) { return IsAlpha(ch); });
            out.Emit(i, end, kLiteral);
            i = end;
        } else if (IsShift(c)) {
            out.Emit(i, i + 1, kShift);
            ++i;
        } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(line[i + 1]))) {
            const int end = PliNumberEnd(line, i);
            out.Emit(i, end, kNumber);
            i = end;
        } else if (c == '%' && i + 1 < n && IsPliNameStart(line[i + 1])) {
            // The percent sign is coloured with its word. When a blank follows the sign, this
            // branch is not taken and the word is looked up like any other name.
            const int end = NameEnd(line, i + 1, IsPliNamePart);
            out.Emit(i, end, kPreprocessor);
            i = end;
        } else if (IsPliNameStart(c)) {
            const int end = NameEnd(line, i, IsPliNamePart);
            // Keywords are tried first, so a word in both lists is coloured as a keyword.
            const std::string word = Upper(line.substr(i, end - i));
            if (PliKeywords().count(word))
                out.Emit(i, end, kKeyword);
            else if (PliBuiltins().count(word))
                out.Emit(i, end, kFunction);
            // The whole name is passed even when it has no colour; otherwise the digits of X12
            // would be taken for a number.
            i = end;
        } else {
            ++i;
        }
    }
    return out.Take();
}

// ---- COBOL and copybooks: fixed format ----

constexpr int kCobolIndicator = 6;   // column 7
constexpr int kCobolAreaEnd = 72;    // columns 73 on: identification

bool IsCobolWordPart(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || IsHigh(c); }

// Colours the bytes from `from` up to, not including, `to`, which must not exceed the line's
// length. No state is kept, so a literal left open ends with the area.
void ScanCobolArea(std::string_view line, int from, int to, SpanWriter& out) {
    int i = from;
    while (i < to) {
        const char c = line[i];
        if (c == '*' && i + 1 < to && line[i + 1] == '>') {
            out.Emit(i, to, kComment);
            return;
        }
        if (c == '\'' || c == '"') {
            // The line is cut at `to` before the search, so a quote in the identification columns
            // cannot close a literal.
            const int end = std::min(LiteralEnd(line.substr(0, to), i), to);
            out.Emit(i, end, kLiteral);
            i = end;
        } else if (IsShift(c)) {
            out.Emit(i, i + 1, kShift);
            ++i;
        } else if (IsCobolWordPart(c) && c != '-') {
            int end = i;
            while (end < to && IsCobolWordPart(line[end])) ++end;
            // Words made of digits alone, such as the level 01, are numbers; COMP-3 goes to the
            // word list with its digit.
            const std::string_view word = line.substr(i, end - i);
            static const WordSet words = MakeSet(kCobolWords);
            if (std::all_of(word.begin(), word.end(), IsDigit))
                out.Emit(i, end, kNumber);
            else if (words.count(Upper(word)))
                out.Emit(i, end, kKeyword);
            i = end;
        } else {
            ++i;
        }
    }
}

// The first six columns are never reported and so come out as normal text, as does a whole line of
// six bytes or fewer. For an 80-byte line with a star in column 7 the two comment pieces, 6 to 72
// and 72 to 80, merge into one span of 74 bytes.
std::vector<StyledSpan> ScanCobol(std::string_view line) {
    SpanWriter out(int(line.size()));
    const int n = int(line.size());
    if (n > kCobolIndicator) {
        const char indicator = line[kCobolIndicator];
        if (indicator == '*' || indicator == '/')
            out.Emit(kCobolIndicator, std::min(n, kCobolAreaEnd), kComment);
        else
            ScanCobolArea(line, kCobolIndicator + 1, std::min(n, kCobolAreaEnd), out);
    }
    out.Emit(kCobolAreaEnd, n, kComment);
    return out.Take();
}

// ---- MFS: label, operation, operands, remarks; a mark in column 72
// continues the operands on the next line from column 16 ----

enum MfsState { kMfsStatement = 0, kMfsContinued = 1 };
constexpr int kMfsContinuation = 71;  // column 72
constexpr int kMfsOperandColumn = 15; // column 16

bool IsMfsWordPart(char c) { return IsAlpha(c) || IsDigit(c) || c == '@' || c == '#' || c == '$' || IsHigh(c); }

int SkipBlanks(std::string_view line, int i, int to) {
    while (i < to && line[i] == ' ') ++i;
    return i;
}

// Operands up to the first blank outside a literal; the rest are remarks.
void ScanMfsOperands(std::string_view line, int i, int to, SpanWriter& out) {
    while (i < to && line[i] != ' ') {
        const char c = line[i];
        if (c == '\'') {
            const int end = std::min(LiteralEnd(line.substr(0, to), i), to);
            out.Emit(i, end, kLiteral);
            i = end;
        } else if (IsDigit(c)) {
            const int end = NameEnd(line, i, IsMfsWordPart);
            // The word may run past `to`. The span is cut there, the loop ends because `i` is
            // beyond the limit, and the remarks below come out empty.
            out.Emit(i, std::min(end, to), kNumber);
            i = end;
        } else if (IsMfsWordPart(c)) {
            const int end = std::min(NameEnd(line, i, IsMfsWordPart), to);
            // A word directly before an equals sign is a parameter name. In POS=(1,2),ATTR=MOD the
            // words POS and ATTR are coloured, 1 and 2 are numbers and MOD stays normal.
            if (end < to && line[end] == '=') out.Emit(i, end, kFunction);
            i = end;
        } else {
            ++i;
        }
    }
    out.Emit(SkipBlanks(line, i, to), to, kComment);
}

std::vector<StyledSpan> ScanMfs(std::string_view line, int& state) {
    SpanWriter out(int(line.size()));
    const int n = int(line.size());
    const int to = std::min(n, kMfsContinuation);
    // Must be read before the next line overwrites the state: it tells how this line begins, while
    // the new value tells how the following one does.
    const bool continued = state == kMfsContinued;
    state = n > kMfsContinuation && line[kMfsContinuation] != ' ' ? kMfsContinued : kMfsStatement;
    // Tested before the star, so a continued line that starts with a star is still scanned as
    // operands.
    if (continued) {
        ScanMfsOperands(line, SkipBlanks(line, 0, to), to, out);
    } else if (n > 0 && line[0] == '*') {
        out.Emit(0, to, kComment);
    } else {
        int i = NameEnd(line, 0, IsMfsWordPart);  // the label, when there is one
        // A statement without a label starts with a blank, so the label's end is 0 and this goes
        // straight to the operation. An operation not in the list stays normal, but its operands
        // are scanned all the same.
        i = SkipBlanks(line, i, to);
        const int opEnd = std::min(NameEnd(line, i, IsMfsWordPart), to);
        static const WordSet operations = MakeSet(kMfsOperations);
        if (operations.count(Upper(line.substr(i, opEnd - i)))) out.Emit(i, opEnd, kKeyword);
        ScanMfsOperands(line, SkipBlanks(line, opEnd, to), to, out);
    }
    // Starts one past the mark, so the mark in column 72 stays normal text.
    out.Emit(kMfsContinuation + 1, n, kComment);
    return out.Take();
}

}  // namespace

// Case does not matter; a type not named here gets no colouring.
SourceLanguage LanguageOfType(std::string_view entityType) {
    const std::string type = Upper(entityType);
    if (type == "VAZ" || type == "PLIINCLUDE") return SourceLanguage::Pli;
    if (type == "COBOL" || type == "COPYBOOK") return SourceLanguage::Cobol;
    if (type == "MFS") return SourceLanguage::Mfs;
    return SourceLanguage::Plain;
}

// COBOL and plain text carry nothing from line to line, so they set the state to 0 and a value
// left by another language cannot linger. A plain line is one normal span.
std::vector<StyledSpan> ScanLine(SourceLanguage language, std::string_view line, int& state) {
    switch (language) {
    case SourceLanguage::Pli: return ScanPli(line, state);
    case SourceLanguage::Cobol: state = 0; return ScanCobol(line);
    case SourceLanguage::Mfs: return ScanMfs(line, state);
    case SourceLanguage::Plain: break;
    }
    state = 0;
    SpanWriter out(int(line.size()));
    return out.Take();
}

// The word is not converted here: a lower-case one is not found.
bool IsPliKeyword(std::string_view upperWord) { return PliKeywords().count(upperWord) != 0; }
bool IsPliBuiltin(std::string_view upperWord) { return PliBuiltins().count(upperWord) != 0; }
