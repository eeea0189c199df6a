#pragma once
// Character classes of the lexers, the preprocessor's settings block, and the
// OR and NOT signs currently accepted (configured, or learned from the source
// while BoolOpAutodetect is on).
//
// Characters are 16-bit Unicode code units. A full-width form and its
// half-width twin count as the same character: full-width ASCII U+FF01..FF5E,
// the ideographic space, and the full-width signs (NOT U+FFE2, broken bar
// U+FFE4, ...).
#include "VAZ/Common/Export.h"
#include "VAZ/Common/List.h"
#include "baselib/String.h"

#include <cstdint>
#include <string>

namespace MBCS {
// (lead << 8) | trail: the unit of a double-byte character given as two bytes.
constexpr char16_t MakeDBCSChar(unsigned char lead, unsigned char trail) {
    return char16_t((unsigned(lead) << 8) | trail);
}
// The half-width twin of a full-width character; other characters unchanged.
VAZ_API unsigned ToSBCSChar(char16_t ch);
VAZ_API bool IsTab(char16_t ch);
VAZ_API bool IsBlank(char16_t ch);
// Letters (IsAlpha), '_', '@', '#', '$' in either width, and the shift codes.
VAZ_API bool IsIdentChar(char16_t ch);
VAZ_API int ToUpper(int ch);
// Half-width and full-width forms of one character are the same.
VAZ_API bool SameChar(char16_t a, char16_t b);
}  // namespace MBCS

// The macro preprocessor's settings block. Built from PLICfg and the command
// line by the preprocessor's option reader and installed with SetConf.
class VAZ_API DidAzivoConfiguration {
public:
    static constexpr int kOrCandidates = 3;
    static constexpr int kNotCandidates = 7;

    // Newline codes, zero-terminated (newlines.c_str()), and their count.
    std::u16string newlines;
    int newlineCount = 0;
    char16_t leftGraphic = 0;
    char16_t rightGraphic = 0;
    char16_t quoteGraphic[2] = {0, 0};
    char16_t gGraphic[2] = {0, 0};
    bool graphicsEnabled = false;  // all four graphics given: the lexer honours them
    VAZ::list<String> inputFiles;
    VAZ::list<String> includeDirectories;
    VAZ::list<String> includeExtensions;
    // Code points that stand for OR and NOT in common code pages; compared
    // only while BoolOpAutodetect is set.
    char16_t orCandidates[kOrCandidates] = {0x21, 0x7C, 0xB3};
    char16_t notCandidates[kNotCandidates] = {0x5E, 0x7E, 0xA6, 0xAA, 0xAC, 0xBF, 0xEA};
    int orCandidateCount = kOrCandidates;
    int notCandidateCount = kNotCandidates;

    DidAzivoConfiguration() = default;
    DidAzivoConfiguration(const DidAzivoConfiguration&) = default;
    DidAzivoConfiguration(DidAzivoConfiguration&&) noexcept = default;
    // Copies (moves) the settings only (a larger block deriving from this one
    // keeps whatever it adds).
    DidAzivoConfiguration& operator=(const DidAzivoConfiguration&) = default;
    DidAzivoConfiguration& operator=(DidAzivoConfiguration&&) noexcept = default;

    // Sets the newline codes and their count together.
    void SetNewlines(std::u16string codes);
};

// The process-wide preprocessor settings (constructed with the defaults).
VAZ_API DidAzivoConfiguration& Conf();
VAZ_API void SetConf(const DidAzivoConfiguration& configuration);

// Current OR and NOT sets.
VAZ_API bool CfgOr(char16_t ch);
VAZ_API bool CfgNot(char16_t ch);
VAZ_API void AddToCfgOr(char16_t ch);
VAZ_API void AddToCfgNot(char16_t ch);
// The ASCII characters that CfgOr or CfgNot accepts, one bit each: a
// scanner's tight loops ask this instead of searching the sets.
struct AsciiSignSet {
    std::uint64_t bits[2] = {0, 0};
    bool Has(char16_t c) const { return c < 0x80 && (bits[c >> 6] >> (c & 63)) & 1u; }
};
VAZ_API const AsciiSignSet& AsciiSigns();
// Texts regeneration writes: the first character of the configured Or / Not
// settings, and the concatenation operator spelled with the OR character.
VAZ_API String CfgOrRepr();
VAZ_API String CfgNotRepr();
VAZ_API String CfgConcatRepr();
// Copies of the current sets.
VAZ_API String CfgCurrentOrRepr();
VAZ_API String CfgCurrentNotRepr();

// Decodes the backslash escapes of UpperNames, LowerNames, Currency, Or and Not
// in PLICfg (each stored value is decoded once: a value already decoded is
// not decoded again) and resets the current OR and NOT sets: empty while
// BoolOpAutodetect is on, else the decoded Or and Not settings. Returns true.
VAZ_API bool inittranslation();

// "\172" gives the single character 0xAC, "\x" gives "x", a lone trailing
// backslash is dropped.
VAZ_API String DecodeCharSetting(const String& text);
