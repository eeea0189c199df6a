// The target view over a real workspace: the list it shows, the pane's
// read-only text or placeholder, the windows it refuses, opening an entry
// through a recorded desktop, its Tool band buttons, and a search that
// comes back round to where it began.
#include "controls/codeeditor/FindDialog.h"
#include "controls/targetview/TargetViewControl.h"
#include "guikit/DesktopOpener.h"
#include "DialogAnswerer.h"
#include "ViewsTestKit.h"

#include "repository/ObjectModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace views_test;
using targetview::TargetViewControl;


class TargetViewTest : public WorkspaceTest {
protected:
    // The list has one entry of each kind, and the tests address them by row: 0 is a text file, 1
    // a binary file, 2 a folder, and 3 a name for which no file is written.
    void SetUp() override {
        WorkspaceTest::SetUp();
        Write("Output/Targets/PAY/PAYROLL.pli", "PAYROLL: PROC;\n  RATE = 1;\n  PAY = RATE * 2;\nEND;\n");
        // Five bytes, the last two of them control characters, which is enough for the view to
        // show its binary placeholder.
        Write("Output/Targets/PAY/image.bin", std::string("GIF\x07\x01", 5));
        fs::create_directories(Workspace() / "Output/Targets/PAY/folder");
        Write("Output/Targets/PAY/bre.cmp", "//SOURCE:VAZ,PAYROLL.pli\nimage.bin\nfolder\nmissing.txt\n");
        id_ = Target("PAY", "Output/Targets/PAY/bre.cmp");
    }
    std::string id_;
};

TEST_F(TargetViewTest, ListsTheEntriesAndShowsTheFirstReadOnly) {
    auto* view = new TargetViewControl;
    // The action id makes refAction() return an action; the windows of the other tests leave it
    // out and get null there.
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(id_), "ViewTargetModel");
    ASSERT_EQ(window.Init(), 0);
    EXPECT_EQ(window.Caption(), "View Targets (PAY)");
    ASSERT_EQ(view->ListView().count(), 4);
    EXPECT_EQ(view->ListView().item(0)->text(), "PAYROLL.pli");
    // Row 0 is shown by the start itself, without a call to SelectEntry.
    EXPECT_TRUE(view->ShownPath().endsWith("PAY/PAYROLL.pli"));
    EXPECT_TRUE(view->Pane().ReadOnly());
    EXPECT_TRUE(view->Pane().text().startsWith("PAYROLL: PROC;"));
    // A binary file and a folder show a placeholder; a missing file changes nothing.
    view->SelectEntry(1);
    EXPECT_TRUE(view->Pane().text().startsWith("<binary file>"));
    // A placeholder is not a file's text, so no path is reported while one is shown.
    EXPECT_TRUE(view->ShownPath().isEmpty());
    view->SelectEntry(2);
    EXPECT_TRUE(view->Pane().text().startsWith("<directory>"));
    view->SelectEntry(3);
    // The text is still that of row 2, because selecting the missing file leaves the pane as it
    // was.
    EXPECT_TRUE(view->Pane().text().startsWith("<directory>"));
    EXPECT_TRUE(view->Pane().ReadOnly());
}

// Two different refusals: without an object Init returns 1, and with an object whose list file is
// missing it returns -1 after a message.
TEST_F(TargetViewTest, AWindowWithoutObjectOrListDoesNotStart) {
    auto* first = new TargetViewControl;
    TestWindow none(frontEnd_, host_, first, {});
    EXPECT_EQ(none.Init(), 1);
    // The object is registered with the path of a list that is never written.
    const std::string lost = Target("LOST", "Output/Targets/LOST/bre.cmp");
    DialogAnswerer answers;
    answers.Expect({{}, "Cannot find file", {}}, "OK");
    auto* second = new TargetViewControl;
    TestWindow missing(frontEnd_, host_, second, QString::fromStdString(lost));
    EXPECT_EQ(missing.Init(), -1);
    EXPECT_TRUE(answers.AllAnswered());
}

TEST_F(TargetViewTest, OpeningAnEntryGoesToTheDesktopOrSaysWhyNot) {
    auto* view = new TargetViewControl;
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(id_));
    ASSERT_EQ(window.Init(), 0);
    RecordingDesktop desktop;
    struct Case {
        int row;
        bool desktopAnswer;
        const char* message;  // empty: opened without a word
    };
    // A folder is handed over just like a file. Row 1 reaches the desktop, which declines it, and
    // that leads to the message. Row 3 fails before the desktop is asked, so its answer of true
    // plays no part.
    const Case cases[] = {
        {0, true, ""},
        {2, true, ""},
        {1, false, "There is no application associated with the given file name extension"},
        {3, true, "The specified file was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        desktop.handed.clear();
        desktop.answer = c.desktopAnswer;
        DialogAnswerer answers;
        if (*c.message) answers.Expect({"Open target file", c.message, {}}, "OK");
        view->SelectEntry(c.row);
        view->OpenSelectedEntry();
        EXPECT_TRUE(answers.AllAnswered());
        // The declined entry counts as handed over too; only the missing file never gets that far.
        EXPECT_EQ(desktop.handed.size(), c.row == 3 ? 0 : 1);
    }
}

TEST_F(TargetViewTest, ItsButtonsHoldTheBandWhileActiveAndFollowTheSourcePane) {
    auto* view = new TargetViewControl;
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(id_));
    ASSERT_EQ(window.Init(), 0);
    // The buttons are expected only once the window has been activated, not right after Init.
    view->ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_EQ(host_.Buttons(), QStringList({"ZvTargetView.Open", "ZvTargetView.Export", "ZvTargetView.View",
                                            "ZvTargetView.Sep1", "ZvTargetView.Print", "ZvTargetView.Find"}));
    EXPECT_TRUE(host_.FileCommandEnabled(ToolControl::kPrint));
    EXPECT_FALSE(host_.FileCommandEnabled(ToolControl::kSave));
    // Print and Find work on the source pane, so hiding it must switch both off; showing it again
    // brings Find back.
    view->ShowSourcePane(false);
    EXPECT_FALSE(host_.FileCommandEnabled(ToolControl::kPrint));
    EXPECT_FALSE(view->Menu()->findChild<QAction*>("mnuFind")->isEnabled());
    view->ShowSourcePane(true);
    EXPECT_TRUE(view->Menu()->findChild<QAction*>("mnuFind")->isEnabled());
    // The close query returns 0 and also takes the view's buttons off the band.
    EXPECT_EQ(view->ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
    EXPECT_TRUE(host_.Buttons().isEmpty());
}

TEST_F(TargetViewTest, AChangedObjectReloadsItsListAndADeletedOneClosesTheWindow) {
    auto* view = new TargetViewControl;
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(id_));
    ASSERT_EQ(window.Init(), 0);
    Write("Output/Targets/PAY/two.cmp", "PAYROLL.pli\n");
    // The list is read straight after this call, without running the event loop, so the reload has
    // to happen within Post. The count falls from 4 to 1.
    frontEnd_.Repository()->Post(ObjectEdit(id_).Set("Components", "Output/Targets/PAY/two.cmp"));
    ASSERT_EQ(view->ListView().count(), 1);
    EXPECT_TRUE(view->Pane().text().startsWith("PAYROLL: PROC;"));  // the pane keeps its text
    frontEnd_.Repository()->DeleteObjects({id_});
    // The closing, unlike the reload, is checked only after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.unloads, 1);
}

TEST_F(TargetViewTest, ASearchThatComesBackToItsFirstMatchSaysSo) {
    auto* view = new TargetViewControl;
    TestWindow window(frontEnd_, host_, view, QString::fromStdString(id_));
    ASSERT_EQ(window.Init(), 0);
    // The call returns while the dialog is open, which lets the test press its buttons itself.
    view->ShowFindDialog(true);
    auto* dialog = qobject_cast<FindDialog*>(QApplication::activeModalWidget());
    // If the dialog is not the active modal widget, the pointer is null at this point and the
    // first FindDialog among the top-level widgets is taken.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!dialog) dialog = qobject_cast<FindDialog*>(top);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetZvtEdit(), &view->Pane());
    EXPECT_EQ(dialog->CurrentTabKey(), "Find");
    dialog->SetFindWhat("RATE");
    // Wrapping is what carries the third step from the last match back to the first.
    dialog->findChild<QCheckBox*>("WrapCheck")->setChecked(true);
    DialogAnswerer answers;
    answers.Expect({{}, "The specified region has been searched.", {}}, "OK");
    QStringList found;
    for (int step = 0; step < 3; ++step) {
        dialog->FindNext();
        PaneRange selection;
        view->Pane().GetSelection(selection);
        found << QString("%1:%2").arg(selection.startY).arg(selection.startX);
    }
    EXPECT_EQ(found, QStringList({"1:2", "2:8", "1:2"}));
    // Coming back to 1:2 is still silent; the message belongs to the fourth step, which would go
    // on from the first match a second time.
    EXPECT_FALSE(answers.AllAnswered());
    dialog->FindNext();
    EXPECT_TRUE(answers.AllAnswered());
    dialog->hide();
}

}  // namespace
