// Specialization: a variable given one value narrows the program to the
// branch it takes, and the narrowed program is written with its header.
#include "RulesTestSupport.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "VAZ/Common/AnalysisState.h"
#include "baselib/Erd.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

#include <fstream>
#include <sstream>

namespace {

// Drives PliRules with slice type "Domain" and judges a run by the message numbers and by the text
// of out/T_S.pli. Specialize analyses the source, writes the description to domain.xml, sets the
// configuration and runs the rules; Point builds the description's entry for one source position,
// and Fold runs without points but with further settings on. The pointer the last run returned
// stays in result_. The narrowed text is mostly parsed again, which shows that what was removed
// left a well-formed program.
class SpecializeTest : public RulesRunTest {
protected:
    // Specializes T.pli with the description's points section; the messages'
    // numbers.
    std::vector<int> Specialize(const std::string& source, const std::string& points, const std::string& lists = "",
                                const std::function<void(CpliProgram*)>& prepare = {}) {
        // The analysis comes first because a prepare callback looks up nodes in the finished tree,
        // for instance to give them IDs and put them in node lists. Those lists must exist before
        // the description naming them is processed.
        CpliProgram* program = Analyse(source);
        if (prepare) prepare(program);
        cfg->SetSourceEntityName(String("T.pli"));
        // The stream is a temporary, destroyed at the end of this statement, so domain.xml is
        // flushed and closed before PliRules opens it. A named stream would still be open during
        // the run.
        std::ofstream(project_ / "domain.xml") << "<slice><definition><points>" << points << "</points><lists>"
                                               << lists << "</lists></definition></slice>";
        // Source T.pli, output path out/ and slice name S together give out/T_S.pli, the name the
        // tests read. Changing one of these settings means changing that path throughout.
        PLIRulesCfg->SetSliceType(String("Domain"));
        PLIRulesCfg->SetOutPath(String("out/"));
        PLIRulesCfg->SetSliceName(String("S"));
        PLIRulesCfg->SetRemoveUnusedProcedures(true);
        PLIRulesCfg->SetRemoveUnreachableCode(true);
        // Messages from the analysis are dropped here, so the returned numbers are those of the
        // specialization run alone.
        ErrorTable->Reset();
        // The run's console output is captured and discarded. The capture has to end before the
        // next one begins, since googletest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        result_ = PliRules(program, u"domain.xml");
        testing::internal::GetCapturedStdout();
        std::vector<int> numbers;
        // Numbers keep the order of reporting and their duplicates, so comparing with a
        // one-element vector also proves that the message came once.
        for (const ReportedMessage& m : ErrorTable->Messages()) numbers.push_back(m.number);
        return numbers;
    }
    // Columns are one more than the place in the test's string literal: in "DCL MODE" the name
    // starts at the fifth character and its point is column 6. For a structure member the point is
    // its level number, so "DCL 1 S, 2 Z" gives column 11 for Z. Values go into the XML unescaped:
    // an apostrophe, as in 'B', is fine, but a double quote, an ampersand or a less-than sign
    // would break the description.
    static std::string Point(int row, int col, const std::vector<std::string>& values) {
        std::string text = "<item><dataitem file=\"T.pli\" row=\"" + std::to_string(row) + "\" col=\"" +
                           std::to_string(col) + "\"/><values>";
        for (const std::string& v : values) text += "<v><value value=\"" + v + "\"/></v>";
        return text + "</values></item>";
    }
    // Specializes with every folding setting on; the narrowed program with
    // each run of blanks as one (the writer keeps the source's columns).
    std::string Fold(const std::string& source) {
        // These three come on top of the two removal settings Specialize makes itself, and must be
        // set before it is called because the run starts inside it.
        PLIRulesCfg->SetRemoveUnusedAssignments(true);
        PLIRulesCfg->SetReplaceProcedureCalls(true);
        PLIRulesCfg->SetMultiSpec(true);
        // With no points, what is folded follows from the program's own assignments and INIT
        // values. The message numbers are ignored here, so a test that cares about them must call
        // Specialize directly.
        Specialize(source, "");
        std::string text;
        // A blank is dropped when the last kept character is a blank; line ends stay. Blanks
        // inside quoted strings shrink too, so an expected text must not hold two in a row.
        for (char c : Read("out/T_S.pli"))
            if (c != ' ' || text.empty() || text.back() != ' ') text += c;
        return text;
    }
    // Null until the first Specialize; a later run overwrites it.
    CpliProgram* result_ = nullptr;
};

// The points at MODE's declaration give its value on entry; nothing
// assigns it afterwards.
const char* const kModes =
    "M: PROC(MODE) OPTIONS(MAIN);\n"
    "DCL MODE FIXED BIN(15);\n"
    "PUT LIST(MODE);\n"
    "SELECT(MODE);\n"
    "WHEN(1) CALL A;\n"
    "WHEN(2) CALL B;\n"
    "OTHERWISE;\n"
    "END;\n"
    "A: PROC;\nDISPLAY('A');\nEND A;\n"
    "B: PROC;\nDISPLAY('B');\nEND B;\n"
    "END M;";

TEST_F(SpecializeTest, OneValueLeavesTheBranchItTakes) {
    // With MODE = 2 the SELECT is decided for its second WHEN, so CALL B stands alone. Procedure A
    // then has no caller left and goes as an unused procedure, which is why its DISPLAY is checked
    // as well as its CALL.
    EXPECT_TRUE(Specialize(kModes, Point(2, 6, {"2"})).empty());
    ASSERT_NE(result_, nullptr);
    const std::string text = Read("out/T_S.pli");
    EXPECT_EQ(text.find("SELECT"), std::string::npos) << text;
    EXPECT_EQ(text.find("CALL A"), std::string::npos) << text;
    EXPECT_EQ(text.find("DISPLAY('A')"), std::string::npos) << text;
    EXPECT_NE(text.find("CALL B"), std::string::npos) << text;
    // The header records a point as name, row and column in brackets, then its values, so this
    // text shows that the description's position was matched to the declaration.
    EXPECT_NE(text.find("MODE[2:6] = 2"), std::string::npos) << text;
    // The run also registers its result in the repository as a SLICE entity under the slice name.
    EXPECT_NE(Erd->Entities.GetPtr(String("SLICE"), String("S")), nullptr);
    ASSERT_NE(ParseFile("out/T_S.pli"), nullptr);
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output;
}

// The narrowed program is written by the include-keeping writer: the
// statements the run left alone come back as written (case, spacing,
// comments), only the folded one is written anew.
TEST_F(SpecializeTest, StatementsTheRunLeftAloneComeBackAsWritten) {
    // With X known to be 2, its read in Y = X + 1 is replaced. X = 2 then has no reader and is
    // removed, which needs this setting.
    PLIRulesCfg->SetRemoveUnusedAssignments(true);
    Specialize("M: PROC OPTIONS(MAIN);\nDCL (X, Y) FIXED BIN(15);\ndcl   z   char(8) ;  /* kept */\nX = 2;\n"
               "Y = X + 1;\nput   skip list ( y ,  z );\nEND M;",
               "");
    const std::string text = Read("out/T_S.pli");
    // The expected lines begin with a blank the literal lacks, the same shift by one that the
    // column numbers show. They include the line end, so a changed ending of the line would fail
    // too.
    for (const char* line : {" dcl   z   char(8) ;  /* kept */\n", " put   skip list ( y ,  z );\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("X + 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("X = 2"), std::string::npos) << text;
}

TEST_F(SpecializeTest, TwoValuesKeepBothBranches) {
    // Neither WHEN can be ruled out when MODE may be 1 or 2, so the SELECT's two calls stay and
    // the header lists both values in the order given.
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
    // The second part calls PliRules itself because it needs another description path and compares
    // the returned pointer with the program passed in. The output directory is removed beforehand:
    // the run above wrote into it, and the closing check would otherwise find those files.
    CpliProgram* program = Analyse(kModes);
    PLIRulesCfg->SetSliceType(String("Domain"));
    ErrorTable->Reset();
    EXPECT_EQ(PliRules(program, u"../outside.xml"), program);
    // A fatal check, because the next line indexes the first message.
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 19202);
    EXPECT_FALSE(std::filesystem::exists(project_ / "out"));
}

// A point's values hold where the point is (its read, or on entry for a
// declaration) and die where the program may change the variable, as any
// other definition's would: the program's own assignment always wins.
TEST_F(SpecializeTest, PointValuesHoldUntilTheProgramChangesTheVariable) {
    // A row is read by which branches survive. When the value still holds at the later IF, one
    // branch is in the absent list; when the value has died, both branches must be present. In the
    // first row X is 3 at the read in row 4, then X = 5 replaces it, so the second IF keeps 'A'
    // and loses 'B'.
    const struct {
        const char* what;
        const char* source;
        int row, col;
        // The value is written as a PL/I literal, so a character value carries its own quotes.
        const char* value;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"an assignment after a read point",
         "M: PROC OPTIONS(MAIN);\nDCL X FIXED BIN(15);\nGET LIST(X);\nIF X = 3 THEN PUT LIST('P');\nX = 5;\n"
         "IF X = 5 THEN PUT LIST('A'); ELSE PUT LIST('B');\nEND M;",
         4, 5, "3", {"'P'", "'A'"}, {"'B'"}},
        {"an assignment to the member after its declaration's point",
         "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 Z CHAR(1), 2 W FIXED BIN(15);\nS.Z = 'A';\nS.W = 1;\nSELECT;\n"
         "WHEN (S.Z = 'A') CALL LA;\nWHEN (S.Z = 'B') CALL FA;\nOTHERWISE;\nEND;\n"
         "LA: PROC; PUT LIST('LA'); END LA;\nFA: PROC; PUT LIST('FA'); END FA;\nEND M;",
         2, 11, "'B'", {"CALL LA", "LA: PROC", "CALL FA"}, {}},
        {"a declaration's point holds on entry while only another member changes",
         "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 Z CHAR(1), 2 W FIXED BIN(15);\nS.W = 1;\nSELECT;\n"
         "WHEN (S.Z = 'A') CALL LA;\nWHEN (S.Z = 'B') CALL FA;\nOTHERWISE;\nEND;\n"
         "LA: PROC; PUT LIST('LA'); END LA;\nFA: PROC; PUT LIST('FA'); END FA;\nEND M;",
         2, 11, "'B'", {"CALL FA", "FA: PROC"}, {"CALL LA", "LA: PROC"}},
        {"the whole structure assigned",
         "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 Z CHAR(1), 2 W CHAR(1);\nS = 'A';\n"
         "IF S.Z = 'B' THEN PUT LIST('B'); ELSE PUT LIST('A');\nEND M;",
         2, 11, "'B'", {"'B'", "'A'"}, {}},
        {"an argument passed by reference",
         "M: PROC OPTIONS(MAIN);\nDCL X FIXED BIN(15);\nDCL E ENTRY EXTERNAL;\nGET LIST(X);\n"
         "IF X = 3 THEN PUT LIST('P');\nCALL E(X);\nIF X = 3 THEN PUT LIST('A'); ELSE PUT LIST('B');\nEND M;",
         5, 5, "3", {"'P'", "'A'", "'B'"}, {}},
        {"a call of a procedure that assigns it",
         "M: PROC OPTIONS(MAIN);\nDCL X FIXED BIN(15);\nGET LIST(X);\nIF X = 3 THEN CALL SETX;\n"
         "IF X = 3 THEN PUT LIST('A'); ELSE PUT LIST('B');\nSETX: PROC; X = 4; END SETX;\nEND M;",
         4, 5, "3", {"CALL SETX", "'A'", "'B'"}, {}},
        // Overlays: a write through another name of the storage kills the
        // point (the overlay declared last, so no declaration lies between).
        {"a write through a DEFINED alias",
         "M: PROC OPTIONS(MAIN);\nDCL X CHAR(1);\nY = 'B';\nIF X = 'A' THEN PUT LIST('A'); ELSE PUT LIST('N');\n"
         "DCL Y CHAR(1) DEFINED X;\nEND M;",
         2, 6, "'A'", {"X[2:6] = 'A'", "'A'", "'N'"}, {}},
        {"a write to the base of a DEFINED point",
         "M: PROC OPTIONS(MAIN);\nDCL 1 S, 2 X CHAR(1);\nS.X = 'B';\nIF Y = 'A' THEN PUT LIST('A'); ELSE PUT LIST('N');\n"
         "DCL Y CHAR(1) DEFINED S.X;\nEND M;",
         5, 6, "'A'", {"Y[5:6] = 'A'", "'A'", "'N'"}, {}},
        {"a write through BASED storage over a variable whose address is taken",
         "M: PROC OPTIONS(MAIN);\nDCL X CHAR(1);\nB = 'B';\nIF X = 'A' THEN PUT LIST('A'); ELSE PUT LIST('N');\n"
         "DCL B CHAR(1) BASED(PT);\nDCL PT POINTER INIT(ADDR(X));\nEND M;",
         2, 6, "'A'", {"X[2:6] = 'A'", "'A'", "'N'"}, {}},
        {"a write to another member of a UNION",
         "M: PROC OPTIONS(MAIN);\nDCL 1 U UNION, 2 X CHAR(1), 2 Z CHAR(1);\nU.Z = 'B';\n"
         "IF U.X = 'A' THEN PUT LIST('A'); ELSE PUT LIST('N');\nEND M;",
         2, 17, "'A'", {"X[2:17] = 'A'", "'A'", "'N'"}, {}},
        {"a write to a variable no overlay reaches",
         "M: PROC OPTIONS(MAIN);\nDCL X CHAR(1);\nDCL W CHAR(1);\nW = 'B';\nIF X = 'A' THEN PUT LIST('A'); ELSE PUT LIST('N');\n"
         "DCL B CHAR(1) BASED(PT);\nDCL PT POINTER;\nEND M;",
         2, 6, "'A'", {"X[2:6] = 'A'", "'A'"}, {"'N'"}},
        {"nothing changes it: the value holds at every later read",
         "M: PROC OPTIONS(MAIN);\nDCL X FIXED BIN(15);\nGET LIST(X);\nIF X = 3 THEN PUT LIST('P');\n"
         "PUT LIST('X');\nIF X = 3 THEN PUT LIST('A'); ELSE PUT LIST('B');\nEND M;",
         4, 5, "3", {"'P'", "'A'"}, {"'B'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty result matters for the rows where the value dies: losing a point's value to an
        // assignment is ordinary and gives no message.
        EXPECT_TRUE(Specialize(c.source, Point(c.row, c.col, {c.value})).empty());
        const std::string text = Read("out/T_S.pli");
        for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        ASSERT_NE(ParseFile("out/T_S.pli"), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output << "\n" << text;
        // Without this, a case whose run wrote nothing would read the text of the case before it
        // and could pass on that.
        std::filesystem::remove_all(project_ / "out");
    }
}

// Points and values from configured node lists: MODE's declaration is
// listed as the point, the constant of the second WHEN as its value (the
// other listed node is no constant and passed over). A node named twice is
// one point. A "values" element, even an empty one, wins over "listname".
TEST_F(SpecializeTest, PointsAndValuesFromNodeLists) {
    // Runs as the prepare callback, once for each of the three specializations below. Each of them
    // analyses the source afresh, so the IDs and lists must be built again from the nodes of the
    // new tree; the two resets clear what the run before left.
    auto listNodes = [&](CpliProgram* program) {
        crossweb::ResetCWIDs();
        GdfDB::ResetCWLists();
        // A list record is the source name, a colon and the node's ID, so creating the ID here is
        // what lets the record lead back to the node.
        auto record = [](CNode* node) { return String("T.pli:") + crossweb::CWIDToString(crossweb::CreateCWID(node)); };
        // The search compares the constant's text. In kModes "2" occurs as a constant just in
        // WHEN(2); another 2 added to that source could make this pick the wrong node.
        CNode* two = Find(program, [](CNode* n) {
            auto* c = NodeIf<CpliConst>(n);
            return c && String(c->Value).ToConstChar() == "2";
        });
        // A failure here returns from the lambda alone: the specialization still runs, with the
        // lists left empty by the reset.
        ASSERT_NE(two, nullptr);
        GdfDB::SetCWList(String("points"), {record(Declaration("MODE"))});
        GdfDB::SetCWList(String("values"), {record(Declaration("MODE")), record(two)});
        // The description does not name the stored lists directly. It says P and V, and these
        // settings map them to the lists "points" and "values".
        PLIRulesCfg->Set(String("List.P"), String("points"));
        PLIRulesCfg->Set(String("List.V"), String("values"));
    };
    const std::string byList = R"(<item><itemlistname value="P"/><listname value="V"/></item>)";
    EXPECT_TRUE(Specialize(kModes, "", byList, listNodes).empty());
    std::string text = Read("out/T_S.pli");
    EXPECT_EQ(text.find("SELECT"), std::string::npos) << text;
    EXPECT_EQ(text.find("CALL A"), std::string::npos) << text;
    EXPECT_NE(text.find("CALL B"), std::string::npos) << text;
    // The line end after the 2 closes the value list; a further value would follow as ", " and
    // fail the match.
    EXPECT_NE(text.find("MODE[2:6] = 2\n"), std::string::npos) << text;

    // The same node by position and by list: one point with the values of both.
    EXPECT_TRUE(Specialize(kModes, Point(2, 6, {"1"}), byList, listNodes).empty());
    text = Read("out/T_S.pli");
    EXPECT_NE(text.find("CALL A"), std::string::npos) << text;
    EXPECT_NE(text.find("CALL B"), std::string::npos) << text;
    // The 1 comes from the position entry and the 2 from list V, merged into one point.
    EXPECT_NE(text.find("MODE[2:6] = 1, 2\n"), std::string::npos) << text;
    // The search restarts one character past the first "MODE[", so finding nothing proves the
    // header has a single entry for it. The check above has already shown that the first one
    // exists.
    EXPECT_EQ(text.find("MODE[", text.find("MODE[") + 1), std::string::npos) << text;

    const std::string emptyValues = R"(<item><itemlistname value="P"/><values/><listname value="V"/></item>)";
    EXPECT_TRUE(Specialize(kModes, "", emptyValues, listNodes).empty());
    text = Read("out/T_S.pli");
    EXPECT_NE(text.find("CALL A"), std::string::npos) << text;
    // With no values the point restricts nothing: both calls stay and the header does not mention
    // it.
    EXPECT_EQ(text.find("MODE["), std::string::npos) << text;
    // IDs and lists are held outside the fixture and would otherwise remain for the tests that
    // follow.
    crossweb::ResetCWIDs();
    GdfDB::ResetCWLists();
}

// Folding: what is replaced or removed, and what a kill leaves in place.
// The narrowed program must parse good.
TEST_F(SpecializeTest, FoldingReplacesAndRemovesOnlyWhatCannotChange) {
    // Replacing puts the value in place of the variable without computing the expression: X = 2
    // and Y = X + 1 give Y = 2 + 1. A string is padded to its declared length, so CHAR(3)
    // INIT('AB') is written as 'AB '. Removal repeats along a chain: Z is not read and goes, then
    // Y, then X. In the rows on kills, both the assignment and the later test must remain.
    const struct {
        const char* what;
        const char* body;  // between the MAIN procedure's header and its END
        std::vector<std::string> present;
        // Matched as plain substrings of the whole output, header included, so a text chosen here
        // must not occur in the header either.
        std::vector<std::string> absent;
    } cases[] = {
        {"a number read in arithmetic; its assignment goes",
         "DCL (X, Y) FIXED BIN(15);\nX = 2;\nY = X + 1;\nPUT LIST(Y);\n", {"Y = 2 + 1;", "PUT LIST(Y);"}, {"X = 2"}},
        {"a chain of unused assignments goes whole",
         "DCL (X, Y, Z) FIXED BIN(15);\nX = 2;\nY = X * 3;\nZ = Y - 1;\nPUT LIST('DONE');\n", {"'DONE'"},
         {"X =", "Y =", "Z ="}},
        {"a string of its own length anywhere it is read",
         "DCL P CHAR(3) INIT('AB');\nDCL Q CHAR(5);\nQ = P || 'CD';\nPUT LIST(Q);\n", {"Q = 'AB ' || 'CD';"}, {}},
        {"a bit string decides its IF and goes",
         "DCL B BIT(2);\nB = '10'B;\nIF B = '10'B THEN PUT LIST('YES');\nELSE PUT LIST('NO');\n",
         {"'YES'"}, {"'NO'", "B ="}},
        {"a negative number only outside operators",
         "DCL (X, Y, Z) FIXED BIN(15);\nX = -5;\nY = X;\nZ = X * 3;\nPUT LIST(Y, Z);\n", {"X = -5;", "Y = - 5;", "Z = X * 3;"},
         {}},
        {"a number keeps its variable where its precision shows",
         "DCL X FIXED BIN(15) INIT(2);\nDCL C CHAR(8);\nDCL Y FIXED BIN(31,8);\nC = X;\nY = X / 3;\nPUT LIST(C, Y);\n",
         {"C = X;", "Y = X / 3;"}, {}},
        {"a labelled or lone assignment leaves an empty statement",
         "DCL (X, N) FIXED BIN(15);\nGET LIST(N);\nL: X = 1;\nN = N - 1;\nIF N > 0 THEN X = 2;\n"
         "IF N > 1 THEN GOTO L;\n",
         {"L:", "GOTO L;", "GET LIST(N);"}, {"X = 1", "X = 2"}},
        {"an assignment whose source calls stays", "DCL X FIXED BIN(15);\nDCL G ENTRY RETURNS(FIXED BIN(15));\nX = G();\n",
         {"X = G();"}, {}},
        {"a function that only returns a constant",
         "DCL Y FIXED BIN(15);\nY = F(1) + 1;\nPUT LIST(Y);\nF: PROC(P) RETURNS(FIXED BIN(15));\nDCL P FIXED BIN(15);\n"
         "RETURN(7);\nEND F;\n",
         {"Y = 7 + 1;"}, {"F:", "RETURN"}},
        {"a function with an effect stays called",
         "DCL Y FIXED BIN(15);\nY = F(1) + 1;\nPUT LIST(Y);\nF: PROC(P) RETURNS(FIXED BIN(15));\nDCL P FIXED BIN(15);\n"
         "PUT LIST('F');\nRETURN(7);\nEND F;\n",
         {"Y = F(1) + 1;", "RETURN(7);"}, {}},
        {"a function that invokes an entry named without arguments stays called",
         "DCL Y FIXED BIN(15);\nDCL G ENTRY RETURNS(FIXED BIN(15));\nY = F(1) + 1;\nPUT LIST(Y);\n"
         "F: PROC(P) RETURNS(FIXED BIN(15));\nDCL P FIXED BIN(15);\nDCL X FIXED BIN(15);\nX = G;\nRETURN(7);\nEND F;\n",
         {"Y = F(1) + 1;"}, {}},
        {"a function whose value depends on its argument stays called",
         "DCL Y FIXED BIN(15);\nY = F(1) + 1;\nPUT LIST(Y);\nF: PROC(P) RETURNS(FIXED BIN(15));\nDCL P FIXED BIN(15);\n"
         "IF P > 0 THEN RETURN(7);\nRETURN(8);\nEND F;\n",
         {"Y = F(1) + 1;"}, {}},
        {"a procedure used as an entry value stays",
         "DCL EV ENTRY VARIABLE;\nEV = P;\nCALL EV;\nP: PROC;\nPUT LIST('P');\nEND P;\nQ: PROC;\nEND Q;\n",
         {"EV = P;", "P: PROC"}, {"Q: PROC"}},
        {"a GENERIC alternative keeps its descriptor as written (FIXED (5) would select another)",
         "DCL G GENERIC (GF WHEN (FIXED), GB WHEN (FIXED BIN(15)));\nDCL (GF, GB) ENTRY;\nCALL G(1);\n",
         {"GF WHEN (FIXED)", "GB WHEN (FIXED BIN(15))"}, {"FIXED (5)"}},
        // Kills: whatever may change the variable out of sight leaves it.
        {"an ON-unit",
         "DCL (X, Y) FIXED BIN(15);\nX = 1;\nON ENDFILE(SYSIN) X = 2;\nGET LIST(Y);\nIF X = 1 THEN PUT LIST('ONE');\n",
         {"X = 1;", "IF X = 1 THEN"}, {}},
        {"a call passing it by reference",
         "DCL X FIXED BIN(15);\nDCL Q ENTRY;\nX = 1;\nCALL Q(X);\nIF X = 1 THEN PUT LIST('ONE');\n",
         {"X = 1;", "IF X = 1 THEN"}, {}},
        {"record input",
         "DCL X CHAR(2);\nDCL F FILE RECORD INPUT;\nX = 'AB';\nREAD FILE(F) INTO(X);\nIF X = 'AB' THEN PUT LIST('AB');\n",
         {"X = 'AB';", "IF X = 'AB' THEN"}, {}},
        {"a DEFINED alias",
         "DCL X CHAR(2);\nDCL Y CHAR(2) DEFINED X;\nX = 'AB';\nY = 'CD';\nIF X = 'AB' THEN PUT LIST('AB');\n",
         {"X = 'AB';", "IF X = 'AB' THEN"}, {}},
        {"a BASED alias",
         "DCL X FIXED BIN(15);\nDCL B FIXED BIN(15) BASED(PT);\nDCL PT POINTER;\nPT = ADDR(X);\nX = 1;\nB = 2;\n"
         "IF X = 1 THEN PUT LIST('ONE');\n",
         {"X = 1;", "IF X = 1 THEN"}, {}},
        {"an EXTERNAL variable",
         "DCL X FIXED BIN(15) EXTERNAL;\nDCL Q ENTRY;\nX = 1;\nCALL Q;\nIF X = 1 THEN PUT LIST('ONE');\n",
         {"X = 1;", "IF X = 1 THEN"}, {}},
        {"data-directed input of every variable",
         "DCL X FIXED BIN(15);\nX = 1;\nGET DATA;\nIF X = 1 THEN PUT LIST('ONE');\n", {"X = 1;", "IF X = 1 THEN"}, {}},
        {"a recursive call changing a STATIC variable",
         "CALL R(1);\nR: PROC(N) RECURSIVE;\nDCL N FIXED BIN(15);\nDCL S FIXED BIN(15) STATIC;\nS = 1;\n"
         "IF N > 0 THEN CALL R(N - 1);\nIF S = 1 THEN PUT LIST('ONE');\nS = 2;\nEND R;\n",
         {"IF S = 1 THEN", "S = 1;", "S = 2;"}, {}},
        {"data-directed output of every variable",
         "DCL X FIXED BIN(15);\nX = 1;\nPUT DATA;\n", {"X = 1;"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The body becomes the whole content of a MAIN procedure, so its internal procedures and
        // declarations must be complete and end with a line break before the added END.
        const std::string text = Fold(std::string("M: PROC OPTIONS(MAIN);\n") + c.body + "END M;");
        for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        // Fatal, because the status is read from the program this parse yields; substring checks
        // alone would not notice a statement left without its END or semicolon.
        ASSERT_NE(ParseFile("out/T_S.pli"), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good) << output << "\n" << text;
        std::filesystem::remove_all(project_ / "out");
    }
}

}  // namespace
