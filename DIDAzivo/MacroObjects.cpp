/*
 * Looks up builtin macro functions by name and builds the variable objects and invocation-local
 * values that macro names resolve to. A constant row table is turned once into routine
 * descriptors, and a look-up returns a pointer into that array, so the two must keep the same
 * order. Variables get their starting value through InitialValue, which checks array sizes before
 * creating storage and can therefore end the run from inside a constructor. Objects built without
 * a value rely on ValueCopy to make one from their type when read.
 */
#include "DIDAzivo/MacroObjects.h"

#include "DIDAzivo/MacroLimits.h"
#include "DIDAzivo/MacroNames.h"
#include "DIDAzivo/MacroProcessor.h"
#include "baselib/Check.h"

#include <array>

namespace {

struct BuiltinRow {
    const char16_t* name;
    int id;
    bool level20Only;
    const char* parameters;  // one letter a parameter: C CHAR, F FIXED, B BIT
    char result;
};

// In look-up order.
constexpr BuiltinRow kBuiltins[] = {
    {u"COMPILETIME", mbCompileTime, false, "", 'C'}, {u"COMPILEDATE", mbCompileDate, true, "", 'C'},
    {u"COUNTER", mbCounter, false, "", 'C'},         {u"INDEX", mbIndex, false, "CCF", 'F'},
    {u"LENGTH", mbLength, false, "C", 'F'},          {u"PARMSET", mbParmset, true, "C", 'B'},
    {u"MACPARMSET", mbParmset, false, "C", 'B'},     {u"SUBSTR", mbSubstr, false, "CFF", 'C'},
    {u"COLLATE", mbCollate, false, "", 'C'},         {u"COMMENT", mbComment, false, "C", 'C'},
    {u"HBOUND", mbHbound, false, "", 'F'},           {u"ITEM", mbItem, true, "CF", 'C'},
    {u"ITEMCOUNT", mbItemCount, true, "C", 'F'},     {u"LBOUND", mbLbound, false, "", 'F'},
    {u"MACARGS", mbMacArgs, true, "", 'C'},          {u"MACCOL", mbMacCol, false, "", 'F'},
    {u"MACECHO", mbMacEcho, true, "", 'C'},          {u"MACINDEX", mbMacIndex, true, "", 'C'},
    {u"MACLMAR", mbMacLmar, false, "", 'F'},         {u"MACRMAR", mbMacRmar, false, "", 'F'},
    {u"MAX", mbMax, false, "F", 'F'},                {u"MIN", mbMin, false, "F", 'F'},
    {u"QUOTE", mbQuote, false, "C", 'C'},            {u"REPEAT", mbRepeat, false, "CF", 'C'},
    {u"SYSPARM", mbSysParm, false, "", 'C'},         {u"SYSTEM", mbSystem, false, "", 'C'},
    {u"SYSVERSION", mbSysVersion, false, "", 'C'},   {u"TRANSLATE", mbTranslate, false, "CCC", 'C'},
    {u"VERIFY", mbVerify, false, "CCF", 'F'},        {u"COPY", mbCopy, true, "CF", 'C'},
    {u"DIMENSION", mbDimension, true, "FF", 'F'},
};
constexpr std::size_t kBuiltinCount = std::size(kBuiltins);

// Letters other than F and B give CHAR.
MacroType TypeOfLetter(char letter) {
    return MacroType(letter == 'F' ? mtFixed : letter == 'B' ? mtBit : mtChar);
}

// The per-parameter vectors grow together, so one index serves them all: "CFF" of SUBSTR gives
// three entries typed CHAR, FIXED, FIXED, with blank names and defaults.
MacroRoutine MakeDescriptor(const BuiltinRow& row) {
    MacroRoutine r;
    r.id = row.id;
    r.name = String(row.name);
    for (const char* p = row.parameters; *p; ++p) {
        r.parameterTypes.push_back(TypeOfLetter(*p));
        r.parameterNames.emplace_back();
        r.keywordFlags.push_back(0);
        r.defaultValues.emplace_back();
        r.defaultFlags.push_back(0);
    }
    r.resultType = TypeOfLetter(row.result);
    return r;
}

// Built on the first call and never changed afterwards, which keeps the pointers DeclareBuiltin
// returns valid.
const std::array<MacroRoutine, kBuiltinCount>& Descriptors() {
    static const std::array<MacroRoutine, kBuiltinCount> table = [] {
        std::array<MacroRoutine, kBuiltinCount> t;
        for (std::size_t i = 0; i < kBuiltinCount; ++i) t[i] = MakeDescriptor(kBuiltins[i]);
        return t;
    }();
    return table;
}

}  // namespace

const MacroRoutine* DeclareBuiltin(const String& name) {
    String key = name;
    key = key.Upper().GetFullWidth();
    for (std::size_t i = 0; i < kBuiltinCount; ++i) {
        // Tested before the name, so at another level COPY is simply not found and the result is
        // null.
        if (kBuiltins[i].level20Only && MacroDialectLevel != 20) continue;
        // The row's position, not its id, picks the descriptor: "substr" matches row 7, whose id
        // is mbSubstr, 0.
        if (String(kBuiltins[i].name).GetFullWidth() == key) return &Descriptors()[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
MacroVariable::MacroVariable(const MacroType& type, const lex& name)
    : MacroType(type), name(name), active(true), rescan(true), internal(true), value(InitialValue(type, name.start)),
      unassigned(true) {}

// The type is still the default here and `value` stays empty; SetType does not fill it.
MacroVariable::MacroVariable(ParameterTag, const lex& name, int number)
    : name(name), active(true), rescan(true), internal(true), parameter(true), localNumber(number), unassigned(true) {}

MacroVariable::MacroVariable(ProcedureTag, const lex& name, const MacroRoutine* code)
    : MacroType(mtEntry), name(name), rescan(true), internal(true), code(code), definedByProcedure(true),
      unassigned(true) {}

MacroVariable::MacroVariable(ProcedureTag, const lex& name)
    : MacroType(mtEntry), name(name), active(true), rescan(true), internal(true), unassigned(true) {}

MacroValue MacroVariable::ValueCopy() const {
    // Reached for entries and for parameters without a value; the object itself stays unchanged.
    if (!value) return MakeValue(Type());
    if (typeCode == mtFixed) return MacroValue(FixedText(value->fixed));
    return *value;
}

std::optional<MacroValue> InitialValue(const MacroType& type, const Pos& at) {
    if (type.dimensioned && !type.boundsUnknown) {
        // Must come before the storage is created: an array over the cap ends the run here instead
        // of allocating first.
        CheckMacroArraySize(type.ElementCount(), at);
        MacroValue value;
        CreateArrayStorage(value, type);
        return value;
    }
    switch (type.typeCode) {
    case mtChar:
    case mtBit:
    case mtFixed: return MacroValue();
    case mtEntry: return std::nullopt;
    default: _Zv_ASSERT("DIDAzivo\\Var", 135); return std::nullopt;
    }
}

// Overwrites an earlier value of that name. The name is used as given, without normalizing, so
// reads must spell it the same way.
void SetLocalValue(MacroInvocation& invocation, const String& name, const MacroValue& value) {
    invocation.locals[name] = value;
}

// Null when the name was never set; looking it up adds no entry. The pointer refers to the stored
// value, so writes through it change the local.
MacroValue* GetLocalValue(MacroInvocation& invocation, const String& name) {
    auto it = invocation.locals.find(name);
    return it == invocation.locals.end() ? nullptr : &it->second;
}

// Both sides are normalized, so case and width don't matter; with duplicate names the first
// parameter wins.
int MacroRoutine::ParameterIndex(const String& name) const {
    const String key = NormalizeMacroName(name);
    for (std::size_t i = 0; i < parameterNames.size(); ++i)
        if (NormalizeMacroName(parameterNames[i].text) == key) return int(i);
    return -1;
}
