#pragma once
// The size of a rescanned replacement, worked out before it is made. A value
// that names itself twice (`%A = 'A+A'`) doubles at every rescan level: built
// text by text, it reaches the text-length limit only after millions of
// replacements. Sizing it first, with each name's expansion at each level
// worked out once, refuses it after a few dozen.
#include "DIDAzivo/Export.h"

class MacroLexer;
class MacroVariable;
struct lex;

enum class ReplacementFit {
    Fits,     // the replacement and everything nested in it stay within the limits
    Unknown,  // it runs a statement or a procedure: only making it tells
};

// Sizes the replacement of `variable`, named by `token` in `parent`, rescanned.
// When it would pass the text-length or step limit, gives the messages that
// making it would give, in the same order and place (9153 where the nesting
// cap comes first, then 9151 or 9154), and ends the run.
DIDAZIVO_API ReplacementFit SizeReplacement(const MacroVariable& variable, const lex& token, MacroLexer& parent);
