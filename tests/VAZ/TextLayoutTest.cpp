/*
 * Checks what is recorded about the layout of source text: margin changes and comments for each
 * file, plus the source pool and macro trace that a TextLayout carries with them. The first tests
 * drive a single FileLayout through tables of calls and expected records. Later ones go through
 * TextLayout, which picks a file's layout by number, adds missing files and remembers the latest
 * comment for TouchComment. Fill builds the sample layout that the storage and dump tests share,
 * and these compare records, stored bytes and golden files.
 */
#include "VAZ/Layout/TextLayout.h"

#include "LayoutTestSupport.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/MacroTree/MacroTree.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"
#include "support/ProcessTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using layout_test::ProjectFolder;

// Serves both as the arguments of one ChangeMargins call and as the record expected from it.
struct Margin {
    unsigned left;
    unsigned right;
    unsigned line;
};

TEST(VAZTextLayout, MarginChangesAreKeptOnlyForLaterLines) {
    struct Case {
        const char* what;
        std::vector<Margin> calls;
        std::vector<Margin> kept;
    };
    // A change counts when its line is greater than that of the last kept one. In the third case
    // 10 is kept, 4 is dropped, and 11 is compared with 10 and kept.
    const Case kCases[] = {
        {"first change always records", {{2, 72, 7}}, {{2, 72, 7}}},
        {"same line twice keeps the first", {{2, 72, 5}, {3, 60, 5}}, {{2, 72, 5}}},
        {"earlier line is ignored", {{2, 72, 10}, {1, 80, 4}, {5, 70, 11}}, {{2, 72, 10}, {5, 70, 11}}},
    };
    for (const Case& c : kCases) {
        FileLayout file;
        for (const Margin& m : c.calls) file.ChangeMargins(m.left, m.right, m.line);
        // Asserted before the loop, since the loop indexes c.kept by the file's own count.
        ASSERT_EQ(file.MarginsCount(), int(c.kept.size())) << c.what;
        for (int i = 0; i < file.MarginsCount(); ++i) {
            EXPECT_EQ(file.GetLine(i), c.kept[i].line) << c.what;
            EXPECT_EQ(file.GetMargins(i).left, c.kept[i].left) << c.what;
            EXPECT_EQ(file.GetMargins(i).right, c.kept[i].right) << c.what;
        }
    }
}

struct Span {
    int startLine, startColumn, stopLine, stopColumn;
};

TEST(VAZTextLayout, CommentsAreKeptOnlyWhenTheyStartAfterThePreviousEnd) {
    struct Case {
        const char* what;
        std::vector<Span> added;
        std::vector<int> kept;  // indices into `added`
    };
    // The start is compared with the previous stop, by line and then by column. After a comment
    // ending at 1:10, a start at 1:11 is kept and one at 1:10 is dropped. After one running from
    // 1:5 to 3:2, a start at 3:4 is still kept.
    const Case kCases[] = {
        {"first comment always records", {{4, 1, 4, 9}}, {0}},
        {"same line, later column", {{1, 5, 1, 10}, {1, 11, 1, 20}}, {0, 1}},
        {"same line, column of the previous end", {{1, 5, 1, 10}, {1, 10, 1, 12}}, {0}},
        {"earlier line", {{3, 1, 4, 5}, {2, 1, 2, 5}}, {0}},
        {"line after a multi-line comment", {{1, 5, 3, 2}, {3, 4, 3, 9}, {4, 1, 4, 2}}, {0, 1, 2}},
    };
    for (const Case& c : kCases) {
        FileLayout file;
        for (const Span& s : c.added)
            file.AddComment(FileCoordinate(1, s.startLine, s.startColumn), FileCoordinate(1, s.stopLine, s.stopColumn));
        ASSERT_EQ(file.CommentsCount(), int(c.kept.size())) << c.what;
        for (int i = 0; i < file.CommentsCount(); ++i) {
            // Dropped comments leave gaps, so kept maps the position in the file back to the
            // position in added.
            const Span& s = c.added[std::size_t(c.kept[std::size_t(i)])];
            const FileLayout::COMMENT& got = *file.GetComment(i);
            EXPECT_EQ(got.start, FileCoordinate(1, s.startLine, s.startColumn)) << c.what;
            EXPECT_EQ(got.stop, FileCoordinate(1, s.stopLine, s.stopColumn)) << c.what;
            // A new comment starts out fresh; TouchComment on a TextLayout is what clears the
            // mark.
            EXPECT_EQ(got.fresh, 1) << c.what;
            EXPECT_EQ(got.deleted, 0) << c.what;
        }
    }
}

TEST(VAZTextLayout, CommentFromAnotherFileIsReported) {
    long reported = 0;
    // Counts only reports whose line argument is 130, so other assertions don't disturb the
    // result, but this number must follow if the expected report changes its line.
    AssertSink previous = SetAssertSink([&](const char*, int line) { reported += line == 130; });
    FileLayout file;
    file.AddComment(FileCoordinate(1, 1, 1), FileCoordinate(1, 1, 4));
    // Starts well after the first comment's end, so the file number, 2 after 1, is the only thing
    // out of place.
    file.AddComment(FileCoordinate(2, 5, 1), FileCoordinate(2, 5, 4));
    SetAssertSink(previous);
    EXPECT_EQ(reported, 1);
}

TEST(VAZTextLayout, FilesGrowOnDemandAndTouchReachesTheLatestComment) {
    TextLayout text;
    // Without a latest comment this does nothing and adds no file.
    text.TouchComment();
    EXPECT_EQ(text.Count(), 0);

    // Asking for file 5 creates files 0 to 5, which makes six.
    ASSERT_NE(text[5], nullptr);
    EXPECT_EQ(text.Count(), 6);
    // The last argument is the file number; a negative one must not add a file.
    text.ChangeMargins(2, 72, 1, -1);
    EXPECT_EQ(text.Count(), 6);

    text.AddComment(FileCoordinate(1, 1, 1), FileCoordinate(1, 1, 8));
    text.AddComment(FileCoordinate(1, 2, 1), FileCoordinate(1, 2, 8));
    text.AddComment(FileCoordinate(7, 3, 1), FileCoordinate(7, 3, 8));
    EXPECT_EQ(text.Count(), 8);
    text.TouchComment();
    // The latest comment is the one in file 7, so file 1's comments stay fresh although they were
    // added just before.
    EXPECT_EQ(text[7]->GetComment(0)->fresh, 0);
    EXPECT_EQ(text[1]->GetComment(1)->fresh, 1);

    // Going back to an earlier file moves the latest comment there, and only the new record, index
    // 2, is touched.
    text.AddComment(FileCoordinate(1, 9, 1), FileCoordinate(1, 9, 3));
    text.TouchComment();
    EXPECT_EQ(text[1]->GetComment(2)->fresh, 0);
    EXPECT_EQ(text[1]->GetComment(1)->fresh, 1);
}


// An include met at every pass of a loop adds a file at each pass, and the
// source's comments and the member's alternate: a file's layout is found by
// its number in constant time. Found by a walk of the files, the passes cost
// the square of their number; they now cost as much as comments alternating
// between two files (a generous factor of that, for a busy machine).
TEST(VAZTextLayout, ACommentFindsItsFileWhateverTheNumberOfFiles) {
    static constexpr int kPasses = 40000;
    // The CPU time of kPasses comments in the source (file 0) each followed by
    // one in file `member(pass)`, and that every comment was kept.
    const auto run = [](int (*member)(int)) {
        TextLayout text;
        EXPECT_NE(text[kPasses], nullptr);  // every file there: only the look-ups are timed
        const double start = zv_test::ProcessSeconds();
        for (int pass = 1; pass <= kPasses; ++pass) {
            // The pass number is the line, so lines rise within every file and no comment is
            // dropped for starting too early.
            text.AddComment(FileCoordinate(0, pass, 1), FileCoordinate(0, pass, 8));
            text.AddComment(FileCoordinate(member(pass), pass, 1), FileCoordinate(member(pass), pass, 8));
        }
        const double seconds = zv_test::ProcessSeconds() - start;
        EXPECT_EQ(text[0]->CommentsCount(), kPasses);
        return seconds;
    };
    // The baseline: the same number of comments, alternating between files 0 and 1.
    const double twoFiles = run([](int) { return 1; });
    const double fileAPass = run([](int pass) { return pass; });
    // The added 0.05 seconds keep the bound usable when the baseline is close to zero.
    EXPECT_LT(fileAPass, 10 * twoFiles + 0.05) << fileAPass << " s against " << twoFiles << " s";
}

// Two files with margins and comments, a pool and a macro trace.
void Fill(TextLayout& text) {
    text.ChangeMargins(2, 72, 1, 0);
    text.ChangeMargins(1, 80, 10, 0);
    text.AddComment(FileCoordinate(0, 2, 5), FileCoordinate(0, 2, 20));
    text.AddComment(FileCoordinate(0, 4, 1), FileCoordinate(0, 6, 3));
    // Clears the mark on file 0's second comment, so the sample holds both touched and fresh
    // comments.
    text.TouchComment();
    text.AddComment(FileCoordinate(1, 0, 9), FileCoordinate(1, 0, 30));
    text.ChangeMargins(2, 72, 1, 1);

    ItemTree root(SourceItem(new ItemDescr, 1, 50, FileCoordinate(), FileCoordinate::None()));
    root.Deep(new ItemTree(SourceItem(new IncludeDescr(String("COPY1"), 1), 5, 9, FileCoordinate(0, 3, 8),
                                      FileCoordinate(0, 3, 20))));
    // The root is a local and goes when this function returns, while the pool lives on in text.
    text.SetPool(SourcePool::CreatePool(&root));

    auto* trace = new MacroTreeInfo;
    trace->recording = true;
    // One substitution of X that yields 42: a restored trace must show one top entry with one
    // produced token.
    trace->StartVarSubst(layout_test::Token(ltIdent, "X", 1, 3, 2));
    trace->AddProduced(layout_test::Token(ltNumber, "42", 1, 3, 2));
    trace->EndVarSubst();
    text.SetMacroTree(trace);
}

// Counts are compared first, so that the loops never index past the end of b.
bool SameRecords(const FileLayout& a, const FileLayout& b) {
    if (a.MarginsCount() != b.MarginsCount() || a.CommentsCount() != b.CommentsCount()) return false;
    for (int i = 0; i < a.MarginsCount(); ++i) {
        if (a.GetLine(i) != b.GetLine(i) || std::memcmp(&a.GetMargins(i), &b.GetMargins(i), 8) != 0) return false;
    }
    // Padding bytes are not defined; the first 18 bytes of a comment are.
    for (int i = 0; i < a.CommentsCount(); ++i) {
        if (std::memcmp(a.GetComment(i), b.GetComment(i), 18) != 0) return false;
    }
    return true;
}

class VAZTextLayoutFiles : public ProjectFolder {};

TEST_F(VAZTextLayoutFiles, StoredLayoutRestoresFilesPoolAndTrace) {
    TextLayout text;
    Fill(text);
    // Kept for the later comparison: storing the restored layout must give the same bytes, which
    // also covers fields without a check of their own.
    const auto bytes = layout_test::Store(text);
    auto restored = layout_test::Restore<TextLayout>(bytes);
    ASSERT_NE(restored, nullptr);

    ASSERT_EQ(restored->Count(), 2);
    for (int f = 0; f < 2; ++f) EXPECT_TRUE(SameRecords(*(*restored)[f], *text[f])) << "file " << f;
    EXPECT_EQ((*restored)[0]->GetComment(1)->fresh, 0);

    ASSERT_NE(restored->Pool(), nullptr);
    const auto dump = [&](const SourcePool& p) { return Capture([&](TextFile& f) { p.Dump(f, 0); }); };
    EXPECT_EQ(dump(*restored->Pool()), dump(*text.Pool()));

    ASSERT_NE(restored->MacroTree(), nullptr);
    ASSERT_EQ(restored->MacroTree()->Top().size(), 1u);
    EXPECT_EQ(restored->MacroTree()->Top()[0].node->produced.size(), 1u);

    // Whatever was restored stores to the same bytes again.
    EXPECT_EQ(layout_test::Store(*restored), bytes);

    // A restored layout starts without a last comment.
    restored->TouchComment();
    // In the original, this comment was the latest one. That link is not restored, so the call
    // above leaves it fresh.
    EXPECT_EQ((*restored)[1]->GetComment(0)->fresh, 1);
}

TEST_F(VAZTextLayoutFiles, LayoutWithoutTraceRestoresAnEmptyTrace) {
    TextLayout text;
    text.ChangeMargins(2, 72, 1, 0);
    auto restored = layout_test::RoundTrip(text);
    ASSERT_NE(restored, nullptr);
    // No trace was set, yet the restored layout has an empty one, whereas a missing pool stays
    // null.
    ASSERT_NE(restored->MacroTree(), nullptr);
    EXPECT_TRUE(restored->MacroTree()->Top().empty());
    EXPECT_EQ(restored->Pool(), nullptr);
    EXPECT_EQ((*restored)[0]->MarginsCount(), 1);
}

TEST_F(VAZTextLayoutFiles, LayoutSharingAFileLayoutIsRejected) {
    Layout files;
    auto* shared = new FileLayout;
    files.Append(new TextEntry(shared));
    TextEntry* second = files.Append(new TextEntry(shared));
    const auto bytes = layout_test::Store(files);
    // Done after storing and before files is destroyed, so that the shared layout is left with one
    // owner to free it.
    second->fileLayout = nullptr;
    EXPECT_NE(layout_test::LoadError(bytes).find("object with two owners"), std::string::npos);
}

TEST_F(VAZTextLayoutFiles, DumpWritesOneGoldenFilePerSourceWhileTheSwitchIsOn) {
    // The table is shared by the whole program. After the reset, registration order gives MAIN.pli
    // number 0 and COPY1.inc number 1, the file numbers Fill uses.
    FileTable->Reset();
    FileTable->Register(String("src/MAIN.pli"), String("VAZ"));
    FileTable->Register(String("inc/COPY1.inc"), String("PLIINCLUDE"));
    TextLayout text;
    Fill(text);

    cfg->SetDump(false);
    text.Dump();
    // Checked before the switch goes on, while the folder can still be empty. Dump files later
    // take their names from the registered paths without the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    cfg->SetDump(true);
    text.Dump();
    for (const char* name : {"MAIN.pli.layout.dmp", "COPY1.inc.layout.dmp"}) {
        EXPECT_EQ(layout_test::ReadAll(dir / name),
                  layout_test::ReadAll(std::filesystem::path(ZIVO_FIXTURES_DIR) / "VAZ" / name))
            << name;
    }
    // Leaves no registered names behind for tests that run later.
    FileTable->Reset();
}

}  // namespace
