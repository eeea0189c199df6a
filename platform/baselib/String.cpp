/*
 * Keeps text as UTF-16 units in `s_` and converts it to and from UTF-8, numbers and a byte view.
 * One sorted table decides which units are double-byte; size, ByteSubstr, GetByteAt, SetByteAt and
 * ToBytes count those as two bytes and the rest as one, walking from the start since no offsets
 * are stored. Shift codes are ordinary units of the text, which the SOSI methods remove or set
 * around double-byte runs. Case and width are mapped unit for unit, so these mappings never change
 * the number of units. A surrogate is not in the table, so a pair counts as two single bytes.
 */
#include "baselib/String.h"

#include "baselib/TextDecode.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Both ends belong to the range.
struct Range {
    char16_t first;
    char16_t last;
};

template <std::size_t N>
bool InRanges(const Range (&table)[N], char16_t c) {
    // Finds the first range that starts after `c`; only the one before it can hold `c`, which is
    // true just while the table is sorted and free of overlaps. For 0x2330 the search stops at
    // 0x23E9, and the range before ends at 0x232A, so the answer is false.
    const Range* it = std::upper_bound(std::begin(table), std::end(table), c,
                                       [](char16_t v, const Range& r) { return v < r.first; });
    return it != std::begin(table) && c <= (it - 1)->last;
}

// East Asian Wide (W) and Full-width (F) ranges of the BMP, sorted.
constexpr Range kDoubleByte[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0},
    {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F},
    {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
    {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x2E80, 0x303E},  // CJK radicals, ideographic description, CJK symbols (ideographic space)
    {0x3041, 0x4DBF},  // kana, Bopomofo, Hangul compatibility jamo, CJK extension A
    {0x4E00, 0xA4CF},  // CJK unified ideographs, Yi
    {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F},
    {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6},
};

// Letters above ASCII, sorted. Full-width Latin letters are their twins.
constexpr Range kAlpha[] = {
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x02AF}, {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386},
    {0x0388, 0x0481}, {0x048A, 0x052F}, {0x1100, 0x11FF}, {0x1E00, 0x1FFF}, {0x3005, 0x3007},
    {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3105, 0x312F},
    {0x3131, 0x318E}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA48C}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
    {0xFF66, 0xFFDC},
};

// Half-width signs with a full-width form in U+FFE0..FFE6, in that order.
constexpr char16_t kFullWidthSigns[] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};
constexpr char16_t kFullWidthSignsBase = 0xFFE0;
constexpr char16_t kIdeographicSpace = 0x3000;
constexpr char16_t kFullWidthOffset = 0xFEE0;   // U+FF01 - '!'

// Inline twin of the exported IsDoubleByte for the per-unit loops.
inline bool IsWide(char16_t c) { return c >= 0x1100 && InRanges(kDoubleByte, c); }

bool IsStripUnit(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == kIdeographicSpace;
}

bool IsShift(char16_t c) { return c == String::SO || c == String::SI; }

int ByteWidth(char16_t c) { return IsWide(c) ? 2 : 1; }

// Gives 0 to 35 whatever the radix; toInt refuses a digit that is too large for its own.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return -1;
}

// A unit above 0xFF that isn't double-byte has no single byte to stand for it and shows as '?'.
unsigned char SingleByteOf(char16_t c) { return c <= 0xFF ? (unsigned char)c : (unsigned char)'?'; }

// Appends `text` to `out`, enclosing each double-byte run by SO..SI.
void AppendWithShifts(std::u16string& out, std::u16string_view text) {
    // Expects text without shift codes: they are single-byte units, so one inside a double-byte
    // run would split it. Both callers drop them first. An "a", two kana and a "b" become a, SO,
    // kana, kana, SI, b.
    bool inRun = false;
    for (char16_t c : text) {
        const bool wide = IsWide(c);
        if (wide != inRun) out += wide ? String::SO : String::SI;
        inRun = wide;
        out += c;
    }
    // A run that reaches the end of the text still needs its closing code.
    if (inRun) out += String::SI;
}

template <class Unsigned>
String WholeDigits(bool negative, Unsigned magnitude, int width) {
    // Room for the 20 digits of the largest 64-bit value; a negative one has at most 19 and its
    // sign.
    char buf[24];
    char* p = buf;
    if (negative) *p++ = '-';
    p = std::to_chars(p, std::end(buf), magnitude).ptr;
    const int digits = int(p - buf);
    // `width` is a minimum, filled with spaces on the left, and the sign counts towards it: -42 in
    // width 5 gets two spaces. A longer number is not cut, and a width of zero or less adds
    // nothing.
    std::u16string out(std::size_t(std::max(width - digits, 0)), u' ');
    out.append(buf, p);
    return String(std::move(out));
}

template <class Signed>
String WholeSigned(Signed value, int width) {
    using U = std::make_unsigned_t<Signed>;
    const bool negative = value < 0;
    // Negated as unsigned, because the lowest value has no positive twin in its signed type:
    // -2147483648 gives the magnitude 2147483648.
    const U magnitude = negative ? U(0) - U(value) : U(value);
    return WholeDigits(negative, magnitude, width);
}

inline char16_t UpperUnit(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 0x20;
    // Also leaves the sharp s (0xDF) alone, whose capital form "SS" would take two units.
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;   // Latin-1, except the division sign
    if (c == 0xFF) return 0x0178;                      // y with diaeresis
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;   // full-width a..z
    return c;
}

inline char16_t FullWidthUnit(char16_t c) {
    // Printable ASCII lies at a fixed distance from its full-width forms: 'A' (0x41) becomes
    // 0xFF21. The space does not follow that rule and is handled apart.
    if (c >= 0x21 && c <= 0x7E) return c + kFullWidthOffset;
    if (c == u' ') return kIdeographicSpace;
    for (std::size_t i = 0; i < std::size(kFullWidthSigns); ++i)
        if (kFullWidthSigns[i] == c) return char16_t(kFullWidthSignsBase + i);
    return c;
}

inline char16_t HalfWidthUnit(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) return c - kFullWidthOffset;
    if (c == kIdeographicSpace) return u' ';
    // The position in the block is the index into the table, the reverse of FullWidthUnit: 0xFFE5
    // is entry 5, the yen sign 0x00A5.
    if (c >= kFullWidthSignsBase && c < kFullWidthSignsBase + std::size(kFullWidthSigns))
        return kFullWidthSigns[c - kFullWidthSignsBase];
    return c;
}

}  // namespace

// ---- character classes ----

bool IsDoubleByte(char16_t c) { return IsWide(c); }

// A double-byte character is held as one unit, so no value is reported as a leading half.
bool IsDBCSLeadingByte(int) { return false; }

bool IsAlpha(char16_t c) {
    // Setting bit 0x20 folds capitals onto small letters without letting the neighbours in: '@'
    // becomes 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'.
    if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    return InRanges(kAlpha, c);
}

bool IsDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }

char16_t ToUpper(char16_t c) { return UpperUnit(c); }

char16_t ToFullWidth(char16_t c) { return FullWidthUnit(c); }

char16_t ToHalfWidth(char16_t c) { return HalfWidthUnit(c); }

// ---- construction ----

String::String(const char* utf8) : String(utf8 ? std::string_view(utf8) : std::string_view()) {}

// A negative count means the text runs to its terminating zero; null gives an empty text whatever
// the count.
String::String(const char* utf8, int byteCount)
    : String(!utf8 ? std::string_view()
             : byteCount < 0 ? std::string_view(utf8)
                             : std::string_view(utf8, std::size_t(byteCount))) {}

String::String(std::string_view utf8) { DecodeUtf8(utf8, s_, InvalidUtf8::Windows1252); }

String::String(const char16_t* wide) {
    if (wide) s_ = wide;
}

String::String(const char16_t* wide, int count) {
    if (!wide) return;
    if (count < 0)
        s_ = wide;
    else
        s_.assign(wide, std::size_t(count));
}

// ---- sizes and pieces ----

int String::size() const {
    // Starts from one byte per unit and adds one for each double-byte unit, so "a" and one kana
    // give 3.
    int bytes = len();
    for (char16_t c : s_)
        if (IsWide(c)) ++bytes;
    return bytes;
}

// An empty text counts as blank.
bool String::isBlank() const { return std::all_of(s_.begin(), s_.end(), IsStripUnit); }

String String::Substr(int start, int count) const {
    // Only the start has to lie inside the text; a count that reaches past the end is cut there.
    if (start < 0 || start >= len() || count <= 0) return {};
    return String(view().substr(std::size_t(start), std::size_t(count)));
}

String String::ByteSubstr(int byteStart, int byteCount) const {
    if (byteStart < 0 || byteCount <= 0) return {};
    // Added in a wider type, as the sum of two large ints could overflow.
    const long long end = (long long)byteStart + byteCount;
    long long offset = 0;
    // Both begin at the end of the text, so a start beyond it finds nothing and an end beyond it
    // takes all that is left.
    std::size_t first = s_.size(), last = s_.size();
    for (std::size_t i = 0; i < s_.size(); ++i) {
        if (offset >= end) {
            last = i;
            break;
        }
        // A character belongs to the piece when its first byte does. In "a", one kana, "b" the
        // offsets are 0, 1 and 3: bytes 0 to 1 give "a" and the whole kana, three bytes in all,
        // while a piece that starts at byte 2 skips the kana and begins at "b".
        if (offset >= byteStart && first == s_.size()) first = i;
        offset += ByteWidth(s_[i]);
    }
    if (first >= last) return {};
    return String(view().substr(first, last - first));
}

int String::IndexOf(const String& what, int from) const {
    if (from < 0) from = 0;
    // A start equal to the length is allowed here, so an empty `what` is found at the very end;
    // the search for a single unit has nothing to find there.
    if (from > len()) return -1;
    const std::size_t at = s_.find(what.s_, std::size_t(from));
    return at == std::u16string::npos ? -1 : int(at);
}

int String::IndexOf(char16_t c, int from) const {
    if (from < 0) from = 0;
    if (from >= len()) return -1;
    const std::size_t at = s_.find(c, std::size_t(from));
    return at == std::u16string::npos ? -1 : int(at);
}

// ---- case, width, splitting ----

String& String::Upper() {
    for (char16_t& c : s_) c = UpperUnit(c);
    return *this;
}

String String::GetFullWidth() const {
    std::u16string out(s_);
    for (char16_t& c : out) c = FullWidthUnit(c);
    return String(std::move(out));
}

String String::GetHalfWidth() const {
    std::u16string out(s_);
    for (char16_t& c : out) c = HalfWidthUnit(c);
    return String(std::move(out));
}

String String::Strip() const {
    std::size_t b = 0, e = s_.size();
    while (b < e && IsStripUnit(s_[b])) ++b;
    while (e > b && IsStripUnit(s_[e - 1])) --e;
    return String(view().substr(b, e - b));
}

// Gives one piece more than there are separators, empty ones included: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece.
std::vector<String> String::SplitBy(char16_t separator) const {
    std::vector<String> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s_.find(separator, start);
        if (at == std::u16string::npos) break;
        pieces.emplace_back(view().substr(start, at - start));
        start = at + 1;
    }
    pieces.emplace_back(view().substr(start));
    return pieces;
}

bool String::SplitBy(char16_t separator, String& before, String& after) const {
    const std::size_t at = s_.find(separator);
    if (at == std::u16string::npos) {
        // `before` is assigned first: should `after` be this very text, clearing it earlier would
        // lose the content.
        before = *this;
        after = String();
        return false;
    }
    // A copy, not a view: once `after` is written, a view of this text could show something else.
    String head(view().substr(0, at));
    after = String(view().substr(at + 1));   // `after` may alias *this: read before assigning
    before = std::move(head);
    return true;
}

String& String::ReplaceSubstr(const String& from, const String& to) {
    // An empty `from` would be found at `done` again and again without moving on.
    if (from.isEmpty()) return *this;
    std::size_t at = s_.find(from.s_);
    if (at == std::u16string::npos) return *this;
    std::u16string out;
    out.reserve(s_.size());
    std::size_t done = 0;
    // Searches the old text from behind the last match, so inserted text is not searched again and
    // matches don't overlap: replacing "aa" by "a" in "aaa" gives "aa". As the result grows in
    // `out`, `from` and `to` may be this text itself.
    for (; at != std::u16string::npos; at = s_.find(from.s_, done)) {
        out.append(s_, done, at - done);
        out += to.s_;
        done = at + from.s_.size();
    }
    out.append(s_, done);
    s_ = std::move(out);
    return *this;
}

bool String::isLike(const String& pattern, bool ignoreCase) const {
    const std::u16string& p = pattern.s_;
    const auto same = [ignoreCase](char16_t a, char16_t b) {
        return a == b || (ignoreCase && UpperUnit(a) == UpperUnit(b));
    };
    // Greedy match that backs up to the last '*': linear for patterns with one star.
    std::size_t t = 0, k = 0, star = std::u16string::npos, starText = 0;
    while (t < s_.size()) {
        // Tested before the literal match, so a '*' in the pattern stays a wildcard even where the
        // text has a '*' too.
        if (k < p.size() && p[k] == u'*') {
            star = k++;
            starText = t;
        } else if (k < p.size() && (p[k] == u'?' || same(p[k], s_[t]))) {
            ++k;
            ++t;
        } else if (star != std::u16string::npos) {
            // Lets the last star take one more unit and tries the rest of the pattern again. "*ab"
            // against "aab" first matches 'a' at 0, fails on 'b' at 1, then restarts at 1 and
            // succeeds. Earlier stars need no retry: their shortest match leaves the most text for
            // what follows.
            k = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (k < p.size() && p[k] == u'*') ++k;
    // Stars left over match nothing, so they are skipped; any other remainder of the pattern
    // fails. An empty pattern matches only an empty text.
    return k == p.size();
}

bool String::isSame(const String& other) const {
    return s_.size() == other.s_.size() &&
           std::equal(s_.begin(), s_.end(), other.s_.begin(),
                      [](char16_t a, char16_t b) { return UpperUnit(a) == UpperUnit(b); });
}

int String::toInt(int radix, bool* ok) const {
    // Cleared first, so each early return below reports failure; as those return 0 too, only `ok`
    // tells them from a real zero.
    if (ok) *ok = false;
    if (radix < 2 || radix > 36) return 0;
    std::size_t b = 0, e = s_.size();
    while (b < e && IsStripUnit(s_[b])) ++b;
    while (e > b && IsStripUnit(s_[e - 1])) --e;
    bool negative = false;
    if (b < e) {
        // Full-width signs and digits are read as their half-width twins.
        const char16_t sign = HalfWidthUnit(s_[b]);
        if (sign == u'+' || sign == u'-') {
            negative = sign == u'-';
            ++b;
        }
    }
    // Nothing but blanks, or a sign without digits, is no number.
    if (b == e) return 0;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    long long value = 0;
    for (; b < e; ++b) {
        const int digit = DigitValue(HalfWidthUnit(s_[b]));
        if (digit < 0 || digit >= radix) return 0;
        value = value * radix + digit;
        // Checked after each digit, so `value` never grows past what a long long holds, however
        // long the text.
        if (value > limit) return 0;
    }
    if (ok) *ok = true;
    return int(negative ? -value : value);
}

// ---- double-byte handling ----

bool String::HasDBCS() const { return std::any_of(s_.begin(), s_.end(), IsWide); }

bool String::IsMixed() const {
    bool wide = false, narrow = false;
    for (char16_t c : s_) {
        // Shift codes count as neither kind, so a double-byte text enclosed by them is not mixed.
        if (IsWide(c))
            wide = true;
        else if (!IsShift(c))
            narrow = true;
        if (wide && narrow) return true;
    }
    return false;
}

// Called for every token: most texts hold no shift code and are left as
// they are after one plain scan.
String& String::RemoveSOSI() {
    static_assert((SO | 1) == SI, "one test finds both shift codes");
    const char16_t* text = s_.data();
    const std::size_t size = s_.size();
    std::size_t first = 0;
    while (first < size && (text[first] | 1) != SI) ++first;
    // Everything before the first shift code is already in place, so the removal starts there.
    if (first < size) s_.erase(std::remove_if(s_.begin() + std::ptrdiff_t(first), s_.end(), IsShift), s_.end());
    return *this;
}

String& String::RestoreSOSI() {
    // Old codes go first, so calling this twice gives the same text as calling it once.
    RemoveSOSI();
    if (!HasDBCS()) return *this;
    std::u16string out;
    out.reserve(s_.size() + 8);
    AppendWithShifts(out, s_);
    s_ = std::move(out);
    return *this;
}

String& String::RepairSOSIBalance(bool keepExisting) {
    if (!keepExisting) return RestoreSOSI();
    // Match SO..SI pairs first; what lies between a matched pair stays as it is,
    // less any shift code of its own.
    std::vector<std::size_t> pairEnd(s_.size(), std::u16string::npos);
    std::size_t open = std::u16string::npos;
    for (std::size_t i = 0; i < s_.size(); ++i) {
        // An SO inside an open pair and an SI without one are passed over: neither gets an entry
        // in `pairEnd`, and both are dropped below.
        if (s_[i] == SO && open == std::u16string::npos) open = i;
        else if (s_[i] == SI && open != std::u16string::npos) {
            pairEnd[open] = i;
            open = std::u16string::npos;
        }
    }
    std::u16string out;
    out.reserve(s_.size() + 8);
    std::u16string outside;   // text since the last pair, shift codes dropped
    for (std::size_t i = 0; i < s_.size(); ++i) {
        if (s_[i] == SO && pairEnd[i] != std::u16string::npos) {
            // Text before the pair goes out first to keep the order, with codes of its own around
            // its double-byte runs. A kana followed by SO, "a", SI becomes SO, kana, SI, SO, "a",
            // SI: the single-byte "a" stays enclosed because its pair was matched.
            AppendWithShifts(out, outside);
            outside.clear();
            out += SO;
            for (std::size_t k = i + 1; k < pairEnd[i]; ++k)
                if (!IsShift(s_[k])) out += s_[k];
            out += SI;
            // Moves to the closing SI, which the loop's own step then passes.
            i = pairEnd[i];
        } else if (!IsShift(s_[i])) {
            outside += s_[i];
        }
    }
    AppendWithShifts(out, outside);
    s_ = std::move(out);
    return *this;
}

// ---- byte view ----

unsigned char String::GetByteAt(int byteIndex) const {
    // An index outside the text gives 0, the same as a real zero byte; callers that must tell them
    // apart compare with size().
    if (byteIndex < 0) return 0;
    int offset = 0;
    for (char16_t c : s_) {
        const int width = ByteWidth(c);
        // The high byte comes first: U+3042 reads as 0x30, then 0x42.
        if (byteIndex < offset + width)
            return width == 1 ? SingleByteOf(c)
                              : (unsigned char)(byteIndex == offset ? c >> 8 : c & 0xFF);
        offset += width;
    }
    return 0;
}

void String::SetByteAt(int byteIndex, unsigned char byte) {
    if (byteIndex < 0) return;
    int offset = 0;
    for (char16_t& c : s_) {
        // The width is that of the unit as it stands now. Writing a byte can change it: a high
        // byte of 0 turns U+3042 into U+0042, one byte wide, and the bytes behind it move up by
        // one. An index outside the text changes nothing.
        const int width = ByteWidth(c);
        if (byteIndex < offset + width) {
            if (width == 1)
                c = byte;
            else if (byteIndex == offset)
                c = char16_t((byte << 8) | (c & 0xFF));
            else
                c = char16_t((c & 0xFF00) | byte);
            return;
        }
        offset += width;
    }
}

std::string String::ToBytes() const {
    std::string out;
    out.reserve(s_.size());
    for (char16_t c : s_) {
        // The same layout as GetByteAt, high byte first.
        if (IsWide(c)) {
            out += char(c >> 8);
            out += char(c & 0xFF);
        } else {
            out += char(SingleByteOf(c));
        }
    }
    return out;
}

namespace {

// The length of the run of ASCII units `units` starts with, copied into
// `to` as it is found: eight units at a time where the processor allows
// (most texts, names and headers among them, are ASCII whole).
std::size_t CopyAsciiRun(std::u16string_view units, char* to) {
    std::size_t at = 0;
#if defined(__SSE2__)
    // A unit is ASCII when none of its upper nine bits is set, which is what this mask keeps.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)), zero = _mm_setzero_si128();
    for (; at + 8 <= units.size(); at += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + at));
        // The comparison sets two mask bits per unit, so 0xFFFF means all eight are ASCII.
        // Otherwise the group is left to the loop below, which finds the exact unit where the run
        // ends.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, high), zero)) != 0xFFFF) break;
        // Packing yields the eight bytes twice; only the lower half is stored, so nothing is
        // written past the group.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_packus_epi16(eight, eight));
    }
#endif
    for (; at < units.size() && units[at] < 0x80; ++at) to[at] = char(units[at]);
    return at;
}

}  // namespace

void Utf8Into(std::string& out, std::u16string_view units) {
    // Sized before the copy because CopyAsciiRun writes straight into the buffer, one byte per
    // unit; what `out` held before is replaced.
    out.resize(units.size());
    const std::size_t ascii = CopyAsciiRun(units, out.data());
    if (ascii == units.size()) return;
    // Cut back to the ASCII run, since the units after it may take more than one byte and are
    // appended.
    out.resize(ascii);
    for (std::size_t i = ascii; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp < 0x80) {
            out += char(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            const bool pair = cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                              units[i + 1] <= 0xDFFF;
            // A pair is joined into one code point and its second unit skipped by the increment:
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A surrogate without its partner
            // becomes U+FFFD.
            cp = pair ? 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00) : 0xFFFD;
        }
        // The first byte tells the length and each later one carries six bits: U+00E9 gives C3 A9,
        // U+3042 gives E3 81 82. The last byte is alike for all lengths and is added after the
        // branches.
        if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
        } else {
            if (cp < 0x10000) {
                out += char(0xE0 | (cp >> 12));
            } else {
                out += char(0xF0 | (cp >> 18));
                out += char(0x80 | ((cp >> 12) & 0x3F));
            }
            out += char(0x80 | ((cp >> 6) & 0x3F));
        }
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string String::ToConstChar() const {
    std::string out;
    Utf8Into(out, s_);
    return out;
}

// ---- operators and numbers ----

String operator*(const String& s, int n) {
    std::u16string out;
    // Returns before `n` is turned into an unsigned size, where a negative count would be huge.
    if (n <= 0 || s.isEmpty()) return String();
    out.reserve(s.u16().size() * std::size_t(n));
    for (int i = 0; i < n; ++i) out += s.u16();
    return String(std::move(out));
}

bool operator==(const String& a, const char* utf8) {
    // Null counts as an empty text, as in the constructor.
    if (!utf8) return a.isEmpty();
    const std::u16string& s = a.u16();
    std::size_t i = 0;
    for (; utf8[i]; ++i) {
        const unsigned char b = (unsigned char)utf8[i];
        // ASCII bytes equal their units and are compared without building a String; the first
        // other byte calls for decoding, so the whole comparison is done again that way.
        if (b >= 0x80) return a == String(utf8);
        if (i >= s.size() || s[i] != b) return false;
    }
    // The literal has ended; the texts are equal only if this one ends there too.
    return i == s.size();
}

String Whole(int value, int width) { return WholeSigned(value, width); }
String Whole(long value, int width) { return WholeSigned(value, width); }
String Whole(long long value, int width) { return WholeSigned(value, width); }
String Whole(unsigned int value, int width) { return WholeDigits(false, value, width); }
String Whole(unsigned long value, int width) { return WholeDigits(false, value, width); }
String Whole(unsigned long long value, int width) { return WholeDigits(false, value, width); }
