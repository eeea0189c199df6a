// The new-target dialog: the name check at every keystroke, the byte limit,
// the tabs by target type, Cancel, and the literal filter kept between runs.
#include "controls/decisioneditor/NewTargetDialog.h"
#include "controls/decisioneditor/EditorTexts.h"

#include "controls/decisioneditor/core/DecisionSession.h"
#include "DialogAnswerer.h"
#include "support/QtTestHome.h"
#include "workspace/FrontEnd.h"
#include "workspace/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace decisioneditor {
namespace {

// Runs the new-target dialog directly, without the editor window, on a session over a workspace
// that already holds one program entry. DisplayDialog returns only when the dialog is answered, so
// the answers are queued first, and checks on the open dialog run in the answerer's callback. The
// dialog object outlives that call, so its fields and tabs can still be examined afterwards. The
// literal filter passes through the user settings, which SetUp clears for each test.
class NewTargetDialogTest : public ::testing::Test {
protected:
    NewTargetDialogTest() : folder_(zv_test::MakeTempFolder("zvdecision-newtarget")), frontEnd_(ZIVO_DATA_DIR) {}
    ~NewTargetDialogTest() override { zv_test::fs::remove_all(folder_); }
    void SetUp() override {
        UserSettings::RemoveSection(ToolName());
        std::string error;
        ASSERT_TRUE(frontEnd_.Start(error) && frontEnd_.CreateWorkspace(folder_.string(), "ws", error)) << error;
        // No engine runs here to prepare the editor, so the fixture loads the texts that the
        // dialog's messages are compared with.
        LoadEditorTexts(frontEnd_);
        // Gives the duplicate check something to find. The case "taken" matches it, so names are
        // compared without regard to case.
        frontEnd_.Repository()->NewObject("PROGRAMENTRY", "TAKEN");
        session_ = std::make_unique<decisions::DecisionSession>(*frontEnd_.Repository(), frontEnd_.CurrentProjectId());
    }

    zv_test::fs::path folder_;
    FrontEnd frontEnd_;
    // Declared after the front end and therefore destroyed before it, while the repository it was
    // made from still exists.
    std::unique_ptr<decisions::DecisionSession> session_;
};

TEST_F(NewTargetDialogTest, NameIsCheckedAtEveryKeystroke) {
    NewTargetDialog dialog(frontEnd_, *session_, nullptr, true);
    DialogAnswerer answers;
    struct Case {
        const char* typed;
        bool ok;
        const char* message;  // a part of the message; empty for none
    };
    // An empty or blank name disables OK without a message, as nothing wrong has been typed yet; a
    // forbidden character or a used name also says why.
    const Case cases[] = {
        {"", false, ""},
        {"   ", false, ""},
        {"NEWENTRY", true, ""},
        {" NEWENTRY ", true, ""},  // checked trimmed
        {"A.B", false, "cannot contain any of the following characters"},
        {"A(B", false, "cannot contain any of the following characters"},
        {"taken", false, "Warning! Program Entry name is already used"},
    };
    answers.Expect({{"Link New Target", "", {}},
                    {},
                    {"Cancel", {}}});
    // The whole table is run while the dialog is open, before Cancel ends it.
    answers.onRequest = [&](const DialogRequest&) {
        for (const Case& c : cases) {
            dialog.NameField()->setText(c.typed);
            EXPECT_EQ(dialog.OkButton()->isEnabled(), c.ok) << c.typed;
            EXPECT_TRUE(dialog.MessageLabel()->text().contains(c.message)) << c.typed;
            // Every text contains the empty string, so the check above proves nothing for these
            // cases and the label must be tested for being empty.
            if (!*c.message) {
                EXPECT_TRUE(dialog.MessageLabel()->text().isEmpty()) << c.typed;
            }
        }
    };
    EXPECT_FALSE(dialog.DisplayDialog("PROGRAMENTRY", {}));  // Cancel gives nothing
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(dialog.Tabs()->count(), 1);  // literals only for a type other than DATAPORT
}

TEST_F(NewTargetDialogTest, OkReturnsTheNameAsTypedAndALongNameIsCut) {
    NewTargetDialog dialog(frontEnd_, *session_, nullptr, true);
    DialogAnswerer answers;
    answers.Expect({{"Link New Target", "", {}}, {{DialogAction::Type, "txtName", "PORT1 "}}, {"OK", {}}});
    // The name check trims, but the result does not: the trailing blank comes back to the caller.
    EXPECT_EQ(dialog.DisplayDialog("DATAPORT", {}), QString("PORT1 "));
    EXPECT_EQ(dialog.Tabs()->count(), 2);
    // A pasted name too long for the history is cut in the field at once.
    dialog.NameField()->setText(QString(300, 'N'));
    // The limit counts bytes and each N takes one, so 300 characters are cut to 218. The shortened
    // name is valid, so OK stays enabled.
    EXPECT_EQ(dialog.NameField()->text().size(), 218);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}

TEST_F(NewTargetDialogTest, LiteralFilterIsKeptAndABadStoredSizeIgnored) {
    WriteSetting("Constants", "ConstantSizeMin", "20");  // outside 1..15: ignored
    WriteSetting("Constants", "ConstantSizeMax", "12");
    {
        NewTargetDialog dialog(frontEnd_, *session_, nullptr, true);
        // The two sizes are judged separately: the stored 20 gives way to the default 5, while the
        // valid 12 is used.
        EXPECT_EQ(dialog.MinimumSlider()->value(), 5);
        EXPECT_EQ(dialog.MaximumSlider()->value(), 12);
        EXPECT_EQ(dialog.PatternField()->text(), "*");
        dialog.PatternField()->setText("A*");
        dialog.MinimumSlider()->setValue(3);
    }
    // Read after the block has destroyed the dialog, so the values are those it leaves behind; the
    // bad 20 has been replaced by 3.
    EXPECT_EQ(ReadSetting("Constants", "ConstantPattern"), "A*");
    EXPECT_EQ(ReadSetting("Constants", "ConstantSizeMin"), "3");
    EXPECT_EQ(ReadSetting("Constants", "ConstantSizeMax"), "12");
}

}  // namespace
}  // namespace decisioneditor
