// DEFAULT rules: matching, the built-in rules, user rules in block order and
// the attributes implied after the rules.
#include "../VAZ/ProgramTestSupport.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using Attrs = std::initializer_list<Attr>;

// The single item of a rule's VALUE list. Sizes left out stay 0.
struct ValueItem {
    Attrs attrs;
    int precision = 0;
    int scale = 0;
};

// The error table and the rules in force are shared by the whole process, so both are reset before
// and after each test; otherwise a rule pushed by one test would complete the sets of the next.
class PliParseDefaultRules : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ErrorTable->Reset();
        ResetDefaultRules();
    }
    // Undoes SetUp in reverse order, the base class last.
    void TearDown() override {
        ResetDefaultRules();
        ErrorTable->Reset();
        ProgramTest::TearDown();
    }

    // Writes the mask and the two numbers independently: a non-zero precision does not turn on
    // synm_precision_attribute. A caller that wants the precision to count as declared has to list
    // that attribute too.
    static PliAttr* Set(Attrs attrs, int precision = 0, int scale = 0) {
        auto* set = new PliAttr();
        set->SetMask(AttrSet(attrs));
        set->precision = precision;
        set->scale = scale;
        return set;
    }
    // Builds a rule from its target and the attributes it gives. With `value`, the set is also
    // marked aVALUE_OTHER and gets a one-item sequence holding the item's own attribute set; both
    // are needed for a VALUE list.
    static CpliDefault* Rule(CpliTarget* target, Attrs attrs, std::optional<ValueItem> value = {}) {
        PliAttr* set = Set(attrs);
        if (value) {
            set->Set(aVALUE_OTHER);
            set->SetValues(new CSequence(Set(value->attrs, value->precision, value->scale)));
        }
        return new CpliDefault(target, set);
    }
    static CpliTarget* All() { return new CpliTarget(CpliTarget::ALL); }
    static CpliTarget* Descriptors() { return new CpliTarget(CpliTarget::DESCRIPTORS); }
    // `last` matters for INTERVAL; a PREFIX range leaves it empty.
    static CpliRange* Range(CpliRange::Kind kind, const char* first, const char* last = "") {
        auto* range = new CpliRange();
        range->kind = kind;
        range->First = String(first);
        range->Last = String(last);
        return range;
    }
    static void Push(CpliDefault* rule) { CurrentDefaultRules().Push(rule); }

    // The set completed for `name`, at a position of its own.
    PliAttr& Applied(const char* name, PliAttr* set) {
        // Completes the set in place, so the reference returned is the caller's own object and can
        // be passed in again.
        ApplyDefaults(*set, String(name), &at_);
        return *set;
    }
    static int Reported(int number) {
        int n = 0;
        // The comparison adds 1 for a message with this number and 0 for another.
        for (const ReportedMessage& m : ErrorTable->Messages()) n += m.number == number;
        return n;
    }

    Pos at_{1, Coord(0, 3, 5, 5)};
};

// Masks are compared as lists of names, so a failed expectation prints the attributes and not raw
// bits.
std::string Names(const _int256_& s) { return AttrList(s).ToConstChar(); }

// Every attribute of `present` is in the set, none of `absent`.
void ExpectAttributes(const PliAttr& set, const _int256_& present, const _int256_& absent,
                      const char* context) {
    // Masking first limits the check to the attributes asked about: one that is in neither list
    // may be set or not without failing the test.
    EXPECT_EQ(Names(set.GetMask() & present), Names(present)) << context;
    EXPECT_EQ(Names(set.GetMask() & absent), "") << context;
}

// INTERVAL looks at the first character alone, so A:H covers HX although HX sorts after H. An
// empty name has no first character and is not covered. PREFIX needs the whole prefix: AB covers
// AB and ABC, but not the shorter A.
TEST_F(PliParseDefaultRules, RangesCoverByFirstCharacterOrPrefix) {
    const struct {
        CpliRange* range;
        const char* name;
        bool covered;
    } cases[] = {
        {Range(CpliRange::INTERVAL, "A", "H"), "A", true},
        {Range(CpliRange::INTERVAL, "A", "H"), "HX", true},
        {Range(CpliRange::INTERVAL, "A", "H"), "I", false},
        {Range(CpliRange::INTERVAL, "A", "H"), "b", false},  // no case folding
        {Range(CpliRange::INTERVAL, "A", "H"), "", false},
        {Range(CpliRange::PREFIX, "AB"), "ABC", true},
        {Range(CpliRange::PREFIX, "AB"), "AB", true},
        {Range(CpliRange::PREFIX, "AB"), "A", false},
        {Range(CpliRange::PREFIX, "AB"), "AC", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeMatches(c.range, String(c.name)), c.covered)
            << Text(c.range->First) << ":" << Text(c.range->Last) << " " << c.name;

    // A range of kind OOPS covers nothing, even though B lies between A and Z, and the call raises
    // exactly one internal report.
    ReportRecorder checks;
    EXPECT_FALSE(RangeMatches(Range(CpliRange::OOPS, "A", "Z"), String("B")));
    EXPECT_EQ(checks.Take(), (std::vector<Report>{{"PliParse\\Default", 53}}));
}

TEST_F(PliParseDefaultRules, TargetsMatchByKind) {
    // The recorder has to exist before the table below is built, because the RANGE target without
    // ranges reports from its construction.
    ReportRecorder checks;
    auto* ranges = new CSequence(Range(CpliRange::INTERVAL, "I", "N"));
    CpliTarget* range = new CpliTarget(ranges);
    // The descriptor flag decides for DESCRIPTORS: the same name X matches with it and fails
    // without it. The I:N target is shared by two rows, K inside the interval and A outside it.
    const struct {
        CpliTarget* target;
        const char* name;
        bool descriptor;
        bool matches;
    } cases[] = {
        {All(), "X", false, true},          {Descriptors(), "X", true, true},
        {Descriptors(), "X", false, false}, {range, "K", false, true},
        {range, "A", false, false},         {new CpliTarget(CpliTarget::RANGE), "K", false, false},
    };
    // A RANGE target made without its ranges is reported once, when made.
    EXPECT_EQ(checks.Take(), (std::vector<Report>{{"VAZ\\Nodes\\Default", 67}}));
    for (const auto& c : cases)
        EXPECT_EQ(TargetMatches(c.target, String(c.name), c.descriptor), c.matches)
            << int(c.target->kind) << " " << c.name << " " << c.descriptor;
}

TEST_F(PliParseDefaultRules, BuiltinRulesCompleteUndeclaredAttributes) {
    // FLOAT has a precision but no scale, so the scale attribute is left out here and included in
    // the FIXED set below.
    const _int256_ floatDecimal = AttrSet({aREAL, aFLOAT, aDECIMAL, synm_precision_attribute});
    const _int256_ fixedBinary =
        AttrSet({aREAL, aFIXED, aBINARY, synm_precision_attribute, synm_scale_attribute});
    // Partly declared sets are completed around what is written. X FIXED gets DECIMAL(5,0), while
    // I FLOAT gets DECIMAL(6) and not the BINARY its first letter would otherwise bring.
    const struct {
        const char* name;
        Attrs declared;
        _int256_ present;
        _int256_ absent;
        int precision, scale;
        // Non-zero just in the rows that also declare synm_precision_attribute; the expected
        // precision there is the same number, which shows that the defaults leave it alone.
        int declaredPrecision = 0;
    } cases[] = {
        {"A", {}, floatDecimal | AttrSet({aAUTOMATIC}), AttrSet({aFIXED, aBINARY, aCHARACTER}), 6, 0},
        {"HOURS", {}, floatDecimal, AttrSet({aFIXED}), 6, 0},
        {"ZETA", {}, floatDecimal, AttrSet({aFIXED}), 6, 0},
        {"I", {}, fixedBinary | AttrSet({aAUTOMATIC}), AttrSet({aFLOAT, aDECIMAL}), 15, 0},
        {"NUM", {}, fixedBinary, AttrSet({aFLOAT}), 15, 0},
        // Every name outside I to N is FLOAT DECIMAL(6), also one starting
        // with $, # or @ (it used to get no scale and no precision).
        {"#X", {}, floatDecimal | AttrSet({aAUTOMATIC}), AttrSet({aFIXED, aBINARY}), 6, 0},
        {"$X", {}, floatDecimal, AttrSet({aFIXED}), 6, 0},
        {"@X", {}, floatDecimal, AttrSet({aFIXED}), 6, 0},
        {"S", {aCHARACTER}, AttrSet({aCHARACTER, aNONVARYING, aAUTOMATIC}),
         AttrSet({aREAL, aFLOAT, aDECIMAL, synm_precision_attribute}), 0, 0},
        {"S", {aCHARACTER, aVARYING}, AttrSet({aVARYING}), AttrSet({aNONVARYING}), 0, 0},
        {"B", {aBIT}, AttrSet({aNONVARYING}), AttrSet({aFLOAT}), 0, 0},
        {"X", {aFIXED}, AttrSet({aFIXED, aDECIMAL, synm_precision_attribute, synm_scale_attribute}),
         AttrSet({aFLOAT, aBINARY}), 5, 0},
        // FIXED in the I:N rule's VALUE item conflicts, so the whole rule stays out.
        {"I", {aFLOAT}, AttrSet({aFLOAT, aDECIMAL, synm_precision_attribute}), AttrSet({aBINARY}), 6, 0},
        {"X", {aFIXED, synm_precision_attribute}, AttrSet({synm_precision_attribute}), {}, 9, 0, 9},
        // The same attributes again: a precision written stays the declared one.
        {"Y", {aFIXED, synm_precision_attribute}, AttrSet({synm_precision_attribute}), {}, 7, 0, 7},
        {"P", {aPARAMETER}, floatDecimal, AttrSet({aAUTOMATIC}), 6, 0},
        {"F", {aFILE}, AttrSet({aFILE, aEXTERNAL}), AttrSet({aREAL, aAUTOMATIC}), 0, 0},
        {"F", {aFILE, aINTERNAL}, AttrSet({aINTERNAL}), AttrSet({aEXTERNAL}), 0, 0},
        {"E", {aENTRY}, AttrSet({aENTRY, aEXTERNAL, synm_not_variable}), AttrSet({aREAL, aFLOAT}), 0, 0},
        {"X", {aFIXED}, {}, AttrSet({synm_not_variable}), 5, 0},
        {"E", {aLABEL}, AttrSet({synm_not_variable}), AttrSet({aEXTERNAL}), 0, 0},
    };
    for (const auto& c : cases) {
        // Each row needs a new set, since a set that has been completed once is not completed
        // again.
        PliAttr& set = Applied(c.name, Set(c.declared, c.declaredPrecision));
        const std::string context = std::string(c.name) + " " + Names(AttrSet(c.declared));
        ExpectAttributes(set, c.present, c.absent, context.c_str());
        EXPECT_EQ(set.precision, c.precision) << context;
        EXPECT_EQ(set.scale, c.scale) << context;
    }
}

// Only entry and file constants are EXTERNAL by default: an entry or file
// variable (VARIABLE, or a storage class) is INTERNAL unless it says
// otherwise.
TEST_F(PliParseDefaultRules, EntryAndFileVariablesAreInternalByDefault) {
    // Each row names the scope expected and the opposite one that must be missing. PARAMETER makes
    // an entry INTERNAL just as a storage class does, and a written EXTERNAL wins over VARIABLE.
    const struct {
        Attrs declared;
        Attr scope;
        Attr other;
    } cases[] = {
        {{aENTRY}, aEXTERNAL, aINTERNAL},
        {{aFILE}, aEXTERNAL, aINTERNAL},
        {{aENTRY, aVARIABLE}, aINTERNAL, aEXTERNAL},
        {{aFILE, aVARIABLE}, aINTERNAL, aEXTERNAL},
        {{aENTRY, aSTATIC}, aINTERNAL, aEXTERNAL},
        {{aENTRY, aAUTOMATIC}, aINTERNAL, aEXTERNAL},
        {{aFILE, aCONTROLLED}, aINTERNAL, aEXTERNAL},
        {{aENTRY, aPARAMETER}, aINTERNAL, aEXTERNAL},
        {{aENTRY, aVARIABLE, aEXTERNAL}, aEXTERNAL, aINTERNAL},
        {{aFILE, aVARIABLE, aEXTERNAL}, aEXTERNAL, aINTERNAL},
    };
    for (const auto& c : cases) {
        // One name serves all rows, so the declared attributes alone account for the difference in
        // scope.
        PliAttr& set = Applied("E", Set(c.declared));
        const std::string context = Names(AttrSet(c.declared));
        ExpectAttributes(set, AttrSet({c.scope}), AttrSet({c.other}), context.c_str());
    }
}

// ENTRY, GENERIC and WHEN each get a RETURNS descriptor when none is given. One that is already
// attached is kept, and a plain FIXED variable gets none.
TEST_F(PliParseDefaultRules, EntriesGetAGeneratedReturnsDescriptor) {
    for (Attr a : {aENTRY, aGENERIC, aWHEN}) {
        PliAttr& set = Applied("E", Set({a}));
        // Has to be an ASSERT: the next line dereferences the descriptor.
        ASSERT_NE(set.GetReturns(), nullptr) << AttrRepr(a).ToConstChar();
        EXPECT_TRUE(set.GetReturns()->GetAttribute(6));
    }
    CpliDeclare* own = Set({aFIXED})->CompleteDeclareAttributes(String(), nullptr);
    PliAttr* entry = Set({aENTRY});
    entry->SetReturns(own);
    // Compares pointers, so a replacement with equal attributes would fail as well.
    EXPECT_EQ(Applied("E", entry).GetReturns(), own);
    EXPECT_EQ(Applied("X", Set({aFIXED})).GetReturns(), nullptr);
}

TEST_F(PliParseDefaultRules, UserRulesGoFirstNewestFirst) {
    Push(Rule(All(), {aFIXED}));
    Push(Rule(All(), {aFLOAT}));
    ExpectAttributes(Applied("I", Set({})), AttrSet({aFLOAT}), AttrSet({aFIXED}), "newest first");

    // A covering rule that gives nothing ends the user rules; the built-in ones still apply.
    Push(Rule(All(), {}));
    // The FLOAT rule is still in the list, right behind the empty one, but is not reached. BINARY
    // comes from the built-in I:N rule.
    ExpectAttributes(Applied("I", Set({})), AttrSet({aFIXED, aBINARY}), AttrSet({aFLOAT}), "empty rule");
}

TEST_F(PliParseDefaultRules, RulesOfABlockEndWithIt) {
    Push(Rule(All(), {aBINARY}));
    // A copy, not a reference: the push that follows must leave it unchanged, or assigning it back
    // would not drop the inner rule.
    const DefaultRuleList outer = CurrentDefaultRules();  // the block's entry
    Push(Rule(All(), {aUNSIGNED}));
    // Both user rules contribute here. A rule that gives something does not stop the older ones
    // from adding attributes that fit.
    ExpectAttributes(Applied("X", Set({aFIXED})), AttrSet({aBINARY, aUNSIGNED}), {}, "inside");
    CurrentDefaultRules() = outer;  // the block's end
    ExpectAttributes(Applied("X", Set({aFIXED})), AttrSet({aBINARY}), AttrSet({aUNSIGNED}), "after");
}

TEST_F(PliParseDefaultRules, ValueItemsSupplyMissingSizes) {
    // The rule gives no plain attributes, just a VALUE item for FIXED DECIMAL(7,2). The item
    // supplies sizes to a set that already has its attributes: FIXED DECIMAL becomes (7,2), a
    // written (4,1) stays, and FIXED BINARY does not fit the item and ends with the built-in
    // (15,0).
    Push(Rule(All(), {}, ValueItem{{aFIXED, aDECIMAL, synm_precision_attribute, synm_scale_attribute}, 7, 2}));
    const struct {
        Attrs declared;
        int precision, scale;
        int expectedPrecision, expectedScale;
    } cases[] = {
        {{aFIXED, aDECIMAL}, 0, 0, 7, 2},
        {{aFIXED}, 0, 0, 5, 0},  // the rule is tried before the built-in DECIMAL is there
        {{aFIXED, aDECIMAL, synm_precision_attribute, synm_scale_attribute}, 4, 1, 4, 1},
        {{aFIXED, aBINARY}, 0, 0, 15, 0},
    };
    for (const auto& c : cases) {
        PliAttr& set = Applied("X", Set(c.declared, c.precision, c.scale));
        EXPECT_EQ(set.precision, c.expectedPrecision) << Names(AttrSet(c.declared));
        EXPECT_EQ(set.scale, c.expectedScale) << Names(AttrSet(c.declared));
    }
}

TEST_F(PliParseDefaultRules, DescriptorRulesApplyToParametersOnly) {
    // Name and rule are the same in both calls; PARAMETER in the declared set is what makes a
    // DESCRIPTORS rule apply.
    Push(Rule(Descriptors(), {aUNSIGNED}));
    ExpectAttributes(Applied("X", Set({aPARAMETER, aFIXED})), AttrSet({aUNSIGNED}), {}, "parameter");
    ExpectAttributes(Applied("X", Set({aFIXED})), {}, AttrSet({aUNSIGNED}), "variable");
}

TEST_F(PliParseDefaultRules, SystemKeepsTheDeclarationFromUserRules) {
    // SYSTEM shuts out the user rule but not the built-in ones, so FIXED is still completed to
    // DECIMAL(5). Had the BINARY rule been used, DECIMAL would be missing.
    Push(Rule(All(), {aBINARY}));
    PliAttr& set = Applied("X", Set({aSYSTEM, aFIXED}));
    ExpectAttributes(set, AttrSet({aFIXED, aDECIMAL}), AttrSet({aBINARY}), "SYSTEM");
    EXPECT_EQ(set.precision, 5);
}

TEST_F(PliParseDefaultRules, AppliesOncePerSet) {
    PliAttr& set = Applied("X", Set({aFIXED}));
    // The mask is copied before the second call, because that call gets the same object. The rule
    // pushed in between would add UNSIGNED if the set were completed again.
    const _int256_ first = set.GetMask();
    Push(Rule(All(), {aUNSIGNED}));
    EXPECT_EQ(Names(Applied("X", &set).GetMask()), Names(first));
}

TEST_F(PliParseDefaultRules, ReportsAttributesThatNeedAnother) {
    // POSITION needs DEFINED beside it; OPTIONAL and LIST need PARAMETER. Each pair of rows shows
    // the attribute alone, reported once, and then with its partner, not reported.
    const struct {
        Attrs declared;
        int reports;
    } cases[] = {
        {{aPOSITION}, 1}, {{aPOSITION, aDEFINED}, 0}, {{aOPTIONAL}, 1},
        {{aOPTIONAL, aPARAMETER}, 0}, {{aLIST}, 1}, {{aLIST, aPARAMETER}, 0},
    };
    for (const auto& c : cases) {
        // Clears the messages of the row before, so that the counts do not add up.
        ErrorTable->Reset();
        Applied("X", Set(c.declared));
        EXPECT_EQ(Reported(5726), c.reports) << Names(AttrSet(c.declared));
    }
}

TEST_F(PliParseDefaultRules, BuiltinListEndsWithNull) {
    const DefaultRuleList& rules = BuiltinDefaultRules();
    // Repeated calls return the same list object, not a new one each time.
    EXPECT_EQ(&rules, &BuiltinDefaultRules());
    // `last` below starts as null, so an empty list would pass that check too; the count rules
    // this out. The closing null is an element that the loop visits, so code walking this list has
    // to expect it.
    ASSERT_EQ(rules.Count(), 31);
    CpliDefault* last = nullptr;
    for (CpliDefault* rule : rules) last = rule;
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(rules.Head()->GetTarget()->kind, CpliTarget::RANGE);
}

// Dumps are written under the project path, so each test points that path at a temporary folder of
// its own and puts the old path back afterwards.
class PliParseDefaultDump : public PliParseDefaultRules {
protected:
    void SetUp() override {
        PliParseDefaultRules::SetUp();
        // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in place
        // with the name it chose.
        char pattern[] = "/tmp/zivo-defaults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        saved_ = cfg->GetProjectPath();
        cfg->SetProjectPath(String(folder_.string()));
    }
    void TearDown() override {
        // The shared configuration is restored before the folder it pointed to is deleted.
        cfg->SetProjectPath(saved_);
        std::filesystem::remove_all(folder_);
        PliParseDefaultRules::TearDown();
    }
    // A file that cannot be opened reads as an empty string, so a missing dump fails on the text
    // checks of the caller.
    std::string Read(const char* name) {
        std::ifstream in(folder_ / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder_;
    String saved_;
};

TEST_F(PliParseDefaultDump, WritesTreeAndRulesInForce) {
    // Pushed first, so it ends up behind the BINARY rule. That is why the dump shows the rule and
    // then <NULL/>.
    CurrentDefaultRules().Push(nullptr);
    Push(Rule(All(), {aBINARY}));
    DumpDefaults(new CpliIdentifier(String("TREE")), String("prog.afterpsr.xml"));
    const std::string text = Read("prog.afterpsr.xml");
    EXPECT_EQ(text.rfind("<Root>", 0), 0u) << text;
    EXPECT_NE(text.find("TREE"), std::string::npos);
    // Each search starts where the one before it matched, which checks the order as well as the
    // presence. A failed search yields npos, and searching from there fails too.
    const auto defaults = text.find("<Defaults>");
    const auto rule = text.find("<pliDefault", defaults);
    const auto null = text.find("<NULL/>", rule);
    const auto end = text.find("</Defaults></Root>", null);
    EXPECT_TRUE(defaults != std::string::npos && rule != std::string::npos && null != std::string::npos &&
                end != std::string::npos)
        << text;

    // The name points to the parent of the project folder. No file may appear there, and the null
    // tree must not matter.
    DumpDefaults(nullptr, String("../escape.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "escape.xml"));
}

}  // namespace
