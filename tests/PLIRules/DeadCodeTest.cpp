// Local dead code over small programs: which internal procedures no chain of
// calls from their outermost procedure reaches, and the kept list.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "VAZ/Common/AnalysisState.h"
#include "baselib/StringPList.h"
#include "servicelib/DataSerializer.h"

#include <regex>

namespace {

class LocalDeadCodeTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        saved_ = *PLIRulesCfg;
        PLIRulesCfg->SetLocalDeadCodeFileName(String("dead.list"));
    }
    void TearDown() override {
        *PLIRulesCfg = saved_;
        RulesTest::TearDown();
    }

    // The names of the "Dead internal" lines LocalDeadCode prints, in order.
    std::string Run(CpliProgram* program) {
        testing::internal::CaptureStdout();
        LocalDeadCode(program);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::string names;
        const std::regex line("Dead internal: (\\w+) \\(\\d+, \\d+, \\d+\\)\n");
        for (std::sregex_iterator it(printed.begin(), printed.end(), line), end; it != end; ++it)
            names += (names.empty() ? "" : " ") + (*it)[1].str();
        return names;
    }

    std::vector<std::string> StoredList() {
        CDataSerializer serializer;
        EXPECT_TRUE(serializer.Load(String("dead.list"))) << serializer.Error();
        std::unique_ptr<Persistent> root(serializer.GetRestored(String("Deads")));
        auto* names = dynamic_cast<StringPList*>(root.get());
        std::vector<std::string> list;
        if (names)
            for (const String& name : *names) list.push_back(name.ToConstChar());
        std::sort(list.begin(), list.end());
        return list;
    }

    PLIRulesConfiguration saved_;
};

TEST_F(LocalDeadCodeTest, ReachabilityDecidesWhatIsDead) {
    const struct {
        const char* name;
        const char* source;
        const char* dead;
    } cases[] = {
        {"a procedure called only by a dead one is dead; depth does not matter for live ones",
         R"(P: PROC OPTIONS(MAIN);
  CALL A;
A: PROC; CALL B;
 B: PROC; CALL C;
  C: PROC; END C;
 END B;
END A;
D: PROC; CALL E; END D;
E: PROC; END E;
END P;)",
         "D E"},
        {"mutually recursive procedures that nothing reaches are all dead",
         R"(P: PROC OPTIONS(MAIN);
  DCL N FIXED BIN(31);
  N = 1;
X: PROC RECURSIVE; CALL Y; END X;
Y: PROC RECURSIVE; CALL X; END Y;
END P;)",
         "X Y"},
        {"a function reference is a call",
         R"(P: PROC OPTIONS(MAIN);
  DCL N FIXED BIN(31);
  N = F();
F: PROC RETURNS(FIXED BIN(31)); RETURN(G()); END F;
G: PROC RETURNS(FIXED BIN(31)); RETURN(1); END G;
H: PROC; END H;
END P;)",
         "H"},
        {"nested dead procedures follow their parents in tree order",
         R"(P: PROC OPTIONS(MAIN);
Q: PROC; CALL R;
 R: PROC; END R;
END Q;
END P;)",
         "Q R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpliProgram* program = Analyse(c.source);
        EXPECT_EQ(Run(program), c.dead);
        // The marks regeneration and the statistics read.
        for (CpliProcedure* p : GetProcedures()) {
            const bool dead = dce_info->dceFlags->Find(p) != nullptr;
            EXPECT_EQ(p->GetAttribute(7), dead);
            if (dead) {
                EXPECT_NE(dce_info->dceLinks->Find(p), nullptr);
            }
        }
    }
}

TEST_F(LocalDeadCodeTest, TheListKeepsOutermostProceduresWithDeadCode) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
D: PROC; END D;
END P;)");
    EXPECT_EQ(Run(program_), "D");
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"P"}));
    // A later program of another name adds to the list...
    Analyse(R"(Q: PROC OPTIONS(MAIN);
E: PROC; END E;
END Q;)");
    Run(program_);
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"P", "Q"}));
    // ...and one of the same name without dead code takes it out.
    Analyse(R"(P: PROC OPTIONS(MAIN);
  CALL D;
D: PROC; END D;
END P;)");
    EXPECT_EQ(Run(program_), "");
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"Q"}));
}

TEST_F(LocalDeadCodeTest, ADamagedListStartsEmptyWithAWarning) {
    std::ofstream(project_ / "dead.list", std::ios::binary) << "ZVSV garbage";
    Analyse(R"(P: PROC OPTIONS(MAIN);
D: PROC; END D;
END P;)");
    ErrorTable->Reset();
    Run(program_);
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 19259);
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"P"}));
}

TEST_F(LocalDeadCodeTest, WithoutAProgramTheListIsStoredUnchanged) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
D: PROC; END D;
END P;)");
    Run(program_);
    EXPECT_EQ(Run(nullptr), "");
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"P"}));
}

}  // namespace
