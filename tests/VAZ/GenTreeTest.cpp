// The generation tree (recorded sections sorted by source position, dumped
// and replayed), the position order across include files, and the
// original-text reader.
#include "GenTestSupport.h"

#include "VAZ/Generation/GenTree.h"
#include "VAZ/Generation/InputReader.h"
#include "VAZ/Generation/RecordingOut.h"
#include "VAZ/Layout/SourceItem.h"
#include "baselib/FileTable.h"

#include <functional>

namespace {

lex At(const char* text, int line, int column, int file = 0) {
    const Pos at(FileCoordinate(file, line, column));
    lex token(ltIdent, String(text), at, at);
    token.id = 0;
    return token;
}

// A SmartOut whose executed commands go to a log: what a concrete writer
// receives outside a section and when a section is replayed.
class ReplayOut final : public SmartOut {
public:
    explicit ReplayOut(FCComparator* order) : SmartOut(order) {}
    ~ReplayOut() = default;

    void Out(const String& text, lex& token) override {
        NeedBufferizeCommand() ? SmartOut::Out(text, token) : log.Out(text, token);
    }
    void Out(const String& text) override { NeedBufferizeCommand() ? SmartOut::Out(text) : log.Out(text); }
    void Out(lex& token) override { NeedBufferizeCommand() ? SmartOut::Out(token) : log.Out(token); }
    void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) override {
        NeedBufferizeCommand() ? SmartOut::Begin(level, start, stop) : log.Begin(level, start, stop);
    }
    void End() override { NeedBufferizeCommand() ? SmartOut::End() : log.End(); }
    void Drop() override { log.Drop(); }
    bool Open() override { return true; }
    bool Append() override { return true; }
    bool Close() override { return true; }
    void ForceNewLine() override { log.ForceNewLine(); }
    void OutString(const String& text) override { log.OutString(text); }

    RecordingOut log;
};

class GenTreeTest : public ::testing::Test {
protected:
    // The one "gentree" dump of the project folder.
    std::string Dump() {
        std::string text;
        int dumps = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.dir))
            if (entry.path().filename().string().rfind("gentree", 0) == 0) {
                text = folder.Read(entry.path().filename().string());
                ++dumps;
            }
        EXPECT_EQ(dumps, 1);
        return text;
    }

    GenProjectFolder folder;
};

TEST_F(GenTreeTest, SectionsAreSortedDumpedAndReplayed) {
    struct Case {
        const char* what;
        std::function<void(ReplayOut&)> record;  // inside one section
        const char* replay;
        const char* dump;
    };
    const FileCoordinate none = FileCoordinate::None();
    const Case cases[] = {
        {"nothing recorded", [](ReplayOut&) {}, "", " UnorderedNode\n"},
        {"new text keeps its slot, positioned pieces go in source order",
         [](ReplayOut& out) {
             lex b = At("B", 5, 1), a = At("A", 2, 1);
             out.Out(b);
             out.Out(u"X");
             out.Out(a);
         },
         "=A X =B", " UnorderedNode\n   OutLexNode    0 2 1\n   StringNode    X\n   OutLexNode    0 5 1\n"},
        {"every container is sorted; a construct goes by its first positioned piece",
         [none](ReplayOut& out) {
             lex c = At("C", 9, 0), d = At("D", 8, 0), e = At("E", 7, 0);
             out.Begin(ConstrLevel::Line, none, none);
             out.Out(c);
             out.Out(u"NEW", d);
             out.End();
             out.Out(e);
         },
         "=E <2 +NEW =C >",
         " UnorderedNode\n   OutLexNode    0 7 0\n   BeginEndNode\n     OutChangedLexNode      0 8 0\n"
         "     OutLexNode      0 9 0\n"},
        {"a nested section is sorted with the outer one; a group goes by its lexeme",
         [](ReplayOut& out) {
             lex f = At("F", 6, 0), g = At("G", 4, 0), h = At("H", 1, 0);
             out.Out(f);
             out.SetUnordered();
             out.Out(g);
             out.ResetUnordered();
             out.GroupBegin(h);
             out.GroupEnd();
         },
         "=H =G =F", " UnorderedNode\n   GroupNode\n   UnorderedNode\n     OutLexNode      0 4 0\n   OutLexNode    0 6 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(folder.dir)) std::filesystem::remove(entry);
        SourcePoolItem main;
        FCComparator order(main);
        ReplayOut out(&order);
        out.SetUnordered();
        c.record(out);
        EXPECT_EQ(out.log.Log(), "");
        out.ResetUnordered();
        EXPECT_EQ(out.Root(), nullptr);
        EXPECT_EQ(out.log.Log(), c.replay);
        EXPECT_EQ(Dump(), c.dump);
    }
}

// Main file with two %INCLUDE statements, at lines 3 and 10.
TEST_F(GenTreeTest, PositionsOfIncludeFilesFollowTheirIncludeStatement) {
    SourcePoolItem main;
    main.subPool = new SourcePool(2);
    (*main.subPool)[0].item = SourceItem(new IncludeDescr(u"ONE", 2), 0, 0, FileCoordinate(0, 3, 4),
                                         FileCoordinate(0, 3, 16));
    (*main.subPool)[1].item = SourceItem(new IncludeDescr(u"TWO", 3), 0, 0, FileCoordinate(0, 10, 4),
                                         FileCoordinate(0, 10, 16));
    const FCComparator order(main);
    struct Case {
        FileCoordinate a, b;
        int expected;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}, 0},   {{0, 1, 5}, {0, 1, 2}, 1},  {{0, 1, 0}, {0, 2, 0}, -1},
        {{0, 2, 0}, {1, 5, 0}, -1},  // main before the include statement, then the include
        {{1, 5, 0}, {0, 5, 0}, -1},  // the include, then main after the statement
        {{1, 5, 0}, {1, 5, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(order.Compare(c.a, c.b), c.expected) << c.a.Line() << " " << c.b.Line();
        if (c.expected != 0) {
            EXPECT_EQ(order.Compare(c.b, c.a), -c.expected);
        }
    }
}

class InputReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFiles_ = *FileTable;
        FileTable->Reset();
        FileTable->Register(u"R.pli", u"VAZ");
    }
    void TearDown() override { *FileTable = savedFiles_; }

    GenProjectFolder folder;
    TextLayout layout;

private:
    CFileTable savedFiles_;
};

TEST_F(InputReaderTest, RangesAreReadAsTheLexerCounted) {
    std::ofstream(folder.dir / "R.pli", std::ios::binary) << "AB\tC\r\nXYZ\n";
    InputReader reader(&layout);
    struct Case {
        FileCoordinate start, stop;
        bool includeStart, includeStop;
        std::u16string text;
    };
    const Case cases[] = {
        {{0, 0, 8}, {0, 0, 8}, true, true, u"C"},  // a tab runs to the next multiple of 8
        {{0, 0, 0}, {0, 1, 1}, true, true, u"AB\tC\nXY"},
        {{0, 0, 0}, {0, 1, 1}, true, false, u"AB\tC\nX"},
        {{0, 0, 0}, {0, 1, 1}, false, true, u"B\tC\nXY"},
        {{0, 1, 2}, {0, 1, 2}, true, true, u"Z"},
        {{0, 0, 1}, {0, 0, 1}, true, true, u"B"},  // earlier than the last range
        {{0, 1, 2}, {0, 1, 2}, true, false, u""},
        {{0, 1, 0}, {0, 9, 0}, true, true, u"XYZ\n"},  // up to the end of the file
        {{0, 1, 0}, {0, 9, 0}, true, false, u"XYZ\n"},  // a stop past the end leaves nothing out
        {{0, 1, 0}, {0, 1, 2}, true, false, u"XY"},
        {{0, 0, 30}, {0, 1, 0}, true, false, u""},   // past the end of a line
        // A start left out that lies past the end of its line is no character:
        // the next line's first one stays.
        {{0, 0, 30}, {0, 1, 1}, false, true, u"XY"},
        {{0, 0, 30}, {0, 1, 1}, false, false, u"X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToConstChar());
        EXPECT_EQ(reader.GetText({c.start, c.stop, c.includeStart, c.includeStop}), c.text);
    }
    const FileLayout::MARGINS margins = reader.GetFileReader(0)->MarginsAt(3);
    EXPECT_EQ(margins.left, 2u);
    EXPECT_EQ(margins.right, 72u);
}

// Lines without tabs or double-byte characters are read by offset, the
// others unit by unit: both give the lexer's columns, across line ends too.
TEST_F(InputReaderTest, ColumnsAreTheLexersOnPlainAndMixedLines) {
    std::ofstream(folder.dir / "R.pli", std::ios::binary) << "ABCDEF\n\xE6\x97\xA5\tX\nHIJ";
    InputReader reader(&layout);
    InputFileReader* file = reader.GetFileReader(0);
    struct Case {
        FileCoordinate start, stop;
        std::u16string text;
        std::vector<int> columns;
        FileCoordinate after;
    };
    const Case cases[] = {
        {{0, 0, 2}, {0, 0, 4}, u"CDE", {2, 3, 4}, {0, 0, 5}},
        {{0, 0, 4}, {0, 1, 0}, u"EF\n\u65E5", {4, 5, 6, 0}, {0, 1, 1}},
        {{0, 1, 7}, {0, 2, 1}, u"X\nHI", {7, 8, 0, 1}, {0, 2, 2}},  // the tab counts the wide character twice
        {{0, 2, 1}, {0, 5, 0}, u"IJ", {1, 2}, {0, 2, 3}},              // the last line has no line end
        {{0, 0, 9}, {0, 1, 0}, u"\u65E5", {0}, {0, 1, 1}},            // past the end of a line: the next one
        {{0, 0, 3}, {0, 0, 1}, u"", {}, {0, 0, 3}},                    // a stop before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToConstChar());
        std::vector<int> columns;
        EXPECT_EQ(file->GetText({c.start, c.stop, true, true}, &columns), c.text);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(file->GetPosition(), c.after);
    }
}

// New text of a line goes inside the margins the line is read with: under
// an options line's from the line after it, in a member under its including
// file's at its %INCLUDE (a member has no options line of its own); column
// 2 is not read under MARGINS(3,100,1).
TEST_F(InputReaderTest, NewTextGoesInsideTheMarginsALineIsReadWith) {
    std::ofstream(folder.dir / "R.pli", std::ios::binary)
        << " /* first */\n*PROCESS MARGINS(3,100,1);\n1 P: PROC;\n  %INCLUDE MEM;\n*PROCESS MARGINS(2,60);\n END P;\n";
    std::ofstream(folder.dir / "MEM.pli", std::ios::binary) << "   DCL M FIXED BIN(31);\n";
    FileDescr member;
    member.name = u"MEM.pli";
    member.includeStart = FileCoordinate(0, 3, 2);
    FileTable->Append(member);
    InputReader reader(&layout);
    const struct {
        int file, line;
        std::uint32_t left, right;  // the output margins (2, 72) fitted
    } cases[] = {
        {0, 0, 2, 72}, {0, 1, 2, 72}, {0, 2, 3, 72}, {0, 5, 2, 60}, {1, 0, 3, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.file) + ":" + std::to_string(c.line));
        const FileLayout::MARGINS margins = reader.GetFileReader(c.file)->MarginsAt(c.line);
        EXPECT_EQ(margins.left, c.left);
        EXPECT_EQ(margins.right, c.right);
    }
}

TEST_F(InputReaderTest, ASourceThatCannotBeReadEndsTheRunWithAMessage) {
    InputReader reader(&layout);
    EXPECT_THROW(reader.GetText({{0, 0, 0}, {0, 0, 3}, true, true}), OriginalTextUnavailable);
    ASSERT_EQ(ErrorTable->Messages().size(), 1u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, 9275);
}

}  // namespace
