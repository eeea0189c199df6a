#include "VAZ/Generation/FileText.h"

#include "VAZ/Common/Lex.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/OutputMargins.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kHeaderNotice = 16331;
constexpr std::size_t kPendingLimit = 64 * 1024;

// Character classes of the blank table.
int BlankClass(char16_t c) {
    static constexpr std::u16string_view kPunctuation = u"(),;:.";
    static constexpr std::u16string_view kOperators = u"=+-*/~^|><&";
    if (c == u'(') return 4;
    if (c == u')') return 5;
    if (kPunctuation.find(c) != std::u16string_view::npos) return 3;
    if (kOperators.find(c) != std::u16string_view::npos) return 0;
    if (c >= u'0' && c <= u'9') return 1;
    if (c == u' ') return 6;
    return 2;
}

// Row: the new token's class; column: the previous token's class.
constexpr BlankType kBlankTable[7][7] = {
    {Blank, Blank, Blank, Blank, NoBlank, Blank, NoBlank},
    {Blank, WordBlank, WordBlank, Blank, NoBlank, Blank, NoBlank},
    {Blank, WordBlank, WordBlank, Blank, NoBlank, Blank, NoBlank},
    {Blank, NoBlank, NoBlank, NoBlank, NoBlank, NoBlank, NoBlank},
    {Blank, Blank, Blank, Blank, NoBlank, NoBlank, NoBlank},
    {NoBlank, NoBlank, NoBlank, NoBlank, NoBlank, NoBlank, NoBlank},
    {NoBlank, NoBlank, NoBlank, NoBlank, NoBlank, NoBlank, NoBlank},
};

bool HasShiftCode(const String& text) { return text.IndexOf(String::SO) >= 0 || text.IndexOf(String::SI) >= 0; }

// The project folder without a trailing separator ("" for the working folder).
std::string ProjectFolder() {
    std::string folder = cfg->GetProjectPath().ToConstChar();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

BlankType NeedBlank(char16_t first, char16_t last) { return kBlankTable[BlankClass(first)][BlankClass(last)]; }

String GenFileHeader(const String& name) {
    if (!PLICfg->GetGenHeader()) return String();
    return CMessageTable::GetHeader(name, u"/*", u"*/", PLICfg->GetUserSliceDescription()) + u"\n/*" +
           ErrorTable->GetMessage(kHeaderNotice) + u"*/\n";
}

FileText::FileText(const String& path) : OutText(Plain), path_(path) {}

bool FileText::Open() {
    const OutputMargins margins = UsableOutputMargins(true);
    return Open(margins.left, margins.right, "w");
}
bool FileText::Append() {
    const OutputMargins margins = UsableOutputMargins(true);
    return Open(margins.left, margins.right, "a");
}

bool FileText::Open(int left, int right, const char* mode) {
    const bool create = std::strcmp(mode, "a") != 0;
    atStart_ = true;
    const OutputMargins usable = UsableOutputMargins(false);
    if (right - left < 1 || left < 2) {
        left = usable.left;
        right = usable.right;
    }
    left_ = left;
    right_ = right;
    column_ = left;
    indents_.push_back(IndentEntry{});
    prefix_ = String(left - 1, u' ');

    // Output names come from callers and data: they stay inside the project
    // (by real path), and the file is replaced only once it is complete. A
    // missing output folder is made, as every other writer makes it.
    if (!text_.OpenOutput(ProjectFolder(), path_, true, !create)) return false;
    const CSplitedSpec spec(String(text_.PathName()), '/');

    FlushPending();
    const bool ownMargins = left != 2 || right != usable.right;
    readLeft_ = ownMargins ? left : std::max(1, PLICfg->GetLeftinmargin());
    readRight_ = ownMargins ? right : std::max(readLeft_, PLICfg->GetRightinmargin());
    if (create && ownMargins) text_.Print("* PROCESS MARGINS (%d, %d);\n", left, right);
    Write(prefix_);
    if (create) OutString(GenFileHeader(spec.NameExt()));

    // The component list's name is a setting: it stays in the output folder.
    if (!components_.OpenOutput(spec.Path().ToConstChar(), PLICfg->GetCMPFileName() + u".cmp", false, true)) {
        text_.Discard();
        return false;
    }
    if (create) components_.Print("%s\n", String(u"//SOURCE:VAZ,") + spec.NameExt());
    return true;
}

// The component list names the output: it is kept only with it.
bool FileText::Close() {
    FlushPending();
    if (!text_.Close()) {
        components_.Discard();
        return false;
    }
    return components_.Close();
}

void FileText::SetMargins(unsigned left, unsigned right) {
    left_ = int(left);
    right_ = int(right);
}

// ASCII, nearly every piece of a program, is its own UTF-8.
void FileText::Write(const String& text) {
    const std::u16string_view units = text.view();
    if (std::any_of(units.begin(), units.end(), [](char16_t unit) { return unit >= 0x80; }))
        pending_ += text.ToConstChar();
    else
        pending_.append(units.begin(), units.end());
    if (pending_.size() >= kPendingLimit) FlushPending();
}

void FileText::FlushPending() {
    text_.Write(pending_.data(), pending_.size());
    pending_.clear();
}

void FileText::OutSpace(char16_t first, char16_t last) {
    static const String blank(u" ");
    if (atStart_)
        atStart_ = false;
    else if (NeedBlank(first, lastChar_) != NoBlank)
        Output(blank, 1, false);
    lastChar_ = last;
}

void FileText::Out(const String& text, lex&) { Out(text); }

void FileText::Out(const String& text) {
    if (text.isEmpty()) return;
    StartPhraseOnALineIfItCannotFit(text);
    OutSpace(text[0], text[text.len() - 1]);
    Output(text, text.size(), false);
    breaks_ = 0;
}

void FileText::Out(lex& token) { Out(token.text); }

// A phrase whose first token does not fit on its line starts a line of its
// own, indented as a line construct is. Left as a phrase, it was indented at
// its column near the margin, so its text went to the margin, and the next
// pass, which reads it on a line of its own (THEN off its condition's
// line), wrote it as a line construct: no fixpoint.
void FileText::StartPhraseOnALineIfItCannotFit(const String& token) {
    if (freshPhrase_ == 0 || freshPhrase_ != indents_.size()) return;
    const int blank = atStart_ || NeedBlank(token[0], lastChar_) == NoBlank ? 0 : 1;
    if (column_ + blank + token.size() - 1 <= right_) return;
    indents_.pop_back();
    Newline();
    indents_.push_back({TopIndent() + 2, ConstrLevel::Line, false});
    freshPhrase_ = 0;
}

void FileText::GroupBegin(const lex& token) { Out(token.text); }

// Only a text with double-byte characters and no shift codes is copied (to
// take them): a copy per token was a third of the plain writer's work.
void FileText::Output(const String& text, int width, bool splittable) {
    if (text.HasDBCS() && !HasShiftCode(text)) {
        String balanced = text;
        balanced.RepairSOSIBalance(false);
        return OutputFitting(balanced, balanced.size(), splittable);
    }
    OutputFitting(text, width, splittable);
}

void FileText::OutputFitting(const String& text, int width, bool splittable) {
    freshPhrase_ = 0;
    if (column_ > right_) Newline();
    const int lineWidth = right_ - left_ + 1;
    if (column_ + width - 1 <= right_) {
        // No flush per piece: the file is complete once the writer is closed
        // or destroyed, and a system call per token would dominate the run.
        Write(text);
        column_ += width;
    } else if (width < lineWidth) {
        if (width < right_ - TopIndent() + 1) {
            Newline();
            Write(text);
            column_ += width;
        } else {
            Write(u"\n" + prefix_);
            Write(text);
            column_ = left_ + width;
        }
    } else if (!splittable) {
        WriteWideToken(text, width);
    } else {
        // Wider than a line: cut at the margins. A piece never splits a
        // character, so it may hold one byte more than the room left.
        String piece = text.ByteSubstr(0, right_ - column_ + 1);
        Write(piece + u"\n");
        String rest = text.ByteSubstr(piece.size());
        while (rest.size() > lineWidth) {
            piece = rest.ByteSubstr(0, lineWidth);
            Write(prefix_ + piece + u"\n");
            rest = rest.ByteSubstr(piece.size());
        }
        Write(prefix_ + rest);
        column_ = left_ + rest.size();
    }
    breaks_ = 0;
}

// A token wider than a line is not cut anywhere but in a string constant
// (single- or double-quoted), and there only where rereading gives the same value: the reader joins a
// line that ends before its right margin to the next with one blank, and a
// line filled up to that margin with none. So a constant goes on within the
// margins the output is read with (past the writer's own right margin when
// those are wider), is broken at one of its blanks (the line end stands for
// it) or else cut at that right margin, and each further line starts at
// that left margin (a blank in front would be part of the constant).
// Anything else stands whole on a line of its own, past the margin if it
// must.
void FileText::WriteWideToken(const String& text, int width) {
    std::u16string_view rest = text.view();
    const bool constant =
        rest.size() > 1 && (rest.front() == u'\'' || rest.front() == u'"') && int(rest.size()) == width;
    if (column_ > left_) Newline();
    const String readPrefix(readLeft_ - 1, u' ');
    while (constant && column_ + int(rest.size()) - 1 > readRight_) {
        if (column_ >= readRight_) {
            Write(u"\n" + readPrefix);
            column_ = readLeft_;
            continue;
        }
        const std::size_t room = std::size_t(readRight_ - column_ + 1);
        // A line broken at a blank must end before the margin: the blank
        // stands at most at the last column.
        const std::size_t blank = rest.substr(0, room).find_last_of(u' ');
        const bool atBlank = blank != std::u16string_view::npos && blank > 0;
        const std::size_t piece = atBlank ? blank : room;
        Write(String(rest.substr(0, piece)) + u"\n" + readPrefix);
        column_ = readLeft_;
        rest = rest.substr(piece + (atBlank ? 1 : 0));
    }
    Write(String(rest));
    column_ += int(rest.size());
}

void FileText::Newline() {
    const int indent = TopIndent();
    if (indent < (right_ - left_ + 1) / 2) {
        Write(u"\n" + prefix_ + String(indent, u' '));
        column_ = left_ + indent;
    } else {
        Write(u"\n" + prefix_);
        column_ = left_;
    }
}

// A later line of a kept text that starts with a blank carries its source
// columns, the margin included: it is written as it stands, so that every
// pass writes it alike. Any other line gets the margin and indentation.
void FileText::OutString(const String& text) {
    int from = 0;
    bool later = false;
    for (int at = 0; at >= 0; from = at + 1, later = true) {
        at = text.IndexOf(u'\n', from);
        const String part = at >= 0 ? text.Substr(from, at - from) : text.Substr(from);
        if (later && !part.isEmpty() && part[0] == u' ') {
            Write(u"\n");
            column_ = 1;
        } else if (later) {
            Newline();
        }
        Output(part, part.size(), true);
    }
}

void FileText::Begin(ConstrLevel level, const FileCoordinate&, const FileCoordinate&) {
    freshPhrase_ = 0;
    switch (level) {
    case ConstrLevel::Phrase:
        indents_.push_back({column_, ConstrLevel::Phrase, false});
        freshPhrase_ = indents_.size();
        return;
    case ConstrLevel::Line:
        if (breaks_ <= 1) Newline();
        indents_.push_back({TopIndent() + 2, ConstrLevel::Line, false});
        ++breaks_;
        return;
    case ConstrLevel::Paragraph:
        if (breaks_ <= 2) {
            Newline();
            Newline();
        }
        indents_.push_back({TopIndent() + 2, ConstrLevel::Paragraph, false});
        ++breaks_;
        return;
    }
}

void FileText::End() {
    freshPhrase_ = 0;
    if (indents_.empty()) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Generation\\AuxGen", 1);
        return;
    }
    indents_.pop_back();
}

void FileText::Drop() {
    freshPhrase_ = 0;
    indents_.push_back(IndentEntry{});
    Newline();
}

void FileText::Back() {
    freshPhrase_ = 0;
    if (indents_.size() >= 2) indents_.back().indent = indents_[indents_.size() - 2].indent;
    if (breaks_ <= 1) Newline();
    ++breaks_;
}

void FileText::ForceNewLine() { Newline(); }
