// The Crossweb entry: the order of an export's records, its relationship
// table, its naming hooks and the successor relations of RETURN and LEAVE.
#include "PLIBind/Crossweb/Export.h"
#include "PLIBind/Crossweb/Relationships.h"
#include "PliParse/ParseTestSupport.h"
#include "VAZ/Common/EntryPoints.h"
#include "baselib/GetProc.h"
#include "servicelib/Crossweb.h"
#include "servicelib/Hooks.h"

namespace {

class CrosswebExportTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetskipRoda(false);
        savedSource_ = cfg->GetSourceEntityName();
        cfg->SetSourceEntityName(String("T.pli"));
    }
    void TearDown() override {
        cfg->SetSourceEntityName(savedSource_);
        SetProcedure(nullptr);
        ParseTest::TearDown();
    }

    // Every node of `mark`'s class below `node`, in tree order.
    static std::vector<CNode*> All(CNode* node, int mark) {
        std::vector<CNode*> found;
        std::vector<CNode*> pending{node};
        while (!pending.empty()) {
            CNode* at = pending.back();
            pending.pop_back();
            if (!at) continue;
            if (at->IsKindOf(mark)) found.push_back(at);
            std::vector<CNode*> sons;
            for (NodeRef* son = at->FirstSon(); son; son = son->Next()) sons.push_back(son->Get());
            pending.insert(pending.end(), sons.rbegin(), sons.rend());
        }
        return found;
    }

    static std::string Text(const String& text) { return text.ToConstChar(); }

    String savedSource_;
};

TEST_F(CrosswebExportTest, AnythingButAProgramMakesNoRecordsButInstallsTheHooks) {
    CpliProgram* program = Parse("P: PROC; DCL X FIXED; END P;");
    CNode* declaration = All(program, CpliDeclare::ClassMark()).front();
    for (CNode* argument : {static_cast<CNode*>(nullptr), declaration}) {
        crossweb::RecordingCollector recording;
        GeneratePortName = nullptr;
        GenerateDecisionName = nullptr;
        SetDeclFlag = nullptr;
        EXPECT_EQ(Crossweb(argument, "T.pli"), argument);
        EXPECT_TRUE(recording.Calls().empty());
        EXPECT_EQ(GeneratePortName, &GeneratePLIPortName);
        EXPECT_EQ(GenerateDecisionName, &GeneratePLIDecisionName);
        EXPECT_NE(SetDeclFlag, nullptr);
    }
}

TEST_F(CrosswebExportTest, TheModuleAndEveryFileComeAfterTheWalks) {
    CpliProgram* program = Parse("P: PROC; END P;");
    FileTable->Register(String("A.inc"), String("PLIINCLUDE"));
    FileTable->Register(String("B.inc"), String("PLIINCLUDE"));
    crossweb::RecordingCollector recording;
    EXPECT_EQ(Crossweb(program, "ignored"), program);
    std::string tail;
    for (const std::string op : {"SetModule", "GenFile", "ConvertToStatic"})
        for (const crossweb::CollectorCall& call : recording.CallsOf(op)) tail += call.Text() + "\n";
    EXPECT_EQ(tail,
              "SetModule \"Program\" \"T.pli\"\nGenFile \"T.pli\" 0\nGenFile \"A.inc\" 1\n"
              "GenFile \"B.inc\" 2\nConvertToStatic\n");
    const auto& calls = recording.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().operation, "ConvertToStatic");
    // Nothing of the walks follows the module record.
    std::size_t module = 0;
    while (calls[module].operation != "SetModule") ++module;
    for (std::size_t i = module; i < calls.size(); ++i)
        EXPECT_TRUE(calls[i].operation == "SetModule" || calls[i].operation == "GenFile" ||
                    calls[i].operation == "GenRelation" || calls[i].operation == "ConvertToStatic")
            << calls[i].Text();
}

TEST_F(CrosswebExportTest, TheRelationshipTableHoldsItsTextsForOneExportOnly) {
    xref::BuildRelationshipTable();
    const crossweb::Relationship* ports = xref::relationships[xref::rPorts];
    const crossweb::Relationship* next = xref::relationships[xref::rNextStat];
    ASSERT_NE(ports, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Text(ports->tag) + " " + Text(ports->firstRole) + " " + Text(ports->secondRole), "ports Data Use");
    EXPECT_EQ(Text(next->tag) + " " + Text(next->firstRole) + " " + Text(next->secondRole),
              "nextStat prevStat nextStat");
    EXPECT_EQ(Text(xref::relationships[xref::rDocnt]->tag), "docnt");
    EXPECT_EQ(Text(xref::relationships[xref::rJumps]->secondRole), "Label");
    xref::DeleteRelationshipTable();
    for (const crossweb::Relationship* record : xref::relationships) EXPECT_EQ(record, nullptr);
}

TEST_F(CrosswebExportTest, PortAndDecisionNamesFollowTheOperand) {
    CpliProgram* program = Parse("P: PROC;\n  DCL (A, B) FIXED;\n  A = B + 1;\n  A = 2;\nEND P;");
    const std::vector<CNode*> assignments = All(program, CpliAssignment::ClassMark());
    CNode* assignment = assignments.front();
    CNode* variable = All(assignment, CpliVar::ClassMark()).front();
    CNode* sum = static_cast<CpliAssignment*>(assignment)->GetSrc();
    CNode* constant = All(assignments.back(), CpliConst::ClassMark()).front();
    auto* procedure = static_cast<CpliProcedure*>(All(program, CpliProcedure::ClassMark()).front());
    CNode* site = new CEmpty();  // line 0, column 0 of file 0
    site->SetNodeStart(FileCoordinate(0, 0, 0));

    SetProcedure(procedure);
    EXPECT_EQ(Text(GeneratePLIPortName(site, sum)), "P.1.1.1");
    EXPECT_EQ(Text(GeneratePLIPortName(assignment, sum)), "P.1.3.4");  // one column shifted by the test
    EXPECT_EQ(Text(GeneratePLIPortName(site, variable)), Text(GetPLIValue(variable)));
    EXPECT_EQ(Text(GeneratePLIPortName(site, new CSequence())), "");
    EXPECT_EQ(Text(GeneratePLIPortName(site, nullptr)), "");
    EXPECT_EQ(Text(GeneratePLIPortName(site, constant)), Text(GetPLIValue(constant)));
    EXPECT_EQ(Text(GeneratePLIDecisionName(site, constant)), "");
    EXPECT_EQ(Text(GeneratePLIDecisionName(site, variable)), "P.1.1.1");
    SetProcedure(nullptr);
    EXPECT_EQ(Text(GeneratePLIPortName(site, sum)), ".1.1.1");
}

TEST_F(CrosswebExportTest, AMissingDataPortProcedureIsReportedOncePerExport) {
    CpliProgram* program = Parse("P: PROC; END P;");
    const ModuleProc findDataPorts = GetProc("SQL", "FindDataPorts");
    UnregisterProc("SQL", "FindDataPorts");
    ErrorTable->Reset();
    {
        crossweb::RecordingCollector recording;
        Crossweb(program, "");
        EXPECT_FALSE(recording.CallsOf("SetModule").empty());  // the export went on
    }
    if (findDataPorts) RegisterProc("SQL", "FindDataPorts", findDataPorts);
    EXPECT_EQ(CountOf(5949), 1);
}

TEST_F(CrosswebExportTest, ReturnAndLeaveAreFollowedByTheStatementsControlReachesNext) {
    CpliProgram* program = Parse(
        "P: PROC OPTIONS(MAIN);\n"
        "  DCL (I, X, Y) FIXED;\n"
        "  CALL Q;\n"
        "  X = 1;\n"
        "  DO I = 1 TO 2;\n"
        "    LEAVE;\n"
        "  END;\n"
        "  Y = 2;\n"
        "Q: PROC;\n"
        "  RETURN;\n"
        "END Q;\n"
        "END P;");
    ASSERT_EQ(program->ParseStatus, CpliProgram::Good) << ::testing::PrintToString(messages);
    const std::vector<CNode*> assignments = All(program, CpliAssignment::ClassMark());
    CNode* returns = All(program, CpliReturn::ClassMark()).front();
    CNode* leave = All(program, CpliLeave::ClassMark()).front();
    crossweb::RecordingCollector recording;
    Crossweb(program, "");
    std::vector<std::pair<CNode*, CNode*>> next;
    for (const crossweb::CollectorCall& call : recording.CallsOf("GenRelation"))
        if (Text(call.texts.at(0)) == "nextStat") next.emplace_back(call.node, call.other);
    // RETURN goes through Q's END back to the statement after the CALL.
    EXPECT_EQ(next, (std::vector<std::pair<CNode*, CNode*>>{{leave, assignments.back()}, {returns, assignments.front()}}));
}

}  // namespace
