// The editor's tools: the names and line ranges of a copybook extraction,
// an extraction on a COBOL source through to its registered copybook and
// the derived link at the next save, and the reload of a source changed on
// disk ("file:" and "errfile:" resources).
#include "EditorTestHost.h"
#include "DialogAnswerer.h"
#include "controls/codeeditor/EditorTools.h"
#include "controls/codeeditor/ErrorList.h"
#include "methods/Methods.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <QAction>
#include <QSplitter>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// One answer to the name prompt and the names expected from it. The three name fields are null
// together when the answer gives no names.
struct NamesCase {
    const char* answer;
    const char* extension;
    const char* fullName;  // null: no names (empty base name)
    const char* objectName;
    const char* baseName;
    bool refused;  // the object name holds a refused character
};

TEST(ExtractionNames, FromTheAnswer) {
    // A single extension is kept, as in CUSTREC.TXT. With two dots the name is cut at the first
    // and takes the default, so REC.OLD.BAK becomes REC.CPY; an empty extension, as in "ABC.", is
    // filled in too. In the object name the first OF and the blanks around it become _OF_. A
    // second OF keeps its blanks, and a blank is a refused character.
    const NamesCase cases[] = {
        {"CUSTREC", ".CPY", "CUSTREC.CPY", "CUSTREC.CPY", "CUSTREC", false},
        {"CUSTREC.TXT", ".CPY", "CUSTREC.TXT", "CUSTREC.TXT", "CUSTREC", false},
        {"REC.OLD.BAK", ".CPY", "REC.CPY", "REC.CPY", "REC", false},
        {"ABC.", ".CPY", "ABC.CPY", "ABC.CPY", "ABC", false},
        {".HIDDEN", ".CPY", nullptr, nullptr, nullptr, false},
        {"REC OF LIB", ".CPY", "REC OF LIB.CPY", "REC_OF_LIB.CPY", "REC OF LIB", false},
        {"REC   OF   LIB", ".CPY", "REC   OF   LIB.CPY", "REC_OF_LIB.CPY", "REC   OF   LIB", false},
        {"REC OF LIB OF SYS", ".CPY", "REC OF LIB OF SYS.CPY", "REC_OF_LIB OF SYS.CPY", "REC OF LIB OF SYS", true},
        {"A B", ".CPY", "A B.CPY", "A B.CPY", "A B", true},
        {"A;B", ".CPY", "A;B.CPY", "A;B.CPY", "A;B", true},
        {"SCREEN", ".MFS", "SCREEN.MFS", "SCREEN.MFS", "SCREEN", false},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto names = ExtractionNamesOf(c.answer, c.extension);
        // Presence is settled before the fields are read: names is empty for .HIDDEN, whose base
        // name is empty, and the loop then moves on.
        ASSERT_EQ(names.has_value(), c.fullName != nullptr);
        if (!names) continue;
        EXPECT_EQ(names->fullName, c.fullName);
        EXPECT_EQ(names->objectName, c.objectName);
        EXPECT_EQ(names->baseName, c.baseName);
        EXPECT_EQ(HasRefusedNameCharacter(names->objectName), c.refused);
    }
}

TEST(ExtractionNames, StatementsAndKinds) {
    // A type without extraction gives a null pointer, so the kinds used below are checked before
    // they are dereferenced.
    ASSERT_TRUE(ExtractionKindOf("COBOL") && ExtractionKindOf("COPYBOOK") && ExtractionKindOf("MFS"));
    EXPECT_EQ(ExtractionKindOf("VAZ"), nullptr);
    EXPECT_EQ(ExtractionKindOf(""), nullptr);
    // The statement takes the base name with its blanks, not the object name with underscores.
    // COBOL starts after 7 blanks and ends with a period; MFS starts after 9 and has none. Both
    // end in a blank.
    EXPECT_EQ(CopyStatement(*ExtractionKindOf("COBOL"), "REC OF LIB"), "       COPY REC OF LIB. ");
    EXPECT_EQ(CopyStatement(*ExtractionKindOf("MFS"), "SCREEN"), "         COPY SCREEN ");
}

// A PaneRange reads column, line, column, line, with lines counted from 0. No expected range means
// the selection holds nothing to extract.
struct LinesCase {
    const char* what;
    PaneRange selection;
    std::optional<PaneRange> lines;
};

TEST(ExtractionNames, WholeLines) {
    // Lines of lengths 10, 0, 12, 8.
    const auto length = [](int line) { return std::array{10, 0, 12, 8}.at(std::size_t(line)); };
    const LinesCase cases[] = {
        {"middle to middle", {4, 0, 3, 2}, PaneRange{0, 0, 12, 2}},
        {"upwards", {3, 2, 4, 0}, PaneRange{0, 0, 12, 2}},
        {"ends at a line's first column", {5, 2, 0, 3}, PaneRange{0, 2, 12, 2}},
        {"backwards on one line", {7, 3, 2, 3}, PaneRange{0, 3, 8, 3}},
        {"only the first column of the next line", {0, 1, 0, 2}, std::nullopt},
        {"one empty line", {0, 1, 0, 1}, std::nullopt},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WholeLines(c.selection, length), c.lines);
    }
}

// A resource text with the kind and name expected from it; an ignored resource has an empty name.
struct ResourceCase {
    const char* resource;
    ResourceKind kind;
    const char* name;
};

TEST(ResourceEvents, Kinds) {
    // The text is split at the first colon, so the drive letter's colon in "C:/ws/a.pli" stays in
    // the name. The prefix must match whole and in lower case, which rules out "File" and
    // "errfiles".
    const ResourceCase cases[] = {
        {"file:/ws/Sources/VAZ/A.pli", ResourceKind::SourceFile, "/ws/Sources/VAZ/A.pli"},
        {"file:C:/ws/a.pli", ResourceKind::SourceFile, "C:/ws/a.pli"},
        {"errfile:VAZ#3", ResourceKind::ErrorFile, "VAZ#3"},
        {"File:/ws/a.pli", ResourceKind::Ignored, ""},
        {"errfiles:VAZ#3", ResourceKind::Ignored, ""},
        {"no colon", ResourceKind::Ignored, ""},
    };
    for (const ResourceCase& c : cases) {
        SCOPED_TRACE(c.resource);
        const ResourceEvent event = ParseResource(c.resource);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.name, c.name);
    }
    // Outer blanks and letter case are ignored. Two empty paths do not match, so an editor without
    // a source path is not taken for the one that changed.
    EXPECT_TRUE(SameSourcePath(" /ws/sources/vaz/a.PLI ", "/ws/Sources/VAZ/A.pli"));
    EXPECT_FALSE(SameSourcePath("/ws/Sources/VAZ/B.pli", "/ws/Sources/VAZ/A.pli"));
    EXPECT_FALSE(SameSourcePath("", ""));
}

const char kCobol[] =
    "       IDENTIFICATION DIVISION.\n"
    "       DATA DIVISION.\n"
    "       01 CUSTREC.\n"
    "          05 CUST-ID PIC 9(6).\n"
    "       PROCEDURE DIVISION.\n";

// Opens editors on objects of a fresh workspace. The tests hold their windows as locals, so these
// are gone before the host and the workspace.
class EditorToolsTest : public ::testing::Test {
protected:
    // A failed start is reported but the window is still returned, so later checks run on a
    // control that was not initialised.
    std::unique_ptr<TestWindow> Open(const QString& objectId, const QString& param = "Edit") {
        auto window = std::make_unique<TestWindow>(ws.frontEnd, host, "EditSource", param, objectId);
        EXPECT_EQ(window->Start(), 0);
        return window;
    }
    // Answers the name prompt with `name`.
    static ExpectedDialog NamePrompt(const QString& name) {
        // Types the name into the prompt's "Text" field and then presses OK.
        ExpectedDialog prompt;
        prompt.match.title = "Please enter a copybook name";
        prompt.actions.push_back({DialogAction::Type, "Text", name});
        prompt.answer.button = "OK";
        return prompt;
    }

    TestWorkspace ws;
    TestHost host;
};

TEST_F(EditorToolsTest, ExtractsSelectedLinesIntoARegisteredCopybook) {
    const QString program = ws.AddSource("COBOL", "CUSTPROG", "Sources/COBOL/CUSTPROG.cbl", kCobol);
    auto window = Open(program);
    EditorControl& control = window->Control();
    control.ZvtEdit().SetSelection({8, 2, 4, 3});
    DialogAnswerer answerer;
    // Queued before the command is triggered, because the prompt appears and must be answered
    // while trigger() runs. The lower-case answer is registered as CUST.CPY.
    answerer.Expect(NamePrompt("cust.cpy"));
    control.Menu().mnuCopybookExtraction->trigger();
    EXPECT_TRUE(answerer.AllAnswered());

    ObjectModel& repository = *ws.frontEnd.Repository();
    const auto copybook = repository.FindObject("COPYBOOK", "CUST.CPY");
    ASSERT_TRUE(copybook);
    const std::string source = repository.Attribute(copybook->id, "Source").value_or("");
    // The copybook has no final line end: the break after the last extracted line stays in the
    // program, behind the new COPY statement.
    EXPECT_EQ(ws.ReadFile(source), "       01 CUSTREC.\n          05 CUST-ID PIC 9(6).");
    EXPECT_EQ(control.ZvtEdit().text(),
              "       IDENTIFICATION DIVISION.\n       DATA DIVISION.\n       COPY CUST. \n"
              "       PROCEDURE DIVISION.\n");
    // The program has changed in the editor only, so it still has to be saved.
    EXPECT_TRUE(control.Modified());
    // The copybook belongs to the current project, which names it.
    const std::string project = ws.frontEnd.CurrentProjectId();
    ASSERT_FALSE(project.empty());
    // The link is checked from both sides, copybook to project here and project to copybook below.
    // The size is asserted first because front() needs an element.
    ASSERT_EQ(repository.Related(copybook->id, "BelongsTo").size(), 1u);
    EXPECT_EQ(repository.Related(copybook->id, "BelongsTo").front().id, project);
    ASSERT_EQ(repository.Related(project, "FolderIncludesCopybook").size(), 1u);
    // No derivation is recorded yet: the program on disk does not contain the COPY statement until
    // it is saved.
    EXPECT_TRUE(repository.Related(program.toStdString(), "CobolDerivesCopybook").empty());

    // The save records the derivation and forgets the copybook.
    ASSERT_TRUE(control.SaveDocument(SaveCaller::EditMenu));
    const auto derived = repository.Related(program.toStdString(), "CobolDerivesCopybook");
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(derived.front().id, copybook->id);
    // The list of pending copybooks is empty after the save, so a later save has nothing left to
    // link.
    EXPECT_TRUE(control.Tools().GetExtraction().PendingCopybooks().isEmpty());
}

TEST_F(EditorToolsTest, RefusedNamesChangeNothing) {
    const QString program = ws.AddSource("COBOL", "CUSTPROG", "Sources/COBOL/CUSTPROG.cbl", kCobol);
    ws.AddSource("COPYBOOK", "TAKEN.CPY", "Sources/COPYBOOK/TAKEN.CPY", "       01 X PIC 9.\n");
    auto window = Open(program);
    EditorControl& control = window->Control();
    // The first answer becomes "REC_OF_LIB OF SYS.CPY", which still holds blanks and is refused.
    // The second becomes "TAKEN.CPY", the name of the copybook registered above.
    const struct {
        const char* answer;
        const char* message;
    } cases[] = {
        {"rec of lib of sys", "Invalid copybook name!"},
        {"taken", "You already have TAKEN.CPY. Please choose another copybook name!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        control.ZvtEdit().SetSelection({0, 2, 0, 3});
        DialogAnswerer answerer;
        answerer.Expect(NamePrompt(c.answer));
        // The message follows the prompt within the same trigger, so both answers have to be
        // queued beforehand.
        answerer.Expect({"Source Editor", c.message, {"OK"}}, "OK");
        control.Menu().mnuCopybookExtraction->trigger();
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(control.ZvtEdit().text(), kCobol);
    }
    // Only the caret: the command is off, and the extraction itself tells
    // the user to select.
    control.ZvtEdit().SetSelection({0, 2, 0, 2});
    EXPECT_FALSE(control.Menu().mnuCopybookExtraction->isEnabled());
    DialogAnswerer answerer;
    answerer.Expect({"Source Editor", "You should select some text", {"OK"}}, "OK");
    // Run is called directly because the disabled command cannot start it; the extraction has to
    // check the selection for itself.
    EXPECT_FALSE(control.Tools().GetExtraction().Run());
    EXPECT_TRUE(answerer.AllAnswered());
    // The refused name must not have left an object behind in the repository.
    EXPECT_FALSE(ws.frontEnd.Repository()->FindObject("COPYBOOK", "REC_OF_LIB OF SYS.CPY"));
}

// A PL/I program has no extraction; its expansion needs the registry's method.
TEST_F(EditorToolsTest, PliProgramCommands) {
    const QString program = ws.AddSource("VAZ", "PAYROLL", "Sources/VAZ/payroll.pli", " X = 1;\n");
    auto window = Open(program);
    EditorControl& control = window->Control();
    // With text selected, the extraction can be off only because of the program's type, not for
    // want of a selection.
    control.ZvtEdit().SetSelection({0, 0, 3, 0});
    control.UpdateCommandStates();
    EXPECT_FALSE(control.Menu().mnuCopybookExtraction->isEnabled());
    // The expected state is asked from ExpansionAvailable, not fixed, as it depends on the methods
    // the front end knows.
    EXPECT_EQ(control.Menu().mnuCopybookExpansion->isEnabled(), ExpansionAvailable(&ws.frontEnd, "VAZ"));
    EXPECT_FALSE(ExpansionAvailable(&ws.frontEnd, "COBOL"));
}

// The tests change the source behind the open editor and then send the event by hand through
// ResourceModified; no file watcher is waited for.
class SourceChangeTest : public EditorToolsTest {
protected:
    void SetUp() override { program = ws.AddSource("VAZ", "PAYROLL", "Sources/VAZ/payroll.pli", " X = 1;\n"); }
    // Rewrites the source with a new time (past the file system's clock
    // step), as another program would.
    void ChangeOnDisk(const std::string& text) {
        // Without the pause the new file could carry the same time as the old one and the change
        // would go unnoticed.
        QThread::msleep(30);
        ws.WriteFile("Sources/VAZ/payroll.pli", text);
    }
    QString FileResource() const { return "file:" + SourcePath(); }
    QString SourcePath() const { return QString::fromStdString(ws.Path("Sources/VAZ/payroll.pli").string()); }
    QString program;
};

TEST_F(SourceChangeTest, UnmodifiedTextReloadsWithoutAsking) {
    auto window = Open(program);
    EditorControl& control = window->Control();
    // No dialog is expected from this answerer; its empty list of seen dialogs proves at the end
    // that the user was not asked.
    DialogAnswerer answerer;
    ChangeOnDisk(" X = 2;\n");
    // The path comes in upper case with blanks around it and must still match. On a case-sensitive
    // file system no such file exists, so the text has to be read through the editor's own path.
    control.ResourceModified("file: " + SourcePath().toUpper() + " ");
    EXPECT_EQ(control.ZvtEdit().text(), " X = 2;\n");
    // The error file's event runs the same check.
    ChangeOnDisk(" X = 3;\n");
    // This resource names the object by its id, not by a path.
    control.ResourceModified("errfile:" + program);
    EXPECT_EQ(control.ZvtEdit().text(), " X = 3;\n");
    EXPECT_TRUE(answerer.Seen().isEmpty());
}

TEST_F(SourceChangeTest, ModifiedTextAsksOncePerChange) {
    auto window = Open(program);
    EditorControl& control = window->Control();
    // An unsaved insertion is what makes the editor ask before it reloads.
    control.ZvtEdit().insertAt("/* mine */", 0, 0);
    DialogAnswerer answerer;
    answerer.Expect({"Source Editor", "has been modified. Reload editor text?", {"&Yes", "&No"}}, "&No");
    ChangeOnDisk(" X = 2;\n");
    control.ResourceModified(FileResource());
    // Only one answer is queued. After "No" the editor has to remember the state on disk it asked
    // about, or this second event would bring up the question again.
    control.ResourceModified(FileResource());  // the same change: not asked again
    EXPECT_TRUE(control.ZvtEdit().text().startsWith("/* mine */"));
    answerer.Expect({"Source Editor", "Reload editor text?", {}}, "&Yes");
    // A further change on disk makes the question due again, despite the earlier "No".
    ChangeOnDisk(" X = 33;\n");
    control.ResourceModified(FileResource());
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(control.ZvtEdit().text(), " X = 33;\n");
    // The reloaded text equals the file, so the insertion is gone and there is nothing to save.
    EXPECT_FALSE(control.Modified());
}

TEST_F(SourceChangeTest, IgnoredResources) {
    auto window = Open(program);
    EditorControl& control = window->Control();
    DialogAnswerer answerer;
    ChangeOnDisk(" X = 2;\n");
    const QString path = SourcePath();
    // A prefix in the wrong case, another file's path and another object's id. The file really has
    // changed, so a reload by mistake would show in the text.
    for (const QString& resource : QStringList{"File:" + path, "file:" + path + ".bak", "errfile:VAZ#999"})
        control.ResourceModified(resource);
    EXPECT_EQ(control.ZvtEdit().text(), " X = 1;\n");
    // While a save runs (no stamps) nothing fires.
    control.szSourceDate.clear();
    control.ResourceModified(FileResource());
    EXPECT_EQ(control.ZvtEdit().text(), " X = 1;\n");
    EXPECT_TRUE(answerer.Seen().isEmpty());
}

// A host whose methods do what a test says: each run is recorded and its
// step runs with the object's source path before the method ends.
class ScriptedHost : public TestHost {
public:
    // Runs to the end before it returns, so the caller's completion work is done by the time the
    // command comes back. Success is reported even if the step wrote nothing; the editor must
    // judge by the result file.
    bool ExecuteAction(const QString& actionId, const QStringList& objectIds,
                       std::function<void(bool)> finished) override {
        runs << actionId + " " + objectIds.join(' ');
        if (step) step();
        if (finished) finished(true);
        return true;
    }
    // May be left unset; a run is then recorded and reported as successful without touching a
    // file.
    std::function<void()> step;
    QStringList runs;
};

// Drives the expansion of a PL/I program with the host playing the method. Text goes out in a
// ".in" file beside the source and comes back in ".out".
class ExpansionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorList::Install();
        std::string error;
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a
        // loaded registry and an open window.
        ASSERT_TRUE(methods.Load(std::string(ZIVO_DATA_DIR) + "/methods.xml", error)) << error;
        ws.frontEnd.SetMethods(&methods);
        ws.frontEnd.SetLog(&log);
        program = ws.AddSource("VAZ", "PAYROLL", "Sources/VAZ/payroll.pli", " %DCL N FIXED;\n X = 1;\n");
        window = std::make_unique<TestWindow>(ws.frontEnd, host, "EditSource", "Edit", program);
        ASSERT_EQ(window->Start(), 0);
    }
    void TearDown() override {
        // The window goes first, while the front end still has its methods and log. Both are
        // members declared after ws and are destroyed before it, so the front end's pointers to
        // them are cleared here.
        window.reset();
        ws.frontEnd.SetLog(nullptr);
        ws.frontEnd.SetMethods(nullptr);
    }
    EditorControl& Control() { return window->Control(); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(ws.Path(relative)); }
    // Triggers the command and gives the answer to its warning. The warning has to appear, or
    // AllAnswered fails.
    void Expand(const QString& answer) {
        DialogAnswerer answerer;
        answerer.Expect({"Source Editor", "cannot be undone", {"&Yes", "&No"}}, answer);
        Control().Menu().mnuCopybookExpansion->trigger();
        EXPECT_TRUE(answerer.AllAnswered());
    }

    TestWorkspace ws;
    ScriptedHost host;
    MethodsRegistry methods;
    RecordingLog log;
    QString program;
    std::unique_ptr<TestWindow> window;
};

TEST_F(ExpansionTest, TheMethodsTextReplacesTheEditorsUnsaved) {
    std::string handedOver;
    // The step runs in the middle of the expansion, the one moment at which the ".in" file can be
    // read: it is gone again afterwards.
    host.step = [&] {
        handedOver = ws.ReadFile("Sources/VAZ/payroll.pli.in");
        ws.WriteFile("Sources/VAZ/payroll.pli.out", " X = 1;\n");
    };
    Control().ZvtEdit().insertAt("/* mine */", 0, 0);
    Expand("&Yes");
    EXPECT_EQ(host.runs, QStringList{"Expand.Pli.Editor " + program});
    // The method receives the editor's text with the unsaved insertion, not the contents of the
    // source file.
    EXPECT_EQ(handedOver, "/* mine */ %DCL N FIXED;\n X = 1;\n");
    EXPECT_EQ(Control().ZvtEdit().text(), " X = 1;\n");
    EXPECT_TRUE(Control().Modified());
    // The source on disk keeps its old text; the expansion changes the editor only and leaves the
    // saving to the user.
    EXPECT_EQ(ws.ReadFile("Sources/VAZ/payroll.pli"), " %DCL N FIXED;\n X = 1;\n");
    // Both exchange files are removed, so a later run cannot pick up an old result.
    EXPECT_FALSE(Exists("Sources/VAZ/payroll.pli.in"));
    EXPECT_FALSE(Exists("Sources/VAZ/payroll.pli.out"));
    // The same text again is still a change to save.
    ASSERT_TRUE(Control().SaveDocument(SaveCaller::EditMenu));
    EXPECT_FALSE(Control().Modified());
    host.step = [&] { ws.WriteFile("Sources/VAZ/payroll.pli.out", " X = 1;\n"); };
    Expand("&Yes");
    EXPECT_TRUE(Control().Modified());
}

TEST_F(ExpansionTest, NoResultLeavesTheText) {
    // The host reports success but no ".out" file appears. The text and its unmodified state must
    // stay, and the ".in" file is removed all the same.
    host.step = [] {};
    Expand("&Yes");
    EXPECT_EQ(Control().ZvtEdit().text(), " %DCL N FIXED;\n X = 1;\n");
    EXPECT_FALSE(Control().Modified());
    EXPECT_FALSE(Exists("Sources/VAZ/payroll.pli.in"));
}

TEST_F(ExpansionTest, DecliningOnlyLogs) {
    Expand("&No");
    // After "No" no method runs and no ".in" file is written. The single log entry carries the
    // action's id as its operation; the size is asserted before entries[0] is read.
    EXPECT_TRUE(host.runs.isEmpty());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].operation, "Expand.Pli.Editor");
    EXPECT_EQ(log.entries[0].kind, -3);
    EXPECT_EQ(log.entries[0].text, "Macro Expansion has been canceled");
    EXPECT_FALSE(Exists("Sources/VAZ/payroll.pli.in"));
}

// The list shows again only when the method rewrote the error file.
TEST_F(ExpansionTest, ErrorListFollowsTheErrorFile) {
    // The splitter holds two widgets while the error list is shown with the text, and one when it
    // is not.
    const auto listShown = [&] { return Control().Splitter().count() == 2; };
    host.step = [&] {
        ws.WriteFile("Sources/VAZ/payroll.pli.errors",
                     "\"VAZ\" \"PAYROLL\" 2 2 error Syntax The statement is not complete.\r\n");
    };
    Expand("&Yes");
    EXPECT_TRUE(listShown());
    // The error file of the first run is still on disk, but this run does not write it. Its mere
    // existence must not bring the list back, so the list is gone after the second expansion.
    host.step = [] {};
    Expand("&Yes");
    EXPECT_FALSE(listShown());
}

}  // namespace
