#pragma once
// Macros that the legacy configuration forces on every program
// (VAZ/ForcedMacros: a replacement name, or extra source with an added
// macro and an autoinclude marker) and macros whose actual parameters are
// recorded (VAZ/SaveMacroParams) and written, after each input, to
// "<program>.macro.xml" inside the project folder.
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <deque>
#include <utility>
#include <vector>

struct ForcedMacro {
    int kind = 0;  // 0 replacement, 1 addition
    String Name, Autoinclude, ReplaceWith, Text, AddName;
};

struct SavedMacro {
    String Name;
    bool AllParams = false;
    std::vector<String> ParamNames;
    String EnvFlags;
};

struct MacroCallRecord {
    const SavedMacro* macro = nullptr;
    lex token;
    std::vector<std::pair<String, String>> parameters;  // {name, value}
};

// Replaces the lists by what the legacy configuration says (the driver calls
// it before each input).
DIDAZIVO_API void ReadForcedMacros();
DIDAZIVO_API void ReadSaveMacroParams();

DIDAZIVO_API bool FindForcedReplacement(const String& name, String& replacement);
DIDAZIVO_API bool FindForcedAutoinclude(const String& name, String& marker);
DIDAZIVO_API bool FindForcedAdd(const String& name, String& addedName, String& marker);
// The forced-macro texts that run before the program (kind 1 entries).
DIDAZIVO_API std::vector<String> ForcedMacroTexts();

// Records stay where they are while the list grows.
DIDAZIVO_API MacroCallRecord* FindOrRecordMacroCall(const lex& name);
DIDAZIVO_API void RecordMacroParam(MacroCallRecord& record, const String& name, const String& value);
// Writes the recorded calls (nothing when no call has a parameter) to the
// file named after the program (the configured name, else that of `source`);
// returns the path written, empty when nothing was written.
DIDAZIVO_API String WriteMacroParams(const String& source = String());

// Read access for tests and tools.
DIDAZIVO_API const std::vector<ForcedMacro>& ForcedMacroList();
DIDAZIVO_API const std::vector<SavedMacro>& SavedMacroList();
DIDAZIVO_API const std::deque<MacroCallRecord>& RecordedMacroCalls();
// Forgets every list (the start of a run).
DIDAZIVO_API void ClearForcedMacros();
