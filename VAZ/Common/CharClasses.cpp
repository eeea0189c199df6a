/*
 * Classifies 16-bit characters with full-width and half-width twins folded together, and holds two
 * process-wide states: the preprocessor's settings block and the current OR and NOT signs.
 * inittranslation decodes the escapes in PLICfg's settings and then loads the sign sets from them,
 * or empties them under autodetection so that AddToCfgOr and AddToCfgNot can fill them. CfgOr and
 * CfgNot search these sets, while AsciiSigns gives a bit table rebuilt after each change. PLICfg
 * has to be in place before inittranslation runs, or both sets come out empty.
 */
#include "VAZ/Common/CharClasses.h"

#include "VAZ/Common/PLIConfiguration.h"

#include <array>
#include <initializer_list>
#include <utility>

// ---------------------------------------------------------------- MBCS

namespace MBCS {
unsigned ToSBCSChar(char16_t ch) { return ToHalfWidth(ch); }

bool IsTab(char16_t ch) { return ToHalfWidth(ch) == u'\t'; }

bool IsBlank(char16_t ch) { return ToHalfWidth(ch) == u' '; }

bool IsIdentChar(char16_t ch) {
    if (IsAlpha(ch) || ch == String::SO || ch == String::SI) return true;
    switch (ToHalfWidth(ch)) {
        case u'_':
        case u'@':
        case u'#':
        case u'$': return true;
        default: return false;
    }
}

// Values outside 16 bits, such as -1, come back unchanged; cutting them to char16_t first would
// turn them into some other character.
int ToUpper(int ch) { return ch >= 0 && ch <= 0xFFFF ? ::ToUpper(char16_t(ch)) : ch; }

// The first test only saves the folding. U+FF5C and u'|' match because both fold to 0x7C.
bool SameChar(char16_t a, char16_t b) { return a == b || ToHalfWidth(a) == ToHalfWidth(b); }
}  // namespace MBCS

// ---------------------------------------------------------------- preprocessor settings

void DidAzivoConfiguration::SetNewlines(std::u16string codes) {
    newlines = std::move(codes);
    // Counted from the member, since the parameter has been moved from by now.
    newlineCount = int(newlines.size());
}

DidAzivoConfiguration& Conf() {
    // Built on the first call, so static constructors in other files can use it whatever their
    // order.
    static DidAzivoConfiguration configuration;
    return configuration;
}

void SetConf(const DidAzivoConfiguration& configuration) {
    DidAzivoConfiguration& current = Conf();
    if (&current != &configuration) current = configuration;
}

// ---------------------------------------------------------------- OR and NOT sets

namespace {
// The two sets and the ASCII bits derived from them, written only through
// Assign and Add so that the bits always follow the sets.
class SignSets {
public:
    const String& Or() const { return orSet_; }
    const String& Not() const { return notSet_; }
    const AsciiSignSet& Ascii() const { return ascii_; }

    void Assign(String orSet, String notSet) {
        orSet_ = std::move(orSet);
        notSet_ = std::move(notSet);
        Refresh();
    }
    void AddOr(char16_t ch) { orSet_ += ch; Refresh(); }
    void AddNot(char16_t ch) { notSet_ += ch; Refresh(); }

private:
    // Starts from cleared bits, so signs dropped by Assign leave none behind.
    void Refresh() {
        ascii_ = AsciiSignSet{};
        for (const String* set : {&orSet_, &notSet_}) {
            for (char16_t member : set->view()) {
                // SameChar(member, c) for ASCII c: c is the member's half-width form.
                const char16_t half = ToHalfWidth(member);
                // The upper part of the code picks the word, the low six bits the position: u'|'
                // is 124, so bit 60 of bits[1]. A member that does not fold to ASCII, such as
                // 0xAC, gets no bit and is found only through CfgOr or CfgNot.
                if (half < 0x80) ascii_.bits[half >> 6] |= std::uint64_t(1) << (half & 63);
            }
        }
    }

    String orSet_;
    String notSet_;
    AsciiSignSet ascii_;
};

SignSets& Signs() {
    static SignSets sets;
    return sets;
}

bool InSet(const String& set, char16_t ch) {
    for (char16_t member : set.view()) {
        if (MBCS::SameChar(member, ch)) return true;
    }
    return false;
}

// Reads the configured setting, not the current set, so signs learned from the source do not show
// up here. The fallback serves only a null PLICfg, not an empty setting.
String FirstCharOf(String (PLIConfiguration::*getter)() const, const char* fallback) {
    const String setting = PLICfg ? (PLICfg->*getter)() : String(fallback);
    return setting.Substr(0, 1);
}
}  // namespace

bool CfgOr(char16_t ch) { return InSet(Signs().Or(), ch); }
bool CfgNot(char16_t ch) { return InSet(Signs().Not(), ch); }

void AddToCfgOr(char16_t ch) {
    // A twin counts as present: with u'|' in the set, U+FF5C is not added.
    if (CfgOr(ch)) return;
    Signs().AddOr(ch);
}
void AddToCfgNot(char16_t ch) {
    if (CfgNot(ch)) return;
    Signs().AddNot(ch);
}
const AsciiSignSet& AsciiSigns() { return Signs().Ascii(); }

String CfgOrRepr() { return FirstCharOf(&PLIConfiguration::GetOr, "|"); }
String CfgNotRepr() { return FirstCharOf(&PLIConfiguration::GetNot, "^"); }
String CfgConcatRepr() { return CfgOrRepr() * 2; }
String CfgCurrentOrRepr() { return Signs().Or(); }
String CfgCurrentNotRepr() { return Signs().Not(); }

// ---------------------------------------------------------------- decoding

String DecodeCharSetting(const String& text) {
    String out;
    const int n = text.len();
    for (int i = 0; i < n; ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        if (i + 1 == n) break;  // a lone trailing backslash is dropped
        // Takes the whole run of decimal digits, so a literal digit right after a code needs its
        // own escape: "\124\49" gives "|1", while "\1241" is the single code 1241.
        int end = i + 1;
        while (end < n && IsDigit(text[end])) ++end;
        if (end == i + 1) {
            out += text[++i];  // "\x" is the letter x itself
            continue;
        }
        // The code of one 16-bit character; a code beyond 16 bits is dropped.
        bool ok = false;
        const int code = text.Substr(i + 1, end - i - 1).toInt(10, &ok);
        if (ok && code >= 0 && code <= 0xFFFF) out += char16_t(code);
        // Stops on the last digit, as the loop's ++i steps past it: for "\94x" end is 3, i becomes
        // 2, and x is read next.
        i = end - 1;
    }
    return out;
}

namespace {
struct DecodedSetting {
    String (PLIConfiguration::*get)() const;
    void (PLIConfiguration::*set)(const String&);
};

// The position of a row is also its index in DecodeMemory's arrays.
constexpr std::array<DecodedSetting, 5> kDecodedSettings = {{
    {&PLIConfiguration::GetUpperNames, &PLIConfiguration::SetUpperNames},
    {&PLIConfiguration::GetLowerNames, &PLIConfiguration::SetLowerNames},
    {&PLIConfiguration::GetCurrency, &PLIConfiguration::SetCurrency},
    {&PLIConfiguration::GetOr, &PLIConfiguration::SetOr},
    {&PLIConfiguration::GetNot, &PLIConfiguration::SetNot},
}};

// What each setting held after it was last decoded: a value still equal to
// it has been decoded already and is left alone, so repeated calls do not
// strip escapes a second time; a value set since is decoded.
struct DecodeMemory {
    const PLIConfiguration* owner = nullptr;
    std::array<String, kDecodedSettings.size()> decoded;
    std::array<bool, kDecodedSettings.size()> valid{};
};

DecodeMemory& Memory() {
    static DecodeMemory memory;
    return memory;
}
}  // namespace

bool inittranslation() {
    SignSets& signs = Signs();
    if (!PLICfg) {
        signs.Assign(String(), String());
        return true;
    }
    DecodeMemory& memory = Memory();
    // Another configuration object starts with nothing remembered, so its settings all get
    // decoded.
    if (memory.owner != PLICfg) memory = DecodeMemory{PLICfg, {}, {}};

    for (std::size_t i = 0; i < kDecodedSettings.size(); ++i) {
        const DecodedSetting& setting = kDecodedSettings[i];
        const String current = (PLICfg->*setting.get)();
        // Without this test a setting of two backslashes would decode to one on the first call and
        // to nothing on the second.
        if (memory.valid[i] && current == memory.decoded[i]) continue;
        memory.decoded[i] = DecodeCharSetting(current);
        memory.valid[i] = true;
        (PLICfg->*setting.set)(memory.decoded[i]);
    }

    // Runs after the loop, because the getters must already return the decoded signs.
    if (PLICfg->GetBoolOpAutodetect())
        signs.Assign(String(), String());
    else
        signs.Assign(PLICfg->GetOr(), PLICfg->GetNot());
    return true;
}
