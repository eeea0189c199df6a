#pragma once
// Where the preprocessor's result leaves it: in gate mode every token goes
// through the sink's filter; in text mode the texts are collected (rescans).
// In gate mode every input ends with exactly one end-of-input token, also
// when processing fails (the destructor sends it when SendEnd was not called).
// The text a run hands over in gate mode is counted: past
// Macro.MaxOutputLength characters (9174) or Macro.MaxOutputTokens tokens
// (9175) the run ends, so that what the consumer holds of it is bounded.
#include "DIDAzivo/MacroProcessor.h"
#include "DIDAzivo/Export.h"

#include <string>

class DIDAZIVO_API MacroOutput {
public:
    explicit MacroOutput(CallLexer* sink);  // gate mode
    MacroOutput();                          // text mode
    ~MacroOutput();
    MacroOutput(const MacroOutput&) = delete;
    MacroOutput& operator=(const MacroOutput&) = delete;

    // Inline: every produced token comes this way.
    LexPair Emit(const lex& token) {
        if (suppressed) return LexPair();
        if (sink_) {
            CountProduced(token);
            return sink_->Filter(token);
        }
        AppendText(token);
        return LexPair();
    }
    // Emit, inline in the library's own callers (MacroOutputInline.h).
    [[gnu::visibility("hidden")]] inline LexPair EmitInline(const lex& token);
    // Cuts the text into tokens again, all carrying the fixed positions.
    LexPair EmitText(std::u16string_view text, const Pos& fixedStart, const Pos& fixedStop);
    void SendEnd(const Pos& at);
    // The consumer has given the run up: nothing more is handed over.
    void Abandon() { endSent_ = true; }

    CallLexer* Sink() const { return sink_; }
    bool IsGateMode() const { return sink_ != nullptr; }
    const std::u16string& Text() const { return text_; }

    bool suppressed = false;

private:
    void AppendText(const lex& token);
    void CountProduced(const lex& token) {
        produced_ += token.text.len();
        if (produced_ > outputCap_ || ++tokens_ > tokenCap_) EndTooLong(token.start);
    }
    [[noreturn, gnu::cold]] void EndTooLong(const Pos& at);

    CallLexer* sink_ = nullptr;
    std::u16string text_;  // text mode
    bool endSent_ = false;
    long long produced_ = 0;   // characters handed over (gate mode)
    long long outputCap_ = 0;  // the most a run may hand over
    long long tokens_ = 0;     // tokens handed over (gate mode)
    long long tokenCap_ = 0;
};
