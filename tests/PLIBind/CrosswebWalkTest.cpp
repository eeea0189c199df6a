// The cross-reference walk: entities and their nesting, relations, ports,
// variable uses and declarations of small programs, read off the collector.
#include "PLIBind/CrosswebWalkSupport.h"
#include "VAZ/NodeTestSupport.h"
#include "baselib/GetProc.h"

#include <cctype>

namespace {

using Strings = std::vector<std::string>;

// Picks the fixture reader that a case is compared through. The readers differ in reach: Outline,
// OutlineWith, Settings and, as called here, Relations look at the first walk alone, while
// Attributes merges the settings of both walks and keeps the last value of each name.
enum class View { Outline, OutlineWith, Relations, Attributes, Settings };

// One row of the tables below: a program, the view to read it through and the exact lines wanted.
// Order and repeats count, so two uses of one variable need two lines.
struct WalkCase {
    // Serves both as the failure message and, through CaseName, as the test's name. Within one
    // table two descriptions must still differ after every character that is no letter or digit
    // has become an underscore, since GoogleTest rejects duplicate names.
    const char* what;
    const char* source;
    View view;
    // Must not be null for the views that take it, as it is turned into a std::string. For
    // Relations an empty text selects every tag; Outline ignores it.
    const char* arg;  // the outline filter, the relation tag, the entity or the attribute
    Strings expected;
};

// Joins the walking fixture to the table rows. Each table below is instantiated under its own
// prefix, so all of them run through the one test body.
class WalkCases : public CrosswebWalkTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkCases, Records) {
    const WalkCase& c = GetParam();
    // Has to come before any reader: the recorder they read from is created in here, and a fresh
    // one replaces it on each walk.
    Walk(c.source);
    Strings seen;
    switch (c.view) {
    case View::Outline: seen = Outline(); break;
    case View::OutlineWith: seen = OutlineWith(c.arg); break;
    case View::Relations: seen = Relations(c.arg); break;
    case View::Attributes: seen = Attributes(c.arg); break;
    case View::Settings: seen = Settings(c.arg); break;
    }
    EXPECT_EQ(seen, c.expected) << c.what;
    // Checked for every row, whatever its view: the empty tag takes in all relations, and false
    // turns the filter to the second walk.
    EXPECT_TRUE(Relations("", false).empty()) << "the second walk sends no relations";
}

std::string CaseName(const ::testing::TestParamInfo<WalkCase>& info) {
    std::string name;
    // GoogleTest allows only ASCII letters, digits and underscores here, so "the loop counter"
    // becomes "the_loop_counter". The cast is needed because isalnum is undefined for a negative
    // char.
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// P has a parameter and a RETURN, Q has neither but holds a second ENTRY with two labels. That
// covers nested procedures, calls with and without arguments, and the RETURN and ENTRY ports in
// one program.
const char* const kProcedures =
    "T: PROC;\nDCL X FIXED BIN(15);\nCALL P(X);\nCALL Q;\nP: PROC(Y);\nDCL Y FIXED BIN(15);\nY = Y + 1;\nRETURN;\n"
    "END P;\nQ: PROC;\nE1: E2: ENTRY;\nEND Q;\nEND T;";
// Holds a counted loop, a WHILE loop and a plain group, each closed by an unlabelled END, then a
// labelled and a bare empty statement. The three END lines in the Faked case belong to these three
// groups; END T is not among them.
const char* const kLoops =
    "T: PROC;\nDCL I FIXED BIN(15);\nDCL A(10) FIXED BIN(15);\nDO I = 1 TO 10;\nA(I) = 0;\nEND;\n"
    "DO WHILE (I > 0);\nI = I - 1;\nEND;\nDO;\nI = 2;\nEND;\nL: ;\n;\nEND T;";
// The first IF has a comparison and an ELSE, the second a bare flag and no ELSE. Two tests further
// down also use this text and depend on its having exactly these two IFs.
const char* const kBranches =
    "T: PROC;\nDCL (A, B) FIXED BIN(15);\nDCL F BIT(1);\nIF A = B THEN A = 1; ELSE B = 2;\nIF F THEN A = 3;\nEND T;";
const char* const kSelects =
    "T: PROC;\nDCL C CHAR(1);\nSELECT (C);\nWHEN ('A', 'B', 'C') C = 'X';\nOTHERWISE C = 'Y';\nEND;\n"
    "SELECT;\nWHEN (C = 'Q') C = 'Z';\nEND;\nEND T;";
// EXTP is an entry constant and EV an entry variable; that difference alone decides the Decision
// attribute. The second argument of EXTP is an expression, so its operands must be linked one by
// one.
const char* const kCalls =
    "T: PROC;\nDCL EXTP ENTRY EXTERNAL;\nDCL EV ENTRY VARIABLE;\nDCL (X, Y, Z) FIXED BIN(15);\n"
    "CALL EXTP(X, Y * Z + X);\nCALL EV(X);\nEND T;";
// Six I/O statements, four on records and two on streams. The second-walk test counts on these
// numbers and on the length of the GET and PUT lists, so a statement added here changes its
// totals.
const char* const kFiles =
    "T: PROC;\nDCL (F, G) FILE;\nDCL R CHAR(80);\nDCL K CHAR(8);\nREAD FILE(F) INTO(R) KEYTO(K);\n"
    "READ FILE(F) IGNORE(1);\nWRITE FILE(G) FROM(R);\nDELETE FILE(F) KEY(K);\nGET LIST(R);\n"
    "PUT FILE(G) LIST(R, K);\nEND T;";
// The sizes are chosen so that the lengths can be worked out by hand. V is bounded by the variable
// N, so its dimension is not known when the program is parsed.
const char* const kDeclarations =
    "T: PROC;\nDCL 1 S, 2 A FIXED BIN(15), 2 B CHAR(8);\nDCL M(1:10, 0:3) FIXED DEC(7,2);\n"
    "DCL N FIXED BIN(15);\nDCL V(N) FIXED;\nDCL P PIC '999V99';\nN = 1;\nEND T;";
// S and U share just the field name Y, while S and V share none. A BY NAME assignment therefore
// pairs one field, and one by position pairs two.
const char* const kStructures =
    "T: PROC;\nDCL 1 S, 2 X FIXED BIN(15), 2 Y FIXED BIN(15);\nDCL 1 U, 2 Y FIXED BIN(15), 2 Z FIXED BIN(15);\n"
    "DCL 1 V, 2 P FIXED BIN(15), 2 Q FIXED BIN(15);\nS = U, BY NAME;\nS = V;\nS = 0;\nEND T;";

// Leading blanks in the expected lines are part of the comparison, two for each open level. The
// filter of two blanks drops the PROGRAM line, which has none; it keeps every nested line, so such
// a case is nearly a full outline.
const WalkCase kEntityCases[] = {
    {"a procedure with its entry, a declaration and an assignment nesting its uses",
     "T: PROC;\nDCL X FIXED BIN(15);\nX = 1;\nEND T;", View::Outline, "",
     {"PROGRAM T", "    LABEL T  ENTRY", "  PORT T : ENTRY", "    LABEL T  ENTRY", "  DECL X", "  ASSIGN X = 1",
      "    VAR X", "    CONST 1", "  STAT END  T", "    CNTRL T"}},
    {"a plain flag condition is a holder with the variable under it; a THEN part is a block",
     "T: PROC;\nDCL F BIT(1);\nDCL A FIXED BIN(15);\nIF F THEN A = 3;\nEND T;", View::OutlineWith, "  ",
     {"    LABEL T  ENTRY", "  PORT T : ENTRY", "    LABEL T  ENTRY", "  DECL F", "    CONST 1", "  DECL A",
      "  IF IF F", "    COND F", "      VAR F", "    BLOCK THEN", "      ASSIGN A = 3", "        VAR A",
      "        CONST 3", "  STAT END  T", "    CNTRL T"}},
    {"a comparison is the condition itself, its operands under it; ELSE is a block",
     kBranches, View::OutlineWith, "A = B", {"  IF IF A = B", "    COND A = B"}},
    {"loops are DO, a plain group is a BLOCK, headers with parts are DOSPEC", kLoops, View::OutlineWith, "DO",
     {"  DO DO  I = 1 TO 10", "    DOSPEC I = 1 TO 10", "  DO DO  WHILE ( I > 0 )", "    DOSPEC WHILE ( I > 0 )",
      "  BLOCK DO"}},
    {"a scalar subscript marks its declaration as an index, the array is not", kLoops, View::Settings, "IsIndex",
     {"DECL I=true"}},
    {"unlabelled END and empty statements are faked, a labelled one is not", kLoops, View::Settings, "Faked",
     {"STAT END=true", "STAT END=true", "STAT END=true", "STAT L : ;=false", "STAT L : ;=false", "STAT ;=true"}},
    {"the outermost procedure is the PROGRAM with a Name; nested ones are PROCs without", kProcedures,
     View::Settings, "Name", {"DECL X=X", "DECL Y=Y", "PROGRAM T=T"}},
    {"a builtin call names its builtin", "T: PROC;\nDCL S CHAR(10);\nDCL B FIXED BIN(15);\nB = LENGTH(S);\nEND T;",
     View::Settings, "BuiltInType", {"BUILTIN LENGTH (  S )=LENGTH"}},
    {"a constant is named as the program writes it, a binary one with its B, in a declaration too",
     "T: PROC;\nDCL A FIXED BIN(15) INIT(1010B);\nA = 1010B + 7;\nEND T;", View::OutlineWith, "CONST",
     {"    CONST 1010B", "    CONST 1010B", "      CONST 1010B", "      CONST 7"}},
    {"a multiple assignment is reported once, from its source form",
     "T: PROC;\nDCL (A, B) FIXED BIN(15);\nA, B = 0;\nEND T;", View::OutlineWith, "ASSIGN",
     {"  ASSIGN A ,  B =  0"}},
};
// The prefix becomes part of the full test name, so a description may recur in another table
// without a clash.
INSTANTIATE_TEST_SUITE_P(Entities, WalkCases, ::testing::ValuesIn(kEntityCases), CaseName);

// The first case takes every tag and so also fixes the order: an IF sends its own relations after
// those of its parts. For IF A = B the uses of A and B in the condition, of A in THEN and of B in
// ELSE come first, then ifcond, then and else. With a bare flag, ifcond ends at the variable and
// not at the COND holder around it.
const WalkCase kRelationCases[] = {
    {"IF with a comparison and an ELSE; IF with a flag and no ELSE", kBranches, View::Relations, "",
     {"prlabel PROGRAM T -> LABEL T  ENTRY", "vardecl VAR A -> DECL A", "vardecl VAR B -> DECL B", "vardecl VAR A -> DECL A",
      "vardecl VAR B -> DECL B", "ifcond IF IF A = B -> COND A = B", "then IF IF A = B -> ASSIGN A = 1",
      "else IF IF A = B -> ASSIGN B = 2", "vardecl VAR F -> DECL F", "vardecl VAR A -> DECL A",
      "ifcond IF IF F -> VAR F", "then IF IF F -> ASSIGN A = 3", "impl CNTRL T -> LABEL T  ENTRY",
      "vardecl CNTRL T -> LABEL T  ENTRY"}},
    {"a counted loop has docnt and DoSp, a WHILE loop DoSp only, a plain group neither", kLoops, View::Relations,
     "DoSp", {"DoSp DO DO  I = 1 TO 10 -> DOSPEC I = 1 TO 10", "DoSp DO DO  WHILE ( I > 0 ) -> DOSPEC WHILE ( I > 0 )"}},
    {"the loop counter", kLoops, View::Relations, "docnt", {"docnt DO DO  I = 1 TO 10 -> VAR I"}},
    {"a SELECT with a selector tests it; its WHENs and OTHERWISE belong to it", kSelects, View::Relations, "when",
     {"when SELECT SELECT (  C ) -> WHEN WHEN (  'A' ,  'B' ,  'C' )", "when SELECT SELECT (  C ) -> OTHER OTHERWISE",
      "when SELECT SELECT -> WHEN WHEN (  C = 'Q' )"}},
    {"the selector", kSelects, View::Relations, "selcond", {"selcond SELECT SELECT (  C ) -> VAR C"}},
    {"a WHEN of a SELECT without selector names its condition", kSelects, View::Relations, "whencond",
     {"whencond WHEN WHEN (  C = 'Q' ) -> EXPR C = 'Q'"}},
    {"nested procedures hang from the outermost", kProcedures, View::Relations, "parproc",
     {"parproc PROGRAM T -> PROC P", "parproc PROGRAM T -> PROC Q"}},
    {"an ENTRY with two labels gives two prlabel relations from its procedure", kProcedures, View::Relations,
     "prlabel",
     {"prlabel PROGRAM T -> LABEL T  ENTRY", "prlabel PROC P -> LABEL P  ENTRY (  Y   FIXED BINARY ( 15 , 0 ) )",
      "prlabel PROC Q -> LABEL Q  ENTRY", "prlabel PROC Q -> LABEL E1  ENTRY", "prlabel PROC Q -> LABEL E2  ENTRY"}},
};
INSTANTIATE_TEST_SUITE_P(Relations, WalkCases, ::testing::ValuesIn(kRelationCases), CaseName);

// The operand links follow the text, repeats included: EXTP(X, Y * Z + X) gives X, Y, Z, X and
// last the entry itself. DIRECT is seen from the program, so READ is IN while DELETE and PUT are
// OUT. The order of the attributes is the order of first setting, which is why PUT shows
// -GDFIgnored ahead of its file attributes.
const WalkCase kPortCases[] = {
    {"a call with arguments of an external entry links each operand, then the entry", kCalls, View::Relations,
     "ports",
     {"ports PORT EXTP (  X ,  Y * Z + X ) -> VAR X", "ports PORT EXTP (  X ,  Y * Z + X ) -> VAR Y",
      "ports PORT EXTP (  X ,  Y * Z + X ) -> VAR Z", "ports PORT EXTP (  X ,  Y * Z + X ) -> VAR X",
      "ports PORT EXTP (  X ,  Y * Z + X ) -> CNTRL EXTP", "ports PORT EV (  X ) -> VAR X",
      "ports PORT EV (  X ) -> VAR EV"}},
    {"an external entry constant is no decision", kCalls, View::Attributes, "PORT EXTP (  X ,  Y * Z + X )",
     {"PORTNAME=EXTP", "PORTTYPE=CALL", "DIRECT=INOUT", "Decision=false", "-GDFIgnored=true"}},
    {"a call through an entry variable is a decision", kCalls, View::Attributes, "PORT EV (  X )",
     {"PORTNAME=EV", "PORTTYPE=CALL", "DIRECT=INOUT", "Decision=true", "-GDFIgnored=true"}},
    {"calls of internal procedures, with or without arguments, are no ports", kProcedures, View::OutlineWith,
     "CALL", {"  CALLST CALL P (  X )", "    CALL P (  X )", "  CALLST CALL Q ( )", "    CALL Q ( )"}},
    {"record I/O links INTO, KEYTO and FROM; DELETE and GET without FILE link nothing", kFiles, View::Relations,
     "ports",
     {"ports PORT READ FILE ( F ) INTO ( R ) KEYTO ( K ) -> VAR R",
      "ports PORT READ FILE ( F ) INTO ( R ) KEYTO ( K ) -> VAR K", "ports PORT WRITE FILE ( G ) FROM ( R ) -> VAR R",
      "ports PORT PUT FILE ( G ) LIST (  R ,  K ) -> VAR R", "ports PORT PUT FILE ( G ) LIST (  R ,  K ) -> VAR K"}},
    {"a READ is a FILE port on its file", kFiles, View::Attributes, "PORT READ FILE ( F ) IGNORE ( 1 )",
     {"PORTNAME=F", "PORTTYPE=FILE", "DIRECT=IN", "-GDFIgnored=true"}},
    {"a DELETE writes", kFiles, View::Attributes, "PORT DELETE FILE ( F ) KEY ( K )",
     {"PORTNAME=F", "PORTTYPE=FILE", "DIRECT=OUT", "-GDFIgnored=true"}},
    {"GET without FILE stays a console port", kFiles, View::Attributes, "PORT GET LIST (  R )",
     {"-GDFIgnored=true"}},
    {"PUT with FILE becomes a FILE port", kFiles, View::Attributes, "PORT PUT FILE ( G ) LIST (  R ,  K )",
     {"-GDFIgnored=true", "DIRECT=OUT", "PORTTYPE=FILE", "PORTNAME=G"}},
    {"RETURN hands back to the program", kProcedures, View::Attributes, "PORT RETURN",
     {"PORTNAME=T", "PORTTYPE=RETURN", "DIRECT=OUT", "-GDFIgnored=true"}},
    {"ENTRY is the program's USING port", kProcedures, View::Attributes, "PORT E1 :  E2 : ENTRY",
     {"PORTNAME=E1", "PORTTYPE=USING", "DIRECT=INOUT", "-GDFIgnored=true"}},
};
INSTANTIATE_TEST_SUITE_P(Ports, WalkCases, ::testing::ValuesIn(kPortCases), CaseName);

// Usage is seen from the variable: IN means it receives a value, OUT that its value is read. Y = Y
// + 1 thus yields IN for the target and then OUT for the source, while the three earlier uses of Y
// carry an empty value. The implicit declarations of the last case appear nested under the first
// use and once more at the end of the program.
const WalkCase kVariableCases[] = {
    {"written, read, both, and unmarked parameters", kProcedures, View::Settings, "VarUsage",
     {"VAR X=INOUT", "VAR Y=", "VAR Y=", "VAR Y=", "VAR Y=IN", "VAR Y=OUT"}},
    {"GOTO a label constant jumps to the label's declaration; other uses only name it",
     "T: PROC;\nDCL LV LABEL;\nDCL N FIXED BIN(15);\nLV = L1;\nGOTO LV;\nGOTO L1;\nL1: N = 1;\nEND T;",
     View::Relations, "",
     {"prlabel PROGRAM T -> LABEL T  ENTRY", "vardecl VAR LV -> DECL LV", "impl CNTRL L1 -> LABEL L1   LABEL",
      "vardecl CNTRL L1 -> LABEL L1   LABEL", "vardecl VAR LV -> DECL LV", "jumps GOTO GOTO L1 -> LABEL L1   LABEL",
      "impl CNTRL L1 -> LABEL L1   LABEL", "vardecl CNTRL L1 -> LABEL L1   LABEL", "vardecl VAR N -> DECL N",
      "impl CNTRL T -> LABEL T  ENTRY", "vardecl CNTRL T -> LABEL T  ENTRY"}},
    {"an implicit declaration is reported under its first use only",
     "T: PROC;\nA = 1;\nB = A + 2;\nA = 3;\nEND T;", View::OutlineWith, "  ",
     {"    LABEL T  ENTRY", "  PORT T : ENTRY", "    LABEL T  ENTRY", "  ASSIGN A = 1", "    VAR A", "      DECL A",
      "    CONST 1", "  ASSIGN B = A + 2", "    VAR B", "      DECL B", "    EXPR A + 2", "      VAR A",
      "      CONST 2", "  ASSIGN A = 3", "    VAR A", "    CONST 3", "  STAT END  T", "    CNTRL T", "  DECL A",
      "  DECL B"}},
};
INSTANTIATE_TEST_SUITE_P(Variables, WalkCases, ::testing::ValuesIn(kVariableCases), CaseName);

// S is 2 bytes for A plus 8 for B, so 10. M has 10 times 4 elements of FIXED DEC(7,2), each 4
// bytes packed, so 160. The picture 999V99 has five digit positions, and V marks the decimal point
// without taking storage, so Length and Digits are both 5 and Fraction is 2.
const WalkCase kDeclarationCases[] = {
    {"a structure: its own facts, its fields' types on the fields", kDeclarations, View::Attributes, "DECL S",
     {"Name=S", "Length=10", "Level=1", "TopLevel=true", "Elementary=false"}},
    {"a field: level 2 and no TopLevel", kDeclarations, View::Attributes, "DECL A",
     {"Digits=15", "Fraction=0", "FixedOrFloat=FIXED", "RealOrComplex=REAL", "DecimalOrBinary=BINARY", "Name=A",
      "Length=2", "Level=2"}},
    {"a string field", kDeclarations, View::Attributes, "DECL B",
     {"StringKind=CHARACTER", "Name=B", "Length=8", "Level=2"}},
    {"constant dimensions and the element type", kDeclarations, View::Attributes, "DECL M",
     {"Name=M", "Dimensions=1:10,0:3", "Length=160", "TopLevel=true", "Digits=7", "Fraction=2",
      "FixedOrFloat=FIXED", "RealOrComplex=REAL", "DecimalOrBinary=DECIMAL"}},
    {"a non-constant bound leaves the dimensions empty", kDeclarations, View::Settings, "Dimensions",
     {"DECL M=1:10,0:3", "DECL V="}},
    {"a picture", kDeclarations, View::Attributes, "DECL P",
     {"Name=P", "Length=5", "TopLevel=true", "Picture=999V99", "NormalizedPicture='(3)9V(2)9'", "Digits=5",
      "Fraction=2"}},
};
INSTANTIATE_TEST_SUITE_P(Declarations, WalkCases, ::testing::ValuesIn(kDeclarationCases), CaseName);

// Within a pair the source field comes before the target. S = U, BY NAME finds only Y in both and
// gives Y=OUT for U, then Y=IN for S. S = V goes by position: P into X, then Q into Y. S = 0 has
// no source fields and lists just X and Y as written.
const WalkCase kStructureCases[] = {
    {"BY NAME pairs same-named fields, by position pairs in order, a scalar spreads over the fields; "
     "each field use is reported inside the structure reference",
     kStructures, View::OutlineWith, "VAR",
     {"    VAR S", "    VAR U", "      VAR Y", "      VAR Y", "    VAR S", "    VAR V", "      VAR P", "      VAR X",
      "      VAR Q", "      VAR Y", "    VAR S", "      VAR X", "      VAR Y"}},
    {"the field targets are written, the field sources read", kStructures, View::Settings, "VarUsage",
     {"VAR S=IN", "VAR U=OUT", "VAR Y=OUT", "VAR Y=IN", "VAR S=IN", "VAR V=OUT", "VAR P=OUT", "VAR X=IN",
      "VAR Q=OUT", "VAR Y=IN", "VAR S=IN", "VAR X=IN", "VAR Y=IN"}},
};
INSTANTIATE_TEST_SUITE_P(Structures, WalkCases, ::testing::ValuesIn(kStructureCases), CaseName);

// The second walk asks for the same ids and repeats the attributes that are
// not tied to the first walk; GET and PUT are ports of the first walk only.
TEST_F(CrosswebWalkTest, TheSecondWalkOpensNothingAndSkipsTheSonsOfStreamPorts) {
    Walk(kFiles);
    for (const char* operation : {"GenEntity", "GenPortWithAttrs", "IncOffset", "DecOffset", "GenRelation"})
        EXPECT_EQ(Count(operation, false), 0) << operation;
    // Outline derives its indentation from these two calls, so one missing DecOffset would shift
    // every line after it.
    EXPECT_EQ(Count("IncOffset", true), Count("DecOffset", true));
    // Nodes are compared by address, not by text, because R and K occur several times in this
    // program with the same text.
    std::vector<const CNode*> firstIds, secondIds, streamNodes;
    for (std::size_t i = 0; i < Calls().size(); ++i)
        if (Calls()[i].operation == "CreateCWID") (InFirstWalk(i) ? firstIds : secondIds).push_back(Calls()[i].node);
    for (CSeqIterator it(Statements()); it; ++it) {
        auto* stream = NodeIf<CpliPutGet>(*it);
        if (!stream) continue;
        streamNodes.push_back(stream);
        // The items of the data list are the sons in question: R for GET, R and K for PUT.
        for (CSeqIterator item(stream->GetDataList()); item; ++item) streamNodes.push_back(*item);
    }
    // Two statements and three list items make five. Without this check an empty list would let
    // the loop below pass without testing anything.
    ASSERT_EQ(streamNodes.size(), 5u);
    for (const CNode* node : streamNodes) {
        EXPECT_NE(std::find(firstIds.begin(), firstIds.end(), node), firstIds.end());
        EXPECT_EQ(std::find(secondIds.begin(), secondIds.end(), node), secondIds.end());
    }
    // The reverse does not hold: the first walk also names the five stream nodes that the second
    // leaves out.
    for (const CNode* node : secondIds) EXPECT_NE(std::find(firstIds.begin(), firstIds.end(), node), firstIds.end());
    EXPECT_EQ(Attributes("PORT GET LIST (  R )"), Strings{"-GDFIgnored=true"});
    // GET and PUT get no id in the second walk but still repeat this attribute, so all six I/O
    // statements count, and the ENTRY port of T makes seven.
    int ignoredInSecondWalk = 0;
    for (std::size_t i = 0; i < Calls().size(); ++i)
        ignoredInSecondWalk += !InFirstWalk(i) && Calls()[i].operation == "GenAttr" &&
                               Calls()[i].texts[0].ToConstChar() == std::string("-GDFIgnored");
    EXPECT_EQ(ignoredInSecondWalk, 7) << "the attributes of the six I/O ports and the entry again";
}

// The nodes the walk makes for a condition, a THEN or ELSE part or a named
// reference are made once per export: the second walk names the same ones.
TEST_F(CrosswebWalkTest, TheSecondWalkNamesOnlyNodesOfTheFirst) {
    for (const char* source : {kBranches, kFiles}) {
        Walk(source);
        // Starts empty for each program, since the nodes of one parse say nothing about those of
        // the next.
        std::vector<const CNode*> first;
        for (std::size_t i = 0; i < Calls().size(); ++i) {
            const auto& call = Calls()[i];
            if (call.operation != "CreateCWID" && call.operation != "GenAttr") continue;
            // Works in a single pass because the calls are kept in order: every first-walk node is
            // in the list before the first call of the second walk is looked up. A condition node
            // built anew would read the same but have another address, and would fail here.
            if (InFirstWalk(i))
                first.push_back(call.node);
            else
                EXPECT_NE(std::find(first.begin(), first.end(), call.node), first.end())
                    << call.operation << " " << source;
        }
    }
}

// What comes from an included file is marked so; declarations by their own
// test, statements through the entity step, variable uses and constants not.
TEST_F(CrosswebWalkTest, IncludedDeclarationsAndStatementsAreMarked) {
    // The member is written into the test's project directory, and the include directory is set
    // before the parse, which is when %INCLUDE is resolved. Its lines begin with a blank so that
    // the text starts in column 2.
    std::filesystem::create_directory(project_ / "inc");
    std::ofstream(project_ / "inc" / "PART.pli") << " DCL A FIXED BIN(15);\n A = 1;\n";
    PLICfg->SetIncludeDirectories(String("inc"));
    Walk("T: PROC;\n%INCLUDE PART;\nA = 2;\nEND T;");
    // Each line is the entity, an equals sign and the value, so the second one reads as entity
    // "ASSIGN A = 1" with the value true. A = 2 from the main source does not appear.
    EXPECT_EQ(Settings("FromInclude"), (Strings{"DECL A=true", "ASSIGN A = 1=true"}));
}

// The walk recurses along the tree: a hand-made tree far deeper than any
// parsed one is cut with one check, not followed until the stack ends.
TEST_F(CrosswebWalkTest, ATreeDeeperThanTheWalkIsCutWithOneCheck) {
    Parse("T: PROC;\nEND T;");
    auto* top = new CSequence();
    // Each round hangs one new sequence in the last one, so the tree is a single chain 20000
    // levels deep with nothing else in it.
    CSequence* at = top;
    for (int level = 0; level < 20000; ++level) {
        auto* inner = new CSequence();
        at->AddNext(inner);
        at = inner;
    }
    // Set up before the walk so that the check lands in it. The count of one also rules out a
    // report from each level on the way back up.
    ReportRecorder checks;
    crossweb::RecordingCollector recorder;
    xref::BeginWalk(0);
    xref::CrosswebWalk(top, nullptr);
    EXPECT_EQ(checks.Take().size(), 1u);
}

// A statement without a valid position, or one the parser made, is left out
// with everything below it; a statement under a parent without a valid
// position too.
TEST_F(CrosswebWalkTest, StatementsWithoutPositionOrMadeByTheParserAreLeftOut) {
    CpliProgram* program = Parse("T: PROC;\nDCL X FIXED BIN(15);\nX = 1;\nX = 2;\nDO;\nX = 3;\nEND;\nEND T;");
    PliFlow(program);
    // Only the outer statements are gathered. X = 3 lies inside the group and is not among the
    // three; it has to vanish because of its parent.
    std::vector<CNode*> statements;
    for (CSeqIterator it(Statements()); it; ++it)
        if (NodeIf<CpliAssignment>(*it) || NodeIf<CpliDo>(*it)) statements.push_back(*it);
    ASSERT_EQ(statements.size(), 3u);
    auto* first = NodeIf<CpliAssignment>(statements[0]);
    auto* second = NodeIf<CpliAssignment>(statements[1]);
    auto* group = NodeIf<CpliDo>(statements[2]);
    ASSERT_TRUE(first && second && group);
    // The tree is changed only after the parse and PliFlow have seen it intact. Each statement is
    // altered in a different way, so each tests a separate ground for being left out.
    first->NodeStart().SetLine(-1);
    second->SetAttribute(6);
    // The start of the group stays valid; a bad end position alone is enough to drop it.
    group->NodeEnd().SetFile(7);  // beyond the file table
    // WalkParsed and not Walk, which would parse the source again and lose the changes.
    WalkParsed(program);
    EXPECT_EQ(OutlineWith("ASSIGN"), Strings{}) << "nothing of X = 1, X = 2 or what the group holds";
    // Catches operands reported without their statement. The declaration of X adds no CONST line,
    // so the list really has to be empty.
    EXPECT_EQ(OutlineWith("CONST"), Strings{});
    EXPECT_EQ(OutlineWith("DO"), Strings{});
}

// An IF the program made itself (no THEN or ELSE keyword written) has its
// condition reported, but neither branch is walked; its relations still
// name the branches.
TEST_F(CrosswebWalkTest, AnIfWithoutKeywordsWalksNoBranch) {
    CpliProgram* program = Parse(kBranches);
    PliFlow(program);
    // Both IFs stand directly in the program body, so this loop over the outer statements reaches
    // them.
    for (CSeqIterator it(Statements()); it; ++it) {
        if (auto* statement = NodeIf<CpliIf>(*it)) {
            statement->ThenKey.SetPresent(false);
            statement->ElseKey.SetPresent(false);
        }
    }
    WalkParsed(program);
    EXPECT_EQ(OutlineWith("ASSIGN"), Strings{});
    EXPECT_EQ(OutlineWith("BLOCK"), Strings{});
    EXPECT_EQ(OutlineWith("COND"), (Strings{"    COND A = B", "    COND F"}));
    // The question mark means a node that was never reported as an entity; a missing branch would
    // read "null". The relation therefore still carries the real branch node.
    EXPECT_EQ(Relations("then"), (Strings{"then IF IF A = B -> ?", "then IF IF F -> ?"}));
}

// An EXEC SQL body goes to the SQL module's cross-reference procedure; when
// the module lacks it, 5949 is reported once per statement and the walk goes on.
TEST_F(CrosswebWalkTest, AMissingEmbeddedProcedureIsReportedAndTheWalkGoesOn) {
    CpliProgram* program = Parse("T: PROC;\nDCL R CHAR(8);\nEXEC SQL SELECT X INTO :R FROM TAB;\nR = 'A';\nEND T;");
    PliFlow(program);
    // Clears what the parse and PliFlow may have reported, so that the numbers below come from the
    // walks alone.
    ErrorTable->Reset();
    // After the parse: the SQL module registers its procedures when it parses.
    const ModuleProc crosswebSql = GetProc("SQL", "CrosswebSQL");
    UnregisterProc("SQL", "CrosswebSQL");
    WalkParsed(program);
    // The registration is shared beyond this test, so it is put back if it was there. This must
    // happen before the assertions, because a failing ASSERT_EQ leaves the function at once.
    if (crosswebSql) RegisterProc("SQL", "CrosswebSQL", crosswebSql);
    // Both walks pass over the statement, yet one message is expected. The check is an ASSERT
    // because the next line reads element 0.
    ASSERT_EQ(Numbers(), std::vector<int>{5949});
    EXPECT_EQ(ErrorTable->Messages()[0].text.ToConstChar(),
              "The procedure CrosswebSQL of the language module SQL is missing; its records are not written");
    EXPECT_EQ(OutlineWith("ASSIGN"), Strings{"  ASSIGN R = 'A'"});
}

// Implicit declarations are reported once per export: a later export of the
// same tree reports them again, at the position of their first use.
TEST_F(CrosswebWalkTest, ImplicitDeclarationsAreReportedOncePerExport) {
    CpliProgram* program = Parse("T: PROC;\nA = 1;\nA = 2;\nEND T;");
    PliFlow(program);
    WalkParsed(program);
    // Copied out now, since the next WalkParsed discards the recorder that holds these calls.
    const Strings first = OutlineWith("DECL A");
    WalkParsed(program);
    // A mark left over from the first export would make this second list shorter.
    EXPECT_EQ(OutlineWith("DECL A"), first);
    // Six blanks place the first line under VAR A of A = 1, and two blanks place the second at the
    // end of the program. The use in A = 2 adds none.
    EXPECT_EQ(first, (Strings{"      DECL A", "  DECL A"}));
}

}  // namespace

namespace {

// Nodes the parser makes stand where what they stand for was written: the
// bounds of a label array made from its prefixes lie at the elements with
// the lowest and highest subscript, the END of the group that a PUT EDIT
// with several pairs becomes lies at that statement's end. No entity is at
// the unset position (column 1 of line 1; the test sources start in column 2).
TEST_F(CrosswebWalkTest, ParserMadeEntitiesLieWhereWhatTheyStandForWasWritten) {
    Walk("T: PROC;\nDCL C FIXED BIN(15);\nDCL (A, B) FIXED BIN(15);\nGO TO ACT(2);\nACT(3):\n"
         "PUT EDIT (A) (F(5)) (B) (F(3));\nACT(1): A = 1;\nEND T;");
    Strings placed;
    for (std::size_t i = 0; i < Calls().size() && InFirstWalk(i); ++i) {
        const auto& call = Calls()[i];
        if (call.operation != "GenEntity") continue;
        const FileCoordinate& at = call.node->NodeStart();
        const std::string kind = call.texts[0].ToConstChar();
        // Columns and lines count from 0, so 0 is the first column, where no source text begins.
        // This holds for every entity, whereas the list below keeps just the kinds CONST and STAT.
        EXPECT_NE(at.Column(), 0) << kind << " " << call.texts[1].ToConstChar();
        if (kind == "CONST" || kind == "STAT")
            placed.push_back(kind + " " + call.texts[1].ToConstChar() + " at line " + std::to_string(at.Line() + 1));
    }
    EXPECT_EQ(placed, (Strings{"CONST 2 at line 4", "CONST 5 at line 6", "CONST 3 at line 6",
                               "STAT END at line 6", "CONST 1 at line 7", "STAT END  T at line 8",
                               "CONST 1 at line 7", "CONST 3 at line 5"}));
}

}  // namespace
