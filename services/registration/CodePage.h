#pragma once
// The conversion tables of one EBCDIC code page, single-byte or mixed
// single- and double-byte with shift-out (0x0E) and shift-in (0x0F), and the
// conversions between EBCDIC records (80 bytes each) and UTF-16 text.
// Tables come from the CHARMAP section of a character-mapping text
// (`Import`) or from a table file (`Load`): 256 single-byte entries, then per
// first byte a flag and, when set, 256 second-byte entries, all signed
// 16-bit little-endian. The tables of the shipped code pages are built into
// the library at build time from ICU (`BuiltInCodePages`).
#include "services/registration/Export.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class AnsiCodePage;

// What ToUnicode does with the shift bytes.
enum SOSIKeepType { KeepAll = 0, RemoveAll = 1, KeepInLiterals = 2, ReplaceAll = 3 };

// A table that cannot be read: the file, and the line or offset at fault.
class ZVREGISTRATION_API CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shipped table: the file name the encoding options give, the code page
// number, the ICU converter it was made from and the table file's bytes.
struct BuiltInCodePage {
    const char* fileName;
    int32_t ccsid;
    const char* converter;
    const unsigned char* bytes;
    std::size_t size;
};
ZVREGISTRATION_API const std::vector<BuiltInCodePage>& BuiltInCodePages();

class ZVREGISTRATION_API CCSID {
public:
    static constexpr uint8_t kShiftOut = 0x0E, kShiftIn = 0x0F, kSpace = 0x40;
    static constexpr std::size_t kRecordLength = 80;

    CCSID();
    ~CCSID();
    CCSID(CCSID&&) noexcept;
    CCSID& operator=(CCSID&&) noexcept;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    int32_t GetCCSID() const { return ccsid_; }
    void SetCCSID(int32_t ccsid) { ccsid_ = ccsid; }

    bool isSBCS(uint8_t b) const { return !isDBCS(b); }
    bool isDBCS(uint8_t b) const { return lead_[b] != nullptr; }
    char16_t SBCStoUnicode(uint8_t b) const { return single_[b]; }
    // U+FFFD for an unmapped pair.
    char16_t DBCStoUnicode(uint8_t b0, uint8_t b1) const;

    // Merges the CHARMAP section of a mapping text into the tables; throws
    // CodePageError naming the line of a malformed mapping.
    void Import(const std::string& fileName, int32_t ccsid);
    void ImportText(std::string_view text, const std::string& fileName, int32_t ccsid);
    // The mappings the last import skipped (code points beyond U+FFFF, which
    // no 16-bit entry holds), each as "FILE:LINE: why".
    const std::vector<std::string>& SkippedLines() const { return skipped_; }
    // Writes the table file; throws CodePageError when it cannot.
    void Save(const std::string& fileName);
    // Reads a table file: a file of that path, else a shipped table of that
    // file name. Throws CodePageError for a missing or malformed table.
    void Load(const std::string& fileName, int32_t ccsid);
    // The table file's bytes of this instance (what Save writes).
    std::string TableImage() const;

    // EBCDIC records to text, CR LF between records.
    std::u16string ToUnicode(std::string_view bytes, SOSIKeepType keepSOSI) const;
    // Text to EBCDIC: lines padded with blanks to whole records, shift bytes
    // around double-byte runs.
    std::string ToEBCDIC(std::u16string_view source);

    // The code page whose double-byte characters ToUnicode keeps whole (the
    // registered locale's); none: every character counts as single-byte.
    void SetAnsiCodePage(std::shared_ptr<const AnsiCodePage> page) { ansi_ = std::move(page); }

private:
    using Row = std::array<char16_t, 256>;
    void ParseImage(std::string_view image, const std::string& what);
    void StoreMapping(char16_t unicode, int first, int second, int precision);
    void RebuildReverseTable();
    bool IsAnsiDoubleByte(char16_t c) const;
    int32_t& Reverse(char16_t c) { return reverse_[c]; }

    std::string fileName_;
    int32_t ccsid_ = 0;
    Row single_{};
    std::array<std::unique_ptr<Row>, 256> lead_;
    std::vector<int32_t> reverse_;  // by code unit; empty until built
    std::shared_ptr<const AnsiCodePage> ansi_;
    std::vector<std::string> skipped_;
};
