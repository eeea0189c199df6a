// The flow database as a user makes it: small programs verified, exported
// with `zvanalyze rules gdf` and read back from the workspace, each table
// compared whole (every record, in order) with what the export must write.
// One row per case; a case's program is a file of its own, and one verify
// and one export serve every row of a table.
#include "HostTestSupport.h"
#include "repository/Model.h"
#include "repository/Repository.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using host_test::HostRun;
using Lines = std::vector<std::string>;

// Flow tables by number; the decisions are records of the repository.
enum Table {
    kConstructs = 0,
    kRelations = 1,
    kArcs = 2,
    kDependences = 4,
    kPorts = 5,
    kPortValues = 6,
    kDecisions = -1,
    // The "ArcId" attributes the execution paths give the arcs' targets.
    kArcIds = -2,
    // Table 5 as the DL/I analysis writes it.
    kDliPorts = -5,
};

// The rules mode that writes a table: the execution paths come from
// `rules paths`, the decisions resolved from `rules resolve`, the port
// values and the DL/I ports from `rules ims`, the others from `rules gdf`.
std::string ModeOf(Table table) {
    if (table == kDecisions) return "resolve";
    if (table == kPortValues || table == kDliPorts) return "ims";
    return table == kArcs || table == kDependences || table == kArcIds ? "paths" : "gdf";
}

struct Row {
    const char* what;
    std::string program;
    Table table;
    Lines expected;
};

// A main procedure around `body`; Export names it after its file ($MAIN),
// so that no two sources define one program.
std::string Main(const std::string& body) { return " $MAIN: PROC OPTIONS(MAIN);\n" + body + " END $MAIN;\n"; }

// `text` with every $MAIN replaced by `name`, every $main by it in lower case.
std::string Named(std::string text, const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [placeholder, value] : {std::pair<std::string, std::string>{"$MAIN", name}, {"$main", lower}})
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
            text.replace(at, placeholder.size(), value);
    return text;
}

class FlowEdgeCasesTest : public host_test::HostTest {
protected:
    // The file (and program) name of row `row`'s source.
    static std::string SourceName(std::size_t row) { return "E" + std::to_string(row); }

    // Each row's program verified and exported (`settings` as --set
    // KEY=VALUE), then its table as lines; one entry per row.
    std::vector<Lines> Export(const std::vector<Row>& rows, const std::vector<std::string>& settings = {}) {
        std::vector<std::string> sources;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            sources.push_back(SourceName(i) + ".pli");
            host_test::WriteFile(project / sources.back(), Named(rows[i].program, SourceName(i)));
        }
        const std::string workspace = (project / "ws.db").string();
        // The rules settings go to the rules runs only.
        auto command = [&](std::vector<std::string> words) {
            const bool rules = words.front() == "rules";
            std::vector<std::string> args;
            for (const std::string& setting : settings)
                if (rules || !setting.starts_with("PLIRules.")) args.insert(args.end(), {"--set", setting});
            args.insert(args.end(), words.begin(), words.end());
            args.insert(args.end(), {"--workspace", workspace});
            args.insert(args.end(), sources.begin(), sources.end());
            return Host(args);
        };
        const HostRun verify = command({"verify", "--jobs", "2"});
        EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
        std::set<std::string> modes;
        for (const Row& row : rows) modes.insert(ModeOf(row.table));
        for (const std::string& mode : modes) {
            const HostRun run = command({"rules", mode});
            EXPECT_EQ(run.code, 0) << mode << "\n" << run.out << run.err;
            said_[mode] = run.out;
        }
        std::vector<Lines> tables;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Lines lines = Messages(ModeOf(rows[i].table), sources[i]);
            const Lines records = rows[i].table == kDecisions ? DecisionLines(workspace, sources[i])
                                  : rows[i].table == kArcIds  ? ArcIdLines(workspace, sources[i])
                                                              : TableLines(workspace, sources[i], rows[i].table);
            lines.insert(lines.end(), records.begin(), records.end());
            tables.push_back(lines);
        }
        return tables;
    }

    // Runs `rows` and compares each row's table with what it expects.
    void Check(const std::vector<Row>& rows, const std::vector<std::string>& settings = {}) {
        const std::vector<Lines> tables = Export(rows, settings);
        for (std::size_t i = 0; i < rows.size() && i < tables.size(); ++i) {
            Lines expected;
            for (const std::string& line : rows[i].expected) expected.push_back(Named(line, SourceName(i)));
            EXPECT_EQ(tables[i], expected) << rows[i].what << "\n" << rows[i].program;
        }
    }

    // What `rules MODE` printed.
    std::map<std::string, std::string> said_;

    // The numbers of the messages `rules MODE` gave at places of `source`.
    Lines Messages(const std::string& mode, const std::string& source) const {
        Lines numbers;
        std::istringstream said(said_.at(mode));
        for (std::string line; std::getline(said, line);)
            if (line.find(" " + source + ":") != std::string::npos) numbers.push_back(line.substr(0, line.find(' ')));
        return numbers;
    }

    // The decisions of `source` as `rules resolve` left them: per decision
    // its variable, whether it is completed or dead, and the names it
    // resolves to.
    static Lines DecisionLines(const std::string& workspace, const std::string& source) {
        Lines lines;
        auto repository = Workspace(workspace);
        if (!repository) return lines;
        for (const std::string& id : repository->ObjectIds("DECISION", "")) {
            const std::vector<std::string> owners = repository->OwnersOf(id);
            if (std::find(owners.begin(), owners.end(), source) == owners.end()) continue;
            std::string line = repository->AttributeValue(id, "VariableName").value_or("?");
            for (const char* mark : {"Completed", "Dead"})
                if (repository->AttributeValue(id, mark) == "true") line += std::string(" ") + mark;
            for (const char* relation : {"ResolvesToPROGRAMENTRY", "ResolvesToMAP"})
                for (const std::string& to : repository->RelatedIds(id, relation, true))
                    line += " -> " + repository->AttributeValue(to, "Name").value_or("?");
            // A data port with the name and the direction it was given.
            for (const std::string& to : repository->RelatedIds(id, "ResolvesToDataPort", true))
                line += " -> " + repository->AttributeValue(to, "Name").value_or("?") + " " +
                        repository->AttributeValue(to, "PortName").value_or("?") + " " +
                        repository->AttributeValue(to, "Direction").value_or("?");
            lines.push_back(line);
        }
        return lines;
    }

    // The "ArcId" attributes of `source`'s execution paths, one line each:
    // the node that holds it (as verify recorded it; a node of the paths
    // run's own as "paths" and its label), then the arc's source.
    static Lines ArcIdLines(const std::string& workspace, const std::string& source) {
        Lines lines;
        auto repository = Workspace(workspace);
        FlowRecords flow;
        if (!repository || !repository->ReadFlow(source + ":paths", flow)) return lines;
        std::map<unsigned, std::string> labels;
        for (const FlowNodeRecord& node : flow.nodes) labels[node.id] = node.text;
        std::map<unsigned, std::string> verified;
        const auto owners = repository->ReadXref(source);
        for (const auto& [owner, xref] : owners)
            if (owner == source)
                for (const XrefEntityRecord& entity : xref.entities)
                    verified[entity.id] = entity.kind + " " + entity.text;
        auto label = [&](unsigned id) {
            const auto found = labels.find(id);
            return found == labels.end() ? std::string("?") : found->second;
        };
        for (const auto& [owner, xref] : owners)
            for (const XrefAttrRecord& attr : xref.attributes) {
                if (owner != source + ":paths" || attr.name != "ArcId") continue;
                const auto holder = verified.find(attr.entity);
                lines.push_back((holder != verified.end() ? holder->second : "paths " + label(attr.entity)) + " <- " +
                                label(unsigned(std::stoul(attr.value, nullptr, 16))));
            }
        return lines;
    }

    // The workspace, open for reading.
    static std::unique_ptr<Repository> Workspace(const std::string& workspace) {
        static RepositoryModel model;
        std::string error;
        if (!model.Entity("VAZ")) {
            EXPECT_TRUE(model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        }
        auto repository = Repository::Open(workspace, model, error, Repository::Access::Read);
        EXPECT_TRUE(repository) << error;
        return repository;
    }

    // The records of one table of `source`'s export, one line each.
    static Lines TableLines(const std::string& workspace, const std::string& source, Table table) {
        auto repository = Workspace(workspace);
        // The run itself succeeded (Export checks it): a source it wrote no
        // record for has empty tables.
        FlowRecords flow;
        if (!repository || !repository->ReadFlow(source + ":" + ModeOf(table), flow)) return {};
        std::map<unsigned, FlowNodeRecord> nodes;
        for (const FlowNodeRecord& node : flow.nodes) nodes[node.id] = node;
        // A declaration as "DCL NAME", anything else by its text.
        auto name = [&](unsigned id) -> std::string {
            const auto found = nodes.find(id);
            if (!id || found == nodes.end()) return "-";
            const bool declaration = found->second.kind.ends_with("Declare");
            return (declaration ? "DCL " : "") + found->second.text;
        };
        // A side of a relation: its node, and the expression when it is
        // another node, then where it lies.
        auto side = [&](unsigned node, unsigned expression, long long location, long long size) {
            std::string text = name(node);
            if (expression != node) text += " in " + name(expression);
            return text + " @" + std::to_string(location) + "/" + std::to_string(size);
        };
        Lines lines;
        switch (table) {
        case kConstructs:
            // Numbered from the source's first construct: the numbering goes
            // on over the sources of one export.
            for (const FlowConstructRecord& c : flow.constructs)
                lines.push_back(c.name + " @" + std::to_string(c.location) + "/" + std::to_string(c.size) +
                                (c.parent ? " of " + name(c.parent) : "") + (c.several ? " several" : "") + " #" +
                                std::to_string(c.number - flow.constructs.front().number));
            break;
        case kRelations:
            for (const FlowRelationRecord& r : flow.relations)
                lines.push_back(std::to_string(r.kind) + " " + side(r.from, r.fromExpr, r.fromLocation, r.fromSize) +
                                " -> " + side(r.to, r.toExpr, r.toLocation, r.toSize));
            break;
        case kArcs:
            for (const FlowControlRecord& c : flow.controlFlow)
                lines.push_back(std::to_string(c.kind) + " " + name(c.from) + " -> " + name(c.to));
            break;
        case kDependences:
            for (const FlowControlDepRecord& d : flow.controlDependences)
                lines.push_back(name(d.dependent) + " on " + name(d.branch) +
                                (d.condition ? " if " + name(d.condition) : ""));
            break;
        case kPorts:
        case kDliPorts:
            for (const FlowExtRelationRecord& e : flow.extRelations)
                lines.push_back(e.direction + " " + e.entity + " " + e.portKind + " " + e.portName + " #" +
                                std::to_string(e.position) + " " + name(e.data) + " @" + std::to_string(e.location) +
                                "/" + std::to_string(e.size) + (e.dynamic ? " dynamic" : ""));
            break;
        case kPortValues:
            for (const FlowPortValueRecord& v : flow.portValues)
                lines.push_back(name(v.call) + " #" + std::to_string(v.index) + " " + name(v.argument) + " " + v.kind +
                                " " + v.value + " " + v.direction + " in " + v.procedure);
            break;
        case kDecisions:
        case kArcIds:
            break;
        }
        return lines;
    }
};

}  // namespace

namespace {

const char* const kLike = R"(   DCL 1 S1, 2 F1 FIXED BIN(31), 2 F2 CHAR(4);
   DCL 1 S2 LIKE S1;
   DCL A FIXED BIN(31);
   DCL EXTP ENTRY EXTERNAL;
   S2.F1 = 7;
   A = S2.F1;
   CALL EXTP(S2.F1);
)";

const char* const kByName = R"(   DCL 1 S1, 2 F1 FIXED BIN(31), 2 F2 CHAR(4);
   DCL 1 S2, 2 F2 CHAR(4), 2 F1 FIXED BIN(15);
   DCL 1 S3, 2 F1 FIXED BIN(31), 2 G CHAR(4);
)";

// Members a LIKE placed, BY NAME pairs, OPEN titles and function values:
// each is made by one step and written by another.
TEST_F(FlowEdgeCasesTest, WhatOneStepMakesAndAnotherWritesReachesTheRecords) {
    Check({
        {"LIKE members are storage of their own", Main(kLike), kConstructs,
         {"S1 @1/8 #0", "F1 @1/4 of DCL S1 #1", "F2 @5/4 of DCL S1 #2", "S2 @9/8 #3", "F1 @9/4 of DCL S2 #4",
          "F2 @13/4 of DCL S2 #5", "A @17/4 #6"}},
        {"LIKE members relate as written members", Main(kLike), kRelations,
         {"12 DCL S1 @1/8 -> DCL S2 @9/8", "12 DCL F1 @1/4 -> DCL F1 @9/4", "12 DCL F2 @5/4 -> DCL F2 @13/4",
          "0 7 @0/1 -> DCL F1 in F1 @9/4", "4 DCL F1 in F1 @9/4 -> DCL A in A @17/4"}},
        {"a LIKE member at a port has its size", Main(kLike), kPorts,
         {"INOUT PROGRAMENTRY CALL EXTP #0 F1 @9/4"}},
        {"BY NAME relates the whole, then each pair", Main(std::string(kByName) + "   S2 = S1, BY NAME;\n"),
         kRelations,
         {"6 DCL S1 in S1 @1/8 -> DCL S2 in S2 @9/6", "5 DCL F1 @1/4 -> DCL F1 @13/2",
          "4 DCL F2 @5/4 -> DCL F2 @9/4"}},
        {"BY NAME to two targets relates each whole, then each target's pairs",
         Main(std::string(kByName) + "   S2, S3 = S1, BY NAME;\n"), kRelations,
         {"6 DCL S1 in S1 @1/8 -> DCL S2 in S2 @9/6", "6 DCL S1 in S1 @1/8 -> DCL S3 in S3 @15/8",
          "5 DCL F1 @1/4 -> DCL F1 @13/2", "4 DCL F2 @5/4 -> DCL F2 @9/4", "4 DCL F1 @1/4 -> DCL F1 @15/4"}},
        {"a file opened under a TITLE meets the outside under it",
         Main("   DCL G FILE RECORD OUTPUT;\n   DCL A CHAR(8);\n   OPEN FILE(G) TITLE('DD1');\n"
              "   WRITE FILE(G) FROM(A);\n"),
         kPorts, {"OUT DATAPORT FILE DD1 #0 A @2/8"}},
        {"an external function's value comes in at its call",
         Main("   DCL EXTF ENTRY(FIXED BIN(31)) RETURNS(FIXED BIN(31)) EXTERNAL;\n"
              "   DCL (X, Y) FIXED BIN(31);\n   X = EXTF(Y);\n"),
         kPorts, {"INOUT PROGRAMENTRY CALL EXTF #0 Y @5/4", "IN PROGRAMENTRY CALL EXTF #1 EXTF @0/8"}},
        {"a function reference without arguments goes out and comes in",
         Main("   DCL NOARG ENTRY RETURNS(CHAR(4)) EXTERNAL;\n"
              "   DCL P ENTRY(CHAR(4), FIXED BIN(31)) EXTERNAL;\n   DCL B FIXED BIN(31);\n"
              "   CALL P(NOARG(), B);\n"),
         kPorts,
         {"OUT PROGRAMENTRY CALL P #0 DCL NOARG @0/8", "IN PROGRAMENTRY CALL NOARG #0 DCL NOARG @0/8",
          "INOUT PROGRAMENTRY CALL P #1 B @1/4"}},
    });
}

}  // namespace

namespace {

// The constructions pass: one construct per location of each declaration.
TEST_F(FlowEdgeCasesTest, EveryDeclarationWithStorageIsAConstructAtEachOfItsLocations) {
    Check({
        {"a filler is storage; an entry and a label have none",
         Main("   DCL 1 S, 2 * CHAR(2), 2 X CHAR(2);\n   DCL E ENTRY EXTERNAL;\n   L1: X = X;\n"), kConstructs,
         {"S @1/4 #0", "* @1/2 of DCL S #1", "X @3/2 of DCL S #2"}},
        {"three locations make three constructs in a row",
         Main("   DCL B FIXED BIN(31) BASED(P);\n   DCL P POINTER;\n   DCL (X, Y, Z) FIXED BIN(31);\n"
              "   P = ADDR(X); P = ADDR(Y); P = ADDR(Z);\n"),
         kConstructs,
         {"B @9/4 several #0", "B @13/4 several #1", "B @17/4 several #2", "P @5/4 #3", "X @9/4 #4", "Y @13/4 #5",
          "Z @17/4 #6"}},
    });
}

// The relations of assignments, declarations and DO headers.
TEST_F(FlowEdgeCasesTest, AssignmentsDeclarationsAndLoopsRelateTheirData) {
    const std::string overlaid = Main(R"(   DCL 1 X, 2 X1 FIXED BIN(31);
   DCL 1 Y, 2 Y1 FIXED BIN(31);
   DCL 1 B BASED(P), 2 B1 FIXED BIN(31);
   DCL P POINTER;
   DCL 1 C LIKE B;
   P = ADDR(X); P = ADDR(Y);
)");
    const std::vector<Row> rows{
        {"two scalars", Main("   DCL (A, B) FIXED BIN(31);\n   A = B;\n"), kRelations,
         {"4 DCL B in B @5/4 -> DCL A in A @1/4"}},
        {"declarations at several locations, every pair", overlaid, kRelations,
         {"12 DCL B @1/4 -> DCL C @17/4", "12 DCL B @5/4 -> DCL C @17/4", "12 DCL B1 @1/4 -> DCL B1 @17/4",
          "12 DCL B1 @5/4 -> DCL B1 @17/4", "6 DCL X in X @1/4 -> DCL P in P @13/4",
          "6 DCL Y in Y @5/4 -> DCL P in P @13/4"}},
        {"a conversion", Main("   DCL A FIXED BIN(31), B FIXED DEC(5);\n   A = B;\n"), kRelations,
         {"5 DCL B in B @5/3 -> DCL A in A @1/4"}},
        {"a constant into a scalar and into an array",
         Main("   DCL A FIXED BIN(31), C(3) FIXED BIN(31);\n   A = 5;\n   C = 5;\n"), kRelations,
         {"0 5 @0/1 -> DCL A in A @1/4", "2 5 @0/1 -> DCL C in C @5/4"}},
        {"array elements, then whole arrays",
         Main("   DCL (A(3), B(3)) FIXED BIN(31), (I, J) FIXED BIN(31);\n   A(I) = B(J);\n   A = B;\n"), kRelations,
         {"9 DCL B in B @13/12 -> DCL A in A @1/12", "4 DCL B in B (  J ) @13/4 -> DCL A in A (  I ) @1/4",
          "9 DCL B in B @13/12 -> DCL A in A @1/12"}},
        {"structures assigned: one record", Main(R"(   DCL 1 S, 2 X FIXED BIN(31), 2 Y CHAR(4);
   DCL 1 T, 2 X FIXED BIN(31), 2 Y CHAR(4);
   T = S;
)"),
         kRelations, {"4 DCL S in S @1/8 -> DCL T in T @9/8"}},
        // Typing converts an argument of another shape: a conversion, kind 5.
        {"structures passed: member by member when of one shape, else as wholes", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL 1 S, 2 X FIXED BIN(31), 2 Y CHAR(4);
   CALL SAME(S);
   CALL OTHER(S);
 SAME: PROC(T);
   DCL 1 T, 2 X FIXED BIN(31), 2 Y CHAR(4);
   DCL Z CHAR(4);
   Z = T.Y;
 END SAME;
 OTHER: PROC(U);
   DCL 1 U, 2 X FIXED BIN(31);
   DCL W FIXED BIN(31);
   W = U.X;
 END OTHER;
 END $MAIN;
)",
         kRelations,
         {"4 DCL S in S @1/8 -> DCL T in T @9/8", "4 DCL X @1/4 -> DCL X @9/4", "4 DCL Y @5/4 -> DCL Y @13/4",
          "5 DCL S in S @1/8 -> DCL U in U @21/4", "4 DCL Y in Y @13/4 -> DCL Z in Z @17/4",
          "4 DCL X in X @21/4 -> DCL W in W @25/4"}},
        {"BY NAME", Main(std::string(kByName) + "   S2 = S1, BY NAME;\n"), kRelations,
         {"6 DCL S1 in S1 @1/8 -> DCL S2 in S2 @9/6", "5 DCL F1 @1/4 -> DCL F1 @13/2",
          "4 DCL F2 @5/4 -> DCL F2 @9/4"}},
        {"LIKE of one shape", Main(kLike), kRelations,
         {"12 DCL S1 @1/8 -> DCL S2 @9/8", "12 DCL F1 @1/4 -> DCL F1 @9/4", "12 DCL F2 @5/4 -> DCL F2 @13/4",
          "0 7 @0/1 -> DCL F1 in F1 @9/4", "4 DCL F1 in F1 @9/4 -> DCL A in A @17/4"}},
        {"a DO header: its start and limit, not the step the parser gave",
         Main("   DCL (I, N) FIXED BIN(31);\n   DO I = 1 TO N;\n   END;\n"), kRelations,
         {"0 1 @0/1 -> DCL I in I @1/4", "4 DCL N in N @5/4 -> DCL I in I @1/4"}},
        {"a side without size relates nothing", R"( $MAIN: PROC OPTIONS(MAIN);
   CALL SHOW('ABC');
 SHOW: PROC(TEXT);
   DCL TEXT CHAR(*), U CHAR(4);
   U = TEXT;
 END SHOW;
 END $MAIN;
)",
         kRelations, {}},
        {"a declaration related to itself", Main("   DCL A FIXED BIN(31);\n   A = A;\n"), kRelations,
         {"4 DCL A in A @1/4 -> DCL A in A @1/4"}},
        {"a file has no size, yet LOCATE relates through it",
         Main("   DCL F FILE RECORD OUTPUT;\n   DCL X CHAR(8) BASED(Q), Q POINTER;\n   DCL R CHAR(8);\n"
              "   Q = ADDR(R);\n   LOCATE X FILE(F) SET(Q);\n"),
         kRelations,
         {"6 DCL R in R @14/8 -> DCL Q in Q @10/4", "6 DCL X in X @14/8 -> DCL F in F @1/0",
          "6 DCL F in F @1/0 -> DCL Q in Q @10/4"}},
    };
    Check(rows);
    Check({{"declarations at several locations, without parameter aliasing", overlaid, kRelations,
            {"6 DCL X in X @1/4 -> DCL P in P @13/4", "6 DCL Y in Y @5/4 -> DCL P in P @13/4"}}},
          {"ParamAliasing=no"});
}

}  // namespace

namespace {

// The relations walk: groups made from one statement, RETURN, LOCATE,
// storage statements and the ports of an entry's parameters.
TEST_F(FlowEdgeCasesTest, TheRelationsWalkHandlesEachGroupOnceAndEachStatementByItsKind) {
    const std::string pointerParameter = R"( $MAIN: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31), Q POINTER;
   Q = ADDR(X);
   CALL INNER(Q);
 INNER: PROC(P);
   DCL P POINTER, B FIXED BIN(31) BASED(P);
   B = 1;
 END INNER;
 END $MAIN;
)";
    Check({
        {"one group for two targets", Main("   DCL (A, B, Z) FIXED BIN(31);\n   A, B = Z;\n"), kRelations,
         {"4 DCL Z in Z @9/4 -> DCL A in A @1/4", "4 DCL Z in Z @9/4 -> DCL B in B @5/4"}},
        {"SELECT with a subject compares it with each WHEN value",
         Main("   DCL (X, Y) FIXED BIN(31);\n   SELECT (X);\n     WHEN (1, 2) Y = X;\n     OTHERWISE;\n   END;\n"),
         kRelations,
         {"3 1 @0/1 -> DCL X in X @1/4", "3 2 @0/1 -> DCL X in X @1/4", "4 DCL X in X @1/4 -> DCL Y in Y @5/4"}},
        {"RETURN of the outermost procedure is a port after the parameters",
         R"( $MAIN: PROC(A, B, V) RETURNS(FIXED BIN(31));
   DCL (A, B) FIXED BIN(31), V FIXED BIN(31) BYVALUE;
   B = A;
   V = 1;
   RETURN (A);
 END $MAIN;
)",
         kPorts,
         {"IN PROGRAMENTRY USING $MAIN #0 A @1/4", "INOUT PROGRAMENTRY USING $MAIN #1 B @5/4",
          "IN PROGRAMENTRY USING $MAIN #2 V @9/4", "OUT PROGRAMENTRY USING $MAIN #3 A @1/4"}},
        {"RETURN of an internal procedure goes to the receivers of its calls", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL R FIXED BIN(31);
   R = INNER(2);
 INNER: PROC(N) RETURNS(FIXED BIN(31));
   DCL N FIXED BIN(31), V FIXED BIN(31);
   V = N;
   RETURN (V);
 END INNER;
 END $MAIN;
)",
         kRelations,
         {"0 2 @0/1 -> DCL N in N @5/4", "4 DCL N in N @5/4 -> DCL V in V @9/4",
          "4 DCL V in V @9/4 -> DCL R in R @1/4"}},
        {"LOCATE with and without SET",
         Main("   DCL F FILE RECORD OUTPUT;\n   DCL X CHAR(8) BASED(P), (P, Q) POINTER;\n   DCL (R, T) CHAR(8);\n"
              "   P = ADDR(R); Q = ADDR(T);\n   LOCATE X FILE(F) SET(Q);\n   LOCATE X FILE(F);\n"),
         kRelations,
         {"6 DCL R in R @18/8 -> DCL P in P @10/4", "6 DCL T in T @26/8 -> DCL Q in Q @14/4",
          "6 DCL X in X @18/8 -> DCL F in F @1/0", "6 DCL F in F @1/0 -> DCL Q in Q @14/4",
          "6 DCL X in X @18/8 -> DCL F in F @1/0", "6 DCL F in F @1/0 -> DCL P in P @10/4"}},
        {"ALLOCATE and FREE relate nothing",
         Main("   DCL X FIXED BIN(31) BASED(P), P POINTER;\n   ALLOCATE X SET(P);\n   FREE X;\n"), kRelations, {}},
        {"a pointer parameter of an internal procedure", pointerParameter, kRelations,
         {"6 DCL X in X @1/4 -> DCL Q in Q @5/4", "4 DCL Q in Q @5/4 -> DCL P in P @9/4",
          "4 DCL P in P @9/4 -> DCL Q in Q @5/4",
          "6 DCL P_External_Storage in P_External_Storage @17/8000 -> DCL P in P @9/4",
          "0 1 @0/1 -> DCL B in B @13/4"}},
    });
    // The data the pointers address stand beside them as pseudo arguments and
    // parameters, related both ways.
    Check({{"a pointer parameter of an internal procedure, without parameter aliasing", pointerParameter, kRelations,
            {"6 DCL X in X @1/4 -> DCL Q in Q @5/4", "4 DCL Q in Q @5/4 -> DCL P in P @9/4",
             "4 DCL P in P @9/4 -> DCL Q in Q @5/4",
             "4 DCL X in X @1/4 -> DCL P_External_Storage in P_External_Storage @17/8000",
             "4 DCL P_External_Storage in P_External_Storage @17/8000 -> DCL X in X @1/4",
             "6 DCL P_External_Storage in P_External_Storage @17/8000 -> DCL P in P @9/4",
             "0 1 @0/1 -> DCL B in B @13/4"}}},
          {"ParamAliasing=no"});
}

// The ports of record, stream and console statements.
TEST_F(FlowEdgeCasesTest, StatementsThatExchangeDataWithTheOutsideWriteTheirPorts) {
    Check({
        {"WRITE of a structure",
         Main("   DCL F FILE RECORD OUTPUT;\n   DCL 1 R, 2 R1 CHAR(4), 2 R2 FIXED BIN(31);\n"
              "   WRITE FILE(F) FROM(R);\n"),
         kPorts, {"OUT DATAPORT FILE F #0 R @2/8"}},
        {"WRITE to a file opened under two TITLEs",
         Main("   DCL F FILE RECORD OUTPUT;\n   DCL R CHAR(8), V CHAR(8);\n   OPEN FILE(F) TITLE('DD1');\n"
              "   OPEN FILE(F) TITLE(V);\n   WRITE FILE(F) FROM(R);\n"),
         kPorts, {"OUT DATAPORT FILE DD1 #0 R @2/8", "OUT DATAPORT FILE $MAIN.1.6.4.0 #0 R @2/8 dynamic"}},
        {"READ with SET alone", Main("   DCL F FILE RECORD INPUT, P POINTER;\n   READ FILE(F) SET(P);\n"), kPorts, {}},
        {"GET from the console", Main("   DCL (A, B) CHAR(8);\n   GET LIST(A, B);\n"), kPorts,
         {"IN  CONSOLE GET #0 A @1/8", "IN  CONSOLE GET #1 B @9/8"}},
        {"PUT STRING", Main("   DCL (A, S) CHAR(8);\n   PUT STRING(S) LIST(A);\n"), kPorts, {}},
        {"PUT STRING relates its items to the string", Main("   DCL (A, S) CHAR(8);\n   PUT STRING(S) LIST(A);\n"),
         kRelations, {"4 DCL A in A @1/8 -> DCL S in S @9/8"}},
        {"DISPLAY without REPLY", Main("   DISPLAY('X');\n"), kPorts, {}},
        {"an expression and a constant as arguments",
         Main("   DCL EXTP ENTRY(FIXED BIN(31), FIXED BIN(31)) EXTERNAL;\n   DCL X FIXED BIN(31);\n"
              "   CALL EXTP(X + 1, 3);\n"),
         kPorts,
         {"OUT PROGRAMENTRY CALL EXTP #0 X @1/4", "OUT PROGRAMENTRY CALL EXTP #0 1 @0/0",
          "OUT PROGRAMENTRY CALL EXTP #1 3 @0/0"}},
        {"a function reference without arguments as an argument",
         Main("   DCL F ENTRY RETURNS(FIXED BIN(31)) EXTERNAL;\n   DCL EXTP ENTRY(FIXED BIN(31)) EXTERNAL;\n"
              "   CALL EXTP(F());\n"),
         kPorts, {"OUT PROGRAMENTRY CALL EXTP #0 DCL F @0/8", "IN PROGRAMENTRY CALL F #0 DCL F @0/8"}},
    });
}

// Calls: ports of other programs, relations to internal procedures.
TEST_F(FlowEdgeCasesTest, CallsBecomePortsOrRelationsToParameters) {
    Check({
        {"an external entry, one parameter BYVALUE",
         Main("   DCL EXTPROG ENTRY(FIXED BIN(31), FIXED BIN(31) BYVALUE) EXTERNAL;\n   DCL (A, B) FIXED BIN(31);\n"
              "   CALL EXTPROG(A, B);\n"),
         kPorts, {"INOUT PROGRAMENTRY CALL EXTPROG #0 A @1/4", "OUT PROGRAMENTRY CALL EXTPROG #1 B @5/4"}},
        {"behind a CICS interface block",
         Main("   DCL EXTPROG ENTRY(FIXED BIN(31), FIXED BIN(31)) EXTERNAL;\n   DCL (A, B) FIXED BIN(31);\n"
              "   DCL 1 DFHEIBLK, 2 EIBTIME FIXED DEC(7);\n   CALL EXTPROG(A, B);\n"),
         kPorts,
         {"INOUT PROGRAMENTRY USING $MAIN #0 DCL DFHEIBLK @9/4", "INOUT PROGRAMENTRY CALL EXTPROG #0 DCL DFHEIBLK @9/4",
          "INOUT PROGRAMENTRY CALL EXTPROG #1 A @1/4", "INOUT PROGRAMENTRY CALL EXTPROG #2 B @5/4"}},
        {"through an entry variable",
         Main("   DCL EV ENTRY VARIABLE;\n   DCL A FIXED BIN(31);\n   CALL EV(A);\n"), kPorts,
         {"INOUT PROGRAMENTRY CALL $MAIN.1.4.9.0 #0 A @9/4 dynamic"}},
        {"a function of another program", Main("   DCL EXTF ENTRY(FIXED BIN(31)) RETURNS(FIXED BIN(31)) EXTERNAL;\n"
                                                "   DCL (X, Y) FIXED BIN(31);\n   X = EXTF(Y);\n"),
         kRelations, {"6 DCL EXTF in EXTF @0/8 -> DCL X in X @1/4"}},
        {"an internal procedure that reads its parameter", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31);
   CALL READS(X);
   CALL WRITES(5);
 READS: PROC(N);
   DCL (N, V) FIXED BIN(31);
   V = N;
 END READS;
 WRITES: PROC(N);
   DCL N FIXED BIN(31);
   N = 1;
 END WRITES;
 END $MAIN;
)",
         kRelations,
         {"4 DCL X in X @1/4 -> DCL N in N @5/4", "4 DCL N in N @5/4 -> DCL V in V @9/4",
          "0 1 @0/1 -> DCL N in N @13/4"}},
        {"a pointer argument with two targets",
         Main("   DCL EXTPROG ENTRY(POINTER, FIXED BIN(31)) EXTERNAL;\n   DCL (X, Y, B) FIXED BIN(31), PTR POINTER;\n"
              "   IF B > 0 THEN PTR = ADDR(X); ELSE PTR = ADDR(Y);\n   CALL EXTPROG(PTR, B);\n"),
         kPorts,
         {"INOUT PROGRAMENTRY CALL EXTPROG #0 PTR @13/4", "INOUT PROGRAMENTRY CALL EXTPROG #0 X @1/4",
          "INOUT PROGRAMENTRY CALL EXTPROG #0 Y @5/4", "INOUT PROGRAMENTRY CALL EXTPROG #1 B @9/4"}},
    });
}

// The usage walk: which variables an expression gathers, under which kinds.
TEST_F(FlowEdgeCasesTest, OperatorsDecideTheKindsOfTheRelationsTheirOperandsMake) {
    Check({
        {"a sum of a product", Main("   DCL (X, P, Q, W) FIXED BIN(31);\n   X = P * Q + W;\n"), kRelations,
         {"8 DCL P in P @5/4 -> DCL X in X @1/4", "8 DCL Q in Q @9/4 -> DCL X in X @1/4",
          "7 DCL W in W @13/4 -> DCL X in X @1/4"}},
        {"a power: its exponent is not gathered", Main("   DCL (X, P, N) FIXED BIN(31);\n   X = P ** N;\n"),
         kRelations, {"8 DCL P in P @5/4 -> DCL X in X @1/4"}},
        {"a constant compared", Main("   DCL P FIXED BIN(31);\n   IF P < 5 THEN;\n"), kRelations,
         {"3 5 @0/1 -> DCL P in P @1/4"}},
        {"a product compared", Main("   DCL (P, Q) FIXED BIN(31);\n   IF P * 2 = Q THEN;\n"), kRelations,
         {"11 DCL Q in Q @5/4 -> DCL P in P @1/4", "3 2 @0/1 -> DCL Q in Q @5/4"}},
        {"a builtin in an expression", Main("   DCL (S, T) CHAR(8);\n   T = SUBSTR(S, 1, 2) || S;\n"), kRelations,
         {"6 DCL S in S @1/8 -> DCL T in T @9/8", "6 DCL S in S @1/8 -> DCL T in T @9/8",
          "2 1 @0/1 -> DCL T in T @9/8", "2 2 @0/1 -> DCL T in T @9/8"}},
        {"structures of three members", Main(R"(   DCL 1 S, 2 A FIXED BIN(31), 2 B FIXED BIN(31), 2 C FIXED BIN(31);
   DCL 1 T, 2 A FIXED BIN(31), 2 B FIXED BIN(31), 2 C FIXED BIN(31);
   T = S + 0;
)"),
         kRelations,
         {"7 DCL S in S @1/12 -> DCL T in T @13/12", "7 DCL A @1/4 -> DCL A @13/4", "7 DCL B @5/4 -> DCL B @17/4",
          "7 DCL C @9/4 -> DCL C @21/4", "2 0 @0/1 -> DCL T in T @13/12"}},
    });
}

}  // namespace

namespace {

// Storage made up for the pointers that never receive an address.
TEST_F(FlowEdgeCasesTest, PointersWithoutAnAddressGetStorageOfTheirOwn) {
    Check({
        {"given an address, also as an internal procedure's argument, or never", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL (P, R) POINTER, X FIXED BIN(31);
   P = ADDR(X);
   CALL INNER(ADDR(X));
 INNER: PROC(T);
   DCL (T, U) POINTER;
 END INNER;
 END $MAIN;
)",
         kConstructs,
         {"P @1/4 #0", "R @5/4 #1", "X @9/4 #2", "T @13/4 #3", "U @17/4 #4", "U_EXTERNAL_STORAGE @21/8000 #5",
          "R_EXTERNAL_STORAGE @8021/8000 #6"}},
        {"the address of a BASED variable is its pointer's value",
         Main("   DCL B FIXED BIN(31) BASED(Q), (P, Q) POINTER, X FIXED BIN(31);\n   Q = ADDR(X);\n   P = ADDR(B);\n"),
         kConstructs, {"B @13/4 #0", "P @5/4 #1", "Q @9/4 #2", "X @13/4 #3", "P_EXTERNAL_STORAGE @17/8000 #4"}},
        {"the address of a member based on the pointer itself",
         Main("   DCL 1 S BASED(P), 2 X FIXED BIN(31), P POINTER;\n   P = ADDR(X);\n"), kConstructs,
         {"S @9/4 #0", "X @9/4 of DCL S #1", "P @5/4 #2", "P_EXTERNAL_STORAGE @9/8000 #3"}},
        {"a pointer copied from another", Main("   DCL (P, Q) POINTER, X FIXED BIN(31);\n   Q = ADDR(X);\n   P = Q;\n"),
         kConstructs, {"P @1/4 #0", "Q @5/4 #1", "X @9/4 #2", "P_EXTERNAL_STORAGE @13/8000 #3"}},
        {"a pointer outside every procedure", R"( $MAIN: PACKAGE;
   DCL P POINTER;
 INNER: PROC;
   DCL X FIXED BIN(31) BASED(P);
   X = 1;
 END INNER;
 END $MAIN;
)",
         kConstructs, {"P @1/4 #0", "X @5/4 #1"}},
    });
}

}  // namespace

namespace {

// The construct numbers of one export go on from source to source; every
// source exported is marked as having flow data, also one with nothing to
// record; a second export writes the same records.
TEST_F(FlowEdgeCasesTest, OneExportNumbersItsSourcesConstructsInOneRow) {
    const std::vector<Row> rows{
        {"two scalars", Main("   DCL (A, B) FIXED BIN(31);\n   A = B;\n"), kConstructs, {"A @1/4 #0", "B @5/4 #1"}},
        {"nothing to record", Main(""), kConstructs, {}},
        {"one scalar", Main("   DCL C FIXED BIN(31);\n   C = 1;\n"), kConstructs, {"C @1/4 #0"}},
    };
    const std::string workspace = (project / "ws.db").string();
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        Check(rows);
        auto repository = Workspace(workspace);
        ASSERT_TRUE(repository);
        std::vector<long long> numbers;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string source = SourceName(i) + ".pli";
            FlowRecords flow;
            repository->ReadFlow(source + ":gdf", flow);
            for (const FlowConstructRecord& c : flow.constructs) numbers.push_back(c.number);
            const std::optional<std::string> program = repository->FindObjectId("VAZ", "Name", source);
            ASSERT_TRUE(program) << source;
            EXPECT_EQ(repository->AttributeValue(*program, "DataRelations"), "true") << source;
            EXPECT_EQ(repository->AttributeValue(*program, "DataView"), "true") << source;
        }
        EXPECT_EQ(numbers, (std::vector<long long>{0, 1, 2}));
    }
}

}  // namespace

namespace {

// The structure and parameter queries the export shares with the
// cross-reference export: which fields BY NAME pairs, which members a
// structure has, which parameters are passed BYVALUE.
TEST_F(FlowEdgeCasesTest, FieldsPairByTheirNamesUpToTheStructuresAndParametersByTheirDescriptors) {
    Check({
        {"BY NAME pairs the same names below the two structures",
         Main(R"(   DCL 1 A, 2 X FIXED BIN(31), 2 Z, 3 Y FIXED BIN(31);
   DCL 1 B, 2 X FIXED BIN(31), 2 Q, 3 X FIXED BIN(31),
            2 W, 3 Y FIXED BIN(31), 2 Z, 3 Y FIXED BIN(15);
   B = A, BY NAME;
)"),
         kRelations,
         {"6 DCL A in A @1/8 -> DCL B in B @9/14", "4 DCL X @1/4 -> DCL X @9/4", "5 DCL Y @5/4 -> DCL Y @21/2"}},
        {"a member that is an array of structures, then its element's members",
         Main(R"(   DCL 1 S, 2 T(2), 3 U FIXED BIN(31), 3 V CHAR(2);
   DCL 1 S2 LIKE S;
)"),
         kRelations,
         {"12 DCL S @1/12 -> DCL S2 @13/12", "12 DCL T @1/12 -> DCL T @13/12", "12 DCL U @1/4 -> DCL U @13/4",
          "12 DCL V @9/2 -> DCL V @21/2"}},
        {"an argument past the last descriptor is passed by reference",
         Main("   DCL EXTP ENTRY(FIXED BIN(31) BYVALUE) EXTERNAL;\n   DCL (A, B) FIXED BIN(31);\n"
              "   CALL EXTP(A, B);\n"),
         kPorts, {"OUT PROGRAMENTRY CALL EXTP #0 A @1/4", "INOUT PROGRAMENTRY CALL EXTP #1 B @5/4"}},
    });
}

}  // namespace

namespace {

// The execution paths: arcs by the kind of their source, and the statements
// that depend on a branch under its condition.
TEST_F(FlowEdgeCasesTest, ArcsAndControlDependencesOfTheExecutionPaths) {
    Check({
        {"a call, a GOTO and an IF", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL X FIXED BIN(31);
   CALL INNER;
   GO TO L1;
   X = 1;
 L1: IF X > 0 THEN X = 2; ELSE X = 3;
 INNER: PROC;
 END INNER;
 END $MAIN;
)",
         kArcs,
         {"4 $MAIN : PROC OPTIONS ( MAIN  ) -> $MAIN : ENTRY", "4 $MAIN : ENTRY -> DECLARE  X  FIXED BINARY ( 31 )",
          "4 DECLARE  X  FIXED BINARY ( 31 ) -> CALL INNER ( )", "1 CALL INNER ( ) -> GO TO L1",
          "2 GO TO L1 -> L1 : IF X > 0", "4 X = 1 -> L1 : IF X > 0", "0 L1 : IF X > 0 -> X = 2",
          "0 L1 : IF X > 0 -> X = 3", "4 X = 2 -> END  $MAIN", "4 X = 3 -> END  $MAIN",
          "4 INNER : PROC -> INNER : ENTRY",
          "4 INNER : ENTRY -> END  INNER"}},
        {"THEN under its condition, ELSE under none", Main(R"(   DCL X FIXED BIN(31);
   IF X > 0 THEN X = 2; ELSE X = 3;
)"),
         kDependences, {"X = 2 on IF X > 0 if X > 0", "X = 3 on IF X > 0"}},
        {"a WHEN of a SELECT with a subject", Main(R"(   DCL (X, Y) FIXED BIN(31);
   SELECT (X);
     WHEN (1) Y = 1;
     OTHERWISE Y = 2;
   END;
)"),
         kDependences,
         {"Y = 1 on SELECT (  X ) if WHEN (  X = 1 )", "OTHERWISE on SELECT (  X )", "Y = 2 on SELECT (  X )"}},
    });
}

}  // namespace

namespace {

// Decisions resolved from the values constant propagation knows.
TEST_F(FlowEdgeCasesTest, DecisionsResolveToTheValuesTheirOperandsMayHave) {
    Check({
        {"a call through an entry variable of two external entries", Main(R"(   DCL (A, B) ENTRY EXTERNAL;
   DCL EV ENTRY VARIABLE;
   DCL X FIXED BIN(31) EXTERNAL;
   IF X > 0 THEN EV = A; ELSE EV = B;
   CALL EV;
)"),
         kDecisions, {"EV Completed -> B -> A"}},
        {"one value an internal entry", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL A ENTRY EXTERNAL;
   DCL EV ENTRY VARIABLE;
   DCL X FIXED BIN(31) EXTERNAL;
   IF X > 0 THEN EV = A; ELSE EV = INNER;
   CALL EV;
 INNER: PROC;
 END INNER;
 END $MAIN;
)",
         kDecisions, {"19501", "EV -> A"}},
        {"a READ through a file variable", Main(R"(   DCL F1 FILE RECORD INPUT;
   DCL FV FILE VARIABLE;
   DCL R CHAR(8);
   FV = F1;
   READ FILE(FV) INTO(R);
)"),
         kDecisions, {"FV Completed -> $MAIN.F1 F1 IN"}},
        {"a CICS file named by a string constant", Main(R"(   DCL REC CHAR(80), KEY CHAR(8), FNAME CHAR(8);
   FNAME = 'ORDFILE';
   EXEC CICS READ FILE(FNAME) INTO(REC) RIDFLD(KEY);
)"),
         kDecisions, {"FNAME Completed -> $MAIN.ORDFILE ORDFILE IN"}},
        {"a CICS map with its map set, and one without", Main(R"(   DCL (MAPN, SETN, ALONE) CHAR(8);
   MAPN = 'M1';
   SETN = 'S1';
   ALONE = 'M2';
   EXEC CICS SEND MAP(MAPN) MAPSET(SETN);
   EXEC CICS SEND MAP(ALONE);
)"),
         kDecisions, {"MAPN Completed -> S1.M1", "ALONE Completed -> M2.M2"}},
        {"a call never reached", Main(R"(   DCL A ENTRY EXTERNAL;
   DCL EV ENTRY VARIABLE;
   DCL DEBUG BIT(1) STATIC INITIAL('0'B);
   EV = A;
   IF DEBUG THEN CALL EV;
)"),
         kDecisions, {"19500", "EV Dead"}},
    });
}

}  // namespace

namespace {

// The values the arguments of each reachable call may have, as the DL/I
// analysis stores them.
TEST_F(FlowEdgeCasesTest, CallArgumentsKeepTheValuesTheyMayHave) {
    Check({
        {"a constant value is kept, a value not constant is not",
         Main(R"(   DCL EXTP ENTRY(FIXED BIN(31), FIXED BIN(31)) EXTERNAL;
   DCL Y FIXED BIN(31);
   DCL Z FIXED BIN(31) EXTERNAL;
   Y = Z;
   CALL EXTP(5, Y);
)"),
         kPortValues, {"EXTP (  5 ,  Y ) #0 5 Data 5 OUT in $MAIN", "- #0 5 Data 5 IN in EXTP"}},
        {"a call never reached keeps none and says nothing", Main(R"(   DCL EXTP ENTRY(FIXED BIN(31)) EXTERNAL;
   DCL DEBUG BIT(1) STATIC INITIAL('0'B);
   IF DEBUG THEN CALL EXTP(5);
)"),
         kPortValues, {}},
    });
}

}  // namespace

namespace {

// A statement the parser split into several (a multiple or BY NAME
// assignment, a DO of several specifications, a SELECT with a subject, an
// OPEN of several files) is written back in the form it was written: the
// statements share the record of that form, written once, its keywords in
// their order.
TEST_F(FlowEdgeCasesTest, StatementsSplitByTheParserAreWrittenBackAsWritten) {
    const char* const written[] = {
        "   S2, S3 = S1, BY NAME;",
        "   DO I = 1 TO 2, 5;",
        "   SELECT (I);",
        "     WHEN (1, 2) I = 3;",
        "   OPEN FILE(A) TITLE('X'), FILE(B);",
    };
    std::string program = " P: PROC OPTIONS(MAIN);\n" + std::string(kByName) + "   DCL I FIXED BIN(31);\n";
    program += "   DCL (A, B) FILE RECORD INPUT;\n";
    program += std::string(written[0]) + "\n" + written[1] + "\n   END;\n" + written[2] + "\n" + written[3] +
               "\n     OTHERWISE;\n   END;\n" + written[4] + "\n END P;\n";
    host_test::WriteFile(project / "P.pli", program);
    const HostRun run = Host({"regenerate", "--plain", "P.pli", "OUT.pli"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string out = host_test::ReadAll(project / "OUT.pli");
    // The plain writer lays out its own spacing.
    for (const char* line : {"S2, S3 = S1, BY NAME;", "DO I = 1 TO 2, 5;", "SELECT (I);", "WHEN (1, 2)",
                             "OPEN FILE (A) TITLE ('X'), FILE (B);"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        EXPECT_EQ(out.find(line), out.rfind(line)) << line << " written twice\n" << out;
    }
}

}  // namespace

namespace {

// The main procedure's parameters take their values from the PSB: the
// procedure is the source's, whatever the case it is written in.
TEST_F(FlowEdgeCasesTest, TheMainProcedureTakesThePsbsPcbsInAnyCase) {
    std::filesystem::copy(std::filesystem::path(ZIVO_FIXTURES_DIR) / "host" / "ims" / "PSB", project / "PSB");
    Check({{"a main procedure written in lower case", R"( $main: proc(io_ptr, db_ptr) options(main);
    dcl (io_ptr, db_ptr) pointer;
    dcl 1 db_pcb based(db_ptr), 2 dbd_name char(8), 2 status char(2);
    dcl gu_func char(4) static init('GU  ');
    dcl three fixed bin(31) static init(3);
    dcl 1 customer, 2 cust_id char(8), 2 cust_name char(40);
    call plitdli(three, gu_func, db_pcb, customer);
 end $main;
)",
            kPortValues,
            {"PLITDLI (  THREE ,  GU_FUNC ,  DB_PCB ,  CUSTOMER ) #0 THREE Data 3 OUT in $MAIN",
             "PLITDLI (  THREE ,  GU_FUNC ,  DB_PCB ,  CUSTOMER ) #1 GU_FUNC Data 'GU  ' OUT in $MAIN",
             // A BASED variable is analysed through its locator.
             "PLITDLI (  THREE ,  GU_FUNC ,  DB_PCB ,  CUSTOMER ) #2 DB_PTR PCB Ptr CUSTPSB.CUSTPCB OUT in $MAIN"}}},
          {"PLIRules.PSB=CUSTPSB"});
}

}  // namespace

namespace {

// Each run of the execution-path export numbers its nodes from 0: two
// programs alike in one process count alike.
TEST_F(FlowEdgeCasesTest, EachExecutionPathRunNumbersItsNodesAfresh) {
    const std::string program = Main("   DCL X FIXED BIN(31);\n   IF X > 0 THEN X = 1;\n");
    Check({{"the first", program, kDependences, {"X = 1 on IF X > 0 if X > 0"}},
           {"the same again", program, kDependences, {"X = 1 on IF X > 0 if X > 0"}}});
    std::istringstream said(said_.at("paths"));
    Lines counts;
    for (std::string line; std::getline(said, line);)
        if (line.starts_with("node count: ")) counts.push_back(line);
    ASSERT_EQ(counts.size(), 2u) << said_.at("paths");
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_NE(counts[0], "node count: 0");
}

}  // namespace

namespace {

// The ports the cross-reference export recorded: a CICS command's are
// written from its entities, one record per location of each variable with
// the variable's own direction; the host language's own ports, marked as
// written by the relations walk, are not written again.
TEST_F(FlowEdgeCasesTest, PortsOfTheCrossReferenceRecordsAreWrittenOnce) {
    Check({{"a CICS READ beside a WRITE", Main(R"(   DCL REC CHAR(80), KEY CHAR(8);
   DCL F FILE RECORD OUTPUT;
   EXEC CICS READ FILE('ORDFILE') INTO(REC) RIDFLD(KEY);
   WRITE FILE(F) FROM(REC);
)"),
            kPorts,
            {"OUT DATAPORT FILE F #0 REC @1/80", "IN DATAPORT FILE ORDFILE #0 REC @1/80",
             "OUT DATAPORT FILE ORDFILE #1 KEY @81/8"}}});
    // A file the program names at run time is a decision: its records take
    // the decision's name (made where the source was verified, alone here).
    Check({{"a CICS READ of a file named by a variable", Main(R"(   DCL REC CHAR(80), KEY CHAR(8), FNAME CHAR(8);
   EXEC CICS READ FILE(FNAME) INTO(REC) RIDFLD(KEY);
)"),
            kPorts,
            {"IN DATAPORT FILE $MAIN.1.3.14.0 #0 REC @1/80 dynamic",
             "OUT DATAPORT FILE $MAIN.1.3.14.0 #1 KEY @81/8 dynamic"}}});
}

}  // namespace

namespace {

// The execution paths at their edges: a program without a statement to
// run, a statement the parser split, calls that return to where they were
// made, a statement that jumps to itself, a callee reached twice under one
// branch.
TEST_F(FlowEdgeCasesTest, ExecutionPathsAtTheirEdges) {
    const std::string calls = R"( $MAIN: PROC OPTIONS(MAIN);
   DCL (X, Y, Z) FIXED BIN(31);
   IF X > 0 THEN CALL P;
   Y = 1;
   CALL P;
   Z = 2;
 P: PROC;
   X = 3;
 END P;
 END $MAIN;
)";
    Check({
        {"a package of declarations has no arc", " $MAIN: PACKAGE;\n   DCL X FIXED BIN(31) STATIC;\n END $MAIN;\n",
         kArcs, {}},
        {"and no dependence", " $MAIN: PACKAGE;\n   DCL X FIXED BIN(31) STATIC;\n END $MAIN;\n", kDependences, {}},
        {"an arc into a split statement marks its written form",
         Main("   DCL (A, B, X) FIXED BIN(31);\n   X = 0;\n   A, B = X;\n"), kArcIds,
         // Not the DECLARE statement; the parser's second statement has no
         // text of its own.
         {"PORT $MAIN : ENTRY <- $MAIN : PROC OPTIONS ( MAIN  )",
          "ASSIGN X = 0 <- DECLARE  (  A  ,  B  ,  X  )  FIXED BINARY ( 31 )",
          "ASSIGN A ,  B =  X <- A ,  B =  X", "STAT END  $MAIN <- "}},
        {"a callee returns only to the statement that called it", calls, kDependences,
         {"CALL P ( ) on IF X > 0 if X > 0"}},
        {"the end of the program depends on nothing", Main("   DCL X FIXED BIN(31);\n   IF X > 0 THEN X = 2;\n"),
         kDependences, {"X = 2 on IF X > 0 if X > 0"}},
        {"a statement that jumps to itself decides nothing",
         Main("   DCL (X, Y) FIXED BIN(31);\n   IF X > 0 THEN L: GO TO L;\n   Y = 1;\n"), kDependences,
         {"L : GO TO L on IF X > 0 if X > 0", "Y = 1 on IF X > 0"}},
        {"a callee reached twice under one branch depends on it once", R"( $MAIN: PROC OPTIONS(MAIN);
   DCL (X, Y) FIXED BIN(31);
   IF X > 1 THEN DO; CALL Q; CALL Q; END;
 Q: PROC;
   Y = 4;
 END Q;
 END $MAIN;
)",
         kDependences,
         {"DO on IF X > 1 if X > 1", "CALL Q ( ) on IF X > 1 if X > 1", "CALL Q ( ) on IF X > 1 if X > 1",
          "END on IF X > 1 if X > 1", "Q : PROC on IF X > 1 if X > 1", "Q : ENTRY on IF X > 1 if X > 1",
          "Y = 4 on IF X > 1 if X > 1", "END  Q on IF X > 1 if X > 1"}},
    });
    // The empty program is counted and marked all the same.
    std::istringstream said(said_.at("paths"));
    std::string line;
    std::getline(said, line);
    EXPECT_EQ(line, "source " + SourceName(0) + ".pli");
    std::getline(said, line);
    EXPECT_EQ(line, "node count: 0");
    auto repository = Workspace((project / "ws.db").string());
    ASSERT_TRUE(repository);
    const std::optional<std::string> program = repository->FindObjectId("VAZ", "Name", SourceName(0) + ".pli");
    ASSERT_TRUE(program);
    EXPECT_EQ(repository->AttributeValue(*program, "ControlFlow"), "true");
}

}  // namespace

namespace {

const char* const kGetUnique = R"( $MAIN: PROC(IO_PTR, DB_PTR) OPTIONS(MAIN);
   DCL (IO_PTR, DB_PTR) POINTER;
   DCL 1 DB_PCB BASED(DB_PTR), 2 DBD_NAME CHAR(8), 2 STATUS CHAR(2);
   DCL GU_FUNC CHAR(4) STATIC INIT('GU  ');
   DCL THREE FIXED BIN(31) STATIC INIT(3);
   DCL 1 CUSTOMER, 2 CUST_ID CHAR(8), 2 CUST_NAME CHAR(40);
   CALL PLITDLI(THREE, GU_FUNC, DB_PCB, CUSTOMER);
 END $MAIN;
)";

// The DL/I analysis with the PCBs of two PSBs, and a program without a DL/I
// call: the names reach the PSB reader last first, the PCB names of an
// argument reach the ports in the reverse of their values' order.
TEST_F(FlowEdgeCasesTest, TheDliAnalysisTakesEveryPsbAndWritesPortsOnlyForDliCalls) {
    std::filesystem::copy(std::filesystem::path(ZIVO_FIXTURES_DIR) / "host" / "ims" / "PSB", project / "PSB");
    host_test::WriteFile(project / "PSB" / "ORDPSB.psb",
                         "         PCB   TYPE=DB,DBDNAME=ORDDB,PCBNAME=ORDPCB\n"
                         "         PSBGEN LANG=PL/I,PSBNAME=ORDPSB,CMPAT=YES\n         END\n");
    const std::string call = "PLITDLI (  THREE ,  GU_FUNC ,  DB_PCB ,  CUSTOMER )";
    const std::string other = Main("   DCL EXTP ENTRY(FIXED BIN(31)) EXTERNAL;\n   CALL EXTP(7);\n");
    Check({{"two PSBs give the PCB argument a value each", kGetUnique, kPortValues,
            {call + " #0 THREE Data 3 OUT in $MAIN", call + " #1 GU_FUNC Data 'GU  ' OUT in $MAIN",
             call + " #2 DB_PTR PCB Ptr ORDPSB.ORDPCB OUT in $MAIN",
             call + " #2 DB_PTR PCB Ptr CUSTPSB.CUSTPCB OUT in $MAIN"}},
           {"and a port each, the last value first", kGetUnique, kDliPorts,
            {"IN DATAPORT IMS CUSTDB #0 CUSTOMER @27/48", "IN DATAPORT IMS ORDDB #0 CUSTOMER @27/48"}},
           {"a program without a DL/I call has values", other, kPortValues,
            {"EXTP (  7 ) #0 7 Data 7 OUT in $MAIN", "- #0 7 Data 7 IN in EXTP"}},
           {"but no DL/I port", other, kDliPorts, {}}},
          {"PLIRules.PSB=CUSTPSB,ORDPSB"});
}

}  // namespace

namespace {

// An EXEC CICS command writes only into the options that receive data: a
// variable it sends keeps its value for a later decision, one it receives
// into does not.
TEST_F(FlowEdgeCasesTest, ACicsCommandChangesOnlyWhatItReceives) {
    Check({{"a map name sent, then a map name received into", Main(R"(   DCL (MAPN, GOT) CHAR(8);
   MAPN = 'M1';
   GOT = 'M2';
   EXEC CICS SEND FROM(MAPN) LENGTH(8);
   EXEC CICS RECEIVE INTO(GOT);
   EXEC CICS SEND MAP(MAPN);
   EXEC CICS SEND MAP(GOT);
)"),
            kDecisions, {"MAPN Completed -> M1.M1", "GOT"}}});
}

}  // namespace
