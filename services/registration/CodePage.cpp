/*
 * Converts between EBCDIC bytes and UTF-16 with three tables: one for single bytes, one row per
 * lead byte for byte pairs, and a reverse table from UTF-16 unit to code. The tables come from the
 * text of an ICU character map (Import) or from a binary image (Load), which Save writes. The
 * image holds no reverse table, so ToEBCDIC builds it at its first use when it is empty. Both
 * conversions treat the EBCDIC side as records of kRecordLength bytes, with shift-out and shift-in
 * around runs of pairs.
 */
#include "services/registration/CodePage.h"

#include "services/registration/Locales.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// RebuildReverseTable also takes this value as the mark of an entry not yet filled, whereas
// ImportText starts from 0.
constexpr int32_t kFreeReverseEntry = 0x6F;  // "?" in EBCDIC: characters without a code
constexpr std::size_t kRowBytes = 256 * 2;

// The casts matter: toupper is undefined for negative values, which a plain char above 0x7F can
// be.
bool StartsWithNoCase(std::string_view line, std::string_view word) {
    return line.size() >= word.size() &&
           std::equal(word.begin(), word.end(), line.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

bool ContainsNoCase(std::string_view line, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= line.size(); ++i)
        if (StartsWithNoCase(line.substr(i), word)) return true;
    return false;
}

// Hexadecimal digits to a number; -1 for anything that is not one.
int HexValue(std::string_view digits) {
    // There is no overflow check; the longest input here is the six digits of a code point, which
    // fit an int.
    if (digits.empty()) return -1;
    int value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}

// Splits at each single space, so two in a row give an empty field between them: "a  b" has three
// fields. The fields are views into the line and live only as long as its text.
std::vector<std::string_view> SplitAtSpaces(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) return fields;
        start = space + 1;
    }
}

// Lines are cut at "\n", so a file with "\r\n" endings leaves a "\r" that would otherwise stick to
// the precision field.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Low byte first on any machine, as ParseImage reads it back: 0x4E00 becomes the bytes 00 4E.
void AppendRow(std::string& out, const std::array<char16_t, 256>& row) {
    for (char16_t unit : row) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char(unit >> 8));
    }
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CodePageError("cannot read the code-page table " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

CCSID::CCSID() = default;
CCSID::~CCSID() = default;
CCSID::CCSID(CCSID&&) noexcept = default;
CCSID& CCSID::operator=(CCSID&&) noexcept = default;

// A missing row and a zero entry both mean that the pair is unmapped, and both give U+FFFD.
char16_t CCSID::DBCStoUnicode(uint8_t b0, uint8_t b1) const {
    const char16_t unit = lead_[b0] ? (*lead_[b0])[b1] : 0;
    return unit ? unit : u'\uFFFD';
}

void CCSID::Import(const std::string& fileName, int32_t ccsid) { ImportText(ReadWholeFile(fileName), fileName, ccsid); }

void CCSID::ImportText(std::string_view text, const std::string& fileName, int32_t ccsid) {
    ccsid_ = ccsid;
    fileName_ = fileName;
    skipped_.clear();
    // One entry for each UTF-16 unit; 0 marks it as free for StoreMapping.
    reverse_.assign(0x10000, 0);
    bool inSection = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline empties the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // The lines before this one are the header of the map and are passed over.
        if (StartsWithNoCase(line, "CHARMAP")) {
            inSection = true;
            continue;
        }
        if (StartsWithNoCase(line, "END") && ContainsNoCase(line.substr(3), "CHARMAP")) break;
        if (!inSection || (!line.empty() && line.front() == '#')) continue;
        // Always throws, so the code after a failed check can rely on the fields being there.
        const auto fail = [&](const char* why) {
            throw CodePageError(fileName + ":" + std::to_string(lineNumber) + ": " + why);
        };
        const std::vector<std::string_view> fields = SplitAtSpaces(Trim(line));
        // A blank line inside the section has one empty field and so fails here too.
        if (fields.size() < 3) fail("a mapping needs a code point, bytes and a precision");
        const std::string_view point = fields[0], bytes = fields[1], precision = fields[2];
        // ICU tables write four to six digits; the tables hold UTF-16 code units.
        if (point.size() < 7 || point.size() > 9 || !StartsWithNoCase(point, "<U") || point.back() != '>')
            fail("the code point is not <Uxxxx>");
        const int unicode = HexValue(point.substr(2, point.size() - 3));
        // One byte is written with four characters, "\x41"; anything longer is read as a pair such
        // as "\x41\x42".
        const bool pair = bytes.size() > 4;
        // Takes the position of the two digits and checks the "\x" in front of them: 2 for the
        // first byte, 6 for the second.
        const auto byteAt = [&](std::size_t at) {
            return bytes.size() >= at + 2 && bytes[at - 2] == '\\' && (bytes[at - 1] == 'x' || bytes[at - 1] == 'X')
                       ? HexValue(bytes.substr(at, 2))
                       : -1;
        };
        const int first = byteAt(2);
        const int second = pair ? byteAt(6) : 0;
        // The precision is the one digit after the bar, so "|3" gives 3.
        const int level = precision.size() >= 2 && precision[0] == '|' ? HexValue(precision.substr(1, 1)) : -1;
        if (unicode < 0 || first < 0 || second < 0 || level < 0) fail("malformed bytes or precision");
        if (unicode > 0xFFFF) {
            skipped_.push_back(fileName + ":" + std::to_string(lineNumber) + ": U+" + std::string(point.substr(2, point.size() - 3)) +
                               " lies beyond the 16-bit tables; the line is skipped");
            continue;
        }
        StoreMapping(char16_t(unicode), first, pair ? second : -1, level);
    }
    // Set after the last line, so it replaces whatever the map gave for U+FFFD.
    reverse_[0xFFFD] = 0x3F;
}

// Precision 0 fills only free entries, so the first mapping stays in both directions. Precision 1
// also overwrites the reverse entry, precision 3 the forward one, and precision 2 is ignored. A
// negative second byte means a single-byte code.
void CCSID::StoreMapping(char16_t unicode, int first, int second, int precision) {
    if (precision == 2) return;
    char16_t* entry = nullptr;
    int32_t code = first;
    if (second < 0) {
        entry = &single_[std::size_t(first)];
    } else {
        auto& row = lead_[std::size_t(first)];
        if (!row) row = std::make_unique<Row>(Row{});
        entry = &(*row)[std::size_t(second)];
        // The first byte is the low part: the pair 41 42 is stored as 0x41 + 256 * 0x42 = 0x4241.
        // ToEBCDIC takes it apart the same way.
        code = first + 256 * second;
    }
    if (*entry == 0 || precision == 3) *entry = unicode;
    if (Reverse(unicode) == 0 || precision == 1) Reverse(unicode) = code;
}

// Layout: the single-byte row of 512 bytes, then for each of the 256 lead bytes a two-byte flag,
// followed by 512 bytes when the flag is set. Without any pairs that makes 512 + 256 * 2 = 1024
// bytes.
std::string CCSID::TableImage() const {
    std::string image;
    AppendRow(image, single_);
    for (const auto& row : lead_) {
        const int16_t flag = row ? -1 : 0;
        image.push_back(char(flag & 0xFF));
        image.push_back(char((flag >> 8) & 0xFF));
        if (row) AppendRow(image, *row);
    }
    return image;
}

void CCSID::Save(const std::string& fileName) {
    fileName_ = fileName;
    const std::string image = TableImage();
    // Truncated first: a smaller table never keeps the tail of a bigger one.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    // The flush brings out errors such as a full disk here, where they can still be thrown; the
    // stream's destructor would swallow them.
    if (!out || !out.write(image.data(), std::streamsize(image.size())) || !out.flush())
        throw CodePageError("cannot write the code-page table " + fileName);
}

// A file on disk goes before the built-in table of the same name. The built-in ones are found by
// file name alone, without folder or case.
void CCSID::Load(const std::string& fileName, int32_t ccsid) {
    fileName_ = fileName;
    ccsid_ = ccsid;
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) {
        ParseImage(ReadWholeFile(fileName), fileName);
        return;
    }
    const std::string name = std::filesystem::path(fileName).filename().string();
    for (const BuiltInCodePage& page : BuiltInCodePages()) {
        if (strcasecmp(page.fileName, name.c_str()) == 0) {
            ParseImage(std::string_view(reinterpret_cast<const char*>(page.bytes), page.size), fileName);
            return;
        }
    }
    throw CodePageError("the code-page table " + fileName + " does not exist");
}

void CCSID::ParseImage(std::string_view image, const std::string& what) {
    // Checked whole before anything is stored: a bad file changes nothing.
    std::size_t at = kRowBytes;
    std::array<bool, 256> flags{};
    for (int b = 0; b < 256; ++b) {
        if (image.size() < at + 2) throw CodePageError(what + ": the table ends before the flag of byte " + std::to_string(b));
        // Any non-zero flag counts as set, not only the -1 that TableImage writes.
        flags[std::size_t(b)] = image[at] != 0 || image[at + 1] != 0;
        at += 2 + (flags[std::size_t(b)] ? kRowBytes : 0);
        if (image.size() < at) throw CodePageError(what + ": the table ends inside the row of byte " + std::to_string(b));
    }
    if (image.size() != at) throw CodePageError(what + ": " + std::to_string(image.size() - at) + " bytes after the table");
    // Without the uint8_t casts a byte above 0x7F could be sign-extended and spoil the high half
    // of the unit.
    const auto readRow = [&](std::size_t from, Row& row) {
        for (std::size_t i = 0; i < 256; ++i)
            row[i] = char16_t(uint8_t(image[from + 2 * i]) | (uint8_t(image[from + 2 * i + 1]) << 8));
    };
    readRow(0, single_);
    at = kRowBytes;
    for (std::size_t b = 0; b < 256; ++b) {
        at += 2;
        if (!flags[b]) continue;  // an earlier row of that byte stays
        lead_[b] = std::make_unique<Row>();
        readRow(at, *lead_[b]);
        at += kRowBytes;
    }
}

// Without ansi_ no character counts as double-byte, and ToUnicode then writes each pair as two
// single characters.
bool CCSID::IsAnsiDoubleByte(char16_t c) const { return ansi_ && ansi_->IsDoubleByte(c); }

std::u16string CCSID::ToUnicode(std::string_view bytes, SOSIKeepType keepSOSI) const {
    const std::size_t n = bytes.size();
    std::u16string out;
    // Room for one unit per byte plus the two of a line break for each record; a pair gives at
    // most two units, so this is enough.
    out.reserve(n + 2 * (n / kRecordLength + 1));
    bool dbcs = false, inLiteral = false, graphic = false;
    uint8_t quote = 0;
    const auto byteAt = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t column = i % kRecordLength;
        // A record starts afresh: neither a shift-out nor an open literal reaches over from the
        // one before.
        if (column == 0) {
            if (i != 0) out += u"\r\n";
            dbcs = inLiteral = graphic = false;
            quote = 0;
        }
        const uint8_t x = byteAt(i);
        // A pair never reaches into the next record.
        bool pair = false;
        // In double-byte mode, decides whether this byte starts a pair. Outside literals only
        // shift-in ends the run; in a G literal its quote does too; in other literals the first
        // byte must also lie above a space, unless two spaces stand together. A byte that starts
        // no pair goes on as a single one.
        if (dbcs && i + 1 < n && column + 1 < kRecordLength) {
            if (!inLiteral) {
                pair = x != kShiftIn;
            } else if (graphic) {
                pair = x != kShiftIn && x != quote;
                dbcs = pair;
            } else {
                pair = x != kShiftIn && x != quote && (x > kSpace || (x == kSpace && byteAt(i + 1) == kSpace));
                dbcs = pair;
            }
        }
        if (pair) {
            const uint8_t second = byteAt(++i);
            const char16_t unit = DBCStoUnicode(x, second);
            // A pair without a double-byte character in ansi_ gives two single characters, so it
            // still fills two columns.
            if (IsAnsiDoubleByte(unit)) {
                out += unit;
            } else {
                out += single_[x];
                out += single_[second];
            }
            continue;
        }
        char16_t ch = single_[x];
        if (IsAnsiDoubleByte(ch)) ch = u'?';
        if (ch == u'"' || ch == u'\'') {
            if (inLiteral) {
                // Compared as raw bytes, so a double quote inside a literal opened by an
                // apostrophe does not close it.
                if (x == quote) inLiteral = false;
            } else {
                inLiteral = true;
                quote = x;
                graphic = column != 0 && !out.empty() && (out.back() == u'G' || out.back() == u'g');
            }
        }
        // Holds for the next byte only when this one is shift-out; any other single byte ends
        // double-byte mode.
        dbcs = x == kShiftOut;
        if (x != kShiftOut && x != kShiftIn) {
            out += ch;
            continue;
        }
        // KeepAll and ReplaceAll write one character for each shift byte, so the columns after it
        // stay in place; removing it moves them left.
        switch (keepSOSI) {
        case KeepAll: out += ch; break;
        case RemoveAll: break;
        case KeepInLiterals:
            if (inLiteral && !graphic) out += ch;
            break;
        case ReplaceAll: out += u' '; break;
        }
    }
    return out;
}

// An entry is filled only while it holds the free mark, so with one character at bytes 0x40 and
// 0x50 the lower code stays. Single bytes go first and so come before pairs.
void CCSID::RebuildReverseTable() {
    reverse_.assign(0x10000, kFreeReverseEntry);
    for (int b = 0; b < 256; ++b)
        if (Reverse(single_[std::size_t(b)]) == kFreeReverseEntry) Reverse(single_[std::size_t(b)]) = b;
    for (int first = 0; first < 256; ++first) {
        if (!lead_[std::size_t(first)]) continue;
        for (int second = 0; second < 256; ++second) {
            const char16_t unit = (*lead_[std::size_t(first)])[std::size_t(second)];
            if (Reverse(unit) == kFreeReverseEntry) Reverse(unit) = first + 256 * second;
        }
    }
}

std::string CCSID::ToEBCDIC(std::u16string_view source) {
    if (reverse_.empty()) RebuildReverseTable();
    std::string out;
    // The worst case is pairs and single bytes in turn: shift-out, two bytes, shift-in and one
    // byte are five bytes for two characters. Padding is not counted in.
    out.reserve(source.size() * 5 / 2 + 1);
    bool dbcs = false;
    for (const char16_t c : source) {
        if (c == u'\r') continue;
        if (c == u'\n') {
            dbcs = false;
            const char blank = char(Reverse(u' '));
            while (out.size() % kRecordLength != 0) out.push_back(blank);
            continue;
        }
        const int32_t v = Reverse(c);
        // Shift characters in the source set the mode themselves, so no second one is added beside
        // them.
        if (v == kShiftOut) dbcs = true;
        if (v == kShiftIn) dbcs = false;
        if (v >= 256) {
            if (!dbcs) {
                dbcs = true;
                out.push_back(char(kShiftOut));
            }
            out.push_back(char(v % 256));
            out.push_back(char(v / 256));
        } else {
            // Shift-out itself is left out of the test, since it has just switched the mode on and
            // needs no shift-in before it.
            if (dbcs && v != kShiftOut) {
                dbcs = false;
                out.push_back(char(kShiftIn));
            }
            out.push_back(char(v));
        }
    }
    return out;
}
