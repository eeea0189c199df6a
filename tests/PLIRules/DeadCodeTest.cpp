// Local dead code over small programs: which internal procedures no chain of
// calls from their outermost procedure reaches, and the kept list.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "VAZ/Common/AnalysisState.h"
#include "baselib/StringPList.h"
#include "servicelib/Crossweb.h"
#include "servicelib/DataSerializer.h"
#include "baselib/Erd.h"

#include <regex>

namespace {

// Runs LocalDeadCode on small programs and compares three results: the printed lines, the marks
// left on the procedures and the list stored in dead.list. The list file lasts from one run to the
// next within a test, which the list tests rely on.
class LocalDeadCodeTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        // Copied after the base set-up, so that TearDown restores the configuration as the base
        // fixture left it; the configuration is shared and would otherwise carry the list name
        // into later tests.
        saved_ = *PLIRulesCfg;
        PLIRulesCfg->SetLocalDeadCodeFileName(String("dead.list"));
    }
    void TearDown() override {
        *PLIRulesCfg = saved_;
        RulesTest::TearDown();
    }

    // The names of the "Dead internal" lines LocalDeadCode prints, in order.
    std::string Run(CpliProgram* program) {
        // Standard output is captured around the call alone, so nothing printed by the analysis
        // before it gets into the names.
        testing::internal::CaptureStdout();
        LocalDeadCode(program);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::string names;
        // A line counts only if it has a name, three numbers in parentheses and a line end; the
        // first group is the name. "Dead internal: D (1, 2, 3)" yields "D", and other output is
        // passed over.
        const std::regex line("Dead internal: (\\w+) \\(\\d+, \\d+, \\d+\\)\n");
        for (std::sregex_iterator it(printed.begin(), printed.end(), line), end; it != end; ++it)
            names += (names.empty() ? "" : " ") + (*it)[1].str();
        return names;
    }

    std::vector<std::string> StoredList() {
        CDataSerializer serializer;
        EXPECT_TRUE(serializer.Load(String("dead.list"))) << serializer.Error();
        // The restored object belongs to the caller, hence the unique_ptr. If it is missing or of
        // another type the cast gives null and the result is an empty list, which the comparison
        // in the test then shows.
        std::unique_ptr<Persistent> root(serializer.GetRestored(String("Deads")));
        auto* names = dynamic_cast<StringPList*>(root.get());
        std::vector<std::string> list;
        if (names)
            for (const String& name : *names) list.push_back(name.ToConstChar());
        // Sorted so that the tests depend on which names are stored and not on the order in which
        // the file keeps them.
        std::sort(list.begin(), list.end());
        return list;
    }

    PLIRulesConfiguration saved_;
};

TEST_F(LocalDeadCodeTest, ReachabilityDecidesWhatIsDead) {
    const struct {
        const char* name;
        const char* source;
        // The names in the order they are printed, joined by blanks. In the case with DCL (F, G)
        // only F is referenced, so G is dead although it is declared: a declaration alone is no
        // use.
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
        {"a call through the block's own declaration of the entry runs the procedure of its name",
         R"(P: PROC OPTIONS(MAIN);
  DCL (F, G) ENTRY RETURNS(FIXED BIN(31));
  DCL N FIXED BIN(31);
  N = F();
F: PROC RETURNS(FIXED BIN(31)); RETURN(1); END F;
G: PROC RETURNS(FIXED BIN(31)); RETURN(2); END G;
END P;)",
         "G"},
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
            // Three records must agree: a procedure found in dceFlags is dead, attribute 7 says
            // the same, and a dead one also has an entry in dceLinks. The loop takes in the live
            // procedures and the outermost one too, so a mark set on them by mistake fails here.
            const bool dead = dce_info->dceFlags->Find(p) != nullptr;
            EXPECT_EQ(p->GetAttribute(7), dead);
            if (dead) {
                EXPECT_NE(dce_info->dceLinks->Find(p), nullptr);
            }
        }
    }
}

// Every use of an entry constant other than its declaration keeps its
// procedure alive, as it keeps it in the specialization's removal of unused
// procedures: the two share one rule.
TEST_F(LocalDeadCodeTest, EntryValuesKeepProceduresAlive) {
    const struct {
        const char* name;
        const char* source;
        // In the first case EV = H keeps H, and H calls I, so only J is left. In the last case the
        // same assignment stands in D, which nothing calls, so it does not count and both D and H
        // are dead.
        const char* dead;
    } cases[] = {
        {"assigned to an entry variable, and what that procedure calls",
         R"(P: PROC OPTIONS(MAIN);
  DCL EV ENTRY VARIABLE;
  EV = H;
  CALL EV;
H: PROC; CALL I; END H;
I: PROC; END I;
J: PROC; END J;
END P;)",
         "J"},
        {"passed as an argument",
         R"(P: PROC OPTIONS(MAIN);
  DCL SORTIT ENTRY(ENTRY) EXTERNAL;
  CALL SORTIT(CMP);
CMP: PROC(A, B) RETURNS(FIXED BIN(31)); DCL (A, B) CHAR(10); RETURN(0); END CMP;
J: PROC; END J;
END P;)",
         "J"},
        {"sort exits passed to PLISRTD",
         R"(P: PROC OPTIONS(MAIN);
  DCL RC FIXED BIN(31);
  CALL PLISRTD(' SORT FIELDS=(1,10,CH,A) ',
    ' RECORD TYPE=F,LENGTH=(80) ', 100000, RC, E15, E35);
E15: PROC RETURNS(CHAR(80)); RETURN(''); END E15;
E35: PROC(R); DCL R CHAR(80); END E35;
J: PROC; END J;
END P;)",
         "J"},
        {"in an INITIAL",
         R"(P: PROC OPTIONS(MAIN);
  DCL EV ENTRY VARIABLE INIT(H);
  CALL EV;
H: PROC; END H;
J: PROC; END J;
END P;)",
         "J"},
        {"a secondary ENTRY point keeps the whole procedure; what it holds and nobody names is dead",
         R"(P: PROC OPTIONS(MAIN);
  CALL E2;
Q: PROC; PUT LIST('Q');
E2: ENTRY; PUT LIST('E2');
 R: PROC; END R;
END Q;
END P;)",
         "R"},
        {"an entry value inside a dead procedure keeps nothing alive",
         R"(P: PROC OPTIONS(MAIN);
D: PROC; DCL EV ENTRY VARIABLE; EV = H; CALL EV; END D;
H: PROC; END H;
END P;)",
         "D H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpliProgram* program = Analyse(c.source);
        EXPECT_EQ(Run(program), c.dead);
        for (CpliProcedure* p : GetProcedures())
            EXPECT_EQ(p->GetAttribute(7), dce_info->dceFlags->Find(p) != nullptr);
    }
}

// The list holds the name of the outermost procedure, P, and not that of the dead D inside it. The
// three runs share one file and build on each other, so their order matters: add P, add Q, then
// take P out.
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
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before LocalDeadCode opens the file.
    std::ofstream(project_ / "dead.list", std::ios::binary) << "ZVSV garbage";
    Analyse(R"(P: PROC OPTIONS(MAIN);
D: PROC; END D;
END P;)");
    // Cleared after the analysis, so the single message counted below can only come from the
    // dead-code run.
    ErrorTable->Reset();
    Run(program_);
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 19259);
    // The unreadable content is replaced: the file can be loaded again and holds just the program
    // of this run.
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"P"}));
}

TEST_F(LocalDeadCodeTest, WithoutAProgramTheListIsStoredUnchanged) {
    Analyse(R"(P: PROC OPTIONS(MAIN);
D: PROC; END D;
END P;)");
    Run(program_);
    // A null program prints no names, and the P stored by the run before it is still in the list
    // afterwards.
    EXPECT_EQ(Run(nullptr), "");
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"P"}));
}

}  // namespace

namespace {

// Dead-code statistics: the counts written for each outermost procedure and
// the Dead marks given to what is counted.
class DeadCodeStatisticsTest : public LocalDeadCodeTest {
protected:
    void SetUp() override {
        LocalDeadCodeTest::SetUp();
        // The repository and the analysis state outlive a test. They are cleared on both sides, so
        // that no earlier dead-code run is counted here and no entity written here reaches a later
        // test.
        Erd->Reset();
        ResetAnalysisState();
    }
    void TearDown() override {
        Erd->Reset();
        ResetAnalysisState();
        LocalDeadCodeTest::TearDown();
    }

    // "statements data lines" (each "total/in includes") of the program's
    // Program entity; "none" without one.
    static std::string Counts(const char* program) {
        const CErdEntity* entity = Erd->Entities.GetPtr(String("Program"), String(program));
        // A missing entity gives "none" and not zeros, so a program without statistics can be told
        // from one whose counts are all 0.
        if (!entity) return "none";
        auto pair = [&](const char* total, const char* includes) {
            return std::to_string(entity->GetIntAttrValue(String(total))) + "/" +
                   std::to_string(entity->GetIntAttrValue(String(includes)));
        };
        return pair("DeadStatementsNum", "DeadStatementsInIncludesNum") + " " +
               pair("DeadDataElementsNum", "DeadDataElementsInIncludesNum") + " " +
               pair("DeadLinesNum", "DeadLinesInIncludesNum");
    }
};

TEST_F(DeadCodeStatisticsTest, NothingIsWrittenWithoutADeadCodeRun) {
    // The program does hold a dead procedure, Q, but LocalDeadCode has not been run on it. The
    // statistics hand the program back and write neither entities nor attributes.
    CpliProgram* program = Analyse("P: PROC OPTIONS(MAIN);\nQ: PROC;\nEND Q;\nEND P;");
    crossweb::RecordingCollector recording;
    EXPECT_EQ(DeadCodeStatistics(program), program);
    EXPECT_EQ(Erd->Entities.Count(), 0);
    EXPECT_TRUE(recording.Calls().empty());
}

TEST_F(DeadCodeStatisticsTest, EachStatementDeclarationAndLineCountsOnce) {
    CpliProgram* program = Analyse(
        "P: PROC OPTIONS(MAIN);\n"
        "  DCL X FIXED;\n"
        "  X = 1;\n"
        "D1: PROC;\n"
        "  DCL Y FIXED;\n"
        "  DCL E ENTRY EXTERNAL;\n"
        "L: Y = 2; X = 3;\n"
        "D2: PROC;\n"
        "  X = 4;\n"
        "END D2;\n"
        "END D1;\n"
        "D3: PROC; X = 5; END D3; D4: PROC; X = 6; END D4;\n"
        "END P;");
    EXPECT_EQ(Run(program), "D1 D2 D3 D4");
    // The collector must exist before the statistics run, since the attributes it is asked for
    // below are written during that call.
    crossweb::RecordingCollector recording;
    DeadCodeStatistics(program);
    // Statements: D1's own (its ENTRY, two DECLAREs, two assignments, END),
    // D2's (ENTRY, assignment, END) once, though D1 holds it, and D3's and
    // D4's (three each). Data elements: Y and the declared entry E, not the
    // label L. Lines: D1 and D2 span 8, D3 and D4 share one.
    EXPECT_EQ(Counts("P"), "15/0 2/0 9/0");

    std::vector<CNode*> dead;
    for (const crossweb::CollectorCall& call : recording.CallsOf("GenAttr")) dead.push_back(call.node);
    for (const char* name : {"D1", "D2", "D3", "D4"})
        EXPECT_NE(std::find(dead.begin(), dead.end(), Procedure(name)), dead.end()) << name;
    EXPECT_NE(std::find(dead.begin(), dead.end(), Declaration("Y")), dead.end());
    // X is assigned in dead procedures but declared in the live P, so its declaration gets no
    // mark; Y is declared inside D1 and gets one.
    EXPECT_EQ(std::find(dead.begin(), dead.end(), Declaration("X")), dead.end());
}

}  // namespace
