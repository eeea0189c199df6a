#include "DIDAzivo/MacroState.h"

#include "DIDAzivo/MacroObjects.h"

#include <array>

namespace {
// At namespace scope, read inline: every name of the open text asks the
// symbol table, and a function's static behind an exported call cost more
// than the look-up's own test.
std::unique_ptr<MacroState> state;

[[gnu::always_inline]] inline MacroState& State() {
    if (!state) [[unlikely]] state = std::make_unique<MacroState>();
    return *state;
}

using Table = MacroNameTable<MacroSymbol>;

Table& Symbols() { return State().symbols; }

// One rule for labels and objects: fill an entry that lacks the word, refuse
// a duplicate at the current level, hide an outer one otherwise.
template <class T>
bool Define(const String& name, T* item, T* MacroSymbol::*word, bool global) {
    Table& table = Symbols();
    const String key = NormalizeMacroName(name);
    Table::Entry* e = table.Find(key);
    if (e && !(e->value.*word)) {
        e->value.*word = item;
        return true;
    }
    if (e && e->level >= table.level) return false;
    MacroSymbol symbol;
    symbol.*word = item;
    table.Insert(key, symbol, global ? 0 : table.level);
    return true;
}
}  // namespace

MacroState& Macro() { return State(); }

void ResetMacroState() {
    // Emptied in place (the table's chains and the pool's room are kept for
    // the next run); a state not made yet is made on first use.
    if (!state) return;
    MacroState& run = *state;
    // Names point into the pool: the table goes first.
    run.symbols.Clear();
    static_cast<MacroRunValues&>(run) = MacroRunValues();
    run.pool.Clear();
}

MacroInvocation* CurrentInvocation() { return State().invocation; }

MacroNodeScope::MacroNodeScope() : mark_(State().pool.Mark()) {}

MacroNodeScope::~MacroNodeScope() { State().pool.ReleaseSince(mark_); }

// ---------------------------------------------------------------------------
namespace {
char16_t NormalUnit(char16_t c) { return ToFullWidth(ToUpper(c)); }

// The key units of ASCII, worked out once as the library loads (no guard
// asked at each use): every identifier of the open text is hashed unit by
// unit, and nearly all of its units are ASCII.
using AsciiUnits = std::array<char16_t, 0x80>;
const AsciiUnits kAsciiNormalUnits = [] {
    AsciiUnits table{};
    for (unsigned c = 0; c < table.size(); ++c) table[c] = NormalUnit(char16_t(c));
    return table;
}();

// NormalUnit, ASCII from the table.
struct FastNormalUnit {
    const AsciiUnits& ascii = kAsciiNormalUnits;
    char16_t operator()(char16_t c) const { return c < ascii.size() ? ascii[c] : NormalUnit(c); }
};
}  // namespace

String NormalizeMacroName(const String& name) {
    // One pass, one copy: every identifier of the open text is looked up.
    std::u16string key(name.view());
    const FastNormalUnit unit;
    for (char16_t& c : key) c = unit(c);
    return String(std::move(key));
}

bool IsMacroWord(const lex& token, std::initializer_list<const char16_t*> words) {
    if (token.kind != ltIdent) return false;
    // Unit by unit under the key's mapping, without building keys: every
    // statement's keyword is asked against the statement table.
    const std::u16string_view name = token.text.view();
    const FastNormalUnit unit;
    auto same = [&](const char16_t* word) {
        std::size_t i = 0;
        for (; word[i]; ++i)
            if (i == name.size() || unit(name[i]) != unit(word[i])) return false;
        return i == name.size();
    };
    for (const char16_t* word : words)
        if (same(word)) return true;
    return false;
}

Label* FindLabel(const String& name) {
    const Table::Entry* e = Symbols().Find(NormalizeMacroName(name));
    return e ? e->value.label : nullptr;
}

MacroVariable* FindMacroObject(const String& name) {
    // Every name of the open text is asked; most are no macro name.
    if (Symbols().Lacks(name.view(), FastNormalUnit())) return nullptr;
    const Table::Entry* e = Symbols().Find(NormalizeMacroName(name));
    return e ? e->value.object : nullptr;
}

bool IsLabelDefinedHere(const String& name) {
    const Table::Entry* e = Symbols().Find(NormalizeMacroName(name));
    return e && e->value.label && e->level == Symbols().level;
}

bool IsObjectDefinedHere(const String& name) {
    const Table::Entry* e = Symbols().Find(NormalizeMacroName(name));
    return e && e->value.object && e->level == Symbols().level;
}

bool DefineLabel(const String& name, Label* label) { return Define(name, label, &MacroSymbol::label, false); }

bool DefineObject(MacroVariable* object) {
    return Define(object->name.text, object, &MacroSymbol::object, false);
}

bool DefineGlobalObject(MacroVariable* object) {
    return Define(object->name.text, object, &MacroSymbol::object, true);
}

void EnterNameLevel() { Symbols().EnterLevel(); }

void LeaveNameLevel() { Symbols().LeaveLevel(); }

unsigned CurrentNameLevel() { return Symbols().level; }
