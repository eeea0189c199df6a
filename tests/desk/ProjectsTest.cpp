// Projects in the window: the Select Project dialog in its two modes with
// its return codes, New in it, the list choice, the subtree text, and the
// project commands over a workspace (the combo and its keys, New, Delete with
// the last project refused, Include with move, Exclude, Delete in the list).
#include "DialogAnswerer.h"
#include "dialogs/ListSelection.h"
#include "frontend/desk/ProjectCommands.h"
#include "frontend/desk/SelectProjectDialog.h"
#include "frontend/desk/SubtreeText.h"
#include "frontend/desk/startup/Desk.h"
#include "guikit/RepositoryBrowser.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A form to act on, then answer with `button` (empty: closed).
ExpectedDialog Form(const QString& title, std::vector<DialogAction> actions, const QString& button) {
    ExpectedDialog expected;
    // Only the title is set for matching; the text and the buttons of the match keep their
    // defaults.
    expected.match.title = title;
    expected.actions = std::move(actions);
    expected.answer.button = button;
    return expected;
}

// Runs a nested event loop until the timer ends it, so posted events and short timers get their
// turn. It waits the whole time given, even when nothing is left to handle.
void Spin(int milliseconds = 30) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The fixture starts a real desk over a new workspace in a temporary folder. The tests queue the
// answers to dialogs before the step that opens them, then compare window, front end and
// repository. Members are destroyed in reverse order, so the desk goes before the folder its
// workspace lies in.
class ProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // A fatal failure here keeps the test body from running, so no test works on a desk that
        // did not start.
        ASSERT_TRUE(desk.Start(error)) << error.toStdString();
        // Switched off before the workspace is made, so its creation already runs with the option
        // off.
        desk.UserOptions().Select("//BOOL[@ID='AutoRegCall']").attribute("VALUE").set_value("false");
        // A dialog nobody queued an answer for becomes a failure of the running test, which still
        // goes on to its end.
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
        ASSERT_TRUE(desk.NewWorkspace(root.filePath("Bank.zvp")));
        Spin();
    }
    // The counterpart of onUnexpected: an answer still queued at the end means that an expected
    // dialog never came up.
    void TearDown() override { EXPECT_TRUE(answerer.AllAnswered()); }

    FrontEnd& Front() { return desk.Front(); }
    ObjectModel& Repository() { return *desk.Front().Repository(); }
    // The name stays when the whole workspace is in force: after "(none)" is chosen with Bank
    // current, this still gives "Bank" while State() is 2.
    std::string Current() { return Front().GetZivoName(FrontEnd::kCurrentProject); }
    QStringList ComboEntries() {
        auto* combo = desk.Window().findChild<QComboBox*>("cbProjectName");
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
        return entries;
    }
    // Chooses an entry as a user would. QComboBox sends activated only for a user's choice, not
    // for setCurrentIndex, so it is emitted by hand; without it the entry would be shown but not
    // taken.
    void Choose(const QString& entry) {
        auto* combo = desk.Window().findChild<QComboBox*>("cbProjectName");
        combo->setCurrentIndex(combo->findText(entry));
        emit combo->activated(combo->currentIndex());
    }
    // Makes an object and then posts its "Source" attribute: "A.pli" gets "Sources/A.pli". No file
    // is written there. A test that needs the object in a project puts it there with
    // IncludeInFolder.
    std::string NewSource(const char* type, const char* name) {
        const std::string id = Repository().NewObject(type, name).id;
        Repository().Post(ObjectEdit(id).Set("Source", std::string("Sources/") + name));
        return id;
    }
    // The ids come in the repository's order. The comparisons below expect one member at most, so
    // they do not depend on that order.
    std::vector<std::string> Members(const std::string& projectId) {
        std::vector<std::string> ids;
        for (const ObjectRef& object : Repository().ContainedObjects(projectId)) ids.push_back(object.id);
        return ids;
    }
    // Queues the answer to the name prompt; it must run before the command that opens the prompt.
    void ExpectNewProjectName(const QString& name) {
        answerer.Expect(Form("Zivolt Tessaron", {{DialogAction::Type, "InputFld", name}}, "OK"));
    }

    QTemporaryDir root;
    // The second path has no program behind it, so a test cannot start one through it.
    Desk desk{ZIVO_DATA_DIR, "/nonexistent/zvanalyze"};
    DialogAnswerer answerer;
};

TEST_F(ProjectsTest, SelectProjectDialogModesOptionsAndReturnCodes) {
    // Select mode leaving out the current and only project: said at once,
    // OK disabled; Cancel and the close box give 1.
    answerer.Expect({"Zivolt Tessaron", "The Workspace contains only one project Bank", {"OK"}}, "OK");
    // The message comes up while the constructor runs, which is why its answer is queued before.
    // The last argument leaves the current project out of the list.
    SelectProjectDialog select(Front(), desk.Window().Dialogs(), SelectProjectDialog::Mode::Select, true);
    EXPECT_FALSE(select.findChild<QPushButton*>("cmdOK")->isEnabled());
    // findChild finds hidden widgets too, so a null result means that Select mode does not create
    // the box at all.
    EXPECT_EQ(select.findChild<QCheckBox*>("chkFillUp0"), nullptr);
    select.reject();
    EXPECT_EQ(select.RetCode(), SelectProjectDialog::kCancelled);
    EXPECT_TRUE(select.ProjectName().isEmpty());

    // Copy mode lists it, selected, with Copy chosen; the two closures
    // exclude each other.
    SelectProjectDialog copy(Front(), desk.Window().Dialogs(), SelectProjectDialog::Mode::Copy, false);
    // With false as the last argument the current project is listed, so no message is expected
    // this time.
    EXPECT_EQ(copy.ProjectName(), "Bank");
    EXPECT_EQ(copy.ChosenTransfer(), SelectProjectDialog::Transfer::Copy);
    auto* referenced = copy.findChild<QCheckBox*>("chkFillUp0");
    auto* referencing = copy.findChild<QCheckBox*>("chkFillUp1");
    // click() sends the signals of a real click. The first click sets the first box, the second
    // sets the other and clears the first, and the third turns them round again.
    referenced->click();
    referencing->click();
    EXPECT_FALSE(copy.IncludeReferenced());
    EXPECT_TRUE(copy.IncludeReferencing());
    referenced->click();
    EXPECT_TRUE(copy.IncludeReferenced());
    EXPECT_FALSE(copy.IncludeReferencing());
    // Copy is chosen at the start, so it stands last: each round then really changes the choice.
    const std::pair<const char*, SelectProjectDialog::Transfer> options[] = {
        {"optMove", SelectProjectDialog::Transfer::Move},
        {"optMoveFromAll", SelectProjectDialog::Transfer::MoveFromAll},
        {"optCopy", SelectProjectDialog::Transfer::Copy}};
    for (const auto& [name, transfer] : options) {
        copy.findChild<QRadioButton*>(name)->setChecked(true);
        EXPECT_EQ(copy.ChosenTransfer(), transfer) << name;
    }
    copy.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_EQ(copy.RetCode(), SelectProjectDialog::kChosen);
}

TEST_F(ProjectsTest, NewInTheDialogAddsAndSelectsTheProjectAndEnablesOk) {
    // Bank is the only project and is left out, so the dialog opens on an empty list.
    answerer.Expect({"Zivolt Tessaron", "only one project", {}}, "OK");
    SelectProjectDialog dialog(Front(), desk.Window().Dialogs(), SelectProjectDialog::Mode::Select, true);
    // Insert, on its release, runs New; a cancelled name changes nothing.
    answerer.Expect(Form("Zivolt Tessaron", {}, {}));
    // Only the release is sent, with no press before it. sendEvent delivers it at once, so the
    // name prompt is opened and closed again before the call returns.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &release);
    // Still no row: Bank is left out and the closed prompt made no project.
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("tvProjects")->topLevelItemCount(), 0);
    ExpectNewProjectName("Loans");
    EXPECT_TRUE(dialog.NewProject());
    EXPECT_EQ(dialog.ProjectName(), "Loans");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cmdOK")->isEnabled());
    // The project is in the repository although OK was never pressed, so New takes effect at once
    // and does not wait for the dialog's result.
    EXPECT_TRUE(Repository().ObjectExists("FOLDER", "Loans"));
}

TEST(ListSelection, AnswersTheEntrysPositionWhateverTheSort) {
    // The tabs part the columns. The second entry is one field short and the third has one too
    // many for the three headings.
    const QStringList entries = {"Zeta\tB\tPL/I Program", "Alpha\tA", "Mid\tC\tPL/I Include\textra"};
    ListSelectionDialog dialog(entries, "List\tCategory\tType");
    auto* list = dialog.findChild<QTreeWidget*>("lvList");
    ASSERT_EQ(list->columnCount(), 3);
    // Sorted by the first column, the first shown row current: Alpha, entry 2.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Alpha");
    // Positions count from 1 in the order of the entries passed in, not in the order shown: Alpha
    // is on the first row but was passed second.
    EXPECT_EQ(dialog.ChosenPosition(), 2);
    // Descending by category gives C, B, A, so Mid comes to the top; it was passed third.
    list->sortByColumn(1, Qt::DescendingOrder);
    list->setCurrentItem(list->topLevelItem(0));  // Mid, C
    EXPECT_EQ(dialog.ChosenPosition(), 3);
    // The surplus field "extra" has not pushed the type out of its column.
    EXPECT_EQ(list->topLevelItem(0)->text(2), "PL/I Include");
    // Since positions start at 1, 0 is free to mean that nothing is chosen.
    ListSelectionDialog empty({}, {});
    EXPECT_EQ(empty.ChosenPosition(), 0);
}

TEST(SubtreeText, MarksSiblingsLastChildrenAndCollapsedNodes) {
    // Declared before the view, so the model outlives the view that points to it.
    QStandardItemModel model;
    auto* top = new QStandardItem("Bank");
    model.appendRow(top);
    auto* programs = new QStandardItem("PL/I Program");
    auto* includes = new QStandardItem("PL/I Include");
    top->appendRow(programs);
    top->appendRow(includes);
    programs->appendRow(new QStandardItem("BILLING.pli"));
    programs->appendRow(new QStandardItem("PAYROLL.pli"));
    programs->child(0)->appendRow(new QStandardItem("Program"));  // collapsed below
    includes->appendRow(new QStandardItem("EMPREC.pli"));
    QTreeView view;
    view.setModel(&model);
    // Whether a node is open is known to the view and not to the model, so the lines need the view
    // as well as the index.
    EXPECT_EQ(SubtreeLines(view, top->index()), QStringList{"Bank"});  // collapsed: the node alone
    view.expand(top->index());
    view.expand(programs->index());
    view.expand(includes->index());
    // BILLING.pli has a child that is not shown, so "+" takes the place of the branch sign. Below
    // PL/I Program the bar runs on, because PL/I Include follows it; below PL/I Include, the last
    // child, there are blanks instead.
    const QStringList expected = {"Bank",
                                  "\u251C\u2500PL/I Program",
                                  "\u2502 +\u2500BILLING.pli",
                                  "\u2502 \u2514\u2500PAYROLL.pli",
                                  "\u2514\u2500PL/I Include",
                                  "  \u2514\u2500EMPREC.pli"};
    EXPECT_EQ(SubtreeLines(view, top->index()), expected);
    // An invalid index gives no lines, not one empty line.
    EXPECT_TRUE(SubtreeLines(view, {}).isEmpty());
}

TEST_F(ProjectsTest, NewAndDeleteProjectKeepTheComboAndRefuseTheLastOne) {
    MainWindow& window = desk.Window();
    EXPECT_EQ(ComboEntries(), (QStringList{"(none)", "Bank"}));
    answerer.Expect({"Zivolt Tessaron", "You cannot delete the last project", {"OK"}}, "OK");
    // RunCommand answers true although the deletion is refused, so its result does not tell
    // whether the project went; the repository is asked for that.
    ASSERT_TRUE(window.RunCommand("mnuProjectDelete"));
    EXPECT_TRUE(Repository().ObjectExists("FOLDER", "Bank"));

    ExpectNewProjectName("Loans");
    ASSERT_TRUE(window.RunCommand("mnuProjectNew"));
    // A new project becomes the current one, so the deletions below are aimed at Loans and not at
    // Bank.
    EXPECT_EQ(Current(), "Loans");
    EXPECT_EQ(ComboEntries(), (QStringList{"(none)", "Bank", "Loans"}));

    // Answered No: nothing goes. Yes: the neighbour becomes current.
    answerer.Expect({"Zivolt Tessaron", "delete current project", {"Yes", "No"}}, "No");
    ASSERT_TRUE(window.RunCommand("mnuProjectDelete"));
    EXPECT_TRUE(Repository().ObjectExists("FOLDER", "Loans"));
    answerer.Expect({"Zivolt Tessaron", "delete current project", {"Yes", "No"}}, "Yes");
    ASSERT_TRUE(window.RunCommand("mnuProjectDelete"));
    EXPECT_FALSE(Repository().ObjectExists("FOLDER", "Loans"));
    EXPECT_EQ(Current(), "Bank");
    EXPECT_EQ(ComboEntries(), (QStringList{"(none)", "Bank"}));
}

TEST_F(ProjectsTest, TheComboSwitchesTheScopeOfTheTreeAndTheQueries) {
    // Read while Bank is still current, since CreateProject makes Loans the current project.
    const std::string bank = Front().CurrentProjectId();
    ASSERT_TRUE(Front().CreateProject("Loans"));
    desk.Window().RunCommand("mnuViewTreeBrowser");
    Spin();
    auto* tree = desk.Window().findChild<QTreeView*>("ZvBrowser");
    Choose("Bank");
    EXPECT_EQ(Current(), "Bank");
    EXPECT_EQ(Front().QueryScope(), bank);
    // The tree's first top row is the project in force, so it shows that the tree followed the
    // combo.
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), "Bank");
    Choose("(none)");
    // State 2 stands for the whole workspace and 1 for a project. In state 2 the query scope is
    // empty.
    EXPECT_EQ(Front().State(), 2);
    EXPECT_EQ(Front().QueryScope(), "");
    EXPECT_TRUE(desk.Window().Command("mnuViewWorkspace")->isChecked());
    // With the whole workspace in force there is no project to exclude from.
    EXPECT_FALSE(desk.Window().Command("mnuProjectExcludeFrom")->isEnabled());
    // The same project again brings its scope back.
    Choose("Bank");
    EXPECT_EQ(Front().State(), 1);
    EXPECT_FALSE(desk.Window().Command("mnuViewWorkspace")->isChecked());
}

TEST_F(ProjectsTest, IncludeMovesAndExcludeAsksThenCounts) {
    const std::string bank = Front().CurrentProjectId();
    const std::string a = NewSource("VAZ", "A.pli"), b = NewSource("VAZ", "B.pli");
    Repository().IncludeInFolder(bank, {a, b});
    ASSERT_TRUE(Front().CreateProject("Loans"));
    const std::string loans = Front().CurrentProjectId();
    // Creating Loans made it current; Bank must be current again, because the move takes the
    // objects out of the current project.
    ASSERT_TRUE(Front().OpenProject("Bank"));
    MainWindow& window = desk.Window();

    // Move from the current project into Loans: the dialog lists both.
    answerer.Expect(Form("Select Project",
                         {{DialogAction::Choose, "tvProjects", "Loans"}, {DialogAction::Choose, "optMove", {}}}, "OK"));
    window.CopyObjectsToProject({QString::fromStdString(a)});
    EXPECT_EQ(Members(bank), std::vector<std::string>{b});
    EXPECT_EQ(Members(loans), std::vector<std::string>{a});
    // The target of the move becomes the current project, so the exclusion below asks about Loans.
    EXPECT_EQ(Current(), "Loans");

    // Cancelled: nothing changes, the project stays.
    answerer.Expect({"Select Project", {}, {}}, "Cancel");
    // The object b is still in Bank only, so a dialog that ignored Cancel would show up as a
    // second member of Loans.
    window.CopyObjectsToProject({QString::fromStdString(b)});
    EXPECT_EQ(Members(loans), std::vector<std::string>{a});

    // Exclusion asks first; No keeps the member.
    answerer.Expect({"Zivolt Tessaron", "exclude 1 object(s) from the current project 'Loans'", {"Yes", "No"}}, "No");
    window.ExcludeObjectsFromProject({QString::fromStdString(a)});
    EXPECT_EQ(Members(loans), std::vector<std::string>{a});
    answerer.Expect({"Zivolt Tessaron", "exclude 1 object(s)", {"Yes", "No"}}, "Yes");
    window.ExcludeObjectsFromProject({QString::fromStdString(a)});
    EXPECT_TRUE(Members(loans).empty());
}

// Keys on the combo while it shows an entry that is not the scope in force:
// Enter takes it, Esc and Tab put the scope back without choosing.
TEST_F(ProjectsTest, ComboKeysTakeOrRestoreTheShownEntry) {
    // A second project is needed, so that an entry other than the one in force can be shown.
    ExpectNewProjectName("Loans");
    ASSERT_TRUE(desk.Window().RunCommand("mnuProjectNew"));
    auto* combo = desk.Window().findChild<QComboBox*>("cbProjectName");
    struct Case {
        const char* label;
        const char* scope;  // chosen first: a project or "(none)"
        const char* shown;  // then shown without choosing
        Qt::Key key;
        const char* shownAfter;
        // The current project is kept beside the state: after Enter on "(none)" it is still Bank,
        // while the state is 2.
        const char* current;
        int state;
    };
    const Case cases[] = {
        {"Enter takes the shown project", "Bank", "Loans", Qt::Key_Return, "Loans", "Loans", 1},
        {"keypad Enter too", "Bank", "Loans", Qt::Key_Enter, "Loans", "Loans", 1},
        {"Enter on (none) takes the whole workspace", "Bank", "(none)", Qt::Key_Return, "(none)", "Bank", 2},
        {"Esc restores the project", "Bank", "Loans", Qt::Key_Escape, "Bank", "Bank", 1},
        {"Tab restores the project", "Bank", "(none)", Qt::Key_Tab, "Bank", "Bank", 1},
        {"Esc over the whole workspace restores (none)", "(none)", "Loans", Qt::Key_Escape, "(none)", "Bank", 2},
        {"Enter over the whole workspace takes the project", "(none)", "Bank", Qt::Key_Return, "Bank", "Bank", 1},
        {"other keys do nothing", "Bank", "Loans", Qt::Key_F5, "Loans", "Bank", 1},
    };
    for (const Case& c : cases) {
        // Each row sets its own start, so the scope left by the row before does not matter.
        Choose(c.scope);
        // No activated signal here, unlike in Choose: the entry is shown while the old scope stays
        // in force, which is the situation the keys must settle.
        combo->setCurrentIndex(combo->findText(c.shown));
        // Both halves of the keystroke are sent, so the rows hold whichever of them the combo acts
        // on.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, c.key, Qt::NoModifier);
            QApplication::sendEvent(combo, &key);
        }
        EXPECT_EQ(combo->currentText(), c.shownAfter) << c.label;
        EXPECT_EQ(Current(), c.current) << c.label;
        EXPECT_EQ(Front().State(), c.state) << c.label;
    }
}

// The combo taking the focus leaves no pane title bar active.
TEST_F(ProjectsTest, TheComboTakingTheFocusDeactivatesThePanes) {
    MainWindow& window = desk.Window();
    window.show();
    // A widget gets the focus only in an active window, so the window is shown and activated, and
    // the events are handled, before any focus is set.
    window.activateWindow();
    Spin();
    ASSERT_TRUE(window.RunCommand("mnuViewTreeBrowser"));
    auto* title = window.findChild<QWidget*>("TitleBarRepository")->findChild<QLabel*>();
    // The title bar's state is read from its colours: it counts as active when its text has the
    // palette's colour for highlighted text.
    const auto active = [title] {
        return title->palette().color(QPalette::WindowText) == title->palette().color(QPalette::HighlightedText);
    };
    window.findChild<QTreeView*>("ZvBrowser")->setFocus();
    Spin();
    // Must hold first, otherwise the last check would also pass for a title bar that never became
    // active.
    ASSERT_TRUE(active());
    window.findChild<QComboBox*>("cbProjectName")->setFocus();
    Spin();
    EXPECT_FALSE(active());
}

// Ctrl+L on the combo shows the log (the menu's shortcut is held back there
// and run once, on the release); it never hides it, and does nothing
// without a workspace.
TEST_F(ProjectsTest, CtrlLOnTheComboShowsTheLogWithAWorkspaceOnly) {
    MainWindow& window = desk.Window();
    auto* combo = window.findChild<QComboBox*>("cbProjectName");
    QAction* log = window.Command("mnuViewLog");
    const auto ctrlL = [combo] {
        // Qt asks the focused widget with this event before it runs a shortcut. A widget that
        // accepts it gets the key as ordinary input, and the menu's shortcut does not fire.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_L, Qt::ControlModifier);
        // Events start out accepted, so the flag is cleared first; only then does isAccepted tell
        // that the combo took the key.
        override.ignore();
        QApplication::sendEvent(combo, &override);
        EXPECT_TRUE(override.isAccepted());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier);
        QApplication::sendEvent(combo, &release);
    };
    // The log starts hidden, so that the first Ctrl+L has something to show.
    window.findChild<QToolButton*>("TitleBarLogClose")->click();
    ASSERT_FALSE(log->isChecked());
    ctrlL();
    EXPECT_TRUE(log->isChecked());
    // A second time with the log already shown: a plain toggle would hide it here.
    ctrlL();
    EXPECT_TRUE(log->isChecked());
    ASSERT_TRUE(desk.CloseWorkspace());
    // Closing the workspace may change the log's state by itself, so the state is noted afterwards
    // and compared with that.
    const bool closed = log->isChecked();
    ctrlL();
    EXPECT_EQ(log->isChecked(), closed);
}

// Delete in the list browser excludes the selection from the current
// project, whatever the modifiers, and only while Exclude is enabled.
TEST_F(ProjectsTest, DeleteInTheListExcludesFromTheCurrentProjectOnly) {
    const std::string bank = Front().CurrentProjectId();
    const std::string a = NewSource("VAZ", "A.pli");
    Repository().IncludeInFolder(bank, {a});
    MainWindow& window = desk.Window();
    auto* list = window.findChild<RepositoryList*>("ZvBrowserLst");
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* label;
        const char* scope;
        Qt::KeyboardModifiers modifiers;
        bool selected;
        const char* question;  // a part of the question asked; none: not asked
        const char* answer;
        bool stays;
    };
    const char* const exclude = "exclude 1 object(s) from the current project 'Bank'";
    // The last row is the one that takes the object out of Bank. The rows before it need the
    // object there, so a new row belongs above it.
    const Case cases[] = {
        {"whole workspace: the workspace's own deletion, cancelled", "(none)", Qt::NoModifier, true,
         "will be deleted from all its projects and the workspace", "Cancel", true},
        {"nothing selected", "Bank", Qt::NoModifier, false, nullptr, nullptr, true},
        {"Shift+Delete asks, No keeps", "Bank", Qt::ShiftModifier, true, exclude, "No", true},
        {"Delete asks, Yes excludes", "Bank", Qt::NoModifier, true, exclude, "Yes", false},
    };
    for (const Case& c : cases) {
        Choose(c.scope);
        ASSERT_TRUE(window.RunCommand("mnuViewListBrowser"));
        list->Show(&Repository(), {a});
        // Selected as a click does it: the row current too.
        if (c.selected) list->setCurrentIndex(list->model()->index(0, 0));
        else list->clearSelection();
        // The selection was made from code, so the commands are brought up to date before the key;
        // Delete depends on Exclude being enabled.
        window.UpdateCommandStates();
        // Without a question nothing is queued, and a dialog that came up all the same would fail
        // the test through onUnexpected.
        if (c.question) answerer.Expect({{}, c.question, {}}, c.answer);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, c.modifiers);
        QApplication::sendEvent(list, &press);
        EXPECT_EQ(!Members(bank).empty(), c.stays) << c.label;
        // Checked in each round, so a question that was not asked is reported with its own row's
        // label.
        EXPECT_TRUE(answerer.AllAnswered()) << c.label;
    }
}

// "*" in the tree over programs and include members that all reach each
// other: no path opens an object twice, the run ends at its bound with a
// log line, and the window is given back.
TEST_F(ProjectsTest, StarInTheTreeEndsAtTheBoundOverDenselyRelatedObjects) {
    const std::string bank = Front().CurrentProjectId();
    std::vector<std::string> programs, members;
    for (int i = 0; i < 5; ++i) {
        // The temporary string lives until the whole statement is done, so the pointer from
        // c_str() holds for the call.
        programs.push_back(NewSource("VAZ", ("P" + std::to_string(i) + ".pli").c_str()));
        members.push_back(NewSource("PLIINCLUDE", ("M" + std::to_string(i) + ".pli").c_str()));
    }
    // Five programs each include all five members. Counting objects alone, the paths down from P0
    // that repeat none number 5, then 20, 80, 240 and 720 at the first five levels, so the tree
    // grows quickly even though no path can run in a circle.
    for (const std::string& program : programs)
        for (const std::string& member : members) Repository().Link(program, "Included", member);
    // Only the programs are put into Bank; the include members are reached through their links.
    Repository().IncludeInFolder(bank, programs);
    Spin();  // the browsers follow the repository
    MainWindow& window = desk.Window();
    auto* tree = window.findChild<RepositoryTree*>("ZvBrowser");
    QStandardItem* first = tree->FindPath({"Bank", "PL/I Program", "P0.pli"});
    ASSERT_NE(first, nullptr);
    tree->expand(first->parent()->index());
    tree->setFocus();
    tree->setCurrentIndex(first->index());
    // QTreeView's own answer to this key opens everything below the current node, so the bound
    // checked below has to come from the program's handling of it.
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier);
    QApplication::sendEvent(tree, &star);
    EXPECT_TRUE(star.isAccepted());
    const QStringList expanded = tree->ExpandedPaths();
    EXPECT_LE(expanded.size(), ProjectCommands::kExpandSubtreeLimit + 2);  // with the root and the type
    // The lower limit matters as well: a run that gave up after a few nodes would pass the check
    // above.
    EXPECT_GT(expanded.size(), ProjectCommands::kExpandSubtreeLimit / 2);
    // No path down holds an object twice.
    for (const QString& path : expanded) {
        // Paths are captions joined by tabs. Only captions with ".pli" are kept, because type
        // captions such as "PL/I Program" may rightly come again further down.
        QStringList objects = path.split(u'\t').filter(".pli");
        const qsizetype count = objects.size();
        objects.removeDuplicates();
        ASSERT_EQ(objects.size(), count) << path.toStdString();
    }
    EXPECT_TRUE(tree->isEnabled());
    auto* log = window.findChild<QTreeWidget*>("Log");
    ASSERT_NE(log, nullptr);
    ASSERT_GT(log->topLevelItemCount(), 0);
    // The message is looked for in the last line of the log, in its third column.
    EXPECT_EQ(log->topLevelItem(log->topLevelItemCount() - 1)->text(2), QStringLiteral("Stopped after %1 nodes").arg(ProjectCommands::kExpandSubtreeLimit));
}

}  // namespace
