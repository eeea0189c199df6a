#pragma once
// RecordingOut: an OutText that records every call it receives, for tests and
// tools that check what generators write, independently of any layout.
//
// Log() gives the calls compactly, one word each, separated by blanks:
//   CALL        Out(String)            =CALL      Out(lex): the source token
//   +CALL       Out(String, lex): new text at the token's place
//   <1 <2 <3    Begin(Phrase|Line|Paragraph)      >      End()
//   <drop       Drop()       back     Back()      nl     ForceNewLine()
//   "text"      OutString (a line feed shows as \n)
//   off(n)      SetCurrentOffset(n)   off()  ResetCurrentOffset()
//   unordered(  )unordered  group(=TEXT  )group   open  append  close
// Calls() keeps each call with its token, for checks of positions and ids.
#include "VAZ/Common/Lex.h"
#include "VAZ/Generation/OutText.h"

#include <string>
#include <vector>

class VAZ_API RecordingOut final : public OutText {
public:
    struct Call {
        std::string word;  // the call's word in the log
        String text;       // the text written, when the call writes one
        lex token;         // the lexeme handed over (Out(lex), Out(String, lex), GroupBegin)
        bool hasToken = false;
        ConstrLevel level = ConstrLevel::Phrase;
        FileCoordinate start, stop;  // Begin's range
        int offset = 0;              // SetCurrentOffset's column
    };

    explicit RecordingOut(GeneratorType type = Plain) : OutText(type) {}
    RecordingOut(const RecordingOut&) = default;
    RecordingOut& operator=(const RecordingOut&) = default;
    ~RecordingOut() = default;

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
    void SetUnordered() override;
    void ResetUnordered() override;
    void GroupBegin(const lex& token) override;
    void GroupEnd() override;
    void SetCurrentOffset(int column) override;
    void ResetCurrentOffset() override;
    void OutString(const String& text) override;

    const std::vector<Call>& Calls() const { return calls_; }
    std::string Log() const;
    void Clear() { calls_.clear(); }

private:
    Call& Add(std::string word);
    std::vector<Call> calls_;
};
