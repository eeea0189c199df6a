#pragma once
// The path of most produced tokens through the output and the comment
// filter, inline in the library's own callers (the open-text scanner hands
// every token of the text over this way). Library-internal: it reads the run
// and its trace, which are not exported.
#include "DIDAzivo/MacroOutput.h"
#include "DIDAzivo/MacroRun.h"
#include "VAZ/MacroTree/MacroTree.h"

[[gnu::always_inline]] inline LexPair CallLexer::Pass(const lex& token) {
    if (MacroTreeInfo* trace = CurrentMacroTrace()) trace->AddProduced(token);
    return Deliver(token);
}

[[gnu::always_inline]] inline LexPair CallLexer::FilterInline(const lex& token) {
    // Most tokens: nothing held and nothing that may open a comment. Only a
    // text starting with "/" or a wide unit may (the terminator stands for an
    // empty text); every other token FilterJoining would pass as it stands.
    const char16_t first = token.text.u16().c_str()[0];
    if (!inside_ && held_.empty() && token.kind != ltSlash && first != u'/' && first < 0x80) return Pass(token);
    return FilterJoining(token);
}

[[gnu::always_inline]] inline LexPair MacroOutput::EmitInline(const lex& token) {
    if (suppressed) return LexPair();
    if (sink_) {
        CountProduced(token);
        return sink_->FilterInline(token);
    }
    AppendText(token);
    return LexPair();
}
