#pragma once
// Locales and their ANSI code pages: which code page a locale id (a Windows
// locale number, as the encoding options store it) writes registered
// sources in, whether that code page is double-byte and which bytes lead a
// double-byte character. Conversions go through ICU; a code page that ICU
// does not know is an error, never a silent fall-back to UTF-8.
#include "services/registration/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One row of the locale table.
struct LocaleEntry {
    int32_t id;             // Windows locale id (1033 English, 1041 Japanese, ...)
    const char* tag;        // "en-US"
    const char* name;       // display name
    const char* converter;  // ICU converter name of the ANSI code page
    int codePage;           // the ANSI code page's number
    int charSet;            // the character set number a window font takes
};

// The user's and the system's default locale, as the options write them.
inline constexpr int32_t kUserDefaultLocale = 1024;
inline constexpr int32_t kSystemDefaultLocale = 2048;

ZVREGISTRATION_API const std::vector<LocaleEntry>& LocaleTable();
// The row of a locale id; 1024 and 2048 stand for the defaults. Null for an
// unknown id.
ZVREGISTRATION_API const LocaleEntry* FindLocale(int32_t id);
// The defaults follow the process's locale environment (LC_ALL, LC_CTYPE,
// LANG for the user's; LANG for the system's), English when none is known.
ZVREGISTRATION_API int32_t UserDefaultLocale();
ZVREGISTRATION_API int32_t SystemDefaultLocale();
// 1024 and 2048 resolved to the default they stand for; any other id as it is.
ZVREGISTRATION_API int32_t ResolveLocale(int32_t id);

// An ANSI code page opened through ICU.
class ZVREGISTRATION_API AnsiCodePage {
public:
    // Throws std::runtime_error when ICU does not know the converter.
    explicit AnsiCodePage(const std::string& converter);
    ~AnsiCodePage();
    AnsiCodePage(const AnsiCodePage&) = delete;
    AnsiCodePage& operator=(const AnsiCodePage&) = delete;

    const std::string& Converter() const { return converter_; }
    int MaxCharSize() const { return maxCharSize_; }
    // The bytes that lead a double-byte character, as ranges (first, last).
    const std::vector<std::pair<uint8_t, uint8_t>>& LeadByteRanges() const { return leadRanges_; }
    bool IsLeadByte(uint8_t byte) const;
    // True when the character takes two bytes in this code page.
    bool IsDoubleByte(char16_t c) const;
    // The text in this code page; characters it lacks become its substitute.
    std::string FromUnicode(std::u16string_view text) const;
    std::u16string ToUnicode(std::string_view bytes) const;

    // The code page of a locale id (defaults resolved); throws
    // std::runtime_error naming the locale when it has none.
    static std::shared_ptr<const AnsiCodePage> OfLocale(int32_t id);

private:
    struct Converter;
    std::string converter_;
    int maxCharSize_ = 1;
    std::vector<std::pair<uint8_t, uint8_t>> leadRanges_;
    std::vector<bool> doubleByte_;  // by code unit, filled when the page is double-byte
};
