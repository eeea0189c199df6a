/*
 * Checks the trace of macro replacements: how it is recorded, packed in memory, dumped and stored.
 * Start calls open nodes, produced tokens and return values go to the innermost open node, and
 * tokens that arrive with nothing open become loose top-level entries. The tests render traces as
 * text and compare that with the input, a golden file or a restored copy. Packing tests choose
 * values around each limit, because a token must read back unchanged whichever form it was kept
 * in. File statistics have a test of their own at the end.
 */
#include "VAZ/MacroTree/MacroTree.h"

#include "LayoutTestSupport.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/MacroTree/SourceStatistic.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using layout_test::ProjectFolder;
using layout_test::Token;

// Gives file:line:column, the parts of a position these tests compare; offset and margin are left
// out.
std::string Position(const Pos& p) {
    return std::to_string(p.file) + ":" + std::to_string(p.coord.line) + ":" + std::to_string(p.coord.column);
}

std::string Head(int kind, const TraceToken& lexeme) {
    return std::to_string(kind) + "<" + std::to_string(int(lexeme.kind)) + " " + Position(lexeme.start) + "-" +
           Position(lexeme.stop) + ">";
}

// Kinds, token kinds and positions of a subtree, without texts.
std::string Shape(const MacroTreeNode& node) {
    std::string s = Head(node.kind, node.Lexeme()) + "[";
    // For produced tokens only the kind and the start are written, so a difference in their stops
    // does not show in a Shape comparison.
    for (const lex& t : node.produced) s += std::to_string(int(t.kind)) + "@" + Position(t.start) + " ";
    s += "]{";
    for (const auto& child : node.children) s += Shape(*child);
    return s + "}";
}

std::string Shape(const MacroTreeInfo& trace) {
    std::string s;
    for (const TraceEntry& entry : trace.Top()) {
        // An entry without a node is a loose token. It is printed like a node with no tokens and
        // no children, so the text does not depend on which of the two forms holds it.
        if (entry.node) {
            s += Shape(*entry.node) + ";";
        } else {
            s += Head(entry.kind, entry.lexeme) + "[]{};";
        }
    }
    return s;
}

TEST(VAZMacroTree, NestedStartsBuildChildrenAndLooseTokensBecomeLexemNodes) {
    MacroTreeInfo trace;
    trace.recording = true;
    const lex a = Token(ltIdent, "A", 1, 1, 1);
    const lex b = Token(ltIdent, "B", 1, 2, 1);
    const lex t = Token(ltIdent, "T", 1, 3, 1);
    // A opens a node and B opens one inside it, so the first T belongs to B and not to A. The
    // second T comes after both are closed and becomes an entry of its own.
    trace.StartProcSubst(a);
    trace.StartVarSubst(b);
    trace.AddProduced(t);
    trace.EndVarSubst();
    trace.EndProcSubst();
    trace.AddProduced(t);

    ASSERT_EQ(trace.Top().size(), 2u);
    const MacroTreeNode& top = *trace.Top()[0].node;
    EXPECT_EQ(top.kind, MacroTreeNode::mkProcSubst);
    EXPECT_EQ(top.parent, nullptr);
    // A token goes to the innermost open node only; the outer one does not receive a copy.
    EXPECT_TRUE(top.produced.empty());
    ASSERT_EQ(top.children.size(), 1u);
    const MacroTreeNode& inner = *top.children[0];
    EXPECT_EQ(inner.kind, MacroTreeNode::mkVarSubst);
    EXPECT_EQ(inner.parent, &top);
    ASSERT_EQ(inner.produced.size(), 1u);
    EXPECT_EQ(inner.produced[0].text, "T");

    EXPECT_EQ(trace.Top()[1].kind, MacroTreeNode::mkLexem);
    EXPECT_EQ(trace.Top()[1].lexeme.text, "T");
    EXPECT_EQ(trace.Current(), nullptr);
}

TEST(VAZMacroTree, SubstitutionLevelCountsOpenSubstitutionsAndCallsOnly) {
    using Open = void (MacroTreeInfo::*)(const lex&);
    struct Case {
        const char* what;
        std::vector<Open> opens;
        unsigned level;
    };
    // Includes add nothing to the level, but do not hide what is open around them either: an
    // include inside a variable substitution still gives 1.
    const Case kCases[] = {
        {"nothing open", {}, 0},
        {"an include alone", {&MacroTreeInfo::StartInclude}, 0},
        {"include inside a variable substitution", {&MacroTreeInfo::StartVarSubst, &MacroTreeInfo::StartInclude}, 1},
        {"substitution, call and variable",
         {&MacroTreeInfo::StartProcSubst, &MacroTreeInfo::StartProcCall, &MacroTreeInfo::StartVarSubst},
         3},
    };
    const lex token = Token(ltIdent, "M", 1, 1, 1);
    for (const Case& c : kCases) {
        MacroTreeInfo trace;
        trace.recording = true;
        // Nothing is closed before the level is read, so each Start call in the row is still in
        // effect.
        for (Open open : c.opens) (trace.*open)(token);
        EXPECT_EQ(trace.SubstLvl(), c.level) << c.what;
    }
}

TEST(VAZMacroTree, WithoutRecordingOnlyProcessLinesAreKept) {
    // Recording is off in a new trace. The calls below must then do nothing, and the End call must
    // not be taken for one without a matching start.
    MacroTreeInfo trace;
    const lex token = Token(ltIdent, "M", 1, 1, 1);
    trace.StartProcSubst(token);
    trace.AddProduced(token);
    trace.AddMacroStmt(token);
    trace.AddRetVal(String("x"));
    trace.EndProcSubst();
    // The line comes before the file in this call: 4 and 1 give position 1:4:1. The column is set
    // to 1 and the stop equals the start.
    trace.AddProcess(4, 1, String("*PROCESS MARGINS(2,72);"));

    ASSERT_EQ(trace.Top().size(), 1u);
    const MacroTreeNode& process = *trace.Top()[0].node;
    EXPECT_EQ(process.kind, MacroTreeNode::mkProcess);
    const TraceToken line = process.Lexeme();
    EXPECT_EQ(line.kind, ltString);
    EXPECT_EQ(line.text, "*PROCESS MARGINS(2,72);");
    EXPECT_EQ(Position(line.start), "1:4:1");
    EXPECT_EQ(Position(line.stop), "1:4:1");
    EXPECT_EQ(trace.SubstLvl(), 0u);
}

// A statement that runs again at its place (a loop pass, a jump back) is
// recorded once: the trace of a long loop does not grow with its passes.
TEST(VAZMacroTree, AStatementRunAgainIsRecordedOnce) {
    MacroTreeInfo trace;
    trace.recording = true;
    // Each pass records two statements, so a repeated X does not directly follow the earlier X.
    // Comparing with the last entry alone would miss the repeat; the place has to be looked up.
    for (int pass = 0; pass < 3; ++pass) {
        trace.AddMacroStmt(Token(ltIdent, "X", 1, 2, 3));
        trace.AddMacroStmt(Token(ltIdent, "END", 1, 2, 12));
    }
    trace.AddMacroStmt(Token(ltIdent, "X", 1, 3, 3));  // the same text at another place
    std::vector<std::string> places;
    for (const TraceEntry& entry : trace.Top()) places.push_back(Position(entry.node->Lexeme().start));
    EXPECT_EQ(places, (std::vector<std::string>{"1:2:3", "1:2:12", "1:3:3"}));
}

TEST(VAZMacroTree, ClosingOrReturningWithNothingOpenIsReported) {
    std::vector<int> lines;
    // The sink holds a reference to the local vector, so the previous sink has to be put back
    // before the vector goes out of scope.
    AssertSink previous = SetAssertSink([&](const char*, int line) { lines.push_back(line); });
    MacroTreeInfo trace;
    trace.recording = true;
    trace.EndInclude();
    trace.AddRetVal(String("v"));
    SetAssertSink(previous);
    // The numbers come in call order, first from EndInclude and then from AddRetVal. Both calls
    // return after their report and add nothing to the trace.
    EXPECT_EQ(lines, (std::vector<int>{176, 106}));
    EXPECT_TRUE(trace.Top().empty());
}

// The trace of a small run: a *PROCESS line, a procedure call that produces
// tokens, opens an include and runs a statement, a loose token and a
// variable substitution opened by a blank token.
void Record(MacroTreeInfo& trace) {
    trace.recording = true;
    trace.AddProcess(1, 1, String("*PROCESS MARGINS(2,72);"));
    trace.StartProcCall(Token(ltString, "F", 1, 3, 5));
    trace.AddProduced(Token(ltIdent, "A", 1, 3, 5));
    trace.AddProduced(Token(ltBlank, " ", 1, 3, 6));
    trace.StartInclude(Token(ltIdent, "COPY1", 1, 4, 10));
    // File 2 is the included member. This token belongs to the include node, which is nested in
    // the call.
    trace.AddProduced(Token(ltIdent, "B", 2, 1, 2));
    trace.EndInclude();
    trace.AddMacroStmt(Token(ltPercent, "%", 1, 5, 2));
    // The include is closed by now, so the value goes to the procedure call. Moved before
    // EndInclude, it would go to the include.
    trace.AddRetVal(String("'A'"));
    trace.EndProcCall();
    trace.AddProduced(Token(ltSemicolon, ";", 1, 6, 1));
    // A node opened by a blank token with nothing produced in it; it ends the trace as the fourth
    // top-level entry.
    trace.StartVarSubst(Token(ltBlank, "  ", 1, 7, 1));
    trace.EndVarSubst();
}

class VAZMacroTreeFiles : public ProjectFolder {
protected:
    void SetUp() override {
        ProjectFolder::SetUp();
        // The settings may exist already from the library load, so they are made only when absent.
        if (!PLICfg) CreatePLICfg();
        ASSERT_NE(PLICfg, nullptr);
        // The dump switch sits in settings shared by the whole process, so its value is kept here
        // and put back in TearDown.
        savedDumpSetting = PLICfg->GetDumpMacroTree();
        FileTable->Reset();
        // The order of registration gives MAIN file number 1 and COPY1 number 2, the numbers that
        // the recorded tokens use.
        FileTable->Register(String("src/MAIN.pli"), String("VAZ"));
        FileTable->Register(String("inc/COPY1.inc"), String("PLIINCLUDE"));
    }
    void TearDown() override {
        PLICfg->SetDumpMacroTree(savedDumpSetting);
        FileTable->Reset();
        ProjectFolder::TearDown();
    }
    bool savedDumpSetting = false;
};

TEST_F(VAZMacroTreeFiles, DumpMatchesTheGoldenTextOnlyWhileRecordingAndSwitchedOn) {
    MacroTreeInfo trace;
    Record(trace);
    const auto written = dir / "dump._MacroTree.txt";

    // The two cases without output come first. Once the file has been written, its absence could
    // no longer prove that a later Dump did nothing.
    PLICfg->SetDumpMacroTree(false);
    trace.Dump();
    EXPECT_FALSE(std::filesystem::exists(written));

    PLICfg->SetDumpMacroTree(true);
    trace.recording = false;
    trace.Dump();
    EXPECT_FALSE(std::filesystem::exists(written));

    trace.recording = true;
    trace.Dump();
    EXPECT_EQ(layout_test::ReadAll(written),
              layout_test::ReadAll(std::filesystem::path(ZIVO_FIXTURES_DIR) / "VAZ" / "dump._MacroTree.txt"));
}

TEST_F(VAZMacroTreeFiles, StoredTraceKeepsShapeAndPositionsButNotTexts) {
    TextLayout text;
    auto* trace = new MacroTreeInfo;
    Record(*trace);
    text.SetMacroTree(trace);

    auto restored = layout_test::RoundTrip(text);
    ASSERT_NE(restored, nullptr);
    const MacroTreeInfo& back = *restored->MacroTree();
    // The recording flag is not carried over: a restored trace is for reading and takes no new
    // tokens until the flag is set.
    EXPECT_FALSE(back.recording);
    EXPECT_EQ(Shape(back), Shape(*trace));

    // Entry 0 is the *PROCESS line, so entry 1 is the procedure call.
    const MacroTreeNode& call = *back.Top()[1].node;
    EXPECT_EQ(call.produced.size(), 2u);  // the blank token is stored though not dumped
    EXPECT_TRUE(call.Lexeme().text.isEmpty());
    EXPECT_TRUE(call.retVal.isEmpty());
    // Parent links are set while recording but are null after a restore. Code that walks upwards
    // cannot rely on them in a loaded trace.
    EXPECT_EQ(call.children[0]->parent, nullptr);
}

// Tokens whose extents do and do not pack: every one reads back as it was
// given, at top level and inside a node, and a stored trace restores and
// stores again to the same bytes.
TEST_F(VAZMacroTreeFiles, EveryExtentReadsBackAsGivenAndStoresAgainTheSame) {
    struct Case {
        const char* what;
        int kind;
        int startFile, stopFile;
        unsigned startLine, startColumn, stopLine, stopColumn;
    };
    // The rows vary lines, files, columns and kinds around and beyond what packing can hold. The
    // test compares only what is read back, so it stays valid whichever form a row ends up in.
    const Case kCases[] = {
        {"one line", ltIdent, 1, 1, 7, 2, 7, 9},
        {"a comment over lines", ltComment, 1, 1, 7, 2, 261, 3},
        {"over as many lines as pack", ltComment, 2, 2, 10, 1, 264, 1},
        {"over one line more", ltComment, 2, 2, 10, 1, 265, 1},
        {"stop before start", ltBlank, 1, 1, 9, 5, 8, 72},
        {"across files", ltString, 1, 2, 3, 4, 1, 2},
        {"no position", ltEOF, -1, -1, 0, 0, 0, 0},
        {"a file of a large include chain", ltIdent, 40000, 40000, 1, 1, 1, 1},
        {"the last packed file", ltIdent, 1048574, 1048574, 1, 1, 1, 1},
        {"a file beyond the packed range", ltIdent, 1048575, 1048575, 1, 1, 1, 1},
        {"the widest packed column", ltIdent, 1, 1, 1, 65535, 1, 65535},
        {"a wider column", ltIdent, 1, 1, 1, 70000, 1, 70010},
        {"a huge line", ltIdent, 1, 1, 4000000000u, 1, 4000000000u, 3},
        {"a kind beyond a byte", 300, 1, 1, 2, 2, 2, 2},
        {"a negative kind", -1, 1, 1, 2, 2, 2, 2},
    };
    // The row's description serves as the token's text, so each token has a different one and a
    // mix-up between neighbours would be seen.
    auto tokenOf = [](const Case& c) {
        return lex(lextype(c.kind), String(c.what), Pos(c.startFile, Coord(0, c.startLine, c.startColumn, 0)),
                   Pos(c.stopFile, Coord(0, c.stopLine, c.stopColumn, 0)));
    };
    auto expectSame = [](const TraceToken& got, const lex& want, const char* what) {
        EXPECT_EQ(int(got.kind), int(want.kind)) << what;
        EXPECT_EQ(Position(got.start), Position(want.start)) << what;
        EXPECT_EQ(Position(got.stop), Position(want.stop)) << what;
    };

    TextLayout text;
    auto* trace = new MacroTreeInfo;
    text.SetMacroTree(trace);
    trace->recording = true;
    // The same tokens are recorded twice, first loose and then inside an include, because the two
    // places are read through different members.
    for (const Case& c : kCases) trace->AddProduced(tokenOf(c));
    trace->StartInclude(Token(ltIdent, "COPY1", 1, 1, 1));
    for (const Case& c : kCases) trace->AddProduced(tokenOf(c));
    trace->EndInclude();

    const std::size_t n = std::size(kCases);
    // One entry for each loose token and a last one for the include, which is therefore at index
    // n.
    ASSERT_EQ(trace->Top().size(), n + 1);
    const MacroTreeNode& include = *trace->Top()[n].node;
    ASSERT_EQ(include.produced.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const lex want = tokenOf(kCases[i]);
        const TraceEntry entry = trace->Top()[i];
        EXPECT_EQ(entry.node, nullptr) << kCases[i].what;
        EXPECT_EQ(entry.lexeme.text, want.text) << kCases[i].what;
        expectSame(entry.lexeme, want, kCases[i].what);
        EXPECT_EQ(include.produced[i].text, want.text) << kCases[i].what;
        expectSame(include.produced.Token(i), want, kCases[i].what);
    }

    const auto bytes = layout_test::Store(text);
    auto restored = layout_test::Restore<TextLayout>(bytes);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(Shape(*restored->MacroTree()), Shape(*trace));
    // Comparing bytes is stricter than comparing shapes, since it also covers the stops of
    // produced tokens and the order of storing.
    EXPECT_EQ(layout_test::Store(*restored), bytes);
}

// Record's trace, then loose tokens around an include, with extents that do
// not pack (across files, over 300 lines, past column 65,535).
void RecordMixed(MacroTreeInfo& t) {
    Record(t);
    // This token starts in file 1 and stops in file 2, so its stop cannot be given as a distance
    // from its start line.
    t.AddProduced(lex(ltString, String("'x'"), Pos(1, Coord(0, 8, 1, 0)), Pos(2, Coord(0, 1, 1, 0))));
    t.StartInclude(Token(ltIdent, "COPY1", 1, 9, 10));
    t.AddProduced(Token(ltIdent, "C", 2, 1, 2));
    // Both reasons for keeping an extent whole meet here: a column of 70000 and a stop 298 lines
    // further down.
    t.AddProduced(lex(ltComment, String("/* far */"), Pos(2, Coord(0, 2, 70000, 0)), Pos(2, Coord(0, 300, 3, 0))));
    t.EndInclude();
    t.AddProduced(Token(ltSemicolon, ";", 1, 10, 3));
}

// MacroTrace.zvos holds the layout of RecordMixed as stored before top-level
// tokens were packed: the same trace stores to those bytes, and they restore
// to the same shape and store again unchanged.
TEST_F(VAZMacroTreeFiles, StoredFormIsTheOneWrittenBeforeAndReadsBack) {
    std::ifstream in(std::filesystem::path(ZIVO_FIXTURES_DIR) / "VAZ" / "MacroTrace.zvos", std::ios::binary);
    // Stream buffer iterators take the bytes as they are, whereas formatted reading would skip
    // those that look like white space.
    const std::vector<std::uint8_t> before((std::istreambuf_iterator<char>(in)), {});
    // A fixture that cannot be opened also reads as empty, so the test ends here instead of
    // failing later on the byte comparison.
    ASSERT_FALSE(before.empty());

    TextLayout text;
    auto* trace = new MacroTreeInfo;
    text.SetMacroTree(trace);
    RecordMixed(*trace);
    // The comparison ties the stored form to the fixture: a change in the order or width of what
    // is written fails here, even if the new form could read itself back.
    EXPECT_EQ(layout_test::Store(text), before);

    auto restored = layout_test::Restore<TextLayout>(before);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(Shape(*restored->MacroTree()), Shape(*trace));
    EXPECT_EQ(layout_test::Store(*restored), before);
}

// Only what is out of the usual is kept whole: the tokens of the 100,000th
// include member or of a comment over a few lines cost no more than others.
TEST(VAZMacroTree, UsualExtentsPackAndOddOnesAreKeptWhole) {
    // The flag at the end tells whether the token has to be kept whole. A missing file, given as
    // -1, still packs, and so does file 100001, while 1048575 does not. A stop 62 lines down packs
    // and one 63 lines down does not, and kind 64 is already too large.
    struct Case {
        const char* what;
        int kind;
        std::int32_t file;
        std::uint32_t lines;
        bool wide;
    } const kCases[] = {
        {"no file", ltEOF, -1, 0, false},
        {"a member past 32,767 includes", ltIdent, 40000, 0, false},
        {"a member past 100,000 includes", ltIdent, 100001, 0, false},
        {"a comment over 62 lines", ltComment, 3, 62, false},
        {"a comment over 63 lines", ltComment, 3, 63, true},
        {"past a million files", ltIdent, 1048575, 0, true},
        {"a kind beyond the packed ones", 64, 1, 0, true},
    };
    for (const Case& c : kCases) {
        // Each row gets a new table, so the count of whole tokens can only be 0 or 1 and belongs
        // to this row.
        TraceTable table;
        const lex token(lextype(c.kind), String("T"), Pos(c.file, Coord(0, 5, 2, 0)), Pos(c.file, Coord(0, 5 + c.lines, 9, 0)));
        const TraceToken back = table.Unpack(table.Pack(token));
        EXPECT_EQ(table.WideCount(), c.wide ? 1u : 0u) << c.what;
        EXPECT_EQ(int(back.kind), c.kind) << c.what;
        EXPECT_EQ(Position(back.start), Position(token.start)) << c.what;
        EXPECT_EQ(Position(back.stop), Position(token.stop)) << c.what;
    }
}

// Each distinct text is kept once, however often and in whatever order it
// comes, also past the growth of the table that finds it.
TEST(VAZMacroTree, RepeatedTextsShareOneCopyAndKeepTheirSpelling) {
    MacroTreeInfo trace;
    trace.recording = true;
    // The texts are prefixes of each other or differ in one letter at the start, in the middle or
    // at the end, so a comparison that stops early or looks at part of the text would merge two of
    // them. The runs of blanks differ in length alone.
    std::vector<std::string> spellings = {"A",        "AB",       "ABC",       "ABD",       "ABCD",     "ABCE",
                                          "ABCDE",    "ABCDEFGH", "ABCXEFGH",  "ABCDEFGX",  "XBCDEFGH", "ABCDEFGHI",
                                          "ABCDXFGHI", " ",       "  ",        "\t",       "   X",     "  \t",
                                          std::string(63, ' '), std::string(64, ' ')};
    // Adds 3000 names with 0 to 12 letters X at the end, so lengths vary as well: i = 14 gives
    // NAME_14X. The number makes each one distinct.
    for (int i = 0; i < 3000; ++i) spellings.push_back("NAME_" + std::to_string(i) + std::string(std::size_t(i % 13), 'X'));
    // Texts that take a block of their own, between short ones.
    for (std::size_t length : {300u, 70000u, 2u}) spellings.push_back(std::string(length, 'L'));
    // The second pass starts after all texts are in, so each lookup then runs against the fully
    // grown table.
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& spelling : spellings) trace.AddProduced(Token(ltIdent, spelling.c_str(), 1, 1, 1));
    trace.AddProduced(Token(ltBlank, "", 1, 1, 1));

    // Entry i and entry n + i were given the same text, and the last entry, at 2n, is the empty
    // one.
    const std::size_t n = spellings.size();
    ASSERT_EQ(trace.Top().size(), 2 * n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const TraceEntry first = trace.Top()[i];
        const TraceEntry again = trace.Top()[n + i];
        EXPECT_EQ(first.lexeme.text, spellings[i].c_str());
        // Spelling alone would also match if the text had been kept twice; equal Kept values show
        // that both entries refer to one copy.
        EXPECT_EQ(first.lexeme.text.Kept(), again.lexeme.text.Kept()) << spellings[i];
    }
    EXPECT_TRUE(trace.Top()[2 * n].lexeme.text.isEmpty());

    // A table cleared and filled again in another order finds its own texts.
    TraceTable table;
    // Four blanks are the first text kept before the clear and the second after it. A lookup entry
    // that survived the clear would lead to the wrong text.
    for (const char* text : {"    ", "A", "        "}) table.KeepText(String(text));
    table.clear();
    const std::uint32_t other = table.KeepText(String("AB"));
    const std::uint32_t blanks = table.KeepText(String("    "));
    EXPECT_EQ(table.Units(other), u"AB");
    EXPECT_EQ(table.Units(blanks), u"    ");
    EXPECT_EQ(table.KeepText(String("    ")), blanks);
}

// A program's worth of loose tokens as a source gives them (mostly each just
// after the one before, new lines, other files, gaps, extents that are not
// their text's, odd kinds) reads back the same in order and by place, over
// many blocks of the trace.
TEST(VAZMacroTree, LooseTokensReadBackInOrderAndByPlace) {
    std::vector<std::string> spellings;
    // Each third spelling is a single letter and the others are N with a number: 0 gives A, 1
    // gives N1, 3 gives D.
    for (int i = 0; i < 300; ++i) spellings.push_back(i % 3 ? "N" + std::to_string(i) : std::string(1, char('A' + i % 26)));
    std::vector<lex> tokens;
    int file = 1;
    unsigned line = 1, column = 1;
    for (int i = 0; i < 150000; ++i) {
        const std::string& text = spellings[std::size_t(i * 7) % spellings.size()];
        // The file switches between 1 and 3 after long stretches, while the line goes on counting,
        // so the file alone breaks the sequence.
        if (i % 5000 == 4999) file = file == 1 ? 3 : 1;
        // Each seventh token starts 1 to 3 lines further down at column 2. The next statement adds
        // a gap of three columns on each eleventh, so that some tokens share a line with the one
        // before without touching it.
        if (i % 7 == 6) line += 1 + unsigned(i % 3), column = 2;
        if (i % 11 == 10) column += 3;
        // Most kinds are below 60. Each 401st token gets one from 70 to 74, too large to pack; i =
        // 401 gives 71.
        const int kind = i % 401 == 0 ? 70 + i % 5 : i % 60;
        // Each 97th token stops a line below its start, and each 89th stops two columns beyond the
        // end of its text. In both cases the stop cannot be derived from the start and the length
        // of the text.
        const unsigned stopLine = i % 97 == 0 ? line + 1 : line;
        const unsigned stopColumn = column + unsigned(text.size()) - 1 + (i % 89 == 0 ? 2 : 0);
        tokens.push_back(lex(lextype(kind), String(text.c_str()), Pos(file, Coord(0, line, column, 0)),
                             Pos(file, Coord(0, stopLine, stopColumn, 0))));
        // The next token begins right after this stop unless one of the rules above moves it. A
        // token of two letters at column 5 stops at 6, so the next starts at 7.
        line = stopLine;
        column = stopColumn + 1;
    }
    MacroTreeInfo trace;
    trace.recording = true;
    for (const lex& token : tokens) trace.AddProduced(token);

    auto same = [&](const TraceEntry& entry, std::size_t i) {
        const lex& want = tokens[i];
        return entry.node == nullptr && entry.lexeme.text == want.text && entry.lexeme.kind == want.kind &&
               Position(entry.lexeme.start) + "-" + Position(entry.lexeme.stop) ==
                   Position(want.start) + "-" + Position(want.stop);
    };
    ASSERT_EQ(trace.Top().size(), tokens.size());
    std::size_t i = 0;
    // Walking the entries can carry the position on from token to token, while access by index has
    // to find its place anew. Both ways are checked against the same list.
    for (const TraceEntry& entry : trace.Top()) {
        ASSERT_TRUE(same(entry, i)) << "in order, token " << i;
        ++i;
    }
    EXPECT_EQ(i, tokens.size());
    // The first and last entries, and the ones on either side of index 64.
    for (std::size_t at : {std::size_t(0), std::size_t(63), std::size_t(64), std::size_t(65), tokens.size() - 1})
        EXPECT_TRUE(same(trace.Top()[at], at)) << "by place, token " << at;
    // The step 997 has no factor in common with 64, so the samples do not fall on the same offset
    // within a group of 64 each time.
    for (std::size_t at = 1; at < tokens.size(); at += 997) EXPECT_TRUE(same(trace.Top()[at], at)) << "by place, token " << at;
}

// Loose tokens are stored in runs (in the compact form): runs cut by nodes
// kept aside (includes around the run and restart lengths) and by
// replacements kept in the stream restore in order, and store again to the
// same bytes, in either form.
TEST_F(VAZMacroTreeFiles, LooseTokenRunsCutByNodesStoreAndRestoreInOrder) {
    TextLayout text;
    auto* trace = new MacroTreeInfo;
    text.SetMacroTree(trace);
    trace->recording = true;
    // An include is put before the first token, around 64 and 128, and before the last token, so
    // runs of different lengths are cut, among them runs of a single token.
    const int includesBefore[] = {0, 63, 64, 65, 129, 200, 299};
    unsigned column = 1;
    for (int i = 0; i < 300; ++i) {
        if (std::find(std::begin(includesBefore), std::end(includesBefore), i) != std::end(includesBefore)) {
            trace->StartInclude(Token(ltIdent, "COPY1", 1, 1, column));
            trace->AddProduced(Token(ltIdent, "C", 2, 1, unsigned(i + 1)));
            trace->EndInclude();
        }
        // True for tokens 50, 147 and 244, none of which has an include in front of it.
        if (i % 97 == 50) {  // a loop's value, kept in the stream
            trace->StartVarSubst(Token(ltIdent, "I", 1, 1, column));
            trace->AddProduced(Token(ltNumber, "7", 1, 1, column));
            trace->AddRetVal(String("7"));
            trace->EndVarSubst();
        }
        // The line goes up after 40 tokens but the column keeps rising, so a token that opens a
        // new line breaks the sequence by its line only.
        trace->AddProduced(Token(i % 2 ? ltIdent : ltComma, i % 2 ? "N" : ",", 1, 2 + unsigned(i / 40), column++));
    }

    // Both wire forms are stored from the same trace, and each result must be stable when it is
    // restored and stored again in its own form.
    for (const auto wire : {ObjectStore::Wire::Fixed, ObjectStore::Wire::Compact}) {
        const auto bytes = layout_test::Store(text, wire);
        auto restored = layout_test::Restore<TextLayout>(bytes);
        ASSERT_NE(restored, nullptr) << int(wire);
        EXPECT_EQ(Shape(*restored->MacroTree()), Shape(*trace)) << int(wire);
        EXPECT_EQ(layout_test::Store(*restored, wire), bytes) << int(wire);
    }
}

// A token is kept as following the one before only when its file, line and
// column all follow; each of them alone differing must read back as given.
TEST(VAZMacroTree, ATokenFollowsTheOneBeforeOnlyInFileLineAndColumn) {
    struct Case {
        const char* what;
        const char* text;
        int file;
        unsigned line, column, stopColumn;
    };
    // Each row is compared with the stop of the row before. B continues A's column 10 with 11 but
    // is a line further on, and C changes only the file. EE starts at the largest unsigned column,
    // so its stop wraps to 0 and F follows at 1. HH would end at column 4 by its length but is
    // given 5.
    const Case kCases[] = {
        {"first", "A", 1, 5, 10, 10},
        {"next line, next column", "B", 1, 6, 11, 11},
        {"next file, next column", "C", 2, 6, 12, 12},
        {"next column", "D", 2, 6, 13, 13},
        {"a column that wraps", "EE", 2, 6, 0xFFFFFFFFu, 0},
        {"after the wrap", "F", 2, 6, 1, 1},
        {"line before, next column", "G", 2, 5, 2, 2},
        {"a stop beyond the text", "HH", 2, 5, 3, 5},
    };
    MacroTreeInfo trace;
    trace.recording = true;
    std::vector<lex> tokens;
    for (const Case& c : kCases) {
        tokens.push_back(lex(ltIdent, String(c.text), Pos(c.file, Coord(0, c.line, c.column, 0)),
                             Pos(c.file, Coord(0, c.line, c.stopColumn, 0))));
        trace.AddProduced(tokens.back());
    }
    ASSERT_EQ(trace.Top().size(), std::size(kCases));
    std::size_t i = 0;
    for (const TraceEntry& entry : trace.Top()) {
        EXPECT_EQ(Position(entry.lexeme.start) + "-" + Position(entry.lexeme.stop),
                  Position(tokens[i].start) + "-" + Position(tokens[i].stop))
            << kCases[i].what;
        ++i;
    }
}

// Kind, text (non-ASCII units as numbers) and extent of a token.
std::string Units(std::u16string_view text) {
    std::string s;
    for (char16_t unit : text) s += unit < 0x80 ? std::string(1, char(unit)) : "\\" + std::to_string(unit);
    return s;
}
std::string Describe(int kind, std::u16string_view text, const Pos& start, const Pos& stop) {
    return std::to_string(kind) + " '" + Units(text) + "' " + Position(start) + "-" + Position(stop);
}
std::string Describe(const TraceToken& t) { return Describe(int(t.kind), t.text.View(), t.start, t.stop); }
std::string Describe(const lex& t) { return Describe(int(t.kind), t.text.view(), t.start, t.stop); }

std::string Describe(const MacroTreeNode& node) {
    std::string s = "node " + std::to_string(node.kind) + " " + Describe(node.Lexeme()) + " [";
    for (std::size_t i = 0; i < node.produced.size(); ++i) s += Describe(node.produced.Token(i)) + "; ";
    s += "] value '" + Units(node.retVal.View()) + "' {";
    // A child whose parent pointer does not lead back to this node adds a remark to the text,
    // which makes the comparison fail without a separate check.
    for (const auto& child : node.children) s += Describe(*child) + (child->parent == &node ? "" : " (parent?)") + "; ";
    return s + "}";
}

std::string Describe(const TraceEntry& entry) {
    if (!entry.node) return "lexeme " + Describe(entry.lexeme);
    return Describe(*entry.node);
}

// Replacements at top level, those kept among the loose tokens (nothing
// nested but a procedure's call, a few tokens) and those that stay nodes,
// read back in order and by place as recorded: kind, opening token, produced
// tokens, value, the calls in them. Repeated past many restarts and blocks of
// the stream; the trace stores, restores and stores again to the same bytes.
TEST_F(VAZMacroTreeFiles, ReplacementsReadBackAsRecordedWhereverTheyAreKept) {
    const lex at = Token(ltIdent, "I", 1, 2, 22);
    auto atI = [&](lextype kind, std::string text) { return lex(kind, String(text), at.start, at.stop); };
    const lex elsewhere(ltIdent, String("FAR"), Pos(3, Coord(0, 70000, 9, 0)), Pos(4, Coord(0, 1, 70000, 0)));
    // Combines what is out of the ordinary: a kind beyond a byte, text units outside ASCII and no
    // file.
    const lex oddKinds(lextype(300), String(u"\u00e4\uffff"), Pos(-1, Coord()), Pos(-1, Coord()));
    const lex callAt = atI(ltString, "F");
    std::vector<lex> eight, nine;
    for (unsigned i = 0; i < 9; ++i) {
        // Two lists that differ by one token, for the rows on either side of the number that is
        // still kept loose.
        if (i < 8) eight.push_back(Token(ltIdent, "T", 1, 3, i + 1));
        nine.push_back(Token(ltIdent, "T", 1, 3, i + 1));
    }
    const lex loose = Token(ltSemicolon, ";", 1, 2, 23);
    struct Case {
        const char* what;
        int kind;
        lex opening;
        std::vector<lex> produced;
        const char* value;        // null: none given
        std::vector<lex> calls;   // opened and closed inside it, in turn
        const char* callValue;    // each call's; null: none given
        bool tokenInCall = false; // the first call produces a token
        bool processLine = false; // a *PROCESS line recorded while it is open
    };
    const int var = MacroTreeNode::mkVarSubst, proc = MacroTreeNode::mkProcSubst, call = MacroTreeNode::mkProcCall;
    // The rows vary one thing at a time: the value against the produced tokens, the extents, the
    // number of tokens, and what happens inside the node. A value may equal its token, differ only
    // in leading blanks, be unrelated or be missing.
    const Case kCases[] = {
        {"a loop's value", var, at, {atI(ltNumber, "1234567")}, "      1234567", {}, nullptr},
        {"blanks and a value, as a rescan gives them", var, at, {atI(ltBlank, "      "), atI(ltNumber, "1234567")},
         "      1234567", {}, nullptr},
        {"a value other than its token", var, at, {atI(ltNumber, "17")}, " 18", {}, nullptr},
        {"a blank value", var, at, {atI(ltBlank, "  ")}, "  ", {}, nullptr},
        {"no token, no value", var, Token(ltBlank, "  ", 1, 7, 1), {}, nullptr, {}, nullptr},
        {"tokens of their own extents", proc, at, {elsewhere, oddKinds, atI(ltIdent, "")}, "FAR", {}, nullptr},
        {"a call's value", call, Token(ltString, "F", 1, 3, 5), {}, "'A'", {}, nullptr},
        {"opened by odd kinds", var, oddKinds, {oddKinds}, "\xc3\xa4", {}, nullptr},
        {"as many tokens as are kept loose", var, at, eight, "TTTTTTTT", {}, nullptr},
        {"one token more", var, at, nine, "TTTTTTTTT", {}, nullptr},
        {"a long value", var, at, {atI(ltString, std::string(20000, 'V'))}, "", {}, nullptr},
        {"a procedure's replacement and its call, as a loop gives them", proc, at,
         {atI(ltNumber, "1"), loose}, "       1", {callAt}, "       1"},
        {"a call of its own value and place", proc, at, {atI(ltIdent, "P")}, "P", {elsewhere}, "Q"},
        {"a call without a value", proc, at, {atI(ltIdent, "P")}, "P", {callAt}, nullptr},
        {"a call that produces a token", proc, at, {}, "P", {callAt}, "P", true},
        {"two calls", proc, at, {atI(ltIdent, "P")}, "P", {callAt, callAt}, "P"},
        {"a call in a variable's replacement", var, at, {atI(ltIdent, "P")}, "P", {callAt}, "P"},
        {"a process line meanwhile", var, at, {atI(ltIdent, "Q")}, "Q", {}, nullptr, false, true},
    };
    // Builds the expected text from the row alone, in the same layout as Describe for a node; the
    // two have to be changed together. The closing brace is left to the caller, so that nested
    // calls can be inserted first. A missing value and an empty one give the same text.
    auto describe = [](int kind, const lex& opening, const std::vector<lex>& produced, const char* value) {
        std::string s = "node " + std::to_string(kind) + " " + Describe(opening) + " [";
        for (const lex& token : produced) s += Describe(token) + "; ";
        return s + "] value '" + Units(String(value ? value : "").view()) + "' {";
    };

    TextLayout text;
    auto* trace = new MacroTreeInfo;
    text.SetMacroTree(trace);
    trace->recording = true;
    std::vector<std::string> expected, whats;
    // The rounds repeat the same rows, so each kind of replacement turns up at many different
    // places in the stream.
    for (int round = 0; round < 300; ++round) {
        for (const Case& c : kCases) {
            if (c.kind == var) trace->StartVarSubst(c.opening);
            if (c.kind == proc) trace->StartProcSubst(c.opening);
            if (c.kind == call) trace->StartProcCall(c.opening);
            std::string want = describe(c.kind, c.opening, c.produced, c.value);
            for (std::size_t i = 0; i < c.calls.size(); ++i) {
                const bool token = c.tokenInCall && i == 0;
                trace->StartProcCall(c.calls[i]);
                if (token) trace->AddProduced(loose);
                if (c.callValue) trace->AddRetVal(String(c.callValue));
                trace->EndProcCall();
                // A nested call is described as a child: its own text, the closing brace and a
                // separator, in the order in which the calls were made.
                want += describe(call, c.calls[i], token ? std::vector<lex>{loose} : std::vector<lex>{}, c.callValue) +
                        "}; ";
            }
            // The row's own tokens are added after its calls are closed, so they belong to the
            // outer replacement.
            for (const lex& token : c.produced) trace->AddProduced(token);
            if (c.processLine) trace->AddProcess(9, 1, String("*PROCESS;"));
            if (c.value) trace->AddRetVal(String(c.value));
            // This closes the open node whichever of the three kinds the row started. The loose
            // token that follows checks this: it is expected as an entry of its own and not among
            // the node's tokens.
            trace->EndVarSubst();
            trace->AddProduced(loose);

            expected.push_back(want + "}");
            whats.push_back(c.what);
            // The process line was recorded while the replacement was open, yet it is expected as
            // a separate top-level entry after it and not as its child.
            if (c.processLine) {
                const Pos line(1, Coord(0, 9, 1, 0));
                expected.push_back(describe(MacroTreeNode::mkProcess, lex(ltString, String("*PROCESS;"), line, line), {},
                                            nullptr) + "}");
                whats.push_back("the process line");
            }
            expected.push_back("lexeme " + Describe(loose));
            whats.push_back("the loose token after it");
        }
    }

    ASSERT_EQ(trace->Top().size(), expected.size());
    std::size_t i = 0;
    for (const TraceEntry& entry : trace->Top()) {
        // ASSERT ends the test at the first difference, because one misplaced entry would make the
        // thousands after it fail too.
        ASSERT_EQ(Describe(entry), expected[i]) << whats[i] << ", entry " << i;
        ++i;
    }
    for (std::size_t place : {std::size_t(0), std::size_t(63), std::size_t(64), expected.size() - 1})
        EXPECT_EQ(Describe(trace->Top()[place]), expected[place]) << whats[place] << ", by place " << place;
    // Starts at 1 and takes steps of 331, so access by index reaches different rows and different
    // distances from the points where reading can begin.
    for (std::size_t place = 1; place < expected.size(); place += 331)
        EXPECT_EQ(Describe(trace->Top()[place]), expected[place]) << whats[place] << ", by place " << place;

    const auto bytes = layout_test::Store(text);
    auto restored = layout_test::Restore<TextLayout>(bytes);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(Shape(*restored->MacroTree()), Shape(*trace));
    EXPECT_EQ(layout_test::Store(*restored), bytes);
}

TEST(VAZSourceStatistic, RecordsAreMadeZeroedOnFirstUseAndFreedWithTheRun) {
    StartSourceStatistics();
    // Finding does not create a record, unlike SourceStatisticOf, which makes a zeroed one on
    // first use.
    EXPECT_EQ(FindSourceStatistic(0), nullptr);
    ++SourceStatisticOf(0).sourceLines;
    ++SourceStatisticOf(0).sourceLines;
    ++SourceStatisticOf(3).blankLines;
    ASSERT_NE(FindSourceStatistic(0), nullptr);
    EXPECT_EQ(FindSourceStatistic(0)->sourceLines, 2u);
    EXPECT_EQ(FindSourceStatistic(0)->commentLines, 0u);
    EXPECT_EQ(FindSourceStatistic(3)->blankLines, 1u);
    // Two records are counted although the highest number used is 3; the files in between were
    // never asked for.
    EXPECT_EQ(PliSrcStat->Count(), 2);

    // Starting again drops the records of the earlier run, so counts do not add up across runs.
    StartSourceStatistics();
    EXPECT_EQ(FindSourceStatistic(0), nullptr);
    FreeSourceStatistics();
    // Freeing also clears the global pointer, so later code can tell that no run is active.
    EXPECT_EQ(PliSrcStat, nullptr);
}

}  // namespace
