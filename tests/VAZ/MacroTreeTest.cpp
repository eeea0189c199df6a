#include "VAZ/MacroTree/MacroTree.h"

#include "LayoutTestSupport.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/MacroTree/SourceStatistic.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using layout_test::ProjectFolder;
using layout_test::Token;

std::string Position(const Pos& p) {
    return std::to_string(p.file) + ":" + std::to_string(p.coord.line) + ":" + std::to_string(p.coord.column);
}

// Kinds, token kinds and positions of a subtree, without texts.
std::string Shape(const MacroTreeNode& node) {
    std::string s = std::to_string(node.kind) + "<" + std::to_string(int(node.lexeme.kind)) + " " +
                    Position(node.lexeme.start) + "-" + Position(node.lexeme.stop) + ">[";
    for (const lex& t : node.produced) s += std::to_string(int(t.kind)) + "@" + Position(t.start) + " ";
    s += "]{";
    for (const auto& child : node.children) s += Shape(*child);
    return s + "}";
}

std::string Shape(const MacroTreeInfo& trace) {
    std::string s;
    for (const auto& node : trace.topNodes) s += Shape(*node) + ";";
    return s;
}

TEST(VAZMacroTree, NestedStartsBuildChildrenAndLooseTokensBecomeLexemNodes) {
    MacroTreeInfo trace;
    trace.recording = true;
    const lex a = Token(ltIdent, "A", 1, 1, 1);
    const lex b = Token(ltIdent, "B", 1, 2, 1);
    const lex t = Token(ltIdent, "T", 1, 3, 1);
    trace.StartProcSubst(a);
    trace.StartVarSubst(b);
    trace.AddProduced(t);
    trace.EndVarSubst();
    trace.EndProcSubst();
    trace.AddProduced(t);

    ASSERT_EQ(trace.topNodes.size(), 2u);
    const MacroTreeNode& top = *trace.topNodes[0];
    EXPECT_EQ(top.kind, MacroTreeNode::mkProcSubst);
    EXPECT_EQ(top.parent, nullptr);
    EXPECT_TRUE(top.produced.empty());
    ASSERT_EQ(top.children.size(), 1u);
    const MacroTreeNode& inner = *top.children[0];
    EXPECT_EQ(inner.kind, MacroTreeNode::mkVarSubst);
    EXPECT_EQ(inner.parent, &top);
    ASSERT_EQ(inner.produced.size(), 1u);
    EXPECT_EQ(inner.produced[0].text, "T");

    EXPECT_EQ(trace.topNodes[1]->kind, MacroTreeNode::mkLexem);
    EXPECT_EQ(trace.topNodes[1]->lexeme.text, "T");
    EXPECT_EQ(trace.Current(), nullptr);
}

TEST(VAZMacroTree, SubstitutionLevelCountsOpenSubstitutionsAndCallsOnly) {
    using Open = void (MacroTreeInfo::*)(const lex&);
    struct Case {
        const char* what;
        std::vector<Open> opens;
        unsigned level;
    };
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
        for (Open open : c.opens) (trace.*open)(token);
        EXPECT_EQ(trace.SubstLvl(), c.level) << c.what;
    }
}

TEST(VAZMacroTree, WithoutRecordingOnlyProcessLinesAreKept) {
    MacroTreeInfo trace;
    const lex token = Token(ltIdent, "M", 1, 1, 1);
    trace.StartProcSubst(token);
    trace.AddProduced(token);
    trace.AddMacroStmt(token);
    trace.AddRetVal(String("x"));
    trace.EndProcSubst();
    trace.AddProcess(4, 1, String("*PROCESS MARGINS(2,72);"));

    ASSERT_EQ(trace.topNodes.size(), 1u);
    const MacroTreeNode& process = *trace.topNodes[0];
    EXPECT_EQ(process.kind, MacroTreeNode::mkProcess);
    EXPECT_EQ(process.lexeme.kind, ltString);
    EXPECT_EQ(process.lexeme.text, "*PROCESS MARGINS(2,72);");
    EXPECT_EQ(Position(process.lexeme.start), "1:4:1");
    EXPECT_EQ(Position(process.lexeme.stop), "1:4:1");
    EXPECT_EQ(trace.SubstLvl(), 0u);
}

TEST(VAZMacroTree, ClosingOrReturningWithNothingOpenIsReported) {
    std::vector<int> lines;
    AssertSink previous = SetAssertSink([&](const char*, int line) { lines.push_back(line); });
    MacroTreeInfo trace;
    trace.recording = true;
    trace.EndInclude();
    trace.AddRetVal(String("v"));
    SetAssertSink(previous);
    EXPECT_EQ(lines, (std::vector<int>{176, 106}));
    EXPECT_TRUE(trace.topNodes.empty());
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
    trace.AddProduced(Token(ltIdent, "B", 2, 1, 2));
    trace.EndInclude();
    trace.AddMacroStmt(Token(ltPercent, "%", 1, 5, 2));
    trace.AddRetVal(String("'A'"));
    trace.EndProcCall();
    trace.AddProduced(Token(ltSemicolon, ";", 1, 6, 1));
    trace.StartVarSubst(Token(ltBlank, "  ", 1, 7, 1));
    trace.EndVarSubst();
}

class VAZMacroTreeFiles : public ProjectFolder {
protected:
    void SetUp() override {
        ProjectFolder::SetUp();
        if (!PLICfg) CreatePLICfg();
        ASSERT_NE(PLICfg, nullptr);
        savedDumpSetting = PLICfg->GetDumpMacroTree();
        FileTable->Reset();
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
    EXPECT_FALSE(back.recording);
    EXPECT_EQ(Shape(back), Shape(*trace));

    const MacroTreeNode& call = *back.topNodes[1];
    EXPECT_EQ(call.produced.size(), 2u);  // the blank token is stored though not dumped
    EXPECT_TRUE(call.lexeme.text.isEmpty());
    EXPECT_TRUE(call.retVal.isEmpty());
    EXPECT_EQ(call.children[0]->parent, nullptr);
}

TEST(VAZSourceStatistic, RecordsAreMadeZeroedOnFirstUseAndFreedWithTheRun) {
    StartSourceStatistics();
    EXPECT_EQ(FindSourceStatistic(0), nullptr);
    ++SourceStatisticOf(0).sourceLines;
    ++SourceStatisticOf(0).sourceLines;
    ++SourceStatisticOf(3).blankLines;
    ASSERT_NE(FindSourceStatistic(0), nullptr);
    EXPECT_EQ(FindSourceStatistic(0)->sourceLines, 2u);
    EXPECT_EQ(FindSourceStatistic(0)->commentLines, 0u);
    EXPECT_EQ(FindSourceStatistic(3)->blankLines, 1u);
    EXPECT_EQ(PliSrcStat->Count(), 2);

    StartSourceStatistics();
    EXPECT_EQ(FindSourceStatistic(0), nullptr);
    FreeSourceStatistics();
    EXPECT_EQ(PliSrcStat, nullptr);
}

}  // namespace
