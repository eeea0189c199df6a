#pragma once
// The hint a verify's log line gives for a bad source whose text lies
// outside the project's margins before its first error: the analysis does
// not read that text (left of the first column, past the last), so a
// statement starting at column 1 or a comment cut at the last column gives
// an error somewhere after it, far from the cause. The hint names the line
// and the margin it crosses, and where the margins are set.
#include "methods/Export.h"
#include "workspace/SourceMargins.h"

#include <QByteArray>
#include <QList>

#include <string>

namespace margin_hint {

// The first of `lines` (a source's first lines, up to its first error,
// each without its line end) with text outside `margins`, as the hint's
// text ("; its line 3 has text ... check the margins in Tools > Project
// Options"); empty when every line keeps within them. Not counted as text
// outside: a sequence number past the last column (at most eight
// characters, no blank, standing apart from the statement or all digits)
// and a carriage-control character in column 1 (" ", "0", "1", "-", "+"
// before a blank).
METHODS_API std::string HintFor(const QList<QByteArray>& lines, const SourceMargins& margins);

}  // namespace margin_hint
