#include "PliParse/PreprocessWriter.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/ErrorTable.h"

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace {

int BlankClass(char16_t c) {
    if (c == u'(') return 4;
    if (c == u')') return 5;
    if (std::u16string_view(u"(),;:.").find(c) != std::u16string_view::npos) return 3;
    if (std::u16string_view(u"=+-*/~^|><&").find(c) != std::u16string_view::npos) return 0;
    if (c >= u'0' && c <= u'9') return 1;
    if (c == u' ') return 6;
    return 2;
}

// Rows: class of the new token's first character; columns: class of the
// previous token's last character.
constexpr int kNeedBlank[7][7] = {
    {1, 1, 1, 1, 0, 1, 0}, {1, 2, 2, 1, 0, 1, 0}, {1, 2, 2, 1, 0, 1, 0}, {1, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
};

// The margins of a line with room for text: two columns at least, after the
// first column (kept for the carriage control).
constexpr int kLeft = 2, kRight = 72;
bool LeavesRoom(int left, int right) { return right - left >= 1 && left >= 2; }

constexpr int msgNoRoomInMargins = 9341;

bool HasShiftCodes(const String& s) { return s.IndexOf(char16_t(0x0E)) >= 0 || s.IndexOf(char16_t(0x0F)) >= 0; }

}  // namespace

PreprocessWriter::PreprocessWriter(std::string folder, String name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

PreprocessWriter::PreprocessWriter(const std::string& path)
    : PreprocessWriter(std::filesystem::path(path).parent_path().string(),
                       String(std::filesystem::path(path).filename().string())) {}

// Put in place when it goes normally; a writer left by an exception (the run
// failed part way) leaves the target as it was.
PreprocessWriter::~PreprocessWriter() {
    if (std::uncaught_exceptions() == 0) Close();
}

int PreprocessWriter::NeedBlank(char16_t next, char16_t previous) {
    return kNeedBlank[BlankClass(next)][BlankClass(previous)];
}

bool PreprocessWriter::Open() {
    if (!PLICfg) return Open(kLeft, kRight);
    const int left = PLICfg->GetLeftoutmargin(), right = PLICfg->GetRightoutmargin();
    if (!LeavesRoom(left, right)) {
        ErrorTable->Error(FileCoordinate(), msgNoRoomInMargins, left, right);
        return Open(kLeft, kRight);
    }
    return Open(left, right);
}

bool PreprocessWriter::Open(int left, int right) {
    const int configuredRight = PLICfg ? PLICfg->GetRightoutmargin() : kRight;
    // Without room between the margins no text could ever be placed.
    const int defaultRight = LeavesRoom(kLeft, configuredRight) ? configuredRight : kRight;
    atStart_ = true;
    if (!LeavesRoom(left, right)) {
        left = kLeft;
        right = defaultRight;
    }
    left_ = left;
    right_ = right;
    column_ = left;
    indents_.push_back({0, Paragraph});
    prefix_.assign(std::size_t(left - 1), ' ');
    file_ = output_.Open(folder_, name_);
    if (!file_) return false;
    if (left != 2 || right != defaultRight)
        WriteRaw("* PROCESS MARGINS (" + std::to_string(left) + ", " + std::to_string(right) + ");\n");
    WriteRaw(prefix_);
    return true;
}

bool PreprocessWriter::Close() {
    file_ = nullptr;
    return output_.Commit();
}

void PreprocessWriter::Discard() {
    file_ = nullptr;
    output_.Discard();
}

void PreprocessWriter::Out(const String& text) {
    if (text.isEmpty()) return;
    if (atStart_) {
        atStart_ = false;
    } else if (NeedBlank(text[0], last_) != 0) {
        Output(String(u" "), 1);
    }
    last_ = text[text.len() - 1];
    Output(text, text.size());
    breaks_ = 0;
}

void PreprocessWriter::OutString(const String& text) {
    int from = 0;
    for (int at = text.IndexOf(u'\n'); at >= 0; at = text.IndexOf(u'\n', from)) {
        const String part = text.Substr(from, at - from);
        Output(part, part.size());
        Newline();
        from = at + 1;
    }
    const String rest = text.Substr(from);
    Output(rest, rest.size());
}

namespace {

// Cuts a text into consecutive pieces of a byte width each (a double-byte
// character counts 2): a piece holds the characters that start inside its
// bytes, as String::ByteSubstr takes them, without walking from the start again.
class ByteCutter {
public:
    explicit ByteCutter(const String& text) : text_(text.view()) {}

    String Next(int bytes) {
        end_ += bytes;
        const std::size_t first = at_;
        while (at_ < text_.size() && offset_ < end_) offset_ += IsDoubleByte(text_[at_++]) ? 2 : 1;
        return String(text_.substr(first, at_ - first));
    }
    String Rest() const { return String(text_.substr(at_)); }

private:
    std::u16string_view text_;
    std::size_t at_ = 0;     // the next character
    long long offset_ = 0;   // its byte offset
    long long end_ = 0;      // where the piece taken last ends
};

}  // namespace

void PreprocessWriter::Output(const String& given, int width) {
    String repaired;
    const String* text = &given;
    if (given.HasDBCS() && !HasShiftCodes(given)) {
        repaired = given;
        repaired.RepairSOSIBalance(false);
        width = repaired.size();
        text = &repaired;
    }
    if (column_ > right_) Newline();
    const int lineWidth = right_ - left_ + 1;
    if (column_ + width - 1 <= right_) {
        Write(*text);
        column_ += width;
    } else if (width < lineWidth) {
        if (width < right_ - indents_.back().indent + 1) {
            Newline();
            Write(*text);
            column_ += width;
        } else {
            WriteRaw("\n" + prefix_);
            Write(*text);
            column_ = left_ + width;
        }
    } else {
        // Wider than a line: cut at the margins, in one walk over the text
        // (a macro result may be millions of characters).
        ByteCutter cut(*text);
        int done = right_ - column_ + 1;
        Write(cut.Next(done));
        WriteRaw("\n");
        while (width - done > lineWidth) {
            WriteRaw(prefix_);
            Write(cut.Next(lineWidth));
            WriteRaw("\n");
            done += lineWidth;
        }
        WriteRaw(prefix_);
        Write(cut.Rest());
        column_ = left_ + (width - done);
    }
    breaks_ = 0;
}

void PreprocessWriter::Newline() {
    const int indent = indents_.empty() ? 0 : indents_.back().indent;
    if (indent < (right_ - left_ + 1) / 2) {
        WriteRaw("\n" + prefix_ + std::string(std::size_t(indent), ' '));
        column_ = left_ + indent;
    } else {
        WriteRaw("\n" + prefix_);
        column_ = left_;
    }
}

void PreprocessWriter::Begin(int level, const FileCoordinate&, const FileCoordinate&) {
    const int top = indents_.empty() ? 0 : indents_.back().indent;
    switch (level) {
    case Phrase:
        indents_.push_back({column_, Phrase});
        break;
    case Line:
        if (breaks_ <= 1) Newline();
        indents_.push_back({top + 2, Line});
        ++breaks_;
        break;
    case Paragraph:
        if (breaks_ <= 2) {
            Newline();
            Newline();
        }
        indents_.push_back({top + 2, Paragraph});
        ++breaks_;
        break;
    default:
        break;
    }
}

void PreprocessWriter::End() {
    // The base entry pushed by Open stays: an unbalanced End changes nothing.
    if (indents_.size() > 1) indents_.pop_back();
}

void PreprocessWriter::Write(const String& text) { WriteRaw(text.ToConstChar()); }

void PreprocessWriter::WriteRaw(const std::string& bytes) {
    if (file_) output_.Write(bytes.data(), bytes.size());
}
