#include "PliParse/Keywords.h"

#include "VAZ/Nodes/Nodes.h"
#include "baselib/UnitHash.h"

#include <algorithm>
#include <string_view>
#include <utility>

#define PLI_STATEMENT_KEYWORDS(PROC, DCL, DFT, ENV, OTHER, ALLOC)                                          \
    {u"ALL", ALLOC, u"ATTACH", u"BEGIN", u"BY", u"BYNAME", u"CALL", u"CLOSE", u"COPY", u"DATA", DCL, DFT,   \
     u"DEFINE", u"DELAY", u"DELETE", u"DESCRIPTORS", u"DETACH", u"DISPLAY", u"DO", u"DOWNTHRU", u"EDIT",     \
     u"ELSE", u"END", u"ENTRY", ENV, u"EVENT", u"EXEC", u"EXIT", u"FETCH", u"FILE", u"FLOW", u"FLUSH",      \
     u"FOREVER", u"FORMAT", u"FREE", u"FROM", u"GET", u"GO", u"GOTO", u"IF", u"IGNORE", u"IN", u"INTO",     \
     u"ITERATE", u"KEY", u"KEYFROM", u"KEYTO", u"LEAVE", u"LINE", u"LIST", u"LOCATE", u"LOOP", u"NAME",     \
     u"NOLOCK", u"ON", u"OPEN", OTHER, u"PAGE", u"PACKAGE", u"PRIORITY", PROC, u"PUT", u"RANGE", u"READ",   \
     u"REFER", u"RELEASE", u"REPEAT", u"REPLY", u"REREAD", u"RESIGNAL", u"RETURN", u"REVERT", u"REWRITE",   \
     u"SELECT", u"SET", u"SIGNAL", u"SKIP", u"SNAP", u"STOP", u"STRING", u"SYSTEM", u"TASK", u"THEN", u"TO", \
     u"UNLOAD", u"UNLOCK", u"UNTIL", u"UPTHRU", u"WAIT", u"WHEN", u"WHILE", u"WRITE"}

const char16_t* const StatementKeywordTable[kStatementKeywordCount] =
    PLI_STATEMENT_KEYWORDS(u"PROCEDURE", u"DECLARE", u"DEFAULT", u"ENVIRONMENT", u"OTHERWISE", u"ALLOCATE");
const char16_t* const StatementAbbreviationTable[kStatementKeywordCount] =
    PLI_STATEMENT_KEYWORDS(u"PROC", u"DCL", u"DFT", u"ENV", u"OTHER", u"ALLOC");

#undef PLI_STATEMENT_KEYWORDS

namespace {

int Compare(std::u16string_view a, std::u16string_view b) { return a.compare(b); }

bool IsFullWidthLatinLetter(char16_t c) {
    return (c >= u'\uFF21' && c <= u'\uFF3A') || (c >= u'\uFF41' && c <= u'\uFF5A');
}

// Full-width Latin letters as ASCII, then everything upper-cased.
String NormalisedName(const String& name) {
    String normal = name;
    for (int i = 0; i < normal.len(); ++i) {
        char16_t& c = normal[i];
        if (IsFullWidthLatinLetter(c)) c = ToHalfWidth(c);
        c = ToUpper(c);
    }
    return normal;
}

int BinarySearch(std::u16string_view name, const char16_t* const* names, int n) {
    int low = 0, high = n - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = Compare(name, names[middle]);
        if (order == 0) return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return n;
}

// Every statement spelling, full and abbreviated, sorted once with
// the code of each; one search finds either form.
struct StatementSpellings {
    static constexpr int kAbbreviations = 6;
    static constexpr int kCount = kStatementKeywordCount + kAbbreviations;
    const char16_t* names[kCount];
    int index[kCount + 1];
    int codes[kCount + 1];

    StatementSpellings() {
        int n = 0;
        for (int code = 0; code < kStatementKeywordCount; ++code) {
            codes[n] = code;
            names[n++] = StatementKeywordTable[code];
        }
        for (int code = 0; code < kStatementKeywordCount; ++code)
            if (Compare(StatementAbbreviationTable[code], StatementKeywordTable[code]) != 0) {
                codes[n] = code;
                names[n++] = StatementAbbreviationTable[code];
            }
        SortKeywordTable(names, index, kCount);
        // Position k's code, through the original position the sort recorded.
        int unsorted[kCount];
        std::copy(codes, codes + kCount, unsorted);
        for (int k = 0; k < kCount; ++k) codes[k] = unsorted[index[k]];
        codes[kCount] = kwNone;
        // Each spelling once, in the sorted order: the first of equal ones wins.
        for (int k = 0; k < kCount; ++k) byName.Add(names[k], codes[k]);
    }

    // Every statement's first word is looked up, by an open-addressing hash.
    // Spellings are ASCII, so a name equal to one holds no double-byte
    // characters; only a name that holds some is looked up again after
    // normalising.
    int Code(std::u16string_view name) const {
        if (const int code = byName.Find(name); code != kwNone) return code;
        // A double-byte character lies above U+1100: a name without such a
        // unit has none, and no text is made for it.
        if (std::none_of(name.begin(), name.end(), [](char16_t c) { return c >= 0x1100; })) return kwNone;
        const String text(name);
        return text.HasDBCS() ? codes[LookupKeyword(text, names, kCount)] : kwNone;
    }

    UnitWordTable<int, kCount, kwNone> byName;
};

// Built on first use, so a look-up from another library's initialiser finds it ready.
const StatementSpellings& Spellings() {
    static const StatementSpellings spellings;
    return spellings;
}

LabelDeclarer labelDeclarer = nullptr;

}  // namespace

void SortKeywordTable(const char16_t** names, int* index, int n) {
    for (int i = 0; i <= n; ++i) index[i] = i;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (Compare(names[i], names[j]) > 0) {
                std::swap(names[i], names[j]);
                std::swap(index[i], index[j]);
            }
}

int LookupKeyword(const String& name, const char16_t* const* names, int n) {
    if (!name.HasDBCS()) return BinarySearch(std::u16string_view(name.c_str(), std::size_t(name.len())), names, n);
    const String normal = NormalisedName(name);
    return BinarySearch(std::u16string_view(normal.c_str(), std::size_t(normal.len())), names, n);
}

int FindKeyword(const char16_t* name, const char16_t* const* names, int n) {
    for (int i = 0; i < n; ++i)
        if (Compare(name, names[i]) == 0) return i;
    return n;
}

int StatementKeyword(const lex& token) { return StatementKeyword(token.kind, token.text.view()); }

int StatementKeyword(lextype kind, std::u16string_view text) {
    return kind == ltIdent ? Spellings().Code(text) : kwNone;
}

LabelDeclarer SetLabelDeclarer(LabelDeclarer declarer) { return std::exchange(labelDeclarer, declarer); }

void AttachLabelMarks(CpliStatement* statement, CSequence* labels) {
    statement->SetLabelMarks(labels);
    if (labels && labelDeclarer) labelDeclarer(statement, labels);
    if (CpliProsynthesis* written = statement->GetProsynthesis()) written->SetLabels(&statement->LabelMarks);
}
