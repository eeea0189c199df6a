#pragma once
// Type-safe printf-like formatting and numbered-argument substitution.
//
// Format("%s at %d", name, line): the format is always a literal of the code,
// never data; texts from sources or files are only ever arguments. Each
// argument carries its type, so a specifier that does not fit its argument
// formats the argument sensibly instead of reading the wrong thing:
//   %d %i       signed decimal; an unsigned argument is read as C reads it
//               after the usual promotions (so 4294967295u prints -1)
//   %u %x %X %o unsigned; a negative argument is read as its two's complement
//               in its promoted width (so -1 prints 4294967295)
//   %c          one character (an integer is taken as a code point)
//   %s          a text; a number prints in decimal (%g for a real)
//   %f %e %g (%F %E %G)  a real; integers convert
//   %p          a pointer in hex
//   %%          a percent sign
// Flags '-' '0' '+' ' ' '#', a width, a precision (".n") and the length
// modifiers of C (h, l, ll, z, j, t, L, I64) are accepted; the modifiers do not
// change anything since the argument knows its type. A text argument given to
// a numeric specifier prints as text; widths count code units. A missing
// argument prints nothing; extra arguments are ignored; an unknown specifier
// is copied as it stands.
#include "baselib/Export.h"
#include "baselib/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One argument of Format, as the formatter sees it. Texts are borrowed for
// the duration of the call.
struct FormatArg {
    enum class Kind : unsigned char { Signed, Unsigned, Real, Char, Utf8, Wide, Pointer };
    Kind kind = Kind::Signed;
    unsigned char bytes = 0;         // width of an integer argument after C's promotions
    long long i = 0;                 // Signed, Char (code point)
    unsigned long long u = 0;        // Unsigned, Pointer
    double d = 0;                    // Real
    const void* text = nullptr;      // Utf8 (char), Wide (char16_t)
    std::size_t length = 0;          // units of text
};

namespace format_detail {
template <class> inline constexpr bool unsupported = false;

template <class T>
constexpr bool isCharType = std::is_same_v<T, char> || std::is_same_v<T, char8_t> ||
                            std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t> ||
                            std::is_same_v<T, wchar_t>;

inline FormatArg Utf8Arg(std::string_view s) {
    FormatArg a;
    a.kind = FormatArg::Kind::Utf8;
    a.text = s.data();
    a.length = s.size();
    return a;
}

inline FormatArg WideArg(std::u16string_view s) {
    FormatArg a;
    a.kind = FormatArg::Kind::Wide;
    a.text = s.data();
    a.length = s.size();
    return a;
}

template <class T>
FormatArg MakeFormatArg(const T& v) {
    using U = std::remove_cvref_t<T>;
    FormatArg a;
    if constexpr (std::is_same_v<U, bool>) {
        a.i = v ? 1 : 0;
        a.bytes = sizeof(int);
    } else if constexpr (isCharType<U>) {
        a.kind = FormatArg::Kind::Char;
        a.i = std::is_same_v<U, char> ? (long long)(unsigned char)v : (long long)v;
    } else if constexpr (std::is_enum_v<U>) {
        return MakeFormatArg(std::underlying_type_t<U>(v));
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        a.i = v;
        a.bytes = sizeof(U) < sizeof(int) ? sizeof(int) : sizeof(U);
    } else if constexpr (std::is_integral_v<U>) {
        a.kind = FormatArg::Kind::Unsigned;
        a.u = v;
        a.bytes = sizeof(U) < sizeof(int) ? sizeof(int) : sizeof(U);
    } else if constexpr (std::is_floating_point_v<U>) {
        a.kind = FormatArg::Kind::Real;
        a.d = double(v);
    } else if constexpr (std::is_null_pointer_v<U>) {
        a.kind = FormatArg::Kind::Pointer;
        a.bytes = sizeof(void*);
    } else if constexpr (std::is_same_v<U, String>) {
        return WideArg(v.view());
    } else if constexpr (std::is_convertible_v<const T&, std::u16string_view> &&
                         !std::is_pointer_v<std::decay_t<T>>) {
        return WideArg(std::u16string_view(v));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view> &&
                         !std::is_pointer_v<std::decay_t<T>>) {
        return Utf8Arg(std::string_view(v));
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        const char* p = v;
        return Utf8Arg(p ? std::string_view(p) : std::string_view("(null)"));
    } else if constexpr (std::is_convertible_v<const T&, const char16_t*>) {
        const char16_t* p = v;
        return p ? WideArg(p) : Utf8Arg("(null)");
    } else if constexpr (std::is_pointer_v<U>) {
        a.kind = FormatArg::Kind::Pointer;
        a.u = reinterpret_cast<std::uintptr_t>(static_cast<const void*>(v));
        a.bytes = sizeof(void*);
    } else {
        static_assert(unsupported<U>, "Format: unsupported argument type");
    }
    return a;
}
}  // namespace format_detail

BASELIB_API String FormatArgs(const char* format, const FormatArg* args, std::size_t count);

template <class... A>
String Format(const char* format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatArgs(format, nullptr, 0);
    } else {
        const FormatArg list[] = {format_detail::MakeFormatArg(args)...};
        return FormatArgs(format, list, sizeof...(A));
    }
}

// Fills the numbered arguments of a message text: "%1".."%99" (one or two
// digits, the longest that follows) take args[0]..args[98]; a number without
// an argument gives the empty text and extra arguments are ignored. "%%" gives
// one '%'; any other '%' stays as it is. Argument texts are not scanned again.
BASELIB_API String SubstituteArgs(const String& text, const std::vector<String>& args);
