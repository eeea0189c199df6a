// Specialization: a variable given one value narrows the program to the
// branch it takes, and the narrowed program is written with its header.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "VAZ/Common/AnalysisState.h"
#include "baselib/Erd.h"

#include <fstream>
#include <sstream>

namespace {

class SpecializeTest : public RulesRunTest {
protected:
    // Specializes T.pli with the description's points section; the messages'
    // numbers.
    std::vector<int> Specialize(const std::string& source, const std::string& points) {
        CpliProgram* program = Analyse(source);
        cfg->SetSourceEntityName(String("T.pli"));
        std::ofstream(project_ / "domain.xml") << "<slice><definition><points>" << points
                                               << "</points></definition></slice>";
        PLIRulesCfg->SetSliceType(String("Domain"));
        PLIRulesCfg->SetOutPath(String("out/"));
        PLIRulesCfg->SetSliceName(String("S"));
        PLIRulesCfg->SetRemoveUnusedProcedures(true);
        PLIRulesCfg->SetRemoveUnreachableCode(true);
        ErrorTable->Reset();
        testing::internal::CaptureStdout();
        result_ = PliRules(program, u"domain.xml");
        testing::internal::GetCapturedStdout();
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }
    static std::string Point(int row, int col, const std::vector<std::string>& values) {
        std::string text = "<item><dataitem file=\"T.pli\" row=\"" + std::to_string(row) + "\" col=\"" +
                           std::to_string(col) + "\"/><values>";
        for (const std::string& v : values) text += "<v><value value=\"" + v + "\"/></v>";
        return text + "</values></item>";
    }
    CpliProgram* result_ = nullptr;
};

const char* const kModes =
    "M: PROC OPTIONS(MAIN);\n"
    "DCL MODE FIXED BIN(15);\n"
    "GET LIST(MODE);\n"
    "SELECT(MODE);\n"
    "WHEN(1) CALL A;\n"
    "WHEN(2) CALL B;\n"
    "OTHERWISE;\n"
    "END;\n"
    "A: PROC;\nDISPLAY('A');\nEND A;\n"
    "B: PROC;\nDISPLAY('B');\nEND B;\n"
    "END M;";

TEST_F(SpecializeTest, OneValueLeavesTheBranchItTakes) {
    EXPECT_TRUE(Specialize(kModes, Point(2, 6, {"2"})).empty());
    ASSERT_NE(result_, nullptr);
    const std::string text = Read("out/T_S.pli");
    EXPECT_EQ(text.find("SELECT"), std::string::npos) << text;
    EXPECT_EQ(text.find("CALL A"), std::string::npos) << text;
    EXPECT_EQ(text.find("DISPLAY('A')"), std::string::npos) << text;
    EXPECT_NE(text.find("CALL B"), std::string::npos) << text;
    EXPECT_NE(text.find("MODE[2:6] = 2"), std::string::npos) << text;
    EXPECT_NE(Erd->Entities.GetPtr(String("SLICE"), String("S")), nullptr);
    ASSERT_NE(ParseFile("out/T_S.pli"), nullptr);
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
}

TEST_F(SpecializeTest, TwoValuesKeepBothBranches) {
    EXPECT_TRUE(Specialize(kModes, Point(2, 6, {"1", "2"})).empty());
    const std::string text = Read("out/T_S.pli");
    EXPECT_NE(text.find("CALL A"), std::string::npos) << text;
    EXPECT_NE(text.find("CALL B"), std::string::npos) << text;
    EXPECT_NE(text.find("MODE[2:6] = 1, 2"), std::string::npos) << text;
}

TEST_F(SpecializeTest, RefusalsAndWarnings) {
    // A value that is not a literal is not applied; the run goes on.
    EXPECT_EQ(Specialize(kModes, Point(2, 6, {"X+1"})), std::vector<int>{19401});
    EXPECT_NE(result_, nullptr);
    // A description that does not load writes nothing.
    std::filesystem::remove_all(project_ / "out");
    CpliProgram* program = Analyse(kModes);
    PLIRulesCfg->SetSliceType(String("Domain"));
    ErrorTable->Reset();
    EXPECT_EQ(PliRules(program, u"../outside.xml"), program);
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 19202);
    EXPECT_FALSE(std::filesystem::exists(project_ / "out"));
}

}  // namespace
