/*
 * Maps Windows locale ids to ANSI code pages and converts text between those pages and UTF-16
 * through ICU. An id passes through ResolveLocale, which replaces the default ids by what the
 * environment says, and FindLocale then looks up its row. OfLocale uses the converter name in that
 * row to find or build the one shared AnsiCodePage for it. A page works out its lead bytes and
 * double-byte characters once, in the constructor, while each conversion opens a converter of its
 * own. Unknown locales, unknown converters and failed conversions throw std::runtime_error.
 */
#include "services/registration/Locales.h"

#include <unicode/ucnv.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// Windows locale ids with their ANSI code pages and font character sets.
const std::vector<LocaleEntry> kLocales = {
    {1033, "en-US", "English (United States)", "windows-1252", 1252, 0},
    {2057, "en-GB", "English (United Kingdom)", "windows-1252", 1252, 0},
    {1031, "de-DE", "German (Germany)", "windows-1252", 1252, 0},
    {1036, "fr-FR", "French (France)", "windows-1252", 1252, 0},
    {1040, "it-IT", "Italian (Italy)", "windows-1252", 1252, 0},
    {3082, "es-ES", "Spanish (Spain)", "windows-1252", 1252, 0},
    {1043, "nl-NL", "Dutch (Netherlands)", "windows-1252", 1252, 0},
    {1030, "da-DK", "Danish (Denmark)", "windows-1252", 1252, 0},
    {1044, "nb-NO", "Norwegian (Norway)", "windows-1252", 1252, 0},
    {1053, "sv-SE", "Swedish (Sweden)", "windows-1252", 1252, 0},
    {1035, "fi-FI", "Finnish (Finland)", "windows-1252", 1252, 0},
    {1039, "is-IS", "Icelandic (Iceland)", "windows-1252", 1252, 0},
    {1045, "pl-PL", "Polish (Poland)", "windows-1250", 1250, 238},
    {1029, "cs-CZ", "Czech (Czech Republic)", "windows-1250", 1250, 238},
    {1038, "hu-HU", "Hungarian (Hungary)", "windows-1250", 1250, 238},
    {1049, "ru-RU", "Russian (Russia)", "windows-1251", 1251, 204},
    {1058, "uk-UA", "Ukrainian (Ukraine)", "windows-1251", 1251, 204},
    {1032, "el-GR", "Greek (Greece)", "windows-1253", 1253, 161},
    {1055, "tr-TR", "Turkish (Turkey)", "windows-1254", 1254, 162},
    {1037, "he-IL", "Hebrew (Israel)", "windows-1255", 1255, 177},
    {1025, "ar-SA", "Arabic (Saudi Arabia)", "windows-1256", 1256, 178},
    {1054, "th-TH", "Thai (Thailand)", "windows-874-2000", 874, 222},
    {1041, "ja-JP", "Japanese (Japan)", "windows-31j", 932, 128},
    {1042, "ko-KR", "Korean (Korea)", "windows-949-2000", 949, 129},
    {2052, "zh-CN", "Chinese (PRC)", "windows-936-2000", 936, 134},
    {1028, "zh-TW", "Chinese (Taiwan)", "windows-950-2000", 950, 136},
};

// The fallback of LocaleOfEnvironment; it has to stay the id of a row in kLocales for FindLocale
// to resolve it.
constexpr int32_t kEnglish = 1033;

// "ja_JP.UTF-8" -> the row whose tag is "ja-JP"; English when none is.
int32_t LocaleOfEnvironment(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as not set, and the next one is asked.
        if (!value || !*value) continue;
        std::string tag(value);
        // Cuts off the encoding and the modifier: "de_DE@euro" becomes "de_DE". With neither
        // present find_first_of gives npos and the whole value stays.
        tag = tag.substr(0, tag.find_first_of(".@"));
        for (char& c : tag)
            if (c == '_') c = '-';
        // The tag must match exactly, so "C" or a bare "ja" finds no row and ends as English.
        for (const LocaleEntry& entry : kLocales)
            if (tag == entry.tag) return entry.id;
        return kEnglish;  // the first variable set decides
    }
    return kEnglish;
}

// Closes the converter on every way out of a function, exceptions included. unique_ptr does not
// call it for a null pointer, so a failed open needs no special care.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr Open(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) throw std::runtime_error("the code page " + name + " is not known");
    return converter;
}

}  // namespace

const std::vector<LocaleEntry>& LocaleTable() { return kLocales; }

// The order is the POSIX precedence for character handling. With LC_ALL=de_DE.UTF-8 and
// LANG=ja_JP.UTF-8 the user default is 1031 and the system default 1041.
int32_t UserDefaultLocale() { return LocaleOfEnvironment({"LC_ALL", "LC_CTYPE", "LANG"}); }
int32_t SystemDefaultLocale() { return LocaleOfEnvironment({"LANG"}); }

// Other ids pass through unchecked; whether one is known shows only in FindLocale.
int32_t ResolveLocale(int32_t id) {
    if (id == kUserDefaultLocale) return UserDefaultLocale();
    if (id == kSystemDefaultLocale) return SystemDefaultLocale();
    return id;
}

// The pointer leads into the static table, so the caller does not own it; it is null for an
// unknown id.
const LocaleEntry* FindLocale(int32_t id) {
    id = ResolveLocale(id);
    for (const LocaleEntry& entry : kLocales)
        if (entry.id == id) return &entry;
    return nullptr;
}

AnsiCodePage::AnsiCodePage(const std::string& converter) : converter_(converter) {
    ConverterPtr open = Open(converter);
    maxCharSize_ = ucnv_getMaxCharSize(open.get());
    // A single-byte page stops here with both tables empty, which IsLeadByte and IsDoubleByte
    // answer with false.
    if (maxCharSize_ < 2) return;
    UBool starters[256] = {};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_getStarters(open.get(), starters, &status);
    for (int b = 0; U_SUCCESS(status) && b < 256; ++b) {
        if (!starters[b]) continue;
        // Neighbouring lead bytes are joined: 0x81, 0x82 and 0x83 make the one range 0x81 to 0x83,
        // and a gap starts a new one. The sum is computed as int, so it does not wrap at 255.
        if (!leadRanges_.empty() && leadRanges_.back().second + 1 == b) leadRanges_.back().second = uint8_t(b);
        else leadRanges_.emplace_back(uint8_t(b), uint8_t(b));
    }
    // Which characters take two bytes, once for the page's lifetime.
    doubleByte_.assign(0x10000, false);
    // Without the stop callback ICU would write a substitute for an unmapped character, and a
    // substitute of two bytes would mark that character as double-byte.
    ucnv_setFromUCallBack(open.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (uint32_t c = 0; c < 0x10000; ++c) {
        // A surrogate is no character by itself; its entry stays false.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const UChar unit = UChar(c);
        char bytes[8];
        // ICU functions do nothing when entered with a failure code, so without this reset the
        // first unmapped character would leave all later entries false.
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(open.get());
        const int32_t n = ucnv_fromUChars(open.get(), bytes, sizeof bytes, &unit, 1, &status);
        // In windows-31j "A" takes one byte and gives false, while U+3042 takes two and gives
        // true.
        doubleByte_[c] = U_SUCCESS(status) && n == 2;
    }
}

AnsiCodePage::~AnsiCodePage() = default;

bool AnsiCodePage::IsLeadByte(uint8_t byte) const {
    for (const auto& [first, last] : leadRanges_)
        if (first <= byte && byte <= last) return true;
    return false;
}

// The table has 0x10000 entries, so any char16_t is a valid index once it is filled; the first
// test covers single-byte pages.
bool AnsiCodePage::IsDoubleByte(char16_t c) const { return !doubleByte_.empty() && doubleByte_[c]; }

std::string AnsiCodePage::FromUnicode(std::u16string_view text) const {
    if (text.empty()) return {};
    // A converter carries state while it works. Opening one per call keeps this method const and
    // lets several callers use the same page.
    ConverterPtr open = Open(converter_);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(open.get(), "?", 1, &status);  // a visible mark, not the control SUB
    // Room for the worst case, cut down afterwards. For 3 characters at up to 2 bytes each the ICU
    // macro gives (3 + 10) * 2 = 26 bytes.
    std::string out(std::size_t(UCNV_GET_MAX_BYTES_FOR_STRING(int32_t(text.size()), ucnv_getMaxCharSize(open.get()))), '\0');
    const int32_t n = ucnv_fromUChars(open.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
    // Characters the page lacks do not end up here, as they have already become "?".
    if (U_FAILURE(status)) throw std::runtime_error("cannot convert to the code page " + converter_);
    out.resize(std::size_t(n));
    return out;
}

std::u16string AnsiCodePage::ToUnicode(std::string_view bytes) const {
    if (bytes.empty()) return {};
    ConverterPtr open = Open(converter_);
    UErrorCode status = U_ZERO_ERROR;
    // Two units for each byte and one for the terminator ICU adds: 3 bytes get 7 units. The resize
    // below leaves only the converted text.
    std::u16string out(bytes.size() * 2 + 1, u'\0');
    const int32_t n = ucnv_toUChars(open.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), bytes.data(),
                                    int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error("cannot convert from the code page " + converter_);
    out.resize(std::size_t(n));
    return out;
}

// Throws for an unknown id before the lock is taken. The lock is held while a page is built, so
// two callers asking for the same new page do not both build it.
std::shared_ptr<const AnsiCodePage> AnsiCodePage::OfLocale(int32_t id) {
    const LocaleEntry* entry = FindLocale(id);
    if (!entry) throw std::runtime_error("the locale " + std::to_string(id) + " is not known");
    // One page object per code page for the process: the double-byte table
    // is worth keeping.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const AnsiCodePage>> pages;
    std::lock_guard lock(mutex);
    // The key is the converter name, not the locale, so 1033 and 1031 share the windows-1252 page.
    // If the constructor throws, the entry stays null and the next call tries again.
    auto& page = pages[entry->converter];
    if (!page) page = std::make_shared<const AnsiCodePage>(entry->converter);
    return page;
}
