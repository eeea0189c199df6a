// The preprocessor's options: "-name=value" arguments over a fixed table of
// defaults, combined with the PL/I settings into the run's settings block.
#include "DIDAzivo/MacroProcessor.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

struct OptionDefault {
    const char16_t* name;
    const char16_t* value;  // null: no default
};

// Only rightgraphic, ggraphic, quotagraphic and newline are read; the others
// are accepted for compatibility of the argument syntax.
constexpr OptionDefault kOptionTable[] = {
    {u"charset", u"60"},      {u"leftgraphic", nullptr}, {u"rightgraphic", nullptr}, {u"ggraphic", nullptr},
    {u"quotagraphic", nullptr}, {u"newline", u"0x0D,0x0A"}, {u"tabsize", u"8"},        {u"translate", u"ASCII"},
    {u"logfile", nullptr},    {u"include", nullptr},     {u"extension", nullptr},    {u"inmargins", nullptr},
    {u"outmargins", nullptr}, {u"maxid", nullptr},       {u"linelength", u"512"},    {u"lookup", u"256"},
    {u"forwards", nullptr},   {u"execs", nullptr},       {u"prelude", nullptr},
};

constexpr std::size_t kOptionCount = std::size(kOptionTable);

// The options given on the command line, in table order; an option not given
// reads the table's default (made once, not per run).
struct MacroOptions {
    std::optional<String> given[kOptionCount];

    // The row of `name`, or kOptionCount.
    static constexpr std::size_t Row(std::u16string_view name) {
        for (std::size_t row = 0; row < kOptionCount; ++row)
            if (name == kOptionTable[row].name) return row;
        return kOptionCount;
    }
    const std::optional<String>& at(std::size_t row) const { return given[row] ? given[row] : Defaults()[row]; }

private:
    using Values = std::array<std::optional<String>, kOptionCount>;
    static const Values& Defaults() {
        static const Values defaults = [] {
            Values values;
            for (std::size_t row = 0; row < kOptionCount; ++row)
                if (const char16_t* value = kOptionTable[row].value) values[row] = String(value);
            return values;
        }();
        return defaults;
    }
};

constexpr std::size_t kRightGraphic = MacroOptions::Row(u"rightgraphic");
constexpr std::size_t kGGraphic = MacroOptions::Row(u"ggraphic");
constexpr std::size_t kQuoteGraphic = MacroOptions::Row(u"quotagraphic");
constexpr std::size_t kNewline = MacroOptions::Row(u"newline");
static_assert(std::max({kRightGraphic, kGGraphic, kQuoteGraphic, kNewline}) < kOptionCount);

// Hexadecimal text as a number; 0 when it does not convert. "0x" is allowed.
int Hex(String text) {
    text = text.Strip();
    if (text.len() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text = text.Substr(2);
    bool ok = false;
    const int value = text.toInt(16, &ok);
    return ok ? value : 0;
}

std::vector<String> SplitNonEmpty(const String& text) {
    std::vector<String> pieces;
    if (text.isEmpty()) return pieces;
    for (String& piece : text.SplitBy(u','))
        if (!piece.isEmpty()) pieces.push_back(std::move(piece));
    return pieces;
}

char16_t GraphicCode(const std::optional<String>& value, int length, int message) {
    if (!value) return 0;
    if (value->len() != length) throw new ErrDescr(message, *value);
    return char16_t(Hex(*value));
}

void GraphicPair(const std::optional<String>& value, int message, char16_t (&pair)[2]) {
    pair[0] = pair[1] = 0;
    if (!value) return;
    if (value->len() != 6) throw new ErrDescr(message, *value);
    pair[0] = char16_t(Hex(value->Substr(0, 2)));
    pair[1] = char16_t(Hex(value->Substr(2, 2)));
}

// The list keeps the order of the vector.
VAZ::list<String> ToList(const std::vector<String>& items) {
    VAZ::list<String> list;
    for (auto it = items.rbegin(); it != items.rend(); ++it) list.Push(*it);
    return list;
}

// What a setting's text gives, kept for the next parse: settings seldom change
// between sources, and reading them again was most of a small parse's set-up.
// A text that fails (throws) is not kept. One per thread: parses on other
// threads keep their own.
template <class T>
class LastDerived {
public:
    template <class Make>
    const T& Of(const String& text, Make make) {
        if (!valid_ || !(text == text_)) {
            valid_ = false;
            value_ = make(text);
            text_ = text;
            valid_ = true;
        }
        return value_;
    }

private:
    String text_;
    T value_{};
    bool valid_ = false;
};

VAZ::list<String> IncludeDirectories(const String& setting) {
    std::vector<String> directories;
    for (String dir : SplitNonEmpty(setting)) {
        if (!MBCS::SameChar(dir[dir.len() - 1], u'/')) dir += u'/';
        directories.push_back(dir);
    }
    return ToList(directories);
}

// The extensions tried on an include name, the name as written last.
VAZ::list<String> IncludeExtensions(const String& setting) {
    std::vector<String> extensions;
    for (String ext : SplitNonEmpty(setting)) {
        if (!MBCS::SameChar(ext[0], u'.')) ext = String(u".") + ext;
        extensions.push_back(ext);
    }
    extensions.push_back(String());
    return ToList(extensions);
}

std::u16string NewlineCodes(const String& option) {
    const std::vector<String> codes = SplitNonEmpty(option);
    if (codes.empty()) throw new ErrDescr(5655, option);
    std::u16string units;
    for (const String& code : codes) units.push_back(char16_t(Hex(code)));
    return units;
}

void BuildMacroConfiguration(DidAzivoConfiguration& result, const MacroOptions& options,
                             const std::vector<String>& files) {
    thread_local LastDerived<VAZ::list<String>> lastDirectories, lastExtensions;
    thread_local LastDerived<std::u16string> lastNewlines;
    DidAzivoConfiguration conf;
    std::vector<String> inputs;
    for (const String& file : files) inputs.push_back(TranslatePathFromFrontEndFormat(file));

    const PLIConfiguration& pli = *PLICfg;
    conf.inputFiles = ToList(inputs);
    conf.includeDirectories = lastDirectories.Of(pli.GetIncludeDirectories(), IncludeDirectories);
    conf.includeExtensions = lastExtensions.Of(pli.GetIncludeExtensions(), IncludeExtensions);

    if (!pli.GetUpperNames().isEmpty() && pli.GetUpperNames().len() != pli.GetLowerNames().len())
        throw new ErrDescr(5929, String(u"NAMES"));
    if (!inittranslation()) throw new ErrDescr(5930, String(u"NAMES"));

    const String& left = pli.GetLeftgraphic();
    if (!left.isEmpty() && left.len() != 4) throw new ErrDescr(5650, left);
    conf.leftGraphic = left.isEmpty() ? 0 : char16_t(Hex(left));
    conf.rightGraphic = GraphicCode(options.at(kRightGraphic), 4, 5651);
    GraphicPair(options.at(kGGraphic), 5652, conf.gGraphic);
    GraphicPair(options.at(kQuoteGraphic), 5653, conf.quoteGraphic);

    conf.graphicsEnabled = false;
    const bool othersGiven = conf.gGraphic[0] || conf.leftGraphic || conf.rightGraphic;
    if (conf.quoteGraphic[0]) {
        if (!conf.gGraphic[0] || !conf.leftGraphic || !conf.rightGraphic) throw new ErrDescr(5654);
        conf.graphicsEnabled = true;
    } else if (othersGiven) {
        throw new ErrDescr(5654);
    }

    if (const std::optional<String>& newline = options.at(kNewline))
        conf.SetNewlines(lastNewlines.Of(*newline, NewlineCodes));
    if (pli.GetTabsize() < 0) throw new ErrDescr(5649);
    result = std::move(conf);
}

}  // namespace

void ParseCommandLine(DidAzivoConfiguration& result, int argc, const char16_t* const* argv) {
    MacroOptions options;
    std::vector<String> files;
    for (int i = 1; i < argc; ++i) {
        const String argument(argv[i]);
        if (argument.isEmpty() || !MBCS::SameChar(argument[0], u'-')) {
            files.push_back(argument);
            continue;
        }
        const int equals = argument.IndexOf(u'=');
        if (equals <= 1) throw new ErrDescr(5644, argument);
        const std::u16string name = argument.Substr(1, equals - 1).u16();
        const std::size_t row = MacroOptions::Row(name);
        if (row == kOptionCount) throw new ErrDescr(5643, String(name));
        options.given[row] = argument.Substr(equals + 1);
    }
    BuildMacroConfiguration(result, options, files);
}
