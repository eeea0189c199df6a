#include "DIDAzivo/MacroOutput.h"

#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroOutputInline.h"

#include <climits>

namespace {

// Two units at `at` spell `pair` in either width; asked of every token the
// inline path leaves, so nothing is built.
bool SpellsPairAt(const lex& t, int at, const char16_t (&pair)[3]) {
    // An ASCII unit has one width: most tokens are told apart by their first unit alone.
    if (t.text[at] < 0x80 && t.text[at] != pair[0]) return false;
    return ToFullWidth(t.text[at]) == ToFullWidth(pair[0]) && ToFullWidth(t.text[at + 1]) == ToFullWidth(pair[1]);
}
// The first unit rules most tokens out, without a call.
bool StartsComment(const lex& t) {
    return t.kind != ltBlank && t.text.len() >= 2 && (t.text[0] == u'/' || t.text[0] >= 0x80) &&
           SpellsPairAt(t, 0, u"/*");
}
bool EndsComment(const lex& t) {
    return t.kind != ltBlank && t.text.len() >= 2 && SpellsPairAt(t, t.text.len() - 2, u"*/");
}
bool IsStar(const lex& t) { return t.kind == ltStar || t.kind == ltPower; }

}  // namespace

// ---------------------------------------------------------------------------
CallLexer::~CallLexer() = default;

void CallLexer::ResetFilter() {
    held_.clear();
    inside_ = false;
}

LexPair CallLexer::Emit(const lex& token) { return Pass(token); }

LexPair CallLexer::EmitHeld() {
    lex held = std::move(held_.front());
    held_.clear();
    return Emit(held);
}

// One comment token from the held pieces and `last`, at the first piece's place.
LexPair CallLexer::EmitMerged(const lex& last) {
    lex merged = std::move(held_.front());
    held_.pop_front();
    std::u16string text = merged.text.u16();
    for (const lex& piece : held_) text += piece.text.u16();
    text += last.text.u16();
    held_.clear();
    merged.kind = ltComment;
    merged.text = String(std::move(text));
    inside_ = false;
    return Emit(merged);
}

LexPair CallLexer::Filter(const lex& token) { return FilterInline(token); }

LexPair CallLexer::FilterJoining(const lex& token) {
    if (token.kind == ltEOF) {
        if (inside_) EmitMerged(lex(lextype(0), Pos(), Pos()));
        else if (!held_.empty()) EmitHeld();
        return Emit(token);
    }
    if (inside_) {
        const bool closes = token.kind == ltSlash ? IsStar(held_.back()) : EndsComment(token);
        if (closes) return EmitMerged(token);
        held_.push_back(token);
        return LexPair();
    }
    if (token.kind == ltComment) {
        if (!held_.empty()) EmitHeld();
        return Emit(token);
    }
    if (StartsComment(token)) {
        if (!held_.empty()) EmitHeld();
        held_.push_back(token);
        inside_ = true;
        return LexPair();
    }
    if (IsStar(token) && !held_.empty()) {
        held_.push_back(token);
        inside_ = true;
        return LexPair();
    }
    if (token.kind == ltSlash) {
        LexPair answer;
        if (!held_.empty()) answer = EmitHeld();
        held_.push_back(token);
        return answer;
    }
    if (!held_.empty()) EmitHeld();
    return Emit(token);
}

// ---------------------------------------------------------------------------
MacroOutput::MacroOutput(CallLexer* sink)
    : sink_(sink), outputCap_(MacroLimitSettings().MaxOutputLength), tokenCap_(MacroLimitSettings().MaxOutputTokens) {}

MacroOutput::MacroOutput() { text_.reserve(1024); }

MacroOutput::~MacroOutput() {
    if (!sink_ || endSent_) return;
    // The input ended early: its consumer still gets its end of input.
    try {
        sink_->Filter(lex(ltEOF, Pos(), Pos()));
    } catch (...) {
    }
}

void MacroOutput::AppendText(const lex& token) { text_ += token.text.view(); }

void MacroOutput::EndTooLong(const Pos& at) {
    const bool characters = produced_ > outputCap_;
    const long long cap = characters ? outputCap_ : tokenCap_;
    // The end of input sent after the message is not counted again.
    outputCap_ = tokenCap_ = LLONG_MAX;
    EndMacroRun(at, characters ? msgMacroOutputTooLong : msgMacroOutputTooManyTokens, Whole(int(cap)));
}

LexPair MacroOutput::EmitText(std::u16string_view text, const Pos& fixedStart, const Pos& fixedStop) {
    if (suppressed) return LexPair();
    if (!sink_) {
        text_ += text;
        return LexPair();
    }
    MacroLexer lexer{String(text), fixedStart, fixedStop};
    lexer.Buffer().Open();
    LexPair answer;
    for (lex token = lexer.NextRaw(); token.kind != ltEOF; token = lexer.NextRaw()) {
        CountProduced(token);
        answer = sink_->Filter(token);
    }
    lexer.Buffer().Close();
    return answer;
}

void MacroOutput::SendEnd(const Pos& at) {
    if (!sink_) return;
    endSent_ = true;
    lex end(ltEOF, at, at);
    sink_->Filter(end);
}
