/*
 * Turns a format and a list of typed arguments into a String in UTF-16. FormatArgs copies the
 * literal stretches, has ParseSpec read each specifier into a Spec and passes that with the next
 * argument to AppendArg. There the kind of the argument decides together with the conversion
 * letter which Append function runs, so a mismatch leads to a conversion and not to a wrong read.
 * Texts, characters and integers end in AppendPadded, while reals are laid out by snprintf.
 * SubstituteArgs is separate and shares none of this.
 */
#include "baselib/Format.h"

#include "baselib/TextDecode.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using Kind = FormatArg::Kind;

// Literal widths beyond this are a slip in the code, not a layout.
constexpr int kMaxWidth = 4096;

// One parsed specifier. Precision needs -1 for "none" because 0 has a meaning of its own: "%.0f"
// prints no decimals, while "%f" prints six.
struct Spec {
    bool left = false;       // '-'
    bool zero = false;       // '0'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    int width = 0;
    int precision = -1;      // -1: none
    char conversion = 0;
};

bool IsText(const FormatArg& a) { return a.kind == Kind::Utf8 || a.kind == Kind::Wide; }

int ReadNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        // Capped at every digit, so a long run of digits cannot overflow the int. Without digits
        // the result is 0, which makes "%.f" mean precision 0, as in C.
        value = std::min(value * 10 + (*p - '0'), kMaxWidth);
        ++p;
    }
    return value;
}

// Parses the part after '%'; false when it is not a specifier we know (p then
// stops where parsing failed).
bool ParseSpec(const char*& p, Spec& spec) {
    // `continue` goes on with the next flag, while leaving the switch reaches the `break` that
    // ends the loop. Leading zeros are taken here as flags, so "%05d" gives the zero flag and
    // width 5, but in "%10d" the 0 belongs to the width.
    for (;; ++p) {
        switch (*p) {
        case '-': spec.left = true; continue;
        case '0': spec.zero = true; continue;
        case '+': spec.plus = true; continue;
        case ' ': spec.space = true; continue;
        case '#': spec.alternate = true; continue;
        }
        break;
    }
    spec.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        spec.precision = ReadNumber(p);
    }
    if (std::strncmp(p, "I64", 3) == 0 || std::strncmp(p, "I32", 3) == 0) p += 3;
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    // The end of the text is tested first because strchr also finds the terminating zero and would
    // accept it as a conversion.
    if (!*p || !std::strchr("diuxXocsfFeEgGp", *p)) return false;
    spec.conversion = *p++;
    return true;
}

void AppendPadded(std::u16string& out, const Spec& spec, std::u16string_view body) {
    // A body as long as the width or longer gets no padding and is never cut.
    const std::size_t pad = std::size_t(std::max(spec.width - int(body.size()), 0));
    if (!spec.left) out.append(pad, u' ');
    out += body;
    if (spec.left) out.append(pad, u' ');
}

void AppendText(std::u16string& out, const Spec& spec, const FormatArg& a) {
    // Declared outside the branch because `body` may view it until the end of the function.
    std::u16string decoded;
    std::u16string_view body;
    if (a.kind == Kind::Wide) {
        body = std::u16string_view(static_cast<const char16_t*>(a.text), a.length);
    } else {
        DecodeUtf8(std::string_view(static_cast<const char*>(a.text), a.length), decoded,
                   InvalidUtf8::Windows1252);
        body = decoded;
    }
    if (spec.precision >= 0 && std::size_t(spec.precision) < body.size())
        body = body.substr(0, std::size_t(spec.precision));
    AppendPadded(out, spec, body);
}

void AppendCodePoint(std::u16string& out, const Spec& spec, long long cp) {
    char16_t units[2];
    std::size_t n = 1;
    // Values outside Unicode and lone surrogates become U+FFFD. Above 0xFFFF a pair is made:
    // 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200
    // give 0xDE00.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        units[0] = 0xFFFD;
    } else if (cp >= 0x10000) {
        units[0] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = char16_t(cp);
    }
    AppendPadded(out, spec, std::u16string_view(units, n));
}

// Signed integer arguments read as unsigned in their own width, and back, as C
// would read them.
unsigned long long AsUnsigned(long long v, int bytes) {
    // Eight bytes need no mask, and shifting by 64 would be undefined. Characters carry a width of
    // 0 and pass whole. With 4 bytes, -1 becomes 4294967295.
    if (bytes <= 0 || bytes >= 8) return (unsigned long long)v;
    return (unsigned long long)v & ((1ULL << (8 * bytes)) - 1);
}

long long AsSigned(unsigned long long v, int bytes) {
    if (bytes <= 0 || bytes >= 8) return (long long)v;
    // Moves the sign bit of the narrow value to the top and back, which copies it downwards:
    // 4294967295 in 4 bytes is shifted by 32 each way and becomes -1.
    const int shift = 64 - 8 * bytes;
    return (long long)(v << shift) >> shift;
}

long long Truncated(double d) {
    if (std::isnan(d)) return 0;
    // Converting a double that does not fit is undefined, so the value is held at the limits. The
    // bound lies a little below 2^63, which is about 9.223e18.
    if (d >= 9.2e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2e18) return std::numeric_limits<long long>::min();
    return (long long)d;
}

double AsReal(const FormatArg& a) {
    switch (a.kind) {
    case Kind::Real: return a.d;
    case Kind::Unsigned:
    case Kind::Pointer: return double(a.u);
    default: return double(a.i);
    }
}

// Builds sign or base prefix, zeros and digits in that order. For "%+06d" and 42 the prefix is
// "+", the body is 3 long and 3 zeros fill the width, giving "+00042".
void AppendInteger(std::u16string& out, const Spec& spec, bool negative, unsigned long long magnitude) {
    const char c = spec.conversion;
    const int base = c == 'x' || c == 'X' || c == 'p' ? 16 : c == 'o' ? 8 : 10;
    char digits[72];
    char* end = digits;
    // Zero with precision 0 prints no digits, as in C.
    if (!(spec.precision == 0 && magnitude == 0)) end = std::to_chars(digits, digits + 64, magnitude, base).ptr;
    if (c == 'X') std::transform(digits, end, digits, [](char d) { return char(std::toupper((unsigned char)d)); });
    const int count = int(end - digits);
    std::string prefix;
    if (negative) prefix = "-";
    else if ((c == 'd' || c == 'i') && spec.plus) prefix = "+";
    else if ((c == 'd' || c == 'i') && spec.space) prefix = " ";
    if ((spec.alternate && magnitude != 0 && base == 16) || c == 'p') prefix += c == 'X' ? "0X" : "0x";
    int zeros = std::max(spec.precision - count, 0);
    // The octal '#' only ensures a leading 0: 8 prints as "010", while 0 stays "0".
    if (spec.alternate && base == 8 && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;
    const int body = int(prefix.size()) + zeros + count;
    // Zero fill must be added here, since AppendPadded would put its padding before the sign. '-'
    // or a precision switches it off.
    if (spec.zero && !spec.left && spec.precision < 0) zeros += std::max(spec.width - body, 0);

    std::u16string text(prefix.begin(), prefix.end());
    text.append(std::size_t(zeros), u'0');
    text.append(digits, end);
    AppendPadded(out, spec, text);
}

void AppendSigned(std::u16string& out, const Spec& spec, long long v) {
    // Negated as unsigned because the smallest long long has no positive counterpart in its own
    // type.
    const unsigned long long magnitude = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    AppendInteger(out, spec, v < 0, magnitude);
}

void AppendReal(std::u16string& out, const Spec& spec, double d) {
    // Built from the parsed pieces only, so the C formatter sees a known specifier.
    char format[32];
    char* f = format;
    *f++ = '%';
    if (spec.left) *f++ = '-';
    if (spec.zero) *f++ = '0';
    if (spec.plus) *f++ = '+';
    if (spec.space) *f++ = ' ';
    if (spec.alternate) *f++ = '#';
    // Width 0 is written too; it then reads as a zero flag without a width, which changes nothing.
    // Width and precision have at most four digits each, so the format fits its buffer.
    f += std::snprintf(f, 12, "%d", spec.width);
    if (spec.precision >= 0) f += std::snprintf(f, 13, ".%d", spec.precision);
    *f++ = spec.conversion;
    *f = 0;
    // The first call only measures, since "%f" of a huge value can run to hundreds of characters.
    const int length = std::snprintf(nullptr, 0, format, d);
    if (length <= 0) return;
    std::string text(std::size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, d);
    text.resize(std::size_t(length));
    out.append(text.begin(), text.end());
}

// The Spec is taken by value because the '%s' case rewrites it.
void AppendArg(std::u16string& out, Spec spec, const FormatArg& a) {
    if (IsText(a)) return AppendText(out, spec, a);
    switch (spec.conversion) {
    case 's':
        if (a.kind == Kind::Char) return AppendCodePoint(out, spec, a.i);
        if (a.kind == Kind::Real) {
            spec.conversion = 'g';
            return AppendReal(out, spec, a.d);
        }
        // For a text the precision is a length limit, for an integer a minimum of digits, so it is
        // dropped: "%.5s" with 42 prints 42, not 00042. A real, handled above, keeps it as the
        // precision of %g.
        spec.precision = -1;
        spec.conversion = a.kind == Kind::Pointer ? 'p' : 'd';
        if (a.kind == Kind::Unsigned || a.kind == Kind::Pointer) return AppendInteger(out, spec, false, a.u);
        return AppendSigned(out, spec, a.i);
    case 'c':
        if (a.kind == Kind::Real) return AppendCodePoint(out, spec, Truncated(a.d));
        if (a.kind == Kind::Unsigned || a.kind == Kind::Pointer)
            return AppendCodePoint(out, spec, a.u > 0x10FFFF ? -1 : (long long)a.u);
        return AppendCodePoint(out, spec, a.i);
    case 'd':
    case 'i':
        switch (a.kind) {
        case Kind::Real: return AppendSigned(out, spec, Truncated(a.d));
        case Kind::Unsigned: return AppendSigned(out, spec, AsSigned(a.u, a.bytes));
        case Kind::Pointer: return AppendInteger(out, spec, false, a.u);
        default: return AppendSigned(out, spec, a.i);
        }
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'p':
        switch (a.kind) {
        // A negative real is cut to an integer and read in 64 bits, so -1.5 prints as
        // 18446744073709551615 with %u.
        case Kind::Real: return AppendInteger(out, spec, false, AsUnsigned(Truncated(a.d), 8));
        case Kind::Unsigned:
        case Kind::Pointer: return AppendInteger(out, spec, false, a.u);
        default: return AppendInteger(out, spec, false, AsUnsigned(a.i, a.bytes));
        }
    default:   // f F e E g G
        return AppendReal(out, spec, AsReal(a));
    }
}

}  // namespace

String FormatArgs(const char* format, const FormatArg* args, std::size_t count) {
    if (!format) return String();
    std::u16string out;
    std::size_t next = 0;
    const char* p = format;
    while (*p) {
        const char* literal = p;
        while (*p && *p != '%') ++p;
        if (p > literal) DecodeUtf8(std::string_view(literal, std::size_t(p - literal)), out, InvalidUtf8::Windows1252);
        if (!*p) break;
        const char* start = p++;
        if (*p == '%') {
            out += u'%';
            ++p;
            continue;
        }
        Spec spec;
        // A failed specifier uses up no argument. A '*' width is among the unknown ones, so "%*d"
        // comes out unchanged, as does a '%' at the end of the format.
        if (!ParseSpec(p, spec)) {
            // Unknown: copy what was read (ASCII) and go on with the character that stopped us.
            out.append(start, p);
            continue;
        }
        if (next < count) AppendArg(out, spec, args[next++]);
    }
    return String(std::move(out));
}

String SubstituteArgs(const String& text, const std::vector<String>& args) {
    const std::u16string& t = text.u16();
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    std::u16string out;
    out.reserve(t.size() + 16 * args.size());
    for (std::size_t i = 0; i < t.size();) {
        // Zero stands for "nothing follows", so a '%' at the very end is copied as it is.
        const char16_t next = i + 1 < t.size() ? t[i + 1] : 0;
        if (t[i] != u'%' || !(next == u'%' || (isDigit(next) && next != u'0'))) {
            out += t[i++];
            continue;
        }
        if (next == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        std::size_t number = std::size_t(next - u'0');
        i += 2;
        // A second digit is taken whether or not such an argument exists: "%10" with one argument
        // gives the empty text, not the first argument and "0". Of "%123" the 3 stays as text.
        if (i < t.size() && isDigit(t[i])) number = number * 10 + std::size_t(t[i++] - u'0');
        if (number <= args.size()) out += args[number - 1].u16();
    }
    return String(std::move(out));
}
