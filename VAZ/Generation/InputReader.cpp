#include "VAZ/Generation/InputReader.h"

#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/OutputMargins.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/TextDecode.h"

#include <algorithm>

namespace {

constexpr const char* kUnit = "VAZ\\Generation\\InputReader";
constexpr int kOriginalTextUnreadable = 9275;

// One file's decoded text with every line end (LF, CR LF, CR) as one LF.
std::u16string NormalisedLines(const String& decoded) {
    const std::u16string& text = decoded.u16();
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.push_back(u'\n');
        } else {
            lines.push_back(text[i]);
        }
    }
    return lines;
}

int TabSize() { return std::max(1, PLICfg->GetTabsize()); }

// The column after a character, as the lexer advances: a tab to the next
// multiple of the tab size, counted on the line's byte width.
void Advance(char16_t ch, int& column, int& margin) {
    if (MBCS::IsTab(ch)) {
        const int step = TabSize() - margin % TabSize();
        column += step;
        margin += step;
        return;
    }
    column += 1;
    margin += IsDoubleByte(ch) ? 2 : 1;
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
    text_ = NormalisedLines(DecodeSourceText(bytes));
    lines_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == u'\n') lines_.push_back(i + 1);
}

std::size_t InputFileReader::Seek(const FileCoordinate& at, int& line, int& column, int& margin) const {
    line = std::max(at.Line(), 0);
    column = 0;
    margin = 0;
    if (std::size_t(line) >= lines_.size()) return text_.size();
    // Characters before `at` are passed, line ends included: a column past
    // the end of its line lands on the next line's start.
    std::size_t i = lines_[std::size_t(line)];
    for (; i < text_.size() && FileCoordinate(file_, line, column) < at; ++i) {
        if (text_[i] == u'\n') {
            ++line;
            column = 0;
            margin = 0;
        } else {
            Advance(text_[i], column, margin);
        }
    }
    return i;
}

std::u16string InputFileReader::GetText(const SourceTextRange& range, std::vector<int>* columns) {
    if (!loaded_) Load();
    const FileCoordinate& start = range.start;
    const FileCoordinate& stop = range.stop;
    if (start == stop && !(range.includeStart && range.includeStop)) return {};
    int line = 0, column = 0, margin = 0;
    std::size_t from = Seek(start, line, column, margin);
    // Read through the character at stop: every character whose position is
    // not after it.
    std::size_t to = from;
    if (columns) columns->clear();
    while (to < text_.size() && !(stop < FileCoordinate(file_, line, column))) {
        if (columns) columns->push_back(column);
        const char16_t ch = text_[to++];
        if (ch == u'\n') {
            ++line;
            column = 0;
            margin = 0;
        } else {
            Advance(ch, column, margin);
        }
    }
    position_ = FileCoordinate(file_, line, column);
    if (!range.includeStart && from < to) {
        ++from;
        if (columns) columns->erase(columns->begin());
    } else if (!range.includeStop && from < to) {
        --to;
        if (columns) columns->pop_back();
    }
    return text_.substr(from, to - from);
}

FileLayout::MARGINS InputFileReader::MarginsAt(int) const {
    const OutputMargins margins = UsableOutputMargins(false);
    return {std::uint32_t(margins.left), std::uint32_t(margins.right)};
}

InputReader::InputReader(TextLayout* layout) : layout_(layout) {
    const int count = FileTable->Count();
    readers_.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        FileLayout* file = layout ? (*layout)[i] : nullptr;
        if (!file && !DoDebug()) _Zv_ASSERT(kUnit, 88);
        readers_.emplace_back(i, (*FileTable)[i].GetName(), file);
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
