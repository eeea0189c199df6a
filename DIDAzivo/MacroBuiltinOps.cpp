#include "DIDAzivo/MacroBuiltinOps.h"

#include "VAZ/Common/ErrDescr.h"

#include <chrono>
#include <climits>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

MacroClock& ClockSlot() {
    static MacroClock clock;
    return clock;
}

MacroClockTime SystemTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    MacroClockTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

bool SameChar(char16_t a, char16_t b) { return ToFullWidth(a) == ToFullWidth(b); }

// A set of characters (TRANSLATE's, VERIFY's) longer than this is looked up
// through a table of every unit: searching it for each character of a long
// text took as long as the two lengths multiplied.
constexpr int kShortSetLength = 16;
constexpr std::size_t kUnits = 0x10000;

String Repeated(const String& x, long long copies) {
    std::u16string out;
    out.reserve(std::size_t(x.len() * copies));
    for (long long i = 0; i < copies; ++i) out += x.view();
    return String(std::move(out));
}

}  // namespace

void SetMacroClock(MacroClock clock) { ClockSlot() = std::move(clock); }

MacroClockTime MacroNow() { return ClockSlot() ? ClockSlot()() : SystemTime(); }

MacroValue CompileTimeText() {
    static const char16_t* const months[] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                             u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
    const MacroClockTime t = MacroNow();
    const String month = t.month >= 1 && t.month <= 12 ? String(months[t.month - 1]) : String();
    return MacroValue(format(u"%.2d %s %.2d %.2d.%.2d.%.2d", t.day, month, t.year % 100, t.hour, t.minute, t.second));
}

MacroValue CompileDateText() {
    const MacroClockTime t = MacroNow();
    return MacroValue(format(u"%04d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                             t.millisecond));
}

MacroValue NextCounter(int& counter, bool& ok) {
    ok = counter != INT_MAX;
    const int used = ok ? counter : 0;
    counter = used + 1;
    return MacroValue(Whole((long long)used + 100000).Substr(1));
}

namespace {

// The first place of `pattern` (not empty) in `text` at or after `from`, or
// npos: Knuth-Morris-Pratt, linear in both lengths whatever they hold.
std::size_t FindLinear(std::u16string_view text, std::u16string_view pattern, std::size_t from) {
    // border[i]: the length of the longest proper border of pattern[0, i].
    std::vector<std::size_t> border(pattern.size(), 0);
    for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = border[k - 1];
        if (pattern[i] == pattern[k]) ++k;
        border[i] = k;
    }
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != pattern[k]) k = border[k - 1];
        if (text[i] == pattern[k]) ++k;
        if (k == pattern.size()) return i + 1 - k;
    }
    return std::u16string_view::npos;
}

}  // namespace

MacroValue IndexOfText(const String& x, const String& y, int start) {
    if (start < 1 || start > x.len() + 1) return MacroValue(0);
    // A plain search compares the whole of a long `y` at nearly every place
    // of `x` ('AA...AB' in 'AA...A'): one INDEX of two long values took
    // minutes.
    constexpr int kPlainSearchLength = 16;
    if (y.len() <= kPlainSearchLength) return MacroValue(1 + x.IndexOf(y, start - 1));
    const std::size_t found = FindLinear(x.view(), y.view(), std::size_t(start - 1));
    return MacroValue(found == std::u16string_view::npos ? 0 : int(found) + 1);
}

MacroValue LengthOfText(const String& x) { return MacroValue(x.len()); }

MacroValue SubstringFrom(const String& x, int i) {
    return MacroValue(x.Substr(i - 1, int(std::max(0LL, (long long)x.len() - i + 1))));
}

MacroValue SubstringOf(const String& x, int i, int j) { return MacroValue(x.Substr(i - 1, j)); }

MacroValue CollateText() {
    std::u16string all(256, u'\0');
    for (int c = 0; c < 256; ++c) all[std::size_t(c)] = char16_t(c);
    return MacroValue(String(std::move(all)));
}

MacroValue CommentText(const String& x) {
    if (x.isEmpty()) return MacroValue(String(u"/**/"));
    std::u16string out = u"/*";
    for (int i = 0; i < x.len(); ++i) {
        if (i + 1 < x.len() && SameChar(x[i], u'/') && SameChar(x[i + 1], u'*')) {
            out += u"/>";
            ++i;
        } else if (i + 1 < x.len() && SameChar(x[i], u'*') && SameChar(x[i + 1], u'/')) {
            out += u"</";
            ++i;
        } else {
            out += x[i];
        }
    }
    out += u"*/";
    return MacroValue(String(std::move(out)));
}

MacroValue QuoteText(const String& x) {
    std::u16string out = u"'";
    for (char16_t c : x.view()) {
        out += c;
        if (c == u'\'') out += c;
    }
    out += u'\'';
    return MacroValue(String(std::move(out)));
}

MacroValue MacroIndexText(int invocationNumber) { return MacroValue(format(u"%.4d", invocationNumber)); }

MacroValue RepeatText(const String& x, int n) { return MacroValue(n <= 0 ? x : Repeated(x, (long long)n + 1)); }

MacroValue CopyText(const String& x, int n) { return MacroValue(n > 0 ? Repeated(x, n) : String()); }

String NextListItem(const String& text, int& position) {
    const int start = position;
    int depth = 0;
    for (; position < text.len(); ++position) {
        const char16_t c = ToHalfWidth(text[position]);
        if (c == u'(') ++depth;
        else if (c == u')' && depth > 0) --depth;
        else if (depth == 0 && (c == u',' || c == u')')) break;
    }
    return text.Substr(start, position - start);
}

String StripListParens(const String& text) {
    if (text.isEmpty()) return text;
    int position = 0;
    const String first = NextListItem(text, position);
    if (first.GetFullWidth() != text.GetFullWidth()) return text;
    String stripped = text.Strip();
    if (stripped.len() >= 2 && ToHalfWidth(stripped[0]) == u'(' && ToHalfWidth(stripped[stripped.len() - 1]) == u')')
        stripped = stripped.Substr(1, stripped.len() - 2);
    return stripped;
}

MacroValue ItemCountOf(const String& list) {
    const String items = StripListParens(list);
    int position = 0, count = 0;
    while (!NextListItem(items, position).isEmpty()) {
        ++count;
        ++position;  // the separator
    }
    return MacroValue(count);
}

MacroValue ItemOf(const String& list, int n) {
    if (n < 1) return MacroValue(String());
    const String items = StripListParens(list);
    int position = 0;
    String item = NextListItem(items, position);
    for (int i = 2; i <= n; ++i) {
        if (position >= items.len()) return MacroValue(String());
        ++position;
        item = NextListItem(items, position);
    }
    return MacroValue(item);
}

MacroValue TranslateText(const String& x, const String& to, const String& from) {
    std::u16string target(to.view());
    if (target.size() < std::size_t(from.len())) target.resize(std::size_t(from.len()), u' ');
    std::u16string out(x.view());
    if (from.len() <= kShortSetLength) {
        for (char16_t& c : out) {
            for (int i = 0; i < from.len(); ++i) {
                if (SameChar(from[i], c)) {
                    c = target[std::size_t(i)];
                    break;
                }
            }
        }
    } else {
        // Each character looked up once, the first place in `from` winning.
        std::vector<int> place(kUnits, -1);
        for (int i = from.len() - 1; i >= 0; --i) place[ToFullWidth(from[i])] = i;
        for (char16_t& c : out)
            if (const int i = place[ToFullWidth(c)]; i >= 0) c = target[std::size_t(i)];
    }
    return MacroValue(String(std::move(out)));
}

MacroValue VerifyText(const String& x, const String& y, int start) {
    if (start < 1 || start > x.len()) return MacroValue(0);
    const auto inSet = [&](char16_t unit) {
        for (char16_t c : y.view())
            if (SameChar(c, unit)) return true;
        return false;
    };
    std::vector<bool> set;
    if (y.len() > kShortSetLength) {
        set.assign(kUnits, false);
        for (char16_t c : y.view()) set[ToFullWidth(c)] = true;
    }
    for (int p = start; p <= x.len(); ++p) {
        const char16_t unit = x[p - 1];
        if (!(set.empty() ? inSet(unit) : bool(set[ToFullWidth(unit)]))) return MacroValue(p);
    }
    return MacroValue(0);
}
