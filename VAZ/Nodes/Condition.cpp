// Condition names: the exported keyword table, GetName and the short forms.
#include "VAZ/Nodes/ConditionNames.h"
#include "VAZ/Nodes/Nodes.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// In ConditionType order, ctANYCONDITION to ctZERODIVIDE.
constexpr const char16_t* kConditions[] = {
    u"ANYCONDITION", u"AREA", u"ATTENTION", u"CHECK", u"CONDITION", u"CONVERSION",
    u"ENDFILE", u"ENDPAGE", u"ERROR", u"FINISH", u"FIXEDOVERFLOW", u"INVALIDOP",
    u"KEY", u"NAME", u"OVERFLOW", u"PENDING", u"RECORD", u"SIZE", u"STORAGE",
    u"STRINGRANGE", u"STRINGSIZE", u"SUBSCRIPTRANGE", u"TRANSMIT", u"UNDEFINEDFILE",
    u"UNDERFLOW", u"ZERODIVIDE"};
constexpr std::size_t kCount = std::size(kConditions);
static_assert(kCount == CpliCondition::ctUNKNOWN);

// The short forms the language allows, in the same order (a condition
// without one has its name again).
constexpr const char16_t* kShortNames[] = {
    u"ANYCOND", u"AREA", u"ATTN", u"CHECK", u"COND", u"CONV", u"ENDFILE", u"ENDPAGE", u"ERROR",
    u"FINISH", u"FOFL", u"INVALIDOP", u"KEY", u"NAME", u"OFL", u"PENDING", u"RECORD", u"SIZE",
    u"STORAGE", u"STRG", u"STRZ", u"SUBRG", u"TRANSMIT", u"UNDF", u"UFL", u"ZDIV"};
static_assert(std::size(kShortNames) == kCount);

// The "NO" forms are built by the compiler, so the exported table is constant
// data that is ready before any start-up code runs. A name too long for its
// row fails the build.
constexpr std::size_t kLongest = 16;  // NOSUBSCRIPTRANGE

struct NegatedNames {
    char16_t text[kCount][kLongest + 1];
};

constexpr NegatedNames MakeNegated() {
    NegatedNames out{};
    for (std::size_t i = 0; i < kCount; ++i) {
        out.text[i][0] = u'N';
        out.text[i][1] = u'O';
        for (std::size_t k = 0; kConditions[i][k]; ++k) out.text[i][2 + k] = kConditions[i][k];
    }
    return out;
}
constexpr NegatedNames kNegated = MakeNegated();

constexpr std::array<const char16_t*, 2 * kCount> MakeNames() {
    std::array<const char16_t*, 2 * kCount> names{};
    for (std::size_t i = 0; i < kCount; ++i) {
        names[i] = kConditions[i];
        names[kCount + i] = kNegated.text[i];
    }
    return names;
}
constexpr std::array<const char16_t*, 2 * kCount> kNames = MakeNames();

}  // namespace

const char16_t* const* const CpliCondition::Names = kNames.data();

// The table has no row for ctUNKNOWN, so each negated code sits one row
// below its value.
String CpliCondition::GetName() const {
    if (type >= ctANYCONDITION && type <= ctZERODIVIDE) return String(Names[type]);
    if (type >= ctNOANYCONDITION && type <= ctNOZERODIVIDE) return String(Names[type - 1]);
    return String();
}

const char16_t* const* ConditionShortNames() { return kShortNames; }

String ConditionShortName(const CpliCondition& condition) {
    const int type = condition.type;
    if (type >= CpliCondition::ctANYCONDITION && type <= CpliCondition::ctZERODIVIDE)
        return String(kShortNames[type]);
    if (type >= CpliCondition::ctNOANYCONDITION && type <= CpliCondition::ctNOZERODIVIDE)
        return u"NO" + String(kShortNames[std::size_t(type - CpliCondition::ctNOANYCONDITION)]);
    return String();
}
