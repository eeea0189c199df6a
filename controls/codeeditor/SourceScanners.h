#pragma once
// The colouring scanners of the edit pane: each takes one line of source
// bytes and the state the previous line ended in (a comment still open, ...)
// and gives the coloured spans of the line and the state at its end. They
// know nothing of the pane, so the colouring of a line can be checked alone.
// Styles are the pane's colour classes (ZvtEdit2.h).
#include "controls/codeeditor/Export.h"

#include <string_view>
#include <vector>

struct StyledSpan {
    int start = 0, length = 0, style = 0;
    bool operator==(const StyledSpan&) const = default;
};

enum class SourceLanguage { Plain, Pli, Cobol, Mfs };

// The language an entity type's sources are written in.
ZVCODEEDITOR_API SourceLanguage LanguageOfType(std::string_view entityType);

// Spans of `line` (no line end) in order, with no gaps: text that is not
// otherwise coloured is style 1. `state` is 0 at the start of a text and is
// updated to the state at the end of the line.
ZVCODEEDITOR_API std::vector<StyledSpan> ScanLine(SourceLanguage language, std::string_view line, int& state);

// The word lists (upper case) the scanners colour; for tests and tools.
ZVCODEEDITOR_API bool IsPliKeyword(std::string_view upperWord);
ZVCODEEDITOR_API bool IsPliBuiltin(std::string_view upperWord);
