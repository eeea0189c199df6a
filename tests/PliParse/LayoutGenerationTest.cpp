// Layout-keeping regeneration on real parses: with nothing marked the source
// comes back as it stood; a touched statement is rewritten in place and
// every other line stays; the multi-file writer gives each include file back
// as it was. Also the change-marking rules on parsed statements.
//
// The writer's envelope: lines are compared with their trailing blanks
// trimmed, line ends are LF, the header comment is off (GenHeader=no).
// Inside it, a statement differs from its source only where its generator
// writes other text than the source has (tokens added, dropped or in another
// order); those lines are listed per source with the reason. A touched
// statement must parse back into the tree of the untouched output, unless its
// generator writes another form once touched (listed likewise).
#include "GenEquivalenceSupport.h"
#include "GenShapeSupport.h"

#include "VAZ/Generation/GenConfigured.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Generation/OutText.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <unordered_set>

namespace {

const std::filesystem::path kSamples = std::filesystem::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
const std::filesystem::path kStatements = std::filesystem::path(ZIVO_FIXTURES_DIR) / "host" / "parse";

std::vector<std::string> TrimmedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// Each line padded to the right margin (72), its sequence area numbered
// 00001010, 00001020, ...
template <typename Lines>
std::string SequenceNumbered(const Lines& lines) {
    std::string text;
    int number = 0;
    for (const std::string_view line : lines) {
        std::string padded(line);
        padded.resize(72, ' ');
        text += padded + "0000" + std::to_string(1000 + 10 * ++number) + "\n";
    }
    return text;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The differences between two texts that are not explained: the lines of
// each hunk of a longest-common-subsequence alignment must all be allowed
// source lines (1-based), and a hunk must replace at least one source line.
std::vector<std::string> UnexplainedHunks(const std::vector<std::string>& source,
                                          const std::vector<std::string>& written, const std::set<int>& allowed) {
    const std::size_t n = source.size(), m = written.size();
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = source[i] == written[j] ? common[i + 1][j + 1] + 1
                                                   : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::string> faults;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && source[i] == written[j]) {
            ++i, ++j;
            continue;
        }
        // One hunk: advance until the alignment meets again.
        std::vector<int> lines;
        std::string added;
        while ((i < n || j < m) && !(i < n && j < m && source[i] == written[j] &&
                                     common[i][j] == common[i + 1][j + 1] + 1)) {
            if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j]))
                added += "\n  + " + written[j++];
            else
                lines.push_back(int(++i));
        }
        // A hunk that only adds lines is explained by an allowed neighbour.
        bool explained = !lines.empty() || allowed.count(int(i)) || allowed.count(int(i) + 1);
        for (int line : lines) explained = explained && allowed.count(line);
        if (!explained) {
            std::string hunk = "hunk at source lines";
            for (int line : lines) hunk += " " + std::to_string(line) + ": " + source[std::size_t(line - 1)];
            faults.push_back(hunk + added);
        }
    }
    return faults;
}

// Every statement of the program, in walk order (sons may be shared).
std::vector<CNode*> AllStatements(CNode* root) {
    std::vector<CNode*> statements;
    std::unordered_set<const CNode*> seen{root};
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (node->IsKindOf(CpliStatement::ClassMark()) && !IsUndefinedPosition(node->NodeStart()))
            statements.push_back(node);
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get(); son && seen.insert(son).second) pending.push_back(son);
    }
    return statements;
}

// The first source line of a statement: its labels and condition prefixes
// stand in front of its own start.
int FirstLine(CNode* statement) {
    int first = statement->NodeStart().Line();
    for (CSeqIterator it(NodeAs<CpliStatement>(statement)->GetLabelMarks()); it; ++it)
        if (!IsUndefinedPosition((*it)->NodeStart())) first = std::min(first, (*it)->NodeStart().Line());
    return first;
}

// The declaration the references named NAME are bound to.
CpliDeclare* DeclarationOf(CNode* root, const char16_t* name) {
    CpliDeclare* found = nullptr;
    std::function<void(CNode*)> walk = [&](CNode* node) {
        if (auto* var = NodeIf<CpliVar>(node); var && var->GetDeclare() && var->GetDeclare()->Repr == String(name))
            found = var->GetDeclare();
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (slot->Get()) walk(slot->Get());
    };
    walk(root);
    return found;
}

struct Source {
    const char* name;
    std::filesystem::path folder;
    std::set<int> differing;  // untouched lines that still differ: block headers a generator writes
    const char* why;
    // Lines whose generator, once their statement (or an enclosing one) is
    // touched, writes other text than the source has.
    std::set<int> rewritten;
    // Statements ("line class") whose generator, once they are touched,
    // writes text that parses into another tree.
    std::set<std::string> touchedTreeDiffers;
    const char* touchedWhy;
};

const Source kSources[] = {
    {"ORDERS.pli", kSamples, {}, "",
     {16},  // DEFINED writes brackets
     {"4 CpliDeclareStatement"},
     "ENVIRONMENT not written"},
    {"ROUTES.pli", kSamples, {}, "", {}, {}, ""},
    {"STATEMENTS.pli", kStatements, {}, "",
     // ordinal VALUE, CALL options, OPEN and CLOSE lists split, PUT options
     // after the data list, format repetition
     {4, 44, 67, 68, 71, 72, 83, 84, 85, 88, 89},
     {"17 CpliDeclareStatement", "18 CpliDeclareStatement", "44 CpliDo"},
     "EVENT and TASK declarations written in another form; a DO list item repeats its control variable"},
};

class LayoutGenerationTest : public GenEquivalenceTest {
protected:
    void SetUp() override {
        GenEquivalenceTest::SetUp();
        PLICfg->SetGenHeader(false);
        PLICfg->SetIncludeDirectories(u"include,VAZ");
        PLICfg->SetskipRoda(false);  // names bound to their declarations
    }
    CpliProgram* ParseProgram(const std::string& text) {
        std::ofstream(project_ / "T.pli") << text;
        return ParseFile("T.pli");
    }

    void Copy(const std::filesystem::path& from, const std::string& to) {
        std::filesystem::create_directories((project_ / to).parent_path());
        std::filesystem::copy_file(from, project_ / to, std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<std::string> Lines(const std::string& name) { return TrimmedLines(ReadFile(project_ / name)); }

    // Regenerates the parsed program keeping the layout into OUT.pli.
    std::vector<std::string> KeepLayout() {
        GenTreeTextWithSourceBC(program_, u"OUT.pli", false);
        return Lines("OUT.pli");
    }
};

TEST_F(LayoutGenerationTest, NothingMarkedGivesTheSourceBack) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        Copy(source.folder / source.name, source.name);
        ASSERT_NE(ParseFile(source.name), nullptr);
        const std::vector<std::string> faults = UnexplainedHunks(Lines(source.name), KeepLayout(), source.differing);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

// Sequence areas, tabs, blank lines and comments of every kind of place.
TEST_F(LayoutGenerationTest, MarginAreasTabsAndCommentsAreCopied) {
    const char* const lines[] = {
        " /* first */",
        " /* second",
        "    still the second */",
        " P: PROCEDURE OPTIONS(MAIN);",
        "\tDECLARE (A, B) FIXED BINARY(31);  /* after */",
        "    A = 1;",
        "",
        "",
        "    B = A +",
        "        2;",
        " END P;",
    };
    const std::string text = SequenceNumbered(lines) + " /* trailing */\n";
    std::ofstream(project_ / "M.pli") << text;
    ASSERT_NE(ParseFile("M.pli"), nullptr);
    EXPECT_EQ(KeepLayout(), TrimmedLines(text));
    ExpectEquivalent("layout margin areas", "M.pli");
}

// A statement its generator writes longer than the source keeps the
// sequence number of its line at the number's column.
TEST_F(LayoutGenerationTest, ARewrittenLineKeepsItsMarginArea) {
    std::string text;
    int number = 0;
    for (const char* line : {" P: PROCEDURE;", "    PUT SKIP LIST(1);", " END P;"}) {
        std::string padded = line;
        padded.resize(72, ' ');
        text += padded + "SEQ" + std::to_string(number++) + "\n";
    }
    std::ofstream(project_ / "S.pli") << text;
    ASSERT_NE(ParseFile("S.pli"), nullptr);
    {
        Invalidator marks(program_);
        marks.Invalidate(NodeAs<CpliNode>(Written().front()), Invalidator::Touch);  // the PUT
    }
    const std::vector<std::string> written = KeepLayout();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1].substr(72), "SEQ1");
    EXPECT_EQ(written[2], TrimmedLines(text)[2]);
}

// What name resolution and typing replace inside a statement is no touch:
// with nothing marked each program comes back as it stood, sequence areas
// included.
TEST_F(LayoutGenerationTest, AnalysisReplacementsLeaveTheSourceAsItStood) {
    const char* const programs[] = {
        // the standard files of PUT and GET; options in the source's order
        " P: PROCEDURE;\n    DECLARE X FIXED BINARY(31);\n    GET LIST(X);\n"
        "    PUT SKIP LIST(X);\n    PUT SKIP(2) EDIT(X) (F(5));\n END P;\n",
        // one CLOSE and one OPEN naming several files; a call without arguments
        " P: PROCEDURE;\n    DECLARE (A, B) FILE;\n    OPEN FILE(A), FILE(B);\n"
        "    CLOSE FILE(A), FILE(B);\n    CALL Q;\n Q: PROCEDURE;\n END Q;\n END P;\n",
        // DEFINED without brackets; a factored declaration with a comment
        " P: PROCEDURE;\n    DECLARE 1 S, 2 F CHARACTER(4);\n    DECLARE D CHARACTER(4) DEFINED S.F;\n"
        "    DECLARE (I, /* index */ J) FIXED BINARY;\n END P;\n",
        // elements of a label array, signed subscripts included
        " P: PROCEDURE;\n    DECLARE I FIXED BINARY(31);\n    GO TO L(I);\n L(1): I = 1;\n"
        " L(-1): I = 2;\n L( +2 ): GO TO L(1);\n END P;\n",
        // entry descriptors left incomplete: the "*" of an empty position,
        // FIXED without precision and no RETURNS (its defaults are implied)
        " P: PROCEDURE;\n    DECLARE SHOW ENTRY(CHARACTER(*) VARYING,);\n    DECLARE LOG_IT ENTRY(FIXED);\n"
        "    DECLARE BOTH ENTRY(,) RETURNS(FIXED);\n END P;\n",
    };
    int row = 0;
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const std::string text = SequenceNumbered(TrimmedLines(program));
        ASSERT_NE(ParseProgram(text), nullptr);
        EXPECT_EQ(KeepLayout(), TrimmedLines(text));
        ExpectEquivalent("layout analysis row " + std::to_string(++row), "T.pli");
    }
}

// A writer's output regenerated keeps its one header: the second pass gives
// the first one's text back.
TEST_F(LayoutGenerationTest, RegeneratingTheOutputGivesItBack) {
    PLICfg->SetGenHeader(true);
    ASSERT_NE(ParseProgram(" P: PROCEDURE;\n    PUT LIST('A');\n END P;\n"), nullptr);
    GenTreeTextWithSourceBC(program_, u"ONE.pli", false);
    const std::string first = ReadFile(project_ / "ONE.pli");
    EXPECT_EQ(first.find("Regenerated"), first.rfind("Regenerated"));
    std::filesystem::create_directories(project_ / "again");
    std::filesystem::copy_file(project_ / "ONE.pli", project_ / "again" / "ONE.pli");
    ASSERT_NE(ParseFile("again/ONE.pli"), nullptr);
    GenTreeTextWithSourceBC(program_, u"ONE.pli", false);
    EXPECT_EQ(ReadFile(project_ / "ONE.pli"), first);
}

TEST_F(LayoutGenerationTest, ATouchedStatementChangesOnlyItsOwnLines) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        Copy(source.folder / source.name, source.name);
        ASSERT_NE(ParseFile(source.name), nullptr);
        const std::vector<std::string> lines = Lines(source.name);
        const std::size_t count = AllStatements(program_).size();
        // The tree of the untouched output: where a generator writes other
        // text than the source, that text is what a touch must reproduce.
        KeepLayout();
        ASSERT_NE(ParseFile("OUT.pli"), nullptr);
        const std::string original = Shape(program_->GetProgramBlock());
        for (std::size_t k = 0; k < count; ++k) {
            ASSERT_NE(ParseFile(source.name), nullptr);
            CNode* statement = AllStatements(program_)[k];
            SCOPED_TRACE("statement at line " + std::to_string(statement->NodeStart().Line() + 1));
            std::set<int> allowed = source.rewritten;
            const int first = FirstLine(statement) + 1;
            const std::string key = std::to_string(first) + " " + NodeClasses()[statement->LocalMark()].name;
            for (int line = first; line <= statement->NodeEnd().Line() + 1; ++line) allowed.insert(line);
            {
                Invalidator marks(program_);
                marks.Invalidate(NodeAs<CpliNode>(statement), Invalidator::Touch);
                marks.Commit();
            }
            const std::vector<std::string> faults = UnexplainedHunks(lines, KeepLayout(), allowed);
            for (const std::string& fault : faults) ADD_FAILURE() << fault;
            ASSERT_NE(ParseFile("OUT.pli"), nullptr);
            const bool sameTree = Shape(program_->GetProgramBlock()) == original;
            EXPECT_EQ(sameTree, !source.touchedTreeDiffers.count(key)) << key << ": " << source.touchedWhy;
        }
    }
}

TEST_F(LayoutGenerationTest, IncludeFilesComeBackAsTheyWere) {
    struct Case {
        const char* main;
        std::vector<std::pair<std::string, std::string>> includes;  // original, output
        std::set<int> differing;
    };
    const Case cases[] = {
        {"PAYROLL.pli",
         {{"VAZ/EMPREC.pli", "out/EMPREC.pli"}},
         {4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 25, 29}},
        {"ONLINE.pli",
         {{"include/SQLCA.pli", "out/SQLCA.pli"},
          {"include/ORDTAB.pli", "out/ORDTAB.pli"},
          {"include/ORDMAP.pli", "out/ORDMAP.pli"}},
         {}},
    };
    std::string components;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        Copy(kSamples / c.main, c.main);
        for (const auto& include : c.includes) Copy(kSamples / include.first, include.first);
        ASSERT_NE(ParseFile(c.main), nullptr);
        GenTreeMultiFile(program_, (u"out/" + String(std::string(c.main))).c_str(), false);

        components += std::string("//SOURCE:VAZ,") + c.main + "\n";
        const std::vector<std::string> main = Lines(std::string("out/") + c.main);
        const std::vector<std::string> source = Lines(c.main);
        for (const auto& [original, output] : c.includes) {
            EXPECT_EQ(Lines(output), Lines(original)) << output;
            // The include statement comes back as the source wrote it
            // (`EXEC SQL INCLUDE SQLCA;`, `++INCLUDE ORDMAP`).
            const std::string name = std::filesystem::path(output).stem().string();
            const auto written = std::find_if(source.begin(), source.end(), [&](const std::string& line) {
                return line.find("INCLUDE") != std::string::npos && line.find(name) != std::string::npos;
            });
            ASSERT_NE(written, source.end()) << name;
            EXPECT_NE(std::find(main.begin(), main.end(), *written), main.end()) << name;
            components += "//SOURCE:PLIINCLUDE," + std::filesystem::path(output).filename().string() + "\n";
        }
        // Main-file lines are those of the source but for the preprocessor's
        // own statements and replacements.
        for (const std::string& fault : UnexplainedHunks(source, main, c.differing)) ADD_FAILURE() << fault;
    }
    EXPECT_EQ(ReadFile(project_ / "out" / "bre.cmp"), components);
}

// Kept includes name each member as the source wrote it, whatever the file
// it was found in (another case, an extension added; a string member keeps
// its quotes), so that the output includes the same members.
TEST_F(LayoutGenerationTest, KeptIncludesNameTheMemberAsWritten) {
    PLICfg->SetIncludeExtensions(u".incl,.pli");
    PLICfg->SetPreserveLegacyIncludes(true);
    std::filesystem::create_directories(project_ / "include");
    std::ofstream(project_ / "include" / "mem.incl") << " DCL A FIXED BIN(31);\n";
    std::ofstream(project_ / "include" / "two-x.pli") << " DCL B FIXED BIN(31);\n";
    ASSERT_NE(ParseProgram(" P: PROC;\n %INCLUDE Mem;\n %INCLUDE 'two-x';\n A = B;\n END P;\n"), nullptr);
    ASSERT_EQ(messages, std::vector<std::string>{});
    std::vector<std::string> shapes;
    for (CNode* statement : Written()) shapes.push_back(Shape(statement));

    GenTreeMultiFile(program_, u"out/T.pli", false);
    const std::vector<std::string> main = Lines("out/T.pli");
    // Untouched, the include statements come back exactly as they stood.
    for (const char* include : {" %INCLUDE Mem;", " %INCLUDE 'two-x';"})
        EXPECT_NE(std::find(main.begin(), main.end(), include), main.end()) << testing::PrintToString(main);
    EXPECT_FALSE(std::filesystem::exists(project_ / "out" / "mem.incl"));

    ASSERT_NE(ParseFile("out/T.pli"), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{});
    std::vector<std::string> again;
    for (CNode* statement : Written()) again.push_back(Shape(statement));
    EXPECT_EQ(again, shapes);
}

// A member included twice is written once where both inclusions are written
// alike: both %INCLUDE statements name it as the source did and the program
// comes back byte for byte. Where the texts may differ (a macro variable
// steers what the member yields, a rules run changed one inclusion) the
// other inclusion keeps a file of its own ("_0"), which its %INCLUDE names;
// a member it includes in turn that nothing changed is still shared. The
// output means what the source means.
TEST_F(LayoutGenerationTest, AMemberIncludedTwiceIsWrittenOnceWhereItsInclusionsAgree) {
    const std::string twice =
        " P: PROC OPTIONS(MAIN);\n"
        "    DCL (N, M) FIXED BIN(31) INIT(1);\n"
        "    %INCLUDE MEM;\n"
        "    CALL Q;\n"
        " Q: PROC;\n"
        "    %include Mem; /* again */\n"
        " END Q;\n"
        " END P;\n";
    const std::string steered =
        " P: PROC OPTIONS(MAIN);\n"
        "    DCL (N, M) FIXED BIN(31) INIT(1);\n"
        "    %DCL K CHAR;\n"
        "    %K = 'N';\n"
        "    %INCLUDE MEM;\n"
        "    %K = 'M';\n"
        "    %INCLUDE MEM;\n"
        " END P;\n";
    struct Case {
        const char* what;
        const std::string& program;
        const char* member;  // MEM.incl
        bool changeSecond;   // a rules run touches the second inclusion's assignment
        std::set<std::string> outputs;
    };
    const Case cases[] = {
        {"untouched", twice, "    N = N + 1;\n    %INCLUDE INNER;\n", false,
         {"T.pli", "MEM.incl", "INNER.incl", "bre.cmp"}},
        // The member holds no %-statement: the macro variable K names N
        // in the first inclusion, M in the second.
        {"steered", steered, "    K = K + 1;\n    %INCLUDE INNER;\n", false,
         {"T.pli", "MEM.incl", "MEM_0.incl", "INNER.incl", "INNER_0.incl", "bre.cmp"}},
        {"second changed", twice, "    N = N + 1;\n    %INCLUDE INNER;\n", true,
         {"T.pli", "MEM.incl", "MEM_0.incl", "INNER.incl", "bre.cmp"}},
    };
    PLICfg->SetIncludeExtensions(u".incl");
    std::filesystem::create_directories(project_ / "include");
    const std::string inner = "    M = M + N;\n";
    std::ofstream(project_ / "include" / "INNER.incl") << inner;
    // The assignment of the member's last inclusion.
    const auto lastMemberAssignment = [this]() -> CpliAssignment* {
        CpliAssignment* last = nullptr;
        for (CNode* statement : AllStatements(program_)) {
            const int file = statement->NodeStart().File();
            auto* assignment = NodeIf<CpliAssignment>(statement);
            if (assignment && (*FileTable)[file].GetName().u16().ends_with(u"MEM.incl") &&
                (!last || last->NodeStart().File() < file))
                last = assignment;
        }
        return last;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(project_ / "out");
        std::ofstream(project_ / "include" / "MEM.incl") << c.member;
        ASSERT_NE(ParseProgram(c.program), nullptr);
        ASSERT_EQ(messages, std::vector<std::string>{});
        std::unique_ptr<Invalidator> run;
        if (c.changeSecond) {
            CpliAssignment* second = lastMemberAssignment();
            ASSERT_NE(second, nullptr);
            run = std::make_unique<Invalidator>(program_);
            run->Invalidate(second, Invalidator::Touch);
            run->Commit();
        }
        GenTreeMultiFile(program_, u"out/T.pli", false);
        run.reset();
        const std::string meaning = Shape(program_->GetProgramBlock());

        std::set<std::string> outputs;
        for (const auto& entry : std::filesystem::directory_iterator(project_ / "out"))
            outputs.insert(entry.path().filename().string());
        EXPECT_EQ(outputs, c.outputs);
        if (!c.outputs.count("MEM_0.incl")) {
            EXPECT_EQ(ReadFile(project_ / "out" / "T.pli"), c.program);
            EXPECT_EQ(ReadFile(project_ / "out" / "MEM.incl"), c.member);
            EXPECT_EQ(ReadFile(project_ / "out" / "bre.cmp"),
                      "//SOURCE:VAZ,T.pli\n//SOURCE:PLIINCLUDE,MEM.incl\n//SOURCE:PLIINCLUDE,INNER.incl\n");
        }
        EXPECT_EQ(ReadFile(project_ / "out" / "INNER.incl"), inner);
        ASSERT_NE(ParseFile("out/T.pli"), nullptr);
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_EQ(Shape(program_->GetProgramBlock()), meaning);
    }
}

// ------------------------------------------------------------ marking rules

// Checks every key lexeme of a subtree.
class KeyCheck final : public Iter {
public:
    explicit KeyCheck(std::function<void(KeyLex&)> check) : check_(std::move(check)) {}
    void Visit(KeyLex& key) override { check_(key); }

private:
    std::function<void(KeyLex&)> check_;
};

TEST_F(LayoutGenerationTest, MarkingRulesPerKind) {
    struct Case {
        Invalidator::Kind kind;
        bool entered;          // the statement is in the deleted set
        bool commentDeleted;   // the comment inside it is flagged
        bool presentUnTrapped; // every present key lexeme has id -1
        bool allChanged;       // every key lexeme, present or not, is changed
    };
    const Case cases[] = {
        {Invalidator::Delete, true, true, false, false},
        {Invalidator::UnTrap, false, false, true, false},
        {Invalidator::Touch, false, false, false, true},
        {Invalidator::Keep, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_NE(Parse("/* before */ A = B /* inside */ ; /* after */ B = 2;"), nullptr);
        CNode* statement = Written().front();
        FileLayout& comments = *(*program_->SourceLayout)[0];
        ASSERT_EQ(comments.CommentsCount(), 3);
        std::vector<int> ids;
        KeyCheck collect([&](KeyLex& key) { ids.push_back(key.Id()); });
        IterateKey(statement, collect);

        Invalidator marks(program_);
        marks.Invalidate(NodeAs<CpliNode>(statement), c.kind);
        EXPECT_EQ(marks.IsDeleted(statement), c.entered);
        EXPECT_FALSE(comments.GetComment(0)->deleted);
        EXPECT_EQ(bool(comments.GetComment(1)->deleted), c.commentDeleted);
        EXPECT_FALSE(comments.GetComment(2)->deleted);
        std::size_t k = 0;
        KeyCheck check([&](KeyLex& key) {
            const int before = ids[k++];
            EXPECT_EQ(key.Id(), key.Present() && c.presentUnTrapped ? -1 : before);
            if (c.allChanged) {
                EXPECT_TRUE(key.Changed());
            } else if (key.Present()) {
                EXPECT_FALSE(key.Changed());
            }
        });
        IterateKey(statement, check);
    }
}

TEST_F(LayoutGenerationTest, DeletingAnExpressionFlagsItsCommentsOnly) {
    ASSERT_NE(Parse("A = B + /* inside */ C;"), nullptr);
    auto* assignment = NodeAs<CpliAssignment>(Written().front());
    Invalidator marks(program_);
    marks.Invalidate(assignment->GetSrc(), Invalidator::Delete);
    EXPECT_TRUE((*program_->SourceLayout)[0]->GetComment(0)->deleted);
    EXPECT_FALSE(marks.IsDeleted(assignment->GetSrc()));
    marks.Invalidate(static_cast<CSequence*>(nullptr), Invalidator::Delete);
}

// A renamed declaration: Commit flags the names of its references only.
TEST_F(LayoutGenerationTest, CommitFlagsTheReferencesOfARenamedDeclaration) {
    ASSERT_NE(ParseProgram(" P: PROCEDURE;\n DECLARE (A, B) FIXED;\n A = B;\n B = A + 1;\n END P;\n"), nullptr);
    std::vector<CpliVar*> vars;
    std::function<void(CNode*)> walk = [&](CNode* node) {
        if (auto* var = NodeIf<CpliVar>(node)) vars.push_back(var);
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (slot->Get()) walk(slot->Get());
    };
    walk(program_);
    CpliDeclare* renamed = nullptr;
    for (CpliVar* var : vars)
        if (var->GetDeclare() && var->GetDeclare()->Repr == String(u"A")) renamed = var->GetDeclare();
    ASSERT_NE(renamed, nullptr);
    renamed->Ident.Touch();
    Invalidator marks(program_);
    marks.Commit();
    int flagged = 0;
    for (CpliVar* var : vars) {
        const bool isA = var->GetDeclare() == renamed;
        EXPECT_EQ(var->Key.Changed(), isA) << var->Key.ToString().ToConstChar();
        flagged += isA;
    }
    EXPECT_GT(flagged, 0);
}

// The renamed declaration regenerates with the new name everywhere.
TEST_F(LayoutGenerationTest, ARenameIsWrittenWhereTheNameStood) {
    ASSERT_NE(ParseProgram(" P: PROCEDURE;\n DECLARE (A, B) FIXED;\n A = B;\n B = A + 1;\n END P;\n"), nullptr);
    CpliDeclare* a = DeclarationOf(program_, u"A");
    ASSERT_NE(a, nullptr);
    a->Repr = u"AMOUNT";
    a->Ident.Touch();
    Invalidator marks(program_);
    marks.Commit();
    const std::vector<std::string> expected = {" P: PROCEDURE;", " DECLARE (AMOUNT, B) FIXED;", " AMOUNT = B;",
                                               " B = AMOUNT + 1;", " END P;"};
    EXPECT_EQ(KeepLayout(), expected);
}

// What the parser implies in an entry descriptor is no change, but a rename
// in the same statement still is: the statement is written anew, with the
// new name and the implied "*" of an empty position. What typing completes
// (a descriptor's default precision) is no change either: an untouched
// descriptor is copied as written, DEFINED keeps the source's brackets or
// their absence, and an iteration factor whose count the parser read in
// parentheses of its own gets no second pair, written again or not. (The
// OPTIONS items' separator and an INITIAL item's extra parentheses are not
// kept: the same program.)
TEST_F(LayoutGenerationTest, ARenameBesideAnImpliedDescriptorIsWritten) {
    const struct {
        const char* attributes;
        const char* use;
        const char* rewritten;
    } cases[] = {
        {"ENTRY(CHARACTER(*) VARYING,)", " CALL A;", " DECLARE (AMOUNT, B) ENTRY(CHARACTER(*) VARYING, *);"},
        {"ENTRY(FIXED)", " CALL A;", " DECLARE (AMOUNT, B) ENTRY(FIXED);"},
        {"ENTRY(,)", " CALL A;", " DECLARE (AMOUNT, B) ENTRY (* , *);"},
        {"ENTRY(fixed bin, CHAR(*) VARYING)", " CALL A;", " DECLARE (AMOUNT, B) ENTRY(fixed bin, CHAR(*) VARYING);"},
        {"ENTRY OPTIONS(ASM,INTER)", " CALL A;", " DECLARE (AMOUNT, B) ENTRY OPTIONS(ASM INTER);"},
        {"CHAR(8) INIT((8)(1)' ')", " A = A;", " DECLARE (AMOUNT, B) CHAR(8) INIT((8)(1)' ');"},
        {"CHAR(4) DEF T", " A = A;", " DECLARE (AMOUNT, B) CHAR(4) DEF T;"},
        {"PTR INIT((ADDR(T)))", " A = A;", " DECLARE (AMOUNT, B) PTR INIT (ADDR(T));"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string declaration = std::string(" DECLARE (A, B) ") + c.attributes + ";\n";
        ASSERT_NE(ParseProgram(" P: PROCEDURE;\n DECLARE T CHARACTER(4);\n" + declaration + c.use + "\n END P;\n"), nullptr);
        CpliDeclare* a = DeclarationOf(program_, u"A");
        ASSERT_NE(a, nullptr);
        a->Repr = u"AMOUNT";
        a->Ident.Touch();
        Invalidator(program_).Commit();
        std::vector<std::string> written = KeepLayout();
        ASSERT_EQ(written.size(), 5u);
        EXPECT_EQ(written[2], c.rewritten);
        // Written again, the output is its own fixpoint.
        std::ofstream(project_ / "T.pli") << ReadFile(project_ / "OUT.pli");
        ASSERT_NE(ParseFile("T.pli"), nullptr);
        EXPECT_EQ(KeepLayout(), written);
    }
}

// A rename that lengthens a line pushes the copied text after it right: what
// would pass column 72 goes to the next line instead of into the sequence
// area, where reading the output again would cut it off. Each sequence
// number stays once, in order, in its own columns.
TEST_F(LayoutGenerationTest, CopiedTextPushedPastTheMarginWraps) {
    const char* const kLongName = "AMOUNT_OF_THE_CURRENT_ORDER_LINE";
    const char* const programs[] = {
        // tokens of one line after the name, up to column 70
        " P: PROCEDURE;\n DECLARE (A, BBBBBBBBBBBBBBBB, C) FIXED;\n"
        " C = A + BBBBBBBBBBBBBBBB + BBBBBBBBBBBBBBBB + BBBBBBBBBBBBBBBB + 1;\n END P;\n",
        // a statement that goes on on the next line
        " P: PROCEDURE;\n DECLARE (A, BBBBBBBBBBBBBBBB, C) FIXED;\n"
        " C = A + BBBBBBBBBBBBBBBB + BBBBBBBBBBBBBBBB + BBBBBBBBBBBBBBBB +\n     A * 2;\n END P;\n",
        // arguments and a comment behind the name
        " P: PROCEDURE;\n DECLARE (A, BBBBBBBBBBBBBBBB) FIXED;\n"
        " CALL Q(A, BBBBBBBBBBBBBBBB, /* the rest */ BBBBBBBBBBBBBBBB, 12345);\n"
        " Q: PROCEDURE(X, Y, Z, W);\n DECLARE (X, Y, Z, W) FIXED;\n END Q;\n END P;\n",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        // The program as it reads with the new name (on lines wide enough):
        // the tree to come back.
        PLICfg->SetRightinmargin(200);
        ASSERT_NE(ParseProgram(std::regex_replace(std::string(program), std::regex("\\bA\\b"), kLongName)), nullptr);
        const std::string expected = Shape(program_->GetProgramBlock());
        PLICfg->SetRightinmargin(72);

        std::string text;
        std::vector<std::string> numbers;
        for (const std::string& line : TrimmedLines(program)) {
            std::string padded = line;
            padded.resize(72, ' ');
            numbers.push_back(std::to_string(10000000 + 10 * int(numbers.size())));
            text += padded + numbers.back() + "\n";
        }
        ASSERT_NE(ParseProgram(text), nullptr);
        CpliDeclare* a = DeclarationOf(program_, u"A");
        ASSERT_NE(a, nullptr);
        a->Repr = String(std::string(kLongName));
        a->Ident.Touch();
        Invalidator(program_).Commit();

        std::vector<std::string> written_numbers;
        for (const std::string& line : KeepLayout()) {
            if (line.size() <= 72) continue;
            EXPECT_EQ(line.find_first_not_of(' ', 72), 72u) << line;
            written_numbers.push_back(line.substr(72));
        }
        EXPECT_EQ(written_numbers, numbers);
        ASSERT_NE(ParseFile("OUT.pli"), nullptr);
        EXPECT_EQ(Shape(program_->GetProgramBlock()), expected);
    }
}

}  // namespace

namespace {

// The writers that keep the layout, each writing the program to out/T.pli.
struct LayoutKeepingWriter {
    const char* writer;
    void (*write)(CNode* program);
};
const LayoutKeepingWriter kLayoutKeepingWriters[] = {
    {"layout", [](CNode* p) { GenTreeTextWithSourceBC(p, u"out/T.pli", false); }},
    {"multi-file", [](CNode* p) { GenTreeMultiFile(p, u"out/T.pli", false); }},
    {"keepinc", [](CNode* p) {
         PLICfg->SetPreserveLegacyIncludes(true);
         GeneratePLI(p, "out/T.pli", sliceDCE);
         PLICfg->SetPreserveLegacyIncludes(false);
     }},
};

// A program a rules run changed, written while the run's invalidator lives:
// every writer that keeps the layout copies the statements the run left
// alone byte for byte (case, spacing, comments, sequence areas, the call
// without arguments) and writes anew the one whose source expression the run
// replaced by a node it made, unmarked. The multi-file writer wrote every
// statement of such a program anew.
TEST_F(LayoutGenerationTest, ARulesRunsUntouchedStatementsAreCopiedByEveryWriter) {
    const char* const rows[] = {
        " rr: proc options(main);",
        "   dcl (x, y) fixed bin(31);",
        "   dcl e entry;",
        "   x   =  2;   /* kept */",
        "   y = x + 1;",
        "   call e;",
        "   put skip edit(x, y)(f(5),f(5));",
        " end rr;",
    };
    const std::string text = SequenceNumbered(rows);
    const std::vector<std::string> source = TrimmedLines(text);
    constexpr std::size_t kChanged = 4;  // `y = x + 1;`
    for (const LayoutKeepingWriter& w : kLayoutKeepingWriters) {
        SCOPED_TRACE(w.writer);
        std::filesystem::remove_all(project_ / "out");
        std::filesystem::create_directories(project_ / "out");
        ASSERT_NE(ParseProgram(text), nullptr);
        CNode* changed = nullptr;
        for (CNode* statement : AllStatements(program_))
            if (statement->NodeStart().Line() == int(kChanged) && NodeIf<CpliAssignment>(statement)) changed = statement;
        ASSERT_NE(changed, nullptr);
        auto* assignment = NodeAs<CpliAssignment>(changed);
        auto* y = NodeAs<CpliVar>(assignment->GetDest());
        {
            Invalidator run(program_);
            assignment->SetSrc(new CpliVar(y->GetDeclare()));  // made by the run
            run.Commit();
            w.write(program_);
        }
        const std::vector<std::string> written = Lines("out/T.pli");
        ASSERT_EQ(written.size(), source.size());
        for (std::size_t k = 0; k < source.size(); ++k) {
            if (k == kChanged) {
                EXPECT_EQ(written[k].find("+ 1"), std::string::npos) << written[k];
                EXPECT_EQ(written[k].substr(72), source[k].substr(72));
            } else {
                EXPECT_EQ(written[k], source[k]);
            }
        }
    }
}

// The parser's group of a PUT of several EDIT pairs that a rules run put
// another statement in (a slice computes a pair's call in front of it) is
// written as the group it became. Its statements stand at the group's
// indent, the parser's PUT statements each whole on a line of its own, the
// first with its SKIP in front of the data and no gap after `EDIT (` (they
// stood where their pairs stood on the source line, one broken over two
// lines, and kept the columns of their items); every other line is the
// source's. Every writer that keeps the layout.
TEST_F(LayoutGenerationTest, APutGroupARunRewroteHasItsStatementsAtItsIndent) {
    const char* const rows[] = {
        " rg: proc options(main);",
        "   dcl (x, y) fixed bin(31);",
        "   x = 1;",
        "   if x = 1 then put skip edit('C')(a) (y)(f(3)) ('DDDDDDDDDDDD')(a);",
        "   y = 2;",
        " end rg;",
    };
    std::string text;
    for (const char* row : rows) text += std::string(row) + "\n";
    const std::vector<std::string> expected = {
        "PUT SKIP EDIT ('C')(A);",
        "X = X;",
        "PUT EDIT (Y)(F (3));",
        "PUT EDIT ('DDDDDDDDDDDD')(A);",
        "END;",
    };
    for (const LayoutKeepingWriter& w : kLayoutKeepingWriters) {
        SCOPED_TRACE(w.writer);
        std::filesystem::remove_all(project_ / "out");
        std::filesystem::create_directories(project_ / "out");
        ASSERT_NE(ParseProgram(text), nullptr);
        CpliDo* group = nullptr;
        CNode* assignment = nullptr;
        for (CNode* statement : AllStatements(program_)) {
            if (auto* made = NodeIf<CpliDo>(statement); made && !made->Key.Present()) group = made;
            if (statement->NodeStart().Line() == 2 && NodeIf<CpliAssignment>(statement)) assignment = statement;
        }
        ASSERT_NE(group, nullptr);
        ASSERT_NE(assignment, nullptr);
        {
            Invalidator run(program_);
            // What a slice puts there is new: no source text.
            auto* x = NodeAs<CpliVar>(NodeAs<CpliAssignment>(assignment)->GetDest());
            auto* made = new CpliAssignment();
            made->SetDest(new CpliVar(x->GetDeclare()));
            made->SetSrc(new CpliVar(x->GetDeclare()));
            group->GetBody()->InsertAfter(group->GetBody()->First(), made);
            run.Commit();
            w.write(program_);
        }
        const std::vector<std::string> written = Lines("out/T.pli");
        std::string shown;
        for (const std::string& line : written) shown += line + "\n";
        ASSERT_GE(written.size(), std::size(rows) + expected.size()) << shown;
        // The lines before and after the IF are the source's.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(written[k], rows[k]);
        for (std::size_t k = 1; k <= 2; ++k) EXPECT_EQ(written[written.size() - k], rows[std::size(rows) - k]);
        // The group: DO, its statements one column of their own, END.
        const auto start = std::find_if(written.begin(), written.end(),
                                        [](const std::string& line) { return line.find("DO;") != std::string::npos; });
        ASSERT_NE(start, written.end());
        const std::size_t indent = std::next(start)->find_first_not_of(' ');
        EXPECT_GT(indent, start->find("DO;"));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const std::string& line = *std::next(start, std::ptrdiff_t(k + 1));
            const std::size_t at = line.find_first_not_of(' ');
            EXPECT_EQ(line.substr(at), expected[k]);
            if (k + 1 < expected.size()) {
                EXPECT_EQ(at, indent) << line;
            }
        }
        // The output reads back with the same statements in the group.
        ASSERT_NE(ParseFile("out/T.pli"), nullptr);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good);
    }
}

// The entries choose their writer from the mode word or the configuration.
TEST_F(LayoutGenerationTest, EntriesChooseTheirWriter) {
    Copy(kSamples / "ROUTES.pli", "ROUTES.pli");
    ASSERT_NE(ParseFile("ROUTES.pli"), nullptr);
    const std::vector<std::string> source = Lines("ROUTES.pli");
    struct Case {
        const char* what;
        std::function<CNode*(CNode*)> run;
        bool layoutKept;
    };
    const Case cases[] = {
        {"TestGeneration source_bc", [](CNode* p) { return TestGeneration(p, "E.pli", "source_bc"); }, true},
        {"TestGeneration without a mode", [](CNode* p) { return TestGeneration(p, "E.pli", ""); }, false},
        {"GeneratePLI by default", [](CNode* p) { return GeneratePLI(p, "E.pli", 0); }, true},
        {"GeneratePLI keeping includes", [](CNode* p) {
             PLICfg->SetPreserveLegacyIncludes(true);
             return GeneratePLI(p, "E.pli", 0);
         }, true},
        {"GeneratePLIAppend without kept includes appends plain text", [](CNode* p) {
             PLICfg->SetPreserveLegacyIncludes(false);
             PLICfg->SetPreserveLegacyMacro(true);
             return GeneratePLIAppend(p, u"E.pli", 2);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(project_ / "E.pli");
        EXPECT_EQ(c.run(program_), program_);
        EXPECT_EQ(Lines("E.pli") == source, c.layoutKept);
    }
}

// A parse that stopped early leaves no source text to keep: every writer that
// keeps it says so and writes nothing (it was a failed check and silence).
TEST_F(LayoutGenerationTest, AProgramWhoseParseStoppedIsNotRegeneratedKeepingItsLayout) {
    PLICfg->SetParserLookup(32);
    std::ofstream(project_ / "RING.pli") << (
          " X: PROC;\n A = B + C + D + E + F + G + H + I + J + K + L\n"
          " + M + N + O + P + Q + R + S + T + U + V X;\n END X;\n");
    CNode* program = ParseFile("RING.pli");
    ASSERT_NE(program, nullptr);
    const std::function<void()> writers[] = {
        [&] { GenTreeTextWithSourceBC(program, u"E.pli", false); },
        [&] { GenTreeMultiFile(program, u"E.pli", false); },
        [&] { GenTextWithMacro(program, u"E.pli", sliceDCE); },
    };
    for (const auto& write : writers) {
        ErrorTable->Reset();
        const long checks = AssertCount();
        write();
        EXPECT_EQ(Numbers(), std::vector<int>{9277});
        EXPECT_EQ(AssertCount(), checks);
        EXPECT_FALSE(std::filesystem::exists(project_ / "E.pli"));
    }
}

TEST_F(LayoutGenerationTest, MacroKeepingGenerationIsTakenFromTheConfiguration) {
    Copy(kSamples / "ROUTES.pli", "ROUTES.pli");
    ASSERT_NE(ParseFile("ROUTES.pli"), nullptr);
    PLICfg->SetPreserveLegacyMacro(true);
    ErrorTable->Reset();
    EXPECT_EQ(GeneratePLI(program_, "E.pli", 2), program_);
    EXPECT_TRUE(std::filesystem::exists(project_ / "E.pli"));
    EXPECT_TRUE(ErrorTable->Messages().empty());
    EXPECT_EQ(GenTextWithMacro(program_, u"E.pli", SliceType(5)), program_);
    EXPECT_TRUE(ErrorTable->Messages().empty());
    // A node that is not a program is handed back and nothing is written.
    CNode* statement = Written().front();
    EXPECT_EQ(GeneratePLI(statement, "F.pli", 0), statement);
    EXPECT_EQ(GenTreeTextWithSourceBC(nullptr, u"F.pli", false), nullptr);
    EXPECT_FALSE(std::filesystem::exists(project_ / "F.pli"));
}

}  // namespace
