// The Crossweb entry: the order of an export's records, its relationship
// table, its naming hooks and the successor relations of RETURN and LEAVE.
#include "PLIBind/Crossweb/Export.h"
#include "PLIBind/Crossweb/Relationships.h"
#include "PLIBind/Crossweb/WalkSupport.h"
#include "PliFlow/ControlFlow.h"
#include "PliParse/ParseTestSupport.h"
#include "VAZ/Common/EntryPoints.h"
#include "baselib/GetProc.h"
#include "servicelib/Crossweb.h"
#include "servicelib/Hooks.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

namespace fs = std::filesystem;
using Relations = std::vector<std::pair<CNode*, CNode*>>;

// The "nextStat" relations an export sends.
Relations SentNextStatements(CNode* program) {
    // Must exist before the export starts: it is not passed to Crossweb, but picks up the
    // collector calls made during its lifetime.
    crossweb::RecordingCollector recording;
    Crossweb(program, "");
    Relations next;
    for (const crossweb::CollectorCall& call : recording.CallsOf("GenRelation"))
        if (call.texts.at(0).ToConstChar() == "nextStat") next.emplace_back(call.node, call.other);
    return next;
}

// The same relations as the program graph gives them, read from its arc list
// alone: from each RETURN and LEAVE vertex (in vertex order), each statement
// other than END that an arc reaches, through END statements and vertices
// that are no statement, each vertex entered once. Each vertex's out-arc and
// in-arc lists are checked against the arc list on the way.
Relations GraphNextStatements(CNode* program) {
    ProgDFAInfo info(program);
    const ProgCFGBuilder* graph = info.BuildProgCFG();
    const std::vector<CFGNode>& nodes = graph->Nodes();
    const std::vector<CFGArc>& arcs = graph->Arcs();
    // Holds arc indexes, not target vertices, filled in arc order. The comparison below therefore
    // checks the order of a vertex's arc lists as well as their content.
    std::vector<std::vector<int>> out(nodes.size()), in(nodes.size());
    for (int arc = 0; arc < int(arcs.size()); ++arc) {
        out[std::size_t(arcs[std::size_t(arc)].source)].push_back(arc);
        in[std::size_t(arcs[std::size_t(arc)].target)].push_back(arc);
    }
    for (std::size_t v = 0; v < nodes.size(); ++v) {
        EXPECT_TRUE(std::ranges::equal(nodes[v].outArcs, out[v])) << "out-arcs of vertex " << v;
        EXPECT_TRUE(std::ranges::equal(nodes[v].inArcs, in[v])) << "in-arcs of vertex " << v;
    }
    Relations next;
    std::vector<char> entered;
    // The lambda gets itself as `self` because it cannot name itself while being defined. `direct`
    // is true just for the arcs that leave the RETURN or LEAVE itself; further on, a target
    // without a valid position is dropped.
    const auto follow = [&](auto&& self, CNode* from, int vertex, bool direct) -> void {
        for (int arc : out[std::size_t(vertex)]) {
            const int target = arcs[std::size_t(arc)].target;
            CNode* statement = nodes[std::size_t(target)].statement;
            if (!direct && !xref::HasValidPosition(statement)) continue;
            // A real statement ends the path: it is recorded and not walked through. It is not
            // marked as entered either, so two arcs that lead to it give two relations, and the
            // export has to send both.
            if (NodeIf<CpliStatement>(statement) && !NodeIf<CpliEnd>(statement)) {
                next.emplace_back(from, xref::Representative(statement));
            } else if (!entered[std::size_t(target)]) {
                // Marked before the descent, so that a cycle of END and non-statement vertices
                // cannot recurse forever.
                entered[std::size_t(target)] = 1;
                self(self, from, target, false);
            }
        }
    };
    for (std::size_t v = 0; v < nodes.size(); ++v) {
        CNode* statement = nodes[v].statement;
        if (!NodeIf<CpliReturn>(statement) && !NodeIf<CpliLeave>(statement)) continue;
        // Cleared for each start: two RETURNs of one procedure both have to pass through the same
        // END, which a shared mark would close to the second.
        entered.assign(nodes.size(), 0);
        entered[v] = 1;
        follow(follow, statement, int(v), true);
    }
    return next;
}

// Random programs of nested procedures that call each other (CALL
// statements, function references, a RETURN that calls), loops left by
// LEAVE (named or not), IF, SELECT and GOTO: one per seed. A procedure calls
// only the ones after it, so none is recursive.
class FlowProgram {
public:
    // The same seed gives the same program, so a failing seed can be run again alone. The
    // multiplication may wrap, which is well defined for unsigned values.
    explicit FlowProgram(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 7) {}

    std::string Make() {
        // From 1 to 4 procedures. Set before any statement is made, since the choice of a callee
        // depends on it.
        procedures_ = 1 + Pick(4);
        text_ = "P: PROC OPTIONS(MAIN);\n DCL (I, X) FIXED BIN(31);\n";
        // The main procedure is number -1, so its callees start at 0. Its body has 2 to 6
        // statements at the top level, some of which open groups of their own.
        Statements(-1, 2 + Pick(5), 1);
        for (int p = 0; p < procedures_; ++p) {
            const std::string name = Name(p);
            text_ += name + (IsFunction(p) ? ": PROC RETURNS(FIXED BIN(31));\n" : ": PROC;\n");
            Statements(p, 1 + Pick(5), 1);
            // A function gets a closing RETURN with a value, so control cannot run into its END
            // without one.
            text_ += IsFunction(p) ? " RETURN(X);\n" : "";
            text_ += "END " + name + ";\n";
        }
        text_ += "END P;\n";
        return text_;
    }

private:
    // A number from 0 to n - 1; n must be positive. The upper bits are used because the low bits
    // of such a generator repeat after short periods.
    int Pick(int n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return int((state_ >> 33) % std::uint64_t(n));
    }
    // Odd numbers are functions: the names run Q0, F1, Q2, F3. For the main procedure -1 % 2 is
    // -1, not 1, so it counts as no function and may use a plain RETURN.
    static bool IsFunction(int p) { return p % 2 == 1; }
    static std::string Name(int p) { return (IsFunction(p) ? "F" : "Q") + std::to_string(p); }
    // A procedure after `p` (-1: the main one), or -1 when none is left.
    int Callee(int p) { return p + 1 < procedures_ ? p + 1 + Pick(procedures_ - p - 1) : -1; }
    // With three procedures, procedure 0 picks 1 or 2 and gives "X = F1() + 1;" or "CALL Q2;".
    // Procedure 2 has none after it and gets a plain assignment, so the text stays a valid
    // statement in any place, also behind THEN or WHEN.
    std::string Call(int p) {
        const int callee = Callee(p);
        if (callee < 0) return "X = X + 1;";
        return IsFunction(callee) ? "X = " + Name(callee) + "() + 1;" : "CALL " + Name(callee) + ";";
    }
    // A function has to return a value. With four procedures F1 can give "RETURN(F3());", a return
    // whose own expression calls; when the callee is a Q procedure or there is none, it returns X.
    std::string Return(int p) {
        if (!IsFunction(p)) return "RETURN;";
        const int callee = Callee(p);
        return callee >= 0 && IsFunction(callee) ? "RETURN(" + Name(callee) + "());" : "RETURN(X);";
    }

    // `count` statements of procedure `p`, `loops` the DO groups around them.
    void Statements(int p, int count, int depth, int loops = 0) {
        // Calls back and forth with Statement, which raises `depth` by one for the body of each
        // group.
        for (int k = 0; k < count; ++k) Statement(p, depth, loops);
    }
    void Statement(int p, int depth, int loops) {
        const std::string indent(std::size_t(depth), ' ');
        // Below depth 3 just the kinds 0 to 3 remain, which open no group. This ends the
        // recursion: the deepest statements stand at depth 4.
        const int kind = depth > 3 ? Pick(4) : Pick(9);
        if (kind == 0) text_ += indent + "X = X * 2;\n";
        else if (kind == 1) text_ += indent + Call(p) + "\n";
        else if (kind == 2) text_ += indent + (loops > 0 && Pick(2) ? "LEAVE;" : Return(p)) + "\n";
        else if (kind == 3) text_ += indent + "IF X > 2 THEN " + (loops > 0 ? "LEAVE;" : Call(p)) + "\n";
        else if (kind == 4 || kind == 5) {
            // Numbers come from one counter for the whole program, shared with the GOTO labels, so
            // nested loops and different procedures have distinct labels.
            const std::string label = "L" + std::to_string(labels_++);
            text_ += indent + label + (Pick(2) ? ": DO I = 1 TO 3;\n" : ": DO WHILE(X < 9);\n");
            // One more loop around the body, which lets a LEAVE without a name appear inside it.
            Statements(p, 1 + Pick(3), depth + 1, loops + 1);
            if (Pick(2)) text_ += indent + " IF X = 4 THEN LEAVE " + label + ";\n";
            text_ += indent + "END " + label + ";\n";
        } else if (kind == 6) {
            text_ += indent + "IF X = 1 THEN DO;\n";
            // `loops` is passed on unchanged: a plain DO group is no loop, so a LEAVE in it needs
            // a loop further out.
            Statements(p, 1 + Pick(2), depth + 1, loops);
            text_ += indent + "END;\n" + indent + "ELSE " + Call(p) + "\n";
        } else if (kind == 7) {
            text_ += indent + "SELECT(X);\n" + indent + " WHEN(1) " + Call(p) + "\n";
            // Leaves the SELECT from its middle: out of the loop if there is one, else out of the
            // procedure.
            text_ += indent + " WHEN(2) " + (loops > 0 ? "LEAVE;" : Return(p)) + "\n";
            if (Pick(2)) text_ += indent + " OTHERWISE X = 0;\n";
            text_ += indent + "END;\n";
        } else {
            const std::string label = "G" + std::to_string(labels_++);
            // The jump skips "X = 5;", so the graph also has to cope with a statement that the
            // preceding one does not lead to.
            text_ += indent + "GOTO " + label + ";\n" + indent + "X = 5;\n" + indent + label + ": X = 6;\n";
        }
    }

    std::uint64_t state_;
    int procedures_ = 0;
    int labels_ = 0;
    std::string text_;
};

class CrosswebExportTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetskipRoda(false);
        savedSource_ = cfg->GetSourceEntityName();
        // The export names the module after this setting; the tests below expect "T.pli".
        cfg->SetSourceEntityName(String("T.pli"));
    }
    void TearDown() override {
        cfg->SetSourceEntityName(savedSource_);
        // The current procedure is global and may point to a node of this test's parse, so it is
        // cleared before the next test.
        SetProcedure(nullptr);
        ParseTest::TearDown();
    }

    // Every node of `mark`'s class below `node`, in tree order.
    static std::vector<CNode*> All(CNode* node, int mark) {
        // The start node itself is included if it is of the class.
        std::vector<CNode*> found;
        std::vector<CNode*> pending{node};
        while (!pending.empty()) {
            CNode* at = pending.back();
            pending.pop_back();
            if (!at) continue;
            if (at->IsKindOf(mark)) found.push_back(at);
            std::vector<CNode*> sons;
            for (NodeRef* son = at->FirstSon(); son; son = son->Next()) sons.push_back(son->Get());
            // Pushed in reverse so that the first son is popped first: sons a, b, c go on as c, b,
            // a. This gives tree order, on which the callers' front() and back() rely.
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
        // Emptied in each round, so that the values found afterwards were set by this very call
        // and not by an earlier export.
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
    // Registered after the parse, which has already entered T.pli as file 0; these two become 1
    // and 2.
    FileTable->Register(String("A.inc"), String("PLIINCLUDE"));
    FileTable->Register(String("B.inc"), String("PLIINCLUDE"));
    crossweb::RecordingCollector recording;
    // The second argument has no effect on the records: the module is still called "T.pli", from
    // the setting made in SetUp.
    EXPECT_EQ(Crossweb(program, "ignored"), program);
    // Collected by operation, not by time, so this text proves the order within one operation; the
    // order between them is checked below.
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
    // GenRelation is accepted here although the text above leaves it out: relations may still
    // follow the module record.
    for (std::size_t i = module; i < calls.size(); ++i)
        EXPECT_TRUE(calls[i].operation == "SetModule" || calls[i].operation == "GenFile" ||
                    calls[i].operation == "GenRelation" || calls[i].operation == "ConvertToStatic")
            << calls[i].Text();
}

TEST_F(CrosswebExportTest, TheRelationshipTableHoldsItsTextsForOneExportOnly) {
    xref::BuildRelationshipTable();
    // The table is a global array of pointers, filled by the build call above; reading it earlier
    // would give no record.
    const crossweb::Relationship* ports = xref::relationships[xref::rPorts];
    const crossweb::Relationship* next = xref::relationships[xref::rNextStat];
    ASSERT_NE(ports, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Text(ports->tag) + " " + Text(ports->firstRole) + " " + Text(ports->secondRole), "ports Data Use");
    EXPECT_EQ(Text(next->tag) + " " + Text(next->firstRole) + " " + Text(next->secondRole),
              "nextStat prevStat nextStat");
    EXPECT_EQ(Text(xref::relationships[xref::rDocnt]->tag), "docnt");
    EXPECT_EQ(Text(xref::relationships[xref::rJumps]->secondRole), "Label");
    // Sets the slots back to null, so that no pointer to a deleted record stays behind for the
    // next export.
    xref::DeleteRelationshipTable();
    for (const crossweb::Relationship* record : xref::relationships) EXPECT_EQ(record, nullptr);
}

TEST_F(CrosswebExportTest, PortAndDecisionNamesFollowTheOperand) {
    CpliProgram* program = Parse("P: PROC;\n  DCL (A, B) FIXED;\n  A = B + 1;\n  A = 2;\nEND P;");
    const std::vector<CNode*> assignments = All(program, CpliAssignment::ClassMark());
    CNode* assignment = assignments.front();
    CNode* variable = All(assignment, CpliVar::ClassMark()).front();
    // The source side, B + 1: an operand that is neither a variable nor a constant, so its port
    // name has to come from a position.
    CNode* sum = static_cast<CpliAssignment*>(assignment)->GetSrc();
    CNode* constant = All(assignments.back(), CpliConst::ClassMark()).front();
    auto* procedure = static_cast<CpliProcedure*>(All(program, CpliProcedure::ClassMark()).front());
    CNode* site = new CEmpty();  // line 0, column 0 of file 0
    site->SetNodeStart(FileCoordinate(0, 0, 0));

    // Supplies the first part of the names, "P"; without a procedure that part is empty, as the
    // last check shows.
    SetProcedure(procedure);
    EXPECT_EQ(Text(GeneratePLIPortName(site, sum)), "P.1.1.1");
    EXPECT_EQ(Text(GeneratePLIPortName(assignment, sum)), "P.1.3.4");  // one column shifted by the test
    // A variable or a constant names the port by its own value, and the site plays no part.
    EXPECT_EQ(Text(GeneratePLIPortName(site, variable)), Text(GetPLIValue(variable)));
    EXPECT_EQ(Text(GeneratePLIPortName(site, new CSequence())), "");
    EXPECT_EQ(Text(GeneratePLIPortName(site, nullptr)), "");
    EXPECT_EQ(Text(GeneratePLIPortName(site, constant)), Text(GetPLIValue(constant)));
    // Decisions differ from ports: a constant leaves nothing to decide and gives an empty name,
    // while a variable gives the name made from the position.
    EXPECT_EQ(Text(GeneratePLIDecisionName(site, constant)), "");
    EXPECT_EQ(Text(GeneratePLIDecisionName(site, variable)), "P.1.1.1");
    SetProcedure(nullptr);
    EXPECT_EQ(Text(GeneratePLIPortName(site, sum)), ".1.1.1");
}

TEST_F(CrosswebExportTest, AMissingDataPortProcedureIsReportedOncePerExport) {
    CpliProgram* program = Parse("P: PROC; END P;");
    // Kept so that it can be put back; it may be null if nothing was registered, hence the test
    // before the registration below.
    const ModuleProc findDataPorts = GetProc("SQL", "FindDataPorts");
    UnregisterProc("SQL", "FindDataPorts");
    // Drops what the parse may have reported, so the count covers the export alone.
    ErrorTable->Reset();
    {
        crossweb::RecordingCollector recording;
        Crossweb(program, "");
        EXPECT_FALSE(recording.CallsOf("SetModule").empty());  // the export went on
    }
    // Put back before the count is checked, to leave the registry as later tests expect it.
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
    // In tree order: X = 1 comes first and Y = 2 last, the two statements that control must reach.
    const std::vector<CNode*> assignments = All(program, CpliAssignment::ClassMark());
    CNode* returns = All(program, CpliReturn::ClassMark()).front();
    // LEAVE passes the END of its loop and arrives at Y = 2. Its relation is expected before that
    // of RETURN, as the main body stands before Q.
    CNode* leave = All(program, CpliLeave::ClassMark()).front();
    // RETURN goes through Q's END back to the statement after the CALL.
    EXPECT_EQ(SentNextStatements(program), (Relations{{leave, assignments.back()}, {returns, assignments.front()}}));
}

// The export's successor relations are those of the program graph, in its
// order: over every program the tests ship (each folder a project of its
// own, members beside it) and over generated programs of calls and loops.
TEST_F(CrosswebExportTest, SuccessorRelationsAreThoseOfTheProgramGraph) {
    PLICfg->SetIncludeDirectories(u"include,VAZ,.");
    const fs::path fixtures(ZIVO_FIXTURES_DIR);
    // A set of canonical paths: a folder with several programs is entered once, and the order of
    // the runs is fixed.
    std::set<fs::path> folders;
    for (const fs::path& root : {fixtures, fixtures / ".." / ".." / "samples"})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".pli") folders.insert(fs::canonical(entry.path().parent_path()));
    int related = 0;
    for (const fs::path& folder : folders) {
        // Empties the project first, so that a member left by the previous folder cannot satisfy
        // an %INCLUDE of this one.
        for (const auto& entry : fs::directory_iterator(project_)) fs::remove_all(entry.path());
        fs::copy(folder, project_, fs::copy_options::recursive);
        // Looks at the top level alone; programs in a subfolder have their own entry in `folders`
        // and run with that folder as the project.
        for (const auto& entry : fs::directory_iterator(project_)) {
            if (entry.path().extension() != ".pli") continue;
            SCOPED_TRACE(entry.path().filename().string() + " of " + folder.string());
            CpliProgram* program = ParseFile(entry.path().filename().string());
            if (!program) continue;
            const Relations sent = SentNextStatements(program);
            EXPECT_EQ(sent, GraphNextStatements(program));
            related += int(sent.size());
        }
    }
    EXPECT_GT(related, 0);  // the fixtures' RETURN and LEAVE statements lead somewhere
    int generated = 0;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        const std::string text = FlowProgram(seed).Make();
        // Prints the seed and the whole program with a failure, so that it can be read without
        // running the generator.
        SCOPED_TRACE("seed " + std::to_string(seed) + ":\n" + text);
        CpliProgram* program = Parse(text);
        // A generated program has to parse without errors; otherwise the comparison would say
        // little about control flow, so the test ends here.
        ASSERT_EQ(program->ParseStatus, CpliProgram::Good) << ::testing::PrintToString(messages);
        const Relations sent = SentNextStatements(program);
        EXPECT_EQ(sent, GraphNextStatements(program));
        generated += int(sent.size());
    }
    // Two empty lists compare equal, so this makes sure that the comparisons had something to
    // compare.
    EXPECT_GT(generated, 0);
}

}  // namespace
