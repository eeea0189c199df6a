// Contextual and implicit declarations of names used without a DECLARE.
#include "../VAZ/ProgramTestSupport.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/ErrorTable.h"

#include <string>

namespace {

// Registers uses of undeclared names and checks which declarations, attributes and messages come
// out of them. A registration goes to the parser's current block, while ApplyImplicitDeclares and
// CreateImplicitDeclare are handed the block that is to receive the declaration. The tests run on
// hand-built blocks instead of a parsed program. The registrations, the default rules, the block
// stack and ErrorTable are shared by all tests, so they have to be put back between them.
class PliParseImplicitDeclarations : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ErrorTable->Reset();
        ResetContextualDeclares();
        ResetDefaultRules();
        // program block > external procedure > nested procedure
        Nest(external_, program_);
        Nest(nested_, external_);
    }
    // A failed ASSERT leaves a test before its LeaveBlock, so blocks still open are closed here;
    // otherwise the next test would register into a block of this one.
    void TearDown() override {
        while (GetCurrentBlock()) LeaveBlock();
        ResetContextualDeclares();
        ErrorTable->Reset();
        ProgramTest::TearDown();
    }

    static void Nest(CpliBlock* block, CpliBlock* parent) { block->SetParent(new NodeRef(parent)); }
    static CpliIdentifier* Id(const char* name) { return new CpliIdentifier(String(name)); }
    // The mask holds just the attributes given; whatever else a test later finds in the set was
    // added by completion or by the PARAMETER flag.
    static PliAttr* Set(std::initializer_list<Attr> attrs) {
        auto* set = new PliAttr();
        set->SetMask(AttrSet(attrs));
        return set;
    }
    // Registers `attrs` for `name` while `block` is the parser's current block.
    static PliAttr* Register(CpliBlock* block, CNode* node, std::initializer_list<Attr> attrs) {
        // The set is returned as well as registered, so a test can see through this pointer what
        // the look-up did to it.
        PliAttr* set = Set(attrs);
        EnterBlock(block);
        RegisterContextualDeclare(node, set);
        LeaveBlock();
        return set;
    }
    // The arguments are copied out in table order, so the result outlives a later
    // ErrorTable->Reset().
    static std::vector<MessageArgs> Reported(int number) {
        std::vector<MessageArgs> found;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == number) found.push_back(m.args);
        return found;
    }
    // A block without implicit declarations may have no sequence at all, which counts as 0.
    static int ImplicitCount(CpliBlock* block) {
        CSequence* declarations = block->GetImplicitDeclares();
        return declarations ? declarations->Count() : 0;
    }

    // The test framework builds a new fixture object for each test, so these blocks start without
    // declarations every time.
    CpliProgramBlock* program_ = new CpliProgramBlock();
    CpliBlock* external_ = new CpliProcedure();
    CpliBlock* nested_ = new CpliProcedure();
};

TEST_F(PliParseImplicitDeclarations, RegisteredUseDeclaresTheName) {
    PliAttr* set = Register(nested_, Id("P"), {aPOINTER});
    // The use stands in the nested procedure, but the look-up from the external one finds it, and
    // the declaration lands in the block passed here.
    CpliDeclare* declaration = ApplyImplicitDeclares(Id("P"), external_, false);
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(Text(declaration->Repr), "P");
    EXPECT_TRUE(set->defaultsApplied);
    EXPECT_TRUE(set->Is(aPOINTER));
    EXPECT_EQ(ImplicitCount(external_), 1);
    EXPECT_EQ(external_->GetSubDeclarations()->Count(), 1);
    // The message names the completed attributes, in attribute order, and the name.
    const std::vector<MessageArgs> reports = Reported(5934);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (MessageArgs{String("AUTOMATIC POINTER"), String("P")}));
}

TEST_F(PliParseImplicitDeclarations, LookUpCases) {
    Register(external_, Id("A"), {aPOINTER});
    Register(nested_, Id("A"), {aAREA});                    // the later registration wins
    // This use is a CpliIdentNode while the look-up below passes a CpliIdentifier: the name
    // decides, not the node's class.
    Register(external_, new CpliIdentNode(String("L")), {aLABEL});
    Register(external_, new CpliConst(), {aPOINTER});       // no name: ignored
    RegisterContextualDeclare(Id("Q"), Set({aPOINTER}));    // no block open: dropped
    const struct {
        const char* name;
        CpliBlock* block;
        bool declared;
        Attr attr;
    } cases[] = {
        {"A", nested_, true, aAREA},  {"L", external_, true, aLABEL},
        {"Q", external_, false, aNONE}, {"Z", external_, false, aNONE},
        {"A", nullptr, false, aNONE},
    };
    // A null block gives no declaration even for A, which is registered.
    for (const auto& c : cases) {
        CpliDeclare* declaration = ApplyImplicitDeclares(Id(c.name), c.block, false);
        EXPECT_EQ(declaration != nullptr, c.declared) << c.name;
    }
    // Only the row for A with nested_ both names that block and gets a declaration, hence 1; L
    // went to external_.
    EXPECT_EQ(ImplicitCount(nested_), 1);
}

TEST_F(PliParseImplicitDeclarations, ParameterFlagAddsParameter) {
    PliAttr* set = Register(external_, Id("X"), {aPOINTER});
    // The flag changes the registered set itself as well as the declaration, so both are checked.
    CpliDeclare* declaration = ApplyImplicitDeclares(Id("X"), external_, true);
    ASSERT_NE(declaration, nullptr);
    EXPECT_TRUE(set->Is(aPARAMETER));
    EXPECT_TRUE(declaration->parameter);

    // Y was never registered: CreateImplicitDeclare makes its declaration without a registered
    // use.
    CpliDeclare* implicit = CreateImplicitDeclare(Id("Y"), nested_, true, true);
    ASSERT_NE(implicit, nullptr);
    EXPECT_TRUE(implicit->parameter);
    EXPECT_EQ(ImplicitCount(nested_), 1);
}

TEST_F(PliParseImplicitDeclarations, BuiltinNamesNeedNoMessage) {
    const struct {
        const char* name;
        std::size_t reports;
    } cases[] = {{"SUBSTR", 0}, {"PLIRETC", 0}, {"NOSUCHFN", 1}};
    for (const auto& c : cases) {
        // Each row counts its own messages only, so those of the row before must go.
        ErrorTable->Reset();
        Register(external_, Id(c.name), {aBUILTIN});
        // All three names get a declaration; what sets NOSUCHFN apart is just the message.
        EXPECT_NE(ApplyImplicitDeclares(Id(c.name), external_, false), nullptr) << c.name;
        EXPECT_EQ(Reported(5934).size(), c.reports) << c.name;
    }
}

TEST_F(PliParseImplicitDeclarations, StandardFilesAreFiles) {
    const struct {
        const char16_t* name;
        const char* upper;
        bool file;
    } cases[] = {
        {u"sysin", "SYSIN", true},
        {u"Sysprint", "SYSPRINT", true},
        {u"\uFF53\uFF59\uFF53\uFF49\uFF4E", "\uFF33\uFF39\uFF33\uFF29\uFF2E", true},  // full width
        {u"SYSOUT", "SYSOUT", false},
    };
    for (const auto& c : cases) {
        CpliIdentifier* id = new CpliIdentifier(String(c.name));
        CpliDeclare* declaration = CreateImplicitDeclare(id, external_, false, true);
        ASSERT_NE(declaration, nullptr) << c.upper;
        // The identifier passed in is upper-cased in place. Full-width letters stay full width and
        // are still recognised as SYSIN.
        EXPECT_EQ(Text(id->Repr), c.upper);
        EXPECT_EQ(declaration->IsKindOf(CpliFileDeclare::ClassMark()), c.file) << c.upper;
        EXPECT_EQ(declaration->external, c.file) << c.upper;
    }
    EXPECT_EQ(CreateImplicitDeclare(Id("X"), nullptr, false, true), nullptr);
    EXPECT_TRUE(Reported(5934).empty());
}

// A name used the same way again keeps its registered set; anything that
// made the set more than its uses (completion, another registration, a
// duplicate in the implied list) still gives the next use a new set.
TEST_F(PliParseImplicitDeclarations, RepeatedUsesActAsNewSets) {
    EnterBlock(external_);
    RegisterContextualUse(Id("P"), {aENTRY, aEXTERNAL});
    RegisterContextualUse(Id("P"), {aENTRY, aEXTERNAL});
    CpliDeclare* first = ApplyImplicitDeclares(Id("P"), external_, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->parameter);
    // After completion (with PARAMETER) the next use starts from its own set.
    RegisterContextualUse(Id("P"), {aENTRY, aEXTERNAL});
    CpliDeclare* again = ApplyImplicitDeclares(Id("P"), external_, false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->parameter);

    RegisterContextualUse(Id("F"), {aFILE});
    RegisterContextualUse(Id("F"), {aPOINTER});  // the later use wins
    PliAttr* named = Set({aFILE});
    // The external name marks this set: had the later use of G kept it, the declaration checked
    // further down would carry XG.
    named->Setexternalname(String("XG"));
    RegisterContextualDeclare(Id("G"), named);
    RegisterContextualUse(Id("G"), {aFILE});     // replaces a set it did not make
    for (const unsigned line : {3u, 4u}) {
        const Pos at(1, Coord(0, line, 5, 5));
        // POINTER stands twice in the list, which raises 5685. If the second use simply kept the
        // first one's set, its own report would be lost and the count would be 1.
        RegisterContextualUse(Id("D"), {aPOINTER, aPOINTER}, &at);
    }
    EXPECT_EQ(Reported(5685).size(), 2u);        // one report per use

    // Later nodes are numbered as when every use made a set.
    const unsigned before = (new CpliConst())->ID();
    RegisterContextualUse(Id("P"), {aENTRY, aEXTERNAL});
    RegisterContextualUse(Id("P"), {aENTRY, aEXTERNAL});
    const unsigned after = (new CpliConst())->ID();
    LeaveBlock();
    EXPECT_EQ(after, before + 5);  // two identifiers, two sets, then the constant

    CpliDeclare* file = ApplyImplicitDeclares(Id("G"), external_, false);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->GetExternalName().isEmpty());
    // Drops the 5934 messages of the names declared before, so that exactly one, that of F, is
    // left to count.
    ErrorTable->Reset();
    ASSERT_NE(ApplyImplicitDeclares(Id("F"), external_, false), nullptr);
    const std::vector<MessageArgs> reports = Reported(5934);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], String("AUTOMATIC POINTER"));
}

TEST_F(PliParseImplicitDeclarations, NextProgramStartsWithoutRegistrationsOrRules) {
    Register(external_, Id("P"), {aPOINTER});
    CurrentDefaultRules().Push(new CpliDefault(new CpliTarget(CpliTarget::ALL), Set({aBINARY})));
    ResetContextualDeclares();
    ResetDefaultRules();
    EXPECT_EQ(ApplyImplicitDeclares(Id("P"), external_, false), nullptr);
    EXPECT_TRUE(CurrentDefaultRules().empty());
}

// The emptied name tables serve the next program's blocks: nothing of the
// previous registrations may show through them, also after a table grew.
TEST_F(PliParseImplicitDeclarations, TablesKeptAcrossProgramsComeBackEmpty) {
    // A second external procedure beside external_, so that two separate name tables are in use.
    auto* other = new CpliProcedure();
    Nest(other, program_);
    // 3 names fit a small table; 2000 make it grow before it is emptied and used again.
    for (const int names : {3, 2000}) {
        for (int n = 0; n < names; ++n) Register(external_, Id(("OLD" + std::to_string(n)).c_str()), {aPOINTER});
        Register(other, Id("MINE"), {aFILE});
        ResetContextualDeclares();
        // The blocks register in the other order: each gets the other's table.
        Register(other, Id("NEW"), {aPOINTER});
        Register(external_, Id("MINE"), {aPOINTER});
        for (CpliBlock* block : {external_, static_cast<CpliBlock*>(other)}) {
            EXPECT_EQ(ApplyImplicitDeclares(Id("OLD0"), block, false), nullptr);
            // The first and the last old name are tried, OLD0 and OLD2 or OLD1999, in both blocks.
            EXPECT_EQ(ApplyImplicitDeclares(Id(("OLD" + std::to_string(names - 1)).c_str()), block, false), nullptr);
        }
        EXPECT_EQ(ApplyImplicitDeclares(Id("MINE"), other, false), nullptr) << names;
        EXPECT_NE(ApplyImplicitDeclares(Id("NEW"), other, false), nullptr) << names;
        auto* declaration = ApplyImplicitDeclares(Id("MINE"), external_, false);
        ASSERT_NE(declaration, nullptr) << names;
        // MINE was a FILE in the other block before the reset; a left-over set would give a file
        // declaration here instead of one from POINTER.
        EXPECT_EQ(NodeIf<CpliFileDeclare>(declaration), nullptr) << names;
        ResetContextualDeclares();
    }
}

TEST(PliParseNames, EqualAfterNormalisation) {
    const struct {
        const char16_t *a, *b;
        bool equal;
    } cases[] = {
        {u"sysin", u"SYSIN", true},
        {u"\uFF53\uFF59\uFF53\uFF49\uFF4E", u"sysin", true},
        {u"SYSIN", u"SYSINX", false},
        {u"", u"", true},
    };
    for (const auto& c : cases) {
        String a(c.a), b(c.b);
        EXPECT_EQ(EqualNormalisedNames(a, b), c.equal) << String(c.a).ToConstChar();
        // The comparison ignores letter width, but its arguments are only upper-cased, also when
        // the names differ, so each row works on its own copies.
        EXPECT_EQ(a, String(c.a).Upper());  // upper-cased in place
        EXPECT_EQ(b, String(c.b).Upper());
    }
}

}  // namespace
