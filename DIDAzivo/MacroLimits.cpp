#include "DIDAzivo/MacroLimits.h"

#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/MacroValue.h"
#include "VAZ/Common/ErrDescr.h"
#include "baselib/ErrorTable.h"

#include <new>

namespace {

constexpr ConfigParameter<MacroLimits> kLimitKeys[] = {
    {"MaxTextLength", &MacroLimits::MaxTextLength},
    {"MaxArrayElements", &MacroLimits::MaxArrayElements},
    {"MaxExpressionDepth", &MacroLimits::MaxExpressionDepth},
    {"MaxCallDepth", &MacroLimits::MaxCallDepth},
    {"MaxExecutionSteps", &MacroLimits::MaxExecutionSteps},
    {"MaxStatementNesting", &MacroLimits::MaxStatementNesting},
    {"MaxIncludeDepth", &MacroLimits::MaxIncludeDepth},
    {"MaxTotalArrayElements", &MacroLimits::MaxTotalArrayElements},
    {"MaxOutputLength", &MacroLimits::MaxOutputLength},
    {"MaxOutputTokens", &MacroLimits::MaxOutputTokens},
};

// The largest value each limit accepts, in the order of kLimitKeys. The
// depths are native recursion on an 8 MiB stack: together at their maxima
// they still leave it room (a deeper setting would trade the message for a
// crash).
constexpr int kLimitMaxima[] = {
    1 << 30,     // MaxTextLength
    1 << 24,     // MaxArrayElements
    1000,        // MaxExpressionDepth
    1000,        // MaxCallDepth
    0x7fffffff,  // MaxExecutionSteps
    1000,        // MaxStatementNesting
    1000,        // MaxIncludeDepth
    1 << 26,     // MaxTotalArrayElements
    0x7fffffff,  // MaxOutputLength
    0x7fffffff,  // MaxOutputTokens
};
static_assert(std::size(kLimitMaxima) == std::size(kLimitKeys));

MacroLimits* limits = nullptr;

// The library's load: the host sets "Macro.Key=value" before any run.
__attribute__((constructor)) void RegisterMacroLimits() { MacroLimitSettings(); }

}  // namespace

MacroLimits::MacroLimits() : Configuration(String("Macro")) {}

MacroLimits::~MacroLimits() = default;

bool MacroLimits::SetParameter(const String& line) {
    String name, value;
    SplitParameter(line, name, value);
    MacroLimits changed = *this;
    bool known = false;
    if (!SetFromParameterTable(changed, kLimitKeys, std::size(kLimitKeys), name, value, known)) return false;
    // A cap below 1 would make every macro statement fail.
    for (std::size_t i = 0; i < std::size(kLimitKeys); ++i) {
        const int value = changed.*std::get<int MacroLimits::*>(kLimitKeys[i].member);
        if (value < 1 || value > kLimitMaxima[i]) return false;
    }
    *this = changed;
    return true;
}

void MacroLimits::Reset() {
    const String name = GetName();
    *this = MacroLimits();
    SetName(name);
}

MacroLimits& MacroLimitSettings() {
    if (!limits) {
        limits = new MacroLimits();
        cfg->RegisterCfg(limits);
    }
    return *limits;
}

void EndMacroRun(const Pos& at, int number, const String& argument) {
    ErrorTable->Error(at.ToFC(), number, argument);
    EndMacroRunReported(number);
}

void EndMacroRunReported(int number) {
    // The message is reported at its position; the descriptor only ends the run.
    ErrorTable->Suspend();
    ErrDescr* end = new ErrDescr(number);
    ErrorTable->Resume();
    throw end;
}

void CountMacroStep(const Pos& at) {
    const int cap = MacroLimitSettings().MaxExecutionSteps;
    if (++Macro().executedSteps > cap) EndMacroRun(at, msgMacroTooManySteps, Whole(cap));
}

void CheckMacroTextLength(long long length, const Pos& at) {
    const int cap = MacroLimitSettings().MaxTextLength;
    if (length > cap) EndMacroRun(at, msgMacroTextTooLong, Whole(cap));
}

void CheckMacroArraySize(long long elements, const Pos& at) {
    const int cap = MacroLimitSettings().MaxArrayElements;
    if (elements > cap) EndMacroRun(at, msgMacroArrayTooLarge, Whole(cap));
    const int total = MacroLimitSettings().MaxTotalArrayElements;
    if (LiveMacroArrayElements() + elements > total) EndMacroRun(at, msgMacroArraysTooLarge, Whole(total));
}

StatementNestingLevel::StatementNestingLevel(const Pos& at) {
    const int cap = MacroLimitSettings().MaxStatementNesting;
    if (Macro().statementNesting >= cap) EndMacroRun(at, msgMacroNestingTooDeep, Whole(cap));
    ++Macro().statementNesting;
}

StatementNestingLevel::~StatementNestingLevel() { --Macro().statementNesting; }
