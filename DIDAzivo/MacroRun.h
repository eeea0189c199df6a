#pragma once
// The state of one preprocessor run. MacroMain makes it at the start of the
// run and drops it at the end, so a second run sees nothing of the first.
#include "DIDAzivo/MacroProcessor.h"
#include "baselib/String.h"

#include <vector>

class MacroTreeInfo;

struct DIDAZIVO_API MacroRun {
    MacroConfiguration* configuration = nullptr;
    MacroTreeInfo* trace = nullptr;       // owned by the layout
    std::vector<String> includeNames;     // the includes currently open, innermost last
    int includesMet = 0;                  // the %INCLUDEs searched for in the run

    void PushInclude(const String& path) { includeNames.push_back(path); }
    void PopInclude() {
        if (!includeNames.empty()) includeNames.pop_back();
    }
    bool IncludeOpen(const String& path) const;
};

// The run in progress, or null outside a run.
DIDAZIVO_API MacroRun* CurrentMacroRun();
// Installs a run for the lifetime of the scope.
class DIDAZIVO_API MacroRunScope {
public:
    explicit MacroRunScope(MacroRun& run);
    ~MacroRunScope();
    MacroRunScope(const MacroRunScope&) = delete;
    MacroRunScope& operator=(const MacroRunScope&) = delete;

private:
    MacroRun* previous_;
};

// The run in progress (the library's own; others ask CurrentMacroRun).
extern MacroRun* currentMacroRun;

// The run's macro trace, or null outside a run. Inline: asked for every token.
inline MacroTreeInfo* CurrentMacroTrace() { return currentMacroRun ? currentMacroRun->trace : nullptr; }
