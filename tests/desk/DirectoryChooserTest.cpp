// The directory chooser: the path it returns, the move and apply-to-all
// answers, Cancel leaving everything as it was, and the question before an
// export into a folder that holds files.
#include "DialogAnswerer.h"
#include "dialogs/DirectoryChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Tests of ChooseDir, ChooseExportDir and DirectoryChooser that run with no person at the screen.
// A test first queues scripted answers in the answerer, then makes the call that opens the dialog,
// since the call returns only after the dialog is answered. It then compares the path and flags
// passed by reference with what the script should yield. The folders under root stand for the
// cases the chooser tells apart: empty, holding a file, and holding only a hidden one.
class DirectoryChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A dialog nobody queued fails the test, so a case that expects no question needs no check
        // of its own.
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
        QDir(root.path()).mkpath("empty");
        QDir(root.path()).mkpath("full");
        QFile file(root.filePath("full/a.pli"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDir(root.path()).mkpath("hidden");
        // The leading dot is what makes this file hidden.
        QFile hidden(root.filePath("hidden/.keep"));
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    }
    // Only builds the script; it takes effect once passed to answerer.Expect. The text is typed
    // before the boxes are ticked.
    ExpectedDialog Expect(const QString& title, const QString& typed, const QString& button,
                          const QStringList& checks = {}) {
        ExpectedDialog expected;
        expected.match.title = title;
        // Null and empty differ here: {} leaves the path box alone, while "" types an empty text
        // over it.
        if (!typed.isNull()) expected.actions.push_back({DialogAction::Type, "Text1", typed});
        for (const QString& check : checks) expected.actions.push_back({DialogAction::Check, check, "on"});
        expected.answer.button = button;
        return expected;
    }
    QTemporaryDir root;
    DialogAnswerer answerer;
};

TEST_F(DirectoryChooserTest, ThePathComesBackWithOneFinalSlash) {
    struct Case {
        QString typed, expected;
    };
    const std::vector<Case> cases = {
        {root.filePath("empty"), root.filePath("empty") + "/"},
        {root.filePath("empty") + "/", root.filePath("empty") + "/"},
        {root.filePath("not/yet/there"), root.filePath("not/yet/there") + "/"},  // made by the caller
    };
    for (const Case& c : cases) {
        answerer.Expect(Expect("Save as", c.typed, "OK"));
        QString path = root.path();
        EXPECT_TRUE(ChooseDir("Save as", path, false));
        EXPECT_EQ(path, c.expected);
    }
    // An empty path box takes the folder shown.
    answerer.Expect(Expect("Save as", "", "OK"));
    // The path goes in as the folder to start from and comes out as the answer.
    QString path = root.filePath("full");
    EXPECT_TRUE(ChooseDir("Save as", path, false));
    EXPECT_EQ(path, root.filePath("full") + "/");
}

TEST_F(DirectoryChooserTest, CancelLeavesThePathAndTheAnswersAlone) {
    answerer.Expect(Expect("Move to", root.filePath("empty"), "OK", {"CheckBoxMove", "cbxAll"}));
    QString path;
    bool move = false, all = false;
    EXPECT_TRUE(ChooseExportDir("Move to", path, move, all));
    EXPECT_TRUE(move);
    EXPECT_TRUE(all);
    // Cancel: the path and the move answer stay; "all" is the last OK's.
    answerer.Expect(Expect("Move to", root.filePath("full"), "Cancel"));
    // Set to values the first OK did not leave, so a kept value can be told from a rewritten one:
    // all goes in false and returns true.
    path = "unchanged";
    move = false;
    all = false;
    EXPECT_FALSE(ChooseExportDir("Move to", path, move, all));
    EXPECT_EQ(path, "unchanged");
    EXPECT_FALSE(move);
    EXPECT_TRUE(all);
    // Apply to All is never shown by ChooseDir, so its OK stores false.
    answerer.Expect(Expect("Save as", root.filePath("empty"), "OK", {"cbxAll"}));
    // The script does not touch CheckBoxMove, so the true expected afterwards is the one passed
    // in.
    bool moved = true;
    EXPECT_TRUE(ChooseDir("Save as", path, true, &moved));
    EXPECT_TRUE(moved);
    // Cancelling only reads back the remembered answer: all was true before, so false shows that
    // the OK in ChooseDir replaced it.
    answerer.Expect(Expect("x", {}, "Cancel"));
    ChooseExportDir("x", path, move, all);
    EXPECT_FALSE(all);
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(DirectoryChooserTest, AnExportIntoAFolderWithFilesAsksFirst) {
    const QString caption = chooser_text::kExportCaption;
    // Hidden files do not count; ordinary ones do, and No keeps the chooser open.
    answerer.Expect(Expect(caption, root.filePath("hidden"), "OK"));
    QString path;
    bool move = false, all = false;
    EXPECT_TRUE(ChooseExportDir(caption, path, move, all));
    answerer.Expect(Expect(caption, root.filePath("full"), "OK"));
    // Queued after the chooser because the question appears during its OK. The text needs to match
    // only in part.
    answerer.Expect({{"ZvDialogServ", "already contains some files", {"Yes", "No"}}, {}, {"No", {}, 0}});
    path = "kept";
    EXPECT_FALSE(ChooseExportDir(caption, path, move, all));
    EXPECT_EQ(path, "kept");
    answerer.Expect(Expect(caption, root.filePath("full"), "OK"));
    answerer.Expect({{"ZvDialogServ", "already contains some files", {"Yes", "No"}}, {}, {"Yes", {}, 0}});
    EXPECT_TRUE(ChooseExportDir(caption, path, move, all));
    EXPECT_EQ(path, root.filePath("full") + "/");
    // Another caption never asks.
    answerer.Expect(Expect("Export", root.filePath("full"), "OK"));
    EXPECT_TRUE(ChooseExportDir("Export", path, move, all));
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(DirectoryChooserTest, LevelUpStopsAtTheRootAndNewFoldersAreMadeInTheFolderShown) {
    DirectoryChooser chooser("Save as", root.filePath("full"), false, false, false);
    chooser.LevelUp();
    EXPECT_EQ(chooser.Folder(), root.path());
    // LevelUp has moved from full to root, so the new folder lands beside full, not inside it.
    EXPECT_TRUE(chooser.CreateFolder("made"));
    EXPECT_TRUE(QFileInfo(root.filePath("made")).isDir());
    // The second attempt fails because the first one made the folder.
    answerer.Expect({{"ZvDialogServ", "Cannot create directory made", {"OK"}}, {}, {"OK", {}, 0}});
    EXPECT_FALSE(chooser.CreateFolder("made"));
    chooser.ShowFolder("/");
    chooser.LevelUp();
    EXPECT_EQ(chooser.Folder(), "/");
    EXPECT_TRUE(answerer.AllAnswered());
    // ZIVO_CHOOSER_SHOT=FILE.png keeps a picture of the chooser over the test's folder.
    if (const char* shot = std::getenv("ZIVO_CHOOSER_SHOT")) {
        DirectoryChooser shown("Enter directory name to export to", root.path(), true, true, true);
        shown.show();
        // show() does not wait, so events are handled here, for about 400 ms (20 rounds of 20),
        // before the picture is taken.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        shown.grab().save(shot);
    }
}

}  // namespace
