// EXEC statements: the gate's collection, the EXEC fiber's processing, the
// embedded SQL and CICS models and the EXEC statement node.
#include "GateScript.h"
#include "ParseTestSupport.h"
#include "PliParse/EmbeddedBridge.h"
#include "PliParse/PliParse.h"
#include "cicslib/CICSModel.h"
#include "baselib/Erd.h"
#include "baselib/GetProc.h"
#include "servicelib/Tag.h"
#include "sqllib/SQLModel.h"

#include "support/CheckRecorder.h"

#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace gate_test;

namespace {

// Cuts a line of text into gate tokens with their columns (one-based):
// words, numbers, blank runs and one-character symbols; "\n" starts a line.
std::vector<lex> Lexed(const std::string& text) {
    std::vector<lex> tokens;
    unsigned line = 1, column = 1;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line, column = 1, ++i;
            continue;
        }
        std::size_t j = i + 1;
        lextype kind = ltIdent;
        auto word = [](char x) { return std::isalnum(static_cast<unsigned char>(x)) || x == '_'; };
        if (c == ' ') {
            while (j < text.size() && text[j] == ' ') ++j;
            kind = ltBlank;
        } else if (text.compare(i, 2, "/*") == 0) {
            j = text.find("*/", i) + 2;
            kind = ltComment;
        } else if (word(c)) {
            while (j < text.size() && word(text[j])) ++j;
            kind = std::isdigit(static_cast<unsigned char>(c)) ? ltNumber : ltIdent;
        } else {
            switch (c) {
            case ';': kind = ltSemicolon; break;
            case '+': kind = ltPlus; break;
            case '=': kind = ltEqual; break;
            case ':': kind = ltColon; break;
            case '(': kind = ltLParen; break;
            case ')': kind = ltRParen; break;
            case ',': kind = ltComma; break;
            default: kind = ltQuestion; break;
            }
        }
        tokens.push_back(Tok(kind, text.substr(i, j - i).c_str(), line, column));
        column += unsigned(j - i);
        i = j;
    }
    return tokens;
}

class PliParseExecCollection : public ::testing::Test {
protected:
    CheckRecorder checks_;
};

}  // namespace

// What the parser and the EXEC fiber receive for each shape of input. EXEC
// starts a collection only at a statement start and before a language word;
// "++INCLUDE" (no blanks inside) followed by a name is an include request.
TEST_F(PliParseExecCollection, CollectsExecStatementsAndLibrarianIncludesOnly) {
    struct Case {
        const char* source;
        const char* parser;  // significant tokens the parser gets, "|"-joined
        const char* exec;    // what the EXEC fiber gets: "S:" statement text, "I:" member
    };
    const Case cases[] = {
        {"EXEC SQL SELECT A INTO :B FROM T;", "", "S:EXEC SQL SELECT A INTO :B FROM T;"},
        {"X = 1; EXEC CICS RETURN;", "X|=|1|;", "S:EXEC CICS RETURN;"},
        {"L: EXEC SQL COMMIT;", "L|:", "S:EXEC SQL COMMIT;"},
        {"(SIZE): EXEC SQL COMMIT;", "(|SIZE|)|:", "S:EXEC SQL COMMIT;"},
        {"IF A THEN EXEC CICS RETURN; ELSE EXEC CICS RETURN;", "IF|A|THEN|ELSE",
         "S:EXEC CICS RETURN;S:EXEC CICS RETURN;"},
        {"SELECT; OTHERWISE EXEC CICS RETURN; OTHER EXEC SQL COMMIT; END;", "SELECT|;|OTHERWISE|OTHER|END|;",
         "S:EXEC CICS RETURN;S:EXEC SQL COMMIT;"},
        {"X = OTHERS EXEC SQL COMMIT;", "X|=|OTHERS|EXEC|SQL|COMMIT|;", ""},
        // The unit after WHEN (...) and after an ON condition starts a statement.
        {"SELECT; WHEN (A) EXEC SQL COMMIT; WHEN (B, C(1)) EXEC CICS RETURN; END;",
         "SELECT|;|WHEN|(|A|)|WHEN|(|B|,|C|(|1|)|)|END|;", "S:EXEC SQL COMMIT;S:EXEC CICS RETURN;"},
        {"L: WHEN (A) EXEC CICS RETURN;", "L|:|WHEN|(|A|)", "S:EXEC CICS RETURN;"},
        {"ON ERROR EXEC CICS RETURN;", "ON|ERROR", "S:EXEC CICS RETURN;"},
        {"ON ENDFILE(F) EXEC CICS RETURN;", "ON|ENDFILE|(|F|)", "S:EXEC CICS RETURN;"},
        {"ON CONDITION(X) SNAP EXEC CICS RETURN;", "ON|CONDITION|(|X|)|SNAP", "S:EXEC CICS RETURN;"},
        {"ON ERROR, ENDFILE(F) EXEC CICS RETURN;", "ON|ERROR|,|ENDFILE|(|F|)", "S:EXEC CICS RETURN;"},
        {"IF A THEN ON ERROR EXEC CICS RETURN;", "IF|A|THEN|ON|ERROR", "S:EXEC CICS RETURN;"},
        // Elsewhere in those statements EXEC stays a name.
        {"WHEN(1) = EXEC;", "WHEN|(|1|)|=|EXEC|;", ""},
        {"ON ERROR CALL P(EXEC);", "ON|ERROR|CALL|P|(|EXEC|)|;", ""},
        {"ON = EXEC;", "ON|=|EXEC|;", ""},
        {"X = WHEN (A) EXEC SQL COMMIT;", "X|=|WHEN|(|A|)|EXEC|SQL|COMMIT|;", ""},
        {"EXEC DLI GU;", "", "S:EXEC DLI GU;"},
        // EXEC as an ordinary name.
        {"X = EXEC + 1;", "X|=|EXEC|+|1|;", ""},
        {"EXEC = SQLCODE;", "EXEC|=|SQLCODE|;", ""},
        {"EXEC(1) = 2;", "EXEC|(|1|)|=|2|;", ""},
        {"CALL P(EXEC, X);", "CALL|P|(|EXEC|,|X|)|;", ""},
        {"DCL A(1:EXEC);", "DCL|A|(|1|:|EXEC|)|;", ""},
        // Cut off by the end of input: ordinary tokens.
        {"EXEC SQL SELECT A", "EXEC|SQL|SELECT|A", ""},
        // Librarian includes.
        {"++INCLUDE MEMBER", "", "I:MEMBER"},
        {"++INCLUDE  ORDMAP X = 1;", "X|=|1|;", "I:ORDMAP"},
        {"+ +INCLUDE M", "+|+|INCLUDE|M", ""},
        {"++ INCLUDE M", "+|+|INCLUDE|M", ""},
        {"++INCLUDE;", "+|+|INCLUDE|;", ""},
        {"A = B + C;", "A|=|B|+|C|;", ""},
        // The statement text keeps the source's layout.
        {"EXEC SQL SELECT A\n     INTO :B;", "", "S:EXEC SQL SELECT A\n     INTO :B;"},
        {"EXEC SQL /* c */ COMMIT;", "", "S:EXEC SQL         COMMIT;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string parser, exec;
        TestGate gate;
        gate.onExec = [&exec](TestGate&, const lex& token) {
            exec += (token.kind == ltExecStatement ? "S:" : token.kind == ltIdent ? "I:" : "?:") +
                    token.text.ToConstChar();
        };
        ScriptRun run{Lexed(c.source)};
        run.tokens.push_back(Tok(ltEOF, "EOF", 9));
        gate.Start(run.For(gate));
        for (lex t = gate.Get(); t.kind != ltEOF; t = gate.Get()) {
            if (t.kind == ltBlank) continue;
            parser += (parser.empty() ? "" : "|") + t.text.ToConstChar();
        }
        gate.Stop();
        EXPECT_EQ(parser, c.parser);
        EXPECT_EQ(exec, c.exec);
    }
    EXPECT_TRUE(checks_.reports.empty());
}

// The collected statement's extent runs from EXEC to its ";".
TEST_F(PliParseExecCollection, StatementTokenSpansFromExecToItsSemicolon) {
    lex seen;
    TestGate gate;
    gate.onExec = [&seen](TestGate&, const lex& token) { seen = token; };
    ScriptRun run{Lexed("X = 1;\n  EXEC SQL\n     COMMIT ;")};
    gate.Start(run.For(gate));
    while (gate.Get().kind != ltEOF) {
    }
    gate.Stop();
    EXPECT_EQ(seen.kind, ltExecStatement);
    EXPECT_EQ(seen.start.Line(), 2u);
    EXPECT_EQ(seen.start.Column(), 3u);
    EXPECT_EQ(seen.stop.Line(), 3u);
    EXPECT_EQ(seen.stop.Column(), 13u);
}

// A later record at one extent replaces the earlier one; kind and text do
// not count.
TEST_F(PliParseExecCollection, RecordsAreFoundByExtent) {
    TestGate gate;
    NodeRef first, second;
    gate.RegisterExecNode(Tok(ltExecStart, "A", 3, 5), &first);
    EXPECT_EQ(gate.FindExecNode(Tok(ltHostStart, "A", 3, 5)), &first);
    gate.RegisterExecNode(Tok(ltExecStart, "B", 3, 5), &second);
    EXPECT_EQ(gate.FindExecNode(Tok(ltExecStart, "A", 3, 5)), &second);
    EXPECT_EQ(gate.FindExecNode(Tok(ltExecStart, "A", 3, 6)), nullptr);
}

// ---------------------------------------------------------------------------
// Whole parses

namespace {

class PliParseExec : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        savedLegacy_ = Legacy;
    }
    void TearDown() override {
        Legacy = savedLegacy_;
        ParseTest::TearDown();
    }

    // Writes an include member into the default include folder.
    void Member(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(project_ / "VAZ");
        std::ofstream out(project_ / "VAZ" / (name + ".pli"), std::ios::binary);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) out << ' ' << line << '\n';
    }

    std::vector<CpliExec*> Execs() const {
        std::vector<CpliExec*> execs;
        for (CNode* node : Written())
            if (node->IsKindOf(CpliExec::ClassMark())) execs.push_back(static_cast<CpliExec*>(node));
        return execs;
    }

    static CNode* FirstEmbedded(const CpliExec* exec) {
        CSequence* body = exec->GetBody();
        return body && body->First() ? body->First()->Get() : nullptr;
    }

    // Zero-based line and column of `needle` in the parsed file T.pli (each
    // line written one column right).
    static std::pair<int, int> Where(const std::string& source, const std::string& needle) {
        std::istringstream lines(source);
        int line = 0;
        for (std::string text; std::getline(lines, text); ++line)
            if (auto at = text.find(needle); at != std::string::npos) return {line, int(at) + 1};
        return {-1, -1};
    }

    // Parses `body` inside a main procedure (its lines start at line 2).
    CpliProgram* ParseInProc(const std::string& body) { return Parse(Wrapped(body)); }
    static std::string Wrapped(const std::string& body) { return "T: PROC OPTIONS(MAIN);\n" + body + "END T;\n"; }

    Tag savedLegacy_;
};

std::string Text(const String& s) { return s.ToConstChar(); }

// A dump without node ids, which every new node takes from one counter.
std::string WithoutIds(std::string xml) {
    return std::regex_replace(xml, std::regex(R"((ID|IDREF) = "[0-9a-f]+")"), "$1");
}

}  // namespace

// Host variables land at their exact source positions, also on continuation
// lines and with another left margin; indicators in both forms.
TEST_F(PliParseExec, HostVariablesLandAtTheirSourcePositions) {
    const std::string source =
        "DCL (A, B, IND, K) FIXED BIN(31);\n"
        "DCL 1 S, 2 F FIXED BIN(31);\n"
        "EXEC SQL SELECT X, Y, Z INTO :A :IND,\n"
        "            :S.F INDICATOR :IND,\n"
        "       :(B + K)\n"
        "         FROM T WHERE X = :K;\n";
    for (int margin : {2, 1}) {
        SCOPED_TRACE(margin);
        PLICfg->SetLeftinmargin(margin);
        ParseInProc(source);
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_EQ(Execs().size(), 1u);
        CpliExec* exec = Execs()[0];
        EXPECT_EQ(exec->type, CpliExec::etSQL);
        auto* statement = dynamic_cast<CSQLStatement*>(FirstEmbedded(exec));
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(Text(statement->Verb), "SELECT");
        EXPECT_EQ(Text(statement->Object), "T");
        struct Expect {
            const char* written;  // where the expression starts
            const char* text;
            const char* indicator;
        };
        const Expect expected[] = {
            {":A :IND", "A", "IND"}, {":S.F", "S.F", "IND"}, {"(B + K)", "B + K", ""}, {":K;", "K", ""}};
        ASSERT_EQ(statement->HostVariableCount(), 4);
        int i = 0;
        for (NodeRef* slot = statement->FirstSon(); slot; slot = slot->Next(), ++i) {
            SCOPED_TRACE(expected[i].text);
            auto* variable = static_cast<CSQLHostVariable*>(slot->Get());
            EXPECT_EQ(Text(variable->Text), expected[i].text);
            const auto [line, column] = Where(Wrapped(source), expected[i].written);
            const int skip = expected[i].written[0] == ':' ? 1 : 1;  // past ":" or "("
            CNode* expression = variable->Expr.Get();
            ASSERT_NE(expression, nullptr);
            EXPECT_EQ(expression->NodeStart().Line(), line);
            EXPECT_EQ(expression->NodeStart().Column(), column + skip);
            // The model's own node stands where the reference is written.
            EXPECT_EQ(variable->NodeStart().Line(), line);
            auto* indicator = static_cast<CSQLHostVariable*>(variable->Indicator.Get());
            EXPECT_EQ(indicator ? Text(indicator->Text) : "", expected[i].indicator);
            if (indicator) {
                ASSERT_NE(indicator->Expr.Get(), nullptr);
                EXPECT_EQ(indicator->Expr.Get()->NodeStart().Line(), line);
            }
        }
    }
}

// Every host variable of the SQL model, inside parentheses too, at the
// column of its ":" (the columns counted in the row's text).
TEST_F(PliParseExec, SqlModelKeepsEveryHostVariable) {
    struct Row {
        const char* statement;
        std::vector<const char*> hosts;  // each written ":name" once, in order
    };
    const Row rows[] = {
        {"EXEC SQL INSERT INTO T VALUES (:I, :J);", {":I", ":J"}},
        {"EXEC SQL SELECT A INTO :B FROM T WHERE Y IN (:A, :K);", {":B", ":A", ":K"}},
        {"EXEC SQL SELECT A INTO :B FROM T WHERE (Y = :A);", {":B", ":A"}},
        {"EXEC SQL SELECT A INTO :B FROM T\n  WHERE ((Y = :A) OR Z IN (SELECT Q FROM U WHERE R = :K));",
         {":B", ":A", ":K"}},
        {"EXEC SQL UPDATE T SET (C, D) = (:I :J, :K) WHERE X = ':NO';", {":I", ":K"}},
        {"EXEC SQL SELECT A INTO :(B + K) FROM T WHERE Y = (:A);", {":(B", ":A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.statement);
        const std::string source = std::string("DCL (A, B, I, J, K) FIXED BIN(31);\n") + row.statement + "\n";
        ParseInProc(source);
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_EQ(Execs().size(), 1u);
        auto* statement = dynamic_cast<CSQLStatement*>(FirstEmbedded(Execs()[0]));
        ASSERT_NE(statement, nullptr);
        ASSERT_EQ(statement->HostVariableCount(), int(row.hosts.size()));
        std::size_t i = 0;
        for (NodeRef* slot = statement->FirstSon(); slot; slot = slot->Next(), ++i) {
            SCOPED_TRACE(row.hosts[i]);
            auto* variable = static_cast<CSQLHostVariable*>(slot->Get());
            const auto [line, column] = Where(Wrapped(source), row.hosts[i]);
            EXPECT_EQ(variable->NodeStart().Line(), line);
            EXPECT_EQ(variable->NodeStart().Column(), column);
            ASSERT_NE(variable->Expr.Get(), nullptr);
            EXPECT_EQ(variable->Expr.Get()->NodeStart().Line(), line);
        }
    }
}

// The usual shape of online programs: EXEC statements as the units of WHEN
// clauses and ON statements parse as EXEC statements.
TEST_F(PliParseExec, ExecStatementsAsUnitsOfWhenAndOn) {
    ParseInProc("DCL (A, I, J) FIXED BIN(31);\n"
                "SELECT (A);\n"
                "  WHEN (1) EXEC SQL INSERT INTO T VALUES (:I, :J);\n"
                "  WHEN (2, 3) EXEC CICS RETURN;\n"
                "  OTHERWISE;\n"
                "END;\n"
                "ON ERROR EXEC CICS ABEND;\n");
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::string tree = Xml(program_);
    std::size_t execs = 0;
    for (std::size_t at = tree.find("<pliExec "); at != std::string::npos; at = tree.find("<pliExec ", at + 1)) ++execs;
    EXPECT_EQ(execs, 3u);
}

// An EXEC statement made by a replacement has no columns of its own in the
// source line: its embedded nodes stand, empty, at the statement's start.
TEST_F(PliParseExec, GeneratedExecCollapsesToTheStatementStart) {
    const std::string source = "DCL B FIXED BIN(31);\n"
                               "%DCL S CHAR;\n"
                               "%S = 'EXEC SQL SELECT A INTO :B FROM T WHERE C IN (:B)';\n"
                               "S;\n";
    ParseInProc(source);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(Execs().size(), 1u);
    CpliExec* exec = Execs()[0];
    const auto [line, column] = Where(Wrapped(source), "S;");
    EXPECT_EQ(exec->NodeStart().Line(), line);
    EXPECT_EQ(exec->NodeStart().Column(), column);
    auto* statement = dynamic_cast<CSQLStatement*>(FirstEmbedded(exec));
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(Text(statement->Object), "T");
    ASSERT_EQ(statement->HostVariableCount(), 2);
    std::vector<const CNode*> embedded{statement};
    for (NodeRef* slot = statement->FirstSon(); slot; slot = slot->Next()) embedded.push_back(slot->Get());
    for (const CNode* node : embedded) {
        EXPECT_EQ(node->NodeStart().Line(), line);
        EXPECT_EQ(node->NodeStart().Column(), column);
        EXPECT_EQ(node->NodeEnd().Column(), column - 1);
    }
}

// EXEC used as a name stays PL/I; EXEC DLI (no module configured) is kept
// with a warning; EXEC CICS gives its command and options.
TEST_F(PliParseExec, ExecAsANameDliAndCicsCommands) {
    ParseInProc("DCL (EXEC, SQLCODE, X, K) FIXED BIN(31);\n"
          "EXEC = SQLCODE;\n"
          "X = EXEC + 1;\n"
          "EXEC DLI GU USING PCB(1);\n"
          "EXEC CICS READ FILE('F') INTO(X)\n"
          "          RIDFLD(K);\n"
          "EXEC SQL SELECT C INTO :EXEC FROM T;\n"
          "EXEC SQL SELECT C INTO :(EXEC + 1) FROM T;\n");
    EXPECT_EQ(Numbers(), std::vector<int>{5807});
    const std::vector<CNode*> written = Written();
    ASSERT_EQ(written.size(), 7u);
    EXPECT_TRUE(written[1]->IsKindOf(CpliAssignment::ClassMark()));
    EXPECT_TRUE(written[2]->IsKindOf(CpliAssignment::ClassMark()));
    const std::vector<CpliExec*> execs = Execs();
    ASSERT_EQ(execs.size(), 4u);
    for (int i : {2, 3}) {
        auto* select = dynamic_cast<CSQLStatement*>(FirstEmbedded(execs[std::size_t(i)]));
        ASSERT_NE(select, nullptr);
        auto* host = static_cast<CSQLHostVariable*>(select->FirstSon()->Get());
        EXPECT_NE(host->Expr.Get(), nullptr) << i;
    }
    EXPECT_EQ(execs[0]->type, CpliExec::etUNKNOWN);
    EXPECT_TRUE(execs[0]->GetBody()->IsEmpty());
    // The model names no other language: its word stays in front of the body.
    EXPECT_EQ(std::string(execs[0]->BodyText.ToConstChar()), " DLI GU USING PCB(1)");
    EXPECT_EQ(execs[1]->type, CpliExec::etCICS);
    auto* command = dynamic_cast<CCICSCommand*>(FirstEmbedded(execs[1]));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(Text(command->Command), "READ");
    CCICSOption* ridfld = command->FindOption(String("RIDFLD"));
    ASSERT_NE(ridfld, nullptr);
    ASSERT_NE(ridfld->Argument.Get(), nullptr);
    EXPECT_EQ(ridfld->Argument.Get()->NodeStart().Line(), 6);
    EXPECT_EQ(ridfld->Argument.Get()->NodeStart().Column(), 18);
}

// SQL INCLUDE and ++INCLUDE bring their members in where they stand, nested
// members holding EXEC SQL included; a missing member gives 5631 (with its
// name) once and the parse goes on.
TEST_F(PliParseExec, IncludesBringTheirMembersIn) {
    Member("OUTER", "EXEC SQL DECLARE T TABLE (C CHAR(2));\n"
                    "EXEC SQL INCLUDE INNER;\n"
                    "DCL OUTER_V FIXED BIN(31);\n");
    Member("INNER", "DCL INNER_V FIXED BIN(31);\n"
                    "EXEC SQL WHENEVER SQLERROR GO TO L;\n");
    Member("lib", "DCL LIB_V FIXED BIN(31);\n");
    ParseInProc("DCL X FIXED BIN(31);\n"
                "EXEC SQL INCLUDE OUTER;\n"
          "++INCLUDE LIB\n"
          "EXEC SQL INCLUDE NOSUCH;\n"
          "L: X = 1;\n");
    EXPECT_EQ(messages, std::vector<std::string>{"5631 5:19"});
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(Text(ErrorTable->Messages()[0].text).find("NOSUCH") != std::string::npos, true);
    std::vector<std::string> verbs;
    for (CpliExec* exec : Execs())
        if (auto* statement = dynamic_cast<CSQLStatement*>(FirstEmbedded(exec))) verbs.push_back(Text(statement->Verb));
    EXPECT_EQ(verbs, (std::vector<std::string>{"INCLUDE", "DECLARE TABLE", "INCLUDE", "WHENEVER", "INCLUDE"}));
    const std::string tree = Xml(program_);
    for (const char* name : {"INNER_V", "OUTER_V", "LIB_V"}) EXPECT_NE(tree.find(name), std::string::npos) << name;
}

// A language whose configured module is not registered: 5821 on every
// statement, and the parse goes on.
TEST_F(PliParseExec, MissingModuleGives5821AndTheParseGoesOn) {
    ASSERT_TRUE(Legacy.LoadFromString(String(
        "<Legacy><VAZ><IBM_VISUAL_AGE_20><Embedments>"
        "<XQL Module='NOSUCHMODULE' Init='I' Entry='XQLParse'/>"
        "</Embedments></IBM_VISUAL_AGE_20></VAZ></Legacy>")));
    ParseInProc("DCL X FIXED BIN(31);\n"
          "EXEC XQL ONE;\n"
          "EXEC XQL TWO;\n"
          "X = 1;\n");
    EXPECT_EQ(messages, (std::vector<std::string>{"5821 3:10", "5821 4:10"}));
    EXPECT_EQ(Execs().size(), 2u);
    EXPECT_TRUE(Written().back()->IsKindOf(CpliAssignment::ClassMark()));
}

// A parse abandoned after any number of tokens, inside EXEC statements and
// include requests, leaves nothing behind: the next parse of the same
// source gives the same tree.
TEST_F(PliParseExec, AbandonedParsesLeaveNothingForTheNext) {
    Member("INC", "DCL V FIXED BIN(31);\nEXEC SQL DECLARE T TABLE (C CHAR(2));\n");
    Member("LIB", "DCL W FIXED BIN(31);\n");
    const std::string source = Wrapped("DCL (A, B) FIXED BIN(31);\n"
                               "EXEC SQL INCLUDE INC;\n"
                               "EXEC SQL SELECT C INTO :A\n"
                               "           FROM T WHERE C = :B;\n"
                               "++INCLUDE LIB\n"
                               "EXEC CICS RETURN TRANSID('T') COMMAREA(A);\n"
                               "A = B;\n");
    Parse(source);
    ASSERT_TRUE(messages.empty());
    const std::string reference = WithoutIds(Xml(program_));
    testing::internal::CaptureStdout();  // each run announces itself
    int total = 0;
    {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        ParseSetup setup(String("T.pli"));
        PliParser parser;
        setup.Start(parser);
        while (parser.Next().kind != ltEOF) ++total;
        parser.Stop();
    }
    EXPECT_GT(total, 30);
    for (int k = 0; k <= total; ++k) {
        SCOPED_TRACE(k);
        NodeArena arena;
        NodeArena::Scope scope(arena);
        ParseSetup setup(String("T.pli"));
        PliParser parser;
        setup.Start(parser);
        for (int i = 0; i < k; ++i) parser.Next();
    }
    testing::internal::GetCapturedStdout();
    Parse(source);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(WithoutIds(Xml(program_)), reference);
}

// The host nodes a module can ask for by name: a simple identifier at the
// given positions, and qualified names with or without positions.
TEST(PliParseHostNodes, NamesAreBuiltWithoutTheParser) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    NodeRef ref;
    HostStrings one{String("A")};
    GetPLIHostNode(&ref, &one, hntIdentifier, FileCoordinate(1, 2, 3), FileCoordinate(1, 2, 4), false);
    auto* identifier = dynamic_cast<CpliIdentifier*>(ref.Get());
    ASSERT_NE(identifier, nullptr);
    EXPECT_EQ(Text(identifier->Repr), "A");
    EXPECT_EQ(identifier->NodeEnd(), FileCoordinate(1, 2, 4));

    HostStrings qualified{String("A"), String("B")};
    GetPLIHostNode(&ref, &qualified, hntQualifiedName, FileCoordinate(), FileCoordinate(), false);
    auto* of = dynamic_cast<CpliRoughOf*>(ref.Get());
    ASSERT_NE(of, nullptr);
    EXPECT_EQ(Text(static_cast<CpliIdentifier*>(of->LeftPart.Get())->Repr), "A");
    EXPECT_EQ(Text(static_cast<CpliIdentifier*>(of->RightPart.Get())->Repr), "B");

    HostStrings placed{String("!Coordinates!"), String("1"), String("10"), String("5"),
                       String("1"),            String("10"), String("6"), String("X")};
    GetPLIHostNode(&ref, &placed, hntQualifiedName, FileCoordinate(), FileCoordinate(), false);
    auto* x = dynamic_cast<CpliIdentifier*>(ref.Get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Text(x->Repr), "X");
    EXPECT_EQ(x->NodeStart(), FileCoordinate(1, 10, 5));
    EXPECT_EQ(x->NodeEnd(), FileCoordinate(1, 10, 6));

    // A kind the bridge does not handle leaves the reference alone.
    GetPLIHostNode(&ref, &one, HostNodeType(7), FileCoordinate(), FileCoordinate(), false);
    EXPECT_EQ(ref.Get(), x);
}

// Every procedure that the shipped configuration names is registered in
// process (a typo there would turn a language's EXEC parsing into 5821).
TEST(PliParseHostNodes, ShippedEmbedmentsNameRegisteredProcedures) {
    Tag root;
    ASSERT_TRUE(root.Load(String(ZIVO_DATA_DIR "/legacy.xml")));
    for (const char* dialect : {"IBM_VISUAL_AGE_20", "IBM_VISUAL_AGE_32", "IBM_OS_DOS_60"}) {
        const Tag embedments = root["VAZ"][dialect]["Embedments"];
        EXPECT_FALSE(embedments["SQL"].IsEmpty()) << dialect;
        EXPECT_FALSE(embedments["CICS"].IsEmpty()) << dialect;
        for (const Tag& language : embedments.Children()) {
            const String module = language.Value(String("Module"));
            for (const char* key : {"Init", "Entry", "PostProcess"})
                EXPECT_NE(GetProc(module, language.Value(String(key))), nullptr)
                    << dialect << " " << Text(language.Name()) << " " << key;
        }
    }
}

namespace {
int ThrowingEntry(EmbeddedInput*, CSequence* result) {
    result->AddNext(new CSQLStatement());  // what the module made before it failed stays
    throw std::runtime_error("module failed");
}
}  // namespace

// A module that fails inside its Entry ends that statement only: what it had
// made is kept and the parse goes on.
TEST_F(PliParseExec, AFailingModuleEndsOnlyItsStatement) {
    RegisterProcAs("THROWER", "Parse", &ThrowingEntry);
    ASSERT_TRUE(Legacy.LoadFromString(String(
        "<Legacy><VAZ><IBM_VISUAL_AGE_20><Embedments>"
        "<BOOM Module='THROWER' Entry='Parse'/>"
        "</Embedments></IBM_VISUAL_AGE_20></VAZ></Legacy>")));
    ParseInProc("DCL X FIXED BIN(31);\n"
                "EXEC BOOM ONE;\n"
                "X = 1;\n");
    UnregisterProc("THROWER", "Parse");
    EXPECT_EQ(Numbers(), std::vector<int>{5807});
    ASSERT_EQ(Execs().size(), 1u);
    EXPECT_NE(dynamic_cast<CSQLStatement*>(FirstEmbedded(Execs()[0])), nullptr);
    EXPECT_TRUE(Written().back()->IsKindOf(CpliAssignment::ClassMark()));
}

// Each parse puts back the embedded modules' entries that a run replaced or
// removed, also when the parse before found them all in place.
TEST_F(PliParseExec, EachParseRestoresTheEmbeddedModulesEntries) {
    const ModuleProc real = GetProc("SQL", "SQLParse");
    ASSERT_NE(real, nullptr);
    const std::string body = "DCL X FIXED BIN(31);\nEXEC SQL DELETE FROM ORDERS;\nX = 1;\n";
    ParseInProc(body);
    ParseInProc(body);  // nothing changed in between
    ASSERT_TRUE(Numbers().empty());

    RegisterProcAs("SQL", "SQLParse", &ThrowingEntry);
    ParseInProc(body);
    EXPECT_TRUE(Numbers().empty());
    EXPECT_EQ(GetProc("SQL", "SQLParse"), real);

    UnregisterProc("SQL", "SQLParse");
    ParseInProc(body);
    EXPECT_TRUE(Numbers().empty());
    EXPECT_EQ(GetProc("SQL", "SQLParse"), real);
    ASSERT_EQ(Execs().size(), 1u);
    EXPECT_NE(dynamic_cast<CSQLStatement*>(FirstEmbedded(Execs()[0])), nullptr);
}

// The entity-relationship store is named after the outermost procedure
// around each EXEC statement (its main entry's name); host expressions that
// the module has lexed do not count as source lines read.
TEST_F(PliParseExec, NamesTheProgramAndCountsOnlySourceLines) {
    const std::string withHosts =
        "OUTER: PROC OPTIONS(MAIN);\n"
        "  DCL (A, B) FIXED BIN(31);\n"
        "  INNER: PROC;\n"
        "    EXEC SQL SELECT X INTO :A, :B, :(A + B) FROM T;\n"
        "  END INNER;\n"
        "END OUTER;\n";
    const std::string withoutHosts =
        "OUTER: PROC OPTIONS(MAIN);\n"
        "  DCL (A, B) FIXED BIN(31);\n"
        "  INNER: PROC;\n"
        "    EXEC SQL SELECT X FROM T WHERE Y = 1 AND Z = 2;\n"
        "  END INNER;\n"
        "END OUTER;\n";
    std::vector<int> lines;
    for (const std::string& source : {withHosts, withoutHosts}) {
        Erd->Name = String(u"STALE");
        cfg->SetProcessedLines(0);
        Parse(source);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(Text(Erd->Name), "OUTER");
        lines.push_back(cfg->GetProcessedLines());
    }
    EXPECT_EQ(lines[0], lines[1]);
}
