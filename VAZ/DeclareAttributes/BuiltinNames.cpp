// Builtin names to numbers and back. The names are the node library's name
// arrays plus the abbreviations PL/I accepts.
#include "VAZ/DeclareAttributes/BuiltinNames.h"

#include "VAZ/Common/ContextStacks.h"

#include <string>
#include <unordered_map>

namespace {

using Fn = CpliBuiltinCall;
using Sub = CpliBuiltinSubroutine;

// Numbers that stand for a variant of another builtin: no name gives them.
bool IsVariant(int number) {
    // The range test relies on the enumeration keeping the variants contiguous from ADD_4 to
    // TRANSLATE_3. A builtin with a name of its own numbered inside that range would no longer be
    // found by name.
    return (number >= Fn::ADD_4 && number <= Fn::TRANSLATE_3) || number == Fn::CHECKSTG_0;
}

// Spellings must be upper case: they become map keys as they stand, while the looked-up name is
// upper-cased first.
struct Abbreviation {
    Fn::BuiltinDescription number;
    const char16_t* spelling;
};
constexpr Abbreviation kAbbreviations[] = {
    {Fn::ALLOCATION, u"ALLOCN"},   {Fn::BINARY, u"BIN"},        {Fn::CHAR, u"CHAR"},
    {Fn::COMPLETION, u"CPLN"},     {Fn::COMPLEX, u"CPLX"},      {Fn::CURRENTSTORAGE, u"CSTG"},
    {Fn::DECIMAL, u"DEC"},         {Fn::DIM, u"DIM"},           {Fn::POINTER, u"PTR"},
    {Fn::PRECISION, u"PREC"},      {Fn::STORAGE, u"STG"},       {Fn::ALLOCATE, u"ALLOC"},
    {Fn::AUTOMATIC, u"AUTO"},      {Fn::BINARYVALUE, u"BINVALUE"},
    {Fn::BITLOCATION, u"BITLOC"},  {Fn::CENTERLEFT, u"CENTER"}, {Fn::CHARGRAPHIC, u"CHARG"},
    {Fn::LOCATION, u"LOC"},        {Fn::POINTERADD, u"PTRADD"}, {Fn::POINTERDIFF, u"PTRDIFF"},
    {Fn::POINTERSUBTRACT, u"PTRSUBTRACT"},                      {Fn::POINTERVALUE, u"PTRVALUE"},
};

std::u16string UpperCased(const String& name) {
    std::u16string upper(name.view());
    for (char16_t& c : upper) c = ToUpper(c);
    return upper;
}

using NameMap = std::unordered_map<std::u16string, int>;

// Upper-cased spellings to numbers. Entries go in in number order and the
// first one stays, so a hashed look-up gives what a walk of the table in
// number order would.
const NameMap& FunctionNames() {
    // Built on the first call and unchanged afterwards, so later look-ups only read it.
    static const NameMap names = [] {
        NameMap m;
        for (int n = 0; n < Fn::NOT_BUILTIN; ++n) {
            // A variant's name is that of its base builtin, so an entry for it could take the
            // base's place if its number came first.
            if (IsVariant(n)) continue;
            m.emplace(Fn::Names[n], n);
            for (const Abbreviation& a : kAbbreviations)
                if (a.number == n) m.emplace(a.spelling, n);
        }
        return m;
    }();
    return names;
}

const NameMap& SubroutineNames() {
    static const NameMap names = [] {
        NameMap m;
        for (int n = 0; n < Sub::NOT_BUILTIN_SUBROUTINE; ++n) m.emplace(Sub::Names[n], n);
        return m;
    }();
    return names;
}

// The caller passes its own "not found" number as `none`, so one search serves both tables. For
// example, "ptr" becomes PTR, which the abbreviations map to POINTER.
int Find(const NameMap& names, const String& name, int none) {
    auto it = names.find(UpperCased(name));
    return it == names.end() ? none : it->second;
}

}  // namespace

bool EqualNoCase(const String& a, const String& b) { return a.isSame(b); }

Fn::BuiltinDescription BuiltinFunctionId(const String& name) {
    return Fn::BuiltinDescription(Find(FunctionNames(), name, Fn::NOT_BUILTIN));
}

Sub::BuiltinSubroutineDescription BuiltinSubroutineId(const String& name) {
    return Sub::BuiltinSubroutineDescription(
        Find(SubroutineNames(), name, Sub::NOT_BUILTIN_SUBROUTINE));
}

String BuiltinFunctionName(int number) {
    // Variants pass this check although look-up never returns them, so going from a variant's
    // number to its name and back ends at the base builtin.
    if (number < 0 || number > Fn::Y4YEAR) return String();
    return String(Fn::Names[number]);
}

std::vector<std::u16string_view> BuiltinAbbreviations() {
    std::vector<std::u16string_view> spellings;
    // The views point at string literals, so they stay valid after the vector is gone.
    for (const Abbreviation& a : kAbbreviations) spellings.push_back(a.spelling);
    return spellings;
}

String BuiltinSubroutineName(int number) {
    // The bound includes NOT_BUILTIN_SUBROUTINE, so Names needs an entry there too, one more than
    // the look-up map reads.
    if (number < 0 || number > Sub::NOT_BUILTIN_SUBROUTINE) return String();
    return String(Sub::Names[number]);
}

void MakeBuiltinDeclare(CpliDeclare* declare) {
    auto* constructor = new CpliSimpleConstructor();
    constructor->SetType(new CpliBuiltin());
    declare->SetTypeConstructor(constructor);

    CpliBlock* block = GetCurrentBlock();
    // Without a current block only `declare` itself is changed, so the block holding the copies
    // must be current at the call.
    if (!block || !block->SubDeclarations) return;
    const unsigned uid = GetUID(declare);
    for (NodeRefPEntry* e = block->SubDeclarations->First(); e; e = e->Next()) {
        CNode* other = e->GetItem() ? e->GetItem()->Get() : nullptr;
        // The kind is tested before the cast because the list may hold other nodes. Matching
        // copies receive the same constructor object, not a duplicate, so a later change to it
        // shows in all of them.
        if (other && other != declare && GetUID(other) == uid && IsNodeKind(other, CpliDeclare::ClassMark()))
            ToCpliDeclare(other)->SetTypeConstructor(constructor);
    }
}
