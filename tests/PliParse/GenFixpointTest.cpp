// Semantic fixpoint of plain regeneration on the sample application and the
// statement fixture: parse, generate, parse the output, generate again. The
// two texts must be byte-identical and the trees' dumps must agree apart from
// positions and ids.
//
// It runs over every top statement (every node class has its generator),
// and every statement's dump is compared: nothing is dropped on purpose.
#include "GenEquivalenceSupport.h"
#include "GenShapeSupport.h"

#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Generation/FileText.h"
#include "VAZ/Generation/GenExport.h"
#include "VAZ/Generation/GenSink.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "sqllib/SQLModel.h"

#include <functional>
#include <regex>
#include <unordered_set>

namespace {

// EXEC SQL INCLUDE writes nothing: the member's statements, expanded in the
// tree, stand for it.
bool IsExpandedInclude(CNode* statement) {
    auto* exec = NodeIf<CpliExec>(statement);
    CSequence* body = exec ? AsSequence(exec->Body.Get()) : nullptr;
    if (!body) return false;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (dynamic_cast<CSQLFileName*>(entry->Get())) return true;
    return false;
}

// Every node of the subtree once (sons may be shared).
void Walk(CNode* root, const std::function<void(CNode&)>& visit) {
    std::unordered_set<const CNode*> seen{root};
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get(); son && seen.insert(son).second) pending.push_back(son);
    }
}

struct Pass {
    std::string text;
    std::vector<std::string> shapes;  // per statement
    std::size_t count = 0;
};

class GenFixpointTest : public ParseTest {
protected:
    static constexpr const char* kOutput = "regenerated.pli";
    // The second pass, of the same name in a folder of its own: an output
    // never replaces the file it was parsed from.
    static constexpr const char* kOutputAgain = "again/regenerated.pli";

    void Copy(const std::string& from, const std::string& name) {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in) << from;
        std::ofstream out(project_ / name, std::ios::binary);
        out << in.rdbuf();
    }
    std::string ReadProjectFile(const std::string& name) {
        std::ifstream in(project_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Writes the statements as loose statements into `output`.
    Pass Write(const std::vector<CNode*>& statements, const char* output = kOutput) {
        Pass pass;
        {
            FileText out{String(output)};
            EXPECT_TRUE(out.Open());
            for (CNode* statement : statements) GenerateText(*statement, out);
            out.Close();
        }
        pass.text = ReadProjectFile(output);
        pass.count = statements.size();
        for (CNode* statement : statements) pass.shapes.push_back(Shape(statement));
        return pass;
    }

    // The statements of the first procedure's body (or of the program block);
    // groups and nested procedures are covered with their statements.
    std::vector<CNode*> TopStatements() {
        std::vector<CNode*> statements;
        if (CSequence* body = Statements())
            for (NodeRef* entry = body->First(); entry; entry = entry->Next())
                if (CNode* node = entry->Get(); node && node->IsKindOf(CpliStatement::ClassMark()))
                    statements.push_back(node);
        // The procedure's own entry and END close the frame the parser adds
        // around loose statements; neither is a loose statement itself (the
        // PROCEDURE statement writes its entry).
        const bool procedure = program_->GetProgramBlock() && Statements() != program_->GetProgramBlock()->GetBody();
        if (procedure && !statements.empty() && statements.front()->IsKindOf(CpliEntry::ClassMark()))
            statements.erase(statements.begin());
        if (procedure && !statements.empty() && statements.back()->IsKindOf(CpliEnd::ClassMark()))
            statements.pop_back();
        return statements;
    }

    void CheckFixpoint(const std::string& source) {
        SCOPED_TRACE(source);
        const std::string name = std::filesystem::path(source).filename().string();
        Copy(source, name);
        ASSERT_NE(ParseFile(name), nullptr);

        std::vector<CNode*> covered;
        for (CNode* statement : TopStatements())
            if (!IsExpandedInclude(statement)) covered.push_back(statement);
        RecordProperty("covered_statements_" + name, int(covered.size()));
        if (covered.empty()) return;

        const Pass first = Write(covered);
        ASSERT_NE(ParseFile(kOutput), nullptr);
        // The output is loose statements: leave out the main procedure's
        // entry and END that the parser adds around them.
        const std::vector<CNode*> again = Written();
        std::filesystem::create_directories(project_ / "again");
        const Pass second = Write(again, kOutputAgain);
        EXPECT_EQ(first.text, second.text);
        ASSERT_EQ(first.count, second.count) << second.text;
        for (std::size_t k = 0; k < first.count; ++k) EXPECT_EQ(first.shapes[k], second.shapes[k]) << "statement " << k;
    }
};

TEST_F(GenFixpointTest, SampleApplication) {
    const std::filesystem::path samples = std::filesystem::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
    int sources = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".pli") continue;
        ++sources;
        CheckFixpoint(entry.path().string());
    }
    EXPECT_GT(sources, 0);
}

TEST_F(GenFixpointTest, StatementFixture) {
    CheckFixpoint(std::string(ZIVO_FIXTURES_DIR) + "/host/parse/STATEMENTS.pli");
}

// The shapes the fixpoint compares leave out positions and ids only.
TEST_F(GenFixpointTest, ShapesLeaveOutPositionsOnly) {
    std::ofstream(project_ / "E.pli") << " X = 1;\n";
    ASSERT_NE(ParseFile("E.pli"), nullptr);
    auto* plain = new CpliCallStatement();
    plain->SetCall(new CpliAsterisk());
    auto* moved = new CpliCallStatement();
    moved->SetCall(new CpliAsterisk());
    moved->SetNodeStart(FileCoordinate(1, 7, 9));
    EXPECT_EQ(Shape(plain), Shape(moved));
    auto* task = new CpliCallStatement();
    task->SetCall(new CpliAsterisk());
    task->SetTask(new CpliAsterisk());
    EXPECT_NE(Shape(plain), Shape(task));
}


// Plain regeneration of whole programs with names resolved and types set:
// one row per construct that once came back with another meaning or did not
// parse. The output holds the expected text, reparses without errors into
// statements of the same shape, and regenerates to itself.
class PlainMeaningTest : public GenEquivalenceTest {
protected:

    static std::string Collapsed(const std::string& text) {
        return std::regex_replace(std::regex_replace(text, std::regex("\\s+"), " "), std::regex("^ | $"), "");
    }

    std::vector<std::string> StatementShapes() {
        std::vector<std::string> shapes;
        for (CNode* statement : Written()) shapes.push_back(Shape(statement));
        return shapes;
    }

    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.severity >= sevError) errors.push_back(std::to_string(m.number) + " " + m.text.ToConstChar());
        return errors;
    }

    // Parses `name`, writes it plainly into `out`; the written text.
    std::string Regenerate(const std::string& name, const char16_t* out) {
        EXPECT_NE(ParseFile(name), nullptr);
        EXPECT_EQ(Errors(), std::vector<std::string>{}) << name;
        GenTreeText(program_, out);
        std::ifstream in(project_ / std::filesystem::path(String(out).ToConstChar()), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void CheckKeepsMeaning(const std::string& source, const std::string& expected) {
        std::ofstream(project_ / "T.pli") << source;
        const std::string first = Regenerate("T.pli", u"first.pli");
        const std::vector<std::string> shapes = StatementShapes();
        EXPECT_NE(Collapsed(first).find(expected), std::string::npos) << first;
        const std::string second = Regenerate("first.pli", u"second.pli");
        EXPECT_EQ(StatementShapes(), shapes);
        EXPECT_EQ(first, second);
    }
};

TEST_F(PlainMeaningTest, ConstructsComeBackAsTheyMean) {
    struct Case {
        const char* what;
        const char* statements;  // inside a procedure
        const char* expected;    // in the output, blanks collapsed
    };
    const Case cases[] = {
        {"ordinal values", " DEFINE ORDINAL C (A VALUE(5), B);", "DEFINE ORDINAL C (A VALUE (5), B);"},
        {"INITIAL TO", " DCL V CHAR(10) VARYINGZ INIT TO(VARYINGZ) ('abc');", "INITIAL TO (VARYINGZ)('abc');"},
        {"trailing empty descriptor", " DCL E ENTRY(ENTRY, CHAR(*) VAR,);", "ENTRY (ENTRY, VARYING CHARACTER (*), *);"},
        {"later DO range", " DCL I FIXED BIN(31);\n DO I = 1 TO 2, 5 TO 6;\n END;",
         "DO I = 1 TO 2, 5 TO 6;"},
        {"dummy argument", " DCL X FIXED BIN(31);\n DCL Q ENTRY;\n CALL Q((X));", "CALL Q ((X));"},
        {"parenthesised source", " DCL (A, B) FIXED BIN(31);\n A = ((B));", "A = (B);"},
        {"parenthesised qualified argument", " DCL 1 S, 2 T FIXED BIN(31);\n DCL Q ENTRY;\n CALL Q((S.T));",
         "CALL Q ((S. T));"},
        {"DEFAULT VALUE item", " DFT RANGE(*) VALUE(FIXED BINARY(31));", "VALUE (FIXED BINARY (31))"},
        {"REGIONAL", " DCL F FILE ENV(REGIONAL(1));", "ENVIRONMENT (REGIONAL (1))"},
        {"options of other systems", " DCL F FILE ENV(FB BLKSIZE(80));", "ENVIRONMENT (FB BLKSIZE(80))"},
        {"other options among known ones", " DCL F FILE ENV(FB RECSIZE(80) BUFND(F(2)) PASSWORD('A''B') CTLASA);",
         "ENVIRONMENT (FB RECSIZE (80) BUFND(F(2)) PASSWORD('A''B') CTLASA)"},
        {"optional parameter", " DCL E ENTRY(* OPTIONAL, ALIGNED);", "ENTRY (* OPTIONAL, ALIGNED)"},
        {"GENERIC", " DCL G GENERIC (E WHEN (FIXED));\n DCL E ENTRY(FIXED);", "GENERIC (E When (FIXED"},
        {"DATE pattern", " DCL D CHAR(6) DATE('YYMMDD');", "DATE ('YYMMDD')"},
        {"OPEN of several files", " DCL (A, B) FILE;\n L: OPEN FILE(A) TITLE('X'), FILE(B);",
         "L: OPEN FILE (A) TITLE ('X'), FILE (B);"},
        {"CLOSE of several files", " DCL (A, B, C) FILE;\n CLOSE FILE(A), FILE(B), FILE(C);",
         "CLOSE FILE (A), FILE (B), FILE (C);"},
        {"elements of a label array", " DCL I FIXED BIN(31);\n GO TO L(I);\n L(1): I = 1;\n L(-1): I = 2;",
         "L (-1): I = 2;"},
        // A constant's digits are its precision: leading zeros stay.
        {"leading zeros of a decimal constant", " DCL I FIXED DEC(15,12);\n I = 007 / 2;", "I = 007 / 2;"},
        {"leading zeros and the B of a binary constant", " DCL S BIT(8) VARYING;\n S = 01010b;", "S = 01010B;"},
        {"imaginary constants", " DCL C COMPLEX FIXED DEC(5);\n C = 05I + 101BI;", "C = 05I + 101BI;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckKeepsMeaning(std::string(" P: PROC;\n") + c.statements + "\n END P;\n", c.expected);
        ExpectEquivalent(std::string("plain row ") + c.what, "T.pli");
    }
}

// Whole programs: a package's EXPORTS names its entries as written (they
// were written as calls, `F1 ()`, which does not parse there), its options
// and ORDER/REORDER stay, and an EXEC
// of a language the model does not name keeps its word.
TEST_F(PlainMeaningTest, ProgramsComeBackAsTheyMean) {
    struct Case {
        const char* what;
        const char* source;
        const char* expected;  // in the output, blanks collapsed
    };
    const Case cases[] = {
        {"EXPORTS", " PK: PACKAGE EXPORTS(F1, F2) RESERVES(V);\n DCL V FIXED BIN(31) EXTERNAL;\n"
                    " F1: PROC(A);\n DCL A FIXED BIN(31);\n END F1;\n F2: PROC;\n END F2;\n END PK;\n",
         "PK: PACKAGE EXPORTS (F1, F2) RESERVES (V);"},
        {"PACKAGE options", " PK4: PACKAGE EXPORTS(*) OPTIONS(NOCHARGRAPHIC) ORDER;\n F1: PROC;\n END F1;\n END PK4;\n",
         "PK4: PACKAGE EXPORTS (*) OPTIONS (NOCHARGRAPHIC) ORDER;"},
        {"PACKAGE REORDER", " PK5: PACKAGE OPTIONS(CHARGRAPHIC) REORDER;\n F1: PROC;\n END F1;\n END PK5;\n",
         "PK5: PACKAGE OPTIONS (CHARGRAPHIC) REORDER;"},
        {"EXEC of another language", " P: PROC;\n EXEC DLI GU USING PCB(1);\n exec dli\n   ISRT;\n END P;\n",
         "EXEC DLI GU USING PCB(1); EXEC DLI ISRT;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckKeepsMeaning(c.source, c.expected);
        ExpectEquivalent(std::string("plain program ") + c.what, "T.pli");
    }
}

// A chain of ELSE IF indents each IF further, until a THEN written on its
// condition's line no longer fits there: it starts a line of its own, as
// the next pass, reading it there, writes it (it went to the left margin
// behind a trailing blank, and the next pass indented it).
TEST_F(PlainMeaningTest, AThenThatNoLongerFitsOnItsConditionsLineIsAFixpoint) {
    std::string names, chain;
    for (int k = 1; k <= 9; ++k) {
        const std::string name = "STATUS_TABLE_$CONDITION_NUMBER_0" + std::to_string(k);
        names += (k > 1 ? ",\n      " : "") + name;
        chain += " ELSE IF CODE = " + name + " THEN RETURN (" + std::to_string(k) + ");\n";
    }
    CheckKeepsMeaning(" F: PROC (CODE) RETURNS (FIXED BIN (35));\n DCL CODE FIXED BIN (35);\n DCL (" + names +
                          ") FIXED BIN (35) EXTERNAL;\n IF CODE = 0 THEN RETURN (0);\n" + chain +
                          " RETURN (-1);\n END F;\n",
                      "IF CODE = STATUS_TABLE_$CONDITION_NUMBER_09 THEN RETURN (9);");
}

// The END of a DO of several ranges stands in the DO's column, as every
// END does, and the statement before it ends with its ";" (the blank
// written between the group's statements ended that line instead).
TEST_F(PlainMeaningTest, AGroupOfSeveralRangesEndsInItsColumn) {
    CheckKeepsMeaning(" P: PROC;\n DCL I FIXED BIN(31);\n DO I = 1 TO 2, 5 TO 6;\n   I = I + 1;\n   I = I;\n END;\n"
                      " DO I = 1 TO 2;\n   I = I;\n END;\n END P;\n",
                      "DO I = 1 TO 2, 5 TO 6;");
    std::istringstream text(Regenerate("T.pli", u"first.pli"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    std::vector<std::size_t> doColumns, endColumns;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::size_t column = lines[k].find_first_not_of(' ');
        if (column == std::string::npos) continue;
        if (lines[k].find("DO I") != std::string::npos) doColumns.push_back(column);
        if (k > 0 && lines[k].find("END;") == column) {
            endColumns.push_back(column);
            EXPECT_EQ(lines[k - 1].back(), ';') << lines[k - 1];
        }
    }
    EXPECT_EQ(endColumns, doColumns);
    EXPECT_EQ(doColumns.size(), 2u);
}

TEST_F(PlainMeaningTest, ProcedureKeepsItsConditionPrefix) {
    CheckKeepsMeaning(" (SIZE): P: PROC;\n END P;\n", "(SIZE): P: PROC;");
}

// Statements outside any procedure stand as they stood: no procedure, entry
// or END is written around them.
TEST_F(PlainMeaningTest, LooseStatementsStayLoose) {
    std::ofstream(project_ / "T.pli") << " DCL X FIXED BIN(31);\n X = 1;\n";
    const std::string first = Regenerate("T.pli", u"first.pli");
    EXPECT_EQ(Collapsed(first), "DECLARE X FIXED BINARY (31); X = 1;");
    EXPECT_EQ(Regenerate("first.pli", u"second.pli"), first);
}

// A constant wider than the room left is never cut: a line end reads back as
// a blank inside it.
TEST_F(PlainMeaningTest, ConstantsAreNeverSplit) {
    PLICfg->SetRightinmargin(140);
    const std::string text(80, 'x');
    std::ofstream(project_ / "T.pli") << " P: PROC;\n DCL C CHAR(80) INIT('" << text << "');\n"
                                      << " DCL B BIT(90) INIT('" << std::string(90, '1') << "'B);\n END P;\n";
    const std::string first = Regenerate("T.pli", u"first.pli");
    EXPECT_NE(first.find("'" + text + "'"), std::string::npos) << first;
    EXPECT_NE(first.find("'" + std::string(90, '1') + "'B"), std::string::npos) << first;
    EXPECT_EQ(Regenerate("first.pli", u"second.pli"), first);
}

// A string constant wider than a line goes on within the margins, single-
// or double-quoted alike (a double-quoted one stood whole past column 72).
TEST_F(PlainMeaningTest, WideConstantsOfEitherQuoteWrapWithinTheMargins) {
    for (const char quote : {'\'', '"'}) {
        SCOPED_TRACE(quote);
        std::string words;  // 60 characters
        for (int k = 0; k < 10; ++k) words += "word" + std::to_string(k) + " ";
        const std::string open(1, quote);
        CheckKeepsMeaning(" P: PROC;\n DCL C CHAR(200) INIT(" + open + "start\n " + words + "\n " + words + "end" + open +
                              ");\n END P;\n",
                          "DECLARE C");
        std::istringstream lines(Regenerate("T.pli", u"first.pli"));
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 72u) << line;
    }
}

// What the parser cannot read into the tree is an error, never a clean parse
// that regenerates into another program.
TEST_F(PlainMeaningTest, DroppedTextIsAnError) {
    const char* const lists[] = {"TYPE INT4", "FOO FIXED", "STATIC (5) FIXED", "ENTRY OPTIONS(ASSEMBLER FOO)"};
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        std::ofstream(project_ / "T.pli") << " P: PROC;\n DCL A " << list << ";\n END P;\n";
        ASSERT_NE(ParseFile("T.pli"), nullptr);
        EXPECT_FALSE(Errors().empty());
    }
}

// The keyword marks cover what the source wrote, so that a copy of their
// source text gives the keyword back.
TEST_F(PlainMeaningTest, KeywordMarksCoverTheirWords) {
    std::ofstream(project_ / "T.pli") << " P: PROC;\n DEFINE ORDINAL C (A VALUE(5));\n"
                                      << " DCL V CHAR(3) VARZ INIT TO(VARYINGZ) ('a');\n END P;\n";
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    const CpliOrdinal* ordinal = nullptr;
    const CpliAttrBase* initialTo = nullptr;
    for (CNode* statement : Written()) {
        // The written form of a DECLARE is its prosynthesis.
        auto* declare = NodeIf<CpliDeclareStatement>(statement);
        CNode* written = declare && declare->Prosynthesis ? declare->Prosynthesis->Get() : statement;
        Walk(written, [&](CNode& node) {
            if (auto* o = NodeIf<CpliOrdinal>(&node)) ordinal = o;
            if (auto* a = NodeIf<CpliAttrBase>(&node); a && a->Is(aINITIAL_TO)) initialTo = a;
        });
    }
    ASSERT_NE(ordinal, nullptr);
    EXPECT_EQ(ordinal->KeyValue.Start().Column(), 21);  // VALUE, 0-based
    ASSERT_NE(initialTo, nullptr);
    for (const AttrItem& item : initialTo->GetItems())
        if (item.attr == aINITIAL_TO) {
            EXPECT_EQ(item.key.Start().Column(), 20);  // INIT
            EXPECT_EQ(item.key.Stop().Column(), 26);   // the end of TO
        }
}

}  // namespace
