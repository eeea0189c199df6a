// Tool windows over the real main window with recording tool controls: how
// a window starts its control, the order of the commands a control sees
// (activation after the mouse is released, the close question, the last
// deactivation), the stored window state, File > Save to the active control,
// and the question about unsaved changes before windows and the workspace
// close.
#include "DeskTestKit.h"
#include "DialogAnswerer.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/ToolWindows.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// EditSource, ViewSource and ViewMap name a control through PROGID, while VerifyAll is carried out
// by the host and has none. EditAll has no control of its own: it passes an object to the action
// in OPENS, and a TYPE may name another one, as BMSMAP does with ViewMap.
const char* const kMethods = R"(<METHODS>
  <ACTION ID="EditSource" CAPTION="Edit" PROGID="Test.Tool" PARAM="Edit"><TYPE NAME="VAZ"/></ACTION>
  <ACTION ID="ViewSource" CAPTION="View" PROGID="Test.Other" PARAM="View"><TYPE NAME="VAZ"/></ACTION>
  <ACTION ID="VerifyAll" CAPTION="Verify" HOST="verify"><TYPE NAME="VAZ"/></ACTION>
  <ACTION ID="ViewMap" CAPTION="View Map" PROGID="Test.Other"><TYPE NAME="BMSMAP"/></ACTION>
  <ACTION ID="EditAll" CAPTION="Edit" OPENS="EditSource"><TYPE NAME="VAZ"/><TYPE NAME="BMSMAP" OPENS="ViewMap"/></ACTION>
</METHODS>)";

// Forms go through the dialog service, so the answerer sees them.
class ServiceDialogs final : public WindowDialogs {
public:
    QString Message(QWidget*, QMessageBox::Icon, const QString& title, const QString& text, const QStringList& buttons) override {
        // Parent and icon are dropped, and the service takes the text before the title, the other
        // way round from this method.
        return DialogService::MessageBox(text, title, buttons);
    }
    int Exec(QDialog& dialog) override { return DialogService::ExecModal(dialog); }
};

// A real main window runs with recording components in place of the tools. Each call to a control
// leaves a line in one shared journal, and the tests compare those lines. In "ExternalCommand n
// ..." the first number is the command: 1 activation, 2 deactivation, 3 save, 4 the close
// question, 5 a changed window state.
class ToolWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(methods.Parse(kMethods, error)) << error;
        ASSERT_TRUE(front.Start(error)) << error;
        // The window works with the methods and the front end, so both have to be ready before it
        // is built.
        window = std::make_unique<MainWindow>(front, methods, executor);
        window->SetDialogs(&dialogs);
        window->show();
        // The tool windows ask this function for the mouse state, so a test can hold the button
        // down through buttonDown without real input.
        window->Tools().mouseButtonDown = [this] { return buttonDown; };
        // User settings outlast a single test, and one test below leaves the state for maximised
        // behind. The reset keeps the order of the tests from mattering.
        UserSettings::SetValue("Main Window", "MDIWindowState", "0");
        RecordingComponent::Journal().clear();
        RecordingComponent::ClearAnswers();
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    void TearDown() override {
        // The window goes first, so that a dialog shown while it closes still meets the answerer.
        // The check for unanswered dialogs comes after that.
        window.reset();
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // Runs events until `done` holds (the 10 ms timers), at most a second.
    template <class Done>
    void SpinUntil(const Done& done) {
        // 100 rounds of 10 ms make up the second. Running out of time is not reported here; the
        // caller's next expectation has to notice it.
        for (int round = 0; round < 100 && !done(); ++round) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Lets the 10 ms timers of the windows run out.
    void Settle() {
        int rounds = 0;
        // The condition is tested before each round and holds at the seventh test, so six rounds
        // of 10 ms run, about 60 ms.
        SpinUntil([&] { return ++rounds > 6; });
    }
    // Reading empties the journal, so each comparison sees just the lines written since the
    // previous one.
    QStringList TakeJournal() { return std::exchange(RecordingComponent::Journal(), {}); }
    // The cast is unchecked. It holds because the ProgIDs used with it are registered as recording
    // components.
    static RecordingComponent& Control(ToolWindow* window) { return *static_cast<RecordingComponent*>(window->ControlObject()); }
    ToolWindow* Open(const QString& actionId, const QString& objectId = {}) {
        ToolWindow* opened = window->OpenToolWindow({}, actionId, objectId);
        // Activation is delivered later by a timer, so opening alone is not enough. The search
        // covers the whole journal: call TakeJournal first where the new window's own activation
        // has to be waited for.
        SpinUntil([] { return RecordingComponent::Journal().join('\n').contains("ExternalCommand 1"); });
        return opened;
    }

    MethodsRegistry methods;
    FrontEnd front{ZIVO_DATA_DIR};
    // No program exists at this path, so a test cannot start a real analysis by accident.
    MethodExecutor executor{"/nonexistent/zvanalyze"};
    ServiceDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    DialogAnswerer answerer;
    ScopedRecordingComponent tool{"Test.Tool"}, other{"Test.Other"};
    bool buttonDown = false;
};

TEST_F(ToolWindowsTest, AWindowStartsTheControlItsActionOrProgIdNames) {
    const struct {
        const char* progId;
        const char* actionId;
        int initAnswer;
        bool opens;
        const char* journal;  // the first line the controls wrote; "" none
    } cases[] = {
        {"Test.Tool", "", 0, true, "Test.Tool InitControl - OBJ"},
        {"Test.Tool", "ViewSource", 0, true, "Test.Other InitControl ViewSource OBJ"},  // the action's ProgID wins
        {"", "", 0, false, ""},
        {"Test.Unknown", "", 0, false, ""},
        {"", "NoSuchAction", 0, false, ""},
        {"", "VerifyAll", 0, false, ""},  // an action of the host names no control
        {"Test.Tool", "", 1, false, "Test.Tool InitControl - OBJ"},  // refused: no window stays
    };
    for (const auto& c : cases) {
        // An answer other than 0 to InitControl is the control's refusal to start.
        RecordingComponent::InitAnswer() = c.initAnswer;
        ToolWindow* opened = window->OpenToolWindow(c.progId, c.actionId, "OBJ");
        Settle();
        const QStringList journal = TakeJournal();
        const std::string label = std::string(c.progId) + "/" + c.actionId;
        EXPECT_EQ(opened != nullptr, c.opens) << label;
        // value(0) yields an empty string for an empty journal, which is what the cases without a
        // control expect. A "-" in the line stands for a missing action id.
        EXPECT_EQ(journal.value(0), c.journal) << label;
        EXPECT_EQ(window->ActiveProcessList().size(), c.opens ? 1 : 0) << label;
        if (opened) {
            // The first word of the line is the control's name, so the follow-up is checked
            // against whichever control really started. PrepareControl has to come directly after
            // InitControl.
            EXPECT_EQ(journal.value(1), QString(journal.value(0).section(' ', 0, 0) + " PrepareControl"));
            EXPECT_TRUE(journal.contains(journal.value(0).section(' ', 0, 0) + " ExternalCommand 1 0 0 0"));
            // A window opened by ProgID alone has no action. The one case with an action uses
            // ViewSource, whose PARAM is "View".
            EXPECT_EQ(opened->refAction() ? opened->refAction()->param : QString(), QString(*c.actionId ? "View" : ""));
            EXPECT_TRUE(window->Command("mnuFileClose")->isEnabled());
            // The window is closed and the journal emptied, so the next case again starts without
            // windows.
            window->Tools().CloseAll();
            Settle();
            TakeJournal();
        }
        // The close command follows the windows: it is off again both after closing and after an
        // open that failed.
        EXPECT_FALSE(window->Command("mnuFileClose")->isEnabled()) << label;
        RecordingComponent::ClearAnswers();
    }
}

TEST_F(ToolWindowsTest, ControlsHearActivationOnceTheMouseIsReleasedAndFileCommandsGoToTheActiveOne) {
    ToolWindow* a = Open("EditSource", "A");
    TakeJournal();
    // The button goes down before B opens, so B's activation is already held back when it would
    // first be due.
    buttonDown = true;  // the user drags B by its caption
    ToolWindow* b = window->OpenToolWindow({}, "ViewSource", "B");
    Settle();
    // Starting the control does not wait for the mouse. Neither A's deactivation nor B's
    // activation is in the journal yet.
    EXPECT_EQ(TakeJournal(), QStringList({"Test.Other InitControl ViewSource B", "Test.Other PrepareControl"}));
    buttonDown = false;
    SpinUntil([] { return RecordingComponent::Journal().size() >= 2; });
    Settle();
    // The old control hears its deactivation before the new one hears its activation, so at no
    // time do two controls both believe they are active.
    EXPECT_EQ(TakeJournal(), QStringList({"Test.Tool ExternalCommand 2 0 0 0", "Test.Other ExternalCommand 1 0 0 0"}));
    EXPECT_EQ(window->Tools().ActiveToolControl(), b->refToolControl());

    window->EnableFileCommand(ToolControl::kSave, true);
    // B's control has just been activated, so the save goes to Test.Other; A's control gets no
    // line.
    ASSERT_TRUE(window->RunCommand("mnuFileSave"));
    EXPECT_EQ(TakeJournal(), QStringList({"Test.Other ExternalCommand 3 -1 1 0"}));

    // Closing the inactive window asks it only; closing the active one asks
    // and then deactivates it, and the file commands go nowhere.
    a->Unload();
    Settle();
    // A was not the active window, so no activation or deactivation follows its close question.
    EXPECT_EQ(TakeJournal(), QStringList({"Test.Tool ExternalCommand 4 0 0 0"}));
    b->Unload();
    Settle();
    // The question comes before the deactivation, so a control that refuses to close has not been
    // deactivated yet.
    EXPECT_EQ(TakeJournal(), QStringList({"Test.Other ExternalCommand 4 0 0 0", "Test.Other ExternalCommand 2 0 0 0"}));
    EXPECT_EQ(window->Tools().ActiveToolControl(), nullptr);
    EXPECT_FALSE(window->Command("mnuFileSave")->isEnabled());
    EXPECT_FALSE(window->Command("mnuFileClose")->isEnabled());
}

// The menu bar's top-level titles that are shown.
QStringList MenuTitles(QMainWindow& window) {
    // Hidden menus are skipped and the "&" that marks a shortcut letter is removed, so the titles
    // compare as the user reads them.
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        if (action->isVisible()) titles << action->text().remove('&');
    return titles;
}

TEST_F(ToolWindowsTest, TheActiveControlsMenuTakesThePlaceOfTheEditMenu) {
    // The titles without a tool window serve as the reference for each later step, including the
    // return to them at the end.
    const QStringList plain = MenuTitles(*window);
    ASSERT_TRUE(plain.contains("Edit"));
    Open("EditSource", "A");
    QStringList expected = plain;
    // The recording control's menu carries its ProgID as title. It has to stand at the very
    // position of Edit, not at the end of the bar.
    expected.replace(plain.indexOf("Edit"), "Test.Tool");
    EXPECT_EQ(MenuTitles(*window), expected);
    window->OpenToolWindow({}, "ViewSource", "B");
    // The swap comes with B's activation, which a timer delivers, so the test waits for it.
    SpinUntil([&] { return MenuTitles(*window).contains("Test.Other"); });
    expected.replace(expected.indexOf("Test.Tool"), "Test.Other");
    EXPECT_EQ(MenuTitles(*window), expected);
    // The last window gone, the Edit menu is back.
    window->Tools().CloseAll();
    Settle();
    EXPECT_EQ(MenuTitles(*window), plain);
}

TEST_F(ToolWindowsTest, OpeningObjectsReusesTheirWindowsAndSkipsTypesTheActionDoesNotTake) {
    const QList<ToolWindow*> first = window->OpenObjects("EditAll", {"VAZ#1", "PLIINCLUDE#2", "VAZ#3", "BMSMAP#4"});
    // EditAll lists no TYPE for PLIINCLUDE, so that object is passed over and the other three open
    // in the given order.
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0]->refAction()->id, "EditSource");  // the action that opens each object
    EXPECT_EQ(first[1]->refObjectID(), "VAZ#3");
    EXPECT_EQ(first[2]->refAction()->id, "ViewMap");  // the opener its type names
    const QList<ToolWindow*> again = window->OpenObjects("EditSource", {"VAZ#1"});
    // VAZ#1 was opened through EditAll, but its window belongs to EditSource. Asking for
    // EditSource directly therefore finds the same window.
    EXPECT_EQ(again, QList<ToolWindow*>({first[0]}));
    EXPECT_EQ(window->OpenObjects("ViewMap", {"BMSMAP#4"}), QList<ToolWindow*>({first[2]}));
    // Two repeated requests came after the first three windows, and the count is unchanged.
    EXPECT_EQ(window->ActiveProcessList().size(), 3);
    // Three kinds of method lists that have to be turned down while parsing: an opener that is
    // carried out by the host, an opener that does not take the type it is named for, and a TYPE
    // with OPENS in an action that has a control itself.
    const struct {
        const char* methods;
        const char* error;
    } broken[] = {
        {R"(<METHODS><ACTION ID="EditAll" OPENS="VerifyAll"/><ACTION ID="VerifyAll" HOST="verify"/></METHODS>)",
         "EditAll opens VerifyAll, which names no component"},
        {R"(<METHODS><ACTION ID="EditAll" OPENS="Tool"><TYPE NAME="MAP" OPENS="Tool"/></ACTION>
            <ACTION ID="Tool" PROGID="Test.Tool"><TYPE NAME="VAZ"/></ACTION></METHODS>)",
         "EditAll opens MAP with Tool, which names no component for that type"},
        {R"(<METHODS><ACTION ID="Tool" PROGID="Test.Tool"><TYPE NAME="VAZ" OPENS="Tool"/></ACTION></METHODS>)",
         "Tool opens no object, so its types cannot name an opening action"},
    };
    for (const auto& c : broken) {
        std::string error;
        MethodsRegistry registry;
        EXPECT_FALSE(registry.Parse(c.methods, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(ToolWindowsTest, AControlThatAnswersTheCloseQuestionKeepsItsWindow) {
    // Both a positive and a negative answer keep the window, so the test is for "not 0" and not
    // for one particular value.
    for (int answer : {1, -1}) {
        ToolWindow* opened = Open("EditSource", "A");
        RecordingComponent::CommandAnswers()[ToolControl::kQueryClose] = answer;
        EXPECT_FALSE(opened->Unload());
        EXPECT_EQ(window->ActiveProcessList().size(), 1);
        // With the prepared answer gone the control no longer objects, and the same window can be
        // closed.
        RecordingComponent::ClearAnswers();
        EXPECT_TRUE(opened->Unload());
        Settle();
        EXPECT_TRUE(window->ActiveProcessList().isEmpty());
        TakeJournal();
    }
}

TEST_F(ToolWindowsTest, CloseAllClosesTheOthersInOpeningOrderAndTheActiveOneLast) {
    ScopedRecordingComponent third{"Test.Third"};
    for (const char* progId : {"Test.Tool", "Test.Other", "Test.Third"})
        window->OpenToolWindow(progId, {}, QString(progId).section('.', 1));
    Settle();
    // The middle window is made active, so that neither opening order nor its reverse gives the
    // expected result.
    window->ActiveProcessList().at(1)->Activate();
    Settle();
    TakeJournal();
    EXPECT_TRUE(window->RunCommand("mnuCloseAll"));
    Settle();
    // The blanks around the number restrict the filter to the close question. Only the control's
    // name is kept from each line.
    QStringList closes = TakeJournal().filter(" ExternalCommand 4 ");
    for (QString& line : closes) line = line.section(' ', 0, 0);
    // Opened as Tool, Other, Third with Other active: Tool and Third go first in opening order,
    // then Other.
    EXPECT_EQ(closes, (QStringList{"Test.Tool", "Test.Third", "Test.Other"}));
    EXPECT_TRUE(window->ActiveProcessList().isEmpty());
}

TEST_F(ToolWindowsTest, TheNextWindowOpensInTheLastStateThatWasNotMinimised) {
    ToolWindow* first = Open("EditSource", "A");
    TakeJournal();
    first->SetWindowState(ToolWindowState::Maximized);
    Settle();
    // The third number is the new state: 2 for maximised here, 1 for minimised below. The same 2
    // is what the settings store.
    EXPECT_EQ(TakeJournal(), QStringList({"Test.Tool ExternalCommand 5 0 2 0"}));
    EXPECT_EQ(UserSettings::Value("Main Window", "MDIWindowState"), "2");
    first->SetWindowState(ToolWindowState::Minimized);
    Settle();
    EXPECT_TRUE(TakeJournal().contains("Test.Tool ExternalCommand 5 0 1 0"));
    // The control hears of the minimising, but the stored state stays at 2, so the next window
    // does not open as an icon.
    EXPECT_EQ(UserSettings::Value("Main Window", "MDIWindowState"), "2");
    first->Unload();
    Settle();
    // Closing a window that is still minimised must not store its state either.
    EXPECT_EQ(UserSettings::Value("Main Window", "MDIWindowState"), "2");
    ToolWindow* second = Open("EditSource", "B");
    EXPECT_EQ(second->WindowState(), ToolWindowState::Maximized);
}

TEST_F(ToolWindowsTest, UnsavedChangesAreOfferedAndYesSavesTheChosenWindows) {
    ToolWindow* withObject = Open("EditSource", "A");
    ToolWindow* withoutObject = Open("ViewSource");
    ToolWindow* unchanged = Open("EditSource", "C");
    // Two of the three windows have changes, one with an object and one without. The third is
    // there to show that unchanged windows are not offered.
    Control(withObject).SetModified(true);
    Control(withoutObject).SetModified(true);
    (void)unchanged;
    TakeJournal();
    const struct {
        bool all;
        const char* button;  // null: no form expected
        int result;
        QStringList saves;
    } cases[] = {
        {false, "Yes", 0, {"Test.Tool ExternalCommand 3 -1 1 0"}},
        {true, "Yes", 0, {"Test.Tool ExternalCommand 3 -1 1 0", "Test.Other ExternalCommand 3 -1 1 0"}},
        {true, "No", 0, {}},
        {true, "Cancel", -1, {}},
        {true, "", -1, {}},  // the form closed by its title bar
    };
    // A recording control stays modified after a save: the second case again offers both windows
    // although the first has already saved one. The cases can therefore share the same windows.
    for (const auto& c : cases) {
        QStringList rows;
        ExpectedDialog expected;
        expected.match = {"Save changes", {}, {"&Yes", "&No", "Cancel"}};
        expected.answer.button = c.button;
        answerer.Expect(expected);
        answerer.onRequest = [&](const DialogRequest& request) {
            for (QTreeWidgetItem* row : request.dialog->findChildren<QTreeWidget*>().value(0)->findItems("*", Qt::MatchWildcard))
                rows << row->text(0) + "|" + row->text(1) + (row->isSelected() ? "|selected" : "");
        };
        // The result is 0 when the caller may go on, after Yes as well as No, and -1 when the user
        // backed out.
        EXPECT_EQ(window->Tools().SaveChangedSources(c.all), c.result) << c.button;
        // Without "all" the window that has no object is left out, so one row remains of the two
        // changed windows.
        EXPECT_EQ(rows.size(), c.all ? 2 : 1) << c.button;
        QStringList saves;
        // Other lines, such as activation changes, may stand in the journal too; this check is
        // about the saves alone.
        for (const QString& line : TakeJournal())
            if (line.contains("ExternalCommand 3"))
                saves << line;
        EXPECT_EQ(saves, c.saves) << c.button;
    }
    Control(withObject).SetModified(false);
    // The window without an object is still modified here, yet it brings up no form, because "all"
    // is false.
    EXPECT_EQ(window->Tools().SaveChangedSources(false), 0);  // nothing to offer: no form
}

TEST_F(ToolWindowsTest, ClosingTheWorkspaceAsksAboutChangesAndCancelKeepsItOpen) {
    QTemporaryDir folder;
    std::string error;
    ASSERT_TRUE(front.CreateWorkspace(folder.path().toStdString(), "Bank", error)) << error;
    window->WorkspaceOpened();
    ToolWindow* opened = Open("EditSource", "A");
    Control(opened).SetModified(true);
    TakeJournal();

    answerer.Expect({"Save changes", {}, {}}, "Cancel");
    EXPECT_FALSE(window->CloseWorkspace());
    // State 1 means that a workspace is open, and 0 that none is. Cancel has to leave both the
    // workspace and its window in place.
    EXPECT_EQ(front.State(), 1);
    EXPECT_EQ(window->ActiveProcessList().size(), 1);

    // After the question the windows close without asking again.
    answerer.Expect({"Save changes", {}, {}}, "No");
    EXPECT_TRUE(window->CloseWorkspace());
    EXPECT_EQ(front.State(), 0);
    EXPECT_TRUE(window->ActiveProcessList().isEmpty());
    // "No" leaves the control modified, so it would have reason to ask again when its window
    // closes. Before that, it is told to skip its own check.
    EXPECT_TRUE(TakeJournal().contains("Test.Tool ModStatusOnCloseCheck false"));
}

TEST_F(ToolWindowsTest, TheEditorVerifyOptionIsReadAndWrittenByItsNames) {
    EXPECT_EQ(SaveChangesDialog::EditorVerifyOption(nullptr, 0), 2);  // missing: "No", nothing written
    QTemporaryDir folder;
    const QString path = folder.filePath("Options.User.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<OPTIONS><CASE ID="Editor"><LIST NAME="Verify" VALUE="yes"/></CASE></OPTIONS>)");
    // Closing flushes the text to disk, so the load below reads the complete file.
    file.close();
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load(path.toStdString(), error)) << error;
    // Mode 0 reads the option. The stored "yes" does not match a known name in its letter case,
    // and the result for that is 0, not the 2 given for missing options.
    EXPECT_EQ(SaveChangesDialog::EditorVerifyOption(&options, 0), 0);  // case matters
    const struct {
        int mode;
        int read;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}};  // a larger mode changes nothing
    // The order of the cases matters: mode 4 is refused, so the value read afterwards is the 3
    // left by the case before it.
    for (const auto& c : cases) {
        EXPECT_EQ(SaveChangesDialog::EditorVerifyOption(&options, c.mode), 0);
        OptionsDocument saved;
        // The option is read from a freshly loaded document, which shows that the call saved the
        // file itself.
        ASSERT_TRUE(saved.Load(path.toStdString(), error));
        EXPECT_EQ(SaveChangesDialog::EditorVerifyOption(&saved, 0), c.read) << c.mode;
    }
}

}  // namespace
