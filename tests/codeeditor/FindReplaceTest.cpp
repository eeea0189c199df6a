// The Find and Replace dialog on a real editor: the search cycle's anchor
// and its "region searched" message, Find Next in the three modes and in a
// selection, Replace and Replace All (counts, group references, deleting,
// replacements that match again), the histories in the user's settings.
#include "EditorTestHost.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "dialogs/DialogService.h"
#include "workspace/Settings.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// RATE stands at column 7 of row 0, 37 of row 1 and 25 of row 2; HOURS at 14 of row 0 and 4 of row
// 1. The ranges expected below are built on these positions, so a changed character here shifts
// them. The last line has no line break.
const char kText[] =
    " PAY = RATE * HOURS;\n"
    " IF HOURS > LIMIT THEN PAY = LIMIT * RATE;\n"
    " TOTAL = TOTAL + PAY; /* RATE */";

// Every message box the dialog shows, answered with its first button.
class Messages {
public:
    // The hook is one for the whole process and holds a pointer to this object. Keep a single
    // Messages alive at a time: a second one takes the hook over, and its end removes it for both.
    Messages() {
        DialogService::SetHook([this](const DialogRequest& request) {
            texts << request.title + ": " + request.text;
            return DialogAnswer{request.buttons.value(0), {}, 0};
        });
    }
    // Without this, a later message box would write into an object that is gone.
    ~Messages() { DialogService::SetHook(nullptr); }
    QStringList texts;
};

class FindReplaceTest : public ::testing::Test {
protected:
    // Writes the text first, since the window loads it from the file on Start, then shows the Find
    // dialog and remembers it. The window belongs to the caller; dialog is a plain pointer that is
    // looked up again at each call.
    std::unique_ptr<TestWindow> Open(const char* text) {
        ws.WriteFile("Sources/VAZ/payroll.pli", text);
        auto window = std::make_unique<TestWindow>(ws.frontEnd, host, "EditSource", "Edit", program);
        EXPECT_EQ(window->Start(), 0);
        window->Control().ShowFindDialog(true);
        dialog = FindOpen();
        return window;
    }
    // The dialog is a window of its own, so it is searched among the application's top-level
    // widgets. A hidden one does not count, and the result is null when none is visible.
    static FindDialog* FindOpen() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* find = qobject_cast<FindDialog*>(widget); find && find->isVisible()) return find;
        return nullptr;
    }
    // Fills in the dialog as a user would. The mode's number is also the end of the radio button's
    // name, and click() is used so that the handlers of a click run. Direction, letter case and
    // whole word are left as they are; a test that changes them must put them back. Leaving out
    // replaceWith empties that field.
    void Set(int mode, const QString& findWhat, bool wrap, const QString& replaceWith = {}) {
        dialog->findChild<QRadioButton*>(QStringLiteral("OptionMode%1").arg(mode))->click();
        dialog->SetFindWhat(findWhat);
        dialog->findChild<QComboBox*>("ReplaceWithCombo")->setEditText(replaceWith);
        QCheckBox* wrapBox = dialog->findChild<QCheckBox*>("WrapCheck");
        // A click toggles the box, so it is given only when the state differs from the one wanted.
        if (wrapBox->isChecked() != wrap) wrapBox->click();
    }
    static PaneRange Selection(ZvtEdit2& pane) {
        PaneRange range;
        pane.GetSelection(range);
        return range;
    }

    TestWorkspace ws;
    TestHost host;
    // The initializer uses ws, so ws has to stay declared above it.
    QString program = ws.AddSource("VAZ", "PAYROLL", "Sources/VAZ/payroll.pli", kText);
    FindDialog* dialog = nullptr;
};

// A marker in the list of steps and not a real selection: it means that the message is expected
// and the selection stays put.
const PaneRange kRegionSearched{-1, -1, -1, -1};

struct CycleCase {
    const char* name;
    PaneRange start;
    std::vector<PaneRange> steps;  // the selection after each Find Next, or the message
};

// From a bare caret the first match found becomes the anchor: after m1, m2, m3 the search wraps to
// m1, and the next press reports the end. When a match is already selected, that one is the
// anchor, so starting on m3 the message follows right after m3 is reached again. Either way the
// press after the message begins a new cycle.
TEST_F(FindReplaceTest, FindNextEndsItsCycleWithTheRegionSearchedMessage) {
    const PaneRange m1{7, 0, 11, 0}, m2{37, 1, 41, 1}, m3{25, 2, 29, 2};
    const CycleCase cases[] = {
        {"from the caret", {0, 0, 0, 0}, {m1, m2, m3, m1, kRegionSearched, m2}},
        {"from the last match selected", m3, {m1, m2, m3, kRegionSearched, m1}},
    };
    for (const CycleCase& c : cases) {
        auto window = Open(kText);
        ASSERT_TRUE(dialog);
        ZvtEdit2& pane = window->Control().ZvtEdit();
        pane.SetSelection(c.start);
        Set(kPlainText, "RATE", true);
        for (const PaneRange& step : c.steps) {
            // A new recorder for each step, so a message is credited to the press that caused it.
            Messages messages;
            const PaneRange before = Selection(pane);
            dialog->FindNext();
            // The pane's change notice may come after the search returned.
            emit pane.SelectionChanged(-1, -1, -1, -1);
            if (step == kRegionSearched) {
                EXPECT_EQ(messages.texts, QStringList{"ZvCodeEditor: The specified region has been searched."}) << c.name;
                EXPECT_EQ(Selection(pane), before) << c.name;
            } else {
                EXPECT_EQ(messages.texts, QStringList{}) << c.name;
                EXPECT_EQ(Selection(pane), step) << c.name;
            }
        }
    }
}

// With the anchor still on the first match, the third press after the move would give the message.
// As the move to row 2 starts a new cycle, the three presses find the matches in rows 2, 0 and 1
// without one.
TEST_F(FindReplaceTest, MovingTheCaretStartsANewCycle) {
    auto window = Open(kText);
    ZvtEdit2& pane = window->Control().ZvtEdit();
    Set(kPlainText, "RATE", true);
    dialog->FindNext();
    dialog->FindNext();  // the first match is the anchor now
    pane.SetSelection({0, 2, 0, 2});
    Messages messages;
    for (int i = 0; i < 3; ++i) dialog->FindNext();
    EXPECT_EQ(messages.texts, QStringList{});
    EXPECT_EQ(Selection(pane), (PaneRange{37, 1, 41, 1}));
}

// A match under the dialog is scrolled clear of it: the dialog stays where
// it is, so a second click on Find Next lands on the button again.
TEST_F(FindReplaceTest, AMatchUnderTheDialogIsScrolledClearWhileTheDialogStays) {
    std::string text;
    // RATE occurs once, on row 60, with plenty of lines around it for the pane to scroll.
    for (int line = 0; line < 120; ++line) text += line == 60 ? " RATE = 1;\n" : " X = 1;\n";
    auto window = Open(text.c_str());
    ASSERT_TRUE(dialog);
    ZvtEdit2& pane = window->Control().ZvtEdit();
    // Gives a line's place on the screen, to compare it with the dialog's frame. It asks the pane
    // anew at each call, because the same line has another height on the screen after scrolling.
    const auto lineRect = [&](int line) {
        const long position = pane.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const int y = int(pane.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position));
        const int height = int(pane.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
        return QRect(pane.viewport()->mapToGlobal(QPoint(0, y)), QSize(pane.viewport()->width(), height));
    };
    pane.SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, 55);
    // Puts the dialog's middle at the top edge of row 60. The check after it makes sure that the
    // line really is covered, or the test would pass without any scrolling.
    dialog->move(dialog->pos().x(), lineRect(60).top() - dialog->height() / 2);
    ASSERT_TRUE(dialog->frameGeometry().intersects(lineRect(60)));
    pane.SetSelection({0, 50, 0, 50});
    Set(kPlainText, "RATE", false);
    const QPoint placed = dialog->pos();
    dialog->FindNext();
    EXPECT_EQ(Selection(pane), (PaneRange{1, 60, 5, 60}));
    EXPECT_EQ(dialog->pos(), placed);
    // The dialog has not moved, so the rectangle of row 60 must have: the text scrolled out from
    // under it.
    EXPECT_FALSE(dialog->frameGeometry().intersects(lineRect(60)));
}

// A startX of -2 in found means that nothing is to be found and the message is expected instead.
struct ModeCase {
    int mode;
    const char* findWhat;
    bool matchCase, down;
    PaneRange start, found;
};

TEST_F(FindReplaceTest, FindNextSearchesInEachMode) {
    // The wildcard case starts on row 1 at LIMIT, column 12, and runs to the last T of that row,
    // the one in RATE at column 39, so the range ends at 40. The upward case starts at row 2 and
    // meets HOURS in row 1 before the one in row 0. In both pattern modes "[*]" is a plain
    // asterisk.
    const ModeCase cases[] = {
        {kPlainText, "rate", false, true, {0, 0, 0, 0}, {7, 0, 11, 0}},
        {kPlainText, "rate", true, true, {0, 0, 0, 0}, {-2, 0, 0, 0}},  // not found
        {kRegularExpression, "[A-Z]+ [*] RATE", true, true, {0, 0, 0, 0}, {29, 1, 41, 1}},
        {kRegularExpression, "H[O]+URS", false, false, {0, 2, 0, 2}, {4, 1, 9, 1}},
        {kWildcards, "L?M*T", true, true, {0, 1, 0, 1}, {12, 1, 40, 1}},  // "*" takes the longest run
        {kWildcards, "/[*] *[*]/", true, true, {0, 0, 0, 0}, {22, 2, 32, 2}},
    };
    for (const ModeCase& c : cases) {
        auto window = Open(kText);
        ZvtEdit2& pane = window->Control().ZvtEdit();
        pane.SetSelection(c.start);
        Set(c.mode, c.findWhat, false);
        if (dialog->MatchCase() != c.matchCase) dialog->findChild<QCheckBox*>("MatchCaseCheck")->click();
        dialog->findChild<QRadioButton*>(c.down ? "DownOption" : "UpOption")->click();
        Messages messages;
        dialog->FindNext();
        if (c.found.startX == -2)
            EXPECT_EQ(messages.texts, QStringList{"Source Editor: Can not find: " + QString(c.findWhat)});
        else
            EXPECT_EQ(Selection(pane), c.found) << c.findWhat;
        // Set does not touch direction and letter case, so they are put back here for the next
        // case.
        dialog->findChild<QRadioButton*>("DownOption")->click();
        if (dialog->MatchCase()) dialog->findChild<QCheckBox*>("MatchCaseCheck")->click();
    }
}

TEST_F(FindReplaceTest, SearchInSelectionStaysInsideTheSelection) {
    auto window = Open(kText);
    ZvtEdit2& pane = window->Control().ZvtEdit();
    Set(kPlainText, "HOURS", false);
    // The selection runs from column 5 of row 0 to column 20 of row 1 and holds both HOURS.
    pane.SetSelection({5, 0, 20, 1});
    window->Control().ShowFindDialog(true);  // a selection over lines checks the box
    dialog->SetFindWhat("HOURS");
    ASSERT_EQ(dialog->SelectionCheck().checkState(), Qt::Checked);
    Messages messages;
    dialog->FindNext();
    // The box has three states: checked means that the search will start in the selection,
    // partially checked that it is under way. Wrapping is disabled meanwhile, as the search ends
    // at the selection's border.
    EXPECT_EQ(dialog->SelectionCheck().checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(window->Control().GetSelCheckState(), kSelectionRunning);
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("WrapCheck")->isEnabled());
    // Every match found becomes the pane's selection, so the original range has to be kept apart
    // for the following presses.
    EXPECT_EQ(dialog->RememberedRange(), (PaneRange{5, 0, 20, 1}));
    EXPECT_EQ(Selection(pane), (PaneRange{14, 0, 19, 0}));
    dialog->FindNext();
    EXPECT_EQ(Selection(pane), (PaneRange{4, 1, 9, 1}));
    EXPECT_EQ(messages.texts, QStringList{});
    // No HOURS is left in the selection: the search ends and forgets it.
    dialog->FindNext();
    EXPECT_EQ(messages.texts, QStringList{"Source Editor: Can not find: HOURS"});
    EXPECT_EQ(dialog->SelectionCheck().checkState(), Qt::Unchecked);
    // Back to a default range; a later search is no longer bound to the old selection.
    EXPECT_EQ(dialog->RememberedRange(), PaneRange{});
}

struct ReplaceAllCase {
    int mode;
    const char* findWhat;
    const char* replaceWith;
    bool wrap;
    const char* text;
    const char* expected;
    const char* message;
};

TEST_F(FindReplaceTest, ReplaceAllReportsItsCount) {
    // Some counts need a second look. "HOURS " with its blank matches once, since row 0 has a
    // semicolon after the word. "A+" takes the run "AA" as one match. "X*" on "AB" matches the
    // empty places before A, between the letters and after B, giving "-A-B-" and 3. "\0" puts in
    // the whole match, "\1" the first group, so PAY becomes P-PAY.
    const ReplaceAllCase cases[] = {
        {kPlainText, "RATE", "R", false, kText,
         " PAY = R * HOURS;\n IF HOURS > LIMIT THEN PAY = LIMIT * R;\n TOTAL = TOTAL + PAY; /* R */",
         "Performed 3 replacements"},
        {kPlainText, "HOURS ", "", false, kText,  // an empty replacement deletes
         " PAY = RATE * HOURS;\n IF > LIMIT THEN PAY = LIMIT * RATE;\n TOTAL = TOTAL + PAY; /* RATE */",
         "Performed 1 replacements"},  // one text for every count
        {kRegularExpression, "([A-Z]+) [*] ([A-Z]+)", "\\2 * \\1", false, kText,
         " PAY = HOURS * RATE;\n IF HOURS > LIMIT THEN PAY = RATE * LIMIT;\n TOTAL = TOTAL + PAY; /* RATE */",
         "Performed 2 replacements"},
        {kRegularExpression, "(P)AY", "\\1-\\0", false, "PAY PAY\n", "P-PAY P-PAY\n", "Performed 2 replacements"},
        {kWildcards, "T?TAL", "SUM", false, kText,
         " PAY = RATE * HOURS;\n IF HOURS > LIMIT THEN PAY = LIMIT * RATE;\n SUM = SUM + PAY; /* RATE */",
         "Performed 2 replacements"},
        // Replacements that hold their own search text, wrapping on: each
        // match is replaced once.
        {kPlainText, "PAY", "PAYPAY", true, "PAY X PAY\nPAY", "PAYPAY X PAYPAY\nPAYPAY", "Performed 3 replacements"},
        {kRegularExpression, "A+", "AA", true, "A B AA", "AA B AA", "Performed 2 replacements"},
        // Patterns that match nothing at all: before every line, between characters.
        {kRegularExpression, "^", "> ", true, "A\nB\n\nC", "> A\n> B\n> \n> C", "Performed 4 replacements"},
        {kRegularExpression, "X*", "-", false, "AB", "-A-B-", "Performed 3 replacements"},
        {kPlainText, "A", "BBB", false, "A A", "BBB BBB", "Performed 2 replacements"},  // the end moves along
        {kPlainText, "NOSUCH", "X", false, "A", "A", "Can not find: NOSUCH"},
    };
    for (const ReplaceAllCase& c : cases) {
        auto window = Open(c.text);
        ZvtEdit2& pane = window->Control().ZvtEdit();
        dialog->SelectTab(false);
        Set(c.mode, c.findWhat, c.wrap, c.replaceWith);
        Messages messages;
        dialog->ReplaceAll();
        EXPECT_EQ(pane.text(), QString(c.expected)) << c.findWhat;
        EXPECT_EQ(messages.texts, QStringList{"Source Editor: " + QString(c.message)}) << c.findWhat;
        // During the run the dialog is locked and the main window disabled; both must be released
        // at the end, also when nothing was found.
        EXPECT_FALSE(dialog->ReplaceAllRunning());
        EXPECT_FALSE(dialog->Locked());
        EXPECT_TRUE(host.window.centralWidget()->isEnabled());
        // One undo takes the whole run back.
        pane.Undo();
        EXPECT_EQ(pane.text(), QString(c.text)) << c.findWhat;
    }
}

// The same selection as a user would draw over two rows; row 2 holds no HOURS, so the limit shows
// in the box and the caret and not in the count.
TEST_F(FindReplaceTest, ReplaceAllEndsWithTheCaretInTheStatusAndTheBoxUnchecked) {
    auto window = Open(kText);
    ZvtEdit2& pane = window->Control().ZvtEdit();
    pane.SetSelection({0, 0, 20, 1});
    window->Control().ShowFindDialog(false);
    ASSERT_EQ(dialog->SelectionCheck().checkState(), Qt::Checked);
    Set(kPlainText, "HOURS", false, "H");
    Messages messages;
    dialog->ReplaceAll();
    // Only the HOURS inside the selection.
    EXPECT_EQ(messages.texts, QStringList{"Source Editor: Performed 2 replacements"});
    EXPECT_EQ(pane.text(0), " PAY = RATE * H;\n");
    EXPECT_EQ(pane.text(1), " IF H > LIMIT THEN PAY = LIMIT * RATE;\n");
    EXPECT_EQ(host.status[2], "Ln 2, Col 6");
    EXPECT_EQ(dialog->SelectionCheck().checkState(), Qt::Unchecked);
}

TEST_F(FindReplaceTest, ReplaceReplacesAMatchThenSelectsTheNext) {
    auto window = Open(kText);
    ZvtEdit2& pane = window->Control().ZvtEdit();
    dialog->SelectTab(false);
    Set(kPlainText, "rate", false, "R");
    // Takes the selection away, because Replace acts on a selected match and otherwise just
    // searches for one.
    pane.SetSelection({0, 0, 0, 0});
    Messages messages;
    dialog->Replace();  // only the caret: the first match is selected
    EXPECT_EQ(Selection(pane), (PaneRange{7, 0, 11, 0}));
    dialog->Replace();  // a match in any letter case is replaced
    EXPECT_EQ(pane.text(0), " PAY = R * HOURS;\n");
    // Row 0 became shorter, but the next match lies in row 1 and keeps its columns.
    EXPECT_EQ(Selection(pane), (PaneRange{37, 1, 41, 1}));
    EXPECT_EQ(messages.texts, QStringList{});
    EXPECT_TRUE(dialog->ReplaceHistory().contains("R"));
    EXPECT_TRUE(dialog->FindHistory().contains("rate"));
}

TEST_F(FindReplaceTest, HistoriesKeepElevenAndReadTenBack) {
    // Has to come before the dialog reads its history, or entries from earlier runs would be mixed
    // in.
    UserSettings::RemoveSection("Editor");
    auto window = Open(kText);
    dialog->LoadFindReplaceHistory();  // nothing stored: empty lists
    EXPECT_EQ(dialog->FindHistory(), QStringList{});
    // None of the texts searched for is in the pane, so every search brings up a message, which is
    // answered here.
    Messages messages;
    // Twelve texts, T0 to T11, are one more than the list holds, so T0 drops out. Later "t3" goes
    // to the front and pushes out T1, which leaves t3 and T11 down to T2.
    for (int i = 0; i < 12; ++i) {
        dialog->SetFindWhat(QStringLiteral("T%1").arg(i));
        dialog->FindNext();
    }
    dialog->SetFindWhat("T3");  // again: keeps its place
    dialog->FindNext();
    dialog->SetFindWhat("t3");  // another letter case is another entry
    dialog->FindNext();
    EXPECT_EQ(dialog->FindHistory().mid(0, 3), (QStringList{"t3", "T11", "T10"}));
    dialog->SaveFindReplaceHistory();
    // The keys count from 0: t3 is at 0, T11 at 1 and T2 at 10, the eleventh and last entry. Key
    // 11 is empty.
    EXPECT_EQ(UserSettings::Value("Editor\\FindHistory", "10"), "T2");
    EXPECT_EQ(UserSettings::Value("Editor\\FindHistory", "11"), "");
    // A new dialog reads the stored history in its constructor. It takes ten entries, so T2 is
    // saved but not read back, and the newest entry becomes its search text.
    FindDialog fresh(nullptr);
    EXPECT_EQ(fresh.FindHistory(), (QStringList{"t3", "T11", "T10", "T9", "T8", "T7", "T6", "T5", "T4", "T3"}));
    EXPECT_EQ(fresh.FindWhat(), "t3");
}

}  // namespace

namespace {

// The two windows share one dialog, which fits its tabs to the pane it is shown for. Replace is
// selected beforehand, so the test also covers the tab vanishing while it is the current one.
TEST_F(FindReplaceTest, AReadOnlyPaneHasNoReplaceTab) {
    auto edit = Open(kText);
    auto* tabs = dialog->findChild<QTabBar*>("DlgTabStrip");
    auto view = std::make_unique<TestWindow>(ws.frontEnd, host, "ViewSource", "View", program);
    ASSERT_EQ(view->Start(), 0);
    dialog->SelectTab(false);
    // Asks for Replace, but the read-only pane offers Find alone, so the dialog falls back to it.
    view->Control().ShowFindDialog(false);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(dialog->CurrentTabKey(), "Find");
    edit->Control().ShowFindDialog(false);
    // The tab is put back for the editable pane; the check has to stop the test before tab 1 is
    // read.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "&Replace");
    EXPECT_EQ(dialog->CurrentTabKey(), "Replace");
}

// The modes switch the options that do not apply to them.
TEST_F(FindReplaceTest, TheModeEnablesItsOptions) {
    auto window = Open(kText);
    auto* wholeWord = dialog->findChild<QCheckBox*>("MatchWholeWordCheck");
    auto* findConstruct = dialog->findChild<QWidget*>("cmdFindConstruct");
    auto* replaceConstruct = dialog->findChild<QWidget*>("cmdReplaceConstruct");
    struct Case {
        int mode;
        bool wholeWord, findConstruct, replaceConstruct;
    };
    // Whole word applies to plain text alone, the constructs for the search text to both pattern
    // modes, and those for the replacement to regular expressions, the one mode of these with
    // group references.
    const Case cases[] = {{kRegularExpression, false, true, true}, {kWildcards, false, true, false},
                          {kPlainText, true, false, false}};
    for (const Case& c : cases) {
        // Checks the box while it still can be, so that switching to a pattern mode has a check
        // mark to remove.
        if (wholeWord->isEnabled() && !wholeWord->isChecked()) wholeWord->click();
        dialog->findChild<QRadioButton*>(QStringLiteral("OptionMode%1").arg(c.mode))->click();
        EXPECT_EQ(dialog->GetSearchMode(), c.mode);
        EXPECT_EQ(wholeWord->isEnabled(), c.wholeWord) << c.mode;
        if (!c.wholeWord) {
            // A disabled box must also lose its mark; otherwise it would show an option that does
            // not apply.
            EXPECT_FALSE(wholeWord->isChecked()) << c.mode;
        }
        EXPECT_EQ(findConstruct->isEnabled(), c.findConstruct) << c.mode;
        EXPECT_EQ(replaceConstruct->isEnabled(), c.replaceConstruct) << c.mode;
    }
    // Leaves the option off, as Set does not reset it.
    if (wholeWord->isChecked()) wholeWord->click();
}

}  // namespace
