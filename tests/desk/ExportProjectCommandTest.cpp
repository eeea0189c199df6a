// Project > Export Project to New Workspace over the real desk: a folder in
// the way goes only after the user agreed (an empty one silently), and a
// refused target changes nothing.
#include "DialogAnswerer.h"
#include "frontend/desk/startup/Desk.h"
#include "frontend/desk/startup/ExportProjectCommand.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the export command against a started desk whose open workspace is Bank.zvp in a temporary
// folder, and judges it by the files on disk afterwards. The command opens its dialogs itself, so
// each test queues the expected ones in the answerer before the call and asks AllAnswered after
// it. A dialog that nobody queued fails the test through onUnexpected.
class ExportProjectCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(desk.Start(error)) << error.toStdString();
        desk.UserOptions().Select("//BOOL[@ID='AutoRegCall']").attribute("VALUE").set_value("false");
        desk.Window().show();
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
        ASSERT_TRUE(desk.NewWorkspace(root.filePath("Bank.zvp")));
    }
    // The file dialog is matched by its title alone; the answer carries the chosen path and no
    // button.
    void ChooseFile(const QString& path) { answerer.Expect({{"Export Project to New Workspace", {}, {}}, {}, {{}, {path}}}); }

    // Members are destroyed in reverse order, so the desk is gone before the folder with its
    // workspace is removed.
    QTemporaryDir root;
    Desk desk{ZIVO_DATA_DIR, "/nonexistent/zvanalyze"};
    DialogAnswerer answerer;
};

TEST_F(ExportProjectCommandTest, AFolderInTheWayGoesOnlyAfterTheUserAgreed) {
    const struct {
        const char* what;
        bool filled;
        const char* answer;  // null: no question
        bool exported;
    } cases[] = {
        {"kept when the user says No", true, "No", false},
        {"replaced after Yes", true, "Yes", true},
        {"an empty folder goes without a question", false, nullptr, true},
    };
    for (const auto& c : cases) {
        QDir target(root.filePath("Target"));
        // Each row starts from an empty Target folder, so no keep.txt or Repository.db of the row
        // before can decide its result.
        ASSERT_TRUE(target.removeRecursively() && QDir().mkpath(target.path()));
        if (c.filled) {
            QFile file(target.filePath("keep.txt"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ChooseFile(root.filePath("Target.zvp"));
        // The empty-folder row queues no question, so asking one would fail it as unexpected.
        if (c.answer) answerer.Expect({"Export Project to New Workspace", "is not empty", {"Yes", "No"}}, c.answer);
        ExportProjectToNewWorkspace(desk.Front());
        EXPECT_TRUE(answerer.AllAnswered()) << c.what;
        // Only the "No" row keeps the file: filled and not exported. After "Yes" it must be gone,
        // and the empty folder never had it.
        EXPECT_EQ(QFile::exists(target.filePath("keep.txt")), c.filled && !c.exported) << c.what;
        EXPECT_EQ(QFile::exists(root.filePath("Target.zvp")), c.exported) << c.what;
        EXPECT_EQ(QFile::exists(target.filePath("Repository.db")), c.exported) << c.what;
        // Left in place, this file would bring an "already exists" question into the next row.
        QFile::remove(root.filePath("Target.zvp"));
    }
    EXPECT_EQ(desk.Front().GetZivoName(FrontEnd::kWorkspaceFile), root.filePath("Bank.zvp").toStdString());
}

// A run cancelled earlier leaves the cancel flag set; the export starts afresh.
TEST_F(ExportProjectCommandTest, ACancelLeftFromAnEarlierRunDoesNotEndTheExport) {
    desk.Front().SetCancelPressed(true);
    ChooseFile(root.filePath("Fresh.zvp"));
    ExportProjectToNewWorkspace(desk.Front());
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(QFile::exists(root.filePath("Fresh.zvp")));
    EXPECT_TRUE(QFile::exists(root.filePath("Fresh/Repository.db")));
}

TEST_F(ExportProjectCommandTest, TheOpenWorkspaceAndTheFolderHoldingItAreRefusedUntouched) {
    // The folder belonging to a target is its path without ".zvp": Bank.zvp means the open
    // workspace's own folder, and the second path means the folder that holds it.
    for (const QString& zvp : {root.filePath("Bank.zvp"), root.path() + ".zvp"}) {
        ChooseFile(zvp);
        // Only Bank.zvp exists as a file. Its "Yes" shows that the refusal comes even after the
        // user agreed to overwrite.
        if (QFile::exists(zvp)) answerer.Expect({"Export Project to New Workspace", "already exists", {"Yes", "No"}}, "Yes");
        answerer.Expect({"Export Project to New Workspace", "cannot be exported", {"OK"}}, "OK");
        ExportProjectToNewWorkspace(desk.Front());
        EXPECT_TRUE(answerer.AllAnswered()) << zvp.toStdString();
    }
    EXPECT_TRUE(QFile::exists(root.filePath("Bank/Repository.db")));
    EXPECT_EQ(desk.Front().GetZivoName(FrontEnd::kWorkspaceFile), root.filePath("Bank.zvp").toStdString());
}

}  // namespace
