/*
 * Checks the global state that loading the library leaves behind: class tags, settings, variable
 * pool, hooks and exported functions. Most tests only read that state, since the load has run
 * before them. One test loads again and compares with a snapshot taken first, and the last uses a
 * program fixture to reach the context stacks.
 */
#include "ProgramTestSupport.h"

#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/Common/Load.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Common/SQLEntryPoints.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "baselib/Pool.h"
#include "servicelib/Hooks.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// Keeps the address of the tag, not its value, so that each read sees the present number, before
// and after a second load.
struct SupportTag {
    std::string name;
    const int* tag;
};

// The persistent support classes in their registration order.
const std::vector<SupportTag>& SupportTags() {
    // The order matters: the tags are expected to rise by one from row to row, so a new class has
    // to be entered at its place of registration.
    static const std::vector<SupportTag> tags = {
        {"TypeRefPEntry", &TypeRefPEntry::SerialTag}, {"TypeRefPList", &TypeRefPList::SerialTag},
        {"CpliAttribute", &CpliAttribute::SerialTag}, {"FileLayout", &FileLayout::SerialTag},
        {"Layout", &Layout::SerialTag},               {"TextEntry", &TextEntry::SerialTag},
        {"TextLayout", &TextLayout::SerialTag},       {"KeyLex", &KeyLexRecord::SerialTag},
        {"ItemDescr", &ItemDescr::SerialTag},         {"IncludeDescr", &IncludeDescr::SerialTag},
        {"SourceItem", &SourceItem::SerialTag},       {"SourcePoolItem", &SourcePoolItem::SerialTag},
        {"SourcePool", &SourcePool::SerialTag},       {"PLIConfiguration", &PLIConfiguration::SerialTag},
    };
    return tags;
}

// Nothing here calls the load: the library's constructor has run it.
TEST(VAZLoad, SupportClassesAndNodeFamilyTakeConsecutiveTags) {
    const int first = *SupportTags().front().tag;
    ASSERT_NE(first, 0);
    // Counts along with the table. With 14 rows and a first tag of 10, the last class has tag 23
    // and the node family starts at 24.
    int expected = first;
    for (const SupportTag& c : SupportTags()) {
        EXPECT_EQ(*c.tag, expected++) << c.name;
        const SerialInfo* info = FindSerialInfo(*c.tag);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->name, c.name);
    }
    // The family follows directly: making PLICfg registers no class.
    EXPECT_EQ(CpliNode::iFamily, expected);
    EXPECT_EQ(FindSerialTag("pliDecision"), CpliNode::iFamily + 165);

    // An attribute restores under either name through the same factory.
    const SerialInfo* own = FindSerialInfo(CpliAttribute::SerialTag);
    // The attribute class is registered twice, once on its own and once as member 63 of the node
    // family. Both entries must share one factory, so data stored under either tag gives the same
    // class.
    const SerialInfo* family = FindSerialInfo(CpliNode::iFamily + 63);
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(family->name, "pliAttribute");
    EXPECT_EQ(own->factory, family->factory);
}

TEST(VAZLoad, SettingsPoolAndAnalysisStateExist) {
    ASSERT_NE(PLICfg, nullptr);
    EXPECT_EQ((*cfg)["VAZ"], PLICfg);
    ASSERT_NE(PLIVarPool, nullptr);
    EXPECT_EQ(Text(PLIVarPool->Name()), "PLIVarPool");
    EXPECT_NE(spec_info, nullptr);
    EXPECT_NE(dce_info, nullptr);
    EXPECT_NE(range_info, nullptr);
    EXPECT_NE(compl_info, nullptr);
}

TEST(VAZLoad, ServicesHooksAndSQLCallbacksHoldThePLIAnswers) {
    // These hooks are function pointers; comparing addresses shows which function is installed
    // without calling it.
    EXPECT_EQ(GetValueConstORVar, &GetPLIValue);
    EXPECT_EQ(IsVar, &IsPLIVar);
    EXPECT_EQ(AddDecision, &AddPLIDecision);
    EXPECT_EQ(GetVar, &GetPLIVar);
    EXPECT_EQ(CorrectPortNameForMapSet, &CorrectPLIPortNameForMapSet);

    SQLConfiguration* sql = GetSQLConfiguration();
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql, SQLCfg);
    EXPECT_EQ(sql->BindHostVariable, &BindSQLHostVariable);
    EXPECT_EQ(sql->BuildWheneverStatement, &BuildSQLWheneverStatement);
    EXPECT_EQ(sql->GetStructureFields, &GetSQLStructureFields);
    EXPECT_EQ(sql->AlwaysTrue, &SQLAlwaysTrue);
    EXPECT_TRUE(sql->AlwaysTrue());
}

TEST(VAZLoad, HostFindsTheModuleProtocolByName) {
    void* library = dlopen("libVAZ.so", RTLD_NOW);
    // The library is already in the process, so dlopen only adds a reference and dlclose drops it
    // again. That is why the settings found here are the very object PLICfg points to.
    ASSERT_NE(library, nullptr) << dlerror();
    auto version = reinterpret_cast<int (*)()>(dlsym(library, "GetDllVersion"));
    // The exported function returns the address of the settings pointer, hence the double
    // dereference below.
    auto configuration = reinterpret_cast<PLIConfiguration** (*)()>(dlsym(library, "GetConfiguration"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(version(), 20051018);
    ASSERT_NE(*configuration(), nullptr);
    EXPECT_EQ(*configuration(), PLICfg);
    EXPECT_EQ(Text((*configuration())->GetName()), "VAZ");
    dlclose(library);
}

TEST(VAZLoad, ASecondLoadChangesNothing) {
    // The tag values are copied before the second load; comparing through the table alone would
    // compare each tag with itself.
    const std::vector<int> tags = [] {
        std::vector<int> t;
        for (const SupportTag& c : SupportTags()) t.push_back(*c.tag);
        return t;
    }();
    PLIConfiguration* settings = PLICfg;
    VarPool* pool = PLIVarPool;
    const int family = CpliNode::iFamily;
    const std::size_t registered = cfg->Registered().size();

    LoadVAZ();

    for (std::size_t k = 0; k < tags.size(); ++k) EXPECT_EQ(*SupportTags()[k].tag, tags[k]);
    EXPECT_EQ(PLICfg, settings);
    EXPECT_EQ(PLIVarPool, pool);
    EXPECT_EQ(CpliNode::iFamily, family);
    // An unchanged count shows that the settings were not entered in the registry a second time.
    EXPECT_EQ(cfg->Registered().size(), registered);
}

using VAZLoadLinks = ProgramTest;

// The context stacks reach the node classes through the links the load
// installed.
TEST_F(VAZLoadLinks, ContextStacksReachTheProgramsTypeTable) {
    EXPECT_EQ(GetTypeTable(), program_->TypeTable);
    auto* procedure = new CpliProcedure();
    // The procedure is entered and left in a pair, so the stack is back at its former depth when
    // the test ends.
    EnterBlock(procedure);
    EXPECT_EQ(GetCurrentProcedure(), procedure);
    LeaveBlock();
}

}  // namespace
