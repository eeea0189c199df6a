#include "DIDAzivo/MacroLimits.h"

#include "DIDAzivo/MacroState.h"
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
};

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
    for (const auto& key : kLimitKeys)
        if (changed.*std::get<int MacroLimits::*>(key.member) < 1) return false;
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
}

StatementNestingLevel::StatementNestingLevel(const Pos& at) {
    const int cap = MacroLimitSettings().MaxStatementNesting;
    if (Macro().statementNesting >= cap) EndMacroRun(at, msgMacroNestingTooDeep, Whole(cap));
    ++Macro().statementNesting;
}

StatementNestingLevel::~StatementNestingLevel() { --Macro().statementNesting; }
