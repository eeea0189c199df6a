#pragma once
// The loop over open text: every token of an input goes to the output, except
// %-statements, which are reported and skipped up to their ";" until the
// statement interpreter exists. The consumer's requests (include a member,
// preprocess a text) are served here.
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroOutput.h"

#include <optional>

// Reads the whole input of `lexer` into `out`.
void ScanOpenText(MacroLexer& lexer, MacroOutput& out);

// The path, relative to the project folder, of the member `name + extension`
// in the include directory `dir`: the exact name first, then the one file of
// that folder whose name matches ignoring case. A name that would leave the
// directory (absolute, "..") finds nothing.
std::optional<String> FindIncludeFile(const String& dir, const String& name, const String& extension);
