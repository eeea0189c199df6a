#pragma once
// Helpers of the WFL job analysis: the canonical form of a title, and the
// report of a function the analysis does not model.
#include "PliEval/Export.h"

#include <string>

// A title as the system compares titles: letters upper-cased, blanks
// dropped, except the one blank on each side of an " ON " that names the
// family ("(ops) a / b on pack" gives "(OPS)A/B ON PACK"). Text inside
// double quotes is kept as written.
PLIEVAL_API std::string CanonifyWFLPath(const std::string& title);

// Notes on standard output that a job calls a function whose value the
// analysis cannot know; the call is then an unknown value.
PLIEVAL_API void UnsupportedBuiltin(const std::string& name);
