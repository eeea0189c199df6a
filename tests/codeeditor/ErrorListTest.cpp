// The error list under the edit pane: items through the severity filter
// with their icons, showing and hiding with the error file, marking a
// diagnostic's line (also in the editor of the member it lies in), the
// refresh after the file changed; and the Verify dialog's lists.
#include "DialogAnswerer.h"
#include "EditorTestHost.h"
#include "controls/codeeditor/EditorQueries.h"
#include "controls/codeeditor/SaveFlow.h"
#include "repository/Repository.h"
#include "workspace/Options.h"
#include "controls/codeeditor/ErrorList.h"
#include "controls/codeeditor/VerifyDialog.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>


namespace {

const char kProgram[] =
    " MAIN: PROCEDURE OPTIONS(MAIN);\n"
    "   %INCLUDE DEFS;\n"
    "   TOTAL = ;\n"
    "   CALL X;\n"
    " END MAIN;\n";

// The workspace and the host are made anew for each test, but the installed error list and its
// severity filter are static and outlive a test. SetUp and TearDown therefore put those two into a
// known state.
class ErrorListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorList::Install();  // another suite may have plugged in its own
        // AddSource hands back the object's id, which the windows are opened by. The member is
        // stored as "DEFS." with its dot, while a diagnostic may name it "DEFS"; the member test
        // depends on that difference.
        program = ws.AddSource("VAZ", "MAIN.pli", "Sources/VAZ/MAIN.pli", kProgram);
        member = ws.AddSource("PLIINCLUDE", "DEFS.", "Sources/PLIINCLUDE/DEFS.pli", " DCL A FIXED;\n DCL B;\n");
    }
    // The filter is static, so one left behind would hide items in whichever test runs next.
    void TearDown() override { ErrorList::SetSeverityFilter({}); }
    // The diagnostics lie beside the source under its full file name plus ".errors". Write them
    // before Open to have them in the list from the start, or call CheckErrorList2 afterwards to
    // have them read again.
    void WriteErrors(const std::string& text) { ws.WriteFile("Sources/VAZ/MAIN.pli.errors", text); }
    // The caller owns the window, and destroying the pointer ends it. Start is checked with EXPECT
    // because the fatal ASSERT macros work only in functions that return void; a failed start is
    // thus reported but the window is still returned.
    std::unique_ptr<TestWindow> Open(const QString& objectId, const QString& param = "Edit") {
        auto window = std::make_unique<TestWindow>(ws.frontEnd, host, "EditSource", param, objectId);
        EXPECT_EQ(window->Start(), 0);
        return window;
    }
    // The cast holds because SetUp installed ErrorList as the implementation behind Errors(). A
    // test that plugs in another one must not use this helper.
    static ErrorList& Errors(TestWindow& window) { return static_cast<ErrorList&>(*window.Control().Errors()); }
    // Rows of this tree count from 0, while DisplayErrorIndex and LocateError number the items
    // from 1: item 1 is topLevelItem(0).
    static QTreeWidget& List(TestWindow& window) { return static_cast<QTreeWidget&>(*Errors(window).View()); }
    // Gathers the marked rows by asking the pane about every line, so a stale second mark would
    // show up as an extra number. The numbers count from 0.
    static QList<int> Marked(TestWindow& window) {
        QList<int> lines;
        ZvtEdit2& pane = window.Control().ZvtEdit();
        for (int i = 0; i < pane.LineCount(); ++i)
            if (pane.IsLineMarked(i)) lines << i;
        return lines;
    }

    TestWorkspace ws;
    TestHost host;
    QString program, member;
};

// The five lines with text cover the shapes a file can hold: severities in mixed case, "fatal"
// shown with the error icon, a diagnostic of another member, and a line that cannot be split. That
// last one is kept whole as an error with neither category nor line. The blank line gives no item.
TEST_F(ErrorListTest, ItemsFollowTheFilterWithTheIconOfTheirSeverity) {
    WriteErrors(
        "\"VAZ\" \"MAIN.pli\" 3 12 WARNING Verify An operand was expected.\r\n"
        "\r\n"
        "\"VAZ\" \"MAIN.pli\" 4 4 fatal Verify X is unknown.\r\n"
        "\"VAZ\" \"MAIN.pli\" 1 1 note Style Too long.\r\n"
        "\"PLIINCLUDE\" \"INC.pli\" 2 5 error Verify In a member.\r\n"
        "no shape at all\r\n");
    struct Case {
        SeverityFilter filter;
        QStringList items;
    };
    // Describe joins its four parts with bars, so the empty category and line leave three bars in
    // a row. The blanks around the dashes belong to the text and are compared too.
    const QString notice = "attention|||" + QString(" --- Some items are not shown due to 'Show Errors' filter of the "
                                                   "User Preferences --- ");
    // Each item: icon, category, the line (with the member when it is another), message.
    const Case cases[] = {
        {{}, {"warning|Verify|line 3|An operand was expected.", "error|Verify|line 4|X is unknown.", "note|Style|line 1|Too long.",
              "error|Verify|INC.pli line 2|In a member.", "error|||no shape at all"}},
        // The filter's keys ignore the letter case; an unknown category shows.
        {{{"STYLE", false}, {"Other", false}},
         {notice, "warning|Verify|line 3|An operand was expected.", "error|Verify|line 4|X is unknown.",
          "error|Verify|INC.pli line 2|In a member.", "error|||no shape at all"}},
        {{{"verify", false}, {"style", false}}, {notice, "error|||no shape at all"}},
    };
    // The error file stays the same through the loop; only the filter differs. The filter is set
    // before the window opens, because the list is filled while the window starts.
    for (const Case& c : cases) {
        ErrorList::SetSeverityFilter(c.filter);
        auto window = Open(program);
        EXPECT_EQ(Errors(*window).Describe(), c.items);
        // The splitter holds the edit pane and, when shown, the list: 2 parts mean the list is
        // visible, 1 that it is hidden. The menu's check mark has to agree with that.
        EXPECT_EQ(window->Control().Splitter().count(), 2);
        EXPECT_TRUE(window->Control().Menu().mnuErrors->isChecked());
    }
    // Everything held back: the notice alone, and the list is shown.
    ErrorList::SetSeverityFilter({{"verify", false}, {"style", false}, {"", false}});
    // Replaces the whole file, so its one diagnostic is of a category the filter holds back and
    // nothing but the notice can remain.
    WriteErrors("\"VAZ\" \"MAIN.pli\" 1 1 note Style Too long.\r\n");
    auto window = Open(program);
    EXPECT_EQ(Errors(*window).Describe(), QStringList{notice});
    EXPECT_EQ(window->Control().Splitter().count(), 2);
    // Choosing the notice opens the user options, where the filter is set,
    // and marks no line.
    Errors(*window).LocateError(1);
    EXPECT_EQ(host.userOptionsShown, 1);
    // -1 stands for no current error; the notice takes up a row but is no diagnostic to stand on.
    EXPECT_EQ(window->Control().nCurrentError, -1);
}

// A missing error file is normal for an editor, which opens without its list. A window asked to
// show nothing but errors has no content then, and its Start reports that with a value other than
// 0.
TEST_F(ErrorListTest, WithoutAnErrorFileTheListStaysHiddenAndAnErrorsOnlyWindowDoesNotOpen) {
    auto window = Open(program);
    EXPECT_FALSE(Errors(*window).HasItems());
    EXPECT_EQ(window->Control().Splitter().count(), 1);
    EXPECT_FALSE(window->Control().Menu().mnuErrors->isChecked());
    // Built by hand, since Open expects Start to return 0 and would report a failure here.
    TestWindow errorsOnly(ws.frontEnd, host, "ShowErrors", "ShowErrors", program);
    EXPECT_NE(errorsOnly.Start(), 0);
}

// The four diagnostics are tried in order, and every step builds on the mark and caret left by the
// one before. Moving or dropping a step changes what the later checks mean.
TEST_F(ErrorListTest, ADiagnosticMarksItsLineAndPlacesTheCaretAtItsColumn) {
    WriteErrors(
        "\"VAZ\" \"MAIN.pli\" 3 12 error Verify An operand was expected.\r\n"
        "\"VAZ\" \"MAIN.pli\" 4 0 warning Verify X is unknown.\r\n"
        "\"VAZ\" \"MAIN.pli\" x 1 error Verify No line.\r\n"
        "\"VAZ\" \"MAIN.pli\" 99 1 error Verify Past the end.\r\n");
    auto window = Open(program);
    EditorControl& control = window->Control();
    ZvtEdit2& pane = control.ZvtEdit();
    control.DisplayErrorIndex(1);
    EXPECT_EQ(Marked(*window), QList<int>{2});
    PaneRange caret;
    pane.GetSelection(caret);
    // A PaneRange gives column before row, for the start and then the end. Equal ends are a bare
    // caret: "3 12" becomes column 11, row 2.
    EXPECT_EQ(caret, (PaneRange{11, 2, 11, 2}));
    // This number is not the index handed to DisplayErrorIndex, which was 1 here. Do not compare
    // the two.
    EXPECT_EQ(control.nCurrentError, 2);
    // On the first of several items there is nothing before it, so Previous is off and Next is on.
    EXPECT_FALSE(control.Menu().mnuPrevError->isEnabled());
    EXPECT_TRUE(control.Menu().mnuNextError->isEnabled());

    // Column 0: the mark moves, the caret stays.
    control.DisplayErrorIndex(2);
    EXPECT_EQ(Marked(*window), QList<int>{3});
    pane.GetSelection(caret);
    EXPECT_EQ(caret, (PaneRange{11, 2, 11, 2}));
    // A line that is no number shows nothing; one past the text only clears.
    control.DisplayErrorIndex(3);
    EXPECT_EQ(Marked(*window), QList<int>{3});
    control.DisplayErrorIndex(4);
    EXPECT_TRUE(Marked(*window).isEmpty());
    EXPECT_EQ(control.nCurrentError, -1);
    // There are four items, so an index of 9 leaves the last one current instead of clearing the
    // choice, and Next stays off.
    control.DisplayErrorIndex(9);
    EXPECT_EQ(List(*window).currentItem(), List(*window).topLevelItem(3));
    EXPECT_FALSE(control.Menu().mnuNextError->isEnabled());
}

// Both editors are open at once: choosing the second diagnostic in the program's list must move
// the mark out of the program's pane and into the member's, and give the member's window the same
// list.
TEST_F(ErrorListTest, ADiagnosticOfAMemberIsShownInTheMembersEditor) {
    // The line names the member without the dot of its repository name.
    WriteErrors(
        "\"VAZ\" \"MAIN.pli\" 3 12 error Verify An operand was expected.\r\n"
        "\"PLIINCLUDE\" \"DEFS\" 2 6 error Verify B needs attributes.\r\n");
    auto programWindow = Open(program);
    auto memberWindow = Open(member);
    QTreeWidget& list = List(*programWindow);
    // Marks row 2 of the program first, so that its later disappearance shows that the mark was
    // taken away and not merely missing from the start.
    programWindow->Control().DisplayErrorIndex(1);
    ASSERT_EQ(Marked(*programWindow), QList<int>{2});

    list.setCurrentItem(list.topLevelItem(1));
    // Setting the current item from code does not emit itemClicked, which Qt sends for a mouse
    // click, so the click is emitted by hand.
    emit list.itemClicked(list.topLevelItem(1), 0);
    EXPECT_TRUE(Marked(*programWindow).isEmpty());
    // The member's window now lists the program's errors, not its own: the errors belong to the
    // object whose verification wrote them, here the program.
    EXPECT_EQ(memberWindow->Control().zvtErrorObjectID(), program);
    EXPECT_EQ(Marked(*memberWindow), QList<int>{1});
    EXPECT_EQ(List(*memberWindow).currentItem(), List(*memberWindow).topLevelItem(1));

    // A line naming no object of the repository only removes the mark.
    EXPECT_EQ(Errors(*programWindow).GetErrorSourceWindow("\"VAZ\" \"NONE\" 1 1 error Verify x", true), nullptr);
}

// The view's own cursor (put on the first row when it takes the focus) is
// not a chosen error: Next Error from a list nobody chose in goes to the first.
TEST_F(ErrorListTest, NextErrorStartsAtTheFirstUnlessARowWasChosen) {
    WriteErrors(
        "\"VAZ\" \"MAIN.pli\" 3 1 error Verify First.\r\n"
        "\"VAZ\" \"MAIN.pli\" 4 1 error Verify Second.\r\n");
    auto window = Open(program);
    QTreeWidget& list = List(*window);
    // Together these two calls make a row current without selecting it: NoUpdate moves the cursor
    // and leaves the selection empty. Had Next Error gone by the current row alone, it would skip
    // "First." and land on the second row.
    list.clearSelection();
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0), QItemSelectionModel::NoUpdate);
    Errors(*window).GoToNextError();
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
    EXPECT_TRUE(list.topLevelItem(0)->isSelected());
    // Now the first row is selected, so it counts as chosen and the search moves on from it. On
    // the last row Next is switched off.
    Errors(*window).GoToNextError();
    EXPECT_EQ(list.currentItem(), list.topLevelItem(1));
    EXPECT_FALSE(window->Control().Menu().mnuNextError->isEnabled());
}

// Follows one open window through three states of the file: one diagnostic, two, and no file. The
// window is not reopened in between, so the changes can reach it only through CheckErrorList2.
TEST_F(ErrorListTest, AChangedErrorFileIsReadAgainAndARemovedOneHidesTheList) {
    WriteErrors("\"VAZ\" \"MAIN.pli\" 3 12 error Verify One.\r\n");
    auto window = Open(program);
    EditorControl& control = window->Control();
    ASSERT_EQ(Errors(*window).Describe().size(), 1);
    control.CheckErrorList2(member);  // another object: nothing
    // The new text keeps the first diagnostic and adds another, which makes the file longer as
    // well as different.
    WriteErrors("\"VAZ\" \"MAIN.pli\" 3 12 error Verify One.\r\n\"VAZ\" \"MAIN.pli\" 4 1 error Verify Two.\r\n");
    control.CheckErrorList2(program);
    EXPECT_EQ(Errors(*window).Describe().size(), 2);
    std::filesystem::remove(ws.Path("Sources/VAZ/MAIN.pli.errors"));
    control.CheckErrorList2(program);
    EXPECT_EQ(control.Splitter().count(), 1);
    EXPECT_FALSE(control.Menu().mnuErrorView->isEnabled());
    // Empty again once the file is gone, together with the hidden list and the disabled menu.
    EXPECT_TRUE(control.szErrorsSize.isEmpty());
}

// Sets up three objects that differ in their projects: the program is in two, LONE.pli and the
// member are linked to none. The dialog's check marks, counts, colours and tool tips are then read
// against those links.
TEST_F(ErrorListTest, TheVerifyDialogListsTheObjectsWithTheirProjects) {
    ObjectModel& repository = *ws.frontEnd.Repository();
    ASSERT_TRUE(ws.frontEnd.CreateProject("Other"));
    const std::string archive = repository.FindObject("FOLDER", "Other")->id;
    // The program is to be linked to "ws" through CurrentProjectId, so "ws" has to be the open
    // project again before the links are made.
    ASSERT_TRUE(ws.frontEnd.OpenProject("ws"));
    repository.Link(program.toStdString(), "BelongsTo", ws.frontEnd.CurrentProjectId());
    repository.Link(program.toStdString(), "BelongsTo", archive);
    const std::string lone = repository.NewObject("VAZ", "LONE.pli").id;
    auto window = Open(program);  // the editor's texts are loaded with its first window

    // One object gives the singular question; the dialog for three objects below gives the plural.
    VerifyDialog one(ws.frontEnd, {program.toStdString()});
    EXPECT_EQ(one.Question(), "1 verified object is affected and should be reverified.\r\nDo you wish to do it now?");
    // Esc presses Options (nothing with no project selected), not No.
    one.show();
    QTest::keyClick(&one, Qt::Key_Escape);
    // Still being visible is the proof that Esc did not close the dialog.
    EXPECT_TRUE(one.isVisible());
    EXPECT_EQ(one.result(), 0);
    one.hide();
    VerifyDialog dialog(ws.frontEnd, {program.toStdString(), lone, member.toStdString()});
    EXPECT_TRUE(dialog.Question().startsWith("3 verified objects are affected"));
    // Opens the part with the object and project lists. It can be opened once: its button is
    // disabled afterwards.
    dialog.Details();
    EXPECT_FALSE(dialog.DetailsEnabled());
    QTreeWidget& objects = dialog.ObjectList();
    ASSERT_EQ(objects.topLevelItemCount(), 3);
    const QTreeWidgetItem* main = objects.findItems("MAIN.pli", Qt::MatchExactly).value(0);
    // value(0) gives a null pointer when nothing was found, so this has to stop the test before
    // the item is used.
    ASSERT_TRUE(main);
    EXPECT_EQ(main->checkState(0), Qt::Checked);
    // The number of projects is padded with blanks on both sides, and the comparison includes
    // them. An object without a project has an empty text here, not a 0.
    EXPECT_EQ(main->text(3), "         2  ");
    EXPECT_EQ(main->foreground(0).color(), QColor(128, 0, 0));
    EXPECT_EQ(main->toolTip(2), "PL/I Program MAIN.pli belong to 2 different projects");
    const QTreeWidgetItem* alone = objects.findItems("LONE.pli", Qt::MatchExactly).value(0);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(alone->text(3).isEmpty());
    // Choosing the object checks the current project among its two.
    objects.setCurrentItem(const_cast<QTreeWidgetItem*>(main));
    QStringList checked;
    for (int i = 0; i < dialog.ProjectList().count(); ++i)
        if (dialog.ProjectList().item(i)->checkState() == Qt::Checked) checked << dialog.ProjectList().item(i)->text();
    EXPECT_EQ(checked, QStringList{"ws"});
    const auto items = dialog.Items();
    // Items are found by object id, while their project is given by name.
    const auto chosen = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.key == program.toStdString(); });
    ASSERT_NE(chosen, items.end());
    EXPECT_EQ(chosen->project, "ws");
    // Options... (Esc) opens the chosen project's options, made from the
    // template, at their verification page alone.
    QListWidgetItem* other = dialog.ProjectList().findItems("Other", Qt::MatchExactly).value(0);
    ASSERT_TRUE(other);
    // Options acts on the project selected here. With none selected, Esc did nothing in the first
    // dialog.
    dialog.ProjectList().setCurrentItem(other);
    QString shown;
    QStringList pages;
    // The options dialog runs its own event loop inside keyClick, which does not return until that
    // dialog closes. The timer is set beforehand so that it fires within that loop, reads the
    // title and pages while the dialog exists, and closes it. Without the close the test would
    // hang.
    QTimer::singleShot(0, [&shown, &pages] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->windowTitle();
            if (const auto* tree = modal->findChild<QTreeWidget*>("OptionPages"))
                for (int i = 0; i < tree->topLevelItemCount(); ++i) pages << tree->topLevelItem(i)->text(0);
            modal->close();
        }
    });
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(shown, "Other");
    EXPECT_EQ(pages, QStringList{"Verification"});
    // The project was created without this check, so the file is looked for after the options were
    // shown; the Verify dialog must still be open behind them.
    EXPECT_TRUE(std::filesystem::is_regular_file(ws.Path("Projects/Other/Options.Project.xml")));
    EXPECT_TRUE(dialog.isVisible());
}

// Distinguishes three outcomes: broken XML gives no result and a message, well-formed XML of
// another kind gives an empty result, and a real query gives rows. Callers must tell the missing
// result from the empty one.
TEST_F(ErrorListTest, AQueryTextThatIsNoQueryIsReportedOnceAndGivesNoRows) {
    auto window = Open(program);  // the editor's texts
    DialogAnswerer answers;
    // Must be registered before the query runs, as the message box appears during the call. The
    // tags do not nest: object is still open when query closes.
    answers.Expect({"XML error", "mismatch in line 1", {"OK"}}, "OK");
    EXPECT_FALSE(ExecuteQuery(ws.frontEnd, "<query><object></query>"));
    EXPECT_TRUE(answers.AllAnswered());
    // Another kind of document holds no query: no rows, no message.
    const auto none = ExecuteQuery(ws.frontEnd, "<report><object/></report>");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Empty());
    // The id passed as third argument does not narrow this query, which still returns all three
    // objects.
    const auto all = ExecuteQuery(ws.frontEnd, "<query><object><fetchid as='ID'/></object></query>", "FOLDER#99");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->Size(), 3u);  // the project, the program, the member: the objects are global
}

// The save through the editor: the Verify dialog by the user's option, the
// invalidation, the verification through the main window.
struct RecordingHost : TestHost {
    // Stands in for the run: notes action and ids as one text, such as "VerifyAll:VAZ#1", and
    // reports success at once. The current project is read before finished is called, because the
    // callback may already switch back to another project.
    bool ExecuteAction(const QString& actionId, const QStringList& ids, std::function<void(bool)> finished) override {
        runs << actionId + ":" + ids.join(",");
        if (frontEnd) projects << QString::fromStdString(frontEnd->GetZivoName(FrontEnd::kCurrentProject));
        if (finished) finished(true);
        return true;
    }
    QStringList runs;
    // Not owned; it points into the test's workspace.
    FrontEnd* frontEnd = nullptr;  // when set, the project current at each run
    QStringList projects;
};

class SaveFlowTest : public ::testing::Test {
protected:
    // The order counts: the program must exist before Verified can write a status for its id and
    // before it can be linked to the project. The user's options are deleted and made again from
    // the template, so a choice stored earlier cannot suppress the dialog.
    void SetUp() override {
        ErrorList::Install();
        SaveFlow::Install();
        program = ws.AddSource("VAZ", "MAIN.pli", "Sources/VAZ/MAIN.pli", kProgram);
        ObjectModel& repository = *ws.frontEnd.Repository();
        Verified();
        repository.Link(program.toStdString(), "BelongsTo", ws.frontEnd.CurrentProjectId());
        const std::string folder = ws.frontEnd.GetZivoName(FrontEnd::kUserFolder);
        std::filesystem::create_directories(folder);
        optionsFile = folder + "/Options.User.xml";
        std::filesystem::remove(optionsFile);
        std::string error;
        ASSERT_TRUE(EnsureOptionsFile(optionsFile, std::string(ZIVO_DATA_DIR) + "/options/Options.User.xml", error));
    }
    // The options file lies in the user's folder, not in the sources, so it is removed explicitly.
    void TearDown() override { std::filesystem::remove(optionsFile); }
    // The program's status as its verify writes it.
    void Verified() {
        std::string error;
        // Writes through a second repository object opened on the same file, as a separate verify
        // run would. The last check reads the status through the front end's own repository and so
        // proves that it sees the other's write.
        auto writer = Repository::Open(
            ws.frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder) + "/" + FrontEnd::kRepositoryFile,
            ws.frontEnd.Model(), error);
        ASSERT_TRUE(writer) << error;
        ProgramRecords records;
        records.source = program.toStdString();
        // Type and name must match the program added in SetUp, or the status would not be found
        // under its id.
        records.entities = {{"VAZ", "MAIN.pli", {{"ParseStatus", "1", 1}}, {}}};
        ASSERT_TRUE(writer->WriteProgram(records, error)) << error;
        ASSERT_EQ(ws.frontEnd.Repository()->Attribute(program.toStdString(), "ParseStatus"), "1");
    }
    // Loads the file afresh at each call, so the result is what was really written to disk.
    std::string Option() {
        OptionsDocument options;
        std::string error;
        EXPECT_TRUE(options.Load(optionsFile, error)) << error;
        return options.Select("//CASE[@ID='Editor']//LIST[@NAME='Verify']").attribute("VALUE").value();
    }

    TestWorkspace ws;
    RecordingHost host;
    QString program;
    std::string optionsFile;
};

TEST_F(SaveFlowTest, ASavedProgramIsOfferedInTheVerifyDialogAndVerifiedAfterYes) {
    // The check box decides whether the answer is remembered: with "off" the option stays "Ask"
    // even after Yes, with "on" the pressed button becomes the option. The list of runs depends on
    // the button alone.
    const struct {
        const char* silent;
        const char* button;
        QStringList runs;
        const char* optionAfter;
    } cases[] = {
        {"off", "Yes", {"VerifyAll:VAZ#1"}, "Ask"},
        {"on", "Yes", {"VerifyAll:VAZ#1"}, "Yes"},
        {"on", "No", {}, "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.silent) + " " + c.button);
        // The save in the previous round removed the status, so it is written again; otherwise the
        // check that the save removes it would prove nothing.
        Verified();
        host.runs.clear();
        TestWindow window(ws.frontEnd, host, "EditSource", "Edit", program);
        ASSERT_EQ(window.Start(), 0);
        // Changes the text so there is something to save, and leaves a marker to look for in the
        // file.
        window.Control().ZvtEdit().setText(QString(kProgram) + " /* saved */\n");
        DialogAnswerer answers;
        // The box is set first and the button pressed after it, since the button closes the
        // dialog. The answer is registered before the save is triggered because the dialog comes
        // up during it.
        answers.Expect({DialogMatcher{"Verify", "", {}}, {{DialogAction::Check, "chkSilent", c.silent}}, {c.button, {}}});
        window.Control().Menu().mnuSave->trigger();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(host.runs, c.runs);
        EXPECT_NE(ws.ReadFile("Sources/VAZ/MAIN.pli").find("/* saved */"), std::string::npos);
        // Saved and invalidated, whatever the answer.
        EXPECT_FALSE(ws.frontEnd.Repository()->Attribute(program.toStdString(), "ParseStatus"));
        EXPECT_EQ(Option(), c.optionAfter);
        // A remembered "Yes" or "No" would keep the dialog from asking in the next round, so each
        // round ends with a new options file.
        std::filesystem::remove(optionsFile);
        std::string error;
        ASSERT_TRUE(EnsureOptionsFile(optionsFile, std::string(ZIVO_DATA_DIR) + "/options/Options.User.xml", error));
    }
}

// A program in two projects is verified in the current project while that
// project is the scope; in the whole workspace's view, in the first of its
// projects by name. The current project is open again afterwards.
TEST_F(SaveFlowTest, TheScopeDecidesTheProjectAProgramIsVerifiedIn) {
    ObjectModel& repository = *ws.frontEnd.Repository();
    const std::string current = ws.frontEnd.CurrentProjectId();
    ASSERT_TRUE(ws.frontEnd.CreateProject("Archive"));
    ASSERT_TRUE(ws.frontEnd.OpenProject("ws"));
    ASSERT_EQ(ws.frontEnd.CurrentProjectId(), current);
    // SetUp already linked the program to "ws"; this second link is what makes the choice of
    // project matter.
    repository.Link(program.toStdString(), "BelongsTo", repository.FindObject("FOLDER", "Archive")->id);
    host.frontEnd = &ws.frontEnd;
    // State 1 is the project as scope, 2 the whole workspace. By name "Archive" comes before "ws",
    // so the second case cannot pass by simply using the current project.
    for (const auto& [state, project] : {std::pair{1, "ws"}, std::pair{2, "Archive"}}) {
        SCOPED_TRACE(state);
        ws.frontEnd.SetState(state);
        Verified();
        host.projects.clear();
        TestWindow window(ws.frontEnd, host, "EditSource", "Edit", program);
        ASSERT_EQ(window.Start(), 0);
        window.Control().ZvtEdit().setText(QString(kProgram) + " /* saved */\n");
        DialogAnswerer answers;
        // Leaves chkSilent alone, so nothing is to be remembered and the second round asks again
        // without a new options file.
        answers.Expect(DialogMatcher{"Verify", "", {}}, "Yes");
        window.Control().Menu().mnuSave->trigger();
        EXPECT_TRUE(answers.AllAnswered());
        // The list holds one entry, so this also proves that the program was verified once and not
        // once per project.
        EXPECT_EQ(host.projects, QStringList{project});
        EXPECT_EQ(ws.frontEnd.CurrentProjectId(), current);
        EXPECT_EQ(ws.frontEnd.State(), state);
    }
    host.frontEnd = nullptr;
}

}  // namespace
