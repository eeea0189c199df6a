#include "VAZ/Generation/SmartOutText.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/MemberOrder.h"
#include "VAZ/Generation/OutputMargins.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

constexpr const char* kUnit = "VAZ\\Generation\\SmartOutText";
constexpr int kUndefinedFile = (1 << 18) - 1;
constexpr int kTabStop = 8;

void CheckFailed(const char* unit, int line) {
    if (!DoDebug()) _Zv_ASSERT(unit, line);
}

bool IsLayoutBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n'; }

bool IsComment(std::u16string_view text) {
    return text.size() > 3 && text.substr(0, 2) == u"/*" && text.substr(text.size() - 2) == u"*/";
}

// The project folder without a trailing separator ("" for the working folder).
std::string ProjectFolder() {
    std::string folder = cfg->GetProjectPath().ToConstChar();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

SmartOutText::SmartOutText(const String& fileName, FCComparator* comparator, InputReader* reader,
                           bool noComponentList)
    : SmartOut(comparator, KeepLayout), fileName_(fileName), noComponentList_(noComponentList),
      margins_{std::uint32_t(UsableOutputMargins(false).left), std::uint32_t(UsableOutputMargins(false).right)},
      previousMargins_(margins_), reader_(reader), currentReader_(reader ? reader->GetFileReader(0) : nullptr),
      copyComments_(!PLICfg->GetPreserveLegacyMacro()) {
    // The multi-file writer gives each member a writer of its own.
    membersInPlace_ = !noComponentList && copyComments_;
    lastRange_.start = lastRange_.stop = FileCoordinate(0, -1, -1);
    indents_.push_back(IndentEntry{});
}

// ------------------------------------------------------------ line output

void SmartOutText::Emit(std::u16string_view text) { pending_.append(text); }

void SmartOutText::Blanks(int count) {
    if (count > 0) pending_.append(std::size_t(count), u' ');
}

int SmartOutText::Indent() const {
    if (indents_.empty()) {
        CheckFailed("VAZ\\Generation\\GenStack", 50);
        return 0;
    }
    return indents_.back().indent;
}

InputFileReader* SmartOutText::ReaderOf(const FileCoordinate& at) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(at.File()) : nullptr;
    return file ? file : currentReader_;
}

void SmartOutText::Newline(int column) {
    if (column_ != 0) Emit(u"\n");
    ++line_;
    column_ = 0;
    wrapped_ = false;
    lastSourceLine_ = -1;
    const int margin = LeftMargin() - 1;
    Blanks(margin);
    if (column > margin) Blanks(column - margin);
    column_ = std::max(column, margin);
    if (column_ > 0) lastChar_ = u' ';
}

void SmartOutText::UnsafeNewline() {
    Emit(u"\n");
    ++line_;
    column_ = 0;
    wrapped_ = false;
}

void SmartOutText::SkipSpacesTill(int column) {
    if (column <= column_) return;
    Blanks(column - column_);
    column_ = column;
    lastChar_ = u' ';
}

int SmartOutText::InputRight(int line) const {
    return currentReader_ ? int(currentReader_->InputMarginsAt(line).right) : PLICfg->GetRightinmargin();
}

void SmartOutText::OutSpace(char16_t first) {
    if (NeedBlank(first, lastChar_) != NoBlank) Output(-1, u" ", false);
}

// Text in front of the left input margin (the carriage-control character of
// a listing, `1PICK: PROC`) goes with the first text of its source line,
// also when that text is written anew: blanks would lose it.
void SmartOutText::OutLeftMarginArea(const FileCoordinate& at) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(at.File()) : nullptr;
    const int area = file ? std::min(at.Column(), int(file->InputMarginsAt(at.Line()).left) - 1) : 0;
    if (area <= 0 || !file || column_ > area || std::size_t(column_) > pending_.size()) return;
    // Only where the output line holds blanks so far.
    const std::size_t lineStart = pending_.size() - std::size_t(column_);
    if (lineStart > 0 && pending_[lineStart - 1] != u'\n') return;
    if (pending_.find_first_not_of(u' ', lineStart) != std::u16string::npos) return;
    const std::u16string before = file->GetText({FileCoordinate(at.File(), at.Line(), 0), at, true, false});
    if (before.size() != std::size_t(at.Column()) || before.find_first_not_of(u' ', std::size_t(area)) != std::u16string::npos ||
        before.find_first_of(u"\t\n") != std::u16string::npos)
        return;
    const std::u16string_view margin = std::u16string_view(before).substr(0, std::size_t(area));
    if (margin.find_first_not_of(u' ') == std::u16string_view::npos) return;
    pending_.resize(lineStart);
    column_ = 0;
    OutRaw(margin);
}

void SmartOutText::SetLikePosition(const FileCoordinate& at, bool force) {
    lastSourceLine_ = at.Line();
    // Equal where the line's blanks reach its left input margin (new text
    // keeps inside it): the carriage control in front still comes along.
    if (column_ <= at.Column()) {
        if (!wrapped_ || PLICfg->GetPreserveLegacyMacro()) {
            OutLeftMarginArea(at);
            SkipSpacesTill(at.Column());
        }
    } else if (column_ > at.Column()) {
        if (force || (at.Line() > line_ && PLICfg->GetPreserveLegacyText())) Newline(at.Column());
    }
}

// Text placed at a source position that new text before it (a longer name)
// has already reached or passed follows that text directly. Where the source
// kept the two apart (blanks, or a line break in front of it), one blank
// does: `DCL TAXR ENTRY` renamed stays `DCL TAXR_DCE ENTRY`.
void SmartOutText::KeepSeparation(const FileCoordinate& at) {
    if (column_ == 0 || IsLayoutBlank(lastChar_) || !SourceSeparatedBefore(at)) return;
    SkipSpacesTill(column_ + 1);
}

bool SmartOutText::SourceSeparatedBefore(const FileCoordinate& at) {
    InputFileReader* file = ReaderOf(at);
    if (!file || at.Column() <= 0) return true;
    const std::u16string_view before = file->TextOf({FileCoordinate(at.File(), at.Line(), 0), at, true, false});
    return before.empty() || IsLayoutBlank(before.back());
}

void SmartOutText::SetCurrMargins(const FileLayout::MARGINS& margins) {
    previousMargins_ = margins_;
    margins_ = margins;
}

void SmartOutText::UseMarginsOfHomeLine(int line) {
    if (InputFileReader* home = reader_ && line >= 0 ? reader_->GetFileReader(homeFile_) : nullptr)
        SetCurrMargins(home->MarginsAt(line));
}

void SmartOutText::Output(int line, std::u16string_view text, bool raw) {
    if (text.empty()) return;
    // Source text keeps its source columns (whatever the input margin): read
    // again with the same settings, the output gives the same program and
    // the same text. New text starts inside the output margins.
    if (raw) return OutRaw(text);
    // Compiler options lines stay first, in column 1, also when new text (a
    // comment the rules add to the program) comes before the source's text.
    if (leadingLinesPending_ && CopyLeadingProcessLines()) UnsafeNewline();
    if (column_ < LeftMargin() - 1) {
        Blanks(LeftMargin() - 1 - column_);
        column_ = LeftMargin() - 1;
    }
    // Tabs of new text advance to the next multiple of 8 from the text's start.
    expanded_.clear();
    for (char16_t ch : text) {
        if (ch == u'\t')
            expanded_.append(std::size_t(kTabStop - int(expanded_.size()) % kTabStop), u' ');
        else
            expanded_.push_back(ch);
    }
    for (char16_t ch : expanded_)
        if (ch != u' ') newSinceCopy_.push_back(ch);
    OutNewText(line, expanded_);
}

// Copied text keeps its tabs; the column follows them as the lexer counted.
void SmartOutText::OutRaw(std::u16string_view text) {
    const int tab = std::max(1, PLICfg->GetTabsize());
    Emit(text);
    for (char16_t ch : text) column_ = ch == u'\t' ? column_ + tab - column_ % tab : column_ + 1;
    lastChar_ = text.back();
}

// New text: carried to a new line at the indent when it does not fit, cut
// at the margins when it is wider than a line.
void SmartOutText::OutNewText(int line, std::u16string_view text) {
    const int n = int(text.size());
    const int right = RightMargin();
    const int left = LeftMargin();
    const std::u16string margin(std::size_t(std::max(left - 1, 0)), u' ');
    if (column_ > right - 1) {
        OutTextAfterRMargin(line);
        Newline(Indent());
        wrapped_ = true;
    }
    if (column_ + n > right) {
        if (n < right - left + 1) {
            if (n < right - Indent() + 1) {
                Newline(Indent());
                Emit(text);
                column_ += n;
            } else {
                Emit(u"\n");
                Emit(margin);
                Emit(text);
                ++line_;
                column_ = left + n - 1;
            }
        } else {
            const int width = right - left + 1;
            std::size_t at = std::size_t(std::max(right - column_, 0));
            Emit(text.substr(0, at));
            Emit(u"\n");
            ++line_;
            while (int(text.size() - at) > width) {
                Emit(margin);
                Emit(text.substr(at, std::size_t(width)));
                Emit(u"\n");
                ++line_;
                at += std::size_t(width);
            }
            Emit(margin);
            Emit(text.substr(at));
            column_ = left + int(text.size() - at) - 1;
        }
    } else {
        Emit(text);
        column_ += n;
    }
    lastChar_ = text.back();
}

void SmartOutText::WrapPushedCopy(int source, std::u16string_view line, const int* columns) {
    if (line.empty() || column_ <= columns[0]) return;
    const int shift = column_ - columns[0];
    const int area = InputRight(source);
    int end = 0;  // the 1-based source column after the last character of text
    for (std::size_t k = 0; k < line.size(); ++k)
        if (!IsLayoutBlank(line[k]) && columns[k] < area) end = columns[k] + 1;
    if (end == 0 || end + shift <= RightMargin()) return;
    while (!pending_.empty() && pending_.back() == u' ' && column_ > 0) {
        pending_.pop_back();
        --column_;
    }
    Newline(Indent());
    wrapped_ = true;
}

void SmartOutText::OutSourceBuf(int line, std::u16string_view text, bool raw, const int* columns) {
    std::size_t from = 0;
    if (raw && columns) WrapPushedCopy(line, text.substr(0, std::min(text.find(u'\n'), text.size())), columns);
    for (std::size_t end = text.find(u'\n'); end != std::u16string_view::npos; end = text.find(u'\n', from)) {
        Output(line, text.substr(from, end - from), raw);
        lastChar_ = u'\n';
        ++line;
        if (currentReader_) SetCurrMargins(currentReader_->MarginsAt(line));
        UnsafeNewline();
        from = end + 1;
    }
    Output(line, text.substr(from), raw);
}

// How a source line takes part in a listing control statement.
enum class ListingLine { None, Whole, Open };

// A compiler options line (`*PROCESS` or `%PROCESS` from column 1): no
// node holds it either, and it ends with its line.
static bool IsProcessLine(std::u16string_view line) {
    constexpr std::u16string_view kWord = u"PROCESS";
    if (line.size() <= kWord.size() || (line[0] != u'*' && line[0] != u'%')) return false;
    auto upper = [](char16_t ch) { return ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch; };
    for (std::size_t k = 0; k < kWord.size(); ++k)
        if (upper(line[k + 1]) != kWord[k]) return false;
    const std::u16string_view rest = line.substr(kWord.size() + 1);
    return rest.empty() || rest[0] == u' ' || rest[0] == u'\t' || rest[0] == u';' || rest[0] == u'(';
}

// A line that starts a listing control statement (or holds the null
// statement `%;`): its ";" on it (Whole) or on a following line (Open).
static ListingLine ListingStart(std::u16string_view line) {
    if (IsProcessLine(line)) return ListingLine::Whole;
    const std::size_t first = line.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos || line[first] != u'%') return ListingLine::None;
    std::u16string word;
    std::size_t at = line.find_first_not_of(u" \t", first + 1);
    for (; at < line.size() && line[at] < 0x80 && std::isalpha(int(line[at])); ++at)
        word.push_back(char16_t(std::toupper(int(line[at]))));
    // The null statement `%;` belongs to no node either.
    const bool null = word.empty() && at < line.size() && line[at] == u';';
    if (!null && word != u"PAGE" && word != u"SKIP" && word != u"PRINT" && word != u"NOPRINT") return ListingLine::None;
    // Nothing after the word but an optional (n) and the ";".
    const std::u16string_view rest = line.substr(at);
    if (rest.find_first_not_of(u" \t()0123456789;") != std::u16string_view::npos) return ListingLine::None;
    const std::size_t semicolon = rest.find(u';');
    if (semicolon == std::u16string_view::npos) return ListingLine::Open;
    return rest.find_first_not_of(u" \t", semicolon + 1) == std::u16string_view::npos ? ListingLine::Whole
                                                                                     : ListingLine::None;
}

// A line that goes on with an open listing statement: an optional (n), then
// its ";" (Whole) or not yet (Open).
static ListingLine ListingContinuation(std::u16string_view line) {
    if (line.find_first_not_of(u" \t()0123456789;") != std::u16string_view::npos) return ListingLine::None;
    const std::size_t semicolon = line.find(u';');
    if (semicolon == std::u16string_view::npos) return ListingLine::Open;
    return line.find(u';', semicolon + 1) == std::u16string_view::npos ? ListingLine::Whole : ListingLine::None;
}

// The part of a source line inside its right margin (`columns` gives each
// unit's column).
static std::u16string_view InsideRightMargin(std::u16string_view line, const std::vector<int>& columns, int right) {
    std::size_t inside = 0;
    while (inside < line.size() && line[inside] != u'\n' && inside < columns.size() && columns[inside] < right)
        ++inside;
    return line.substr(0, inside);
}

// How a whole source line starts a listing statement: an options line from
// column 1, or a listing statement inside the margins (a carriage-control
// character in front of the left one, a sequence area behind the right).
static ListingLine ListingStartInMargins(std::u16string_view line, const std::vector<int>& columns,
                                         const FileLayout::MARGINS& margins) {
    const std::u16string_view inside = InsideRightMargin(line, columns, int(margins.right));
    if (IsProcessLine(inside)) return ListingLine::Whole;
    std::size_t from = 0;
    while (from < inside.size() && columns[from] < int(margins.left) - 1) ++from;
    return ListingStart(inside.substr(from));
}

// A line that holds no text between its margins, only a sequence area or
// a carriage-control character: no statement stands on it, and it is
// written as it stands.
static bool HoldsOnlyMarginAreas(std::u16string_view line, const std::vector<int>& columns,
                                 const FileLayout::MARGINS& margins) {
    bool area = false;
    for (std::size_t k = 0; k < line.size() && k < columns.size(); ++k) {
        if (line[k] == u' ' || line[k] == u'\t' || line[k] == u'\r' || line[k] == u'\n') continue;
        if (columns[k] >= int(margins.left) - 1 && columns[k] < int(margins.right)) return false;
        area = true;
    }
    return area;
}

// The end of a listing statement that starts at `at` on its line (its ";"
// included); `at` when none does.
static std::size_t ListingStatementEnd(std::u16string_view text, std::size_t at) {
    if (text[at] != u'%') return at;
    const std::size_t semicolon = text.find_first_of(u";\n", at);
    if (semicolon == std::u16string_view::npos || text[semicolon] != u';') return at;
    return ListingStart(text.substr(at, semicolon + 1 - at)) == ListingLine::Whole ? semicolon + 1 : at;
}

// Whether source lines first..last-1 of `file` may hold a listing statement
// (a "%" on them): only then are they looked at line by line.
static bool MayHoldListing(InputFileReader& reader, int file, int first, int last) {
    return last > first &&
           reader.TextOf({FileCoordinate(file, first, 0), FileCoordinate(file, last, 0), true, false}).find(u'%') !=
               std::u16string_view::npos;
}

void SmartOutText::NoteCopyEnd(const FileCoordinate& stop) {
    copyEnd_ = {true, stop, pending_.size(), line_, column_, lastSourceLine_, lastChar_, wrapped_};
    newSinceCopy_.clear();
}

// The generators write punctuation and some names as new text. When what was
// written since the last copy is, blanks aside, the source text between that
// copy and the next, it is replaced by that source text: an unchanged stretch
// keeps its spacing and line breaks exactly.
bool SmartOutText::CopyGap(const SourceTextRange& next) {
    if (!copyEnd_.valid || copyEnd_.stop.File() != next.start.File() || !(copyEnd_.stop < next.start)) return false;
    std::vector<int>& columns = gapColumns_;
    std::u16string_view gap = currentReader_->TextOf({copyEnd_.stop, next.start, false, true}, &columns);
    if (!gap.empty()) gap.remove_suffix(1);  // the next text's first character
    // Text outside the input margins (sequence areas) is copied, not compared.
    const FileLayout::MARGINS margins = currentReader_->InputMarginsAt(copyEnd_.stop.Line());
    const int left = int(margins.left) - 1;
    const int right = int(margins.right);
    std::size_t matched = 0;
    for (std::size_t k = 0; k < gap.size(); ++k) {
        const char16_t ch = gap[k];
        if (IsLayoutBlank(ch) || columns[k] < left || columns[k] >= right) continue;
        // Listing statements belong to no node (`%PAGE; %INCLUDE M;`): they
        // come along with the gap.
        if (const std::size_t end = ListingStatementEnd(gap, k); end != k) {
            k = end - 1;
            continue;
        }
        if (matched >= newSinceCopy_.size() || newSinceCopy_[matched] != ch) return false;
        ++matched;
    }
    if (matched != newSinceCopy_.size()) return false;
    pending_.resize(copyEnd_.written);
    line_ = copyEnd_.line;
    column_ = copyEnd_.column;
    lastSourceLine_ = copyEnd_.lastSourceLine;
    lastChar_ = copyEnd_.lastChar;
    wrapped_ = copyEnd_.wrapped;
    OutGap(copyEnd_.stop.Line(), gap, columns);
    return true;
}

// Copies a gap line by line. Its margin-area text goes to its own column, or
// one blank after the line's text when that already runs past it.
void SmartOutText::OutGap(int line, std::u16string_view gap, const std::vector<int>& columns) {
    std::size_t from = 0;
    while (true) {
        const std::size_t end = std::min(gap.find(u'\n', from), gap.size());
        const int area = InputRight(line);
        std::size_t split = from;
        while (split < end && columns[split] < area) ++split;
        if (split == end) {
            WrapPushedCopy(line, gap.substr(from, end - from), &columns[from]);
            Output(line, gap.substr(from, end - from), true);
        } else {
            std::size_t text = split;
            while (text > from && gap[text - 1] == u' ') --text;
            WrapPushedCopy(line, gap.substr(from, text - from), &columns[from]);
            Output(line, gap.substr(from, text - from), true);
            // A line filled up to the margin is followed by its area directly.
            SkipSpacesTill(column_ > columns[split] ? column_ + 1 : columns[split]);
            Output(line, gap.substr(split, end - split), true);
        }
        if (end == gap.size()) return;
        lastChar_ = u'\n';
        ++line;
        UnsafeNewline();
        from = end + 1;
    }
}

void SmartOutText::OutSourceText(const SourceTextRange& range, bool keepLines) {
    CopyLeadingProcessLines();
    FollowFilesTo(range.start);
    currentReader_ = ReaderOf(range.start);
    if (!currentReader_) return;
    SetCurrMargins(currentReader_->MarginsAt(range.start.Line()));
    std::vector<int>& columns = textColumns_;
    if (CopyGap(range)) {
        const std::u16string_view text = currentReader_->TextOf(range, &columns);
        OutSourceBuf(range.start.Line(), text, true, columns.data());
        lastRange_ = range;
        lastOutLine_ = line_;
        NoteCopyEnd(lastRange_.stop);
        return;
    }
    if (range.start.File() == lastRange_.stop.File()) {
        if (keepLines) BreakLinesBefore(range.start);
        else if (range.start.Line() > lastRange_.stop.Line()) CarryMarginArea(range.start.Line());
    } else if (!CopyListingBehindInclude(range.start) && !CopyListingBeforeInclude(range.start.File())) {
        // Into a member or back from one: the line left keeps its listing
        // statements behind the copy and its margin area. The copy goes to
        // its source column on the next line (left of the output's left
        // margin too: a file read from column 1).
        CarryMarginArea();
        currentReader_ = ReaderOf(range.start);
        if (column_ != 0) UnsafeNewline();
        lastSourceLine_ = -1;
        CopyBlankLinesBefore(range.start);
    }
    const std::u16string_view text = currentReader_->TextOf(range, &columns);
    if (text.empty()) return;
    // Copied text goes to its source column; only where the line already runs
    // past that column does the blank rule keep it apart from what precedes.
    // Keeping the macro text, pieces are joined as the source joined them,
    // except words written in another order than the source's (`BIN FIXED`
    // written `FIXED BIN`), which the source kept apart from their new
    // neighbours.
    if ((!PLICfg->GetPreserveLegacyMacro() || WrittenBefore(range.start)) && column_ > 0) OutSpace(text[0]);
    // A copy that starts an output line keeps the blanks and tabs in front
    // of it on its source line.
    if (column_ == 0)
        if (const std::u16string_view front = LineStartBefore(range.start); !front.empty()) OutRaw(front);
    SetLikePosition(range.start, keepLines);
    KeepSeparation(range.start);
    OutSourceBuf(range.start.Line(), text, keepLines, columns.data());
    lastRange_ = range;
    lastOutLine_ = line_;
    NoteCopyEnd(lastRange_.stop);
}

bool SmartOutText::WrittenBefore(const FileCoordinate& start) const {
    auto after = [&](const FileCoordinate& stop) { return stop.File() == start.File() && start < stop; };
    return after(lastRange_.stop) || (copyEnd_.valid && after(copyEnd_.stop));
}

void SmartOutText::OutTextAfterRMargin(int line) {
    if (line == -1 && lastSourceLine_ != -1) line = lastSourceLine_ + 1;
    if (line == -1 || !currentReader_) return;
    const int source = line - 1;
    const int file = currentReader_->File();
    const SourceTextRange range{FileCoordinate(file, source, InputRight(source)),
                                FileCoordinate(file, source + 1, 0), true, false};
    // A source line has one margin area: written once.
    if (file == lastArea_.File() && source == lastArea_.Line()) return;
    const std::u16string text = currentReader_->GetText(range);
    if (text.empty()) return;
    lastArea_ = range.start;
    wrapped_ = false;
    // The area stays at its source column: at the output's right margin it
    // moved right by the difference on every pass under narrower margins.
    SetLikePosition(FileCoordinate(file, source, InputRight(source)), true);
    OutSourceBuf(source, text, true);
}

// Listing control statements (%PAGE, %SKIP, %PRINT, %NOPRINT) are the
// preprocessor's: no node holds them. Source lines first..last-1 lie between
// two copies; when one of them is such a statement or holds only margin
// areas (a sequence number), each of those lines is written as it stands
// (the others blank) and the output is at line last.
bool SmartOutText::CopyListingLines(int first, int last, bool fresh) {
    if (!currentReader_ || last - first > kMaxListingGap) return false;
    const int file = currentReader_->File();
    std::vector<std::u16string> lines;
    bool listing = false;
    bool areas = false;  // a line of margin areas only
    // The lines of a statement whose ";" is not yet read: kept once it is.
    std::size_t open = 0;
    bool opened = false;
    std::vector<int>& columns = gapColumns_;
    for (int line = first; line < last; ++line) {
        std::u16string text = currentReader_->GetText(
            {FileCoordinate(file, line, 0), FileCoordinate(file, line + 1, 0), true, false}, &columns);
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
        // The sequence area is no part of the statement.
        const FileLayout::MARGINS margins = currentReader_->InputMarginsAt(line);
        ListingLine kind =
            opened ? ListingContinuation(InsideRightMargin(text, columns, int(margins.right))) : ListingLine::None;
        if (kind == ListingLine::None) {
            // An open statement that does not go on is no listing statement.
            for (std::size_t k = open; opened && k < lines.size(); ++k) lines[k].clear();
            opened = false;
            kind = ListingStartInMargins(text, columns, margins);
            open = lines.size();
        }
        const bool areaOnly = kind == ListingLine::None && HoldsOnlyMarginAreas(text, columns, margins);
        areas = areas || areaOnly;
        lines.push_back(kind == ListingLine::None && !areaOnly ? std::u16string() : std::move(text));
        if (kind == ListingLine::Open) {
            opened = true;
        } else if (kind == ListingLine::Whole) {
            listing = true;
            opened = false;
        }
    }
    for (std::size_t k = open; opened && k < lines.size(); ++k) lines[k].clear();
    if (!listing && !areas) return false;
    bool lineBegun = fresh;
    for (const std::u16string& text : lines) {
        if (!lineBegun) UnsafeNewline();
        lineBegun = false;
        if (!text.empty()) OutRaw(text);
    }
    UnsafeNewline();
    return true;
}

// Text that goes on in another file (a member written in place, or its
// includer behind it) keeps the blank lines in front of it there: those
// after the %INCLUDE it comes back from, or those a member starts with.
// Written as they stand (blanks and margin areas too) when none holds text.
void SmartOutText::CopyBlankLinesBefore(const FileCoordinate& start) {
    InputFileReader* file = ReaderOf(start);
    if (!file || IsUndefinedPosition(lastRange_.stop) || start.File() >= FileTable->Count()) return;
    int first = -1;
    // Back in an includer: the member on the way from the last copy.
    for (int member = lastRange_.stop.File(), depth = 0; member > 0 && depth < FileTable->Count(); ++depth) {
        const int includer = MemberOrder::IncluderOf(member);
        if (includer == start.File()) {
            first = (*FileTable)[member].GetIncludeStop().Line() + 1;
            break;
        }
        member = includer;
    }
    // Into a member, before any of its text was written.
    if (started_.empty()) started_.resize(std::size_t(std::max(FileTable->Count(), 1)), false);
    if (first < 0 && !started_[std::size_t(start.File())] && MemberOrder::IncluderOf(start.File()) >= 0) first = 0;
    started_[std::size_t(start.File())] = true;
    if (first < 0 || start.Line() - first > kMaxListingGap) return;
    std::vector<std::u16string_view> lines;
    for (int line = first; line < start.Line(); ++line) {
        std::u16string_view text = file->TextOf(
            {FileCoordinate(start.File(), line, 0), FileCoordinate(start.File(), line + 1, 0), true, false},
            &gapColumns_);
        if (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
        if (text.find_first_not_of(u" \t") != std::u16string_view::npos &&
            !HoldsOnlyMarginAreas(text, gapColumns_, file->InputMarginsAt(line)))
            return;
        lines.push_back(text);
    }
    for (const std::u16string_view text : lines) {
        if (!text.empty()) OutRaw(text);
        UnsafeNewline();
    }
}

// Source line breaks between the last copy and `start` (of the same file)
// that the output has not made yet, three at most (more become one).
bool SmartOutText::BreakLinesBefore(const FileCoordinate& start) {
    if (start.File() != lastRange_.stop.File() || start.Line() <= lastRange_.stop.Line()) return false;
    CarryMarginArea(start.Line());
    const int outLines = line_ - lastOutLine_;
    if (outLines < 0) CheckFailed("VAZ\\Generation\\SmartOutText-LowLevel", 582);
    const int sourceLines = start.Line() - lastRange_.stop.Line();
    if (sourceLines <= outLines) return false;
    // Still on the line of the last copy, or at the start of the next one
    // (its margin area carried over).
    const bool fresh = outLines == 1 && column_ == 0;
    if ((outLines == 0 || fresh) && CopyListingLines(lastRange_.stop.Line() + 1, start.Line(), fresh)) return true;
    int breaks = sourceLines - outLines;
    // The lines in front of a file's first copy are all written.
    if (breaks > 3 && lastRange_.stop.Line() >= 0) breaks = 1;
    // The blank lines in between keep their blanks, and their margin areas.
    for (int line = start.Line() - breaks + 1; breaks-- > 0; ++line) {
        UnsafeNewline();
        if (breaks == 0 || !currentReader_) continue;
        const std::u16string_view text = currentReader_->TextOf(
            {FileCoordinate(start.File(), line, 0), FileCoordinate(start.File(), line + 1, 0), true, false},
            &gapColumns_);
        const std::u16string_view blanks = text.substr(0, text.find(u'\n'));
        if (!blanks.empty() && (blanks.find_first_not_of(u" \t") == std::u16string_view::npos ||
                                HoldsOnlyMarginAreas(blanks, gapColumns_, currentReader_->InputMarginsAt(line))))
            OutRaw(blanks);
    }
    return true;
}

void SmartOutText::CarryMarginArea(int next) {
    if (line_ == lastOutLine_ && !IsUndefinedPosition(lastRange_.stop)) {
        currentReader_ = ReaderOf(lastRange_.stop);
        CopyListingTail();
        OutTextAfterRMargin(lastRange_.stop.Line() + 1);
    } else if (lastSourceLine_ != -1 && next > lastSourceLine_ && column_ > 0 && currentReader_ &&
               column_ <= InputRight(lastSourceLine_)) {
        // A line of new text only (a renamed END, statements written anew)
        // keeps the margin area of the source line it stands for when the
        // output leaves it.
        OutTextAfterRMargin(lastSourceLine_ + 1);
    }
}

// A listing statement behind the last copy on its line (`RETURN; %PAGE;`)
// belongs to no node: it is copied before the output leaves the line.
void SmartOutText::CopyListingTail() {
    if (!currentReader_) return;
    const FileCoordinate& stop = lastRange_.stop;
    std::vector<int>& columns = gapColumns_;
    std::u16string_view tail = currentReader_->TextOf(
        {stop, FileCoordinate(stop.File(), stop.Line() + 1, 0), !lastRange_.includeStop, false}, &columns);
    tail = InsideRightMargin(tail, columns, InputRight(stop.Line()));
    const std::size_t first = tail.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos || tail[first] != u'%' || ListingStart(tail) != ListingLine::Whole) return;
    OutRaw(tail.substr(0, tail.find_last_not_of(u" \t") + 1));
}

void SmartOutText::CopyComment(const FileLayout::COMMENT& comment, bool checkDelimiters) {
    const SourceTextRange range{comment.start, comment.stop, true, true};
    if (checkDelimiters && !IsComment(currentReader_->GetText(range))) return;
    OutSourceText(range, true);
}

// Every comment of the file that ends before `at` and is not deleted is
// copied, in source order, once.
void SmartOutText::OutSourceCommentBefore(const FileCoordinate& at) {
    if (IsUndefinedPosition(at)) return;
    if (!copyComments_) return OutCommentsBetweenWords(at);
    CopyLeadingProcessLines();
    FollowFilesTo(at);
    InputFileReader* file = ReaderOf(at);
    if (!file) return;
    currentReader_ = file;
    for (FileLayout::COMMENT* comment = file->CurrentComment(); comment && comment->stop < at;
         comment = file->CurrentComment()) {
        if (!comment->deleted) CopyComment(*comment, true);
        currentReader_ = file;
        file->NextComment();
    }
}

FileCoordinate SmartOutText::PlaceIn(int file, const FileCoordinate& at) {
    FileCoordinate place = at;
    for (int depth = 0; place.File() != file; ++depth) {
        if (MemberOrder::IncluderOf(place.File()) < 0 || depth > FileTable->Count()) return FileCoordinate::None();
        place = (*FileTable)[place.File()].GetIncludeStart();
    }
    return place;
}

void SmartOutText::CopyRemainingComments(int file) {
    InputFileReader* reader = reader_ ? reader_->GetFileReader(file) : nullptr;
    if (!reader) return;
    for (FileLayout::COMMENT* comment = reader->CurrentComment(); comment; comment = reader->CurrentComment()) {
        currentReader_ = reader;
        if (!comment->deleted) CopyComment(*comment, true);
        reader->NextComment();
    }
}

// The members of the files on the way to `at` whose %INCLUDE lies before
// it, that the output never entered and that hold comments only: their
// comments are written where they stand.
void SmartOutText::PassMembersBefore(const FileCoordinate& at) {
    if (entered_.empty()) entered_.resize(std::size_t(std::max(FileTable->Count(), 1)), false);
    if (at.File() < 0 || std::size_t(at.File()) >= entered_.size()) return;
    // From the outermost includer down to the file of `at`.
    std::vector<int> chain{at.File()};
    while (MemberOrder::IncluderOf(chain.back()) >= 0 && chain.size() <= entered_.size())
        chain.push_back(MemberOrder::IncluderOf(chain.back()));
    for (auto file = chain.rbegin(); file != chain.rend(); ++file) {
        if (!entered_[std::size_t(*file)] && MemberOrder::IncluderOf(*file) >= 0) CopyMemberOptionsLines(*file);
        entered_[std::size_t(*file)] = true;
        const FileCoordinate place = PlaceIn(*file, at);
        memberOrder_.PassBefore(*file, place, [&](int member) { PassMemberOfNoStatement(member); });
        // The comments in front of the %INCLUDE that leads on to `at`.
        if (*file != at.File()) OutSourceCommentBefore(place);
    }
}

// A member written in place that sets margins (its first lines are options
// lines, `*PROCESS MARGINS(1,100);`) is read with them: they come along in
// front of its text, each on a line of its own. (The margins an options line
// sets hold for all text read after it, the includer's behind the member
// too: in place, they hold for the same text.)
void SmartOutText::CopyMemberOptionsLines(int member) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(member) : nullptr;
    if (!file) return;
    int line = 0;
    std::u16string_view text;
    for (;; ++line) {
        std::u16string_view next =
            file->TextOf({FileCoordinate(member, line, 0), FileCoordinate(member, line + 1, 0), true, false});
        if (!next.empty() && next.back() == u'\n') next.remove_suffix(1);
        if (!IsProcessLine(next)) break;
        CarryMarginArea();
        if (column_ != 0) UnsafeNewline();
        text = next;
        OutRaw(text);
    }
    if (line == 0) return;
    // The line is left open: the member's next copy ends it.
    SkipSourceTo(FileCoordinate(member, line - 1, std::max(0, int(text.size()) - 1)));
    lastRange_.start = lastRange_.stop;
    currentReader_ = file;
}

// A member that gives the writer no statement (comments, and the %INCLUDE
// statements of such members) is written where the text passes it: its
// comments, those of its members in their places among them. A member whose
// statements a run left out stays out.
void SmartOutText::PassMemberOfNoStatement(int member) {
    if (entered_[std::size_t(member)] || !reader_ || !reader_->HoldsNoStatement(member)) return;
    entered_[std::size_t(member)] = true;
    OutSourceCommentBefore((*FileTable)[member].GetIncludeStart());
    // Its own comments in front of each inner member's %INCLUDE, then that member.
    memberOrder_.PassBefore(member, FileCoordinate(member, std::numeric_limits<int>::max() / 2, 0), [&](int inner) {
        OutSourceCommentBefore((*FileTable)[inner].GetIncludeStart());
        PassMemberOfNoStatement(inner);
    });
    CopyRemainingComments(member);
}

void SmartOutText::FollowFilesTo(const FileCoordinate& next) {
    if (!membersInPlace_ || followingFiles_ || IsUndefinedPosition(next) || next.File() >= FileTable->Count()) return;
    followingFiles_ = true;
    // The members left, innermost first, up to the one that holds `next`.
    for (int left = lastRange_.stop.File(); left != next.File() && MemberOrder::IncluderOf(left) >= 0 &&
                                            IsUndefinedPosition(PlaceIn(left, next));
         left = MemberOrder::IncluderOf(left)) {
        if (left_.empty()) left_.resize(std::size_t(std::max(FileTable->Count(), 1)), false);
        if (left_[std::size_t(left)]) continue;
        left_[std::size_t(left)] = true;
        CopyRemainingComments(left);
        if (lastRange_.stop.File() == left) {
            CarryMarginArea();
            CopyTrailingListingLines(left);
        }
    }
    PassMembersBefore(next);
    followingFiles_ = false;
}

// Keeping the macro text, the source's stretches are copied with their
// comments; a statement written anew (a renamed declaration) keeps the
// comments between its words: those after the last text written from the
// file and before `at`.
void SmartOutText::OutCommentsBetweenWords(const FileCoordinate& at) {
    InputFileReader* file = ReaderOf(at);
    FileCoordinate written = lastRange_.stop;
    if (copyEnd_.valid && copyEnd_.stop.File() == at.File() && (written.File() != at.File() || written < copyEnd_.stop))
        written = copyEnd_.stop;
    if (!file || written.File() != at.File() || !(written < at)) return;
    currentReader_ = file;
    for (FileLayout::COMMENT* comment = file->CurrentComment(); comment && comment->stop < at;
         comment = file->CurrentComment()) {
        const SourceTextRange range{comment->start, comment->stop, true, true};
        // In its place among the words, without the line break that a
        // longer new name before it would otherwise force.
        if (!comment->deleted && !(comment->start < written) && IsComment(file->GetText(range)))
            OutSourceText(range, false);
        currentReader_ = file;
        file->NextComment();
    }
}

// ------------------------------------------------------------ commands

static bool IsNameChar(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
           ch == u'$' || ch == u'#' || ch == u'@';
}

bool SmartOutText::PlaceToken(const lex& token, FileCoordinate& start, FileCoordinate& stop, const String& text) {
    start = token.start.ToFC();
    stop = token.stop.ToFC();
    if (IsUndefinedPosition(start) || IsUndefinedPosition(stop) || token.IsFictive()) {
        Out(text);
        return false;
    }
    if (start.File() != stop.File()) {
        CheckFailed(kUnit, 174);
        Out(text);
        return false;
    }
    return true;
}

// The comments in front of a token from the source, and the indent of the
// statement it opens; true when it opens one (its source line breaks count).
bool SmartOutText::StartToken(const lex& token, const FileCoordinate& start) {
    currentReader_ = ReaderOf(start);
    if (token.id != -1) OutSourceCommentBefore(start);
    if (pendingLevel_ == 0 || indents_.empty()) return false;
    indents_.back().indent = start.Column();
    return pendingLevel_ >= int(ConstrLevel::Line);
}

void SmartOutText::Out(lex& token) {
    FileCoordinate start, stop;
    if (!PlaceToken(token, start, stop, token.text)) return;
    if (NeedBufferizeCommand()) return SmartOut::Out(token);
    const bool keepLines = StartToken(token, start);
    if (token.id == -1)
        Out(token.text);
    else
        OutSourceText({start, stop, true, true}, keepLines);
    pendingLevel_ = 0;
}

// The source's text at `start` when it is `text` but for the case of its
// letters and is a whole word there; empty otherwise.
std::u16string_view SmartOutText::SourceSpelling(const FileCoordinate& start, std::u16string_view text) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(start.File()) : nullptr;
    return file ? file->SpellingAt(start, text) : std::u16string_view();
}

// Whether the source from `start` to `stop` (on one line) is one name: a
// text put in its place (a literal a rules run folded it into) stands for
// it alone, and the text after it may be copied from there.
bool SmartOutText::IsOneName(const FileCoordinate& start, const FileCoordinate& stop) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(start.File()) : nullptr;
    if (!file) return false;
    const std::u16string text = file->GetText({start, stop, true, true});
    return !text.empty() && !(text[0] >= u'0' && text[0] <= u'9') && std::all_of(text.begin(), text.end(), IsNameChar);
}

// The blanks and tabs in front of `at` on its source line; empty where
// other text stands there.
std::u16string_view SmartOutText::LineStartBefore(const FileCoordinate& at) {
    InputFileReader* file = ReaderOf(at);
    if (!file || at.Column() <= 0) return {};
    const std::u16string_view front =
        file->TextOf({FileCoordinate(at.File(), at.Line(), 0), at, true, false});
    return front.find_first_not_of(u" \t") == std::u16string_view::npos && front.find(u'\n') == std::u16string_view::npos
               ? front
               : std::u16string_view();
}

bool SmartOutText::SpellsAt(const FileCoordinate& at, std::u16string_view word) {
    return !SourceSpelling(at, word).empty();
}

void SmartOutText::Out(const String& text, lex& token) {
    FileCoordinate start, stop;
    if (!PlaceToken(token, start, stop, text)) return;
    if (NeedBufferizeCommand()) return SmartOut::Out(text, token);
    const bool keepLines = StartToken(token, start);
    if (keepLines && !BreakLinesBefore(start) && column_ > 0) {
        CarryMarginArea();
        Newline(0);
    }
    if (token.id == -1) {
        Out(text);
    } else if (!text.isEmpty()) {
        // A word the source spells there in another case (`on` for ON, a
        // keyword written at its statement's place) keeps the source's spelling.
        const std::u16string_view source = SourceSpelling(start, text.u16());
        const std::u16string_view written = source.empty() ? text.u16() : source;
        if (!CopyGap({start, stop, true, true}) && column_ > 0) OutSpace(written.front());
        SetLikePosition(start, keepLines);
        KeepSeparation(start);
        Output(start.Line(), written, false);
        // A keyword placed at a token of its own length stands where the token
        // stood: the text after it may be copied from there. (A keyword at a
        // node's place spans the whole node and is such an anchor only where
        // the source spells it there.)
        if (stop.Line() == start.Line() && (stop.Column() - start.Column() + 1 == text.len() || IsOneName(start, stop)))
            NoteCopyEnd(stop);
        else if (!source.empty())
            NoteCopyEnd(FileCoordinate(start.File(), start.Line(), start.Column() + int(source.size()) - 1));
    }
    pendingLevel_ = 0;
}

void SmartOutText::Out(const String& text) {
    if (text.isEmpty()) return;
    if (NeedBufferizeCommand()) return SmartOut::Out(text);
    if (pendingLevel_ != 0) {
        if (pendingLevel_ >= int(ConstrLevel::Line)) {
            CarryMarginArea();
            Newline(Indent());
        }
        pendingLevel_ = 0;
    }
    const std::u16string_view written = text.u16();
    OutSpace(written.front());
    Output(-1, written, false);
}

void SmartOutText::Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) {
    if (start.File() == homeFile_) {
        // A construct written anew (a new %INCLUDE) before anything of its
        // line is copied stands inside that line's margins too.
        UseMarginsOfHomeLine(start.Line());
        OutSourceCommentBefore(start);
    } else if (start.File() != kUndefinedFile && start.File() < FileTable->Count()) {
        // A construct of an include file: the comments before its %INCLUDE
        // (the file table keeps that statement's zero-based start).
        const FileCoordinate include = (*FileTable)[start.File()].GetIncludeStart();
        if (!IsUndefinedPosition(include)) OutSourceCommentBefore(include);
    }
    if (NeedBufferizeCommand()) return SmartOut::Begin(level, start, stop);
    const int top = Indent();
    const int indent = top + (pendingLevel_ == 0 ? 2 : 0);
    switch (level) {
    case ConstrLevel::Phrase: indents_.push_back({top, level, false}); break;
    case ConstrLevel::Line:
    case ConstrLevel::Paragraph: indents_.push_back({indent, level, false}); break;
    }
    pendingLevel_ = std::max(pendingLevel_, int(level));
}

void SmartOutText::End() {
    if (NeedBufferizeCommand()) return SmartOut::End();
    if (indents_.empty()) return CheckFailed("VAZ\\Generation\\GenStack", 68);
    indents_.pop_back();
}

void SmartOutText::Back() {
    if (NeedBufferizeCommand()) return;
    if (indents_.size() >= 2) {
        IndentEntry top = indents_.back();
        indents_.pop_back();
        top.indent = indents_.back().indent;
        top.flag = false;
        indents_.push_back(top);
    } else if (!indents_.empty()) {
        indents_.back().flag = false;
    }
    pendingLevel_ = int(ConstrLevel::Paragraph);
}

void SmartOutText::Drop() {
    Begin(ConstrLevel::Paragraph, FileCoordinate(), FileCoordinate());
    Newline(0);
}

void SmartOutText::ForceNewLine() { Newline(0); }

void SmartOutText::SetCurrentOffset(int column) {
    if (column > 2 && !indents_.empty()) indents_.back().indent = column - 2;
}

void SmartOutText::OutString(const String& text) {
    const std::u16string_view all = text.u16();
    std::size_t from = 0;
    for (std::size_t end = all.find(u'\n'); end != std::u16string_view::npos; end = all.find(u'\n', from)) {
        Output(-1, all.substr(from, end - from), false);
        // The next line gets its margin with its text: a text that ends
        // its last line leaves no blank line behind.
        UnsafeNewline();
        lastSourceLine_ = -1;
        from = end + 1;
    }
    Output(-1, all.substr(from), false);
}

// Parentheses and quotes that close in the text what they open, comments
// aside, and no preprocessor statement (`L: %IF ... %THEN %DO; X = 1;`: the
// label's statement spans the %-text, which this writer does not keep).
static bool Balanced(std::u16string_view text) {
    int depth = 0;
    char16_t quote = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char16_t ch = text[k];
        if (quote != 0) {
            if (ch == quote) quote = 0;
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'/' && k + 1 < text.size() && text[k + 1] == u'*') {
            const std::size_t close = text.find(u"*/", k + 2);
            if (close == std::u16string_view::npos) return false;
            k = close + 1;
        } else if (ch == u'(') {
            ++depth;
        } else if ((ch == u')' && --depth < 0) || ch == u'%') {
            return false;
        }
    }
    return depth == 0 && quote == 0;
}

// An untouched statement is copied whole, with its comments, line breaks
// and margin areas; text already written (a statement the analysis split
// into several) is not written twice. In an unordered section the statement
// is generated and sorted like any other.
bool SmartOutText::CopySource(const FileCoordinate& start, const FileCoordinate& stop) {
    if (NeedBufferizeCommand()) return false;
    InputFileReader* file = reader_ ? reader_->GetFileReader(start.File()) : nullptr;
    if (!file) return false;
    if (start.File() == lastRange_.stop.File() && !(lastRange_.stop < start)) return !(lastRange_.stop < stop);
    // A statement's extent ends at its ";"; where it does not, the
    // generators write it.
    const std::u16string text = file->GetText({start, stop, true, true});
    if (text.empty() || text.back() != u';' || !Balanced(text)) return false;
    CopyStatement(*file, start, stop);
    return true;
}

// Where the include statement whose member name starts at column `at` of
// `line` begins: `EXEC SQL INCLUDE` and `++INCLUDE` are recorded from the
// name on; -1 when the words in front are none of those.
static int IncludeWordsStart(std::u16string_view line, int at) {
    std::u16string words;
    for (const char16_t ch : line.substr(0, std::size_t(at)))
        if (ch != u' ' && ch != u'\t') words.push_back(ToUpper(ch));
    if (words != u"EXECSQLINCLUDE" && words != u"++INCLUDE") return -1;
    return int(line.find_first_not_of(u" \t"));
}

// An include statement kept (`%INCLUDE`, `EXEC SQL INCLUDE`, `++INCLUDE`)
// goes out as the source wrote it.
bool SmartOutText::CopyIncludeStatement(const FileCoordinate& start, const FileCoordinate& stop,
                                        const std::vector<MemberName>& members) {
    if (NeedBufferizeCommand()) return false;
    InputFileReader* file = reader_ ? reader_->GetFileReader(start.File()) : nullptr;
    if (!file || WrittenBefore(start)) return false;
    FileCoordinate from = start;
    if (!file->GetText({start, stop, true, true}).starts_with(u'%')) {
        const FileCoordinate lineStart(start.File(), start.Line(), 0);
        const int words = IncludeWordsStart(file->GetText({lineStart, start, true, false}), start.Column());
        if (words < 0) return false;
        from = FileCoordinate(start.File(), start.Line(), words);
    }
    const bool renamed = std::any_of(members.begin(), members.end(),
                                     [](const MemberName& m) { return m.written.u16() != m.output.u16(); });
    if (renamed) CopyRenamingMembers(*file, from, stop, members);
    else CopyStatement(*file, from, stop);
    return true;
}

namespace {

// Where the member names of an include statement's text start: behind its
// word INCLUDE.
std::size_t MemberListStart(std::u16string_view text) {
    for (std::size_t at = 0; at + 7 <= text.size(); ++at) {
        std::u16string word;
        for (std::size_t k = at; k < at + 7; ++k) word.push_back(ToUpper(text[k]));
        if (word == u"INCLUDE") return at + 7;
    }
    return text.size();
}

// The next name of an include statement's text from `at`, as [first, end)
// (a quoted name with its quotes); empty at the statement's end.
std::pair<std::size_t, std::size_t> NextName(std::u16string_view text, std::size_t at) {
    while (at < text.size() && text[at] != u';') {
        if (text.substr(at).starts_with(u"/*")) {
            const std::size_t close = text.find(u"*/", at + 2);
            at = close == std::u16string_view::npos ? text.size() : close + 2;
        } else if (text[at] == u'\'' || text[at] == u'"') {
            std::size_t end = at + 1;
            while (end < text.size() && !(text[end] == text[at] && (end + 1 >= text.size() || text[end + 1] != text[at])))
                end += text[end] == text[at] ? 2 : 1;
            return {at, std::min(end + 1, text.size())};
        } else if (IsNameChar(text[at])) {
            std::size_t end = at;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            return {at, end};
        } else {
            ++at;
        }
    }
    return {at, at};
}

// Whether the name `token` (a quoted one with its quotes, doubled quotes
// inside) is the member `member`, compared in capitals as members are
// looked up.
bool NamesMember(std::u16string_view token, const String& member) {
    std::u16string name;
    if (!token.empty() && (token.front() == u'\'' || token.front() == u'"')) {
        for (std::size_t k = 1; k + 1 < token.size(); ++k) {
            name.push_back(token[k]);
            if (token[k] == token.front() && k + 2 < token.size() && token[k + 1] == token.front()) ++k;
        }
    } else {
        name = token;
    }
    const std::u16string& wanted = member.u16();
    return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char16_t a, char16_t b) {
               return ToUpper(a) == ToUpper(b);
           });
}

// The place of the member `member` in an include statement's text from
// `at`: the next name that spells it. A data set name in front of a
// parenthesised member (`SYSLIB(MA)`) and the sequence area of a line the
// list goes on from are no member; empty when the statement ends first.
std::pair<std::size_t, std::size_t> NextMemberName(std::u16string_view text, std::size_t at, const String& member) {
    for (;;) {
        const auto [first, end] = NextName(text, at);
        if (first == end) return {first, end};
        const std::size_t next = text.find_first_not_of(u" \t\r\n", end);
        const bool dataSet = next != std::u16string_view::npos && text[next] == u'(';
        if (!dataSet && NamesMember(text.substr(first, end - first), member)) return {first, end};
        at = end;
    }
}

}  // namespace

void SmartOutText::CopyRenamingMembers(InputFileReader& file, const FileCoordinate& start, const FileCoordinate& stop,
                                       const std::vector<MemberName>& members) {
    std::vector<int> columns;
    const std::u16string text(file.TextOf({start, stop, true, true}, &columns));
    // The source coordinate of the text's unit `k`.
    const auto at = [&](std::size_t k) {
        const int lines = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(k), u'\n'));
        return FileCoordinate(start.File(), start.Line() + lines, columns[k]);
    };
    currentReader_ = &file;
    OutSourceCommentBefore(start);
    if (pendingLevel_ != 0 && !indents_.empty()) indents_.back().indent = start.Column();
    // The units [from, to) as they stand, line by line: a line's text up to
    // its last word inside the right margin, so that its margin area goes to
    // its own column when the text before it grew (a longer name).
    const auto copy = [&](std::size_t from, std::size_t to, bool keepLines) {
        while (from < to) {
            const std::size_t lineEnd = text.find(u'\n', from);
            if (lineEnd == std::u16string::npos || lineEnd >= to) {
                OutSourceText({at(from), at(to - 1), true, true}, keepLines);
                return;
            }
            const int right = InputRight(at(from).Line());
            std::size_t end = from;
            for (std::size_t k = from; k < lineEnd && columns[k] < right; ++k)
                if (text[k] != u' ' && text[k] != u'\t') end = k + 1;
            if (end > from) OutSourceText({at(from), at(end - 1), true, true}, keepLines);
            from = lineEnd + 1;
            keepLines = true;
        }
    };
    std::size_t from = 0;
    std::size_t scan = MemberListStart(text);
    for (const MemberName& member : members) {
        const auto [first, end] = NextMemberName(text, scan, member.written);
        if (first == end || end >= text.size()) break;
        scan = end;
        if (member.written.u16() == member.output.u16()) continue;
        // The text up to the name keeps its layout, the new name follows it
        // directly, and the text after it follows the name.
        copy(from, first, from == 0);
        OutRaw(member.output.u16());
        from = end;
        lastRange_ = {lastRange_.start, at(end - 1), true, true};
        NoteCopyEnd(lastRange_.stop);
    }
    copy(from, text.size(), false);
    pendingLevel_ = 0;
    for (FileLayout::COMMENT* comment = file.CurrentComment(); comment && !(stop < comment->stop);
         comment = file.CurrentComment())
        file.NextComment();
}

void SmartOutText::CopyStatement(InputFileReader& file, const FileCoordinate& start, const FileCoordinate& stop) {
    currentReader_ = &file;
    OutSourceCommentBefore(start);
    if (pendingLevel_ != 0 && !indents_.empty()) indents_.back().indent = start.Column();
    OutSourceText({start, stop, true, true}, true);
    pendingLevel_ = 0;
    for (FileLayout::COMMENT* comment = file.CurrentComment(); comment && !(stop < comment->stop);
         comment = file.CurrentComment())
        file.NextComment();
}

// A part of a statement nobody touched goes out like one token from the
// source spanning it: comments inside it come along and are not copied again.
bool SmartOutText::CopySourcePart(const FileCoordinate& start, const FileCoordinate& stop) {
    if (NeedBufferizeCommand() || start.File() != stop.File() || stop < start) return false;
    InputFileReader* file = reader_ ? reader_->GetFileReader(start.File()) : nullptr;
    if (!file) return false;
    // Text already written is not written twice: the generator writes the part.
    if (start.File() == lastRange_.stop.File() && !(lastRange_.stop < start)) return false;
    // An extent that leaves out a parenthesis or quote the generator writes
    // around its text (the "(" of an iteration factor) is generated.
    if (!Balanced(file->TextOf({start, stop, true, true}))) return false;
    currentReader_ = file;
    OutSourceCommentBefore(start);
    const bool keepLines = pendingLevel_ >= int(ConstrLevel::Line) && !indents_.empty();
    if (pendingLevel_ != 0 && !indents_.empty()) indents_.back().indent = start.Column();
    OutSourceText({start, stop, true, true}, keepLines);
    pendingLevel_ = 0;
    for (FileLayout::COMMENT* comment = file->CurrentComment(); comment && !(stop < comment->stop);
         comment = file->CurrentComment())
        file->NextComment();
    return true;
}

// ------------------------------------------------------------ files

bool SmartOutText::OpenComponentList(const CSplitedSpec& spec) {
    if (noComponentList_) return true;
    // The component list's name is a setting: it stays in the output folder.
    return cmp_.OpenOutput(spec.Path().ToConstChar(), PLICfg->GetCMPFileName() + u".cmp", false, true);
}

namespace {

std::u16string_view TrimmedLine(std::u16string_view line) {
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

// A source that is a writer's output already starts with a header like
// `header`: its first line names the file it was written to, the others are
// the same. That header comes along with the source's comments, and no
// second one is written (regenerating an output gives it back).
bool SmartOutText::SourceHasHeader(const String& header) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    if (!file || header.isEmpty()) return false;
    std::u16string_view rest = header.u16();
    for (int line = 0; !rest.empty(); ++line) {
        const std::size_t end = std::min(rest.find(u'\n'), rest.size());
        const std::u16string text = file->GetText(
            {FileCoordinate(homeFile_, line, 0), FileCoordinate(homeFile_, line + 1, 0), true, false});
        const std::u16string_view source = TrimmedLine(text);
        const std::u16string_view wanted = TrimmedLine(rest.substr(0, end));
        const bool same = line == 0 ? source.starts_with(u"/*") && source.ends_with(u"*/") : source == wanted;
        if (!same) return false;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return true;
}

// The source's header lines are not copied: their comments are passed.
void SmartOutText::SkipSourceHeader(const String& header) {
    InputFileReader* file = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    if (!file) return;
    const int lines = int(std::count(header.u16().begin(), header.u16().end(), u'\n'));
    for (FileLayout::COMMENT* comment = file->CurrentComment(); comment && comment->stop.Line() < lines;
         comment = file->CurrentComment())
        file->NextComment();
}

// Compiler options lines and listing statements that open the home source
// stand in front of its first statement and comments: they are copied under
// the header, before the first text copied from the source (the last one
// left open, so that the source's line break after it is made by the next
// copy, which also carries its margin area over: the line is written up to
// the right input margin). The macro-keeping writer copies them with the
// file's first stretch.
bool SmartOutText::CopyLeadingProcessLines() {
    if (!leadingLinesPending_) return false;
    leadingLinesPending_ = false;
    InputFileReader* file = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    if (!file) return false;
    int line = 0;
    std::u16string_view previous;
    std::size_t inside = 0;  // its characters inside the margin
    int end = 0;             // the column of the last of them
    for (;; ++line) {
        std::u16string_view text = file->TextOf(
            {FileCoordinate(homeFile_, line, 0), FileCoordinate(homeFile_, line + 1, 0), true, false}, &textColumns_);
        if (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
        const FileLayout::MARGINS margins = file->InputMarginsAt(line);
        if (ListingStartInMargins(text, textColumns_, margins) != ListingLine::Whole) break;
        const std::u16string_view margined = InsideRightMargin(text, textColumns_, int(margins.right));
        if (line > 0) {
            OutRaw(previous);
            UnsafeNewline();
        }
        previous = text;
        inside = margined.size();
        end = inside > 0 ? textColumns_[inside - 1] : 0;
    }
    if (line == 0) return false;
    OutRaw(previous.substr(0, inside));
    SkipSourceTo(FileCoordinate(homeFile_, line - 1, end));
    // The new text that follows (a run's comment block) stands inside the
    // margins these lines set for the program.
    UseMarginsOfHomeLine(line);
    return true;
}

bool SmartOutText::Open() {
    UsableOutputMargins(true);
    if (!out_.OpenOutput(ProjectFolder(), fileName_, true)) return false;
    const CSplitedSpec spec(String(out_.PathName()), '/');
    if (!OpenComponentList(spec)) {
        out_.Discard();
        return false;
    }
    const String header = GenFileHeader(spec.NameExt());
    // The header stands inside the margins the file is read with: a
    // member's are its including file's (under `MARGINS(3,100,1)` column 2
    // is not read).
    if (!header.isEmpty()) UseMarginsOfHomeLine(0);
    // A source that is a writer's output gets this output's header in place
    // of its own, which named the file it was written to.
    if (SourceHasHeader(header)) {
        SkipSourceHeader(header);
        // The header's last line stands for the source header's: the source's
        // line breaks after it (blank lines with their blanks) are copied.
        String lines = header;
        if (!lines.isEmpty() && lines.u16().back() == u'\n') lines = String(lines.u16().substr(0, lines.len() - 1));
        OutString(lines);
        skippedHeaderLines_ = int(std::count(header.u16().begin(), header.u16().end(), u'\n'));
        SkipSourceTo(FileCoordinate(homeFile_, skippedHeaderLines_ - 1, 0));
    } else {
        OutString(header);
        // The header's lines stand for no source line: the source's first
        // lines (blank ones too) follow it as they stand.
        if (!header.isEmpty()) lastOutLine_ = line_ - 1;
        leadingLinesPending_ = copyComments_;
    }
    if (!noComponentList_) cmp_.Print("%s\n", String(u"//SOURCE:VAZ,") + spec.NameExt());
    return true;
}

bool SmartOutText::Append() {
    if (!out_.OpenOutput(ProjectFolder(), fileName_, true, true)) return false;
    appending_ = true;
    if (!OpenComponentList(CSplitedSpec(String(out_.PathName()), '/'))) {
        out_.Discard();
        return false;
    }
    Emit(u"\n");
    return true;
}

// Whether the output up to `end` ends with the last line of the home source,
// a line the source does not end.
bool SmartOutText::EndsWithUnendedSourceLine(std::size_t end) {
    InputFileReader* home = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    const int last = home ? home->UnendedLastLine() : -1;
    if (last < 0) return false;
    const std::u16string_view line =
        home->TextOf({FileCoordinate(homeFile_, last, 0), FileCoordinate(homeFile_, last + 1, 0), true, false});
    const std::u16string_view written = std::u16string_view(pending_).substr(0, end);
    if (line.empty() || !written.ends_with(line)) return false;
    return written.size() == line.size() || written[written.size() - line.size() - 1] == u'\n';
}

// The blank lines that end the home source, after the last text copied
// from it with nothing written since: they are the file's and come along
// (with the last line end). False when there are none to copy.
// A member written in place of its %INCLUDE: listing statements on the
// lines between the last copy and that %INCLUDE, and in front of it on its
// line (`%PAGE; %INCLUDE M;`), belong to no node and are written as they
// stand before the member's text (those on its line on a line of their own,
// with the line's margin area).
bool SmartOutText::CopyListingBeforeInclude(int file) {
    if (file < 0 || file >= FileTable->Count() || IsUndefinedPosition(lastRange_.stop) || line_ != lastOutLine_)
        return false;
    const FileCoordinate include = (*FileTable)[file].GetIncludeStart();
    const int last = lastRange_.stop.Line();
    if (IsUndefinedPosition(include) || include.File() != lastRange_.stop.File() || include.Line() < last) return false;
    InputFileReader* including = ReaderOf(lastRange_.stop);
    if (!including) return false;
    const bool between = MayHoldListing(*including, include.File(), last + 1, include.Line());
    const std::u16string front = ListingInFrontOfInclude(*including, include);
    if (!between && front.empty()) return false;
    InputFileReader* member = currentReader_;
    currentReader_ = including;
    const bool onLastLine = include.Line() == last;
    if (onLastLine) OutRaw(front);  // behind the last copy, before its line's margin area
    CarryMarginArea();
    const bool fresh = line_ == lastOutLine_ + 1 && column_ == 0;
    bool copied = between && (fresh || line_ == lastOutLine_) && CopyListingLines(last + 1, include.Line(), fresh);
    if (!front.empty()) {
        if (!onLastLine) OutListingLine(front, 0, include.Line());
        else if (column_ != 0) UnsafeNewline();
        copied = true;
    }
    currentReader_ = member;
    return copied;
}

// Listing statements from an %INCLUDE's line on a line of their own: from
// `column`, with the margin area of their source `line`.
void SmartOutText::OutListingLine(std::u16string_view text, int column, int line) {
    if (column_ != 0) UnsafeNewline();
    SkipSpacesTill(column);
    OutRaw(text);
    OutTextAfterRMargin(line + 1);
    if (column_ != 0) UnsafeNewline();
}

// Listing statements alone (`%PAGE; %SKIP(2);`), blanks around them.
static bool OnlyListingStatements(std::u16string_view text) {
    bool any = false;
    for (std::size_t at = text.find_first_not_of(u" \t"); at != std::u16string_view::npos; any = true) {
        const std::size_t end = ListingStatementEnd(text, at);
        if (end == at) return false;
        at = text.find_first_not_of(u" \t", end);
    }
    return any;
}

// The text in front of an %INCLUDE on its line (behind the last copy when
// that ends there) when it holds listing statements only, blanks behind
// them left out; else empty.
std::u16string SmartOutText::ListingInFrontOfInclude(InputFileReader& file, const FileCoordinate& include) {
    const bool onLastLine = include.Line() == lastRange_.stop.Line();
    return onLastLine ? ListingInFrontOf(file, lastRange_.stop, !lastRange_.includeStop, include)
                      : ListingInFrontOf(file, FileCoordinate(include.File(), include.Line(), 0), true, include);
}

// The text from `start` (itself with `startIncluded`) to an %INCLUDE on its
// line when it holds listing statements only, blanks behind them left out;
// else empty.
std::u16string SmartOutText::ListingInFrontOf(InputFileReader& file, const FileCoordinate& start, bool startIncluded,
                                              const FileCoordinate& include) {
    std::vector<int>& columns = gapColumns_;
    std::u16string_view text = file.TextOf({start, include, startIncluded, false}, &columns);
    // Up to the %INCLUDE's first column, whatever the range's end takes.
    std::size_t end = std::min(text.size(), columns.size());
    while (end > 0 && columns[end - 1] >= include.Column()) --end;
    text = text.substr(0, end);
    // The carriage-control character in front of the left margin comes along.
    const int left = int(file.InputMarginsAt(include.Line()).left) - 1;
    std::size_t from = 0;
    while (from < text.size() && columns[from] < left) ++from;
    if (!OnlyListingStatements(text.substr(from))) return {};
    return std::u16string(text.substr(0, text.find_last_not_of(u" \t") + 1));
}

// Leaving a member written in place for the file that includes it: the
// listing statements behind its %INCLUDE on that line (`%INCLUDE M;
// %SKIP(2);`) go on a line of their own at their columns, with the line's
// margin area, and those on the lines up to `next` as they stand.
bool SmartOutText::CopyListingBehindInclude(const FileCoordinate& next) {
    const int member = lastRange_.stop.File();
    if (IsUndefinedPosition(lastRange_.stop) || member <= 0 || member >= FileTable->Count() ||
        member == next.File())
        return false;
    const FileCoordinate stop = (*FileTable)[member].GetIncludeStop();
    // The text goes on in the including file, or in a member it includes
    // further down (`%INCLUDE MA; %SKIP; %INCLUDE MB;`): from that %INCLUDE.
    const FileCoordinate resume = IsUndefinedPosition(stop) ? stop : PlaceIn(stop.File(), next);
    InputFileReader* including = reader_ ? reader_->GetFileReader(stop.File()) : nullptr;
    if (IsUndefinedPosition(resume) || resume.Line() <= stop.Line() || !including) return false;
    std::vector<int>& columns = gapColumns_;
    const std::u16string_view line =
        including->TextOf({stop, FileCoordinate(stop.File(), stop.Line() + 1, 0), false, false}, &columns);
    const std::u16string_view tail = InsideRightMargin(line, columns, int(including->InputMarginsAt(stop.Line()).right));
    const bool behind = OnlyListingStatements(tail);
    // Taken now: carrying the margin area below reads into `columns` again.
    const std::size_t first = tail.find_first_not_of(u" \t");
    const int column = behind ? columns[first] : 0;
    const bool below = MayHoldListing(*including, stop.File(), stop.Line() + 1, resume.Line());
    const std::u16string behindText = behind ? std::u16string(tail.substr(first, tail.find_last_not_of(u" \t") + 1 - first)) : std::u16string();
    // Going on in a neighbouring member: the listing statements in front of
    // its %INCLUDE on its own line (`%INCLUDE MA;` / `%PAGE; %INCLUDE MB;`).
    const std::u16string front =
        next.File() != stop.File() ? ListingInFrontOf(*including, FileCoordinate(stop.File(), resume.Line(), 0), true, resume)
                                   : std::u16string();
    if (!behind && !below && front.empty()) return false;
    InputFileReader* entered = currentReader_;
    CarryMarginArea();
    if (column_ != 0) UnsafeNewline();
    currentReader_ = including;
    if (behind) OutListingLine(behindText, column, stop.Line());
    if (below) CopyListingLines(stop.Line() + 1, resume.Line(), true);
    if (!front.empty()) OutListingLine(front, 0, resume.Line());
    currentReader_ = entered;
    return true;
}

// Listing statements after the last statement of a file (`%PAGE;` ending
// it; the home file, or a member written in place that the text leaves)
// belong to no node: the lines after the last copy are written as they stand
// (the others blank) when they hold one, or margin areas only.
bool SmartOutText::CopyTrailingListingLines(int file) {
    InputFileReader* home = reader_ ? reader_->GetFileReader(file) : nullptr;
    // Still on the line of the last copy, or at the start of the next one
    // (its margin area carried over).
    const bool fresh = line_ == lastOutLine_ + 1 && column_ == 0;
    if (!home || lastRange_.stop.File() != file || IsUndefinedPosition(lastRange_.stop) ||
        (line_ != lastOutLine_ && !fresh))
        return false;
    const int first = lastRange_.stop.Line() + 1;
    const std::u16string_view rest =
        home->TextOf({FileCoordinate(file, first, 0), FileCoordinate(file, std::numeric_limits<int>::max() / 2, 0),
                      true, true});
    const std::size_t lastText = rest.find_last_not_of(u" \t\n");
    if (lastText == std::u16string_view::npos) return false;
    const int last = first + int(std::count(rest.begin(), rest.begin() + std::ptrdiff_t(lastText), u'\n'));
    currentReader_ = home;
    if (!CopyListingLines(first, last + 1, fresh)) return false;
    if (file == homeFile_ && home->UnendedLastLine() == last && !pending_.empty() && pending_.back() == u'\n') pending_.pop_back();
    return true;
}

// Blanks and tabs behind the last copy that end its source line are the
// file's: on the last line no later copy takes them along with its gap.
void SmartOutText::CopyBlanksEndingLastLine() {
    const FileCoordinate& stop = lastRange_.stop;
    InputFileReader* home = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    if (!home || stop.File() != homeFile_ || IsUndefinedPosition(stop) || line_ != lastOutLine_ ||
        !copyEnd_.valid || copyEnd_.written != pending_.size())
        return;
    std::vector<int>& columns = gapColumns_;
    std::u16string_view tail =
        home->TextOf({stop, FileCoordinate(homeFile_, stop.Line() + 1, 0), !lastRange_.includeStop, false}, &columns);
    if (!tail.empty() && tail.back() == u'\n') tail.remove_suffix(1);
    if (tail.empty() || tail.find_first_not_of(u" \t") != std::u16string_view::npos ||
        columns.size() < tail.size() || columns[tail.size() - 1] >= InputRight(stop.Line()))
        return;
    OutRaw(tail);
}

bool SmartOutText::CopyTrailingBlankLines() {
    InputFileReader* home = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    if (!home || lastRange_.stop.File() != homeFile_ || IsUndefinedPosition(lastRange_.stop)) return false;
    if (!copyEnd_.valid || copyEnd_.written != pending_.size() || line_ != lastOutLine_) return false;
    const std::u16string_view rest =
        home->TextOf({lastRange_.stop, FileCoordinate(homeFile_, std::numeric_limits<int>::max() / 2, 0), false, true});
    if (std::count(rest.begin(), rest.end(), u'\n') < 2 || rest.back() != u'\n' ||
        rest.find_first_not_of(u" \t\n") != std::u16string_view::npos)
        return false;
    OutRaw(rest);
    return true;
}

// An untouched program comes back byte for byte: the output is written as
// its source was read, in its single-byte code page (unless a rules run put
// in a character that code page cannot hold: then in UTF-8, which keeps it)
// and after the byte order mark the source began with.
void SmartOutText::WritePending() {
    const InputFileReader* home = reader_ ? reader_->GetFileReader(homeFile_) : nullptr;
    std::string bytes = home && home->HadByteOrderMark() && !appending_ ? "\xEF\xBB\xBF" : "";
    const std::size_t start = bytes.size();
    if (!home || home->Encoding() != SourceEncoding::Windows1252 || !EncodeWindows1252(pending_, bytes)) {
        bytes.resize(start);
        bytes += String(std::move(pending_)).ToConstChar();
    }
    pending_.clear();
    out_.Write(bytes);
}

bool SmartOutText::Close() {
    if (copyComments_ && currentReader_) {
        for (FileLayout::COMMENT* comment = currentReader_->CurrentComment(); comment;
             comment = currentReader_->CurrentComment()) {
            InputFileReader* file = currentReader_;
            if (!comment->deleted) CopyComment(*comment, false);
            currentReader_ = file;
            file->NextComment();
        }
        CarryMarginArea();
    }
    // A text file's last line is ended, unless it is the source's last line
    // and the source left that without a line end; blank lines and listing
    // statements that end the source end the output too.
    if (!CopyTrailingListingLines(homeFile_) && !CopyTrailingBlankLines()) {
        CopyBlanksEndingLastLine();
        if (!pending_.empty() && pending_.back() == u'\n' && EndsWithUnendedSourceLine(pending_.size() - 1))
            pending_.pop_back();
        else if (column_ > 0 && !EndsWithUnendedSourceLine(pending_.size()))
            Emit(u"\n");
    }
    WritePending();
    // The component list names the output: it is kept only with it.
    const bool written = out_.Close();
    if (noComponentList_) return written;
    if (!written) {
        cmp_.Discard();
        return false;
    }
    return cmp_.Close();
}
