// The prompt after a registration: silent answers, the coupling of its two
// boxes, its keys, and what it stores.
#include "DialogAnswerer.h"
#include "frontend/desk/startup/AskForVerify.h"
#include "workspace/Options.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// User options with the group's three values ("-" leaves an element out).
struct UserOptions {
    // Writes the options to a file and loads them from there, so that the document has a path to
    // which it can later be saved.
    UserOptions(const char* assign, const char* verify, const char* ask) {
        std::string xml = "<OPTIONS><CASE ID='ZvEnvironment'><GROUP NAME='AfterRegistration'>";
        for (auto [name, value] : {std::pair{"Assign", assign}, {"Verify", verify}, {"Ask", ask}})
            if (std::string(value) != "-") xml += std::string("<BOOL NAME='") + name + "' VALUE='" + value + "'/>";
        xml += "</GROUP></CASE></OPTIONS>";
        const QString path = dir.filePath("Options.User.xml");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(xml.c_str());
        // Closed before loading, since until then the text may still be in the file's buffer.
        file.close();
        std::string error;
        EXPECT_TRUE(document.Load(path.toStdString(), error)) << error;
    }
    // Reads the value from the file through a second document. Changes held only in memory are not
    // seen, so the options must have been saved first.
    QString Stored(const char* name) {
        OptionsDocument again;
        std::string error;
        again.Load(document.Path(), error);
        return QString::fromStdString(
            again.Value(std::string("//GROUP[@NAME='AfterRegistration']/BOOL[@NAME='") + name + "']"));
    }
    // Declared before the document and therefore destroyed after it, so the directory outlives the
    // document that was loaded from it.
    QTemporaryDir dir;
    OptionsDocument document;
};

// The event goes straight to the dialog and is handled before the call returns, so the dialog
// needs neither to be shown nor to have the focus.
void Key(QDialog& dialog, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

// The name has to be that of an existing check box, as the result of the search is dereferenced
// unchecked.
QCheckBox& Box(QDialog& dialog, const char* name) { return *dialog.findChild<QCheckBox*>(name); }

TEST(AskForVerifyTest, WithThePromptSwitchedOffTheStoredAnswersDecide) {
    // The stored words are read without regard to case, and a word other than true, such as "no",
    // counts as false. In the second case Verify is stored as true but comes back false, because
    // without Assign there is nothing to verify.
    const struct {
        const char *assign, *verify, *ask;
        bool projectCurrent, wantAssign, wantVerify;
    } cases[] = {
        {"false", "true", "FALSE", true, true, true},    // the current project forces Assign
        {"false", "true", "false", false, false, false},
        {"TRUE", "true", "false", false, true, true},
        {"true", "no", "false", false, true, false},
    };
    DialogAnswerer answerer;  // no dialog may appear
    answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    for (const auto& c : cases) {
        // Fresh options for each case, so no answer carries over from the one before.
        UserOptions options(c.assign, c.verify, c.ask);
        const VerifyChoice choice = AskForVerify(options.document, 3, "Bank", c.projectCurrent);
        EXPECT_EQ(choice.assign, c.wantAssign) << c.assign << c.verify << c.projectCurrent;
        EXPECT_EQ(choice.verify, c.wantVerify) << c.assign << c.verify << c.projectCurrent;
    }
}

TEST(AskForVerifyTest, UncheckingAssignClearsAndDisablesVerifyAndRecheckingRestoresItsFirstValue) {
    // The three texts are the stored answers for Assign, Verify and Ask, in this order.
    AskForVerifyDialog dialog(nullptr, 2, "Bank", false, {"true", "true", "true"});
    QCheckBox& assign = Box(dialog, "cbxAssign");
    QCheckBox& verify = Box(dialog, "cbxVerify");
    EXPECT_EQ(assign.checkState(), Qt::Checked);
    EXPECT_TRUE(verify.isChecked());
    Key(dialog, Qt::Key_V);  // the user's own choice ...
    EXPECT_FALSE(verify.isChecked());
    // Verify is already unchecked by the key before. What this step adds is that the box is
    // disabled as well.
    Key(dialog, Qt::Key_A);
    EXPECT_FALSE(verify.isChecked());
    EXPECT_FALSE(verify.isEnabled());
    Key(dialog, Qt::Key_A);  // ... is not what comes back: the value at opening is
    EXPECT_TRUE(verify.isChecked());
    EXPECT_TRUE(verify.isEnabled());
}

TEST(AskForVerifyTest, KeysToggleTheBoxesAndVWorksOnADisabledVerifyBox) {
    UserOptions options("false", "false", "true");
    AskForVerifyDialog dialog(nullptr, 1, "Bank", false, ReadStoredAnswers(options.document));
    // Verify depends on Assign already when the dialog opens, not only after a click.
    EXPECT_FALSE(Box(dialog, "cbxVerify").isEnabled());
    // The box shows the opposite of the stored value: Ask is true, so "never ask" is unchecked.
    EXPECT_FALSE(Box(dialog, "cbxNeverAsk").isChecked());
    // The key toggles the box even while it is disabled. The prompt can thus return Verify without
    // Assign, a pair that the silent path turns into no verification.
    Key(dialog, Qt::Key_V);
    Key(dialog, Qt::Key_N);
    dialog.accept();
    const VerifyChoice choice = dialog.Choice();
    EXPECT_FALSE(choice.assign);
    EXPECT_TRUE(choice.verify);
    // Store puts the answers into the document. The save below must come before the checks, which
    // read the file.
    dialog.Store(options.document);
    std::string error;
    ASSERT_TRUE(options.document.Save(error));
    EXPECT_EQ(options.Stored("Assign"), "false");
    EXPECT_EQ(options.Stored("Verify"), "true");
    EXPECT_EQ(options.Stored("Ask"), "false");  // never ask again
}

TEST(AskForVerifyTest, WithAProjectCurrentAssignIsGrayedAndNeitherKeyNorOkChangesIt) {
    UserOptions options("false", "true", "true");
    DialogAnswerer answerer;
    answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    // The first prompt gets the key A before OK, to show that the key has no effect on a grayed
    // box.
    ExpectedDialog ok{{"Add Files to Workspace", {}, {}}, {{DialogAction::Key, {}, "A"}}, {}};
    ok.answer.button = "OK";
    // Answers are used up in the order given: OK for the first prompt, Cancel for the second.
    answerer.Expect(ok).Expect({"Add Files to Workspace", {}, {}}, "Cancel");
    QString assignState;
    answerer.onRequest = [&](const DialogRequest& request) {
        const QCheckBox& assign = Box(*request.dialog, "cbxAssign");
        // Grayed means two things together: the box is partially checked and it is disabled.
        assignState = assign.checkState() == Qt::PartiallyChecked && !assign.isEnabled() ? "grayed" : "other";
        EXPECT_TRUE(assign.text().endsWith("Bank...")) << assign.text().toStdString();
    };
    const VerifyChoice first = AskForVerify(options.document, 5, "Bank", true);
    EXPECT_EQ(assignState, "grayed");
    // The current project forces the assignment in the result, while the stored answer stays
    // false. The two must not be mixed up when storing.
    EXPECT_TRUE(first.assign);
    EXPECT_TRUE(first.verify);
    EXPECT_EQ(options.Stored("Assign"), "false");  // a grayed box leaves it as it was
    const VerifyChoice cancelled = AskForVerify(options.document, 5, "Bank", true);
    // Cancel refuses only the verification: the files are still assigned to the current project,
    // although Verify was stored as true.
    EXPECT_TRUE(cancelled.assign);
    EXPECT_FALSE(cancelled.verify);
    // Without this check the test would also pass if the second prompt had never appeared.
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST(AskForVerifyTest, AMissingGroupOpensThePromptWithNeverAskChecked) {
    QTemporaryDir dir;
    OptionsDocument bare;
    // The options hold no group at all, so each of the three answers is missing.
    bare.Document().load_string("<OPTIONS/>");
    AskForVerifyDialog dialog(nullptr, 1, "P", false, ReadStoredAnswers(bare));
    // A missing answer counts as not true. For Ask this means "do not ask", and since the box
    // shows the opposite, it is checked while the other two are not.
    EXPECT_TRUE(Box(dialog, "cbxNeverAsk").isChecked());
    EXPECT_FALSE(Box(dialog, "cbxAssign").isChecked());
    EXPECT_FALSE(Box(dialog, "cbxVerify").isChecked());
}

// The Options button's entries open the workspace, project and user
// options by their keys; the project's only while a project is current.
TEST(AskForVerifyTest, TheOptionsEntriesOpenTheirOptionsAndTheProjectsNeedsACurrentProject) {
    for (const bool projectCurrent : {true, false}) {
        AskForVerifyDialog dialog(nullptr, 1, "Bank", projectCurrent, {});
        QStringList opened;
        // Takes the place of opening the options and only records the keys, so no further window
        // appears.
        dialog.openOptions = [&opened](const QString& key) { opened << key; };
        const auto* options = dialog.findChild<QToolButton*>("tbOptions");
        ASSERT_TRUE(options && options->menu());
        QStringList keys;
        for (QAction* entry : options->menu()->actions()) {
            keys << entry->objectName();
            // The project's entry stays in the menu without a current project and is only
            // disabled, which is why the list of keys below is the same in both passes.
            EXPECT_EQ(entry->isEnabled(), projectCurrent || entry->objectName() != "ProjectOptions") << projectCurrent;
            if (entry->isEnabled()) entry->trigger();
        }
        EXPECT_EQ(keys, (QStringList{"WorkspaceOptions", "ProjectOptions", "UserPreferences"}));
        const QStringList expected = projectCurrent ? keys : QStringList{"WorkspaceOptions", "UserPreferences"};
        EXPECT_EQ(opened, expected);
    }
}

TEST(AskForVerifyTest, ALongProjectNameIsCutSoTheCaptionFits) {
    AskForVerifyDialog dialog(nullptr, 1, QString(400, u'P'), false, {});
    const QCheckBox& assign = Box(dialog, "cbxAssign");
    // The cut falls within the name, and the dots of the caption are kept behind it.
    EXPECT_TRUE(assign.text().endsWith("PPP..."));
    // The uncut caption would have at least 403 characters, the name's 400 and the three dots, so
    // a length below 400 proves that the name was shortened.
    EXPECT_LT(assign.text().size(), 400);
}

}  // namespace
