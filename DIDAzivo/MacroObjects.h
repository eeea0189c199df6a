#pragma once
// The objects that macro names stand for: routine descriptors (builtins and
// compiled macro procedures), variables, and the invocation record of a
// running macro procedure.
#include "DIDAzivo/MacroValue.h"
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// Builtin numbers; 30 is a macro procedure.
enum MacroBuiltin : int {
    mbSubstr = 0, mbCompileTime = 1, mbCompileDate = 2, mbCounter = 3, mbParmset = 4, mbLength = 5,
    mbIndex = 6, mbCopy = 7, mbDimension = 8, mbCollate = 9, mbComment = 10, mbHbound = 11, mbItem = 12,
    mbItemCount = 13, mbLbound = 14, mbMacArgs = 15, mbMacCol = 16, mbMacEcho = 17, mbMacIndex = 18,
    mbMacLmar = 19, mbMacRmar = 20, mbMax = 21, mbMin = 22, mbQuote = 23, mbRepeat = 24, mbSysParm = 25,
    mbSystem = 26, mbSysVersion = 27, mbTranslate = 28, mbVerify = 29, mbProcedure = 30,
};

class MacroCode;  // the compiled body of a macro procedure

class DIDAZIVO_API MacroRoutine {
public:
    int id = mbProcedure;
    String name;                              // upper-cased
    std::vector<MacroType> parameterTypes;
    std::vector<lex> parameterNames;
    std::vector<unsigned char> keywordFlags;  // one per parameter
    std::vector<lex> defaultValues;           // one per parameter
    std::vector<unsigned char> defaultFlags;  // one per parameter
    MacroType resultType;
    bool statementForm = false;  // STATEMENT option
    bool anyArguments = false;   // declared with (*)
    // No RETURNS: the result is the ANSWER text in slot 0. ANSWER scanned it as
    // its options say, so open text does not rescan it (it scans it once).
    bool noReturns = false;
    int slotCount = 0;           // local slots of an invocation (answer, parameters, locals)
    std::vector<std::pair<int, MacroType>> arrayLocals;  // slot and type of each declared array
    MacroCode* code = nullptr;   // null when the body's jumps could not all be resolved

    bool IsBuiltin() const { return id >= 0 && id < mbProcedure; }
    int ParameterCount() const { return int(parameterTypes.size()); }
    // The index of the parameter of that name (upper-cased, full width), or -1.
    int ParameterIndex(const String& name) const;
};

// The builtin of that name that exists at the language level in force
// (MacroDialectLevel), or null. Names are compared upper-cased and in full
// width. The descriptors are constant and live for the process.
DIDAZIVO_API const MacroRoutine* DeclareBuiltin(const String& name);

// ---------------------------------------------------------------------------
class DIDAZIVO_API MacroVariable : public MacroType {
public:
    struct ParameterTag {};
    struct ProcedureTag {};

    // A variable: active, rescanned, internal; the initial value of its type.
    MacroVariable(const MacroType& type, const lex& name);
    // A parameter of a macro procedure, number `number`; its type is set later.
    MacroVariable(ParameterTag, const lex& name, int number);
    // A procedure's entry: inactive, bound to `code`, defined by the procedure.
    MacroVariable(ProcedureTag, const lex& name, const MacroRoutine* code);
    // An entry variable: active, not yet bound.
    MacroVariable(ProcedureTag, const lex& name);

    lex name;
    bool active = false;
    bool rescan = false;
    bool internal = false;
    bool procedureLocal = false;
    bool parameter = false;
    bool declaredEntry = false;
    int localNumber = 0;
    std::optional<MacroValue> value;
    const MacroRoutine* code = nullptr;
    bool definedByProcedure = false;
    bool implicit = false;
    bool declaredWhileInactive = false;
    unsigned char nesting = 0;
    bool unassigned = false;
    bool declaredInBody = false;  // a procedure body's DECLARE gave it its type

    const MacroType& Type() const { return *this; }
    void SetType(const MacroType& type) { static_cast<MacroType&>(*this) = type; }

    // FIXED as "% 8d" text; any other type a copy of the value.
    MacroValue ValueCopy() const;
    // The value that replaces the name in open text: rescanned (mode 0) or
    // scanned (mode 1) through `rescan` unless the variable is NORESCAN or
    // the mode is 2 (no scan).
    template <class Scanner>
    MacroValue ReplacementValue(int mode, Scanner&& scanner) const {
        MacroValue copy = ValueCopy();
        if (rescan && mode != 2) copy.text = scanner(copy.text, mode);
        return copy;
    }
};

// The value a variable of that type starts with: an array value with its
// storage for known bounds, else by code (CHAR/BIT empty text, FIXED 0);
// none for ENTRY. Array sizes are bounded (the run ends above the cap).
DIDAZIVO_API std::optional<MacroValue> InitialValue(const MacroType& type, const Pos& at = Pos());

// ---------------------------------------------------------------------------
struct MacroStringHash {
    std::size_t operator()(const String& s) const noexcept { return s.Hash(); }
};

// One invocation of a macro procedure.
struct DIDAZIVO_API MacroInvocation {
    int number = 0;                    // MACINDEX
    String name;                       // the invocation text (MACECHO)
    int column = 0;                    // MACCOL: where the invocation started
    std::vector<MacroValue> slots;     // local slots; parameters first
    std::vector<bool> setFlags;        // per slot: the argument was given
    std::vector<String> argumentTexts; // MACARGS
    std::unordered_map<String, MacroValue, MacroStringHash> locals;  // values by name
    MacroInvocation* previous = nullptr;
};

DIDAZIVO_API void SetLocalValue(MacroInvocation& invocation, const String& name, const MacroValue& value);
DIDAZIVO_API MacroValue* GetLocalValue(MacroInvocation& invocation, const String& name);
