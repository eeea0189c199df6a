// Coverage of the node table by generators: every class has a description of
// its own or a recorded placeholder, except those still pending in
// fixtures/VAZ/generators_pending.txt. The list may only shrink: a class that
// gains a generator must leave it.
#include "NodeTestSupport.h"

#include "VAZ/Generation/GenSink.h"

#include <set>

namespace {

TEST(GenCoverageTest, EveryClassHasAGeneratorOrIsStillPending) {
    RegisterNodeFamily();
    std::set<std::string> pending;
    for (const auto& row : FixtureRows("generators_pending.txt"))
        if (row.front()[0] != '#') pending.insert(row.front());

    std::set<std::string> without;
    for (int k = 0; k < kNodeClassCount; ++k) {
        const GenClassInfo& gen = GenClasses()[k];
        const std::string name = NodeClasses()[k].name;
        EXPECT_NE(gen.description, nullptr) << name;
        if (gen.state == GenState::Placeholder) {
            EXPECT_NE(gen.reason, nullptr) << name << ": a recorded placeholder says why";
            EXPECT_EQ(gen.description, &DescribePlaceholder) << name;
        }
        if (gen.state == GenState::Inherited) without.insert(name);
    }
    for (const std::string& name : without)
        EXPECT_TRUE(pending.count(name)) << name << " has neither a generator nor a recorded placeholder";
    for (const std::string& name : pending)
        EXPECT_TRUE(without.count(name)) << name << " has a generator now: remove it from generators_pending.txt";
    EXPECT_EQ(GenClasses()[0].state, GenState::Placeholder);  // CpliNode
}

}  // namespace
