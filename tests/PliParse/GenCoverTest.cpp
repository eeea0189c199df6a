// A generated cover of the grammar for the plain writer: every attribute
// keyword of the attribute table in every position that takes it (DECLARE,
// parameter descriptor, RETURNS, GENERIC descriptor, structure member and
// LIKE target, OPTIONS of an entry, a procedure, an ENTRY statement and a
// package, ENVIRONMENT), the options of the statements, and every pair of
// operators for their grouping. The cases are made from the attribute table
// itself, each keyword alone and beside the data types of its domain, before
// and after them; a case the parser rejects (an error at its line) is no
// program and drops out, every other case must come back: the plain output
// parses with no message the source did not give, each statement's model
// (its dump without positions) equals the source's, and writing the output
// again gives it back.
#include "GenShapeSupport.h"
#include "ParseTestSupport.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Generation/GenExport.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

struct Case {
    std::string text;  // one line of statements
    std::string what;  // what it covers: an attribute's keyword, an operator pair
};

// The spelling of an attribute in its option list where the table keeps it
// apart from the keyword of the same spelling.
std::string Spelling(Attr a) {
    switch (a) {
        case aBYADDR_OPTION: return "BYADDR";
        case aBYVALUE_OPTION: return "BYVALUE";
        case aTASK_OPTION: return "TASK";
        case aGRAPHIC_ENV: return "GRAPHIC";
        case aSYSTEM_LINKAGE: return "SYSTEM";
        default: return AttrName(a).ToConstChar();
    }
}

// A keyword with the arguments it takes (names the programs' frame declares).
std::string Phrase(Attr a) {
    static const std::map<Attr, std::string> kArguments = {
        {aAREA, "AREA (100)"},
        {aBASED, "BASED (PT)"},
        {aDATE, "DATE ('YYMMDD')"},
        {aDEFINED, "DEFINED (BUF)"},
        {aDIMENSION, "DIMENSION (3)"},
        {aENTRY, "ENTRY (FIXED BINARY)"},
        {aENVIRONMENT, "ENVIRONMENT (CONSECUTIVE)"},
        {aGENERIC, "GENERIC (GE WHEN (FIXED))"},
        {aHANDLE, "HANDLE (ST)"},
        {aIN, "IN (AR)"},
        {aIMPORTED, "EXTERNAL RESERVED (IMPORTED)"},
        {aINITIAL, "INITIAL (1)"},
        {aINITIAL_TO, "CHARACTER (4) VARYING INITIAL TO (VARYING) ('A')"},
        {aKEYLENGTH, "KEYLENGTH (8)"},
        {aKEYLOC, "KEYLOC (1)"},
        {aLIKE, "LIKE SL"},
        {aLINESIZE, "LINESIZE (80)"},
        {aLINKAGE, "LINKAGE (SYSTEM)"},
        {aNOMAP, "NOMAP (ARG1)"},
        {aNOMAPIN, "NOMAPIN (ARG1, ARG2)"},
        {aOFFSET, "OFFSET (AR)"},
        {aOPTIONS, "OPTIONS (ASSEMBLER)"},
        {aORDINAL, "ORDINAL (COLOR)"},
        {aORGANIZATION, "ORGANIZATION (CONSECUTIVE)"},
        {aPAGESIZE, "PAGESIZE (60)"},
        {aPICTURE, "PICTURE '999V99'"},
        {aPOSITION, "DEFINED (BUF) POSITION (2)"},
        {aPRECISION, "PRECISION (5)"},
        {aRECSIZE, "RECSIZE (80)"},
        {aREGIONAL, "REGIONAL (1)"},
        {aRETURNS, "RETURNS (FIXED BINARY (31))"},
        {aTITLE, "TITLE ('X')"},
        {aTYPE, "TYPE (ST)"},
        {aVALUE, "VALUE (5)"},
        {aWHEN, "WHEN (FIXED)"},
    };
    const auto found = kArguments.find(a);
    return found != kArguments.end() ? found->second : Spelling(a);
}

// The data types a keyword of the domain stands beside.
std::vector<std::string> Companions(Attr a) {
    if (AttrKind(a) == kDATA && AttrParent(a) == aNONE) {
        switch (AttrDom(a)) {
            case dARITHMETIC: return {"FIXED BINARY (8)", "FLOAT DECIMAL (6)", "FIXED DECIMAL (5,2)", "COMPLEX FLOAT"};
            case dSTRING: return {"CHARACTER (4)", "BIT (3)", "GRAPHIC (2)", "WCHAR (3)", "VARYING"};
            case dENTRY: return {"ENTRY", "ENTRY (CHARACTER (2))", "RETURNS (POINTER)"};
            case dFILE: return {"FILE", "FILE RECORD", "FILE STREAM"};
            case dPOINTER: return {"POINTER"};
            case dAREA: return {"NONNATIVE"};
            default: return {};
        }
    }
    return {"FIXED BINARY (31)", "CHARACTER (8)", "POINTER", "ENTRY", "FILE", "FLOAT", "BIT (4) ALIGNED"};
}

// Whether a companion holds `a` or an attribute that conflicts with it (a
// declaration that says two things, which the parser only warns about).
bool Conflicts(Attr a, const std::string& companion) {
    std::istringstream words(companion);
    for (std::string word; words >> word;) {
        const Attr b = LookupAttributeKeyword(String(word));
        if (b == aNONE || b == kAttrCount) continue;
        if (b == a || ConfBits(a).Is(b) || ConfBits(b).Is(a)) return true;
    }
    return false;
}

// Every keyword of the table with a spelling, alone and beside each companion
// it does not conflict with, on either side.
std::vector<std::pair<Attr, std::string>> AttributeTexts() {
    std::vector<std::pair<Attr, std::string>> texts;
    for (int k = 0; k < kAttrCount; ++k) {
        const Attr a = Attr(k);
        // The options of OPTIONS, LINKAGE and ENVIRONMENT stand in their lists.
        if (Spelling(a).empty() || (AttrParent(a) != aNONE && AttrParent(a) != aRESERVED)) continue;
        const std::string phrase = Phrase(a);
        texts.push_back({a, phrase});
        for (const std::string& companion : Companions(a)) {
            if (Conflicts(a, companion)) continue;
            texts.push_back({a, phrase + " " + companion});
            texts.push_back({a, companion + " " + phrase});
        }
    }
    return texts;
}

// The items of an OPTIONS list: its own words, the linkage values inside
// LINKAGE( ) and the words that stand there too.
std::vector<std::pair<Attr, std::string>> OptionsTexts() {
    std::vector<std::pair<Attr, std::string>> texts;
    for (int k = 0; k < kAttrCount; ++k) {
        const Attr a = Attr(k);
        if (AttrParent(a) == aOPTIONS) texts.push_back({a, Phrase(a)});
        if (AttrParent(a) == aLINKAGE) texts.push_back({a, "LINKAGE (" + Spelling(a) + ")"});
    }
    for (Attr a : {aORDER, aREORDER, aREDUCIBLE, aIRREDUCIBLE}) texts.push_back({a, Phrase(a)});
    const std::size_t single = texts.size();
    // Two items, with and without a comma, the second a linkage.
    for (std::size_t k = 0; k < single; ++k) {
        texts.push_back({texts[k].first, texts[k].second + ", LINKAGE (OPTLINK)"});
        texts.push_back({texts[k].first, "LINKAGE (SYSTEM) " + texts[k].second});
    }
    return texts;
}

std::vector<std::pair<Attr, std::string>> EnvironmentTexts() {
    std::vector<std::pair<Attr, std::string>> texts;
    for (int k = 0; k < kAttrCount; ++k)
        if (AttrParent(Attr(k)) == aENVIRONMENT) texts.push_back({Attr(k), Phrase(Attr(k))});
    return texts;
}

// Whether a descriptor (of a parameter, of RETURNS, of a GENERIC
// alternative) takes the keyword: it describes a value, so no storage class,
// scope, initial value, allocation or other declaration-only attribute.
bool TakenByDescriptors(Attr a) {
    switch (AttrKind(a)) {
        case kSTORAGE:
        case kSCOPE:
        case kINITIAL:
        case kALLOCATION:
        case kSYSTEM:
        case kVARIABLE:
        case kNORMALITY: return false;
        case kOTHER: return a == aDATE || a == aTYPE;
        default: return AttrDom(a) != dGENERIC && AttrDom(a) != dWHEN;
    }
}

bool TakenEverywhere(Attr) { return true; }

// A position: a statement line with "@" for the attributes and "#" for a
// number that keeps its names apart, and which keywords it takes.
struct Position {
    const char* name;
    const char* line;
    bool (*takes)(Attr);
};

constexpr Position kDataPositions[] = {
    {"DECLARE", "DCL V# @;", TakenEverywhere},
    {"parameter descriptor", "DCL E# ENTRY (@);", TakenByDescriptors},
    {"second parameter descriptor", "DCL E# ENTRY (FIXED BINARY, @) RETURNS (CHARACTER (1));", TakenByDescriptors},
    {"RETURNS", "DCL R# ENTRY RETURNS (@);", TakenByDescriptors},
    {"GENERIC descriptor", "DCL G# GENERIC (GE WHEN (@), GF WHEN (*));", TakenByDescriptors},
    {"structure member and LIKE target", "DCL 1 S#, 2 M @; DCL 1 L# LIKE S#;", TakenEverywhere},
    {"PROCEDURE RETURNS", "Q#: PROC RETURNS (@); END Q#;", TakenByDescriptors},
    {"parameter", "Q#: PROC (X); DCL X @; END Q#;", TakenEverywhere},
};

constexpr Position kOptionsPositions[] = {
    {"ENTRY OPTIONS", "DCL E# ENTRY OPTIONS (@);", TakenEverywhere},
    {"ENTRY RETURNS OPTIONS", "DCL E# ENTRY (FIXED BINARY) RETURNS (POINTER) OPTIONS (@);", TakenEverywhere},
    {"PROCEDURE OPTIONS", "Q#: PROC OPTIONS (@); END Q#;", TakenEverywhere},
    {"PROCEDURE RETURNS OPTIONS",
     "Q#: PROC (X) RETURNS (FIXED BINARY) OPTIONS (@); DCL X POINTER; RETURN (1); END Q#;", TakenEverywhere},
    {"ENTRY statement OPTIONS", "Q#: PROC; N#: ENTRY OPTIONS (@); END Q#;", TakenEverywhere},
};

constexpr Position kEnvironmentPositions[] = {
    {"ENVIRONMENT", "DCL F# FILE ENVIRONMENT (@);", TakenEverywhere},
    {"ENVIRONMENT of a RECORD file", "DCL F# FILE RECORD KEYED ENVIRONMENT (@);", TakenEverywhere},
};

std::string Replaced(std::string text, char mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, 1, by);
    return text;
}

std::vector<Case> CasesAt(const Position& position, const std::vector<std::pair<Attr, std::string>>& texts) {
    std::vector<Case> cases;
    int number = 0;
    for (const auto& [attr, text] : texts)
        if (position.takes(attr))
            cases.push_back({Replaced(Replaced(position.line, '@', text), '#', std::to_string(++number)),
                             Spelling(attr)});
    return cases;
}

// The operators, by the spelling the parser reads, and the prefix operators.
constexpr const char* kInfix[] = {"**", "*", "/", "+", "-", "||", "<", "^<", "<=", "=", "^=", ">=", ">", "^>", "&", "|"};
constexpr const char* kPrefix[] = {"-", "+", "^"};

// Every pair of operators in both groupings, written without brackets and
// with them, and each prefix operator before and after each infix one.
std::vector<Case> OperatorCases() {
    std::vector<Case> cases;
    for (const char* first : kInfix) {
        for (const char* second : kInfix) {
            const std::string pair = std::string(first) + " " + second;
            for (const char* form : {"X = A %1 B %2 C;", "X = (A %1 B) %2 C;", "X = A %1 (B %2 C);"})
                cases.push_back({Replaced(Replaced(form, '1', first), '2', second), pair});
        }
        for (const char* prefix : kPrefix) {
            const std::string pair = std::string(prefix) + " prefix " + first;
            for (const char* form : {"X = %2A %1 B;", "X = A %1 %2B;", "X = %2(A %1 B);", "X = %2%2A %1 B;"})
                cases.push_back({Replaced(Replaced(form, '1', first), '2', prefix), pair});
        }
    }
    for (Case& c : cases) c.text = Replaced(c.text, '%', "");
    return cases;
}

// The options of the statements, each alone and together.
std::vector<Case> StatementOptionCases() {
    return {
        {"CALL W TASK;", "CALL TASK"},
        {"CALL W TASK (T);", "CALL TASK (T)"},
        {"CALL W EVENT (EV);", "CALL EVENT"},
        {"CALL W PRIORITY (2);", "CALL PRIORITY"},
        {"CALL W (1) TASK (T) EVENT (EV) PRIORITY (-1);", "CALL TASK EVENT PRIORITY"},
        {"CALL W PRIORITY (1) EVENT (EV) TASK;", "CALL PRIORITY EVENT TASK"},
        {"CALL W TASK EVENT (EV);", "CALL TASK EVENT"},
        {"WAIT (EV);", "WAIT"},
        {"WAIT (EV, EV) (1);", "WAIT count"},
        {"DELAY (10);", "DELAY"},
        {"OPEN FILE (FS) STREAM OUTPUT PRINT LINESIZE (80) PAGESIZE (50) TITLE ('A');", "OPEN STREAM"},
        {"OPEN FILE (FR) RECORD INPUT SEQUENTIAL BUFFERED KEYED;", "OPEN RECORD"},
        {"OPEN FILE (FR) RECORD UPDATE DIRECT UNBUFFERED EXCLUSIVE;", "OPEN DIRECT"},
        {"CLOSE FILE (FS);", "CLOSE"},
        {"READ FILE (FR) INTO (BUF) KEY (K);", "READ KEY"},
        {"READ FILE (FR) SET (PT) KEYTO (K);", "READ SET KEYTO"},
        {"READ FILE (FR) IGNORE (2);", "READ IGNORE"},
        {"WRITE FILE (FR) FROM (BUF) KEYFROM (K);", "WRITE KEYFROM"},
        {"REWRITE FILE (FR) FROM (BUF) KEY (K);", "REWRITE"},
        {"DELETE FILE (FR) KEY (K);", "DELETE"},
        {"LOCATE BUF FILE (FR) SET (PT);", "LOCATE"},
        {"UNLOCK FILE (FR) KEY (K);", "UNLOCK"},
        {"PUT FILE (FS) SKIP (2) LIST (K, BUF);", "PUT SKIP LIST"},
        {"PUT PAGE LINE (3) EDIT (BUF) (A (5));", "PUT PAGE LINE EDIT"},
        {"PUT STRING (BUF) DATA (K);", "PUT STRING DATA"},
        {"GET FILE (FS) COPY (FP) LIST (K);", "GET COPY"},
        {"GET EDIT (K, BUF) (F (3), X (2), A (4));", "GET EDIT"},
        {"GET STRING (BUF) EDIT (K) (COLUMN (2), F (5,2));", "GET STRING EDIT"},
        {"ALLOCATE BUF2 SET (PT);", "ALLOCATE SET"},
        {"ALLOCATE BUF2 IN (AR) SET (PT);", "ALLOCATE IN SET"},
        {"FREE PT -> BUF2;", "FREE"},
        {"FREE BUF2 IN (AR);", "FREE IN"},
        {"SIGNAL CONDITION (CN);", "SIGNAL CONDITION"},
        {"ON CONDITION (CN) SNAP BEGIN; END;", "ON SNAP"},
        {"ON ERROR SYSTEM;", "ON SYSTEM"},
        {"REVERT CONDITION (CN);", "REVERT"},
        {"FETCH W SET (PT) TITLE ('W');", "FETCH SET TITLE"},
        {"RELEASE W;", "RELEASE"},
        {"STOP;", "STOP"},
        {"RETURN;", "RETURN"},
        {"DISPLAY (BUF) REPLY (BUF);", "DISPLAY REPLY"},
        {"DISPLAY (BUF) EVENT (EV);", "DISPLAY EVENT"},
    };
}

class GenCoverTest : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        PLICfg->SetGenHeader(false);
        PLICfg->SetskipRoda(false);  // names bound and types set, as every writer sees them
        PLICfg->SetRightinmargin(250);  // a case stands on one line however long
    }

    // The cases of `cases` that parse clean inside `head` ... `tail` come
    // back through the plain writer. The keywords (`what`) of the cases
    // that did are added to `covered`.
    void CheckCases(const char* position, const std::string& head, std::vector<Case> cases,
                    const std::string& tail, std::set<std::string>& covered) {
        SCOPED_TRACE(position);
        // Drop the cases that hold an error until the program is clean.
        for (int round = 0;; ++round) {
            ASSERT_LT(round, 8) << "the cases do not settle into a clean program";
            const std::vector<int> faulty = FaultyCases(head, cases, tail);
            if (faulty.empty()) break;
            ASSERT_NE(faulty.front(), -1) << "an error outside the cases: " << ErrorsText();
            for (auto it = faulty.rbegin(); it != faulty.rend(); ++it) cases.erase(cases.begin() + *it);
        }
        ASSERT_FALSE(cases.empty()) << "no case of this position parses";
        const std::vector<std::string> sourceMessages = MessageTexts();
        const std::vector<Statement> source = Statements("cover.pli");

        GenTreeText(program_, u"cover-1.pli");
        const std::string first = ReadProjectFile("cover-1.pli");
        ASSERT_NE(ParseFile("cover-1.pli"), nullptr) << first;
        for (const std::string& message : NewMessages(sourceMessages, MessageTexts()))
            ADD_FAILURE() << "new message " << message << " at " << WhereSaid(message, first);
        const std::vector<Statement> output = Statements("cover-1.pli");
        EXPECT_EQ(output.size(), source.size()) << first;
        for (std::size_t k = 0; k < std::min(output.size(), source.size()); ++k) {
            if (output[k].shape == source[k].shape) continue;
            ADD_FAILURE() << "comes back with another model:\n" << source[k].text << "\n" << output[k].text << "\n"
                          << FirstLineApart(source[k].shape, output[k].shape);
        }
        GenTreeText(program_, u"cover-2.pli");
        EXPECT_EQ(ReadProjectFile("cover-2.pli"), first) << "no fixpoint";
        for (const Case& c : cases) covered.insert(c.what);
    }

private:
    // Writes the program and parses it: the indexes of the cases with an
    // error at their line, in order; -1 first for an error elsewhere.
    std::vector<int> FaultyCases(const std::string& head, const std::vector<Case>& cases, const std::string& tail) {
        std::ofstream out(project_ / "cover.pli", std::ios::binary);
        const int headLines = Lines(head);
        out << head;
        for (const Case& c : cases) out << ' ' << c.text << '\n';
        out << tail;
        out.close();
        ParseFile("cover.pli");
        std::set<int> faulty;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            if (m.severity < sevError) continue;
            const int index = int(m.where.Line()) - headLines;
            faulty.insert(index >= 0 && index < int(cases.size()) ? index : -1);
        }
        if (!program_) faulty.insert(-1);
        return {faulty.begin(), faulty.end()};
    }

    static int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

    std::string ErrorsText() const {
        std::string text;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.severity >= sevError)
                text += std::to_string(m.number) + " at line " + std::to_string(m.where.Line() + 1) + ": " +
                        m.text.ToConstChar() + "\n";
        return text;
    }

    // "number severity text", sorted: positions differ between the source
    // and its output.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const ReportedMessage& m : ErrorTable->Messages())
            texts.push_back(std::to_string(m.number) + " " + std::to_string(m.severity) + " " + m.text.ToConstChar());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // The first line of `text` where the message `said` ("number severity
    // text") stands.
    static std::string WhereSaid(const std::string& said, const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            const std::string key =
                std::to_string(m.number) + " " + std::to_string(m.severity) + " " + m.text.ToConstChar();
            if (key == said && std::size_t(m.where.Line()) < lines.size()) return lines[m.where.Line()];
        }
        return "?";
    }

    static std::vector<std::string> NewMessages(const std::vector<std::string>& before,
                                                const std::vector<std::string>& after) {
        std::vector<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
    }

    struct Statement {
        std::string shape;
        std::string text;  // the lines of `file` it stands on
    };

    // The statements of the program's procedure (each with the statements
    // of its groups and nested procedures) in `file`.
    std::vector<Statement> Statements(const std::string& file) const {
        std::vector<std::string> lines;
        std::istringstream text(ReadProjectFile(file));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        std::vector<Statement> statements;
        for (CNode* statement : Written()) {
            std::string where;
            for (std::size_t line = std::size_t(statement->NodeStart().Line());
                 line <= std::size_t(statement->NodeEnd().Line()); ++line)
                if (line < lines.size()) where += lines[line] + "\n";
            statements.push_back({Shape(statement), where});
        }
        return statements;
    }

    static std::string FirstLineApart(const std::string& a, const std::string& b) {
        std::istringstream left(a), right(b);
        std::string l, r;
        while (true) {
            const bool hasL = bool(std::getline(left, l)), hasR = bool(std::getline(right, r));
            if (!hasL && !hasR) return "";
            if (!hasL || !hasR || l != r) return "source: " + (hasL ? l : "<end>") + "\noutput: " + (hasR ? r : "<end>");
        }
    }

    std::string ReadProjectFile(const std::string& name) const {
        std::ifstream in(project_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The names the attribute cases refer to.
const char* const kDeclarationFrame =
    " CV: PROC;\n"
    " DCL PT POINTER, AR AREA (1000), BUF CHARACTER (20), GE ENTRY (FIXED), GF ENTRY (POINTER);\n"
    " DEFINE ORDINAL COLOR (RED, GREEN);\n"
    " DEFINE STRUCTURE 1 ST, 2 STF FIXED BINARY (31);\n"
    " DCL 1 SL, 2 SLF FIXED BINARY (31), 2 SLC CHARACTER (2);\n"
    " DCL BUF2 CHARACTER (8) BASED (PT);\n";

TEST_F(GenCoverTest, EveryAttributeInEveryPositionComesBack) {
    std::set<std::string> covered;
    const std::vector<std::pair<Attr, std::string>> attributes = AttributeTexts();
    for (const Position& position : kDataPositions)
        CheckCases(position.name, kDeclarationFrame, CasesAt(position, attributes), " END CV;\n", covered);
    for (const Position& position : kOptionsPositions)
        CheckCases(position.name, kDeclarationFrame, CasesAt(position, OptionsTexts()), " END CV;\n", covered);
    for (const Position& position : kEnvironmentPositions)
        CheckCases(position.name, kDeclarationFrame, CasesAt(position, EnvironmentTexts()), " END CV;\n", covered);
    // The attributes of ALLOCATE.
    CheckCases("ALLOCATE", kDeclarationFrame,
               {{"ALLOCATE BUF2 SET (PT);", "SET"}, {"ALLOCATE BUF2 IN (AR) SET (PT);", "IN"}}, " END CV;\n", covered);
    // A package's own words and options, one package each.
    const std::string body = " F: PROC; END F; END PK;";
    CheckCases("PACKAGE EXPORTS", "", {{"PK: PACKAGE EXPORTS (F);" + body, "EXPORTS"}}, "", covered);
    CheckCases("PACKAGE RESERVES", "",
               {{"PK: PACKAGE RESERVES (V); DCL V FIXED BINARY (31) EXTERNAL RESERVED;" + body, "RESERVES"}}, "",
               covered);
    for (const auto& [attr, text] : OptionsTexts())
        CheckCases("PACKAGE OPTIONS", "", {{"PK: PACKAGE OPTIONS (" + text + ");" + body, Spelling(attr)}}, "",
                   covered);

    // Every keyword of the table stands somewhere, or else no attribute
    // list takes it: the parser says so (5689), it is never dropped silently.
    for (int k = 0; k < kAttrCount; ++k) {
        const std::string spelling = Spelling(Attr(k));
        if (spelling.empty() || covered.count(spelling)) continue;
        std::ofstream(project_ / "alone.pli") << " CV: PROC;\n DCL V POINTER " << spelling << ";\n END CV;\n";
        ParseFile("alone.pli");
        EXPECT_EQ(CountOf(5689), 1) << spelling << ": no position took it, and the parser did not refuse it";
    }
}

TEST_F(GenCoverTest, EveryOperatorPairComesBackGroupedAsWritten) {
    std::set<std::string> covered;
    const std::string frame = " CV: PROC;\n DCL (A, B, C, X) FIXED BINARY (31);\n";
    const std::string bits = " CV: PROC;\n DCL (A, B, C, X) BIT (8);\n";
    CheckCases("arithmetic operands", frame, OperatorCases(), " END CV;\n", covered);
    CheckCases("bit operands", bits, OperatorCases(), " END CV;\n", covered);
    for (const Case& c : OperatorCases()) EXPECT_TRUE(covered.count(c.what)) << c.what << " never parses clean";
}

// An operation a rule builds has no source parentheses: the writer brackets
// an operand where the grouping would read it otherwise. Each statement's
// operands lose their parentheses' marks, as such a tree has none; written
// plainly and read again, it groups as it did.
TEST_F(GenCoverTest, OperandsWithoutSourceParenthesesAreBracketedByTheirGrouping) {
    std::ofstream out(project_ / "T.pli", std::ios::binary);
    out << " CV: PROC;\n DCL (A, B, C, X) FIXED BINARY (31);\n";
    for (const Case& c : OperatorCases()) out << ' ' << c.text << '\n';
    out << " END CV;\n";
    out.close();
    ASSERT_NE(ParseFile("T.pli"), nullptr);
    std::vector<int> said = Numbers();
    std::sort(said.begin(), said.end());
    std::vector<std::string> grouped;
    for (CNode* statement : Written()) {
        grouped.push_back(Shape(statement));
        std::vector<CNode*> pending{statement};
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (auto* expression = NodeIf<CpliExpr>(node)) {
                expression->SetLp(KeyLex());
                expression->SetRp(KeyLex());
            }
            for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
                if (slot->Get()) pending.push_back(slot->Get());
        }
    }
    GenTreeText(program_, u"bare.pli");
    std::ifstream in(project_ / "bare.pli", std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    ASSERT_NE(ParseFile("bare.pli"), nullptr);
    std::vector<int> saidAgain = Numbers();
    std::sort(saidAgain.begin(), saidAgain.end());
    EXPECT_EQ(saidAgain, said) << written.str();
    std::vector<std::string> again;
    for (CNode* statement : Written()) again.push_back(Shape(statement));
    ASSERT_EQ(again.size(), grouped.size()) << written.str();
    for (std::size_t k = 0; k < grouped.size(); ++k)
        EXPECT_EQ(again[k], grouped[k]) << OperatorCases()[k].text << "\n" << written.str();
}

TEST_F(GenCoverTest, EveryStatementOptionComesBack) {
    std::set<std::string> covered;
    const std::string frame =
        " CV: PROC;\n"
        " DCL W ENTRY, (T TASK, EV EVENT, CN CONDITION), K FIXED BINARY (31), BUF CHARACTER (20);\n"
        " DCL (FS STREAM, FR RECORD KEYED, FP PRINT) FILE, PT POINTER, AR AREA (1000);\n"
        " DCL BUF2 CHARACTER (8) BASED (PT);\n";
    const std::vector<Case> cases = StatementOptionCases();
    CheckCases("statements", frame, cases, " END CV;\n", covered);
    for (const Case& c : cases) EXPECT_TRUE(covered.count(c.what)) << c.what << " never parses clean";
}

}  // namespace
