// Hand-written parts of the program root, decisions, casts and DEFAULT
// targets: what the member tables cannot say.
#include "NodeTestSupport.h"

#include "VAZ/Common/ContextStacks.h"
#include "baselib/Configuration.h"
#include "baselib/NodeCopier.h"

#include <functional>

namespace {

using VAZNodeProgram = NodeTest;

// A member-wise copy shares it; a deep copy gets a fresh one, a restored
// program its own.
TEST_F(VAZNodeProgram, TypeTableBelongsToTheProgramThatMadeIt) {
    auto* program = new CpliProgram();
    ASSERT_NE(program->TypeTable, nullptr);
    EXPECT_EQ(program->ParseStatus, CpliProgram::Undefined);
    EXPECT_EQ(program->SourceLayout, nullptr);
    TypeRef three = program->TypeTable->Register(new CpliInt(3));
    // Registering a second, separately built node of the same type returns the first reference;
    // the table compares types by content, not by address. The program's table is now not empty,
    // which gives the count check on the deep copy its meaning.
    EXPECT_EQ(program->TypeTable->Register(new CpliInt(3)), three);

    EXPECT_EQ((new CpliProgram(*program))->TypeTable, program->TypeTable);

    NodeCopier copier;
    auto* copy = static_cast<CpliProgram*>(copier.Copy(program));
    ASSERT_NE(copy->TypeTable, nullptr);
    EXPECT_NE(copy->TypeTable, program->TypeTable);
    // The registered type does not travel with the deep copy: its table starts at zero entries
    // although the source's holds one.
    EXPECT_EQ(copy->TypeTable->Count(), 0);

    ObjectStore saving(ObjectStore::Storing);
    saving.PutRoot(u"Tree", program);
    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(saving.Finish())) << restore.Error();
    auto* back = restore.GetRootAs<CpliProgram>(u"Tree");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->TypeTable, nullptr);
    EXPECT_NE(back->TypeTable, program->TypeTable);
}

// The context stacks reach blocks, procedures and the program's table only
// through the links the node classes install.
TEST_F(VAZNodeProgram, ContextLinksWalkBlocksAndFindTheTypeTable) {
    // The links are global. They are emptied first so that the lookups below can succeed only
    // through RegisterContextNodeLinks, and the previous ones are kept for the end of the test.
    ContextNodeLinks previous = SetContextNodeLinks({});
    RegisterContextNodeLinks();
    auto* program = new CpliProgram();
    SetProgram(program);
    EXPECT_EQ(GetTypeTable(), program->TypeTable);

    auto* outer = new CpliProcedure();
    auto* inner = new CpliProcedure();
    auto* begin = new CpliBlock();
    // A parent is given as the slot that holds it, not as the node. The slots must stay alive
    // while the chain from begin through inner to outer is walked.
    NodeRef outerSlot(outer), innerSlot(inner);
    inner->SetParent(&outerSlot);
    begin->SetParent(&innerSlot);
    EnterBlock(begin);
    // The entered block is no procedure, so the search climbs to inner and stops at the first one
    // found. The top procedure search goes on to outer, which has no parent.
    EXPECT_EQ(GetCurrentProcedure(), inner);
    EXPECT_EQ(GetCurrentTopProcedure(), outer);
    LeaveBlock();

    // The program and the links are reset so that later tests do not see this test's nodes.
    SetProgram(nullptr);
    SetContextNodeLinks(previous);
}

using VAZNodeDecision = NodeTest;

TEST_F(VAZNodeDecision, ConstructorsFillTheTexts) {
    // The source id is a global setting, so its value is kept and put back once both decisions are
    // built.
    String sourceId = cfg->GetSourceEntityId();
    cfg->SetSourceEntityId(u"PGM#12");
    auto* fresh = new CpliDecision();
    NodeRef statement(new CpliEmpty()), proc(new CpliEmpty()), var(new CSequence());
    ReportRecorder recorder;
    auto* made = new CpliDecision(&statement, &proc, &var, u"MAP", u"D1", u"X#3");
    EXPECT_TRUE(recorder.Take().empty());  // the references are taken unchecked
    // Restored before the first assertion that could end the test early. The made decision still
    // answers PGM#12 afterwards, so Sid is taken at construction; the default constructor stores
    // "0" although the same id was set.
    cfg->SetSourceEntityId(sourceId);

    EXPECT_EQ(fresh->Sid, String(u"0"));
    EXPECT_EQ(fresh->CWID, String(u"0"));
    EXPECT_TRUE(fresh->Type.isEmpty() && fresh->ID.isEmpty());
    // Addresses are compared: the decision keeps the very slots it was given, not new ones around
    // the same nodes.
    EXPECT_EQ(made->Statement, &statement);
    EXPECT_EQ(made->Proc, &proc);
    EXPECT_EQ(made->Var, &var);
    EXPECT_EQ(made->Type, String(u"MAP"));
    EXPECT_EQ(made->ID, String(u"D1"));
    EXPECT_EQ(made->Sid, String(u"PGM#12"));
    EXPECT_EQ(made->CWID, String(u"X#3"));
    // Both constructors must leave an empty resolution list as the only son; Statement, Proc and
    // Var are references outside the son chain.
    for (CpliDecision* decision : {fresh, made}) {
        EXPECT_FALSE(decision->Resolved);
        ASSERT_NE(decision->GetResolvesTo(), nullptr);
        EXPECT_TRUE(decision->GetResolvesTo()->IsEmpty());
        EXPECT_EQ(decision->SonCount(), 1);
        EXPECT_EQ(decision->FirstSon()->Get(), decision->GetResolvesTo());
    }
}

using VAZNodeCast = NodeTest;

TEST_F(VAZNodeCast, SidesOfTheConversionAreTypeNodes) {
    CTypeTable table;
    TypeRef fixed = table.Register(CpliArithmetic::CpliBinFixed(15, 0));
    TypeRef text = table.Register(CpliString::CpliChar(8, &table));
    struct Case {
        const char* name;
        bool withSource;
        TypeRef sourceType, castType;
    } const cases[] = {
        {"no source, untyped", false, {}, {}},
        {"untyped source", true, {}, text},
        {"typed source, untyped cast", true, fixed, {}},
        {"both typed", true, fixed, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a source expression the cast must answer as it does for an untyped source, and
        // without raising a report.
        CpliExpr* source = c.withSource ? new CpliAsterisk() : nullptr;
        if (source) source->ExprType = c.sourceType;
        auto* cast = new CpliStructureCast(source);
        cast->ExprType = c.castType;
        ReportRecorder recorder;
        EXPECT_EQ(cast->GetSourceType(), static_cast<CNode*>(c.sourceType.Get()));
        EXPECT_EQ(cast->GetDestinationType(), static_cast<CNode*>(c.castType.Get()));
        EXPECT_TRUE(recorder.Take().empty());
    }
}

using VAZNodeDefault = NodeTest;

TEST_F(VAZNodeDefault, TargetConstructorsSetTheKind) {
    auto* ranges = new CSequence(new CpliRange());
    // Expected only when the RANGE keyword is given without a list while checks are on. The kind
    // is still set to RANGE in that case.
    const Report rangeWithoutRanges{"VAZ\\Nodes\\Default", 67};
    struct Case {
        const char* name;
        // Construction is delayed through a function so that it happens while the case's recorder
        // is active; a target built in the table would report too early.
        std::function<CpliTarget*()> make;
        bool checksOff;
        CpliTarget::Kind kind;
        CSequence* ranges;
        std::vector<Report> reports;
    } const cases[] = {
        {"ALL", [] { return new CpliTarget(CpliTarget::ALL); }, false, CpliTarget::ALL, nullptr, {}},
        {"DESCRIPTORS", [] { return new CpliTarget(CpliTarget::DESCRIPTORS); }, false, CpliTarget::DESCRIPTORS,
         nullptr, {}},
        {"RANGE keyword", [] { return new CpliTarget(CpliTarget::RANGE); }, false, CpliTarget::RANGE, nullptr,
         {rangeWithoutRanges}},
        {"RANGE keyword, checks off", [] { return new CpliTarget(CpliTarget::RANGE); }, true, CpliTarget::RANGE,
         nullptr, {}},
        {"ranges", [&] { return new CpliTarget(ranges); }, false, CpliTarget::RANGE, ranges, {}},
        {"no ranges", [] { return new CpliTarget(static_cast<CSequence*>(nullptr)); }, false, CpliTarget::OOPS,
         nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportRecorder recorder(c.checksOff);
        CpliTarget* target = c.make();
        // Taken before GetRanges is called, so the reports compared are those of the constructor
        // alone.
        EXPECT_EQ(recorder.Take(), c.reports);
        EXPECT_EQ(target->kind, c.kind);
        EXPECT_EQ(target->GetRanges(), c.ranges);
        // The ranges slot is chained for every kind, so a target has one son even when that son
        // holds null.
        ASSERT_EQ(target->SonCount(), 1);
        EXPECT_EQ(target->FirstSon()->Get(), c.ranges);
    }
}

}  // namespace
