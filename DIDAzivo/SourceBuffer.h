#pragma once
// The input under every macro lexer: a source file decoded whole into memory,
// or a text (forced macro, expansion, request text). Gives characters with
// their positions, applying the input margins, tab columns, line ends and
// *PROCESS lines to file sources.
//
// Files are decoded once (baselib/TextDecode.h); LF, CR LF and CR each end a
// line. One sentinel unit follows the decoded text so that the end of input
// reads as a last line end. Saved copies share the text (SourceText).
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/String.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The units of a file or text, held once and shared by the saved copies of
// its buffer: one byte each while every unit is below 0x100 (most files),
// else two each. Reading at the end gives the end unit, which for a file
// counts as one more unit (Size) and for a text does not.
class SourceText {
public:
    SourceText(std::string narrow, char16_t endUnit, bool endCounts);
    SourceText(std::u16string wide, char16_t endUnit, bool endCounts);

    bool IsNarrow() const { return narrow_; }
    std::size_t Size() const { return units_ + (endCounts_ ? 1 : 0); }
    char16_t operator[](std::size_t i) const {
        if (i >= units_) return endUnit_;
        return narrow_ ? char16_t(static_cast<unsigned char>(narrowUnits_[i])) : wideUnits_[i];
    }
    // The stored units from `from` on, at most `count` of them (Unit:
    // unsigned char for a narrow text, char16_t for a wide one).
    template <class Unit>
    std::span<const Unit> Units(std::size_t from, std::size_t count) const {
        from = std::min(from, units_);
        count = std::min(count, units_ - from);
        if constexpr (sizeof(Unit) == 1) return {reinterpret_cast<const Unit*>(narrowUnits_.data()) + from, count};
        else return {wideUnits_.data() + from, count};
    }
    // Units [from, from + count) as a String (count clipped to the stored units).
    String Piece(std::size_t from, std::size_t count) const;
    // Whether line `line` (from 1) is read for the first time: a buffer read
    // again over the same text (a loop's next pass, a %GOTO back) reads no
    // further source lines.
    bool FirstReadingOfLine(unsigned line) const {
        if (line <= linesRead_) return false;
        linesRead_ = line;
        return true;
    }

private:
    bool narrow_;
    bool endCounts_;
    mutable unsigned linesRead_ = 0;  // the last line read, counted once
    char16_t endUnit_;
    std::size_t units_;
    std::string narrowUnits_;
    std::u16string wideUnits_;
};

struct sourceStatistic;

struct CharRecord {
    char16_t ch = 0;
    Pos pos;
    bool lineStart = false;
    bool lineEnd = false;  // the blank that stands for a line end
};

class DIDAZIVO_API SourceBuffer {
public:
    // Lexer modes kept with the buffer (the scanner's state machine).
    enum Mode : int { Normal = 0, InString = 1, InGraphic = 2, InComment = 3, InCommentGraphic = 4, Ended = 5 };

    // A file, named relative to the project folder; read on Open.
    explicit SourceBuffer(const String& fileName);
    // A text whose characters count positions from `start`.
    SourceBuffer(String text, const Pos& start);
    // A text all of whose characters and tokens carry the fixed positions.
    SourceBuffer(String text, const Pos& fixedStart, const Pos& fixedStop);
    // A non-owning copy of the reading state (saved lexers): not open.
    SourceBuffer(const SourceBuffer& other);
    SourceBuffer& operator=(const SourceBuffer&) = delete;

    // First open: reads and registers a file (false when it cannot be read).
    bool Open();
    // Reopens at a saved coordinate (its offset is the read offset).
    void Reopen(const Coord& at);
    // Closes, keeping the read offset in the coordinate.
    void Close();
    bool IsOpen() const { return opened_; }
    bool IsFile() const { return isFile_; }
    // Copies the reading state of a saved file buffer back.
    void AssignReadingState(const SourceBuffer& saved);

    unsigned ReadPosition() const { return unsigned(read_); }
    // Inline: asked after every character read one by one.
    bool AtEnd() const {
        if (!text_) return true;
        return isFile_ ? read_ >= text_->Size() : read_ > text_->Size();
    }
    char16_t ReadRaw() {
        const SourceText& text = *text_;
        if (isFile_) {
            const char16_t ch = read_ < text.Size() ? text[read_] : u' ';
            ++read_;
            return ch;
        }
        // A text yields its terminating zero once more at its end.
        if (read_ > text.Size()) return text[text.Size()];
        return text[read_++];
    }
    void GiveBack(char16_t ch);

    // The next character of the stream, with margins, tabs and line ends applied.
    CharRecord GetChar();

    // Runs of plain characters without a record each: ASCII other than a
    // line end or a tab, which GetChar gives as they stand, one column each,
    // while reading stands inside the input margins of a file read with its
    // own positions. PlainAhead is the text from where reading stands up to
    // the right margin (empty when none of it can be plain); the caller
    // stops at its first character that is not IsPlain and takes the run
    // with TakePlain, which returns the position of the run's last character.
    // The units come in the text's own width: Unit is unsigned char when
    // NarrowText, else char16_t.
    static bool IsPlain(char16_t c) { return c < 0x80 && c != u'\n' && c != u'\r' && c != u'\t'; }
    bool NarrowText() const { return text_ && text_->IsNarrow(); }
    template <class Unit>
    std::span<const Unit> PlainAhead() const {
        // Column 1 inside the margins may start an options line: GetChar reads it.
        if (!plainRuns_ || OutsideMargins() || position_.coord.margin == 1) return {};
        // Up to the right margin; the stored units end before the sentinel,
        // as a unit that is not plain would.
        const unsigned right = unsigned(PLICfg->GetRightinmargin());
        return text_->Units<Unit>(read_, std::size_t(right - position_.coord.margin) + 1);
    }
    Pos TakePlain(std::size_t count) {
        Coord& c = position_.coord;
        read_ += count;
        c.column += unsigned(count);
        c.margin += unsigned(count);
        Pos last = position_;
        last.coord.column -= 1;
        last.coord.margin -= 1;
        return last;
    }

    // Reads the line end ("\n", "\r\n" or "\r") that PlainAhead stands on, as
    // GetChar reads it there; the position of the blank it stands for.
    Pos TakeLineEnd();
    // The first character of a line just begun, read as GetChar reads it when
    // the columns left of the margin and the first one inside it hold plain
    // units and no options line starts there (most lines): true with `r` set;
    // false, nothing read, for GetChar to read it. Inline: asked every line.
    bool TakePlainLineStart(CharRecord& r) {
        const int left = PLICfg->GetLeftinmargin();
        if (!plainRuns_ || position_.coord.margin != 1 || left < 1 || left > PLICfg->GetRightinmargin()) return false;
        return text_->IsNarrow() ? TakePlainLineStart(text_->Units<unsigned char>(read_, unsigned(left)), unsigned(left), r)
                                 : TakePlainLineStart(text_->Units<char16_t>(read_, unsigned(left)), unsigned(left), r);
    }
    // The same over the line's first stored units, `left` of them unless the
    // text ends first.
    template <class Unit>
    bool TakePlainLineStart(std::span<const Unit> columns, std::size_t left, CharRecord& r) {
        if (columns.size() < left || columns[0] == u'*' || columns[0] == u'%') return false;
        for (const Unit unit : columns)
            if (!IsPlain(unit)) return false;
        TakePlain(left - 1);  // the columns left of the margin
        r = CharRecord{char16_t(columns[left - 1]), position_, false};
        TakePlain(1);
        return true;
    }

    // The fixed start when positions are fixed, else where reading stands.
    Pos CurrentPos() const { return fixedPositions_ ? fixedStart_ : position_; }
    const Pos& Position() const { return position_; }
    void SetReadOffsetIntoCoord() { position_.coord.offset = std::int32_t(read_); }
    // True when both read the same text (a copy of this buffer, say).
    bool SharesText(const SourceBuffer& other) const { return text_ && text_ == other.text_; }
    // The text read, kept alive by its holder (compared as SharesText does).
    std::shared_ptr<const void> SharedText() const { return text_; }
    bool HasFixedPositions() const { return fixedPositions_; }
    void ApplyFixedPositions(lex& token) const;
    const String& Name() const { return name_; }
    int FileNumber() const { return position_.file; }
    // A token of this file read already, as written (names keep their case);
    // its text as it stands when the file does not show it where it stood.
    String WrittenText(const lex& token) const;

    int mode = Normal;
    bool lineBlank = true;       // nothing but blanks seen on the current line
    bool statistics = false;     // count this buffer's lines in the source statistics
    bool lineFeedAsBlank = false;  // texts: a lone line feed reads as a blank

private:
    bool MatchNewline();
    bool MatchFileNewline();
    bool MatchTextNewline();
    void NewLine(bool counted = true);
    void CountLine();  // the line just ended, read for the first time
    bool CheckProcess(bool wordOnly = false);
    void Advance(char16_t ch);
    void Register();
    // The line statistics of this buffer's file.
    sourceStatistic& Statistic();
    // Inline: asked for every token and every character read one by one.
    bool OutsideMargins() const {
        const unsigned margin = position_.coord.margin;
        return margin < unsigned(PLICfg->GetLeftinmargin()) || margin > unsigned(PLICfg->GetRightinmargin());
    }

    bool isFile_ = true;
    bool opened_ = false;
    bool fixedPositions_ = false;
    // Open on a file read with its own positions: PlainAhead may give runs.
    bool plainRuns_ = false;
    void NotePlainRuns() { plainRuns_ = opened_ && isFile_ && !fixedPositions_ && text_; }
    std::shared_ptr<const SourceText> text_;
    std::size_t read_ = 0;
    String name_;
    Pos position_;
    Pos fixedStart_;
    Pos fixedStop_;
    // Statistic() found once per file and statistics generation, not per line.
    sourceStatistic* statistic_ = nullptr;
    unsigned statisticGeneration_ = 0;
    int statisticFile_ = 0;
};

// The project folder joined with a relative name (narrow, for the file system).
std::string ProjectFile(const String& name);
// The bytes of the project file `name`: false when it does not exist; a file
// that exists but lies outside the project folder (by real path), is not a
// regular file, is larger than MaxSourceSize or cannot be read throws its
// message (ErrDescr*).
bool ReadProjectSource(const String& name, std::string& bytes);
