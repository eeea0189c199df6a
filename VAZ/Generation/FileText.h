#pragma once
// FileText: the plain text writer. Tokens go one after the other between the
// output margins, a blank table decides where a blank goes, lines are filled
// up to the right margin and continuation lines follow the indentation of
// the constructs opened by Begin. Every file it creates gets a line in the
// component list (CMPFileName + ".cmp" in the output folder).
#include "VAZ/Generation/OutText.h"
#include "baselib/Files.h"

#include <vector>

// One level of a writer's indentation stack.
struct IndentEntry {
    int indent = 0;  // counted from the left margin
    ConstrLevel level = ConstrLevel::Paragraph;
    bool flag = false;
};

// Whether a blank separates two tokens: 0 no, 1 yes, 2 yes (two words or
// numbers that would otherwise run together).
enum BlankType : int { NoBlank = 0, Blank = 1, WordBlank = 2 };

// The blank table: the new token's first character against the previous
// token's last. Shared with the layout-keeping writers.
VAZ_API BlankType NeedBlank(char16_t first, char16_t last);

// The header comment of a created file ("" when GenHeader is off): the
// comment header of `name` with UserSliceDescription, then a notice line.
VAZ_API String GenFileHeader(const String& name);

class VAZ_API FileText final : public OutText {
public:
    // `path` is relative to the project folder; Open refuses a name that
    // would leave it.
    explicit FileText(const String& path);
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() { FlushPending(); }

    // The one real opening: mode "w" creates, "a" appends. Margins that
    // leave no room (right - left < 1, left < 2) fall back to 2 and
    // Rightoutmargin.
    bool Open(int left, int right, const char* mode);
    bool Open(unsigned left, unsigned right) { return Open(int(left), int(right), "w"); }
    bool Append(unsigned left, unsigned right) { return Open(int(left), int(right), "a"); }
    bool Open() override;
    bool Append() override;
    bool Close() override;
    void SetMargins(unsigned left, unsigned right);

    void Out(const String& text, lex& token) override;
    void Out(const String& text) override;
    void Out(lex& token) override;
    void OutString(const String& text) override;
    void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) override;
    void End() override;
    void Drop() override;
    void Back() override;
    void ForceNewLine() override;
    void GroupBegin(const lex& token) override;

    // Writes one piece of text of the given width (bytes), filling lines.
    // One piece of text; a splittable one (a kept text line) is cut at the
    // margins when it is wider than a line, a token never is.
    void Output(const String& text, int width, bool splittable);
    void OutputFitting(const String& text, int width, bool splittable);
    void WriteWideToken(const String& text, int width);

    // The file actually opened (the confined path), empty before Open.
    const std::string& FilePath() const { return text_.PathName(); }

private:
    void OutSpace(char16_t first, char16_t last);
    void StartPhraseOnALineIfItCannotFit(const String& token);
    void Newline();
    void Write(const String& text);
    void FlushPending();
    int TopIndent() const { return indents_.empty() ? 0 : indents_.back().indent; }

    TextFile text_;
    // Written text not yet handed to the file: a call into the file per
    // token cost more than the token's own layout.
    std::string pending_;
    TextFile components_;
    String path_;
    std::vector<IndentEntry> indents_;  // top last
    char16_t lastChar_ = u' ';
    int left_ = 2;
    int right_ = 72;
    // The margins the output is read with: its own options line's, else
    // the input margins of the settings (a string constant is continued
    // within them, as a reader joins its lines).
    int readLeft_ = 2;
    int readRight_ = 72;
    int column_ = 2;
    String prefix_;
    bool atStart_ = true;
    int breaks_ = 0;
    // The depth of the phrase begun last while nothing is written in it
    // yet, else 0.
    std::size_t freshPhrase_ = 0;
};
