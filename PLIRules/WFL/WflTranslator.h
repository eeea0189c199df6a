#pragma once
// The translation of a WFL job into an equivalent PL/I program, so that the
// PL/I analyses (typing, control flow, constant propagation) can tell which
// values reach the job's titles and file names. Control flow (IF, DO, WHILE,
// CASE, GO TO, subroutines, assignments) becomes PL/I control flow; every
// statement that starts a task (RUN, START, COMPILE, BIND) becomes a PUT LIST
// whose items are its title, its parameters and, per file equation, "&FILE:",
// the file name and the file title. Values the job cannot know before it runs
// (operator input, system facts, unknown functions) are calls of the
// external functions WFL#CHAR, WFL#FIXED, WFL#FLOAT and WFL#BIT, which the
// propagation takes for any value.
//
// A title with a part the job computes becomes the concatenation of its
// parts, so the propagation values the whole title.
#include "PLIRules/Export.h"
#include "wfllib/WflModel.h"

#include <string>
#include <vector>

// What a value found for a decision is taken as.
enum class ResolutionKind { RunTitle, StartTitle, FileName, FileTitle };

// A question to the propagation: the values of a PUT's item (the PUT at the
// line of the program text, its item by position) for a decision.
struct PLIRULES_API PendingResolution {
    ResolutionKind kind = ResolutionKind::RunTitle;
    CDecision* decision = nullptr;
    int line = 0;  // from 1
    int item = 0;  // from 0
    // The value as the decision keeps it: titles normalised and canonical,
    // file names as they are.
    std::string Accepted(const std::string& value) const;
};

struct WflTranslation {
    std::string text;  // the PL/I program, lines within columns 2 to 72
    std::vector<PendingResolution> pending;
};

// The translation of `job`; a title, file name or file title that is not a
// constant uses the job's decision on its node, or a new one appended to the
// job's list ("NOTE: Spawning decision ..." on standard output).
PLIRULES_API WflTranslation TranslateWflJob(CwflJob& job);

// Pieces of the translation, for their tests.
// A WFL string literal (with its double quotes) as a PL/I literal.
PLIRULES_API std::string MakeStringConst(const std::string& wflLiteral);
// The text of a title when no part of it is computed; empty otherwise.
PLIRULES_API std::string StaticPathText(const CwflPathName* path);
// A title as a decision keeps it: without a leading "*", a user code in
// parentheses and an " ON family" suffix, trimmed.
PLIRULES_API std::string NormaliseTitle(std::string text);
// The PL/I expression of a binary operator code over two PL/I operands
// (`stringOperands`: either side is a string); empty for a code the
// translation does not know.
PLIRULES_API std::string TranslateBinaryCode(int code, const std::string& left, const std::string& right,
                                             bool stringOperands);
