#pragma once
// String: text of 16-bit code units with value semantics.
//
// Source text is decoded once into code units (see TextDecode.h). Where a byte
// length is asked for, a double-byte character (an East Asian wide or
// full-width character, see IsDoubleByte) counts 2, every other unit 1; the
// shift-out (0x0E) and shift-in (0x0F) codes stay in the text as characters of
// one byte each. A character outside the BMP is a surrogate pair and so counts
// 2 as well.
#include "baselib/Export.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BASELIB_API String {
public:
    static constexpr char16_t SO = 0x0E;  // shift-out
    static constexpr char16_t SI = 0x0F;  // shift-in
    static constexpr int npos = INT_MAX;  // "up to the end" for Substr/ByteSubstr

    String() = default;
    // Narrow text is UTF-8; a byte that is not part of valid UTF-8 is taken as
    // Windows-1252, so no input is lost. A null pointer gives the empty text.
    String(const char* utf8);
    String(const char* utf8, int byteCount);   // byteCount < 0: up to the terminator
    String(std::string_view utf8);
    String(const std::string& utf8) : String(std::string_view(utf8)) {}
    String(const char16_t* wide);              // null gives the empty text
    String(const char16_t* wide, int count);   // count < 0: up to the terminator
    String(std::u16string wide) : s_(std::move(wide)) {}
    String(std::u16string_view wide) : s_(wide) {}
    String(int count, char16_t c) : s_(count > 0 ? std::size_t(count) : 0, c) {}

    // Sizes: len() counts code units (the index range of operator[]); size()
    // counts bytes as described above.
    int len() const { return int(s_.size()); }
    int size() const;
    bool isEmpty() const { return s_.empty(); }
    bool isBlank() const;            // empty or only units that Strip removes

    char16_t operator[](int i) const { return s_[std::size_t(i)]; }
    char16_t& operator[](int i) { return s_[std::size_t(i)]; }

    // Pieces. A start outside the text (or negative) gives an empty string;
    // counts are clipped to the text.
    String Substr(int start, int count = npos) const;
    // By byte offsets. A character is never split: it belongs to the piece in
    // which its first byte lies, so consecutive pieces join to the whole text
    // and a piece may hold one byte more than asked for.
    String ByteSubstr(int byteStart, int byteCount = npos) const;
    int IndexOf(const String& what, int from = 0) const;   // -1 when absent
    int IndexOf(char16_t c, int from = 0) const;

    // Case and width.
    String& Upper();                 // in place (see ToUpper)
    String GetFullWidth() const;     // every unit with a full-width form takes it
    String GetHalfWidth() const;     // every full-width unit takes its half-width form
    String Strip() const;            // blanks, tabs, CR, LF and ideographic space removed at both ends
    // Splits at every separator; "a==b" by '=' gives "a", "", "b". A text
    // without the separator gives one piece (the empty text gives one empty piece).
    std::vector<String> SplitBy(char16_t separator) const;
    // Splits at the first separator: `before` gets the text before it and
    // `after` everything after it (further separators included). Without a
    // separator `before` is the whole text, `after` is empty and the result false.
    bool SplitBy(char16_t separator, String& before, String& after) const;
    // Every occurrence of `from` (left to right, not overlapping) is replaced by
    // `to`; an empty `from` changes nothing. Translate is the same operation.
    String& ReplaceSubstr(const String& from, const String& to);
    String& Translate(const String& from, const String& to) { return ReplaceSubstr(from, to); }
    // Wildcard match of the whole text: '*' any run, '?' one unit; ignoreCase
    // compares upper-cased (ToUpper) units.
    bool isLike(const String& pattern, bool ignoreCase = false) const;
    // Equal when both are upper-cased (ToUpper).
    bool isSame(const String& other) const;

    // Number conversion of the whole stripped text: an optional sign, then at
    // least one digit of the radix (2..36; letters in either case; full-width
    // forms count as their twins). *ok reports success; a failure (empty text,
    // sign only, a bad digit, a bad radix, a value outside int) returns 0.
    int toInt(int radix = 10, bool* ok = nullptr) const;

    // Double-byte handling.
    bool HasDBCS() const;            // holds a double-byte character
    // Holds a double-byte character and a single-byte one (shift codes do not count).
    bool IsMixed() const;
    String& RemoveSOSI();            // drops every SO and SI
    String& RestoreSOSI();           // SO/SI around each double-byte run, existing ones first removed
    // Balances SO/SI so that every double-byte run is enclosed by one SO before
    // and one SI after it. keepExisting false: the codes are rebuilt from the
    // characters alone (the same as RestoreSOSI). keepExisting true: matched
    // SO..SI pairs stay where they are with what they enclose, every other
    // shift code is dropped, and runs outside a pair get a pair of their own.
    String& RepairSOSIBalance(bool keepExisting);

    // Byte view (see size()): a single-byte unit is its low 8 bits (units above
    // 0xFF read as '?'); a double-byte unit gives its high then low byte.
    // GetByteAt walks the text; to visit every byte use ToBytes.
    unsigned char GetByteAt(int byteIndex) const;   // 0 outside the text
    void SetByteAt(int byteIndex, unsigned char byte);   // no-op outside the text
    std::string ToBytes() const;

    // Conversions at the edges.
    std::string ToConstChar() const;               // UTF-8
    const std::u16string& ToWideChar() const { return s_; }
    const std::u16string& u16() const { return s_; }
    std::u16string_view view() const { return s_; }
    const char16_t* c_str() const { return s_.c_str(); }

    String& operator+=(const String& o) { s_ += o.s_; return *this; }
    String& operator+=(const char* utf8) { return *this += String(utf8); }
    String& operator+=(char16_t c) { s_ += c; return *this; }

    friend String operator+(String a, const String& b) { return a += b; }
    friend String operator+(String a, const char* b) { return a += b; }
    friend String operator+(const char* a, const String& b) { return String(a) += b; }
    friend String operator+(String a, char16_t c) { return a += c; }
    // Repetition: the text `n` times (n <= 0: empty).
    friend BASELIB_API String operator*(const String& s, int n);

    friend bool operator==(const String& a, const String& b) { return a.s_ == b.s_; }
    friend auto operator<=>(const String& a, const String& b) { return a.s_ <=> b.s_; }
    // Compares with UTF-8 text without building a String for ASCII text.
    friend BASELIB_API bool operator==(const String& a, const char* utf8);

    std::size_t Hash() const { return std::hash<std::u16string>()(s_); }

private:
    std::u16string s_;
};

template <>
struct std::hash<String> {
    std::size_t operator()(const String& s) const noexcept { return s.Hash(); }
};

// Character classes (on code points of the BMP). Full-width forms count as
// their half-width twins.
// Letters: ASCII, Latin-1, Latin Extended, Greek, Cyrillic, and the East Asian
// letters (kana, CJK ideographs, Hangul), so double-byte names are names.
BASELIB_API bool IsAlpha(char16_t c);
BASELIB_API bool IsDigit(char16_t c);   // '0'..'9' and their full-width forms
// Upper case of ASCII, Latin-1 and full-width Latin letters; others unchanged.
BASELIB_API char16_t ToUpper(char16_t c);
// ASCII 0x21..0x7E <-> U+FF01..FF5E, blank <-> ideographic space U+3000, and
// the signs with full-width forms: cent, pound, NOT, macron, broken bar, yen,
// won (U+FFE0..FFE6). Other units are unchanged.
BASELIB_API char16_t ToFullWidth(char16_t c);
BASELIB_API char16_t ToHalfWidth(char16_t c);
// East Asian wide or full-width: counts 2 in byte lengths.
// The UTF-8 of `units` into `out`, its room kept (what ToConstChar gives,
// for a caller that narrows many texts into one place).
BASELIB_API void Utf8Into(std::string& out, std::u16string_view units);
BASELIB_API bool IsDoubleByte(char16_t c);
// Decoded text has no lead bytes: always false.
BASELIB_API bool IsDBCSLeadingByte(int c);

// Plain decimal digits of a value (a minus sign for a negative signed value),
// right-aligned with blanks in `width` (0: no padding).
BASELIB_API String Whole(int value, int width = 0);
BASELIB_API String Whole(unsigned int value, int width = 0);
BASELIB_API String Whole(long value, int width = 0);
BASELIB_API String Whole(unsigned long value, int width = 0);
BASELIB_API String Whole(long long value, int width = 0);
BASELIB_API String Whole(unsigned long long value, int width = 0);
