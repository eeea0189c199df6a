#include "DIDAzivo/SourceBuffer.h"

#include "DIDAzivo/MacroProcessor.h"
#include "DIDAzivo/MacroRun.h"
#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/ErrDescr.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "VAZ/MacroTree/SourceStatistic.h"
#include "baselib/Check.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/FileTable.h"
#include "baselib/TextDecode.h"

namespace {

// Follows the decoded text of a file: reading it is the end of input, which
// ends the last line like a line end.
constexpr char16_t kEndSentinel = 0xFFFF;
constexpr char16_t kBlank = u' ';
// Read at the end of a text: its terminating zero.
constexpr char16_t kTextEnd = 0;

const Coord kFileStart(0, 1, 1, 1);

// Failed checks report at the unit's literal path and go on.
void Check(bool ok, int line) {
    if (!ok && !DoDebug()) _Zv_ASSERT("DIDAzivo\\iobasic", line);
}

bool IsProcessBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// "PROCESS MARGINS ( l , r )" with any blanks between the parts; true with
// both numbers read.
bool ParseProcessMargins(std::u16string_view text, int& left, int& right) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && IsProcessBlank(text[i])) ++i;
    };
    auto word = [&](std::u16string_view w) {
        skipBlanks();
        if (text.substr(i, w.size()) != w) return false;
        i += w.size();
        return true;
    };
    auto number = [&](int& value) {
        skipBlanks();
        std::size_t first = i;
        long v = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && v < 1000000) v = v * 10 + (text[i++] - u'0');
        value = int(v);
        return i > first;
    };
    return word(u"PROCESS") && word(u"MARGINS") && word(u"(") && number(left) && word(u",") && number(right);
}

// The first unit of a line that CheckProcess may take: "*" or "%".
bool ProcessMarkAt(const SourceText& text, std::size_t at) {
    if (at >= text.Size()) return false;
    // Asked at the start of every line: an ASCII unit is its own only form.
    const char16_t first = text[at];
    if (first < 0x80) return first == u'*' || first == u'%';
    return MBCS::SameChar(first, u'*') || MBCS::SameChar(first, u'%');
}

// After "%": the word PROCESS, then no "=" or ":" (which would make it an
// assignment to, or a label named, PROCESS).
bool IsPercentProcess(std::u16string_view line) {
    constexpr std::u16string_view kWord = u"PROCESS";
    std::size_t i = 0;
    while (i < line.size() && IsProcessBlank(line[i])) ++i;
    if (line.substr(i, kWord.size()) != kWord) return false;
    i += kWord.size();
    if (i < line.size() && MBCS::IsIdentChar(line[i])) return false;
    while (i < line.size() && IsProcessBlank(line[i])) ++i;
    return i == line.size() || (line[i] != u'=' && line[i] != u':');
}

}  // namespace

std::string ProjectFile(const String& name) {
    const String& project = cfg ? cfg->GetProjectPath() : String();
    return (project + name).ToConstChar();
}

bool ReadProjectSource(const String& name, std::string& bytes) {
    const std::size_t limit = std::size_t(cfg->GetMaxSourceSize());
    const InputResult read = ReadConfinedFile(ProjectFile(String()), ProjectFile(name), limit, bytes);
    switch (read.fault) {
    case InputFault::None: return true;
    case InputFault::Missing: return false;
    // A source that exists but may not be read ends the run with its reason.
    case InputFault::TooLarge: throw new ErrDescr(msgInputTooLarge, name, Whole(long(read.size)), Whole(long(limit)));
    case InputFault::Unreadable: throw new ErrDescr(msgInputUnreadable, name, String(read.reason));
    default: throw new ErrDescr(InputFaultMessage(read.fault), name);
    }
}

SourceText::SourceText(std::string narrow, char16_t endUnit, bool endCounts)
    : narrow_(true), endCounts_(endCounts), endUnit_(endUnit), units_(narrow.size()), narrowUnits_(std::move(narrow)) {}

SourceText::SourceText(std::u16string wide, char16_t endUnit, bool endCounts)
    : narrow_(false), endCounts_(endCounts), endUnit_(endUnit), units_(wide.size()), wideUnits_(std::move(wide)) {}

String SourceText::Piece(std::size_t from, std::size_t count) const {
    from = std::min(from, units_);
    count = std::min(count, units_ - from);
    if (!narrow_) return String(std::u16string_view(wideUnits_).substr(from, count));
    std::u16string wide(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) wide[i] = char16_t(static_cast<unsigned char>(narrowUnits_[from + i]));
    return String(std::move(wide));
}

SourceBuffer::SourceBuffer(const String& fileName) : isFile_(true), name_(fileName) {
    position_.coord = kFileStart;
}

SourceBuffer::SourceBuffer(String text, const Pos& start)
    : isFile_(false), text_(std::make_shared<const SourceText>(text.u16(), kTextEnd, false)), position_(start) {}

SourceBuffer::SourceBuffer(String text, const Pos& fixedStart, const Pos& fixedStop)
    : isFile_(false), fixedPositions_(true),
      text_(std::make_shared<const SourceText>(text.u16(), kTextEnd, false)), fixedStart_(fixedStart),
      fixedStop_(fixedStop) {
    position_.coord = kFileStart;
}

SourceBuffer::SourceBuffer(const SourceBuffer& o)
    : lineFeedAsBlank(o.lineFeedAsBlank), isFile_(o.isFile_), fixedPositions_(o.fixedPositions_), text_(o.text_),
      read_(o.read_), name_(o.name_), position_(o.position_), fixedStart_(o.fixedStart_), fixedStop_(o.fixedStop_) {}

void SourceBuffer::AssignReadingState(const SourceBuffer& saved) {
    // Texts rewind too (a %DO group in a replacement or request text).
    isFile_ = saved.isFile_;
    text_ = saved.text_;
    fixedStart_ = saved.fixedStart_;
    fixedStop_ = saved.fixedStop_;
    read_ = saved.read_;
    position_ = saved.position_;
    fixedPositions_ = saved.fixedPositions_;
    lineFeedAsBlank = saved.lineFeedAsBlank;
    opened_ = false;
    plainRuns_ = false;
}

bool SourceBuffer::Open() {
    Check(!opened_, 2);
    if (isFile_) {
        std::string bytes;
        if (!ReadProjectSource(name_, bytes)) return false;
        CompactSourceText decoded = DecodeSourceCompact(std::move(bytes));
        text_ = decoded.narrow
                    ? std::make_shared<const SourceText>(std::move(decoded.narrowUnits), kEndSentinel, true)
                    : std::make_shared<const SourceText>(std::move(decoded.wideUnits), kEndSentinel, true);
        read_ = 0;
        Register();
    }
    opened_ = true;
    NotePlainRuns();
    return true;
}

void SourceBuffer::Reopen(const Coord& at) {
    Check(!opened_, 3);
    position_.coord = at;
    if (isFile_) {
        if (!text_) throw new ErrDescr(5635, name_);
        position_.file = FileTable->FindByName(name_);
        Check(position_.file != -1, 4);
    }
    read_ = std::size_t(at.offset);
    opened_ = true;
    NotePlainRuns();
}

void SourceBuffer::Close() {
    Check(opened_, 5);
    position_.coord.offset = std::int32_t(read_);
    opened_ = false;
    plainRuns_ = false;
}

// The first file of a run is the source member given; every other file is
// an include member, whichever folder holds it (an include directory may be
// the source's own folder).
void SourceBuffer::Register() {
    const String kind = FileTable->IsEmpty() ? String(u"VAZ") : String(u"PLIINCLUDE");
    position_.file = FileTable->Register(name_, kind);
}

void SourceBuffer::GiveBack(char16_t) {
    // The text is never changed: giving back steps back over the same unit.
    Check(read_ > 0, 6);
    if (read_ > 0) --read_;
}

void SourceBuffer::ApplyFixedPositions(lex& token) const {
    token.start = fixedStart_;
    token.stop = fixedStop_;
    token.expanded = true;
}

void SourceBuffer::Advance(char16_t ch) {
    Coord& c = position_.coord;
    // Every character passes here: ASCII is answered without the character tables.
    const bool ascii = ch < 0x80;
    if (ascii ? ch == u'\t' : MBCS::IsTab(ch)) {
        const unsigned tab = unsigned(std::max(1, PLICfg->GetTabsize()));
        const unsigned step = tab - (c.margin - 1) % tab;
        c.column += step;
        c.margin += step;
        return;
    }
    c.column += 1;
    c.margin += !ascii && IsDoubleByte(ch) ? 2 : 1;
}

sourceStatistic& SourceBuffer::Statistic() {
    if (!statistic_ || statisticGeneration_ != SourceStatisticGeneration || statisticFile_ != position_.file) {
        statistic_ = &SourceStatisticOf(unsigned(position_.file - 1));
        statisticGeneration_ = SourceStatisticGeneration;
        statisticFile_ = position_.file;
    }
    return *statistic_;
}

void SourceBuffer::NewLine(bool counted) {
    Coord& c = position_.coord;
    c.line += 1;
    c.column = 1;
    c.margin = 1;
    if (!counted) return;
    // A line read again (a loop's next pass) is no further source line.
    if (!text_ || text_->FirstReadingOfLine(c.line - 1)) CountLine();
    lineBlank = true;
}

void SourceBuffer::CountLine() {
    if (cfg) cfg->AddProcessedLine();
    if (statistics && position_.file > 0) {
        sourceStatistic& stat = Statistic();
        stat.sourceLines += 1;
        if (mode == InComment) stat.commentLines += 1;
        else if (lineBlank) stat.blankLines += 1;
    }
}

// Files end their lines with LF, CR LF or CR.
bool SourceBuffer::MatchFileNewline() {
    const SourceText& text = *text_;
    if (read_ >= text.Size()) return false;
    const char16_t ch = text[read_];
    if (ch == u'\n' || ch == u'\r') {
        ++read_;
        if (ch == u'\r' && read_ < text.Size() && text[read_] == u'\n') ++read_;
        return true;
    }
    if (ch == kEndSentinel && read_ + 1 == text.Size()) {
        ++read_;
        // A file that ends with a line end has no further line to count.
        NewLine(/*counted=*/position_.coord.column > 1);
    }
    return false;
}

// Texts end their lines with the configured newline codes.
bool SourceBuffer::MatchTextNewline() {
    const std::u16string& codes = Conf().newlines;
    std::size_t matched = 0;
    for (; matched < codes.size() && codes[matched] != 0; ++matched) {
        const char16_t ch = ReadRaw();
        if (AtEnd()) {
            // The end of the text ends its last line; the end is not given back.
            NewLine();
            read_ -= std::min(read_, matched);
            return false;
        }
        if (!MBCS::SameChar(ch, codes[matched])) {
            read_ -= std::min(read_, matched + 1);
            return false;
        }
    }
    return matched > 0;
}

bool SourceBuffer::MatchNewline() { return isFile_ ? MatchFileNewline() : MatchTextNewline(); }

// A '*' in column 1 followed by a text holding PROCESS, or "%PROCESS" (its
// other spelling): the whole line is recorded and consumed; PROCESS
// MARGINS(l,r) sets the input margins. When column 1 lies inside the margins
// it holds program text, so a '*' there must be followed by the word PROCESS
// (not a product such as "*PROCESS_RATE" that continues an expression).
bool SourceBuffer::CheckProcess(bool wordOnly) {
    const SourceText& text = *text_;
    if (!ProcessMarkAt(text, read_)) return false;
    const bool percent = !MBCS::SameChar(text[read_], u'*');
    const std::size_t limit = std::size_t(std::max(1, PLICfg->GetLinelength()));
    std::size_t end = read_ + 1;
    while (end < text.Size() && end - read_ - 1 < limit && text[end] != u'\n' && text[end] != u'\r' &&
           text[end] != kEndSentinel)
        ++end;
    String line = text.Piece(read_ + 1, end - read_ - 1);
    line.Upper();
    if (percent || wordOnly ? !IsPercentProcess(line.view()) : line.IndexOf(String(u"PROCESS")) < 0) return false;

    const unsigned lineNo = position_.coord.line;
    if (MacroTreeInfo* trace = CurrentMacroTrace()) trace->AddProcess(lineNo, position_.file, line);
    int left = 0;
    int right = 0;
    if (ParseProcessMargins(line.view(), left, right))
        SetInputMargins(unsigned(left), unsigned(right), int(lineNo), position_.file);
    read_ = end;
    MatchFileNewline();
    return true;
}

String SourceBuffer::WrittenText(const lex& token) const {
    const unsigned line = token.start.Line();
    if (!isFile_ || fixedPositions_ || !text_ || token.start.file != position_.file || line != token.stop.Line() ||
        line > position_.coord.line || token.stop.Column() < token.start.Column())
        return token.text;
    const SourceText& text = *text_;
    auto lineEnd = [&](std::size_t i) { return text[i] == u'\n' || text[i] == u'\r'; };
    // Back from where reading stands (a few tokens ahead) to the start of the token's line.
    std::size_t at = std::min(read_, text.Size());
    for (unsigned current = position_.coord.line;; --current) {
        while (at > 0 && !lineEnd(at - 1)) --at;
        if (current == line) break;
        if (at == 0) return token.text;
        --at;
        if (text[at] == u'\n' && at > 0 && text[at - 1] == u'\r') --at;
    }
    // Columns are units while the line holds no tab before the token; the
    // upper-cased spelling must match, else the text stands.
    String written = text.Piece(at + token.start.Column() - 1, token.stop.Column() - token.start.Column() + 1);
    String upper = written;
    upper.Upper();
    return upper == token.text ? written : token.text;
}

Pos SourceBuffer::TakeLineEnd() {
    const Pos at = position_;
    MatchFileNewline();
    NewLine();
    return at;
}

CharRecord SourceBuffer::GetChar() {
    Check(opened_, 7);
    if (!text_) return {0, position_, false};  // never opened: nothing to read
    // An options line is read in column 1 whatever the left margin: with
    // margin 1 the loop below, which takes it outside the margins, never
    // sees it. Not inside a comment or a string that runs on to this line.
    if (position_.coord.margin == 1 && isFile_ && !fixedPositions_ && mode == Normal && !OutsideMargins() &&
        ProcessMarkAt(*text_, read_) && CheckProcess(/*wordOnly=*/true)) {
        NewLine();
        return {kBlank, position_, true, true};
    }
    if (isFile_ && !fixedPositions_ && read_ < text_->Size() && IsPlain((*text_)[read_]) && !OutsideMargins()) {
        // The common case, as the general path below would read it.
        const CharRecord r{(*text_)[read_], position_, false};
        TakePlain(1);
        return r;
    }
    if (fixedPositions_) return {ReadRaw(), fixedStart_, false};

    if (!isFile_) {
        if (MatchNewline()) {
            NewLine();
            return {kBlank, position_, true, true};
        }
        char16_t ch = ReadRaw();
        if (ch == u'\n' && lineFeedAsBlank) ch = kBlank;
        Advance(ch);
        return {ch, position_, true};
    }

    // A plain character ahead is no line end and takes one column.
    auto plainAhead = [&] { return read_ < text_->Size() && IsPlain((*text_)[read_]); };
    // A line end outside the margins gives no blank: the next character read
    // starts the new line. (A loop, so that runs of empty lines cost no stack.)
    bool lineStart = false;
    while (OutsideMargins() && !AtEnd()) {
        if (position_.coord.column == 1 && ProcessMarkAt(*text_, read_) && CheckProcess()) {
            NewLine();
            return {kBlank, position_, true, true};
        }
        if (plainAhead()) {
            TakePlain(1);
            continue;
        }
        if (MatchNewline()) {
            NewLine();
            lineStart = true;
            continue;
        }
        if (AtEnd()) break;  // the end, read by the line-end match
        Advance(ReadRaw());
    }

    if (plainAhead()) {
        const CharRecord r{(*text_)[read_], position_, lineStart};
        TakePlain(1);
        return r;
    }
    if (MatchNewline()) {
        const Pos at = position_;
        NewLine();
        return {kBlank, at, true, true};
    }
    const Pos at = position_;
    const char16_t ch = ReadRaw();
    Advance(ch);
    return {ch, at, lineStart};
}
