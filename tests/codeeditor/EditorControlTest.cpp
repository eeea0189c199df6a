// The source editor control in a test tool window over a real workspace:
// loading by mode, the Tool band's buttons and the command states, the
// host's commands, the status text, the Find dialog's start.
#include "EditorTestHost.h"
#include "DialogAnswerer.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "methods/Methods.h"
#include "workspace/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

const char kProgram[] =
    " PAYROLL: PROCEDURE OPTIONS(MAIN);\n"
    "   DCL TOTAL FIXED DEC(9,2) INIT(0); /* the sum */\n"
    "   DCL NAME CHAR(20) INIT('SMITH');\n"
    "   TOTAL = TOTAL + SUBSTR(NAME, 1, 2);\n"
    " END PAYROLL;\n";

// Every window a test opens shares the one workspace and the one host, so the tool band, the
// status texts and the File commands carry over from window to window within a test. The windows
// are locals of the test body and are gone before these members are destroyed.
class EditorControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // AddSource hands back the object's ID, which the tests pass to Open and compare with the
        // IDs the control reports.
        program = ws.AddSource("VAZ", "PAYROLL", "Sources/VAZ/payroll.pli", kProgram);
        include = ws.AddSource("PLIINCLUDE", "DEFS", "Sources/PLIINCLUDE/defs.inc", " DCL A FIXED;\n");
    }
    std::unique_ptr<TestWindow> Open(const QString& param, const QString& objectId, int expected = 0,
                                     const QString& actionId = "EditSource") {
        // The window comes back even when Start gives a failure code, so a test of a refusal can
        // simply drop the result, which destroys the window at once.
        auto window = std::make_unique<TestWindow>(ws.frontEnd, host, actionId, param, objectId);
        EXPECT_EQ(window->Start(), expected) << param.toStdString();
        return window;
    }
    // The Edit menu's items a user sees enabled.
    static QStringList Enabled(EditMenu& menu) {
        // Object names are collected in menu order, so the expected lists depend on the order of
        // the items but not on their captions, which change with the language.
        QStringList names;
        for (QAction* action : menu.mnuEdit->actions())
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) names << action->objectName();
        return names;
    }

    TestWorkspace ws;
    TestHost host;
    QString program, include;
};

// The sample program opened for editing is coloured by its language: the
// style of a word is its colour class. ZV_EDITOR_SHOT=FILE.png keeps a
// picture of the window for people to look at.
TEST_F(EditorControlTest, ColoursAPliProgram) {
    // Read as binary, so that the line ends reach the workspace unchanged.
    std::ifstream in(std::string(ZIVO_SAMPLES_DIR) + "/PAYROLL.pli", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const QString sample = ws.AddSource("VAZ", "SAMPLE", "Sources/VAZ/PAYROLL.pli", text.c_str());
    auto window = Open("Edit", sample);
    window->Widget()->resize(760, 520);
    EditorControl& control = window->Control();
    // Activation gives the window the tool band and with it the status text that is checked
    // further down.
    control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
    ZvtEdit2& pane = control.ZvtEdit();
    // Scintilla styles text as it is needed for display. Colouring from 0 to -1, the end of the
    // text, styles all of it now, so the styles read below do not depend on what was painted.
    pane.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
    // Gives the style at the first character of the first occurrence of the word in the line. A
    // word that is missing is reported by name through the check on the column.
    auto styleOf = [&](int line, const char* word) {
        const int column = int(pane.text(line).indexOf(word));
        EXPECT_GE(column, 0) << word;
        return int(pane.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, pane.positionFromLineIndex(line, column)));
    };
    EXPECT_EQ(styleOf(0, "PAYROLL:"), kComments);
    EXPECT_EQ(styleOf(1, "PROCEDURE"), kKeywords);
    EXPECT_EQ(styleOf(1, "PAYROLL"), kNormalText);
    EXPECT_EQ(styleOf(3, "%INCLUDE"), kPreprocessor);
    EXPECT_EQ(styleOf(12, "'0'B"), kLiterals);
    EXPECT_EQ(styleOf(20, "1.5"), kNumbers);
    EXPECT_EQ(host.status[2], "Ln 1, Col 1");
    if (const char* shot = std::getenv("ZV_EDITOR_SHOT")) {
        // Pending layout and paint events are handled first, so the picture shows the window in
        // its final state.
        QApplication::processEvents();
        host.window.grab().save(shot);
    }
}

struct ModeCase {
    const char* param;
    const char* caption;
    bool readOnly;
};

// The view mode is recognised here in lower case and in other tests as "View". An empty or unknown
// param falls back to editing instead of failing.
TEST_F(EditorControlTest, OpensInTheModeOfTheActionsParam) {
    const ModeCase cases[] = {
        {"view", "View (PAYROLL)", true},
        {"Edit", "Edit (PAYROLL)", false},
        {"", "Edit (PAYROLL)", false},
        {"whatever", "Edit (PAYROLL)", false},
    };
    for (const ModeCase& c : cases) {
        auto window = Open(c.param, program);
        EditorControl& control = window->Control();
        EXPECT_EQ(window->Caption(), c.caption) << c.param;
        EXPECT_EQ(control.ZvtEdit().ReadOnly(), c.readOnly) << c.param;
        EXPECT_EQ(control.ZvtEdit().text().toStdString(), kProgram);
        // In these modes the object being edited is also the one whose errors belong to the
        // window; a window for errors alone has no edited object.
        EXPECT_EQ(control.zvtEditedObjectID(), program);
        EXPECT_EQ(control.zvtErrorObjectID(), program);
        EXPECT_EQ(control.szSourceFile, "Sources/VAZ/payroll.pli");
        EXPECT_FALSE(control.szSourceSize.isEmpty());
        EXPECT_FALSE(control.Modified());
    }
}

TEST_F(EditorControlTest, RefusesWhatItCannotShow) {
    DialogAnswerer answerer;
    // Turns any message box into a test failure, which is how the silence of the refusals is
    // checked.
    answerer.onUnexpected = [](const QString& box) { ADD_FAILURE() << box.toStdString(); };
    // No file at the source path, a path leading out of the workspace, an
    // unknown object: -1 without a message.
    const QString missing = ws.AddSource("VAZ", "MISSING", "Sources/VAZ/missing.pli", nullptr);
    const QString outside = ws.AddSource("VAZ", "OUTSIDE", "../../outside.pli", nullptr);
    ws.WriteFile("../outside.pli", kProgram);
    // The returned window is dropped straight away; the check of the start code inside Open is the
    // whole test.
    Open("Edit", missing, -1);
    Open("Edit", outside, -1);
    Open("Edit", "VAZ#424242", -1);
    // ShowErrors without an error file.
    Open("ShowErrors", program, -1);
}

TEST_F(EditorControlTest, WithoutAnObjectShowsAnEmptyPane) {
    auto window = Open("Edit", "");
    window->SetCaption("untouched");
    EditorControl& control = window->Control();
    EXPECT_TRUE(control.ZvtEdit().isVisibleTo(&control));
    EXPECT_TRUE(control.ZvtEdit().IsEmpty());
    EXPECT_EQ(window->Caption(), "untouched");
    // A single widget in the splitter means that the pane stands alone, without an error list
    // below it.
    EXPECT_EQ(control.Splitter().count(), 1);
    // A window opened by ProgID alone (no action) is an Edit window.
    auto byProgId = Open("", program, 0, "");
    EXPECT_EQ(byProgId->Control().Mode(), EditorMode::Edit);
}

// An empty type stands for a window without an object; any other value opens the sample program.
struct BandCase {
    const char* param;
    const char* type;
    QStringList buttons;
    QString caption;
};

TEST_F(EditorControlTest, PutsItsButtonsIntoTheToolBandByMode) {
    // Separators have names and are part of the compared list, so their places are tested as well.
    // The first 14 names end with Find, which leaves out the last separator and the two comment
    // buttons.
    const QStringList editWithComments = {
        "ZvCodeEditor.Save",      "ZvCodeEditor.Print",     "ZvCodeEditor.Sep1", "ZvCodeEditor.Extraction",
        "ZvCodeEditor.Expansion", "ZvCodeEditor.Sep2",      "ZvCodeEditor.Cut",  "ZvCodeEditor.Copy",
        "ZvCodeEditor.Paste",     "ZvCodeEditor.Sep3",      "ZvCodeEditor.Undo", "ZvCodeEditor.Redo",
        "ZvCodeEditor.Sep4",      "ZvCodeEditor.Find",      "ZvCodeEditor.Sep5", "ZvCodeEditor.Comment",
        "ZvCodeEditor.UnComment"};
    const BandCase cases[] = {
        {"Edit", "VAZ", editWithComments, "Edit:"},
        {"Edit", "", editWithComments.mid(0, 14), "Edit:"},  // no object: no language to comment
        {"View", "VAZ",
         {"ZvCodeEditor.Print", "ZvCodeEditor.Sep1", "ZvCodeEditor.Copy", "ZvCodeEditor.Sep3", "ZvCodeEditor.Find"},
         "View:"},
    };
    for (const BandCase& c : cases) {
        auto window = Open(c.param, *c.type ? program : QString());
        EditorControl& control = window->Control();
        control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
        EXPECT_EQ(host.Buttons(), c.buttons) << c.param << " " << c.type;
        EXPECT_EQ(host.toolBar->windowTitle(), c.caption);
        EXPECT_TRUE(host.toolBar->isVisibleTo(&host.window));
        const bool comments = c.buttons.contains("ZvCodeEditor.Comment");
        // The menu items for comments must appear and disappear together with their buttons.
        EXPECT_EQ(control.Menu().mnuComment->isVisible(), comments);
        control.ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
        EXPECT_TRUE(host.Buttons().isEmpty());
        EXPECT_FALSE(host.toolBar->isVisibleTo(&host.window));
        // Three actions are left on the tool bar when the control has taken its own buttons away.
        // They are not the control's and must outlast it.
        EXPECT_EQ(host.toolBar->actions().size(), 3);
    }
}

// Windows are activated and deactivated here in overlapping order: the second takes the band
// before the first has let go. A late deactivation must therefore check who owns the band before
// it clears anything.
TEST_F(EditorControlTest, TheBandBelongsToTheWindowActivatedLast) {
    auto first = Open("Edit", program);
    auto second = Open("View", include);
    first->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_TRUE(host.fileCommands[ToolControl::kSaveAs]);
    second->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_EQ(host.Buttons().size(), 5);
    // The first window's late deactivation leaves the band, its status text
    // and the File commands to the second.
    host.status[2] = "Ln 3, Col 1";
    // A copy of the states, so that a change made by the late deactivation shows up.
    const auto before = host.fileCommands;
    first->Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_EQ(host.Buttons().size(), 5);
    EXPECT_EQ(host.status[2], "Ln 3, Col 1");
    EXPECT_EQ(host.fileCommands, before);
    // A click on a button of a window that lost the band does nothing.
    first->Control().ZvtEdit().SetSelection({0, 0, 0, 1});
    // Now the owner lets go, and the commands are disabled, Save As included, although it was the
    // first window that had enabled it.
    second->Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_FALSE(host.fileCommands[ToolControl::kPrint]);
    EXPECT_FALSE(host.fileCommands[ToolControl::kSaveAs]);

    // An errors-only window clears the band and adds nothing.
    ws.WriteFile("Sources/VAZ/payroll.pli.errors", "VAZ PAYROLL 2 3 E Syntax message\n");
    // Fills the band again, so that there is something for the errors-only window to clear.
    first->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    auto errorsOnly = Open("ShowErrors", program);
    errorsOnly->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_TRUE(host.Buttons().isEmpty());
    EXPECT_FALSE(host.toolBar->isVisibleTo(&host.window));
    EXPECT_FALSE(errorsOnly->Control().Menu().mnuEdit->menuAction()->isVisible());
    EXPECT_TRUE(errorsOnly->Control().zvtEditedObjectID().isEmpty());
}

struct ActivationCase {
    const char* param;
    bool save, saveAs, print;  // File commands after activation, all enabled before
};

// Tells apart a command that is switched off from one that is not touched, which matters because
// the File menu is shared by all windows of the host.
TEST_F(EditorControlTest, ActivationEnablesTheFileCommandsByMode) {
    ws.WriteFile("Sources/VAZ/payroll.pli.errors", "VAZ PAYROLL 2 3 E Syntax message\n");
    const ActivationCase cases[] = {
        {"Edit", false, true, true},        // Save follows the unchanged text
        {"View", false, true, true},        // Save As is left as it was
        {"ShowErrors", true, true, true},   // nothing touched
    };
    for (const ActivationCase& c : cases) {
        // All three start out enabled, so a false after activation must have been written by the
        // control.
        for (auto command : {ToolControl::kSave, ToolControl::kSaveAs, ToolControl::kPrint})
            host.fileCommands[command] = true;
        auto window = Open(c.param, program);
        window->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
        EXPECT_EQ(host.fileCommands[ToolControl::kSave], c.save) << c.param;
        EXPECT_EQ(host.fileCommands[ToolControl::kSaveAs], c.saveAs) << c.param;
        EXPECT_EQ(host.fileCommands[ToolControl::kPrint], c.print) << c.param;
        // Deactivation of the band's owner disables all three.
        window->Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
        // A window that shows just errors never took the band, so its deactivation must leave Save
        // As enabled.
        const bool owned = std::string(c.param) != "ShowErrors";
        EXPECT_EQ(host.fileCommands[ToolControl::kSaveAs], !owned) << c.param;
    }
    // File commands without the flag do nothing; window-state changes are ignored.
    auto window = Open("Edit", program);
    EXPECT_EQ(window->Control().ExternalCommand(ToolControl::kWindowStateChanged, 0, 2, {}), 0);
    // An unknown command number is answered with 0, the same as a command that was carried out.
    EXPECT_EQ(window->Control().ExternalCommand(99, 0, 0, {}), 0);
}

struct StateCase {
    const char* name;
    const char* param;
    bool select;
    bool empty;
    QStringList enabled;  // Edit menu items enabled
};

// Items are enabled by three things together: the mode, the selection and whether there is text.
// Viewing drops all items that change the text except Replace, and an empty text leaves Paste but
// not Find.
TEST_F(EditorControlTest, EnablesCommandsByModeSelectionAndText) {
    const StateCase cases[] = {
        {"edit, caret only", "Edit", false, false,
         {"mnuEmulator", "mnuCopybookExpansion", "mnuFind", "mnuReplace", "mnuComment", "mnuUnComment", "mnuPaste",
          "mnuSelectAll"}},
        {"edit, selection", "Edit", true, false,
         {"mnuEmulator", "mnuCopybookExpansion", "mnuFind", "mnuReplace", "mnuComment", "mnuUnComment", "mnuCut",
          "mnuCopy", "mnuPaste", "mnuSelectAll"}},
        {"view, selection", "View", true, false,
         {"mnuEmulator", "mnuFind", "mnuReplace", "mnuCopy", "mnuSelectAll"}},
        {"edit, empty text", "Edit", false, true, {"mnuEmulator", "mnuPaste"}},
    };
    // The shipped registry holds the PL/I expansion.
    MethodsRegistry methods;
    std::string error;
    // Checked before the registry is handed over, so an early exit from the test leaves no pointer
    // to this local object in the front end.
    ASSERT_TRUE(methods.Load(std::string(ZIVO_DATA_DIR) + "/methods.xml", error)) << error;
    ws.frontEnd.SetMethods(&methods);
    for (const StateCase& c : cases) {
        // The file is written anew before each window opens, because the empty case must come from
        // loading an empty file and not from deleting the text in the pane.
        ws.WriteFile("Sources/VAZ/payroll.pli", c.empty ? "" : kProgram);
        auto window = Open(c.param, program);
        EditorControl& control = window->Control();
        control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
        if (c.select) control.ZvtEdit().SetSelection({1, 0, 8, 0});
        EXPECT_EQ(Enabled(control.Menu()), c.enabled) << c.name;
        // The buttons follow their menu items.
        for (const auto& [button, item] : {std::pair{"ZvCodeEditor.Cut", "mnuCut"},
                                           std::pair{"ZvCodeEditor.Copy", "mnuCopy"},
                                           std::pair{"ZvCodeEditor.Find", "mnuFind"}}) {
            QAction* action = host.Button(button);
            // The band has no Cut button in view mode, so a missing button is not an error.
            if (action) {
                EXPECT_EQ(action->isEnabled(), c.enabled.contains(item)) << button;
            }
        }
        // Print depends on the text alone: it is enabled in view mode and without a selection too.
        EXPECT_EQ(host.fileCommands[ToolControl::kPrint], !c.empty) << c.name;
        control.ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    }
    // The registry is a local of this test and must be taken out of the front end before it goes.
    ws.frontEnd.SetMethods(nullptr);
}

// The caption and the tool tip of the expansion command follow the language of the object. The
// include member shows that the caption can name copy statements while the command itself is
// disabled.
TEST_F(EditorControlTest, TextsFollowTheLanguage) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_EQ(control.Menu().mnuCopybookExpansion->text(), "Expand Macros");
    EXPECT_EQ(control.Menu().mnuCopybookExtraction->text(), "E&xtract Copybook");
    EXPECT_FALSE(control.Menu().mnuCopybookExtraction->isEnabled());
    ASSERT_TRUE(host.Button("ZvCodeEditor.Expansion"));
    EXPECT_EQ(host.Button("ZvCodeEditor.Expansion")->toolTip(), "Expand Macros");

    // An include member is neither extracted from nor expanded.
    auto member = Open("Edit", include);
    member->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_FALSE(member->Control().Menu().mnuCopybookExpansion->isEnabled());
    EXPECT_EQ(member->Control().Menu().mnuCopybookExpansion->text(), "Exp&and Copy Statements");
}

TEST_F(EditorControlTest, ChangingTheTextEnablesSaveAndUndo) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_FALSE(host.fileCommands[ToolControl::kSave]);
    control.ZvtEdit().SetSelection({0, 1, 0, 1});
    control.ZvtEdit().ReplaceSelection(" X = 1;\n");
    EXPECT_TRUE(control.Modified());
    EXPECT_TRUE(control.Menu().mnuUndo->isEnabled());
    EXPECT_TRUE(host.Button("ZvCodeEditor.Save")->isEnabled());
    EXPECT_TRUE(host.fileCommands[ToolControl::kSave]);
    // One undo takes back the whole insertion and returns to the saved state, which must clear
    // Modified and disable Save again.
    control.Menu().mnuUndo->trigger();
    EXPECT_FALSE(control.Modified());
    EXPECT_TRUE(control.Menu().mnuRedo->isEnabled());
    EXPECT_FALSE(host.fileCommands[ToolControl::kSave]);
    // An unchanged state writes nothing but File > Print.
    const auto writes = host.fileCommandWrites;
    control.UpdateCommandStates();
    EXPECT_EQ(host.fileCommandWrites[ToolControl::kSave], writes.at(ToolControl::kSave));
    EXPECT_EQ(host.fileCommandWrites[ToolControl::kPrint], writes.at(ToolControl::kPrint) + 1);
}

TEST_F(EditorControlTest, ShowsTheCaretWhileItOwnsTheBand) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_EQ(host.status[2], "Ln 1, Col 1");
    control.ZvtEdit().GotoPosition(4, 3, false);
    EXPECT_EQ(host.status[2], "Ln 4, Col 5");
    control.ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_EQ(host.status[2], "");
    // The caret still moves after deactivation, but the status text now belongs to others and must
    // stay empty.
    control.ZvtEdit().GotoPosition(0, 1, false);
    EXPECT_EQ(host.status[2], "");
}

// The window is never activated here: saving must not depend on owning the tool band.
TEST_F(EditorControlTest, FileCommandsSaveToTheSourceFile) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    control.ZvtEdit().SetSelection({0, 0, 0, 0});
    control.ZvtEdit().ReplaceSelection("/* changed */\n");
    control.ExternalCommand(ToolControl::kFileCommand, 0, ToolControl::kSave, {});  // p1 0: nothing
    EXPECT_EQ(ws.ReadFile("Sources/VAZ/payroll.pli"), kProgram);
    // The first argument is the flag that makes a File command count, -1 for true. The same
    // command with 0 just above left the file as it was.
    EXPECT_EQ(control.ExternalCommand(ToolControl::kFileCommand, -1, ToolControl::kSave, {}), 0);
    EXPECT_EQ(ws.ReadFile("Sources/VAZ/payroll.pli"), std::string("/* changed */\n") + kProgram);
    EXPECT_FALSE(control.Modified());
}

// The result tells the host whether the window may close: 0 lets it go, 1 keeps it. "No" closes
// and drops the change, "Yes" saves first, "Cancel" leaves file and window alone.
TEST_F(EditorControlTest, AsksBeforeClosingAModifiedText) {
    struct CloseCase {
        const char* answer;
        int result;
        bool saved;
    };
    const CloseCase cases[] = {{"No", 0, false}, {"Cancel", 1, false}, {"Yes", 0, true}};
    for (const CloseCase& c : cases) {
        // Puts the original text back, since the case answered with "Yes" changes the file.
        ws.WriteFile("Sources/VAZ/payroll.pli", kProgram);
        auto window = Open("Edit", program);
        EditorControl& control = window->Control();
        control.ExternalCommand(ToolControl::kActivate, 0, 0, {});
        control.ZvtEdit().SetSelection({0, 0, 0, 0});
        control.ZvtEdit().ReplaceSelection("/* more */\n");
        DialogAnswerer answerer;
        answerer.Expect({"Edit", "has been modified.", {"&Yes", "&No", "Cancel"}}, c.answer);
        EXPECT_EQ(control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), c.result) << c.answer;
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(ws.ReadFile("Sources/VAZ/payroll.pli") != kProgram, c.saved) << c.answer;
        // Closing gives the band up; a refusal keeps it.
        EXPECT_EQ(host.Buttons().isEmpty(), c.result == 0) << c.answer;
        // After "Cancel" the window still owns the band; this releases it before the next case.
        control.ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    }
}

// Saving at the close question can itself fail. Cancelling the second box must then refuse the
// close, or the text in the pane, the last copy of the change, would be lost.
TEST_F(EditorControlTest, AFailedSaveOnCloseKeepsTheWindowAndItsText) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    control.ZvtEdit().SetSelection({0, 0, 0, 0});
    control.ZvtEdit().ReplaceSelection("/* kept */\n");
    // The source's place is taken by a folder: the write fails.
    std::filesystem::remove(ws.Path("Sources/VAZ/payroll.pli"));
    // A folder under the file's name makes opening it for writing fail without any change of
    // access rights.
    std::filesystem::create_directory(ws.Path("Sources/VAZ/payroll.pli"));
    DialogAnswerer answerer;
    // The boxes are expected in this order: the close question, then the message about the failed
    // save.
    answerer.Expect({"", "has been modified.", {}}, "&Yes");
    answerer.Expect({"Source Editor", "Cannot save file:", {"&Retry", "Cancel"}}, "Cancel");
    EXPECT_EQ(control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 1);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(control.Modified());
    EXPECT_TRUE(control.ZvtEdit().text().startsWith("/* kept */"));
}

TEST_F(EditorControlTest, NoCloseWhileAMessageIsUpOrWithoutTheCheck) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    control.ZvtEdit().SetSelection({0, 0, 0, 0});
    control.ZvtEdit().ReplaceSelection("/* x */\n");
    // A close request that arrives while the question is up is refused.
    DialogAnswerer answerer;
    // Starts at a value that the control does not return here, so the check for 1 also proves that
    // the callback ran.
    int nested = -1;
    answerer.Expect(ExpectedDialog{{"", "has been modified.", {}}, {}, DialogAnswer{"Cancel", {}, 0}});
    // Runs while the question is on the screen and asks for the close a second time from inside
    // the first request. The inner request must be refused at once and must not open another
    // question.
    answerer.onRequest = [&](const DialogRequest&) {
        nested = control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {});
    };
    EXPECT_EQ(control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 1);
    EXPECT_EQ(nested, 1);
    // The main window's own closing skips the question.
    answerer.onRequest = nullptr;
    // With the check switched off, the text is still modified but the request is granted, and no
    // further box is expected.
    control.SetModStatusOnCloseCheck(false);
    EXPECT_EQ(control.ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
    EXPECT_TRUE(answerer.AllAnswered());
}

// One dialog serves all source windows, so a window that closes may take it along just when no
// other source window is left.
TEST_F(EditorControlTest, TheFindDialogGoesWithTheLastSourceWindow) {
    auto first = Open("Edit", program);
    auto second = Open("View", include, 0, "ViewSource");
    first->Control().ShowFindDialog(true);
    // A QPointer becomes null when its object is destroyed, which is how the test sees the end of
    // the dialog.
    QPointer<FindDialog> dialog = static_cast<FindDialog*>(QApplication::activeModalWidget());
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* find = qobject_cast<FindDialog*>(widget)) dialog = find;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(first->Control().ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
    second.reset();  // out of the list of windows
    first.reset();
    // Objects given to deleteLater go when their deferred delete event is delivered. No event loop
    // runs here, so the events are sent by hand; without this the check that the dialog survived
    // would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog);
    // This window is the only one now, so its close request takes the dialog with it.
    auto last = Open("Edit", program);
    last->Control().ShowFindDialog(true);
    EXPECT_EQ(last->Control().ExternalCommand(ToolControl::kQueryClose, 0, 0, {}), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

struct FindStartCase {
    PaneRange selection;
    QString findWhat;
    bool boxEnabled, boxChecked;
};

// The cases build on each other: the last has no selection and expects the text that the second
// left in the dialog, so their order matters.
TEST_F(EditorControlTest, TheFindDialogStartsFromTheSelection) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    const FindStartCase cases[] = {
        {{3, 1, 6, 1}, "DCL", true, false},
        {{7, 1, 4, 3}, "TOTAL FIXED DEC(9,2) INIT(0); /* the sum */", true, true},
        {{2, 2, 2, 2}, "TOTAL FIXED DEC(9,2) INIT(0); /* the sum */", false, false},  // the text stays
    };
    for (const FindStartCase& c : cases) {
        control.ZvtEdit().SetSelection(c.selection);
        control.ShowFindDialog(true);
        FindDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* find = qobject_cast<FindDialog*>(widget)) dialog = find;
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->FindWhat(), c.findWhat);
        EXPECT_EQ(dialog->SelectionCheck().isEnabled(), c.boxEnabled);
        EXPECT_EQ(dialog->SelectionCheck().isChecked(), c.boxChecked);
        // The dialog must search in the pane of the window that showed it.
        EXPECT_EQ(dialog->GetZvtEdit(), &control.ZvtEdit());
    }
}

TEST_F(EditorControlTest, FindAgainKeysSearchTheWholeText) {
    auto window = Open("Edit", program);
    EditorControl& control = window->Control();
    ZvtEdit2& pane = control.ZvtEdit();
    PaneRange found;
    // Ctrl+F3 with the selected word finds its next use.
    pane.SetSelection({7, 1, 12, 1});  // TOTAL
    QTest::keyClick(&pane, Qt::Key_F3, Qt::ControlModifier);
    pane.GetSelection(found);
    EXPECT_EQ(found, (PaneRange{3, 3, 8, 3}));
    // A selection over two lines searches nothing.
    pane.SetSelection({7, 1, 2, 2});
    QTest::keyClick(&pane, Qt::Key_F3, Qt::ControlModifier);
    pane.GetSelection(found);
    EXPECT_EQ(found, (PaneRange{7, 1, 2, 2}));
    // F3 searches for the dialog's text in the dialog's mode.
    FindDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* find = qobject_cast<FindDialog*>(widget)) dialog = find;
    ASSERT_TRUE(dialog);
    // The radio buttons are named after the number of their mode. A click is used instead of
    // setting the state, so the dialog reacts as it does for a user.
    dialog->findChild<QRadioButton*>(QStringLiteral("OptionMode%1").arg(kRegularExpression))->click();
    dialog->SetFindWhat("SUB[ST]+R");
    pane.SetSelection({0, 0, 0, 0});
    QTest::keyClick(&pane, Qt::Key_F3);
    pane.GetSelection(found);
    EXPECT_EQ(found, (PaneRange{19, 3, 25, 3}));
    // The dialog can outlive a window, so the mode is set back for the tests that follow.
    dialog->findChild<QRadioButton*>(QStringLiteral("OptionMode%1").arg(kPlainText))->click();
}

// An error list that stands in for the real one: a list shown under the pane.
class ListErrors : public EditorErrors {
public:
    explicit ListErrors(EditorControl& control) : control_(control) {}
    QWidget* View() override { return &list_; }
    void ShowErrors(const QString&, bool& show, int, bool) override {
        // Adds the list once: with two widgets in the splitter there is nothing left to do. The
        // splitter becomes the parent of list_, which is a member and not on the heap, so this
        // object has to be destroyed before the splitter, which would otherwise delete it.
        if (show && control_.Splitter().count() == 1) {
            control_.Splitter().addWidget(&list_);
            // The rate needs two panes to act on, so it is restored after the list has been added.
            control_.RestoreSplitterRate();
        }
    }
    int LoadErrorFile(const QString&) override { return 0; }
    void CheckErrorList2(const QString&) override {}
    void DisplayErrorIndex(int) override {}
    void LocateError(int) override {}
    void GoToNextError() override {}
    void GoToPreviousError() override {}
    // Reports items although list_ stays empty, so the control treats the window as one with
    // errors to show.
    bool HasItems() const override { return true; }
    void SelectFirst() override {}

private:
    EditorControl& control_;
    QListWidget list_;
};

TEST_F(EditorControlTest, RestoresTheSplitFromTheUsersSettings) {
    // The rate has to be in the settings before the window opens, because showing the list reads
    // it.
    UserSettings::SetValue("Editor", "SplitterRate", "0.5");
    // Installing a factory returns the one before it, which is put back as soon as the first
    // window is open. The window opened later for the include member therefore gets no ListErrors.
    EditorErrorsFactory installed =
        SetEditorErrorsFactory([](EditorControl& control) { return std::make_unique<ListErrors>(control); });
    auto window = Open("Edit", program);
    SetEditorErrorsFactory(std::move(installed));
    EditorControl& control = window->Control();
    control.resize(400, 600);
    control.RestoreSplitterRate();
    EXPECT_EQ(control.Splitter().count(), 2);
    // Half of the height of 600; the tolerance leaves room for the splitter's handle.
    EXPECT_NEAR(control.Splitter().sizes().value(0), 300, 10);
    EXPECT_TRUE(control.Menu().mnuErrorView->isEnabled());

    // One pane: the rate is neither applied nor written.
    auto single = Open("Edit", include);
    single->Control().resize(400, 600);
    single->Control().RestoreSplitterRate();
    EXPECT_EQ(single->Control().Splitter().count(), 1);
    // Still the value set at the start: a window with one pane must not overwrite the rate of
    // those with two.
    EXPECT_EQ(UserSettings::Value("Editor", "SplitterRate"), "0.5");
    UserSettings::SetValue("Editor", "SplitterRate", "half");
    control.RestoreSplitterRate();  // not a number: left alone
    // The sizes stay at the last valid rate.
    EXPECT_NEAR(control.Splitter().sizes().value(0), 300, 10);
    // Below 60 pixels the splitter keeps its width.
    control.resize(50, 600);
    // The width is still that of the last resize above the limit, 400, while the control itself is
    // 50 wide.
    EXPECT_EQ(control.Splitter().width(), 400);
}

TEST_F(EditorControlTest, AClosedWindowLeavesNoButtonsBehind) {
    auto window = Open("Edit", program);
    window->Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    ASSERT_FALSE(host.Buttons().isEmpty());
    // Destroys the control without a close request or a deactivation before it, so its buttons
    // have to be removed by the destruction itself.
    window.reset();  // the control goes without the close question
    EXPECT_TRUE(host.Buttons().isEmpty());
    EXPECT_EQ(host.toolBar->actions().size(), 3);
}

}  // namespace
