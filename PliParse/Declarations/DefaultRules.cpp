// DEFAULT rules: rule lists, matching, application and the debug dump.
#include "PliParse/Declarations/DefaultRules.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DeclarationMessages.h"
#include "PliParse/NodeMarks.h"
#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/Files.h"
#include "baselib/NodeArena.h"

#include <unordered_map>
#include <vector>

namespace {

constexpr int msgRequiresAttribute = 5726;

constexpr _int256_ kSizeAttributes = AttrSet({aBOUND, synm_precision_attribute, synm_scale_attribute});

// What the built-in rules give: the rule's own attributes and, when `value`
// is not empty, one VALUE item with its precision and scale.
struct BuiltinRule {
    _int256_ attrs;
    _int256_ value;
    int precision = 0;
    int scale = 0;
};

constexpr _int256_ kPrecision = AttrSet({synm_precision_attribute});
constexpr _int256_ kPrecisionScale = AttrSet({synm_precision_attribute, synm_scale_attribute});

// The rules that apply to every name, first to last. The whole-domain VALUE
// items read the attribute table, so the list is made on first use.
std::vector<BuiltinRule> EveryNameRules() {
    return {
        {AttrSet({aAUTOMATIC}), {}},
        {AttrSet({aREAL}), {}},
        {AttrSet({aDECIMAL}), {}},
        {AttrSet({aCHARACTER}), {}},
        {AttrSet({aSIGNED}), {}},
        {{}, AttrSet({aFLOAT, aBINARY}) | kPrecision, 21, 0},
        {{}, AttrSet({aFLOAT, aDECIMAL}) | kPrecision, 6, 0},
        {{}, AttrSet({aFIXED, aBINARY}) | kPrecisionScale, 15, 0},
        {{}, AttrSet({aFIXED, aDECIMAL}) | kPrecisionScale, 5, 0},
        {AttrSet({aEXTERNAL}), DomBits(dFILE)},
        {AttrSet({aEXTERNAL}), DomBits(dENTRY)},
        {AttrSet({aNONVARYING}), AttrSet({aCHARACTER})},
        {AttrSet({aNONVARYING}), AttrSet({aGRAPHIC})},
        {AttrSet({aNONVARYING}), AttrSet({aBIT})},
    };
}

PliAttr* NewSet(const _int256_& attrs) {
    auto* set = new PliAttr();
    set->SetMask(attrs);
    return set;
}

CpliDefault* NewRule(CpliTarget* target, const BuiltinRule& rule) {
    PliAttr* attrs = NewSet(rule.attrs);
    if (!rule.value.IsNull()) {
        PliAttr* item = NewSet(rule.value);
        item->precision = rule.precision;
        item->scale = rule.scale;
        attrs->SetValues(new CSequence(item));
    }
    return new CpliDefault(target, attrs);
}

CpliTarget* RangeTarget(std::initializer_list<std::pair<char16_t, char16_t>> intervals) {
    auto* ranges = new CSequence();
    for (const auto& [first, last] : intervals) {
        auto* range = new CpliRange();
        range->kind = CpliRange::INTERVAL;
        range->First = String(1, first);
        range->Last = String(1, last);
        ranges->AddNext(range);
    }
    return new CpliTarget(ranges);
}

// Read from the front: every name but I:N, I:N, the rules for every name,
// the same for descriptors, and the closing null element.
DefaultRuleList BuildBuiltinRules() {
    // The rules live as long as the library, beyond any program's nodes.
    NodeArena::Scope scope(NodeArena::Default());
    std::vector<CpliDefault*> rules;
    // FLOAT DECIMAL(6) is the default of every name that does not start with
    // I to N: also of one starting with $, #, @ or a letter beyond A to Z
    // (A:H and O:Z alone left those with no scale and no precision).
    rules.push_back(NewRule(RangeTarget({{u'\1', u'H'}, {u'O', u'\uFFFF'}}),
                            {AttrSet({aREAL, aFLOAT, aDECIMAL}),
                             AttrSet({aREAL, aFLOAT, aDECIMAL}) | kPrecision, 6, 0}));
    rules.push_back(NewRule(RangeTarget({{u'I', u'N'}}),
                            {AttrSet({aREAL, aFIXED, aBINARY}),
                             AttrSet({aREAL, aFIXED, aBINARY}) | kPrecisionScale, 15, 0}));
    for (CpliTarget::Kind kind : {CpliTarget::ALL, CpliTarget::DESCRIPTORS})
        for (const BuiltinRule& rule : EveryNameRules()) rules.push_back(NewRule(new CpliTarget(kind), rule));
    DefaultRuleList list;
    list.Push(nullptr);
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) list.Push(*rule);
    return list;
}

_int256_ MaskOf(const CpliAttrBase* set) { return set ? set->GetMask() : _int256_(); }

CSequence* ValuesOf(const CpliDefault* rule) {
    const CpliAttrBase* attrs = rule->GetAttrs();
    return attrs ? attrs->GetValues() : nullptr;
}

// Calls `visit` with each VALUE item of the rule, in order.
template <class Visit>
void ForEachValueItem(const CpliDefault* rule, Visit visit) {
    const CSequence* values = ValuesOf(rule);
    if (!values) return;
    for (NodeRef* slot = values->First(); slot; slot = slot->Next()) {
        CNode* node = slot->Get();
        if (node && IsNodeKind(node, CpliAttrBase::ClassMark())) visit(static_cast<CpliAttrBase*>(node));
    }
}

// ConfBits of a set's mask. The rules ask it of one mask many times in a
// row, so the last answer is kept (ConfBits of the empty set is empty). Kept
// process-wide like the rest of the parse's state: a thread-local variable
// of a shared library costs a call on every access.
const _int256_& ConflictsOf(const _int256_& mask) {
    static _int256_ lastMask, lastConflicts;
    if (mask != lastMask) {
        lastMask = mask;
        lastConflicts = ConfBits(mask);
    }
    return lastConflicts;
}

bool Covers(const _int256_& set, const _int256_& wanted) { return (wanted & ~set).IsNull(); }

void ApplyUserRules(PliAttr& set, const String& name, const Pos* at) {
    for (const CpliDefault* rule : CurrentDefaultRules()) {
        if (!rule || !RuleApplies(rule, name, set)) continue;
        // A rule that gives nothing ends the user rules for the name.
        if (MaskOf(rule->GetAttrs()).IsNull() && !ValuesOf(rule)) return;
        ApplyRule(set, rule, at);
    }
}

// A built-in rule as RuleApplies reads it, taken from its nodes once: every
// declared name is tested against all of them.
struct BuiltinTest {
    const CpliDefault* rule;
    CpliTarget::Kind kind;
    std::vector<std::pair<char16_t, char16_t>> intervals;  // a RANGE target's first characters
    _int256_ tested;                                        // what a VALUE item must find in the set
    std::vector<_int256_> values;                           // the VALUE items' masks
    bool hasValues;
};

BuiltinTest MakeBuiltinTest(const CpliDefault* rule) {
    const CpliTarget* target = rule->GetTarget();
    BuiltinTest test{rule, target ? target->kind : CpliTarget::OOPS, {},
                     ~(kSizeAttributes | MaskOf(rule->GetAttrs())), {}, ValuesOf(rule) != nullptr};
    if (const CSequence* ranges = target ? target->GetRanges() : nullptr)
        for (NodeRef* slot = ranges->First(); slot; slot = slot->Next())
            if (auto* range = NodeIf<CpliRange>(slot->Get())) {
                // The built-in ranges are letter intervals (see BuildBuiltinRules).
                if (range->kind == CpliRange::INTERVAL && !range->First.isEmpty() && !range->Last.isEmpty())
                    test.intervals.emplace_back(range->First[0], range->Last[0]);
            }
    ForEachValueItem(rule, [&](const CpliAttrBase* item) { test.values.push_back(item->GetMask()); });
    return test;
}

const std::vector<BuiltinTest>& BuiltinTests() {
    static const std::vector<BuiltinTest> tests = [] {
        std::vector<BuiltinTest> made;
        for (const CpliDefault* rule : BuiltinDefaultRules()) {
            if (!rule) break;
            made.push_back(MakeBuiltinTest(rule));
        }
        return made;
    }();
    return tests;
}

// RuleApplies of a built-in rule.
bool BuiltinApplies(const BuiltinTest& test, const String& name, const PliAttr& set) {
    switch (test.kind) {
    case CpliTarget::ALL: break;
    case CpliTarget::DESCRIPTORS:
        if (!set.Is(aPARAMETER) && !set.Is(synm_return_value)) return false;
        break;
    case CpliTarget::RANGE: {
        if (name.isEmpty()) return false;
        const char16_t first = name[0];
        bool inside = false;
        for (const auto& [low, high] : test.intervals) inside = inside || (low <= first && first <= high);
        if (!inside) return false;
        break;
    }
    default: return false;
    }
    if (!test.hasValues) return true;
    const _int256_ mask = set.GetMask();
    const _int256_& conflicts = ConflictsOf(mask);
    for (const _int256_& value : test.values)
        if (Covers(mask, value & test.tested) && (value & conflicts).IsNull()) return true;
    return false;
}

void ApplyEachBuiltinRule(PliAttr& set, const String& name, const Pos* at) {
    for (const BuiltinTest& test : BuiltinTests())
        if (BuiltinApplies(test, name, set)) ApplyRule(set, test.rule, at);
}

// The intervals of each RANGE target among the built-in rules, in order.
using Intervals = std::vector<std::pair<char16_t, char16_t>>;
const std::vector<Intervals>& BuiltinRanges() {
    static const std::vector<Intervals> ranges = [] {
        std::vector<Intervals> made;
        for (const BuiltinTest& test : BuiltinTests())
            if (test.kind == CpliTarget::RANGE) made.push_back(test.intervals);
        return made;
    }();
    return ranges;
}

// Which RANGE targets of the built-in rules hold the name, one bit each: all
// the name adds to the mask in deciding which built-in rules apply.
unsigned BuiltinRangesOf(const String& name) {
    if (name.isEmpty()) return 0;
    const char16_t first = name[0];
    unsigned ranges = 0, bit = 1;
    for (const Intervals& intervals : BuiltinRanges()) {
        for (const auto& [low, high] : intervals)
            if (low <= first && first <= high) ranges |= bit;
        bit <<= 1;
    }
    return ranges;
}

// What the built-in rules do to a set: they add attributes, and precision
// and scale values with their attributes (their sets have no keyword items
// and no other values). That depends on the mask and the name's ranges
// alone, so each outcome is worked out once and then copied.
struct BuiltinOutcome {
    _int256_ added;
    int precision = 0;
    int scale = 0;
};

struct BuiltinKey {
    _int256_ mask;
    unsigned ranges;
    bool operator==(const BuiltinKey&) const = default;
};

struct BuiltinKeyHash {
    std::size_t operator()(const BuiltinKey& key) const {
        std::size_t h = key.ranges;
        for (int i = 0; i < _int256_::kWords; ++i) h = h * 0x9E3779B97F4A7C15ull + key.mask.I()[i];
        return h ^ (h >> 29);
    }
};

// Distinct masks are few in a program; the table is emptied should a
// generated source have very many.
constexpr std::size_t kMaxBuiltinOutcomes = 4096;

void ApplyBuiltinRules(PliAttr& set, const String& name, const Pos* at) {
    // One bit per RANGE target in the key (the built-in rules have two).
    if (BuiltinRanges().size() > 32) return ApplyEachBuiltinRule(set, name, at);

    static std::unordered_map<BuiltinKey, BuiltinOutcome, BuiltinKeyHash> outcomes;
    const _int256_ before = set.GetMask();
    const BuiltinKey key{before, BuiltinRangesOf(name)};
    if (auto known = outcomes.find(key); known != outcomes.end()) {
        const BuiltinOutcome& outcome = known->second;
        set.SetMask(before | outcome.added);
        if (outcome.added.Is(synm_precision_attribute)) set.precision = outcome.precision;
        if (outcome.added.Is(synm_scale_attribute)) set.scale = outcome.scale;
        return;
    }
    ApplyEachBuiltinRule(set, name, at);
    if (outcomes.size() >= kMaxBuiltinOutcomes) outcomes.clear();
    outcomes.emplace(key, BuiltinOutcome{set.GetMask() & ~before, set.precision, set.scale});
}

// An ENTRY, GENERIC or WHEN item describes what it returns: without a
// RETURNS of its own, what the default attributes give its name (I to N:
// FIXED BINARY(15), others FLOAT DECIMAL(6), and the DEFAULT rules in
// force). The descriptor itself stays nameless.
void AddGeneratedReturns(PliAttr& set, const String& name) {
    static const Pos nowhere;
    auto* descriptor = new PliAttr();
    CpliDeclare* returns = descriptor->CompleteDeclareAttributes(name, &nowhere);
    set.SetReturns(returns);
    if (!returns) return;
    returns->Repr = String();
    // Implied, not written: no source text.
    returns->SetNodeStart(FileCoordinate::None());
    returns->SetNodeEnd(FileCoordinate::None());
    MarkGenerated(returns);
}

void RequireAttribute(const PliAttr& set, Attr present, Attr required, const Pos* at) {
    if (set.Is(present) && !set.Is(required))
        DeclarationError(at, msgRequiresAttribute, AttrRepr(present), AttrRepr(required));
}

}  // namespace

// ---------------------------------------------------------------- lists

DefaultRuleList& CurrentDefaultRules() {
    static DefaultRuleList rules;
    return rules;
}

void ResetDefaultRules() { CurrentDefaultRules().Clear(); }

const DefaultRuleList& BuiltinDefaultRules() {
    static const DefaultRuleList rules = BuildBuiltinRules();
    return rules;
}

const _int256_& SizeAttributeMask() { return kSizeAttributes; }

// ---------------------------------------------------------------- matching

bool RangeMatches(const CpliRange* range, const String& name) {
    if (!range || name.isEmpty()) return false;
    switch (range->kind) {
    case CpliRange::INTERVAL:
        // First characters only, as written: no case folding.
        return !range->First.isEmpty() && !range->Last.isEmpty() && range->First[0] <= name[0] &&
               name[0] <= range->Last[0];
    case CpliRange::PREFIX: return name.view().starts_with(range->First.view());
    default:
        if (!DoDebug()) _Zv_ASSERT("PliParse\\Default", 53);
        return false;
    }
}

bool TargetMatches(const CpliTarget* target, const String& name, bool descriptor) {
    if (!target) return false;
    switch (target->kind) {
    case CpliTarget::ALL: return true;
    case CpliTarget::DESCRIPTORS: return descriptor;
    default: break;
    }
    const CSequence* ranges = target->GetRanges();
    if (!ranges) return false;
    for (NodeRef* slot = ranges->First(); slot; slot = slot->Next()) {
        CNode* node = slot->Get();
        if (node && IsNodeKind(node, CpliRange::ClassMark()) && RangeMatches(static_cast<CpliRange*>(node), name))
            return target->kind == CpliTarget::RANGE;
    }
    return false;
}

bool RuleApplies(const CpliDefault* rule, const String& name, const PliAttr& set) {
    const bool descriptor = set.Is(aPARAMETER) || set.Is(synm_return_value);
    if (!rule || !TargetMatches(rule->GetTarget(), name, descriptor)) return false;
    if (!ValuesOf(rule)) return true;
    // A VALUE item matches a set that holds its attributes, apart from sizes
    // and from what the rule gives anyway, and that conflicts with none.
    const _int256_ mask = set.GetMask();
    const _int256_ conflicts = ConflictsOf(mask);
    const _int256_ tested = ~(kSizeAttributes | MaskOf(rule->GetAttrs()));
    bool applies = false;
    ForEachValueItem(rule, [&](const CpliAttrBase* item) {
        const _int256_ value = item->GetMask();
        applies = applies || (Covers(mask, value & tested) && (value & conflicts).IsNull());
    });
    return applies;
}

void ApplyRule(PliAttr& set, const CpliDefault* rule, const Pos* /*at*/) {
    if (!rule) return;
    // What the rule gives is added unless present or in conflict; sizes come
    // from the VALUE items, each used when it fits, so one may give a
    // precision and a later one a length.
    if (const CpliAttrBase* attrs = rule->GetAttrs()) {
        const _int256_ mask = set.GetMask();
        set.MergeAttributes(attrs, ~(ConflictsOf(mask) | mask | _int256_::Bit(aVALUE_OTHER)), nullptr, false);
    }
    ForEachValueItem(rule, [&](const CpliAttrBase* item) {
        const _int256_ mask = set.GetMask();
        const _int256_ value = item->GetMask();
        const _int256_ missingSizes = kSizeAttributes & value & ~mask;
        if (Covers(mask, value & ~kSizeAttributes) && !missingSizes.IsNull() &&
            (value & ConflictsOf(mask)).IsNull())
            set.MergeAttributes(item, kSizeAttributes & ~mask, nullptr, false);
    });
}

// ---------------------------------------------------------------- application

namespace {

// An ENTRY or FILE item that names storage: VARIABLE, or a storage class
// (which only a variable can have).
bool IsEntryOrFileVariable(const PliAttr& set) {
    const AttDom domain = Dom(set.GetMask(), kDATA);
    if (domain != dENTRY && domain != dFILE) return false;
    for (Attr storage : {aVARIABLE, aAUTOMATIC, aSTATIC, aBASED, aCONTROLLED, aDEFINED, aPARAMETER})
        if (set.Is(storage)) return true;
    return false;
}

}  // namespace

void ApplyDefaults(PliAttr& set, const String& name, const Pos* at) {
    if (set.defaultsApplied) return;
    set.defaultsApplied = true;

    if (set.Conflicts(synm_not_variable).IsNull() && Dom(set.GetMask(), kDATA) != dNONE)
        set.AddAttribute(synm_not_variable, at);
    // SYSTEM asks for the language's defaults only. It conflicts with every
    // attribute a rule gives, so it leaves the set before the built-in rules;
    // what the declaration wrote stays.
    if (set.Is(aSYSTEM)) set.SetMask(set.GetMask() & ~_int256_::Bit(aSYSTEM));
    else ApplyUserRules(set, name, at);
    // Only entry and file constants are EXTERNAL by default; an entry or
    // file variable is INTERNAL unless it says otherwise.
    if (IsEntryOrFileVariable(set) && !set.Is(aEXTERNAL) && !set.Is(aINTERNAL)) set.AddAttribute(aINTERNAL, nullptr);
    ApplyBuiltinRules(set, name, at);

    const AttDom domain = Dom(set.GetMask(), kDATA);
    if ((domain == dENTRY || domain == dGENERIC || domain == dWHEN) && !set.GetReturns())
        AddGeneratedReturns(set, name);
    if ((domain == dENTRY || domain == dFILE) && !set.Is(aEXTERNAL) &&
        (ConfBits(aEXTERNAL) & set.GetMask()).IsNull())
        set.AddAttribute(aEXTERNAL, nullptr);

    RequireAttribute(set, aPOSITION, aDEFINED, at);
    RequireAttribute(set, aOPTIONAL, aPARAMETER, at);
    RequireAttribute(set, aLIST, aPARAMETER, at);
}

// ---------------------------------------------------------------- dump

void DumpDefaults(CNode* node, const String& fileName) {
    DebugStore store;
    if (!store.Open(fileName)) return;
    store << u"<Root>" << node << u"<Defaults>";
    for (CpliDefault* rule : CurrentDefaultRules()) {
        if (rule) rule->XMLInfo(store);
        else store << u"<NULL/>";
    }
    store << u"</Defaults>" << u"</Root>";
    store.Close();
}
