// Automatic decision resolution: the entries a CALL through an entry
// variable reaches, an internal entry left open, a decision in code that
// never runs; the files of I/O statements; the maps, services and files
// of CICS commands named by variables.
#include "RulesTestSupport.h"

#include "PLIRules/Optimize/Decisions.h"
#include "VAZ/Common/EntryPoints.h"
#include "baselib/Erd.h"
#include "cicslib/CICSModel.h"

#include <set>

namespace {

// A test here analyses a program, has decisions recorded for it, lets AutoResolveDecisions work on
// them and then reads the outcome from the repository as text: relations, attributes and message
// numbers. The repository is shared, so it is reset before the decisions are made and again after
// the test.
class DecisionsTest : public RulesTest {
protected:
    void TearDown() override {
        Erd->Reset();
        RulesTest::TearDown();
    }
    // A decision "D" of the given type on the CALL through EV.
    void DecideOnTheCall(const char* type) {
        // The callee is matched by the name of its declaration, so a body may hold other calls,
        // such as CALL PB(EV) or CALL SETEV, before the one that is meant.
        auto* call = NodeAs<CpliCall>(Find(program_, [](CNode* n) {
            auto* callee = NodeIf<CpliCall>(n) ? NodeIf<CpliVar>(NodeAs<CpliCall>(n)->GetValue()) : nullptr;
            return callee && String(callee->GetDeclare()->Repr) == u"EV";
        }));
        ASSERT_NE(call, nullptr);
        CNode* statement = TreeInfo::GetParent(call);
        CNode* holder = TreeInfo::GetParent(statement);
        NodeRef* slot = nullptr;
        // A decision is attached to the slot in which the father holds the statement, not to the
        // statement itself, so the father's sons are searched for the one that refers to it.
        for (NodeRef* son = holder ? holder->FirstSon() : nullptr; son && !slot; son = son->Next())
            if (son->Get() == statement) slot = son;
        ASSERT_NE(slot, nullptr);
        // Two places are passed: the slot of the statement, and the call's own Value, which is the
        // operand the decision is about.
        AddPLIDecision(slot, &call->Value, String(type), String("D"));
    }
    // The slot that holds `node` in its father.
    static NodeRef* SlotOf(CNode* node) {
        CNode* holder = TreeInfo::GetParent(node);
        for (NodeRef* son = holder ? holder->FirstSon() : nullptr; son; son = son->Next())
            if (son->Get() == node) return son;
        return nullptr;
    }
    // The records of the CICS commands of procedure M, as a full-detail
    // description of program M writes them: one decision per command whose
    // target a variable names. The decisions' names, in source order.
    std::vector<std::string> DescribeCicsCommands() {
        Erd->Reset();
        Erd->Name = String("M");
        // The current procedure is set to M before any command is described, because no enclosing
        // walk does it here.
        SetProcedureRef(SlotOf(Procedure("M")));
        std::vector<CNode*> execs;
        // The predicate returns false for every node, so the search does not stop at a match and
        // reaches the whole tree. The commands are gathered first and described afterwards, so the
        // program gains its decisions only when this walk is over.
        Find(program_, [&](CNode* n) {
            if (auto* exec = NodeIf<CpliExec>(n); exec && exec->type == CpliExec::etCICS) execs.push_back(exec);
            return false;
        });
        for (CNode* exec : execs) GenerateERDForCICS(exec);
        std::vector<std::string> names;
        // The program has no decision list when no command needed one; the result is then empty.
        for (NodeRef* d = program_->GetDecisions() ? program_->GetDecisions()->First() : nullptr; d; d = d->Next())
            names.push_back(String(NodeAs<CpliDecision>(d->Get())->ID).ToConstChar());
        return names;
    }
    // The relations from decision `id`, in name order.
    std::string Targets(const char* id = "D") const {
        // A set gives a fixed order and drops repeats, so the expected text does not depend on the
        // order in which relations were stored.
        std::set<std::string> targets;
        for (const CErdRelation& r : Erd->Relations.Items())
            if (r.FromKind() == u"DECISION" && r.FromName() == String(id))
                targets.insert(std::string(r.ToKind().ToConstChar()) + ":" + r.ToName().ToConstChar() + ":" +
                               r.Relation().ToConstChar());
        std::string text;
        for (const std::string& t : targets) text += (text.empty() ? "" : " ") + t;
        return text;
    }
    std::string DecisionAttributes(const char* id = "D") const {
        // Only the presence of an attribute is tested, not its value. A decision without an entity
        // gives the same empty text as one that was left open.
        const CErdEntity* entity = Erd->Entities.GetPtr(String("DECISION"), String(id));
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
        // Targets are written as kind:name:relation in name order, and an empty string means that
        // nothing was resolved. An empty attributes string means the decision is neither complete
        // nor dead.
        const char* targets;
        const char* attributes;
        std::vector<int> messages;
        // The text is put straight after ENTRY VARIABLE in the declaration. With " EXTERNAL" the
        // body EV = PA; CALL EV; gives no target, while with " INTERNAL" or no scope at all it
        // gives PA.
        const char* scope = " INTERNAL";  // of the entry variable EV
    } cases[] = {
        {"one of two external entries", "IF C THEN EV = PA;\nELSE EV = PB;\nCALL EV;",
         "PROGRAMENTRY:PA:ResolvesToPROGRAMENTRY PROGRAMENTRY:PB:ResolvesToPROGRAMENTRY", "Completed", {}},
        // An entry variable without a scope attribute is INTERNAL: tracked.
        {"a variable without a scope attribute", "EV = PA;\nCALL EV;", "PROGRAMENTRY:PA:ResolvesToPROGRAMENTRY",
         "Completed", {}, ""},
        {"an EXTERNAL variable another program may set", "EV = PA;\nCALL EV;", "", "", {}, " EXTERNAL"},
        {"an internal entry among them", "IF C THEN EV = PA;\nELSE EV = P;\nCALL EV;",
         "PROGRAMENTRY:PA:ResolvesToPROGRAMENTRY", "", {19501}},
        {"in code that never runs", "EV = PA;\nIF DEBUG THEN\nCALL EV;", "", "Dead", {19500}},
        {"passed to an external call", "EV = PA;\nCALL PB(EV);\nCALL EV;", "", "", {}},
        // Assigned in an internal procedure: every constant it is ever given.
        {"assigned in an internal procedure", "CALL SETEV;\nCALL EV;\nSETEV: PROC;\nIF C THEN EV = PA; ELSE EV = PB;\n"
         "END SETEV;",
         "PROGRAMENTRY:PA:ResolvesToPROGRAMENTRY PROGRAMENTRY:PB:ResolvesToPROGRAMENTRY", "Completed", {}},
        {"assigned something else in an internal procedure", "EV = PA;\nCALL SETEV;\nCALL EV;\nSETEV: PROC;\n"
         "DCL EW ENTRY VARIABLE;\nEV = EW;\nEND SETEV;",
         "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The internal procedure P is added to every program so that a body can assign it. In that
        // case PA is still related to the decision, but P is not, so Completed is missing and
        // message 19501 is given.
        Analyse(std::string("M: PROC OPTIONS(MAIN);\nDCL (PA, PB) ENTRY EXTERNAL;\nDCL EV ENTRY VARIABLE") + c.scope +
                ";\nDCL C BIT(1);\nDCL DEBUG BIT(1) STATIC INIT('0'B);\n" + c.body + "\nP: PROC;\nEND P;\nEND M;");
        // The reset has to come before the decision is made, since resolving works on what the
        // repository then holds for it.
        Erd->Reset();
        DecideOnTheCall("PROGRAMENTRY");
        // Messages of the analysis and of making the decision are dropped, so that the expected
        // numbers are those of the resolution alone.
        ErrorTable->Reset();
        AutoResolveDecisions(program_);
        EXPECT_EQ(Targets(), c.targets);
        EXPECT_EQ(DecisionAttributes(), c.attributes);
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(DecisionsTest, FileOfAnIOStatementIsItsFileExpression) {
    // The decision is made on the KEY operand; the READ is decided by its
    // FILE expression all the same.
    const struct {
        const char* what;
        const char* statement;
        const char* targets;
        // The direction expected on both ports, since either file may be the one used: IN for
        // READ, OUT for WRITE, and empty for PUT.
        const char* direction;
    } cases[] = {
        {"READ", "READ FILE(FV) INTO(REC) KEY(K);", "DATAPORT:M.INF:ResolvesToDataPort DATAPORT:M.OUTF:ResolvesToDataPort",
         "IN"},
        {"WRITE", "WRITE FILE(FV) FROM(REC) KEYFROM(K);",
         "DATAPORT:M.INF:ResolvesToDataPort DATAPORT:M.OUTF:ResolvesToDataPort", "OUT"},
        {"PUT", "PUT FILE(FV) LIST(K);", "DATAPORT:M.INF:ResolvesToDataPort DATAPORT:M.OUTF:ResolvesToDataPort",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analyse(std::string("M: PROC OPTIONS(MAIN);\nDCL (INF, OUTF) FILE;\nDCL FV FILE VARIABLE INTERNAL;\n"
                            "DCL C BIT(1);\nDCL K CHAR(8);\nDCL REC CHAR(80);\n"
                            "IF C THEN FV = INF;\nELSE FV = OUTF;\nK = 'A';\n") +
                c.statement + "\nEND M;");
        Erd->Reset();
        auto* io = NodeAs<CpliIOStatement>(Find(program_, [](CNode* n) { return NodeIf<CpliIOStatement>(n) != nullptr; }));
        ASSERT_NE(io, nullptr);
        // The search starts at the I/O statement, so it finds K among the operands and not in the
        // assignment K = 'A' that stands before it.
        CNode* key = Find(io, [io](CNode* n) {
            auto* var = NodeIf<CpliVar>(n);
            return var && String(var->GetDeclare()->Repr) == u"K";
        });
        ASSERT_NE(key, nullptr);
        SetProcedureRef(SlotOf(Procedure("M")));
        // The second slot is that of K, a character variable that names no file. The expected
        // targets INF and OUTF can therefore only come from the FILE(FV) expression.
        AddPLIDecision(SlotOf(io), SlotOf(key), String("DATAPORT"), String("D"));
        ErrorTable->Reset();
        AutoResolveDecisions(program_);
        EXPECT_EQ(Targets(), c.targets);
        EXPECT_EQ(DecisionAttributes(), "Completed");
        for (const char* port : {"M.INF", "M.OUTF"}) {
            const CErdEntity* entity = Erd->Entities.GetPtr(String("DATAPORT"), String(port));
            ASSERT_NE(entity, nullptr) << port;
            EXPECT_EQ(std::string(entity->GetAttrValue(String("Direction")).ToConstChar()), c.direction) << port;
            // Port names carry the program as a prefix, and port + 2 skips the "M." of it: "M.INF"
            // becomes "INF".
            EXPECT_EQ(std::string(entity->GetAttrValue(String("PortName")).ToConstChar()), port + 2) << port;
        }
    }
}

TEST_F(DecisionsTest, CicsMapsServicesAndFilesNamedByVariables) {
    const struct {
        const char* what;
        const char* body;
        // A map is named as map set, dot, map. Without a MAPSET the map's own name stands in for
        // it, so M1 gives M1.M1; a map set variable without known values gives its variable name,
        // as in SN.M1, and the decision still counts as completed.
        const char* targets;
        const char* attributes;
        std::vector<int> messages;
        // Set only in the rows that read or write a file; where it stays empty the data port is
        // not looked at.
        const char* direction = "";  // of the data port M.F1
    } cases[] = {
        {"a map and its map set", "MN = 'M1';\nSN = 'S1';\nEXEC CICS SEND MAP(MN) MAPSET(SN);",
         "MAP:S1.M1:ResolvesToMAP", "Completed", {}},
        {"a map of two values, no map set", "IF C THEN MN = 'M1';\nELSE MN = 'M2';\nEXEC CICS RECEIVE MAP(MN) INTO(REC);",
         "MAP:M1.M1:ResolvesToMAP MAP:M2.M2:ResolvesToMAP", "Completed", {}},
        {"a constant map in a map set of two values",
         "IF C THEN SN = 'S1';\nELSE SN = 'S2';\nEXEC CICS SEND MAP('M1') MAPSET(SN);",
         "MAP:S1.M1:ResolvesToMAP MAP:S2.M1:ResolvesToMAP", "Completed", {}},
        {"a map set without known values", "MN = 'M1';\nCALL PB(SN);\nEXEC CICS SEND MAP(MN) MAPSET(SN);",
         "MAP:SN.M1:ResolvesToMAP", "Completed", {}},
        {"a map without known values", "CALL PB(MN);\nEXEC CICS SEND MAP(MN);", "", "", {}},
        {"a map in code that never runs", "MN = 'M1';\nIF DEBUG THEN EXEC CICS SEND MAP(MN);", "", "Dead", {19500}},
        {"a service and its operation", "SV = 'ORDERS';\nOP = 'GET';\nEXEC CICS INVOKE WEBSERVICE(SV) OPERATION(OP);",
         "SERVICE:ORDERS.GET:ResolvesToSERVICE", "Completed", {}},
        {"a constant service, an operation of two values",
         "IF C THEN OP = 'GET';\nELSE OP = 'PUT';\nEXEC CICS INVOKE WEBSERVICE('ORDERS') OPERATION(OP);",
         "SERVICE:ORDERS.GET:ResolvesToSERVICE SERVICE:ORDERS.PUT:ResolvesToSERVICE", "Completed", {}},
        {"a file read", "FN = 'F1';\nEXEC CICS READ FILE(FN) INTO(REC);", "DATAPORT:M.F1:ResolvesToDataPort",
         "Completed", {}, "IN"},
        {"a file written", "FN = 'F1';\nEXEC CICS WRITE DATASET(FN) FROM(REC);", "DATAPORT:M.F1:ResolvesToDataPort",
         "Completed", {}, "OUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analyse(std::string("M: PROC OPTIONS(MAIN);\nDCL PB ENTRY EXTERNAL;\nDCL (MN, SN, SV, OP, FN) CHAR(8);\n"
                            "DCL REC CHAR(80);\nDCL C BIT(1);\nDCL DEBUG BIT(1) STATIC INIT('0'B);\n") +
                c.body + "\nEND M;");
        // This resets the repository itself, so no reset stands before it as in the other tests.
        const std::vector<std::string> decisions = DescribeCicsCommands();
        // One command makes one decision even if two variables take part, as with MAP(MN)
        // MAPSET(SN). The check has to end the test on failure, because the next line reads the
        // first element.
        ASSERT_EQ(decisions.size(), 1u);
        const char* id = decisions[0].c_str();
        // The decision's entity exists before anything is resolved; the resolution adds to it the
        // targets and attributes compared below.
        EXPECT_NE(Erd->Entities.GetPtr(String("DECISION"), String(id)), nullptr);
        ErrorTable->Reset();
        AutoResolveDecisions(program_);
        EXPECT_EQ(Targets(id), c.targets);
        EXPECT_EQ(DecisionAttributes(id), c.attributes);
        EXPECT_EQ(Messages(), c.messages);
        if (*c.direction) {
            const CErdEntity* port = Erd->Entities.GetPtr(String("DATAPORT"), String("M.F1"));
            ASSERT_NE(port, nullptr);
            EXPECT_EQ(std::string(port->GetAttrValue(String("Direction")).ToConstChar()), c.direction);
            EXPECT_FALSE(port->GetAttrValue(String("CWID")).isEmpty());  // the decision's id, made with its entity
        }
    }
}

// Constant operands need no decision, so AutoResolveDecisions is not called here: describing the
// READ already makes the port M.F1 with its direction. The variable OP is declared with a value
// but used by no command.
TEST_F(DecisionsTest, CicsCommandsOnConstantsMakeNoDecision) {
    Analyse("M: PROC OPTIONS(MAIN);\nDCL REC CHAR(80);\nDCL OP CHAR(8) INIT('GET');\n"
            "EXEC CICS SEND MAP('M1') MAPSET('S1');\nEXEC CICS READ FILE('F1') INTO(REC);\n"
            "EXEC CICS INVOKE WEBSERVICE('ORDERS') OPERATION('GET');\nEND M;");
    EXPECT_TRUE(DescribeCicsCommands().empty());
    const CErdEntity* port = Erd->Entities.GetPtr(String("DATAPORT"), String("M.F1"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(std::string(port->GetAttrValue(String("Direction")).ToConstChar()), "IN");
}

}  // namespace
