// The ports of the flow export: statement ports of record, stream and
// console I/O, call ports of other programs, and the ports the
// cross-reference export recorded, each as the table-5 records they write.
#include "PLIRules/GDF/Gdf.h"
#include "PLIRules/GDF/Ports.h"
#include "RulesTestSupport.h"
#include "servicelib/Crossweb.h"
#include "servicelib/GdfDB.h"
#include "servicelib/Hooks.h"

namespace {

class FlowPortsTest : public RulesTest {
protected:
    void TearDown() override {
        GdfDB::ResetFlowTables();
        crossweb::ResetCWIDs();
        RulesTest::TearDown();
    }

    // Parses and analyses, makes the flow maps and opens table 5.
    GdfMaps& Prepare(const std::string& source) {
        PrepareGDFMaps(Analyse(source));
        GdfDB::ResetFlowTables();
        GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
        return *CurrentGdfMaps();
    }

    template <class Statement>
    Statement* First(int skip = 0) {
        return NodeAs<Statement>(Find(program_, [&](CNode* n) { return NodeIf<Statement>(n) && skip-- == 0; }));
    }

    static std::string Text(const String& text) { return text.ToConstChar(); }

    // A node of a record: a variable by its name, a declaration as "DCL
    // name", a constant by its value.
    static std::string NodeText(unsigned id) {
        CNode* node = crossweb::GetNodeByCWID(id);
        if (auto* reference = NodeIf<CpliVar>(node)) return Text(reference->GetDeclare()->Repr.ToString());
        if (auto* declaration = NodeIf<CpliDeclare>(node)) return "DCL " + Text(declaration->Repr.ToString());
        if (auto* constant = NodeIf<CpliConst>(node)) return Text(constant->Value.ToString());
        return node ? "node" : "-";
    }

    // One line a record: direction, entity, kind, name, position, the data
    // node, "dynamic" when so; records of one data node at several
    // locations collapse into one line with "xN".
    static std::vector<std::string> Records() {
        std::vector<std::string> lines;
        std::string last;
        int repeat = 0;
        auto flush = [&] {
            if (!repeat) return;
            lines.push_back(repeat > 1 ? last + " x" + std::to_string(repeat) : last);
        };
        for (const gdf::ExtRelation& r : GdfDB::FlowTables().extRelations) {
            std::string line = std::string(GdfDB::DirText(r.direction)) + " " + GdfDB::EntityText(r.entity) + " " +
                               GdfDB::PortText(r.portKind) + " " + Text(r.portName) + " @" +
                               std::to_string(r.position) + " " + NodeText(r.data) + (r.dynamic ? " dynamic" : "");
            if (line == last) {
                ++repeat;
                continue;
            }
            flush();
            last = line;
            repeat = 1;
        }
        flush();
        return lines;
    }

    using Lines = std::vector<std::string>;
};

const char* const kFiles = R"(P: PROC OPTIONS(MAIN);
  DCL F FILE RECORD;
  DCL (G, H) FILE STREAM;
  DCL 1 R, 2 R1 CHAR(4), 2 R2 FIXED BIN(31);
  DCL (A, B, S) CHAR(8);
  DCL K CHAR(8);
  DCL PTR POINTER;
  WRITE FILE(F) FROM(R);
  READ FILE(F) SET(PTR);
  READ FILE(F) INTO(R) KEYTO(K);
  REWRITE FILE(F) FROM(R);
  GET LIST(A, B);
  PUT FILE(H) LIST(A);
  PUT STRING(S) LIST(A);
  GET FILE(G) COPY(H) LIST(B);
  DISPLAY('X');
  DISPLAY('X') REPLY(S);
END P;
)";

TEST_F(FlowPortsTest, RecordStreamAndConsoleStatementsWriteTheirDataAtTheirPorts) {
    GdfMaps& maps = Prepare(kFiles);
    struct Case {
        const char* what;
        std::function<void()> run;
        Lines expected;
    };
    const Case cases[] = {
        {"WRITE FROM a structure", [&] { GenWritePorts(First<CpliWrite>()); }, {"OUT DATAPORT FILE F @0 R"}},
        {"READ with SET alone", [&] { GenReadPorts(First<CpliRead>()); }, {}},
        {"READ INTO and KEYTO",
         [&] { GenReadPorts(First<CpliRead>(1)); },
         {"IN DATAPORT FILE F @0 R", "IN DATAPORT FILE F @0 K"}},
        {"REWRITE", [&] { GenRewritePorts(First<CpliRewrite>()); }, {"OUT DATAPORT FILE F @0 R"}},
        {"GET from the console", [&] { GenPutGetPorts(First<CpliGet>()); },
         {"IN  CONSOLE GET @0 A", "IN  CONSOLE GET @1 B"}},
        {"PUT to a file", [&] { GenPutGetPorts(First<CpliPut>()); }, {"OUT DATAPORT FILE H @0 A"}},
        {"PUT STRING", [&] { GenPutGetPorts(First<CpliPut>(1)); }, {}},
        {"GET with COPY", [&] { GenPutGetPorts(First<CpliGet>(1)); },
         {"IN DATAPORT FILE G @0 B", "OUT DATAPORT FILE H @0 B"}},
        {"DISPLAY without REPLY", [&] { GenDisplayPorts(First<CpliDisplay>()); }, {}},
        {"DISPLAY with REPLY", [&] { GenDisplayPorts(First<CpliDisplay>(1)); },
         {"IN  CONSOLE DISPLAY REPLY @0 S"}},
    };
    for (const Case& c : cases) {
        GdfDB::ResetFlowTables();
        GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
        c.run();
        EXPECT_EQ(Records(), c.expected) << c.what;
        EXPECT_EQ(maps.argumentCount, 0) << c.what;
    }
    // A structure meets the file at each of its locations.
    GdfDB::ResetFlowTables();
    GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
    GenWritePorts(First<CpliWrite>());
    EXPECT_EQ(GdfDB::FlowTables().extRelations.size(), maps.GetDeclareLocations(Declaration("R")).size());
}

TEST_F(FlowPortsTest, CallArgumentsAndFunctionReferencesAtAnotherProgramsEntry) {
    GdfMaps& maps = Prepare(R"(P: PROC OPTIONS(MAIN);
  DCL EXTPROG ENTRY(CHAR(8), FIXED BIN(31) BYVALUE) EXTERNAL;
  DCL EXTF ENTRY RETURNS(FIXED BIN(31)) EXTERNAL;
  DCL A CHAR(8), X FIXED BIN(31);
  CALL EXTPROG(A, X + 1);
  CALL EXTPROG('LIT', EXTF());
END P;
)");
    const PortText outer{String(u"INOUT"), String(u"PROGRAMENTRY"), String(u"CALL"), String(u"OUTER"), false};
    auto* first = NodeAs<CpliCallStatement>(First<CpliCallStatement>())->GetCall();
    auto* second = NodeAs<CpliCallStatement>(First<CpliCallStatement>(1))->GetCall();
    GenExprPorts(outer, first, First<CpliCallStatement>());
    // BYVALUE hands the sum out only; an operator's operands never come back.
    EXPECT_EQ(Records(), (Lines{"INOUT PROGRAMENTRY CALL EXTPROG @0 A", "OUT PROGRAMENTRY CALL EXTPROG @1 X",
                                "OUT PROGRAMENTRY CALL EXTPROG @1 1"}));
    GdfDB::ResetFlowTables();
    GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
    GenExprPorts(outer, second, First<CpliCallStatement>(1));
    // A constant goes out at no location; a function reference without
    // arguments goes out under the outer name and comes in under its own.
    EXPECT_EQ(Records(), (Lines{"OUT PROGRAMENTRY CALL EXTPROG @0 'LIT'", "OUT PROGRAMENTRY CALL EXTPROG @1 DCL EXTF",
                                "IN PROGRAMENTRY CALL EXTF @1 DCL EXTF"}));
    for (const gdf::ExtRelation& record : GdfDB::FlowTables().extRelations) EXPECT_EQ(record.location, 0);
    EXPECT_EQ(GdfDB::FlowTables().extRelations.front().size, 0);
    EXPECT_EQ(maps.argumentCount, 0);
}

TEST_F(FlowPortsTest, CallPortsOfExternalAndDynamicCalls) {
    const char* const source = R"(P: PROC OPTIONS(MAIN);
  DCL EXTPROG ENTRY(CHAR(8), FIXED BIN(31) BYVALUE) EXTERNAL;
  DCL EV ENTRY VARIABLE;
  DCL A CHAR(8), B FIXED BIN(31);
  DCL DFHEIBLK CHAR(8);
  CALL EXTPROG(A, B);
  EV = Q;
  CALL EV(A);
Q: PROC(Z);
  DCL Z CHAR(8);
END Q;
END P;
)";
    GdfMaps& maps = Prepare(source);
    auto call = [&](int n) { return NodeAs<CpliCall>(First<CpliCallStatement>(n)->GetCall()); };
    GenCallPorts(call(0));
    EXPECT_EQ(Records(), (Lines{"INOUT PROGRAMENTRY CALL EXTPROG @0 A", "OUT PROGRAMENTRY CALL EXTPROG @1 B"}));
    // Through an entry variable the callee is known at run time only.
    GdfDB::ResetFlowTables();
    GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
    GenCallPorts(call(1));
    // Its records are named by what stands for the call's value.
    const std::string named = GetValueConstORVar ? Text(GetValueConstORVar(call(1))) : std::string();
    EXPECT_EQ(Records(), (Lines{"INOUT PROGRAMENTRY CALL " + named + " @0 A dynamic"}));
    // With a CICS interface block the block is argument 0; the arguments
    // still meet their own parameters (B is BYVALUE).
    maps.cicsBlockDeclaration = Declaration("DFHEIBLK");
    GdfDB::ResetFlowTables();
    GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
    GenCallPorts(call(0));
    EXPECT_EQ(Records(), (Lines{"INOUT PROGRAMENTRY CALL EXTPROG @0 DCL DFHEIBLK",
                                "INOUT PROGRAMENTRY CALL EXTPROG @1 A", "OUT PROGRAMENTRY CALL EXTPROG @2 B"}));
    EXPECT_EQ(maps.argumentCount, 0);
}

TEST_F(FlowPortsTest, NothingIsWrittenWithTheWriteSwitchOff) {
    GdfMaps& maps = Prepare(kFiles);
    maps.write = false;
    WritePortRecords({String(u"IN"), String(u"DATAPORT"), String(u"FILE"), String(u"F"), false}, First<CpliWrite>(),
                     Declaration("R"), Declaration("R"), maps.GetDeclareLocations(Declaration("R")));
    GenWritePorts(First<CpliWrite>());
    GenPutGetPorts(First<CpliGet>());
    EXPECT_TRUE(GdfDB::FlowTables().extRelations.empty());
}

// The external-relations pass over cross-reference records made by hand.
class ExternalRelationsTest : public FlowPortsTest {
protected:
    crossweb::Records records;

    unsigned Id(CNode* node) { return crossweb::CreateCWID(node); }
    void Entity(CNode* node, const char* kind, CNode* container) {
        records.entities.push_back({Id(node), container ? Id(container) : 0, 0, kind, {}, 0, 0, 0});
    }
    void Attr(CNode* node, const char* name, const char* value) {
        records.attributes.push_back({Id(node), name, value});
    }
    void Relation(const char* tag, CNode* first, CNode* second) {
        records.relations.push_back({tag, {}, {}, Id(first), Id(second)});
    }
    // A port with a "ports" link to each reference, each reference with its
    // "vardecl" link.
    void Port(CNode* port, CNode* container, const char* type, const char* name, const char* direction,
              const std::vector<CpliVar*>& data) {
        Entity(port, "PORT", container);
        Attr(port, "PORTTYPE", type);
        Attr(port, "PORTNAME", name);
        Attr(port, "DIRECT", direction);
        for (CpliVar* reference : data) {
            Entity(reference, "VAR", port);
            Relation("ports", port, reference);
            Relation("vardecl", reference, reference->GetDeclare());
        }
    }
    std::vector<CpliVar*> References(CNode* statement) {
        std::vector<CpliVar*> found;
        Find(statement, [&](CNode* n) {
            if (auto* v = NodeIf<CpliVar>(n); v && v->GetDeclare()) found.push_back(v);
            return false;
        });
        return found;
    }
};

TEST_F(ExternalRelationsTest, PortEntitiesBecomeRecordsOfTheirRelatedVariables) {
    Prepare(R"(P: PROC OPTIONS(MAIN);
  DCL (A, B, C) CHAR(8);
  A = B;
  B = C;
  C = A;
  A = C;
END P;
)");
    CNode* program = program_;
    Entity(program, "PROGRAM", nullptr);
    Attr(program, "Name", "P");
    auto* s1 = First<CpliAssignment>();
    auto* s2 = First<CpliAssignment>(1);
    auto* s3 = First<CpliAssignment>(2);
    auto* s4 = First<CpliAssignment>(3);
    for (CpliDeclare* d : {Declaration("A"), Declaration("B"), Declaration("C")}) Entity(d, "DECL", program);
    const auto v1 = References(s1), v2 = References(s2), v3 = References(s3), v4 = References(s4);
    // A port marked ignored writes nothing; a related reference marked
    // ignored writes nothing itself and its sibling keeps its position.
    Port(s1, program, "FILE", "F1", "IN", v1);
    Attr(s1, "-GDFIgnored", "true");
    Port(s2, program, "FILE", "F2", "OUT", v2);
    Attr(v2[0], "-GDFIgnored", "True");
    Attr(v2[1], "VarUsage", "IN");
    // A decision names the port and makes it dynamic; a reference without
    // VarUsage takes the port's direction.
    Port(s3, program, "PROGRAM", "PRICING", "INOUT", v3);
    Attr(s3, "-DecisionName", "DEC1");
    // A port outside any program keeps the program name of the one before.
    Port(s4, nullptr, "MAP", "M", "IN", v4);
    crossweb::CTBase tables(records);
    GenPliExternalRelationships(tables);
    std::vector<std::string> lines;
    for (const gdf::ExtRelation& r : GdfDB::FlowTables().extRelations)
        lines.push_back(std::string(GdfDB::DirText(r.direction)) + " " + Text(r.portName) + " @" + std::to_string(r.position) + " " + NodeText(r.data) +
                        (r.dynamic ? " dynamic" : "") + " in " + Text(r.program));
    EXPECT_EQ(lines, (Lines{"IN F2 @1 C in P", "INOUT DEC1 @0 C dynamic in P", "INOUT DEC1 @1 A dynamic in P",
                            "IN M @0 A in P", "IN M @1 C in P"}));
}

TEST_F(ExternalRelationsTest, TablesWithoutPortLinksWriteNothing) {
    Prepare("P: PROC OPTIONS(MAIN);\n  DCL A CHAR(8);\n  A = 'X';\nEND P;\n");
    auto* statement = First<CpliAssignment>();
    Entity(statement, "PORT", nullptr);
    Attr(statement, "PORTTYPE", "FILE");
    for (CpliVar* v : References(statement)) {
        Entity(v, "VAR", statement);
        Relation("vardecl", v, v->GetDeclare());  // no "ports" relation at all
    }
    crossweb::CTBase tables(records);
    GenPliExternalRelationships(tables);
    EXPECT_TRUE(GdfDB::FlowTables().extRelations.empty());
}

}  // namespace
