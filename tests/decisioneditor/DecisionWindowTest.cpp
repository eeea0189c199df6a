// The decision editor's main window over a small workspace: start-up, the
// decision types, linking from the target list, Undo all, the close
// question, the kept settings, a project without decisions.
#include "controls/decisioneditor/DEEngine.h"
#include "controls/decisioneditor/DecisionWindow.h"
#include "controls/decisioneditor/DockSplitter.h"
#include "controls/decisioneditor/EditorTexts.h"

#include "DialogAnswerer.h"
#include "support/QtTestHome.h"
#include "workspace/FrontEnd.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace decisioneditor {
namespace {

// Drives the decision editor's real window over a fresh workspace in a temporary folder and checks
// each outcome twice where it matters: in the widgets and in the stored links. A test first
// creates its objects, then starts the tool through the engine and picks up the window from
// DecisionWindow::Current(), then clicks rows or triggers menu commands by name. Boxes open while
// an action is still running, so their answers must be queued before that action. The current
// window and the user settings outlive a single start, so the fixture clears both around each
// test.
class DecisionWindowTest : public ::testing::Test {
protected:
    DecisionWindowTest() : folder_(zv_test::MakeTempFolder("zvdecision-window")), frontEnd_(ZIVO_DATA_DIR) {}
    // The body runs before the members are destroyed, so a window that a test left open goes while
    // the front end it works on still exists. After a close Current() is null and there is nothing
    // to delete.
    ~DecisionWindowTest() override {
        if (DecisionWindow* window = DecisionWindow::Current()) delete window;
        zv_test::fs::remove_all(folder_);
    }
    void SetUp() override {
        // All tests of the program share one temporary home, so a restriction or pane arrangement
        // kept by an earlier test would otherwise change how this one starts.
        UserSettings::RemoveSection(ToolName());
        std::string error;
        // The workspace is created only if the front end started, and `error` then holds the
        // reason of whichever step failed. A fatal failure here keeps the test body from running
        // without a repository.
        ASSERT_TRUE(frontEnd_.Start(error) && frontEnd_.CreateWorkspace(folder_.string(), "ws", error)) << error;
    }

    // Needs an open workspace: once the workspace is closed, Repository() is null and this must
    // not be called.
    ObjectModel& Objects() { return *frontEnd_.Repository(); }

    // A program with an entry-variable decision and two candidate entries.
    void MakeDecisions() {
        ObjectModel& objects = Objects();
        const ObjectRef program = objects.NewObject("PROGRAM", "PROGA");
        decision_ = objects.NewObject("DECISION", "PROGA.ENTRYVAR").id;
        // The type decides which objects are offered as targets, here the two program entries. The
        // variable name is what the decision list shows in column 2.
        objects.Post(ObjectEdit(decision_).Set("DecisionType", "PROGRAMENTRY").Set("VariableName", "ENTRYVAR"));
        objects.Link(program.id, "CallsDecision", decision_);
        entry1_ = objects.NewObject("PROGRAMENTRY", "ENTRY1").id;
        entry2_ = objects.NewObject("PROGRAMENTRY", "ENTRY2").id;
        // Membership matters: by default the target list is restricted to the project, so an entry
        // left out here would not be offered.
        objects.IncludeInFolder(frontEnd_.CurrentProjectId(), {program.id, decision_, entry1_, entry2_});
    }

    // The engine returns 0 even when the window gives up during start-up, as with an unreadable
    // history, so the result can be null and callers must test it.
    DecisionWindow* Start() {
        DEEngine engine;
        EXPECT_EQ(engine.Run(frontEnd_, "ResolveDecisions", {}), 0);
        return DecisionWindow::Current();
    }

    // The window on the first decision, with the candidate row `target` ticked.
    DecisionWindow* StartLinked(const QString& target) {
        DecisionWindow* window = Start();
        if (!window) return nullptr;
        window->DecisionList()->setCurrentItem(window->DecisionList()->topLevelItem(0));
        // Fills the target list for the current decision, so the target row can be looked up only
        // after this call.
        window->SelectDecision();
        // The assertion inside Click leaves only Click: with a missing row the test is marked
        // failed, but the window is still returned.
        Click(Row(window->TargetList(), target));
        return window;
    }

    // Runs `act` expecting one box that holds `text`, answered by `button`.
    static void Answering(const char* text, const char* button, const std::function<void()>& act) {
        DialogAnswerer answers;
        // Queued before `act` runs, because the box is opened and answered inside that call.
        answers.Expect({"", text, {}}, button);
        act();
        EXPECT_TRUE(answers.AllAnswered());
    }

    std::vector<std::string> Resolutions() {
        std::vector<std::string> ids;
        // Reads the links from the repository rather than from the window, so a test sees what was
        // really stored and not just what is displayed.
        for (const ObjectRef& target : Objects().RelatedBy(decision_, "ResolvesToPROGRAMENTRY", true)) ids.push_back(target.id);
        return ids;
    }

    // A click on a row's check box; the editor handles it once the click is done.
    static void Click(QTreeWidgetItem* row) {
        ASSERT_TRUE(row);
        row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Changing the check state only notifies the editor, which does the linking from the event
        // queue. Without this call the next check would still see the old links.
        QCoreApplication::processEvents();
    }

    // Compares the whole text of column 0 among the top-level rows and returns the first match.
    // Null means no such row, which tests also use to show that a target is not offered.
    static QTreeWidgetItem* Row(QTreeWidget* list, const QString& text) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == text) return list->topLevelItem(i);
        return nullptr;
    }

    zv_test::fs::path folder_;
    FrontEnd frontEnd_;
    // Filled by MakeDecisions and empty in a test that does not call it.
    std::string decision_, entry1_, entry2_;
};

TEST_F(DecisionWindowTest, StartListsTheProjectsDecisionsByType) {
    MakeDecisions();
    DecisionWindow* window = Start();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Decision Editor - ws (ws)");
    EXPECT_FALSE(window->StartupInProgress());
    QComboBox* types = window->DecisionTypeCombo();
    ASSERT_GE(types->count(), 2);
    EXPECT_EQ(types->itemText(0), DeText(500));
    // Entry 0 is the fixed text checked above and findText gives -1 for no match, so at least 1
    // means found among the real types.
    EXPECT_GE(types->findText("Program Entry"), 1);  // the type's caption, not its model name
    ASSERT_EQ(window->DecisionList()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = window->DecisionList()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "PROGA");
    EXPECT_EQ(row->text(2), "ENTRYVAR");
    // An unresolved decision shows "Some " and the caption of its target type instead of a
    // target's name.
    EXPECT_TRUE(row->text(5).startsWith("Some "));
    EXPECT_EQ(window->Splitter()->Pane("Decisions")->Caption(), "Decision List [ 1 ]");
    // At the opening size every column's header and every cell shows whole,
    // the last one ("Resolved To": "Some Program Entry") too: a list too
    // narrow for them scrolls sideways rather than cutting them.
    QTreeWidget* list = window->DecisionList();
    const QFontMetrics metrics(list->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << list->headerItem()->text(c).toStdString();
        EXPECT_GE(list->columnWidth(c), metrics.horizontalAdvance(row->text(c))) << row->text(c).toStdString();
    }
}

TEST_F(DecisionWindowTest, CheckingATargetLinksAtOnceAndUndoAllTakesItBack) {
    MakeDecisions();
    DecisionWindow* window = Start();
    ASSERT_TRUE(window);
    window->DecisionList()->topLevelItem(0)->setSelected(true);
    window->DecisionList()->setCurrentItem(window->DecisionList()->topLevelItem(0));
    window->SelectDecision();
    QTreeWidget* targets = window->TargetList();
    ASSERT_EQ(targets->topLevelItemCount(), 2);
    QTreeWidgetItem* entry = Row(targets, "ENTRY1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(window->Command("mnuEditUndoAll")->isEnabled());

    Click(entry);
    EXPECT_EQ(Resolutions(), std::vector<std::string>({entry1_}));
    EXPECT_EQ(window->DecisionList()->topLevelItem(0)->text(5), "ENTRY1");
    // The row is looked up again instead of using `entry`, so the check does not depend on the
    // list having kept the same row objects while it handled the click.
    EXPECT_EQ(Row(window->TargetList(), "ENTRY1")->checkState(0), Qt::Checked);
    EXPECT_TRUE(window->Command("mnuEditUndoAll")->isEnabled());

    window->Command("mnuEditUndoAll")->trigger();
    EXPECT_TRUE(Resolutions().empty());
    // The only change has been taken back, so there is nothing left to undo and the command is
    // disabled again.
    EXPECT_FALSE(window->Command("mnuEditUndoAll")->isEnabled());
    EXPECT_TRUE(window->DecisionList()->topLevelItem(0)->text(5).startsWith("Some "));
}

TEST_F(DecisionWindowTest, RestrictionToTheProjectNarrowsTheTargetsAndGreysOthersWithout) {
    MakeDecisions();
    Objects().NewObject("PROGRAMENTRY", "ELSEWHERE");  // not a member of the project
    DecisionWindow* window = Start();
    ASSERT_TRUE(window);
    window->DecisionList()->setCurrentItem(window->DecisionList()->topLevelItem(0));
    window->SelectDecision();
    EXPECT_TRUE(window->Command("mnuViewProjectRestricted")->isChecked());
    EXPECT_FALSE(Row(window->TargetList(), "ELSEWHERE"));
    EXPECT_EQ(window->TargetList()->topLevelItemCount(), 2);

    // Triggering the checked command unchecks it, and the list grows from the project's two
    // entries to all three in the workspace.
    window->Command("mnuViewProjectRestricted")->trigger();
    EXPECT_FALSE(window->ToolButton("View", "Target")->isChecked());  // the button follows the menu
    ASSERT_EQ(window->TargetList()->topLevelItemCount(), 3);
    EXPECT_EQ(Row(window->TargetList(), "ELSEWHERE")->foreground(0).color(), QColor(0x80, 0x80, 0x80));
    EXPECT_NE(Row(window->TargetList(), "ENTRY1")->foreground(0).color(), QColor(0x80, 0x80, 0x80));

    window->ToolButton("View", "Target")->trigger();  // and the menu follows the button
    EXPECT_TRUE(window->Command("mnuViewProjectRestricted")->isChecked());
    EXPECT_EQ(window->TargetList()->topLevelItemCount(), 2);
}

TEST_F(DecisionWindowTest, DeleteAllResolutionsAsksFirstAndLogsTheCount) {
    MakeDecisions();
    DecisionWindow* window = StartLinked("ENTRY1");
    ASSERT_TRUE(window);
    ASSERT_EQ(Resolutions(), std::vector<std::string>({entry1_}));
    const auto unlinkAll = [&] { window->Command("mnuEditUnlinkAll")->trigger(); };
    Answering("Delete the decision resolution shown", "&No", unlinkAll);
    EXPECT_EQ(Resolutions(), std::vector<std::string>({entry1_}));  // No keeps them
    Answering("Delete the decision resolution shown", "&Yes", unlinkAll);
    EXPECT_TRUE(Resolutions().empty());
    // The front end's log is expected to be the recording kind, which keeps its entries for
    // inspection. For another kind the cast gives null and the test stops here.
    auto* log = dynamic_cast<RecordingLog*>(&frontEnd_.Log());
    ASSERT_TRUE(log);
    ASSERT_FALSE(log->entries.empty());
    EXPECT_EQ(log->entries.back().operation, "Delete Decision Resolutions");
    EXPECT_EQ(log->entries.back().text, "1 decision resolution is deleted");
    EXPECT_TRUE(window->DecisionList()->topLevelItem(0)->text(5).startsWith("Some "));
}

TEST_F(DecisionWindowTest, CloseQuestionKeepsSavesOrUndoesTheChanges) {
    MakeDecisions();
    DecisionWindow* window = StartLinked("ENTRY2");
    ASSERT_TRUE(window);
    ASSERT_EQ(Resolutions(), std::vector<std::string>({entry2_}));
    const auto close = [&] { window->CloseFromCode(); };
    Answering("not yet in the history", "Cancel", close);
    ASSERT_EQ(DecisionWindow::Current(), window);  // still open, the link kept
    EXPECT_EQ(Resolutions(), std::vector<std::string>({entry2_}));
    // Unlike Cancel, No goes on with the close and first removes the link, so the repository is
    // back to its state before the session.
    Answering("not yet in the history", "&No", close);
    EXPECT_TRUE(Resolutions().empty());  // No took the change back
}

// The workspace never closes under the editor: its close asks the editor
// first, by the editor's own close; Cancel keeps both open, Yes closes the
// editor (the change in the history) and then the workspace.
TEST_F(DecisionWindowTest, TheWorkspaceClosesOnlyAfterTheEditorsOwnClose) {
    MakeDecisions();
    // A QPointer turns null when the window is destroyed, so the test can tell a closed window
    // from a deleted one.
    QPointer<DecisionWindow> window = StartLinked("ENTRY2");
    ASSERT_TRUE(window);
    const auto closeWorkspace = [&] {
        const bool closed = frontEnd_.CloseWorkspace();
        // Run after both answers: with Cancel, `closed` must be false and the window visible; with
        // Yes, `closed` must be true and the window hidden or gone.
        EXPECT_EQ(closed, window.isNull() || !window->isVisible()) << "closed exactly when the editor did";
    };
    Answering("not yet in the history", "Cancel", closeWorkspace);
    ASSERT_EQ(DecisionWindow::Current(), window.data());
    ASSERT_NE(frontEnd_.Repository(), nullptr) << "the workspace stays with its editor";
    EXPECT_EQ(Resolutions(), std::vector<std::string>({entry2_}));
    Answering("not yet in the history", "&Yes", closeWorkspace);
    EXPECT_EQ(DecisionWindow::Current(), nullptr);
    EXPECT_EQ(frontEnd_.Repository(), nullptr);
    // The window is closed but its object still exists here, since its deletion is only posted. It
    // must already have let go of its session, because the repository is gone.
    EXPECT_EQ(window->Session(), nullptr) << "nothing of the closed workspace is kept";
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // delivered by hand before the pointer is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(frontEnd_.CloseWorkspace()) << "no window is asked twice";
}

TEST_F(DecisionWindowTest, SavedChangesAreOfferedAgainAtTheNextStart) {
    MakeDecisions();
    DecisionWindow* window = StartLinked("ENTRY1");
    ASSERT_TRUE(window);
    window->Command("mnuFileSave")->trigger();
    window->CloseFromCode();  // saved: nothing asked
    // Someone else takes the link away; the history brings it back.
    Objects().Unlink(decision_, "ResolvesToPROGRAMENTRY", entry1_);
    DialogAnswerer answers;
    // The offer comes up during start-up, so the answer has to be queued before Start().
    answers.Expect({"", "1 logged modification.", {}}, "&Yes");  // one modification: the singular text
    ASSERT_TRUE(Start());
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(Resolutions(), std::vector<std::string>({entry1_}));
}

TEST_F(DecisionWindowTest, ArrangementAndRestrictionAreKeptBetweenRuns) {
    MakeDecisions();
    // Written in lower case on purpose: the word is understood in any case, and the close below
    // stores it back as "Workspace".
    WriteSetting("Settings", "DecisionTargets", "workspace");
    DecisionWindow* window = Start();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Command("mnuViewProjectRestricted")->isChecked());
    EXPECT_FALSE(window->ToolButton("View", "Target")->isChecked());
    window->Splitter()->SetPaneVisible("Source", false);
    window->CloseFromCode();
    EXPECT_EQ(ReadSetting("Settings", "DecisionTargets"), "Workspace");
    const QString kept = ReadSetting("Settings", "DecisionSplitter");
    // The stored text opens with the pane names as a signature, and the arrangement itself follows
    // it.
    EXPECT_TRUE(kept.startsWith("XDecisions,Objects,Source,Log")) << kept.toStdString();
    window = Start();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Splitter()->PaneVisible("Source"));
    EXPECT_TRUE(window->Splitter()->PaneVisible("Decisions"));
    window->CloseFromCode();
    // A kept arrangement that is not one this editor wrote gives the default panes.
    for (const char* kept : {"XDecisions,Objects,Source,Log1:(h500 Decisions", "XDecisions,Objects,Source,Log1:Decisions;",
                             "XDecisions,Objects,Source,Log1:(v500 (h500 Decisions Objects) (h500 Source Log));Decisions"}) {
        // The three texts carry the right signature, so it is the arrangement after it that must
        // be refused: an unclosed bracket, a single pane, and a full layout with text after it.
        // Each is written after the previous close, which stores an arrangement of its own.
        WriteSetting("Settings", "DecisionSplitter", kept);
        window = Start();
        ASSERT_TRUE(window) << kept;
        for (const char* pane : {"Decisions", "Objects", "Source", "Log"})
            EXPECT_TRUE(window->Splitter()->PaneVisible(pane)) << kept << " " << pane;
        window->CloseFromCode();
    }
}

TEST_F(DecisionWindowTest, AHistoryThatIsNoneStopsTheStartWithItsReason) {
    MakeDecisions();
    {
        // The inner block closes the stream, so the bad content is on disk before the editor opens
        // the history.
        std::ofstream bad(folder_ / "ws" / "Projects" / "ws" / "ZUR.mdb");
        bad << "not a database";
    }
    DialogAnswerer answers;
    answers.Expect({"", "ZUR.mdb", {"OK"}}, "OK");
    Start();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(DecisionWindow::Current(), nullptr);  // closed, nothing changed
    // SetUp removed the settings and the test wrote none, so this value can only come from the
    // failed run itself.
    EXPECT_EQ(ReadSetting("Settings", "DecisionTargets"), "Project");  // the unload still keeps the settings
    // One log entry for the failed start: the action, a failure and the reason.
    const auto* log = dynamic_cast<RecordingLog*>(&frontEnd_.Log());
    ASSERT_TRUE(log);
    // Fatal, because the checks below index the first entry.
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0].operation, "ResolveDecisions");
    EXPECT_EQ(log->entries[0].kind, 2);
    EXPECT_NE(log->entries[0].text.find("ZUR.mdb"), std::string::npos) << log->entries[0].text;
}

TEST_F(DecisionWindowTest, AProjectWithoutDecisionsLeavesOnlyTheHistoryAndClose) {
    DialogAnswerer answers;
    answers.Expect({"", "There are no DECISIONs in the current project", {"OK"}}, "OK");
    // MakeDecisions is not called, so the project is empty. The message is only a notice: the
    // window stays open, whereas an unreadable history closes it.
    DecisionWindow* window = Start();
    ASSERT_TRUE(window);
    EXPECT_TRUE(answers.AllAnswered());
    // In the File menu just Save is disabled; the menu's other commands tested below must stay
    // usable, so the menu cannot be disabled as a whole.
    for (const char* name : {"mnuEdit", "mnuView", "mnuExecute", "mnuFileSave"})
        EXPECT_FALSE(window->Command(name)->isEnabled()) << name;
    for (const char* name : {"mnuFileClearHistory", "mnuFileClose", "mnuHelp"})
        EXPECT_TRUE(window->Command(name)->isEnabled()) << name;
    EXPECT_FALSE(window->DecisionList()->isEnabled());
    EXPECT_FALSE(window->DecisionTypeCombo()->isEnabled());
}

}  // namespace
}  // namespace decisioneditor
