// The edit pane on real files: code pages kept byte for byte, positions in
// characters, find, block comments, error marks.
#include "controls/codeeditor/ZvtEdit2.h"
#include "support/QtTestHome.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so no text, code page or read-only state carries
// over in the pane. The pane is a widget, so a QApplication has to exist before the fixture is
// constructed.
class ZvtEdit2Test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = zv_test::MakeTempFolder("zvtedit"); }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps the line ends as given on Windows too. The stream is a temporary that
    // closes at the end of its statement, so the bytes are written out before the pane gets the
    // path.
    QString Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return QString::fromStdString(path.string());
    }
    static std::string Read(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    fs::path folder_;
    ZvtEdit2 pane_;
};

struct RoundTrip {
    const char* codePage;
    // Holds its own length, since a plain C string would end at the NUL byte in one of the cases.
    std::string bytes;
};

TEST_F(ZvtEdit2Test, SavesWhatItLoadedByteForByte) {
    const RoundTrip cases[] = {
        {"Auto", " DCL X CHAR(3) INIT('\xE9t\xE9');\r\n END;\r\n"},  // not UTF-8: Windows-1252
        {"Auto", "\xEF\xBB\xBF DCL X CHAR(3) INIT('\xC3\xA9t\xC3\xA9');\n"},  // UTF-8 with its mark
        {"Windows-1252", "A\x80" "B\n"},
        {"UTF-8", std::string("A\0B\nC", 5)},  // a NUL byte stays
        {"Auto", "LAST LINE WITHOUT END"},
    };
    // One pane serves all the cases, so the code page is set anew before each load.
    for (const RoundTrip& c : cases) {
        ASSERT_TRUE(pane_.SetCodePage(c.codePage));
        const QString path = Write("src.pli", c.bytes);
        ASSERT_TRUE(pane_.LoadFile(path, "VAZ")) << c.bytes;
        EXPECT_FALSE(pane_.Modified());
        // Saving under a second name shows that bytes were written; over the source, a save that
        // did nothing would pass.
        const QString copy = QString::fromStdString((folder_ / "copy.pli").string());
        EXPECT_EQ(pane_.SaveFile(copy, true), 0);
        EXPECT_EQ(Read(copy), c.bytes);
    }
}

TEST_F(ZvtEdit2Test, RefusesWhatItCannotReadOrWrite) {
    ASSERT_TRUE(pane_.SetCodePage("UTF-8"));
    // In UTF-8, E9 opens a three-byte sequence, which a line end cannot continue. Under Auto the
    // same bytes load further down as Windows-1252.
    EXPECT_FALSE(pane_.LoadFile(Write("bad.pli", "A\xE9\n"), "VAZ"));
    EXPECT_FALSE(pane_.LoadFile(QString::fromStdString((folder_ / "missing.pli").string()), "VAZ"));
    EXPECT_FALSE(pane_.SetCodePage("EBCDIC-037"));

    // A Windows-1252 file stays one: a character it cannot hold fails the
    // save with a reason and leaves the file as it was.
    ASSERT_TRUE(pane_.SetCodePage("Auto"));
    const QString path = Write("latin.pli", "A\xE9\n");
    ASSERT_TRUE(pane_.LoadFile(path, "VAZ"));
    pane_.SetSelection({0, 0, 1, 0});
    ASSERT_TRUE(pane_.ReplaceSelection(QString::fromUtf8("\xCE\xA9")));  // Greek capital omega
    // A positive code means failure and is what GetErrorText turns into the reason; 0 means saved.
    const int code = pane_.SaveFile(path, true);
    EXPECT_GT(code, 0);
    EXPECT_FALSE(pane_.GetErrorText(code).isEmpty());
    EXPECT_EQ(Read(path), "A\xE9\n");
    EXPECT_TRUE(pane_.Modified());

    // A folder in the file's place: the write fails and says why.
    const QString folderPath = QString::fromStdString((folder_ / "dir").string());
    fs::create_directory(folder_ / "dir");
    EXPECT_GT(pane_.SaveFile(folderPath, true), 0);
}

TEST_F(ZvtEdit2Test, PositionsCountCharacters) {
    // Each accented letter takes two bytes in UTF-8, so ABC starts at byte 5 but at character 3,
    // and the first line has 8 bytes but a length of 6.
    ASSERT_TRUE(pane_.LoadFile(Write("u.pli", "\xC3\xA9\xC3\xA9 ABC\nSECOND\n"), "VAZ"));
    pane_.SetSelection({3, 0, 6, 0});
    PaneRange range;
    ASSERT_TRUE(pane_.GetSelection(range));
    EXPECT_EQ(range, (PaneRange{3, 0, 6, 0}));
    EXPECT_EQ(pane_.GetTextRange(range), "ABC");
    EXPECT_EQ(pane_.GetLineLength(0), 6);
    EXPECT_EQ(pane_.GetLineLength(7), 0);
    EXPECT_EQ(pane_.GetTextRange({4, 0, 3, 1}), "BC\nSEC");
    EXPECT_EQ(pane_.LineCount(), 3);

    EXPECT_TRUE(pane_.GotoPosition(2, 1, true));
    pane_.GetSelection(range);
    EXPECT_EQ(range, (PaneRange{2, 1, 2, 1}));
    EXPECT_FALSE(pane_.GotoPosition(0, 9, true));
}

// A caret placed while the pane is still narrow scrolls the text sideways;
// once the pane has its width, the located line shows from its first column
// again. A caret that does not fit from there keeps the text scrolled.
TEST_F(ZvtEdit2Test, ALocatedLineShowsFromItsFirstColumnWhenTheCaretFits) {
    ASSERT_TRUE(pane_.LoadFile(Write("w.pli", "  DCL TOTAL FIXED BIN(31) INIT(0); /* the total of the day's orders */\n" + std::string(400, 'X') + "\n"), "VAZ"));
    pane_.resize(200, 200);
    pane_.show();
    // Lets the show and the narrow size take effect before the caret is placed.
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane_.GotoPosition(66, 0, true));
    // Without a sideways scroll to undo, the check for 0 below would prove nothing.
    ASSERT_GT(pane_.SendScintilla(QsciScintilla::SCI_GETXOFFSET), 0);
    pane_.resize(800, 200);
    QCoreApplication::processEvents();
    pane_.ShowCaretFromFirstColumn();
    EXPECT_EQ(pane_.SendScintilla(QsciScintilla::SCI_GETXOFFSET), 0);

    // Column 390 lies far beyond 800 pixels at any readable font width, so the offset set by hand
    // has to survive the call.
    ASSERT_TRUE(pane_.GotoPosition(390, 1, true));
    pane_.SendScintilla(QsciScintilla::SCI_SETXOFFSET, 2400UL);
    pane_.ShowCaretFromFirstColumn();
    EXPECT_EQ(pane_.SendScintilla(QsciScintilla::SCI_GETXOFFSET), 2400);
}

TEST_F(ZvtEdit2Test, FindsInsideTheRangeAndWraps) {
    ASSERT_TRUE(pane_.LoadFile(Write("f.pli", "CALL A;\ncall b;\nCALLER;\n"), "VAZ"));
    // The end is the start of the empty line behind the last line end, so the three lines are
    // covered whole.
    PaneRange all{0, 0, 0, 3};
    PaneRange found;
    pane_.GotoPosition(0, 0, false);
    ASSERT_TRUE(pane_.FindText("call", true, true, false, true, false, all));
    pane_.GetSelection(found);
    EXPECT_EQ(found, (PaneRange{0, 1, 4, 1}));
    // Whole words skip CALLER; without wrapping the end stops the search.
    EXPECT_FALSE(pane_.FindText("CALL", true, false, true, true, false, all));
    EXPECT_TRUE(pane_.FindText("CALL", true, false, true, true, true, all));
    pane_.GetSelection(found);
    EXPECT_EQ(found, (PaneRange{0, 0, 4, 0}));
    // Upwards from the start wraps to the last match.
    EXPECT_TRUE(pane_.FindText("CALL", false, false, false, true, true, all));
    pane_.GetSelection(found);
    EXPECT_EQ(found, (PaneRange{0, 2, 4, 2}));
    EXPECT_FALSE(pane_.FindText("NOWHERE", true, false, false, true, true, all));
}

struct CommentCase {
    const char* type;
    std::string text, commented;
};

// PL/I lines get a pair of marks inside their indent and grow. In COBOL the star overwrites the
// blank in column 7, in MFS the one in column 1, so the code behind it keeps its columns.
// Uncommenting has to put that blank back to give the first text again.
TEST_F(ZvtEdit2Test, CommentsAndUncommentsLines) {
    const CommentCase cases[] = {
        {"VAZ", "  A = 1;\n  B = 2;\n", "  /*A = 1;*/\n  /*B = 2;*/\n"},
        {"COBOL", "000100     MOVE A TO B.\n000200     EXIT.\n", "000100*    MOVE A TO B.\n000200*    EXIT.\n"},
        {"MFS", " F1 DFLD POS=1\n F2 DFLD POS=2\n", "*F1 DFLD POS=1\n*F2 DFLD POS=2\n"},
    };
    for (const CommentCase& c : cases) {
        ASSERT_TRUE(pane_.LoadFile(Write("c.src", c.text), c.type));
        ASSERT_TRUE(pane_.CanComment());
        pane_.SetSelection({0, 0, 0, 2});  // ends at the third line's start: two lines
        pane_.CommentBlock(true);
        EXPECT_EQ(pane_.text().toStdString(), c.commented) << c.type;
        pane_.SelectAll();
        pane_.CommentBlock(false);
        EXPECT_EQ(pane_.text().toStdString(), c.text) << c.type;
    }
    ASSERT_TRUE(pane_.LoadFile(Write("plain.txt", "TEXT\n"), "FOLDER"));
    EXPECT_FALSE(pane_.CanComment());
}

TEST_F(ZvtEdit2Test, MarksErrorLines) {
    ASSERT_TRUE(pane_.LoadFile(Write("m.pli", "A;\nB;\nC;\n"), "VAZ"));
    EXPECT_EQ(pane_.LineIndexFromNumber(1), 1);
    EXPECT_LT(pane_.LineIndexFromNumber(9), 0);
    EXPECT_TRUE(pane_.SetLineClass(1, kErrorLine));
    EXPECT_TRUE(pane_.IsLineMarked(1));
    EXPECT_FALSE(pane_.IsLineMarked(0));
    EXPECT_TRUE(pane_.SetLineClass(1, 0));
    EXPECT_FALSE(pane_.IsLineMarked(1));
    EXPECT_FALSE(pane_.SetLineClass(9, kErrorLine));
    // Two lines are marked so that clearing just one of them would fail the test.
    pane_.SetLineClass(0, kErrorLine);
    pane_.SetLineClass(2, kErrorLine);
    pane_.ClearMarks();
    EXPECT_FALSE(pane_.IsLineMarked(0));
    EXPECT_FALSE(pane_.IsLineMarked(2));
}

TEST_F(ZvtEdit2Test, ReadOnlyRefusesChangesButLoads) {
    // Set before the load, to show that the lock holds off edits but not the filling of the pane.
    pane_.SetReadOnly(true);
    ASSERT_TRUE(pane_.LoadFile(Write("r.pli", "A;\n"), "VAZ"));
    EXPECT_EQ(pane_.text(), "A;\n");
    EXPECT_FALSE(pane_.ReplaceSelection("X"));
    // Gives no result to check here, so the unchanged text has to show that nothing was commented.
    pane_.CommentBlock(true);
    EXPECT_EQ(pane_.text(), "A;\n");
    EXPECT_FALSE(pane_.Modified());
}

}  // namespace
