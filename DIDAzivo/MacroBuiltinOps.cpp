#include "DIDAzivo/MacroBuiltinOps.h"

#include "VAZ/Common/ErrDescr.h"

#include <array>
#include <chrono>
#include <cstdint>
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

// The first place of each character of a set (TRANSLATE's, VERIFY's) by its
// full-width form, found in one look whatever the set's length: searching
// the set for each character of a long text took as long as the two lengths
// multiplied (15 to 95 times a counted step with a set of 16), and a table of
// every unit made for each call cost 64 Ki entries however short the text.
// A page of 256 places is made only for the high bytes the set holds.
class SetPlaces {
public:
    explicit SetPlaces(std::u16string_view set) {
        pageOf_.fill(kNoPage);
        for (std::size_t i = set.size(); i-- > 0;) {
            const char16_t unit = FullWidth(set[i]);
            std::uint16_t& page = pageOf_[unit >> 8];
            if (page == kNoPage) {
                page = std::uint16_t(pages_.size());
                pages_.emplace_back().fill(-1);
            }
            pages_[page][unit & 0xFF] = int(i);  // walked backwards: the first place wins
        }
    }
    // The entries made: what making the table cost.
    long long Made() const { return (long long)pages_.size() * 256; }
    // The first place in the set of `unit`, or -1.
    int Place(char16_t unit) const {
        const char16_t full = FullWidth(unit);
        const std::uint16_t page = pageOf_[full >> 8];
        return page == kNoPage ? -1 : pages_[page][full & 0xFF];
    }

private:
    // The full-width form, the printable ASCII ones (nearly every set's) in line.
    static char16_t FullWidth(char16_t unit) {
        constexpr char16_t kFullWidthOffset = 0xFF01 - u'!';
        return unit >= u'!' && unit <= u'~' ? char16_t(unit + kFullWidthOffset) : ToFullWidth(unit);
    }
    static constexpr std::uint16_t kNoPage = 0xFFFF;
    std::array<std::uint16_t, 256> pageOf_;  // by high byte
    std::vector<std::array<int, 256>> pages_;
};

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
    // A plain search compares `y` at nearly every place of `x` ('AA...AB' in
    // 'AA...A'): one INDEX of two long values took minutes, and a `y` of 16
    // characters cost 16 comparisons a character of `x`.
    if (y.len() <= 1) return MacroValue(1 + x.IndexOf(y, start - 1));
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

namespace {

// ITEM's and ITEMCOUNT's marks ('(', ')', ',', also full-width) in their
// half-width form, else 0.
char16_t ListMark(char16_t c) {
    const char16_t half = c < 0x80 ? c : ToHalfWidth(c);
    return half == u'(' || half == u')' || half == u',' ? half : 0;
}

// Where the list item starting at `position` of `text` ends: at a comma or
// an unmatched ')' outside parentheses, or at the end. One pass, nothing
// copied: a long list is scanned once for each call.
int ListItemEnd(std::u16string_view text, int position) {
    int depth = 0;
    for (; position < int(text.size()); ++position) {
        const char16_t c = ListMark(text[std::size_t(position)]);
        if (c == u'(') ++depth;
        else if (c == u')' && depth > 0) --depth;
        else if (depth == 0 && (c == u',' || c == u')')) break;
    }
    return position;
}

}  // namespace

String NextListItem(const String& text, int& position) {
    const int start = position;
    position = ListItemEnd(text.view(), position);
    return text.Substr(start, position - start);
}

String StripListParens(const String& text) {
    // Only a text that is one item whole may be a parenthesised list.
    if (text.isEmpty() || ListItemEnd(text.view(), 0) != text.len()) return text;
    String stripped = text.Strip();
    if (stripped.len() >= 2 && ToHalfWidth(stripped[0]) == u'(' && ToHalfWidth(stripped[stripped.len() - 1]) == u')')
        stripped = stripped.Substr(1, stripped.len() - 2);
    return stripped;
}

MacroValue ItemCountOf(const String& list) {
    const String items = StripListParens(list);
    int position = 0, count = 0;
    for (int end; (end = ListItemEnd(items.view(), position)) > position; position = end + 1) ++count;
    return MacroValue(count);
}

MacroValue ItemOf(const String& list, int n) {
    if (n < 1) return MacroValue(String());
    const String items = StripListParens(list);
    int position = 0;
    for (int i = 2; i <= n; ++i) {
        position = ListItemEnd(items.view(), position);
        if (position >= items.len()) return MacroValue(String());
        ++position;  // the separator
    }
    return MacroValue(items.Substr(position, ListItemEnd(items.view(), position) - position));
}

MacroValue TranslateText(const String& x, const String& to, const String& from, long long* made) {
    std::u16string target(to.view());
    if (target.size() < std::size_t(from.len())) target.resize(std::size_t(from.len()), u' ');
    std::u16string out(x.view());
    const SetPlaces places(from.view());
    if (made) *made = places.Made();
    for (char16_t& c : out)
        if (const int i = places.Place(c); i >= 0) c = target[std::size_t(i)];
    return MacroValue(String(std::move(out)));
}

MacroValue VerifyText(const String& x, const String& y, int start, long long* made) {
    if (start < 1 || start > x.len()) return MacroValue(0);
    const SetPlaces set(y.view());
    if (made) *made = set.Made();
    for (int p = start; p <= x.len(); ++p)
        if (set.Place(x[p - 1]) < 0) return MacroValue(p);
    return MacroValue(0);
}
