#pragma once
// SmartOutText: the layout-keeping writer. Whatever a transformation did not
// touch comes out as it stood: a lexeme that still carries its source
// position and token id is copied from the source file (InputReader) at its
// source column and with its source line breaks, together with the comments
// in front of its construct and the text beyond the right margin of its line
// (the sequence area). New text (an id of -1, a changed keyword, text without
// a position) is placed at the column of the text it replaces, or wrapped
// inside the output margins.
//
// Columns and lines of positions count from 0; margins are 1-based columns.
// The output is written through a confined output file (the project folder)
// and committed when the writer is closed.
#include "VAZ/Generation/FileText.h"
#include "VAZ/Generation/GenTree.h"
#include "VAZ/Generation/InputReader.h"
#include "VAZ/Generation/MemberOrder.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"

#include <climits>
#include <string>
#include <vector>

class VAZ_API SmartOutText final : public SmartOut {
public:
    // `fileName` is relative to the project folder. With `noComponentList`
    // the writer touches no component list (the multi-file writer keeps it).
    SmartOutText(const String& fileName, FCComparator* comparator, InputReader* reader, bool noComponentList);
    SmartOutText(const SmartOutText&) = delete;
    SmartOutText& operator=(const SmartOutText&) = delete;
    ~SmartOutText() = default;

    void Out(const String& text, lex& token) override;
    void Out(const String& text) override;
    void Out(lex& token) override;
    void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) override;
    void End() override;
    void Drop() override;
    void Back() override;
    bool Open() override;
    bool Append() override;
    bool Close() override;
    void ForceNewLine() override;
    void SetCurrentOffset(int column) override;
    void OutString(const String& text) override;
    bool CopySource(const FileCoordinate& start, const FileCoordinate& stop) override;
    bool CopySourcePart(const FileCoordinate& start, const FileCoordinate& stop) override;
    bool SpellsAt(const FileCoordinate& at, std::u16string_view word) override;
    // A member an include statement names, as the source wrote it, and the
    // name the output's statement gives it.
    struct MemberName {
        String written, output;
    };
    // An include statement (`%INCLUDE`, `EXEC SQL INCLUDE`, `++INCLUDE`)
    // copied as it stands, but for the names of `members` (in the order the
    // statement names them) that are written under another name; false
    // when it was written already or is none.
    bool CopyIncludeStatement(const FileCoordinate& start, const FileCoordinate& stop,
                              const std::vector<MemberName>& members = {});

    // Copies a stretch of source text; with `keepLines` its source line
    // breaks (up to three blank lines' worth) come along.
    void OutSourceText(const SourceTextRange& range, bool keepLines);
    // Brings the output to a source position for new text: the source line
    // breaks since the last copy, then blanks up to its column. The text
    // written there stays as written (it is no gap for the next copy).
    void MoveTo(const FileCoordinate& at) {
        BreakLinesBefore(at);
        SetLikePosition(at, false);
        copyEnd_.valid = false;
    }
    // The source up to `stop` is accounted for by what was written since
    // the last copy: line breaks of the next copy count from there.
    void SkipSourceTo(const FileCoordinate& stop) {
        lastRange_.stop = stop;
        lastOutLine_ = line_;
    }
    // Ends the output line without writing the margin.
    void UnsafeNewline();

    // The source file this writer regenerates (the multi-file writer's files):
    // comments before a construct of that file come from the file itself.
    void SetHomeFile(int file) {
        homeFile_ = file;
        currentReader_ = reader_ ? reader_->GetFileReader(file) : nullptr;
        // Nothing copied yet: the first copy starts the home file as the
        // main file's starts it, not as text entering a member (a line
        // break and the output's left margin in front of it).
        lastRange_.start = lastRange_.stop = FileCoordinate(file, -1, -1);
    }

    // The lines of the source's own header that this output's header stands
    // for (a source that is a writer's output); 0 when it has none.
    int SkippedHeaderLines() const { return skippedHeaderLines_; }

    // Nothing written on the current output line yet.
    bool AtLineStart() const { return column_ == 0; }
    // The file actually written (the confined path), empty before Open.
    const std::string& FilePath() const { return out_.PathName(); }

private:
    std::u16string_view LineStartBefore(const FileCoordinate& at);
    // Whether the source from `start` to `stop` is one name.
    bool IsOneName(const FileCoordinate& start, const FileCoordinate& stop);
    void CopyStatement(InputFileReader& file, const FileCoordinate& start, const FileCoordinate& stop);
    // Copies the include statement from `start` to `stop`, the member names
    // of `members` written otherwise replaced by their output names.
    void CopyRenamingMembers(InputFileReader& file, const FileCoordinate& start, const FileCoordinate& stop,
                             const std::vector<MemberName>& members);
    void OutLeftMarginArea(const FileCoordinate& at);
    bool EndsWithUnendedSourceLine(std::size_t end);
    bool CopyTrailingBlankLines();
    void CopyBlanksEndingLastLine();
    bool CopyTrailingListingLines(int file);
    bool CopyListingBeforeInclude(int file);
    std::u16string ListingInFrontOfInclude(InputFileReader& file, const FileCoordinate& include);
    std::u16string ListingInFrontOf(InputFileReader& file, const FileCoordinate& start, bool startIncluded,
                                    const FileCoordinate& include);
    bool CopyListingBehindInclude(const FileCoordinate& next);
    // Members written in place of their %INCLUDE (the single-file writer):
    // before text at `next` is written, the members the output leaves get
    // their comments behind their last statement, the files it enters
    // their comments in front of the %INCLUDE that leads there, and the
    // members passed that hold no statement (comments only) their text.
    void FollowFilesTo(const FileCoordinate& next);
    void CopyMemberOptionsLines(int member);
    void PassMemberOfNoStatement(int member);
    void CopyBlankLinesBefore(const FileCoordinate& start);
    void CopyRemainingComments(int file);
    // Where the text at `at` stands in `file`, an includer of its file: at
    // itself, else the %INCLUDE of the member on the way; None when `file`
    // is no includer of it.
    static FileCoordinate PlaceIn(int file, const FileCoordinate& at);
    void PassMembersBefore(const FileCoordinate& at);
    void OutListingLine(std::u16string_view text, int column, int line);
    // Whether text after `start` of its file has been written already: a
    // copy from there is out of the source's order.
    bool WrittenBefore(const FileCoordinate& start) const;
    void OutCommentsBetweenWords(const FileCoordinate& at);
    // True when lines were copied (the last one left open).
    bool CopyLeadingProcessLines();
    void SkipSourceHeader(const String& header);
    bool SourceHasHeader(const String& header);
    void Emit(std::u16string_view text);
    void Blanks(int count);
    void Newline(int column);
    void SkipSpacesTill(int column);
    void OutSpace(char16_t first);
    void SetLikePosition(const FileCoordinate& at, bool force);
    // One blank between text already written and text for `at` that would
    // otherwise touch it where the source had a separator in front of `at`.
    void KeepSeparation(const FileCoordinate& at);
    bool SourceSeparatedBefore(const FileCoordinate& at);
    void SetCurrMargins(const FileLayout::MARGINS& margins);
    // New text for the home file's `line` goes inside the margins that
    // line is read with.
    void UseMarginsOfHomeLine(int line);
    void Output(int line, std::u16string_view text, bool raw);
    void OutNewText(int line, std::u16string_view text);
    void OutRaw(std::u16string_view text);
    // With `columns` (the source column of each unit of `text`), raw text
    // pushed right by new text wraps before it would pass the margin.
    void OutSourceBuf(int line, std::u16string_view text, bool raw, const int* columns = nullptr);
    // Copied text (one source line's piece, `columns` its source columns)
    // that new text before it pushed right so far that its last character
    // would stand past the right output margin starts a new line at the
    // indent instead: the next reading would cut it off there.
    void WrapPushedCopy(int source, std::u16string_view line, const int* columns);
    // The right input margin of a source line of the current file.
    int InputRight(int line) const;
    void OutTextAfterRMargin(int line);
    // The margin area of the source line the last copy ended on, while the
    // output is still on the line that copy ended; else that of the source
    // line new text on the output line was placed at, when `next` (the
    // source line the output goes on with) lies below it.
    void CarryMarginArea(int next = INT_MAX);
    void CopyListingTail();
    std::u16string_view SourceSpelling(const FileCoordinate& start, std::u16string_view text);
    // Source line breaks before `start` not yet made; false when none.
    bool BreakLinesBefore(const FileCoordinate& start);
    // Writes the listing control statements among the source lines
    // first..last-1 between two copies; false when none stands there.
    // `fresh`: the output stands at the start of the first line's place.
    bool CopyListingLines(int first, int last, bool fresh);
    static constexpr int kMaxListingGap = 64;  // longer gaps are not searched
    void OutSourceCommentBefore(const FileCoordinate& at);
    void CopyComment(const FileLayout::COMMENT& comment, bool checkDelimiters);
    // Common opening of a positioned lexeme; false when it was handled as
    // new text or recorded.
    bool StartToken(const lex& token, const FileCoordinate& start);
    bool PlaceToken(const lex& token, FileCoordinate& start, FileCoordinate& stop, const String& text);
    bool OpenComponentList(const CSplitedSpec& spec);
    int LeftMargin() const { return margins_.left < 1 ? 2 : int(margins_.left); }
    int RightMargin() const { return int(margins_.right); }
    int Indent() const;
    InputFileReader* ReaderOf(const FileCoordinate& at);

    // Where the last copy of source text ended, so that new text written
    // since can be replaced by the source stretch it reproduces.
    struct CopyEnd {
        bool valid = false;
        FileCoordinate stop;
        std::size_t written = 0;  // size of pending_
        int line = 0, column = 0, lastSourceLine = -1;
        char16_t lastChar = u' ';
        bool wrapped = false;
    };
    bool CopyGap(const SourceTextRange& next);
    void OutGap(int line, std::u16string_view gap, const std::vector<int>& columns);
    void NoteCopyEnd(const FileCoordinate& stop);

    CopyEnd copyEnd_;
    std::u16string newSinceCopy_;  // new text since the last copy, blanks left out
    char16_t lastChar_ = u' ';
    bool wrapped_ = false;
    int lastSourceLine_ = -1;
    FileCoordinate lastArea_ = FileCoordinate::None();  // the source line whose margin area was written last
    SourceTextRange lastRange_;
    int lastOutLine_ = -1;
    // Hands the output to the file in its source's encoding.
    void WritePending();
    TextFile out_;
    int line_ = 0;    // output lines begun
    int column_ = 0;  // characters on the current output line
    String fileName_;
    TextFile cmp_;
    bool noComponentList_;
    FileLayout::MARGINS margins_;
    FileLayout::MARGINS previousMargins_;
    int pendingLevel_ = int(ConstrLevel::Paragraph);
    std::vector<IndentEntry> indents_;  // top last
    InputReader* reader_;
    InputFileReader* currentReader_;
    bool copyComments_;
    int homeFile_ = 0;
    int skippedHeaderLines_ = 0;
    bool leadingLinesPending_ = false;  // leading options lines not yet looked for
    std::u16string expanded_;  // tab-expanded new text, reused
    std::u16string pending_;   // output not yet handed to the file
    bool appending_ = false;   // the output goes on after a file's present text
    // Members in place: whether this writer writes them, is following files
    // now, each file's members passed in order, and the files entered.
    bool membersInPlace_ = false;
    bool followingFiles_ = false;
    MemberOrder memberOrder_;
    std::vector<bool> entered_;
    std::vector<bool> left_;     // members written in place the text has left
    std::vector<bool> started_;  // files whose text the output entered
    // The source columns of the last gap and the last copy, reused.
    std::vector<int> gapColumns_;
    std::vector<int> textColumns_;
};
