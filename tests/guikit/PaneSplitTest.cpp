// The text of a nested pane layout: written and read back alike; a text of
// another version, a malformed one or one with other panes is refused, so
// the window falls back to its default layout.
#include "guikit/PaneSplit.h"

#include <gtest/gtest.h>

namespace {

// A text must name each of these exactly once: a repeated, absent or foreign name is refused.
// Their order is free, as the layout below that puts Folders last shows.
const QStringList kPanes = {"Folders", "List", "Preview"};

// Folders beside a nested split of List above Preview. Each number is the share of a split's first
// part, accepted from 1 to 999.
PaneSplit Explorer(int folders, int list) {
    return PaneSplit::Split(Qt::Horizontal, folders, PaneSplit::Pane("Folders"),
                            PaneSplit::Split(Qt::Vertical, list, PaneSplit::Pane("List"), PaneSplit::Pane("Preview")));
}

TEST(PaneSplitTest, ALayoutComesBackAsItWasWritten) {
    // The shares 1 and 999 are the outermost ones allowed, and the third layout nests its split in
    // the first part instead of the second.
    for (const PaneSplit& layout : {Explorer(333, 667), Explorer(1, 999),
                                    PaneSplit::Split(Qt::Vertical, 250, Explorer(400, 500).parts[1], PaneSplit::Pane("Folders"))}) {
        const QString text = WritePaneSplit(layout);
        QString error;
        const auto read = ReadPaneSplit(text, kPanes, error);
        ASSERT_TRUE(read) << text.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*read, layout) << text.toStdString();
    }
    // The round trip would still pass if writer and reader changed together, so the exact text is
    // fixed here as well.
    EXPECT_EQ(WritePaneSplit(Explorer(333, 667)), "1:(h333 Folders (v667 List Preview))");
}

TEST(PaneSplitTest, MalformedOrOtherVersionTextsAreRefusedWithTheReason) {
    // Each reason is only a part of the expected message, so the wording around it may change.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "no version"},
        {"(h333 Folders (v667 List Preview))", "no version"},
        {"0:(h333 Folders (v667 List Preview))", "version 0"},
        {"2:(h333 Folders (v667 List Preview))", "version 2"},
        {"1:(h333 Folders (v667 List Preview)", "\")\" expected"},
        {"1:(h333 Folders (v667 List Preview)) ", "unexpected text"},
        {"1:(x333 Folders (v667 List Preview))", "\"h\" or \"v\""},
        {"1:(h0 Folders (v667 List Preview))", "share"},
        {"1:(h1000 Folders (v667 List Preview))", "share"},
        {"1:(h99999999999 Folders (v667 List Preview))", "share"},
        {"1:(h333 Folders (v667 List List))", "panes"},
        {"1:(h333 Folders List)", "panes"},
        {"1:(h333 Folders (v667 List Secret))", "panes"},
        {"1:(h333  Folders (v667 List Preview))", "pane name"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ReadPaneSplit(c.text, kPanes, error)) << c.text;
        EXPECT_TRUE(error.contains(c.reason)) << c.text << ": " << error.toStdString();
    }
    QString error;
    // The text opens 100000 splits and closes none, so the depth limit has to stop the reader long
    // before the end.
    EXPECT_FALSE(ReadPaneSplit("1:" + QString("(h1 ").repeated(100000), kPanes, error));  // no stack overflow
    EXPECT_TRUE(error.contains("nested too deeply")) << error.toStdString();
}

}  // namespace
