// Entry renaming: which procedure entries and external entry declarations get
// the suffix, and what a second suffix does.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/SliceContext.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/Invalidator.h"

namespace {

class RenameEntriesTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        saved_ = *PLIRulesCfg;
        PLIRulesCfg->SetNameSeparator(String("_"));
        StartRunSettings();
        dce_info->Reset();
    }
    void TearDown() override {
        *PLIRulesCfg = saved_;
        RulesTest::TearDown();
    }

    // The names of the entry and label declarations, in tree order.
    std::string Names() const {
        std::string text;
        std::vector<CNode*> pending{program_};
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (auto* d = NodeIf<CpliControlDeclare>(node); d && !d->Implicit)
                text += (text.empty() ? "" : " ") + String(d->Repr).ToConstChar();
            std::vector<CNode*> sons;
            for (NodeRef* son = node->FirstSon(); son; son = son->Next())
                if (son->Get()) sons.push_back(son->Get());
            pending.insert(pending.end(), sons.rbegin(), sons.rend());
        }
        return text;
    }

    static NameSet Set(const std::vector<const char*>& names) { return NameSet(names.begin(), names.end()); }

    PLIRulesConfiguration saved_;
};

constexpr const char* kTwoPrograms = R"(P: PROC;
  DCL (Q, R) ENTRY EXTERNAL;
  CALL Q; CALL R;
E2: ENTRY;
  CALL Q;
END P;
S: PROC;
  DCL P ENTRY EXTERNAL;
  CALL P;
END S;)";

TEST_F(RenameEntriesTest, WhatGetsTheSuffix) {
    const struct {
        const char* name;
        const char* source;
        std::vector<const char*> targets;  // none when empty
        std::vector<const char*> limits;   // none when empty
        bool skipProcedures;
        bool alsoOmitted;
        const char* omitted;  // an outermost procedure marked omitted first
        const char* renamed;
    } cases[] = {
        {"every entry of every outermost procedure; no target set, no external is renamed", kTwoPrograms, {}, {},
         false, false, "", "P_A_B Q R E2_A_B S_A_B P"},
        {"externals named in the target set", kTwoPrograms, {"Q", "P"}, {}, false, false, "",
         "P_A_B Q_A_B R E2_A_B S_A_B P_A_B"},
        {"skipping procedures leaves only the externals", kTwoPrograms, {"Q"}, {}, true, false, "",
         "P Q_A_B R E2 S P"},
        {"with a limiting set: in it and not in the target set", kTwoPrograms, {"Q"}, {"Q", "R"}, true, false, "",
         "P Q R_A_B E2 S P"},
        {"an omitted procedure keeps its name, but its externals are visited", kTwoPrograms, {"Q"}, {}, false,
         false, "P", "P Q_A_B R E2 S_A_B P"},
        {"an omitted procedure is renamed when asked", kTwoPrograms, {"Q"}, {}, false, true, "P",
         "P_A_B Q_A_B R E2_A_B S_A_B P"},
        {"an internal procedure is no external declaration and keeps its name",
         "P: PROC; CALL Q; Q: PROC; END Q; END P;", {"Q"}, {}, false, false, "", "P_A_B Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpliProgram* program = Analyse(c.source);
        if (*c.omitted) Procedure(c.omitted)->SetAttribute(kOmittedAttribute);
        const NameSet targets = Set(c.targets), limits = Set(c.limits);
        SliceContext context(program);
        context.RenameEntries(program, String("A-B"), dce_info, c.targets.empty() ? nullptr : &targets,
                              c.skipProcedures, nullptr, c.alsoOmitted, c.limits.empty() ? nullptr : &limits);
        EXPECT_EQ(Names(), c.renamed);
    }
}

TEST_F(RenameEntriesTest, ASecondSuffixReplacesTheFirst) {
    CpliProgram* program = Analyse(kTwoPrograms);
    SliceContext context(program);
    const NameSet targets = Set({"Q"});
    context.RenameEntries(program, String("A-B"), dce_info, &targets, false, nullptr, false, nullptr);
    context.RenameEntries(program, String("X"), dce_info, &targets, false, nullptr, false, nullptr);
    EXPECT_EQ(Names(), "P_X Q_X R E2_X S_X P");
    // The renamed declarations are flagged: entries and externals apart.
    auto* p = NodeAs<CpliControlDeclare>(Declaration("P_X"));
    auto* q = NodeAs<CpliControlDeclare>(Declaration("Q_X"));
    EXPECT_EQ(SliceContext::UnsuffixedName(p).ToConstChar(), std::string("P"));
    EXPECT_NE(dce_info->nodeFlags2->Find(p), nullptr);
    EXPECT_EQ(dce_info->nodeFlags3->Find(p), nullptr);
    EXPECT_NE(dce_info->nodeFlags3->Find(q), nullptr);
}

TEST_F(RenameEntriesTest, BeginBlocksAreNeitherRenamedNorVisited) {
    CpliProgram* program = Analyse(R"(P: PROC;
  DCL Q ENTRY EXTERNAL;
  CALL Q;
  BEGIN;
    DCL R ENTRY EXTERNAL;
    CALL R;
  END;
I: PROC; CALL Q; END I;
END P;)");
    SliceContext context(program);
    Invalidator invalidator(program);
    const NameSet targets = Set({"Q", "R"});
    // On the procedure: its internal procedure I is renamed, with what it
    // holds; the begin block is passed over.
    context.RenameEntries(Procedure("P"), String("S"), dce_info, &targets, false, &invalidator, false, nullptr);
    EXPECT_EQ(Names(), "P Q R I_S");
}

}  // namespace
