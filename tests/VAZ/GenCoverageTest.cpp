// Coverage of the node table by generators: every class has a description of
// its own or a recorded placeholder (which says why it has no PL/I text).
#include "NodeTestSupport.h"

#include "VAZ/Generation/GenSink.h"

namespace {

TEST(GenCoverageTest, EveryClassHasAGeneratorOrARecordedPlaceholder) {
    RegisterNodeFamily();
    for (int k = 0; k < kNodeClassCount; ++k) {
        const GenClassInfo& gen = GenClasses()[k];
        const std::string name(NodeClasses()[k].name);
        EXPECT_NE(gen.description, nullptr) << name;
        EXPECT_NE(gen.state, GenState::Inherited) << name << " has neither a generator nor a recorded placeholder";
        if (gen.state == GenState::Placeholder) {
            EXPECT_NE(gen.reason, nullptr) << name << ": a recorded placeholder says why";
            EXPECT_EQ(gen.description, &DescribePlaceholder) << name;
        }
    }
    EXPECT_EQ(GenClasses()[0].state, GenState::Placeholder);  // CpliNode
}

}  // namespace
