#pragma once
// Decoding of source files into String, shared by every reader of source text
// (preprocessor, lexer, regeneration's original-text reader) so that their
// lines and columns agree.
//
// Auto takes the bytes as UTF-8 and, when they are not valid UTF-8, takes the
// whole file as Windows-1252 (one byte, one character). A UTF-8 byte order mark
// at the start is dropped. Line ends stay in the decoded text; LF, CR LF and
// CR each end one line (see FindSourceLines).
#include "baselib/Export.h"
#include "baselib/String.h"

#include <string>
#include <string_view>
#include <vector>

enum class SourceEncoding { Auto, Utf8, Windows1252 };

// What to do with bytes that are not valid UTF-8 (overlong forms, surrogates,
// values above U+10FFFF and truncated sequences are not valid).
enum class InvalidUtf8 {
    Fail,          // stop and report failure
    Replace,       // each bad byte becomes U+FFFD
    Windows1252,   // each bad byte is read as Windows-1252
};

// Appends the decoded units to `out`. Returns false only with InvalidUtf8::Fail
// on bad input (`out` then holds a partial result).
BASELIB_API bool DecodeUtf8(std::string_view bytes, std::u16string& out,
                            InvalidUtf8 onInvalid = InvalidUtf8::Fail);
BASELIB_API void DecodeWindows1252(std::string_view bytes, std::u16string& out);
// The character of one Windows-1252 byte; the five unassigned bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D map to the control of the same code.
BASELIB_API char16_t Windows1252ToUnicode(unsigned char byte);
// The Windows-1252 bytes of a text, appended to `bytes`; false at the first
// character the code page cannot hold (`bytes` then holds a partial result).
BASELIB_API bool EncodeWindows1252(std::u16string_view text, std::string& bytes);

// Decodes a file's bytes. `used`, when given, receives the encoding actually
// used (Utf8 or Windows1252). A forced Utf8 replaces bad bytes by U+FFFD.
BASELIB_API String DecodeSourceText(std::string_view bytes,
                                    SourceEncoding enc = SourceEncoding::Auto,
                                    SourceEncoding* used = nullptr);

// The same, appended to `out` (which a caller may have reserved: the units
// never outnumber the bytes).
BASELIB_API void DecodeSourceUnits(std::string_view bytes, std::u16string& out,
                                   SourceEncoding enc = SourceEncoding::Auto,
                                   SourceEncoding* used = nullptr);

// A file's decoded units, one byte each while every unit is below 0x100 (the
// byte is the unit: Latin-1), else two each.
struct CompactSourceText {
    bool narrow = true;
    std::string narrowUnits;
    std::u16string wideUnits;
};

// Decodes a file's bytes as DecodeSourceUnits (Auto) does, into the narrow
// form whenever it can hold them. Bytes that are all ASCII are taken as the
// units as they stand, without a copy.
BASELIB_API CompactSourceText DecodeSourceCompact(std::string bytes);

// Reads and decodes a file; false when it cannot be read (`text` is then empty).
BASELIB_API bool ReadSourceFile(const std::string& path, String& text,
                                SourceEncoding enc = SourceEncoding::Auto,
                                SourceEncoding* used = nullptr);

// A source copy in the workspace as registration stores it: UTF-8, or one
// byte a character in the registered single-byte code page (plain sources
// copied or converted between locales, mainframe sources converted from
// EBCDIC). Every window that shows a source (the source editor, the
// decision editor's source pane, the target view, the BMS view) reads it
// here, so they all show the same characters.
struct SourceCopyText {
    std::u16string units;
    SourceEncoding encoding = SourceEncoding::Utf8;  // the one used: Utf8 or Windows1252
    bool byteOrderMark = false;                        // the bytes began with a UTF-8 byte order mark
};
// Decodes a source copy's bytes. Auto takes UTF-8 and, when the bytes are
// not valid UTF-8, Windows-1252; a forced Utf8 refuses bytes that are not
// valid UTF-8 (false), so nothing is shown or saved back altered; a forced
// Windows1252 takes every byte.
BASELIB_API bool DecodeSourceCopy(std::string_view bytes, SourceEncoding codePage, SourceCopyText& out);
// Reads and decodes a source copy; false with `error` when the file cannot
// be read or its bytes are not in the forced code page.
BASELIB_API bool ReadSourceCopy(const std::string& path, SourceEncoding codePage, SourceCopyText& out,
                                std::string& error);

// One line of a decoded text: its first unit and its length, line end excluded.
struct SourceLine {
    int start = 0;
    int length = 0;
    friend bool operator==(const SourceLine&, const SourceLine&) = default;
};

// The lines of a decoded text. A line end closes its line; text after the last
// line end is one more line. So "a\nb" and "a\nb\n" have two lines, "" none
// and "\n" one empty line.
BASELIB_API std::vector<SourceLine> FindSourceLines(std::u16string_view text);
inline std::u16string_view LineText(std::u16string_view text, const SourceLine& line) {
    return text.substr(std::size_t(line.start), std::size_t(line.length));
}
// The same lines as copies.
BASELIB_API std::vector<String> SplitSourceLines(const String& text);
