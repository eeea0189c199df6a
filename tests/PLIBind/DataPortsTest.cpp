// Data ports: the files of record and stream I/O, directions merged over the
// program, TITLEs, decisions for ports known only at run time, SQL tables.
#include "PLIBind/BindTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// One row of the table. The runner wraps body into a program T, so port names start with "T." and
// the body needs no PROC or END of its own.
struct PortCase {
    const char* what;
    const char* body;     // statements of T, after DCL F FILE, G FILE and a few variables
    // Compared as an ordered list, so a row also fixes the order in which the relations are made.
    Strings relations;    // data-port relations (decision names shown as "D")
    // Only the ports named here are checked; an empty map checks no direction, as in the rows
    // whose uses end in a decision.
    std::map<std::string, std::string> directions;  // port -> Direction
};

class DataPortsTest : public BindTest, public ::testing::WithParamInterface<PortCase> {};

// Every data-port relation, with a decision's generated name shown as "D".
Strings PortRelations() {
    // Keeps the order in which the relations were recorded. The filter is a substring test, so it
    // lets through ReadsDataPort as well as ReadsDataPortDecision, while relations such as
    // DefinesProgram or Has drop out.
    Strings out;
    for (const CErdRelation& r : Erd->Relations.Items()) {
        const std::string relation = r.Relation().ToConstChar();
        if (relation.find("DataPort") == std::string::npos) continue;
        // The kind of the target decides, not the relation's name. A port keeps its full name, so
        // a row can tell T.F from T.DDIN, while the generated name of a decision would tie the
        // rows to details that another test checks.
        const std::string to = r.ToKind() == String("DECISION") ? "D" : r.ToName().ToConstChar();
        out.push_back(relation + " " + to);
    }
    return out;
}

TEST_P(DataPortsTest, Records) {
    const PortCase& c = GetParam();
    // V is declared in every program, though only the file variable row uses it. The plain
    // declarations of F and G must not make ports by themselves: the last row mentions both files
    // in CLOSE and OPEN only and expects no relation at all.
    Bind(std::string("T: PROC;\nDCL (F, G) FILE;\nDCL R CHAR(80);\nDCL N CHAR(8);\nDCL V FILE VARIABLE;\n") + c.body +
         "\nEND T;");
    EXPECT_EQ(PortRelations(), c.relations);
    // Direction belongs to the port, not to one statement. WRITE FILE(F) followed by READ FILE(F)
    // gives two relations but a single T.F, whose direction must be INOUT.
    for (const auto& [port, direction] : c.directions) EXPECT_EQ(Attr("DATAPORT", port, "Direction"), direction) << port;
}

// Rows differ in how a file gets its port name. Without TITLE the file's own name serves: T.F.
// With one OPEN holding a constant TITLE that text replaces it: T.DDIN. Two OPENs with a TITLE
// give a decision even when both texts are 'A', so the number of OPENs counts here and not whether
// their texts differ. Repeated uses of one kind fall together: WRITE and PUT on F leave one
// InsertsDataPort.
const PortCase kPortCases[] = {
    {"READ and WRITE of one file, in either order",
     "WRITE FILE(F) FROM(R);\nREAD FILE(F) INTO(R);",
     {"InsertsDataPort T.F", "ReadsDataPort T.F"}, {{"T.F", "INOUT"}}},
    {"only WRITE and PUT", "WRITE FILE(F) FROM(R);\nPUT FILE(F) LIST(R);",
     {"InsertsDataPort T.F"}, {{"T.F", "OUT"}}},
    {"REWRITE and DELETE", "REWRITE FILE(F) FROM(R);\nDELETE FILE(G);",
     {"UpdatesDataPort T.F", "DeletesDataPort T.G"}, {{"T.F", "OUT"}, {"T.G", "OUT"}}},
    {"one constant TITLE names the port; the row's direction stays",
     "OPEN FILE(F) TITLE('DDIN');\nREAD FILE(F) INTO(R);\nWRITE FILE(G) FROM(R);",
     {"ReadsDataPort T.DDIN", "InsertsDataPort T.G"}, {{"T.DDIN", "IN"}}},
    {"a TITLE holding \", \" keeps its relation",
     "OPEN FILE(F) TITLE('DD, X');\nREAD FILE(F) INTO(R);",
     {"ReadsDataPort T.DD, X"}, {{"T.DD, X", "IN"}}},
    {"a TITLE's doubled quote is one quote of the name",
     "OPEN FILE(F) TITLE('X''Y');\nREAD FILE(F) INTO(R);",
     {"ReadsDataPort T.X'Y"}, {{"T.X'Y", "IN"}}},
    {"READ then WRITE through a TITLE: the file's direction over the program",
     "OPEN FILE(F) TITLE('DD');\nREAD FILE(F) INTO(R);\nWRITE FILE(F) FROM(R);",
     {"ReadsDataPort T.DD", "InsertsDataPort T.DD"}, {{"T.DD", "INOUT"}}},
    {"WRITE then READ through a TITLE: the same",
     "OPEN FILE(F) TITLE('DD');\nWRITE FILE(F) FROM(R);\nREAD FILE(F) INTO(R);",
     {"InsertsDataPort T.DD", "ReadsDataPort T.DD"}, {{"T.DD", "INOUT"}}},
    {"two files sharing a TITLE, one read and one written: one port both ways",
     "OPEN FILE(F) TITLE('DD');\nOPEN FILE(G) TITLE('DD');\nREAD FILE(F) INTO(R);\nWRITE FILE(G) FROM(R);",
     {"ReadsDataPort T.DD", "InsertsDataPort T.DD"}, {{"T.DD", "INOUT"}}},
    {"two TITLEs: every use is a decision",
     "OPEN FILE(F) TITLE('A');\nOPEN FILE(F) TITLE('A');\nREAD FILE(F) INTO(R);",
     {"ReadsDataPortDecision D"}, {}},
    {"a TITLE variable: a decision", "OPEN FILE(F) TITLE(N);\nREAD FILE(F) INTO(R);",
     {"ReadsDataPortDecision D"}, {}},
    {"a file variable: a decision", "READ FILE(V) INTO(R);", {"ReadsDataPortDecision D"}, {}},
    {"GET with COPY: the FILE port, then the COPY port",
     "GET FILE(F) COPY(G) LIST(R);", {"ReadsDataPort T.F", "InsertsDataPort T.G"}, {{"T.F", "IN"}, {"T.G", "OUT"}}},
    {"the standard files, LOCATE, CLOSE and OPEN without TITLE",
     "PUT LIST(R);\nGET LIST(R);\nCLOSE FILE(F);\nOPEN FILE(G);", {}, {}},
};

// Each row becomes a test of its own, numbered by its place in the table, so a row put in the
// middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Ports, DataPortsTest, ::testing::ValuesIn(kPortCases));

// A decision's generated name starts with the program of its statement, also
// when a later program was walked before the ports were bound.
TEST_F(BindTest, ADataPortDecisionIsNamedAfterTheProgramOfItsStatement) {
    // Both programs stand in one source and are bound together, and each reads through its own
    // file variable, so each must yield one decision.
    Bind("A: PROC;\nDCL V FILE VARIABLE;\nDCL R CHAR(80);\nREAD FILE(V) INTO(R);\nEND A;\n"
         "B: PROC;\nDCL W FILE VARIABLE;\nDCL S CHAR(80);\nREAD FILE(W) INTO(S);\nEND B;");
    Strings decisions;
    for (const CErdRelation& r : Erd->Relations.Items())
        if (r.Relation() == String("ReadsDataPortDecision"))
            decisions.push_back(r.FromName().ToConstChar() + " " + r.ToName().ToConstChar().substr(0, 4));
    EXPECT_EQ(decisions, (Strings{"A A.1.", "B B.1."}));
}

TEST_F(BindTest, APortRecordDescribesTheFile) {
    Bind("T: PROC;\nDCL F FILE;\nDCL R CHAR(80);\nREAD FILE(F) INTO(R);\nEND T;");
    const CErdEntity* port = Entity("DATAPORT", "T.F");
    // Stops the test here if the port is missing, since the attribute checks below would say
    // nothing more.
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(Attr("DATAPORT", "T.F", "PortType"), "FILE");
    EXPECT_EQ(Attr("DATAPORT", "T.F", "OnlineFlag"), "false");
    EXPECT_EQ(Attr("DATAPORT", "T.F", "PortName"), "F");
    // Only its presence is required; the value is not fixed by this test.
    EXPECT_FALSE(Attr("DATAPORT", "T.F", "CWID").empty());
}

TEST_F(BindTest, NoDataPortsBelowTheFullDetailLevel) {
    // Must come before Bind, which does the work the level governs. The source reads through a
    // file variable, which at the default level gives a decision, so the zero below is not due to
    // the program.
    cfg->SetErdDetail(0);
    Bind("T: PROC;\nDCL V FILE VARIABLE;\nDCL R CHAR(80);\nREAD FILE(V) INTO(R);\nEND T;");
    EXPECT_EQ(DecisionCount(), 0);
    EXPECT_EQ(Entities(), (Strings{"PROGRAM T", "VAZ T.pli"}));
}

TEST_F(BindTest, SqlTablesAreDataPorts) {
    Bind("T: PROC;\nDCL (A, B) FIXED BIN;\n"
         "EXEC SQL DECLARE C1 CURSOR FOR SELECT X FROM ORDERS;\n"
         "EXEC SQL SELECT X INTO :A FROM STOCK WHERE Y = :B;\n"
         "EXEC SQL UPDATE ORDERS SET X = :A;\n"
         "EXEC SQL INSERT INTO LOG VALUES(:A);\n"
         "EXEC SQL DELETE FROM STOCK;\nEND T;");
    // The ports come in statement order, followed by the program's own relations. The cursor's
    // SELECT counts as a read at its DECLARE, with no OPEN or FETCH in the source, and the host
    // variables :A and :B give no port.
    EXPECT_EQ(Relations(), (Strings{"PROGRAM, T, DATAPORT, T.ORDERS, ReadsDataPort",
                                    "PROGRAM, T, DATAPORT, T.STOCK, ReadsDataPort",
                                    "PROGRAM, T, DATAPORT, T.ORDERS, UpdatesDataPort",
                                    "PROGRAM, T, DATAPORT, T.LOG, InsertsDataPort",
                                    "PROGRAM, T, DATAPORT, T.STOCK, DeletesDataPort",
                                    "VAZ, T.pli, PROGRAM, T, DefinesProgram", "PROGRAM, T, PROGRAMENTRY, T, Has"}));
    // ORDERS is read by the cursor and changed by the UPDATE, hence both ways; LOG is only
    // inserted into.
    EXPECT_EQ(Attr("DATAPORT", "T.ORDERS", "Direction"), "INOUT");
    EXPECT_EQ(Attr("DATAPORT", "T.LOG", "Direction"), "OUT");
    EXPECT_EQ(Attr("DATAPORT", "T.ORDERS", "PortType"), "TABLE");
}

}  // namespace
