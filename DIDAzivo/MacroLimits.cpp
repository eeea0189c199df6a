#include "DIDAzivo/MacroLimits.h"

#include "DIDAzivo/MacroState.h"
#include "DIDAzivo/MacroValue.h"
#include "VAZ/Common/ErrDescr.h"
#include "baselib/ErrorTable.h"

#include <malloc.h>

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZV_ADDRESS_SANITIZER)
// The sanitizer runtime's count of the bytes its allocator holds.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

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
    {"MaxMemory", &MacroLimits::MaxMemory},
    {"MaxIncludes", &MacroLimits::MaxIncludes},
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
    1 << 20,     // MaxMemory (MiB)
    1 << 24,     // MaxIncludes
};
static_assert(std::size(kLimitMaxima) == std::size(kLimitKeys));

MacroLimits* limits = nullptr;

// The heap's bytes in use: blocks of the heap and blocks of their own mapping.
// The address sanitizer's allocator takes every block and leaves the C
// library's statistics at zero: under it, its own count serves.
std::size_t HeapInUse() {
#if defined(ZV_ADDRESS_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

// What the heap held when the run began.
std::size_t heapAtRunStart = 0;

// A value shorter than this is checked with the steps, not as it is made.
constexpr long long kCheckedTextLength = 4096;
// Steps between two checks of the run's memory.
constexpr int kStepsAMemoryCheck = 256;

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
    // The message that ends the run is never held back: a limit may be met
    // while a text is read again quietly (a loop's exit scan).
    int held = 0;
    for (; ErrorTable->IsSuspended(); ++held) ErrorTable->Resume();
    ErrorTable->Error(at.ToFC(), number, argument);
    for (; held > 0; --held) ErrorTable->Suspend();
    EndMacroRunReported(number);
}

void EndMacroRunReported(int number) {
    // The message is reported at its position; the descriptor only ends the run.
    ErrorTable->Suspend();
    ErrDescr* end = new ErrDescr(number);
    ErrorTable->Resume();
    throw end;
}

namespace {

void CountMacroSteps(long long steps, const Pos& at) {
    const int cap = MacroLimitSettings().MaxExecutionSteps;
    MacroState& run = Macro();
    const long long before = run.executedSteps;
    const long long after = before + steps;
    if (after > cap) {
        run.executedSteps = cap;
        EndMacroRun(at, msgMacroTooManySteps, Whole(cap));
    }
    run.executedSteps = int(after);
    if (after / kStepsAMemoryCheck != before / kStepsAMemoryCheck) CheckMacroMemory(0, at);
}

// Adds `amount` to the work `uncounted` holds and counts its whole steps.
template <class Count>
void CountWork(Count& uncounted, long long amount, long long perStep, const Pos& at) {
    const long long total = uncounted + amount;
    uncounted = Count(total % perStep);
    if (total >= perStep) CountMacroSteps(total / perStep, at);
}

}  // namespace

void CountMacroStep(const Pos& at) { CountMacroSteps(1, at); }

void CountMacroReading(const lex& token) {
    CountWork(Macro().uncountedReading, 1 + token.text.len() / kMacroCharactersAReading, kMacroReadingsAStep,
              token.start);
}

void CountMacroValueCharacters(long long characters, const Pos& at) {
    CountWork(Macro().uncountedValueCharacters, characters, kMacroValueCharactersAStep, at);
}

void StartMacroMemoryCount() { heapAtRunStart = HeapInUse(); }

void CheckMacroMemory(std::size_t coming, const Pos& at) {
    const int cap = MacroLimitSettings().MaxMemory;
    const std::size_t now = HeapInUse() + coming;
    if (now > heapAtRunStart && now - heapAtRunStart > (std::size_t(cap) << 20))
        EndMacroRun(at, msgMacroMemoryTooLarge, Whole(cap));
}

void CheckMacroTextLength(long long length, const Pos& at) {
    const int cap = MacroLimitSettings().MaxTextLength;
    if (length > cap) EndMacroRun(at, msgMacroTextTooLong, Whole(cap));
    // A value's characters take two bytes each.
    if (length >= kCheckedTextLength) CheckMacroMemory(std::size_t(length) * 2, at);
}

void CheckMacroArraySize(long long elements, const Pos& at) {
    const int cap = MacroLimitSettings().MaxArrayElements;
    if (elements > cap) EndMacroRun(at, msgMacroArrayTooLarge, Whole(cap));
    const int total = MacroLimitSettings().MaxTotalArrayElements;
    if (LiveMacroArrayElements() + elements > total) EndMacroRun(at, msgMacroArraysTooLarge, Whole(total));
    CheckMacroMemory(0, at);
}

StatementNestingLevel::StatementNestingLevel(const Pos& at) {
    const int cap = MacroLimitSettings().MaxStatementNesting;
    if (Macro().statementNesting >= cap) EndMacroRun(at, msgMacroNestingTooDeep, Whole(cap));
    ++Macro().statementNesting;
}

StatementNestingLevel::~StatementNestingLevel() { --Macro().statementNesting; }
