#pragma once
// Bounds on the work that a source's macro language can ask for. Untrusted
// source must not exhaust memory or the fiber's stack: text results, array
// sizes and expression nesting have caps, settable as the "Macro"
// configuration (zvanalyze --set Macro.MaxTextLength=...).
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/Configuration.h"

#include <cstddef>

class DIDAZIVO_API MacroLimits : public Configuration {
public:
    MacroLimits();
    ~MacroLimits() override;

    bool SetParameter(const String& line) override;
    void Reset() override;

    int MaxTextLength = 1 << 24;      // characters of one macro value
    int MaxArrayElements = 1 << 20;   // elements of one macro array
    int MaxExpressionDepth = 256;     // nesting of one macro expression
    int MaxCallDepth = 256;           // nested macro procedure invocations
    int MaxExecutionSteps = 10000000; // %-statements and compiled instructions of a run
    int MaxStatementNesting = 256;    // nested %DO groups and %IF/%SELECT units (open text and bodies)
    int MaxIncludeDepth = 256;        // include members open inside each other
    int MaxTotalArrayElements = 1 << 22;  // elements of all macro arrays alive at once
    // Characters one run hands over (source text and what the macros make):
    // twice the largest source a run reads.
    int MaxOutputLength = 1 << 27;
    // Tokens one run hands over: what the parser holds of the output takes
    // some 18 bytes a token besides its characters, so a run of one-character
    // tokens under the character cap would still take gigabytes. 2^24 (about
    // 300 MB) is far beyond any real program's output.
    int MaxOutputTokens = 1 << 24;
    // MiB the run's values and arrays may take beyond what the process held
    // when the run began: one value is bounded by MaxTextLength, the arrays'
    // elements by MaxTotalArrayElements, but not the text they hold together
    // (99 elements of 16 Mi characters each took 1.6 GB from a 102-byte
    // source). 1024 MiB is far beyond any real program's macro values.
    int MaxMemory = 1024;
    // Include members one run reads (each %INCLUDE met, also one not found):
    // every member read adds a file, its layout and its trace to the run
    // (some 430 bytes), and an include in a loop would read one at every pass.
    int MaxIncludes = 1 << 16;
};

// The live limits (registered with the configuration registry at load).
DIDAZIVO_API MacroLimits& MacroLimitSettings();

// Message numbers of the limits.
enum MacroLimitMessage : int {
    msgMacroExpressionTooDeep = 9150,  // reported, the expression is dropped
    msgMacroTextTooLong = 9151,        // the run ends
    msgMacroArrayTooLarge = 9152,      // the run ends
    msgMacroTooManySteps = 9154,       // the run ends
    msgMacroNestingTooDeep = 9155,     // the run ends
    msgMacroCallsTooDeep = 9160,       // the expansion stops
    msgMacroArgumentTooDeep = 9170,    // the run ends
    msgMacroIncludeTooDeep = 9171,     // the run ends
    msgMacroArraysTooLarge = 9173,     // the run ends
    msgMacroOutputTooLong = 9174,      // the run ends
    msgMacroOutputTooManyTokens = 9175,  // the run ends
    msgMacroMemoryTooLarge = 9176,     // the run ends
    msgMacroTooManyIncludes = 9177,    // the run ends
};

// Ends the run when a text of `length` characters would exceed the cap, or
// when making it would take the run past MaxMemory: reports at `at` and
// throws the run-ending ErrDescr*.
DIDAZIVO_API void CheckMacroTextLength(long long length, const Pos& at);
// The same for the element count of an array, alone and with every array alive.
DIDAZIVO_API void CheckMacroArraySize(long long elements, const Pos& at);
// Counts one level of statement nesting for its lifetime (a %DO group, the
// unit of %IF or %SELECT): each level is a native call on the fiber's stack,
// so beyond the cap the run ends.
class DIDAZIVO_API StatementNestingLevel {
public:
    explicit StatementNestingLevel(const Pos& at);
    ~StatementNestingLevel();
    StatementNestingLevel(const StatementNestingLevel&) = delete;
    StatementNestingLevel& operator=(const StatementNestingLevel&) = delete;
};
// Reports message `number` at `at` and throws ErrDescr* without a second report.
[[noreturn]] DIDAZIVO_API void EndMacroRun(const Pos& at, int number, const String& argument);
// Throws the run-ending ErrDescr* of a message already reported.
[[noreturn]] DIDAZIVO_API void EndMacroRunReported(int number);
// Counts one executed statement or compiled instruction; beyond
// MaxExecutionSteps the run ends (a loop in the source never ends on its own).
// Every 256th step also checks the run's memory against MaxMemory.
DIDAZIVO_API void CountMacroStep(const Pos& at);
// What a statement costs besides its step, counted toward the same cap so
// that a step takes a bounded time whatever the statement holds: every token
// the preprocessor reads in a %-statement or passes over without effect (a
// unit not taken, a loop's exit scan, a forward %GOTO's search), a long token
// as one per kMacroCharactersAReading characters ...
DIDAZIVO_API void CountMacroReading(const lex& token);
// ... and the characters of every macro value read (a variable, parameter,
// element or constant) or made by joining or repeating text.
DIDAZIVO_API void CountMacroValueCharacters(long long characters, const Pos& at);
inline constexpr int kMacroReadingsAStep = 4;
inline constexpr int kMacroCharactersAReading = 64;
inline constexpr long long kMacroValueCharactersAStep = 1024;
// The heap the process holds now is where the run's memory is counted from
// (at the start of a run).
DIDAZIVO_API void StartMacroMemoryCount();
// Ends the run (9176) when the heap has grown past MaxMemory since the run
// began, counting `coming` bytes about to be allocated.
DIDAZIVO_API void CheckMacroMemory(std::size_t coming, const Pos& at);
