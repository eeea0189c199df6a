// Automatic decision resolution: the entries a CALL through an entry
// variable reaches, an internal entry left open, a decision in code that
// never runs.
#include "RulesTestSupport.h"

#include "PLIRules/Optimize/Decisions.h"
#include "VAZ/Common/EntryPoints.h"
#include "baselib/Erd.h"

#include <set>

namespace {

class DecisionsTest : public RulesTest {
protected:
    void TearDown() override {
        Erd->Reset();
        RulesTest::TearDown();
    }
    // A decision "D" of the given type on the CALL through EV.
    void DecideOnTheCall(const char* type) {
        auto* call = NodeAs<CpliCall>(Find(program_, [](CNode* n) {
            auto* callee = NodeIf<CpliCall>(n) ? NodeIf<CpliVar>(NodeAs<CpliCall>(n)->GetValue()) : nullptr;
            return callee && String(callee->GetDeclare()->Repr) == u"EV";
        }));
        ASSERT_NE(call, nullptr);
        CNode* statement = TreeInfo::GetParent(call);
        CNode* holder = TreeInfo::GetParent(statement);
        NodeRef* slot = nullptr;
        for (NodeRef* son = holder ? holder->FirstSon() : nullptr; son && !slot; son = son->Next())
            if (son->Get() == statement) slot = son;
        ASSERT_NE(slot, nullptr);
        AddPLIDecision(slot, &call->Value, String(type), String("D"));
    }
    // The decision's relations, in name order.
    std::string Targets() const {
        std::set<std::string> targets;
        for (const CErdRelation& r : Erd->Relations.Items())
            if (r.FromName() == u"D")
                targets.insert(std::string(r.ToKind().ToConstChar()) + ":" + r.ToName().ToConstChar() + ":" +
                               r.Relation().ToConstChar());
        std::string text;
        for (const std::string& t : targets) text += (text.empty() ? "" : " ") + t;
        return text;
    }
    std::string DecisionAttributes() const {
        const CErdEntity* entity = Erd->Entities.GetPtr(String("DECISION"), String("D"));
        std::string text;
        for (const char* name : {"Completed", "Dead"})
            if (entity && entity->FindAttr(String(name))) text += (text.empty() ? "" : " ") + std::string(name);
        return text;
    }
    std::vector<int> Messages() const {
        std::vector<int> numbers;
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }
};

TEST_F(DecisionsTest, CallsThroughAnEntryVariable) {
    const struct {
        const char* what;
        const char* body;
        const char* targets;
        const char* attributes;
        std::vector<int> messages;
    } cases[] = {
        {"one of two external entries", "IF C THEN EV = PA;\nELSE EV = PB;\nCALL EV;",
         "PROGRAMENTRY:PA:ResolvesToPROGRAMENTRY PROGRAMENTRY:PB:ResolvesToPROGRAMENTRY", "Completed", {}},
        {"an internal entry among them", "IF C THEN EV = PA;\nELSE EV = P;\nCALL EV;",
         "PROGRAMENTRY:PA:ResolvesToPROGRAMENTRY", "", {19501}},
        {"in code that never runs", "EV = PA;\nIF DEBUG THEN\nCALL EV;", "", "Dead", {19500}},
        {"passed to an external call", "EV = PA;\nCALL PB(EV);\nCALL EV;", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analyse(std::string("M: PROC OPTIONS(MAIN);\nDCL (PA, PB) ENTRY EXTERNAL;\nDCL EV ENTRY VARIABLE INTERNAL;\n"
                            "DCL C BIT(1);\nDCL DEBUG BIT(1) STATIC INIT('0'B);\n") +
                c.body + "\nP: PROC;\nEND P;\nEND M;");
        Erd->Reset();
        DecideOnTheCall("PROGRAMENTRY");
        ErrorTable->Reset();
        AutoResolveDecisions(program_);
        EXPECT_EQ(Targets(), c.targets);
        EXPECT_EQ(DecisionAttributes(), c.attributes);
        EXPECT_EQ(Messages(), c.messages);
    }
}

}  // namespace
