#pragma once
// The plain-text writer of the preprocess-only run: output margins, the
// blank rules between tokens, lines filled up to the right margin and
// indentation that follows the constructs opened by Begin. It follows the
// regeneration's plain writer (without its header comment and component
// list, which belong to regeneration output).
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/String.h"

#include <cstdio>
#include <string>
#include <vector>

class PLIPARSE_API PreprocessWriter {
public:
    enum Level : int { Phrase = 1, Line = 2, Paragraph = 3 };

    // The output `name` inside `folder` (see OutputFile: confined by real
    // path, written through a temporary file, failures reported).
    PreprocessWriter(std::string folder, String name);
    // The output at `path` (its folder and file name).
    explicit PreprocessWriter(const std::string& path);
    ~PreprocessWriter();
    PreprocessWriter(const PreprocessWriter&) = delete;
    PreprocessWriter& operator=(const PreprocessWriter&) = delete;

    // The margins of PLICfg (Leftoutmargin, Rightoutmargin); false when the
    // file cannot be created (reported).
    bool Open();
    bool Open(int left, int right);
    // Puts the output in place; false (reported) when it could not be written.
    bool Close();
    // Drops the output; the target stays as it was.
    void Discard();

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

    std::string folder_;
    String name_;
    OutputFile output_;
    std::FILE* file_ = nullptr;  // output_'s stream while open
    std::vector<Indent> indents_;
    char16_t last_ = u' ';
    int left_ = 2;
    int right_ = 72;
    int column_ = 2;
    std::string prefix_;
    bool atStart_ = true;
    int breaks_ = 0;
};
