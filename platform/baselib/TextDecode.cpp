/*
 * Turns the bytes of source files into UTF-16 units and finds the lines in them. Two decoders, one
 * for UTF-8 and one for Windows-1252, append to a caller's buffer, and the whole-file routines
 * choose between them: with Auto, strict UTF-8 first and, if that fails, the entire text again as
 * Windows-1252, so a file is not read as a mixture. The byte order mark is cut off before
 * decoding, because the decoders themselves would keep it as characters. Line splitting works on
 * the decoded units, not on bytes.
 */
#include "baselib/TextDecode.h"

#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Windows-1252 0x80..0x9F; the unassigned bytes keep their own code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Length and payload bits of a UTF-8 lead byte; 0 for a byte that cannot lead.
int SequenceLength(unsigned char lead, char32_t& bits) {
    // C0 and C1 could only start overlong two-byte forms, and F5 upwards would pass U+10FFFF, so
    // these bytes cannot lead.
    if (lead >= 0xC2 && lead <= 0xDF) { bits = lead & 0x1F; return 2; }
    if (lead >= 0xE0 && lead <= 0xEF) { bits = lead & 0x0F; return 3; }
    if (lead >= 0xF0 && lead <= 0xF4) { bits = lead & 0x07; return 4; }
    return 0;
}

// Decodes the sequence at p[0..n); returns its length, or 0 when it is not
// valid UTF-8 (truncated, bad continuation, overlong, surrogate, too large).
int DecodeSequence(const unsigned char* p, std::size_t n, char32_t& cp) {
    // Reads p[0] before looking at n, so n must be at least 1; DecodeUtf8 calls this only while
    // input is left.
    const int length = SequenceLength(p[0], cp);
    if (length == 0 || std::size_t(length) > n) return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
        // 0x20AC, the euro sign.
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Indexed by sequence length: E0 80 80 yields 0, below the 0x800 that a three-byte form must
    // reach, and is refused as overlong.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

std::string_view WithoutBom(std::string_view bytes) {
    return bytes.starts_with(kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes;
}

}  // namespace

char16_t Windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char16_t(byte);
}

bool EncodeWindows1252(std::u16string_view text, std::string& bytes) {
    // Every character below 0x100 but the 32 of the high table is its own byte.
    static const auto high = [] {
        // Sorted by character for the binary search below; in byte order 0x20AC would stand before
        // 0x0081. Built once, on the first call.
        std::array<std::pair<char16_t, unsigned char>, 32> table{};
        for (int i = 0; i < 32; ++i) table[std::size_t(i)] = {kCp1252High[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(table.begin(), table.end());
        return table;
    }();
    bytes.reserve(bytes.size() + text.size());
    for (const char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            bytes.push_back(char(c));
            continue;
        }
        // Paired with 0, the smallest byte value, c sorts no later than its own table entry, so
        // lower_bound lands on that entry if there is one: 0x20AC finds byte 0x80.
        const auto it = std::lower_bound(high.begin(), high.end(), std::pair<char16_t, unsigned char>(c, 0));
        if (it == high.end() || it->first != c) return false;
        bytes.push_back(char(it->second));
    }
    return true;
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out, InvalidUtf8 onInvalid) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Never more units than bytes: write in place and trim at the end.
    const std::size_t base = out.size();
    out.resize(base + n);
    char16_t* o = out.data() + base;
    bool ok = true;
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs dominate source text: take eight bytes at a time.
        while (i + 8 <= n) {
            // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each
            // byte, so the machine's byte order does not matter.
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            for (int k = 0; k < 8; ++k) *o++ = p[i + k];
            i += 8;
        }
        // The loop above may have used up the input exactly, and p[i] would then lie past the end.
        if (i == n) break;
        if (p[i] < 0x80) {
            *o++ = p[i++];
            continue;
        }
        char32_t cp = 0;
        const int length = DecodeSequence(p + i, n - i, cp);
        if (length == 0) {
            if (onInvalid == InvalidUtf8::Fail) {
                ok = false;
                break;
            }
            *o++ = onInvalid == InvalidUtf8::Replace ? char16_t(0xFFFD) : Windows1252ToUnicode(p[i]);
            // Only one byte is skipped, so decoding resumes right behind it: E2 82 41 under
            // Replace gives U+FFFD, U+FFFD and 'A'.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper bits give 0xD83D and lower ten bits 0xDE00.
            // Four bytes become two units, so the output still fits.
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        i += std::size_t(length);
    }
    // Also reached after a Fail, so the units decoded before the bad byte remain and the caller
    // has to discard them.
    out.resize(std::size_t(o - out.data()));
    return ok;
}

void DecodeWindows1252(std::string_view bytes, std::u16string& out) {
    const std::size_t base = out.size();
    out.resize(base + bytes.size());
    char16_t* o = out.data() + base;
    for (unsigned char b : bytes) *o++ = Windows1252ToUnicode(b);
}

void DecodeSourceUnits(std::string_view bytes, std::u16string& out, SourceEncoding enc, SourceEncoding* used) {
    bytes = WithoutBom(bytes);
    const std::size_t base = out.size();
    SourceEncoding taken = enc;
    switch (enc) {
    case SourceEncoding::Auto:
        taken = SourceEncoding::Utf8;
        if (!DecodeUtf8(bytes, out, InvalidUtf8::Fail)) {
            // Drops the partial UTF-8 result but keeps what the caller already had in out.
            out.resize(base);
            DecodeWindows1252(bytes, out);
            taken = SourceEncoding::Windows1252;
        }
        break;
    case SourceEncoding::Utf8:
        DecodeUtf8(bytes, out, InvalidUtf8::Replace);
        break;
    case SourceEncoding::Windows1252:
        DecodeWindows1252(bytes, out);
        break;
    }
    if (used) *used = taken;
}

namespace {

bool AllAscii(std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

// Keeps only the low byte of each unit, so the caller must first make sure that no unit exceeds
// 0xFF.
std::string Narrowed(std::u16string_view units) {
    std::string narrow(units.size(), '\0');
    for (std::size_t i = 0; i < units.size(); ++i) narrow[i] = char(units[i]);
    return narrow;
}

}  // namespace

// Tries the cheapest form first: ASCII bytes are moved over as they are, decoded text below 0x100
// is narrowed, and the rest stays wide. The UTF-8 bytes C3 A9 thus end as the single byte E9,
// while one euro sign makes the whole text wide.
CompactSourceText DecodeSourceCompact(std::string bytes) {
    CompactSourceText out;
    const std::size_t bom = bytes.size() - WithoutBom(bytes).size();
    if (AllAscii(std::string_view(bytes).substr(bom))) {
        bytes.erase(0, bom);
        out.narrowUnits = std::move(bytes);
        return out;
    }
    std::u16string wide;
    // The byte order mark is still in bytes on this path; DecodeSourceUnits removes it.
    DecodeSourceUnits(bytes, wide);
    if (std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x100; })) {
        out.narrowUnits = Narrowed(wide);
        return out;
    }
    out.narrow = false;
    out.wideUnits = std::move(wide);
    return out;
}

String DecodeSourceText(std::string_view bytes, SourceEncoding enc, SourceEncoding* used) {
    std::u16string text;
    DecodeSourceUnits(bytes, text, enc, used);
    return String(std::move(text));
}

namespace {

// A file's bytes; false (with the reason) when it cannot be read or is a folder.
// A source copy is read as a run reads a source: a regular file (a FIFO is
// refused without blocking), no larger than twice the largest source, and
// not through a link that leads out of its folder.
constexpr std::size_t kMaxSourceCopyBytes = std::size_t(KernelConfiguration::kDefaultMaxSourceSize) * 2;

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr) {
    const InputResult read = ReadFileInItsFolder(path, kMaxSourceCopyBytes, bytes);
    if (read.fault == InputFault::None) return true;
    if (error) *error = InputFaultReason(read, kMaxSourceCopyBytes);
    return false;
}

}  // namespace

bool ReadSourceFile(const std::string& path, String& text, SourceEncoding enc, SourceEncoding* used) {
    text = String();
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    text = DecodeSourceText(bytes, enc, used);
    return true;
}

bool DecodeSourceCopy(std::string_view bytes, SourceEncoding codePage, SourceCopyText& out) {
    out = SourceCopyText();
    const std::string_view text = WithoutBom(bytes);
    // The sizes differ only when a mark was cut off, and this is recorded whichever encoding is
    // then used.
    out.byteOrderMark = text.size() != bytes.size();
    // A forced Windows1252 skips this attempt, so even valid UTF-8 is then read byte by byte. On
    // success the encoding keeps its default, Utf8.
    if (codePage != SourceEncoding::Windows1252 && DecodeUtf8(text, out.units, InvalidUtf8::Fail)) return true;
    // The failed attempt may have left units behind; they must go before the Windows-1252 decoder
    // appends or the caller sees the refusal.
    out.units.clear();
    if (codePage == SourceEncoding::Utf8) return false;
    out.encoding = SourceEncoding::Windows1252;
    DecodeWindows1252(text, out.units);
    return true;
}

bool ReadSourceCopy(const std::string& path, SourceEncoding codePage, SourceCopyText& out, std::string& error) {
    out = SourceCopyText();
    std::string bytes;
    if (!ReadFileBytes(path, bytes, &error)) return false;
    if (DecodeSourceCopy(bytes, codePage, out)) return true;
    // Only a forced Utf8 gets here, as DecodeSourceCopy accepts all bytes otherwise; a failed read
    // has set its own reason above.
    error = "its bytes are not valid UTF-8";
    return false;
}

std::vector<SourceLine> FindSourceLines(std::u16string_view text) {
    std::vector<SourceLine> lines;
    const std::size_t n = text.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c != u'\n' && c != u'\r') continue;
        lines.push_back({int(start), int(i - start)});
        // Steps over the LF so that CR LF closes one line: "a\r\nb" gives the lines {0, 1} and {3,
        // 1}.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.push_back({int(start), int(n - start)});
    return lines;
}

std::vector<String> SplitSourceLines(const String& text) {
    const std::vector<SourceLine> lines = FindSourceLines(text.view());
    std::vector<String> result;
    result.reserve(lines.size());
    // The lines are offsets into text, and each is copied without its line end, so the kind of
    // line end cannot be told from the result.
    for (const SourceLine& line : lines) result.emplace_back(LineText(text.view(), line));
    return result;
}
