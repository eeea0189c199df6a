#pragma once
// InputReader: the text of the program's source files as they were parsed,
// for the layout-keeping writers. One InputFileReader per entry of the file
// table; each reads its file on first use, decoded as the parser decoded it
// (baselib/TextDecode.h), and counts lines and columns as the lexer does
// (from 0; a tab advances to the next multiple of Tabsize, a double-byte
// character counts one column). Each reader also keeps a cursor over its
// file's comment records.
//
// A source file that cannot be read any more, or a position in a file the
// file table does not hold, is reported (9275) and ends the regeneration
// with OriginalTextUnavailable, so no output is committed with copied text
// missing.
#include "VAZ/Generation/GenTree.h"
#include "VAZ/Layout/TextLayout.h"
#include "baselib/TextDecode.h"

#include <string>
#include <string_view>
#include <vector>

struct OriginalTextUnavailable {
    String name;
};

class VAZ_API InputFileReader {
public:
    InputFileReader(int file, const String& name, FileLayout* layout) : file_(file), name_(name), layout_(layout) {}

    // The text of the range (line ends as unit 10); see SourceTextRange.
    // With `columns`, the source column of every unit returned.
    std::u16string GetText(const SourceTextRange& range, std::vector<int>* columns = nullptr) {
        return std::u16string(TextOf(range, columns));
    }
    // The same text where the reader keeps it: valid while the reader lives
    // (a file's text never changes once read).
    std::u16string_view TextOf(const SourceTextRange& range, std::vector<int>* columns = nullptr);
    // The source's spelling of `word` at `start` (case aside, a name not
    // running on past it); empty where the source has another text there.
    std::u16string_view SpellingAt(const FileCoordinate& start, std::u16string_view word);
    // The margins new text of a line goes between: the configured output
    // margins, moved inside the input margins the line is read with (text
    // in front of the left one, in a carriage-control column, is not read).
    FileLayout::MARGINS MarginsAt(int line);
    // The input margins of a line: the configured ones, as the file's own
    // compiler options lines (`*PROCESS MARGINS(1,250)`) before it set them;
    // a member without such a line of its own is read with the margins of
    // its including file at its %INCLUDE. A tree restored in another process
    // than its parse's knows them only so.
    FileLayout::MARGINS InputMarginsAt(int line);
    // The file that includes this one and the line of its %INCLUDE.
    void SetIncluder(InputFileReader* includer, int line) {
        includer_ = includer;
        includeLine_ = line;
    }
    // Where the next character would be read (the end of the last read).
    FileCoordinate GetPosition() const { return position_; }
    int File() const { return file_; }
    const String& Name() const { return name_; }
    // The last line of a text that does not end with a line end; -1 when it does.
    int UnendedLastLine() {
        if (!loaded_) Load();
        return text_.empty() || text_.back() == u'\n' ? -1 : int(lines_.size()) - 1;
    }

    // Whether the file holds no statement: inside its margins nothing but
    // comments and blanks (a member of comments only), the text from the
    // start to the stop of each of `besides` (its %INCLUDE statements) aside.
    bool HoldsCommentsOnly(const std::vector<std::pair<FileCoordinate, FileCoordinate>>& besides = {});

    // How the file was read: its code page and whether a UTF-8 byte order
    // mark led it (UTF-8 without one until the file is read).
    SourceEncoding Encoding() const { return encoding_; }
    bool HadByteOrderMark() const { return byteOrderMark_; }

    int CommentCount() const { return layout_ ? layout_->CommentsCount() : 0; }
    FileLayout::COMMENT* CommentAt(int i) const {
        return layout_ && i >= 0 && i < CommentCount() ? layout_->GetComment(i) : nullptr;
    }
    FileLayout::COMMENT* CurrentComment() const { return CommentAt(commentCursor_); }
    int CommentCursor() const { return commentCursor_; }
    void SetCommentCursor(int i) { commentCursor_ = i; }
    void NextComment() { ++commentCursor_; }

private:
    void Load();
    // The index of the first unit at or after `at`, with its line, column
    // and the byte width of its line so far.
    std::size_t Seek(const FileCoordinate& at, int& line, int& column, int& margin) const;
    // How many units of a plain `line`, from `column`, lie at or before `stop`
    // (its line end included when `stop` is past it).
    std::size_t PlainRun(int line, int column, const FileCoordinate& stop) const;
    // The units of a line, its line end left out.
    std::size_t LineLength(int line) const {
        const std::size_t next = std::size_t(line) + 1;
        return (next < lines_.size() ? lines_[next] - 1 : text_.size()) - lines_[std::size_t(line)];
    }
    // Past one unit, as the lexer counts: a line end starts the next line.
    void Step(char16_t ch, int& line, int& column, int& margin) const;

    int file_;
    String name_;
    FileLayout* layout_;
    bool loaded_ = false;
    SourceEncoding encoding_ = SourceEncoding::Utf8;
    bool byteOrderMark_ = false;
    std::u16string text_;           // line ends normalised to one unit 10
    std::vector<std::size_t> lines_;  // the first unit of every line
    // Per line: no tab, no double-byte character and short enough for a
    // packed column, so a unit's column is its offset in the line.
    std::vector<bool> plain_;
    int tabSize_ = 1;
    // The margins set by an options line, in force from the line after it.
    struct MarginChange {
        int line;
        FileLayout::MARGINS margins;
    };
    std::vector<MarginChange> marginChanges_;
    InputFileReader* includer_ = nullptr;
    int includeLine_ = 0;
    FileCoordinate position_;
    int commentCursor_ = 0;
};

class VAZ_API InputReader {
public:
    explicit InputReader(TextLayout* layout);
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    int FileCount() const { return int(readers_.size()); }
    // The reader of a file number of the file table; null (a failed check)
    // for a number outside it.
    InputFileReader* GetFileReader(int file);
    // The text of a range whose two ends lie in one file.
    std::u16string GetText(const SourceTextRange& range);
    TextLayout* Layout() const { return layout_; }
    // Whether a file gives a writer no statement: comments and blanks only,
    // but for the %INCLUDE statements of members that give none either
    // (a member of comments that includes another).
    bool HoldsNoStatement(int file);

private:
    TextLayout* layout_;
    std::vector<InputFileReader> readers_;
};
