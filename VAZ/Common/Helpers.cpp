/*
 * Provides stateless number, node-counting and text helpers. The int versions of maximum and
 * minimum choose between the doubles first and truncate the winner afterwards, with clamping. The
 * text helpers build their result separately and leave their argument alone.
 */
#include "VAZ/Common/Helpers.h"

#include "VAZ/Common/CharClasses.h"
#include "baselib/Check.h"
#include "baselib/Node.h"

#include <climits>
#include <cmath>

double Max(double a, double b) { return a > b ? a : b; }
double Min(double a, double b) { return a < b || std::isunordered(a, b) ? a : b; }

namespace {
// Truncation toward zero that never leaves the int range.
int TruncateToInt(double x) {
    // NaN must go first: it fails both range tests below, and casting it to int is undefined. The
    // clamps keep the cast in range for the same reason.
    if (std::isnan(x)) return 0;
    if (x >= double(INT_MAX)) return INT_MAX;
    if (x <= double(INT_MIN)) return INT_MIN;
    return int(x);
}
}  // namespace

// Argument order matters with NaN: iMax(NaN, 3) is 3, but iMax(3, NaN) truncates NaN to 0.
int iMax(double a, double b) { return TruncateToInt(Max(a, b)); }
int iMin(double a, double b) { return TruncateToInt(Min(a, b)); }

int sign(double x) {
    if (x > 0) return 1;
    if (x < 0 || std::isnan(x)) return -1;
    return 0;
}

unsigned LiveCount(const CSequence* sequence) {
    if (!sequence) return 0;
    unsigned n = 0;
    for (const NodeRef* slot = sequence->First(); slot; slot = slot->Next()) {
        if (slot->Get()) ++n;
    }
    return n;
}

unsigned LiveCount(const NodeRefPList* list) {
    if (!list) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Common\\Common", 215);
        return 0;
    }
    unsigned n = 0;
    for (const NodeRefPEntry* entry = list->First(); entry; entry = entry->Next()) {
        const NodeRef* item = entry->GetItem();
        if (item && item->Get()) ++n;
    }
    return n;
}

String NormalizePicture(const String& picture) {
    String out;
    const int n = picture.len();
    for (int i = 0; i < n;) {
        const char16_t c = picture[i];
        int run = 1;
        while (i + run < n && picture[i + run] == c) ++run;
        if (run > 1) out += String("(") + Whole(run, 0) + ")";
        out += c;
        i += run;
    }
    return out;
}

String normalize(const String& literal) {
    String out;
    const int last = literal.len() - 1;
    for (int i = 1; i < last; ++i) {
        const bool apostrophe = MBCS::SameChar(literal[i], u'\'');
        // The bound keeps the closing quote out of a pair. For 'it''s', last is 6; the pair at 3
        // and 4 yields one apostrophe, giving it's.
        if (apostrophe && i + 1 < last && MBCS::SameChar(literal[i + 1], u'\'')) {
            out += u'\'';
            ++i;
        } else {
            out += literal[i];
        }
    }
    return out;
}

int hex(const String& s) {
    int value = 0;
    bool ok = false;
    const int parsed = s.toInt(16, &ok);
    if (ok) value = parsed;
    return value;
}

bool to_hexstr(const String& s) {
    bool ok = false;
    s.toInt(16, &ok);
    return ok;
}

String from_int(int n) { return Whole(n, 0); }

VAZ::list<String> splitby(const String& s, char16_t sep) {
    VAZ::list<String> pieces;
    const int n = s.len();
    for (int start = 0; start < n;) {
        int end = s.IndexOf(sep, start);
        if (end < 0) end = n;
        // Empty pieces are dropped: "a,,b" gives a at 0 and b at 3, while the search from 2 ends
        // at 2 and adds nothing.
        if (end > start) pieces.Push(s.Substr(start, end - start));
        start = end + 1;
    }
    pieces.Reverse();
    return pieces;
}

String copy(const String& s) { return s; }
