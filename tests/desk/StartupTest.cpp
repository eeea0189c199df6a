// The start-up's choice of a workspace: the command line, the start choice,
// the deleted-workspace question, the prompt and going round after a failure.
#include "frontend/desk/startup/OpenWorkspacePrompt.h"
#include "frontend/desk/startup/StartupSequence.h"
#include "workspace/Options.h"

#include <QDir>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An empty line gives no argument, while two quotes give one empty argument. The splitter
// therefore has to note that an argument has begun, not merely whether it has characters.
TEST(StartupTest, CommandLinesSplitAsTheWorkbenchAlwaysDid) {
    const struct {
        const char* line;
        QStringList arguments;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a \"b c\"d", {"a", "b cd"}},               // quotes keep blanks and join what follows
        {"\"/work/My Bank.zvp\"", {"/work/My Bank.zvp"}},
        {"\"\"", {""}},                               // two quotes: one empty argument
        {"  a\t\tb  ", {"a", "b"}},                   // blanks and tabs outside quotes separate
        {"x\"y z\"", {"xy z"}},                       // a quote inside an argument toggles quoting only
        {"\"a\tb\" c", {"a\tb", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

// Scripted answers for the choice, recording what it asked.
struct FakeStart {
    // A workspace is a file such as /w/B.zvp plus a folder of the same name without the ending,
    // /w/B. The two lists are separate, so a test can have one without the other.
    QStringList existingFiles, existingFolders;
    QString recreateAnswer = "Yes";
    QStringList promptAnswers;  // one per prompt shown
    bool promptFlag = true;
    QStringList openable;       // paths whose open or create succeeds
    QStringList calls;

    // The returned actions keep a pointer to this object, so it has to outlive them and stay where
    // it is. Each action that asks or changes something adds a line to "calls"; the two existence
    // checks stay silent.
    StartupActions Actions() {
        StartupActions a;
        a.fileExists = [this](const QString& p) { return existingFiles.contains(p); };
        a.folderExists = [this](const QString& p) { return existingFolders.contains(p); };
        a.askRecreate = [this](const QString& p) {
            calls << "recreate? " + p + " " + recreateAnswer;
            return recreateAnswer;
        };
        a.promptOpenWorkspace = [this](bool& flag) {
            EXPECT_TRUE(flag);  // the prompt always opens with its check box set
            // The flag works both ways: it arrives with the check box's first state and leaves
            // with the user's choice, which recordStartChoice then receives.
            flag = promptFlag;
            // Once the scripted answers are used up, the prompt returns an empty string, which
            // stands for closing it. That also ends the round of prompts after failures.
            const QString answer = promptAnswers.isEmpty() ? QString() : promptAnswers.takeFirst();
            calls << "prompt -> " + answer;
            return answer;
        };
        a.recordStartChoice = [this](bool flag) { calls << QString("record %1").arg(flag ? "prompt" : "recent"); };
        a.openWorkspace = [this](const QString& p) {
            calls << "open " + p;
            // Success depends on "openable" alone, so a test can have a workspace that exists and
            // still fails to open.
            return openable.contains(p);
        };
        a.newWorkspace = [this](const QString& p) {
            calls << "new " + p;
            return openable.contains(p);
        };
        return a;
    }
};

TEST(StartupTest, OneArgumentOpensThatWorkspaceWhateverTheUserOptionsSay) {
    FakeStart fake;
    fake.existingFolders = {"/w/A"};
    fake.openable = {"/w/A.zvp"};
    // The blanks around the argument are trimmed. The file itself is not listed as existing, so
    // for an argument the folder decides between opening and creating. The remembered B is not
    // touched.
    EXPECT_EQ(ChooseWorkspace({" /w/A.zvp "}, {"OpenRecentWorkspace", "/w/B.zvp"}, fake.Actions()),
              StartupEnd::WorkspaceOpen);
    EXPECT_EQ(fake.calls, QStringList({"open /w/A.zvp"}));
}

TEST(StartupTest, TwoArgumentsCountAsNone) {
    FakeStart fake;
    fake.existingFiles = {"/w/B.zvp"};
    fake.existingFolders = {"/w/B"};
    fake.openable = {"/w/B.zvp"};
    // With two arguments neither is tried, not even the first, and the choice goes on to the
    // remembered workspace.
    EXPECT_EQ(ChooseWorkspace({"/w/A.zvp", "x"}, {"OpenRecentWorkspace", "/w/B.zvp"}, fake.Actions()),
              StartupEnd::WorkspaceOpen);
    EXPECT_EQ(fake.calls, QStringList({"open /w/B.zvp"}));
}

TEST(StartupTest, AnArgumentWhoseFolderIsMissingCreatesTheWorkspaceWithoutAQuestion) {
    FakeStart fake;
    fake.openable = {"/w/New.zvp"};
    // The folder /w/New is missing, so "new" is called instead of "open". A remembered workspace
    // in the same state would bring up the question first.
    EXPECT_EQ(ChooseWorkspace({"/w/New.zvp"}, {"OpenRecentWorkspace", ""}, fake.Actions()), StartupEnd::WorkspaceOpen);
    EXPECT_EQ(fake.calls, QStringList({"new /w/New.zvp"}));
}

TEST(StartupTest, PromptOnStartAsksEvenWithARememberedWorkspace) {
    FakeStart fake;
    fake.existingFiles = {"/w/B.zvp"};
    fake.existingFolders = {"/w/B", "/w/C"};
    fake.promptAnswers = {"/w/C.zvp"};
    fake.promptFlag = false;
    fake.openable = {"/w/C.zvp"};
    // The start choice is written in lower case and still recognised. B exists and could be
    // opened, yet the prompt comes first. The cleared check box is recorded as "recent" before the
    // open is tried.
    EXPECT_EQ(ChooseWorkspace({}, {"promptonstart", "/w/B.zvp"}, fake.Actions()), StartupEnd::WorkspaceOpen);
    EXPECT_EQ(fake.calls, QStringList({"prompt -> /w/C.zvp", "record recent", "open /w/C.zvp"}));
}

TEST(StartupTest, ADeletedRememberedWorkspaceAsksYesNoOrCancel) {
    // No test block below lists this file or its folder as existing, which is what makes the
    // workspace count as deleted.
    const StartChoice remembered{"OpenRecentWorkspace", "/w/Gone.zvp"};
    {   // Yes: made again at the same place.
        FakeStart fake;
        fake.openable = {"/w/Gone.zvp"};
        EXPECT_EQ(ChooseWorkspace({}, remembered, fake.Actions()), StartupEnd::WorkspaceOpen);
        EXPECT_EQ(fake.calls, QStringList({"recreate? /w/Gone.zvp Yes", "new /w/Gone.zvp"}));
    }
    {   // No: the prompt; closing it leaves the program without a workspace.
        FakeStart fake;
        fake.recreateAnswer = "No";
        // No prompt answer is scripted, so the prompt is closed at once. The check box is recorded
        // even then.
        EXPECT_EQ(ChooseWorkspace({}, remembered, fake.Actions()), StartupEnd::NoWorkspace);
        EXPECT_EQ(fake.calls, QStringList({"recreate? /w/Gone.zvp No", "prompt -> ", "record prompt"}));
    }
    for (const char* answer : {"Cancel", ""}) {  // Cancel, or the box closed: the program ends
        FakeStart fake;
        fake.recreateAnswer = answer;
        EXPECT_EQ(ChooseWorkspace({}, remembered, fake.Actions()), StartupEnd::Quit);
        // The question is the single call: neither a prompt nor a recorded choice follows.
        EXPECT_EQ(fake.calls.size(), 1);
    }
}

TEST(StartupTest, AFailedOpenLeadsBackToThePrompt) {
    FakeStart fake;
    fake.existingFolders = {"/w/Bad", "/w/Good"};
    fake.promptAnswers = {"/w/Bad.zvp", "/w/Good.zvp"};
    fake.openable = {"/w/Good.zvp"};
    // An empty start choice leads straight to the prompt. /w/Bad has its folder but is not
    // openable, so the open fails and the prompt returns. The choice is recorded on every round,
    // before the outcome is known.
    EXPECT_EQ(ChooseWorkspace({}, {}, fake.Actions()), StartupEnd::WorkspaceOpen);
    EXPECT_EQ(fake.calls, QStringList({"prompt -> /w/Bad.zvp", "record prompt", "open /w/Bad.zvp",
                                       "prompt -> /w/Good.zvp", "record prompt", "open /w/Good.zvp"}));
}

TEST(StartupTest, APathThatIsNoWorkspaceFileIsRefusedByTheOpen) {
    // The folder is the path without its .zvp ending, in either letter case. The result is empty
    // when the ending is missing or when nothing stands in front of it.
    EXPECT_EQ(WorkspaceFolderOf("/w/Bank.zvp"), "/w/Bank");
    EXPECT_EQ(WorkspaceFolderOf("/w/Bank.ZVP"), "/w/Bank");
    EXPECT_EQ(WorkspaceFolderOf(".zvp"), "");
    EXPECT_EQ(WorkspaceFolderOf("/w/Bank"), "");
    FakeStart fake;
    // Although no folder exists, the path goes to "open" and not to "new": without a .zvp ending
    // there is no folder name from which a workspace could be made.
    EXPECT_EQ(ChooseWorkspace({"/w/Bank"}, {}, fake.Actions()), StartupEnd::NoWorkspace);
    EXPECT_EQ(fake.calls, QStringList({"open /w/Bank", "prompt -> ", "record prompt"}));
}

TEST(StartupTest, TheStartChoiceIsReadAndWrittenInTheUserOptions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.User.xml");
    std::string error;
    // The target does not exist yet, so it is created from the shipped options. The expectation on
    // PromptOnStart below is about that shipped default.
    ASSERT_TRUE(EnsureOptionsFile(path.toStdString(), std::string(ZIVO_DATA_DIR) + "/options/Options.User.xml", error));
    OptionsDocument options;
    ASSERT_TRUE(options.Load(path.toStdString(), error)) << error;
    EXPECT_EQ(ReadStartChoice(options).onStart, "PromptOnStart");
    ASSERT_TRUE(WriteRecentWorkspace(options, "/w/Bank.zvp"));
    // False means that the prompt is not wanted on start, which is stored as OpenRecentWorkspace.
    ASSERT_TRUE(WriteStartChoice(options, false));
    OptionsDocument again;
    // A second document loaded from the file shows that both writes reached the disk and not just
    // the document in memory.
    ASSERT_TRUE(again.Load(path.toStdString(), error));
    const StartChoice choice = ReadStartChoice(again);
    EXPECT_EQ(choice.onStart, "OpenRecentWorkspace");
    EXPECT_EQ(choice.workspace, "/w/Bank.zvp");
    // A document without the element: nothing read, nothing written.
    OptionsDocument bare;
    bare.Document().load_string("<OPTIONS/>");
    EXPECT_EQ(ReadStartChoice(bare).onStart, "");
    // Writing reports failure when the element is missing; it does not create it.
    EXPECT_FALSE(WriteStartChoice(bare, true));
}

// The caret is where the user types first: the new workspace's name, or
// the file to open when a workspace is offered for opening.
TEST(StartupTest, TheOpenOrNewPromptPutsTheCaretInTheFieldToTypeIn) {
    const struct {
        QString recent;
        const char* field;
    } cases[] = {{QString(), "edName"}, {QStringLiteral("/w/Bank.zvp"), "edFile"}};
    // An empty recent path means there is nothing to offer for opening, so the caret belongs in
    // the name field. With a path it belongs in the file field.
    for (const auto& c : cases) {
        OpenWorkspacePrompt prompt(nullptr, QStringLiteral("/w"), c.recent, true);
        // The prompt is not shown here. focusWidget() still answers, because it names the child
        // that will get the focus once the window is active.
        ASSERT_NE(prompt.focusWidget(), nullptr) << c.field;
        EXPECT_EQ(prompt.focusWidget()->objectName(), c.field);
    }
}

}  // namespace
