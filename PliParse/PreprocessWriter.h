#pragma once
// The plain-text writer of the preprocess-only run: output margins, the
// blank rules between tokens, lines filled up to the right margin and
// indentation that follows the constructs opened by Begin. It follows the
// regeneration's plain writer (without its header comment and component
// list, which belong to regeneration output).
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <cstdio>
#include <string>
#include <vector>

class PLIPARSE_API PreprocessWriter {
public:
    enum Level : int { Phrase = 1, Line = 2, Paragraph = 3 };

    explicit PreprocessWriter(std::string path);
    ~PreprocessWriter();
    PreprocessWriter(const PreprocessWriter&) = delete;
    PreprocessWriter& operator=(const PreprocessWriter&) = delete;

    // The margins of PLICfg (Leftoutmargin, Rightoutmargin); false when the
    // file cannot be created.
    bool Open();
    bool Open(int left, int right);
    void Close();

    // A token, after a blank when the blank rules want one.
    void Out(const lex& token) { Out(token.text); }
    void Out(const String& text);
    // Text as it stands, broken into lines at its line feeds.
    void OutString(const String& text);
    void ForceNewLine() { Newline(); }
    void Begin(int level, const FileCoordinate& start, const FileCoordinate& stop);
    void End();

    // 0: no blank between a token ending in `previous` and one starting with
    // `next`; 1 or 2: one blank.
    static int NeedBlank(char16_t next, char16_t previous);

private:
    struct Indent {
        int indent;
        int level;
    };
    void Output(const String& text, int width);
    void Write(const String& text);
    void WriteRaw(const std::string& bytes);
    void Newline();

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<Indent> indents_;
    char16_t last_ = u' ';
    int left_ = 2;
    int right_ = 72;
    int column_ = 2;
    std::string prefix_;
    bool atStart_ = true;
    int breaks_ = 0;
};
