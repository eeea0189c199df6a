#include "VAZ/Generation/InputReader.h"

#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/MemberOrder.h"
#include "VAZ/Generation/OutText.h"
#include "VAZ/Generation/OutputMargins.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/TextDecode.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

constexpr const char* kUnit = "VAZ\\Generation\\InputReader";
constexpr int kOriginalTextUnreadable = 9275;

// One file's decoded text with every line end (LF, CR LF, CR) as one LF.
std::u16string NormalisedLines(const String& decoded) {
    const std::u16string& text = decoded.u16();
    std::u16string lines;
    lines.reserve(text.size());
    // The stretches between carriage returns are taken whole.
    std::size_t from = 0;
    for (std::size_t cr = text.find(u'\r'); cr != std::u16string::npos; cr = text.find(u'\r', from)) {
        lines.append(text, from, cr - from);
        lines.push_back(u'\n');
        from = cr + 1 < text.size() && text[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
    lines.append(text, from, std::u16string::npos);
    return lines;
}

// The widest column a position packs (FileCoordinate keeps 14 signed bits):
// a longer line is counted unit by unit, as positions on it wrap.
constexpr std::size_t kPackedColumns = 8191;

// Printable ASCII, the common case, is told without a call.
bool IsPlainUnit(char16_t ch) { return (ch >= 0x20 && ch < 0x7F) || (!MBCS::IsTab(ch) && !IsDoubleByte(ch)); }

}  // namespace

namespace {

char16_t Upper(char16_t ch) { return ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch; }

// The margins a compiler options line sets (`*PROCESS MARGINS(2, 72)`, also
// `%PROCESS` and the short form MAR); none when it sets none.
std::optional<FileLayout::MARGINS> OptionsLineMargins(std::u16string_view line) {
    if (line.size() < 2 || (line[0] != u'*' && line[0] != u'%')) return std::nullopt;
    std::u16string upper;
    upper.reserve(line.size());
    for (char16_t ch : line.substr(1)) upper.push_back(Upper(ch));
    if (upper.find(u"PROCESS") == std::u16string::npos) return std::nullopt;
    auto isWordChar = [](char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_'; };
    for (std::size_t at = upper.find(u"MAR"); at != std::u16string::npos; at = upper.find(u"MAR", at + 1)) {
        if (at > 0 && isWordChar(upper[at - 1])) continue;
        std::size_t k = at + 3;
        if (std::u16string_view(upper).substr(k).starts_with(u"GINS")) k += 4;
        auto blanks = [&] {
            while (k < upper.size() && (upper[k] == u' ' || upper[k] == u'\t')) ++k;
        };
        auto number = [&](std::uint32_t& value) {
            blanks();
            const std::size_t first = k;
            value = 0;
            while (k < upper.size() && upper[k] >= u'0' && upper[k] <= u'9' && k - first < 6)
                value = value * 10 + std::uint32_t(upper[k++] - u'0');
            return k > first;
        };
        auto mark = [&](char16_t ch) {
            blanks();
            return k < upper.size() && upper[k] == ch ? (++k, true) : false;
        };
        // MARGINS(m,n) or MARGINS(m,n,c): the carriage-control column c
        // lies outside the text.
        FileLayout::MARGINS margins{};
        std::uint32_t control = 0;
        if (mark(u'(') && number(margins.left) && mark(u',') && number(margins.right) &&
            (mark(u')') || (mark(u',') && number(control) && mark(u')'))) && margins.left > 0 &&
            margins.left < margins.right)
            return margins;
    }
    return std::nullopt;
}

}  // namespace

void InputFileReader::Load() {
    loaded_ = true;
    std::string bytes;
    const std::string project = cfg->GetProjectPath().ToConstChar();
    const InputResult read = ReadConfinedFile(project, project + name_.ToConstChar(),
                                              std::size_t(cfg->GetMaxSourceSize()), bytes);
    if (read.fault != InputFault::None) {
        ErrorTable->Error(FileCoordinate(), kOriginalTextUnreadable, name_);
        throw OriginalTextUnavailable{name_};
    }
    byteOrderMark_ = std::string_view(bytes).starts_with("\xEF\xBB\xBF");
    text_ = NormalisedLines(DecodeSourceText(bytes, SourceEncoding::Auto, &encoding_));
    tabSize_ = std::max(1, PLICfg->GetTabsize());
    // Line starts and plain lines indexed once: a range is then found from
    // its line's start, without walking the units of a plain line.
    std::size_t start = 0;
    bool plain = true;
    for (std::size_t i = 0; i <= text_.size(); ++i) {
        if (i == text_.size() || text_[i] == u'\n') {
            if (const auto margins = OptionsLineMargins(std::u16string_view(text_).substr(start, i - start)))
                marginChanges_.push_back({int(lines_.size()) + 1, *margins});
            lines_.push_back(start);
            plain_.push_back(plain && i - start < kPackedColumns);
            start = i + 1;
            plain = true;
        } else if (plain && !IsPlainUnit(text_[i])) {
            plain = false;
        }
    }
}

void InputFileReader::Step(char16_t ch, int& line, int& column, int& margin) const {
    if (ch == u'\n') {
        ++line;
        column = 0;
        margin = 0;
    } else if (MBCS::IsTab(ch)) {
        // To the next multiple of the tab size, counted on the line's bytes.
        const int step = tabSize_ - margin % tabSize_;
        column += step;
        margin += step;
    } else {
        column += 1;
        margin += IsDoubleByte(ch) ? 2 : 1;
    }
}

std::size_t InputFileReader::Seek(const FileCoordinate& at, int& line, int& column, int& margin) const {
    line = std::max(at.Line(), 0);
    column = 0;
    margin = 0;
    if (std::size_t(line) >= lines_.size()) return text_.size();
    std::size_t i = lines_[std::size_t(line)];
    if (plain_[std::size_t(line)] && at.Line() == line && at.Column() > 0) {
        const std::size_t skip = std::min(std::size_t(at.Column()), LineLength(line));
        column = margin = int(skip);
        i += skip;
    }
    // Characters before `at` are passed, line ends included: a column past
    // the end of its line lands on the next line's start.
    for (; i < text_.size() && FileCoordinate(file_, line, column) < at; ++i) Step(text_[i], line, column, margin);
    return i;
}

std::size_t InputFileReader::PlainRun(int line, int column, const FileCoordinate& stop) const {
    const std::size_t rest = LineLength(line) - std::size_t(column);
    // The line end is a unit of the run unless the text ends without one.
    const std::size_t withEnd = std::size_t(line) + 1 < lines_.size() ? rest + 1 : rest;
    if (stop.Line() > line) return withEnd;
    return std::min(std::size_t(stop.Column() - column) + 1, withEnd);
}

std::u16string_view InputFileReader::TextOf(const SourceTextRange& range, std::vector<int>* columns) {
    if (!loaded_) Load();
    const FileCoordinate& start = range.start;
    const FileCoordinate& stop = range.stop;
    if (start == stop && !(range.includeStart && range.includeStop)) return {};
    int line = 0, column = 0, margin = 0;
    std::size_t from = Seek(start, line, column, margin);
    // A start past the end of its line is no character of the text: the
    // first one read then follows it and stays in.
    const bool startIsRead = FileCoordinate(file_, line, column) == start;
    // Read through the character at stop: every character whose position is
    // not after it.
    std::size_t to = from;
    if (columns) columns->clear();
    while (to < text_.size() && !(stop < FileCoordinate(file_, line, column))) {
        if (!plain_[std::size_t(line)]) {
            if (columns) columns->push_back(column);
            Step(text_[to++], line, column, margin);
            continue;
        }
        const std::size_t run = PlainRun(line, column, stop);
        if (columns) {
            const std::size_t first = columns->size();
            columns->resize(first + run);
            std::iota(columns->begin() + std::ptrdiff_t(first), columns->end(), column);
        }
        to += run;
        if (text_[to - 1] == u'\n') {
            ++line;
            column = margin = 0;
        } else {
            column += int(run);
            margin = column;
        }
    }
    position_ = FileCoordinate(file_, line, column);
    if (!range.includeStart && startIsRead && from < to) {
        ++from;
        if (columns) columns->erase(columns->begin());
    } else if (!range.includeStop && from < to && stop < position_) {
        // The stop is left out only where it was read: a stop past the
        // text's end (a file without a final line end) leaves its last
        // character in.
        --to;
        if (columns) columns->pop_back();
    }
    return std::u16string_view(text_).substr(from, to - from);
}

FileLayout::MARGINS InputFileReader::InputMarginsAt(int line) {
    if (!loaded_) Load();
    FileLayout::MARGINS margins =
        includer_ ? includer_->InputMarginsAt(includeLine_)
                  : FileLayout::MARGINS{std::uint32_t(std::max(1, PLICfg->GetLeftinmargin())),
                                        std::uint32_t(std::max(1, PLICfg->GetRightinmargin()))};
    for (const MarginChange& change : marginChanges_) {
        if (change.line > line) break;
        margins = change.margins;
    }
    return margins;
}

std::u16string_view InputFileReader::SpellingAt(const FileCoordinate& start, std::u16string_view word) {
    if (word.empty()) return {};
    const FileCoordinate stop(start.File(), start.Line(), start.Column() + int(word.size()));
    const std::u16string_view source = TextOf({start, stop, true, true});
    if (source.size() < word.size()) return {};
    auto upper = [](char16_t ch) { return ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch; };
    auto wordUnit = [&](char16_t ch) {
        const char16_t u = upper(ch);
        return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'#' || u == u'@' || u == u'$';
    };
    for (std::size_t k = 0; k < word.size(); ++k)
        if (upper(source[k]) != upper(word[k])) return {};
    if (source.size() > word.size() && wordUnit(word.back()) && wordUnit(source[word.size()])) return {};
    return source.substr(0, word.size());
}

// Where the input margins leave no room inside the output ones, new text
// goes between the input margins.
FileLayout::MARGINS InputFileReader::MarginsAt(int line) {
    const OutputMargins out = UsableOutputMargins(false);
    const FileLayout::MARGINS in = InputMarginsAt(line);
    const FileLayout::MARGINS fitted{std::max(std::uint32_t(out.left), in.left),
                                     std::min(std::uint32_t(out.right), in.right)};
    return fitted.right > fitted.left ? fitted : in;
}

InputReader::InputReader(TextLayout* layout) : layout_(layout) {
    const int count = FileTable->Count();
    readers_.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        FileLayout* file = layout ? (*layout)[i] : nullptr;
        if (!file && !DoDebug()) _Zv_ASSERT(kUnit, 88);
        readers_.emplace_back(i, (*FileTable)[i].GetName(), file);
    }
    // Linked once the vector holds them all; an includer is always an
    // earlier file, so the chain ends.
    for (int i = 0; i < count; ++i) {
        const FileCoordinate include = (*FileTable)[i].GetIncludeStart();
        if (!IsUndefinedPosition(include) && include.File() >= 0 && include.File() < i)
            readers_[std::size_t(i)].SetIncluder(&readers_[std::size_t(include.File())], include.Line());
    }
}

// A position in a file the run does not know (a stored tree of another
// run) has no source text to keep: the generation ends as for a source that
// cannot be read.
InputFileReader* InputReader::GetFileReader(int file) {
    if (file < 0 || file >= FileCount()) {
        const String name = u"#" + Whole(file + 1);
        ErrorTable->Error(FileCoordinate(), kOriginalTextUnreadable, name);
        throw OriginalTextUnavailable{name};
    }
    return &readers_[std::size_t(file)];
}

std::u16string InputReader::GetText(const SourceTextRange& range) {
    if (range.start.File() != range.stop.File()) {
        if (!DoDebug()) _Zv_ASSERT(kUnit, 398);
        return {};
    }
    InputFileReader* reader = GetFileReader(range.start.File());
    return reader ? reader->GetText(range) : std::u16string();
}

bool InputFileReader::HoldsCommentsOnly(const std::vector<std::pair<FileCoordinate, FileCoordinate>>& besides) {
    if (!loaded_) Load();
    const auto aside = [&](int line, int column) {
        const FileCoordinate at(file_, line, column);
        return std::any_of(besides.begin(), besides.end(),
                           [&](const auto& range) { return !(at < range.first) && !(range.second < at); });
    };
    bool inComment = false;
    std::vector<int> columns;
    for (int line = 0; line < int(lines_.size()); ++line) {
        const std::u16string_view text =
            TextOf({FileCoordinate(file_, line, 0), FileCoordinate(file_, line + 1, 0), true, false}, &columns);
        const FileLayout::MARGINS margins = InputMarginsAt(line);
        for (std::size_t k = 0; k < text.size() && k < columns.size(); ++k) {
            if (columns[k] < int(margins.left) - 1 || columns[k] >= int(margins.right)) continue;
            const bool pair = k + 1 < text.size();
            if (inComment) {
                if (text[k] == u'*' && pair && text[k + 1] == u'/') inComment = false, ++k;
            } else if (text[k] == u'/' && pair && text[k + 1] == u'*') {
                inComment = true;
                ++k;
            } else if (text[k] != u' ' && text[k] != u'\t' && text[k] != u'\n' && text[k] != u'\r' &&
                       !aside(line, columns[k])) {
                return false;
            }
        }
    }
    return true;
}

bool InputReader::HoldsNoStatement(int file) {
    // Members include each other only downwards: the depth is bounded by the count.
    const auto holdsNone = [&](const auto& self, int of, int depth) -> bool {
        InputFileReader* reader = of >= 0 && of < FileCount() ? &readers_[std::size_t(of)] : nullptr;
        if (!reader || depth > FileCount()) return false;
        std::vector<std::pair<FileCoordinate, FileCoordinate>> includes;
        for (int member = 1; member < FileCount(); ++member) {
            if (MemberOrder::IncluderOf(member) != of) continue;
            if (!self(self, member, depth + 1)) return false;
            includes.emplace_back((*FileTable)[member].GetIncludeStart(), (*FileTable)[member].GetIncludeStop());
        }
        return reader->HoldsCommentsOnly(includes);
    };
    return holdsNone(holdsNone, file, 0);
}
