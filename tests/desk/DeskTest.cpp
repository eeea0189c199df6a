// The workbench's workspace services over the real window: creating with
// Add Files following once the current event is over, opening with the
// project choice, and the failures' boxes.
#include "DialogAnswerer.h"
#include "frontend/desk/startup/Desk.h"
#include "guikit/ActivityLogView.h"
#include "guikit/OptionsDialog.h"
#include "guikit/ProgressControl.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Spin(int milliseconds = 30) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class DeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(desk.Start(error)) << error.toStdString();
        desk.Window().show();
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    void TearDown() override { EXPECT_TRUE(answerer.AllAnswered()); }
    QString Zvp(const char* name) { return root.filePath(QString(name) + ".zvp"); }
    void SetAutoRegCall(const char* value) {
        desk.UserOptions().Select("//BOOL[@ID='AutoRegCall']").attribute("VALUE").set_value(value);
    }
    std::string CurrentProject() { return desk.Front().GetZivoName(FrontEnd::kCurrentProject); }
    // Lets the deferred commands run, however slow the machine.
    void SpinUntilIdle() {
        for (int round = 0; round < 500 && desk.Postponed().Pending() != PostponedCommands::kNone; ++round) Spin(10);
    }

    QTemporaryDir root;
    Desk desk{ZIVO_DATA_DIR, "/nonexistent/zvanalyze"};
    DialogAnswerer answerer;
};

TEST_F(DeskTest, ANewWorkspaceAsksForFilesOnceTheCurrentEventIsOver) {
    for (const char* value : {"true", "False"}) {  // only "false" exactly switches it off
        SetAutoRegCall(value);
        ASSERT_TRUE(desk.NewWorkspace(Zvp(value)));
        EXPECT_FALSE(desk.Window().isEnabled());  // until the deferred command runs
        EXPECT_EQ(desk.Postponed().Pending(), PostponedCommands::kAddFiles);
        answerer.Expect({"Add Files to Workspace", {}, {}}, {});  // cancelled: nothing registered
        SpinUntilIdle();
        EXPECT_TRUE(desk.Window().isEnabled());
        EXPECT_TRUE(answerer.AllAnswered()) << value;
    }
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Quiet")));
    EXPECT_NE(desk.Postponed().Pending(), PostponedCommands::kAddFiles);
    EXPECT_EQ(CurrentProject(), "Quiet");
    EXPECT_EQ(desk.RecentWorkspaces().front(), Zvp("Quiet"));
}

// The window waits disabled for the deferred Add Files; when that command
// never runs (a later request replaced it, or the window was minimised at
// its turn) the window must not stay disabled for good.
TEST_F(DeskTest, AnAddFilesThatNeverRunsLeavesTheWindowEnabled) {
    SetAutoRegCall("true");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Replaced")));
    ASSERT_FALSE(desk.Window().isEnabled());
    desk.Postponed().Post(PostponedCommands::kFocusRepository);  // the latest request wins
    EXPECT_TRUE(desk.Window().isEnabled());
    SpinUntilIdle();

    ASSERT_TRUE(desk.NewWorkspace(Zvp("Minimised")));
    desk.Window().showMinimized();
    SpinUntilIdle();  // no dialog: the command is dropped
    EXPECT_TRUE(desk.Window().isEnabled());
    EXPECT_TRUE(answerer.AllAnswered());
    desk.Window().showNormal();
}

// A new workspace shows its registration and encoding pages when the user's
// setting asks for them; by default no dialog comes.
TEST_F(DeskTest, ANewWorkspaceShowsItsRegistrationPagesWhenTheUserAsks) {
    SetAutoRegCall("false");
    UserSettings::SetValue("OpenDialog", "Show Workspace Options", "True");
    QStringList pages;
    answerer.onRequest = [&pages](const DialogRequest& request) {
        if (const auto* tree = request.dialog ? request.dialog->findChild<QTreeWidget*>("OptionPages") : nullptr)
            for (int i = 0; i < tree->topLevelItemCount(); ++i) pages << tree->topLevelItem(i)->text(0);
    };
    answerer.Expect({"Workspace Options", {}, {}}, "Cancel");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Shown")));
    EXPECT_EQ(pages, (QStringList{"Registration", "Encoding"}));  // the workspace has no Dialects page
    UserSettings::SetValue("OpenDialog", "Show Workspace Options", "False");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Quiet")));
}

// The workspace options saved in a dialog the Tools menu did not open (the
// decision editor opens its own) are checked for their encoding all the
// same, once per encoding.
TEST_F(DeskTest, WorkspaceOptionsSavedInAnyDialogAreCheckedForTheirEncoding) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));  // Western European: no warning
    OptionsDocument& options = *desk.Front().WorkspaceOptions();
    options.Select("//LIST[@NAME='ObjectComputerEncoding']").attribute("VALUE").set_value("Japanese");
    OptionsDialog dialog(nullptr, options, "Workspace Options");
    answerer.Expect({{}, "The Object System Encoding (Japanese (Japan))", {"OK"}}, "OK");
    QString error;
    ASSERT_TRUE(dialog.Apply(error)) << error.toStdString();
    EXPECT_TRUE(answerer.AllAnswered());
    ASSERT_TRUE(dialog.Apply(error)) << error.toStdString();  // the same encoding again: nothing
}

// The deferred Hide of Object Information's pop-up hides the pane, whatever
// View > Object Information (which only shows it) does.
TEST_F(DeskTest, TheDeferredHideOfObjectInformationHidesThePane) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));
    ASSERT_TRUE(desk.Window().RunCommand("mnuViewObjectInformation"));
    QWidget* info = desk.Window().findChild<QWidget*>("BrowserHint");
    ASSERT_TRUE(info->isVisibleTo(&desk.Window()));
    desk.Postponed().Post(PostponedCommands::kHideObjectInfo);
    SpinUntilIdle();
    EXPECT_FALSE(info->isVisibleTo(&desk.Window()));
}

// View > Descriptions As Node Names and Show Extensions stay hidden; each
// turns its check mark and stores it as its browser option when the
// workspace options hold that option, and only turns the mark when not.
TEST_F(DeskTest, TheHiddenBrowserOptionItemsStoreTheirCheckMarks) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));
    OptionsDocument& options = *desk.Front().WorkspaceOptions();
    pugi::xml_node browser = options.Select("//OPTIONS/CASE[@NAME='Zivolt']").append_child("LIST");
    browser.append_attribute("NAME") = "Zv";
    browser = browser.append_child("CASE");
    browser.append_attribute("NAME") = "General";
    browser = browser.append_child("GROUP");
    browser.append_attribute("NAME") = "Browser";
    pugi::xml_node useDescr = browser.append_child("BOOL");
    useDescr.append_attribute("NAME") = "UseDescr";
    useDescr.append_attribute("VALUE") = "false";
    const auto stored = [&] {
        OptionsDocument file;
        std::string error;
        EXPECT_TRUE(file.Load(options.Path(), error)) << error;
        return file.Value("//GROUP[@NAME='Browser']/BOOL[@NAME='UseDescr']");
    };
    for (const char* value : {"true", "false"}) {
        ASSERT_TRUE(desk.Window().RunCommand("mnuViewUseDescr"));
        EXPECT_EQ(desk.Window().Command("mnuViewUseDescr")->isChecked(), value == std::string("true"));
        EXPECT_EQ(stored(), value);
    }
    // No ShowExtensions element: the mark turns, nothing is written.
    ASSERT_TRUE(desk.Window().RunCommand("mnuViewExtensions"));
    EXPECT_TRUE(desk.Window().Command("mnuViewExtensions")->isChecked());
    EXPECT_FALSE(options.Select("//BOOL[@NAME='ShowExtensions']"));
    const QList<QAction*> shown = desk.Window().findChild<QMenu*>("mnuView")->actions();
    for (const char* item : {"mnuViewUseDescr", "mnuViewExtensions"})
        EXPECT_FALSE(shown.contains(desk.Window().Command(item))) << item;
}

TEST_F(DeskTest, OpeningChoosesTheProjectTheFileNamesElseTheOneNamedLikeTheWorkspace) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));
    ASSERT_TRUE(desk.Front().CreateProject("Loans"));
    ASSERT_TRUE(desk.CloseWorkspace());
    const struct {
        const char* folder;  // the file's [Project] Folder; null: no such key
        const char* project;
    } cases[] = {{"Loans", "Loans"}, {nullptr, "Bank"}, {"Gone", "Bank"}};
    for (const auto& c : cases) {
        {
            QSettings file(Zvp("Bank"), QSettings::IniFormat);
            if (c.folder) file.setValue("Project/Folder", c.folder);
            else file.remove("Project/Folder");
        }
        ASSERT_TRUE(desk.OpenWorkspace(Zvp("Bank")));
        EXPECT_EQ(CurrentProject(), c.project) << (c.folder ? c.folder : "(none)");
        ASSERT_TRUE(desk.CloseWorkspace());
    }
}

TEST_F(DeskTest, AFailedOpenOrCreateShowsItsBoxAndLeavesNoWorkspaceOpen) {
    QFile foreign(Zvp("Foreign"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("[Something]\nElse=1\n");
    foreign.close();
    QDir(root.path()).mkdir("Foreign");
    answerer.Expect({"Zivolt Tessaron - Open Workspace Error", {}, {"OK"}}, "OK");
    EXPECT_FALSE(desk.OpenWorkspace(Zvp("Foreign")));
    EXPECT_EQ(desk.Front().State(), 0);
    answerer.Expect({"Zivolt Tessaron - Open Workspace Error", "is not a workspace file", {"OK"}}, "OK");
    EXPECT_FALSE(desk.OpenWorkspace(root.filePath("Bank.txt")));
    answerer.Expect({"Zivolt Tessaron - New Workspace Error", {}, {"OK"}}, "OK");
    EXPECT_FALSE(desk.NewWorkspace(Zvp("Foreign")));  // its file is there
    EXPECT_EQ(desk.Front().State(), 0);
}

TEST_F(DeskTest, APostponedCommandRunsOnceAndOnlyTheLastRequestCounts) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));
    QStringList ran;
    desk.Postponed().run = [&](PostponedCommands::Code code, const QStringList& files) {
        ran << QString("%1 %2").arg(code).arg(files.join(u','));
    };
    desk.Postponed().Post(PostponedCommands::kAddFiles);
    desk.Postponed().Post(PostponedCommands::kDroppedFiles, {"a", "b"});
    SpinUntilIdle();
    EXPECT_EQ(ran, QStringList({"2 a,b"}));
    // Nothing runs for a hidden window, and the command is not retried.
    desk.Window().hide();
    desk.Postponed().Post(PostponedCommands::kFocusRepository);
    SpinUntilIdle();
    desk.Window().show();
    Spin();
    EXPECT_EQ(ran.size(), 1);
}

// A command that throws out of its handler: the program goes on; the box
// names the failure and where it came from, the activity log keeps it, and
// the run the command had started is ended, so the window is unlocked. A
// failure inside a run's turn leaves that run alone: its loop goes on.
TEST_F(DeskTest, AnExceptionOutOfAHandlerIsShownLoggedAndEndsTheRunItLeftBehind) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));
    auto* progress = desk.Window().findChild<ProgressControl*>(QStringLiteral("Progress"));
    ASSERT_TRUE(progress);
    QAction* closeWorkspace = desk.Window().Command(QStringLiteral("mnuFileCloseWorkspace"));
    ASSERT_TRUE(closeWorkspace);
    answerer.Expect({"Zivolt Tessaron - Unexpected Error", "disk on fire", {"OK"}}, "OK");
    QTimer::singleShot(0, &desk.Window(), [&] {
        desk.Front().Progress().Show(10);
        throw std::runtime_error("disk on fire");
    });
    Spin();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_FALSE(progress->Active());
    EXPECT_TRUE(closeWorkspace->isEnabled());
    auto* log = desk.Window().findChild<ActivityLogView*>();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->Lines().join(u'\n').contains(QStringLiteral("disk on fire"))) << log->Lines().join(u'\n').toStdString();

    // Thrown in a turn of a run that goes on: the run keeps its bar and lock.
    answerer.Expect({"Zivolt Tessaron - Unexpected Error", "second fault", {"OK"}}, "OK");
    desk.Front().Progress().Show(10);
    QTimer::singleShot(0, &desk.Window(), [] { throw std::runtime_error("second fault"); });
    desk.Front().Progress().Increase(1);  // the turn lets the throwing event in
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(progress->Active());
    EXPECT_FALSE(closeWorkspace->isEnabled());
    desk.Front().Progress().Hide();
    EXPECT_TRUE(closeWorkspace->isEnabled());
}

// Should the test still run after `seconds`, opens `fifo` for writing, and
// closes it, again and again: a reader blocked on it reads an end of file,
// so a test that would hang fails instead.
class FifoWatchdog {
public:
    FifoWatchdog(const std::string& fifo, int seconds)
        : thread_([this, fifo, seconds] {
              std::unique_lock lock(mutex_);
              if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
              while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
                  if (const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                      close(fd);
                      fired_ = true;
                  }
              }
          }) {}
    ~FifoWatchdog() { Stop(); }
    // Whether a reader had to be freed.
    bool Stop() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

// A layout file that is a FIFO or a folder is refused with its reason and the
// workspace opens and closes as a new one would: Qt's read of a FIFO used to
// block the workbench for ever.
TEST_F(DeskTest, ALayoutFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    SetAutoRegCall("false");
    ASSERT_TRUE(desk.NewWorkspace(Zvp("Bank")));
    ASSERT_TRUE(desk.CloseWorkspace());
    const std::string layout = root.filePath("Bank/Layout.ini").toStdString();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        std::filesystem::remove_all(layout);
        if (fifo) ASSERT_EQ(mkfifo(layout.c_str(), 0600), 0);
        else std::filesystem::create_directory(layout);
        FifoWatchdog watchdog(layout, 10);
        ASSERT_TRUE(desk.OpenWorkspace(Zvp("Bank")));
        auto* log = desk.Window().findChild<ActivityLogView*>();
        ASSERT_TRUE(log);
        const QString lines = log->Lines().join(u'\n');
        EXPECT_TRUE(lines.contains(QString::fromStdString(layout + " cannot be used: it is not a regular file")))
            << lines.toStdString();
        ASSERT_TRUE(desk.CloseWorkspace());
        EXPECT_FALSE(watchdog.Stop()) << "the workbench waited on the layout file";
        EXPECT_EQ(std::filesystem::is_fifo(layout), fifo);
    }
}

}  // namespace

namespace {

TEST(TemporaryFolderTest, AMissingTemporaryFolderIsMadeAfterSayingSoAndAnEmptyOneIsNotLookedAt) {
    QTemporaryDir root;
    const QByteArray saved = qgetenv("TMPDIR");
    DialogAnswerer answerer;
    answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    const QString missing = root.filePath("tmp/sub");
    qputenv("TMPDIR", missing.toLocal8Bit());
    answerer.Expect({"Zivolt", "The TMP directory '" + missing + "' does not exist. It will be created now.", {"OK"}},
                    "OK");
    EXPECT_TRUE(CheckTemporaryFolder());
    EXPECT_TRUE(QFileInfo(missing).isDir());
    qputenv("TMPDIR", "  ");
    EXPECT_TRUE(CheckTemporaryFolder());  // no box
    qputenv("TMPDIR", saved);
    EXPECT_TRUE(answerer.AllAnswered());
}

}  // namespace
