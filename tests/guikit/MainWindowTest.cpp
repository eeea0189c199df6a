// The main window over a verified workspace: its states without and with a
// workspace, the workspace commands, verify from the methods menu, the
// Properties dialog through the dialog service, and the layout and tree
// coming back when the workspace is opened again.
#include "GuikitSupport.h"

#include "frontend/desk/MainWindow.h"
#include "guikit/ActivityLogView.h"
#include "guikit/ObjectDetails.h"
#include "guikit/RepositoryBrowser.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace guikit_test {
namespace {

class RecordingDialogs : public WindowDialogs {
public:
    QString Message(QWidget*, QMessageBox::Icon, const QString& title, const QString& text, const QStringList&) override {
        seen.append(title + QStringLiteral(": ") + text);
        if (onMessage)
            onMessage();
        return answer;
    }
    int Exec(QDialog& dialog) override {
        seen.append(dialog.objectName());
        if (auto* properties = qobject_cast<PropertiesDialog*>(&dialog))
            rows = properties->Rows();
        if (const char* shot = getenv("ZIVO_WINDOW_SCREENSHOT")) {
            dialog.show();
            dialog.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral(".") + dialog.objectName() + QStringLiteral(".png"));
        }
        return QDialog::Rejected;
    }
    QStringList seen;
    QString answer;
    PropertyRows rows;
    std::function<void()> onMessage;
};

// The start-up's workspace services as far as the window uses them.
class TestShell : public WorkspaceShell {
public:
    explicit TestShell(MainWindow& window) : window_(window) {}
    QString PromptForWorkspace(bool isNew, bool&) override {
        calls.append(isNew ? QStringLiteral("prompt new") : QStringLiteral("prompt open"));
        return promptAnswer;
    }
    bool OpenWorkspace(const QString& zvp) override { return Open(zvp, QStringLiteral("open ")); }
    bool NewWorkspace(const QString& zvp) override { return Open(zvp, QStringLiteral("new ")); }
    bool CloseWorkspace() override {
        if (!window_.Front().State())
            return true;
        window_.WorkspaceClosing();
        return window_.Front().CloseWorkspace();
    }
    bool DeleteWorkspace() override { return false; }
    QStringList RecentWorkspaces() override {
        QStringList existing;
        for (const QString& path : recent)
            if (QFileInfo::exists(path))
                existing.append(path);
        return existing;
    }
    void AddFilesToWorkspace(const QString&) override { calls.append(QStringLiteral("add files")); }

    QStringList calls, recent;
    QString promptAnswer;

private:
    bool Open(const QString& zvp, const QString& how) {
        calls.append(how + QFileInfo(zvp).fileName());
        QFileInfo info(zvp);
        std::string error;
        if (!CloseWorkspace() || !window_.Front().OpenWorkspace(info.absolutePath().toStdString(),
                                                                info.completeBaseName().toStdString(), error))
            return false;
        window_.WorkspaceOpened();
        return true;
    }
    MainWindow& window_;
};

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { workspace = new VerifiedWorkspace; }
    static void TearDownTestSuite() { delete workspace; }
    void SetUp() override {
        window = std::make_unique<MainWindow>(workspace->frontEnd, workspace->methods, executor);
        shell = std::make_unique<TestShell>(*window);
        window->SetDialogs(&dialogs);
        window->SetWorkspaceShell(shell.get());
        window->resize(1000, 700);
        window->show();
    }
    void TearDown() override {
        window->CloseWorkspace();
        window.reset();
    }
    QString Zvp() const { return QString::fromStdString(workspace->zvp); }
    RepositoryTree& Tree() { return *window->findChild<RepositoryTree*>(QStringLiteral("ZvBrowser")); }
    bool Enabled(const char* id) {
        QAction* action = window->Command(QLatin1String(id));
        EXPECT_NE(action, nullptr) << id;
        return action && action->isEnabled();
    }
    void SelectPath(const QStringList& path) {
        QStandardItem* item = Tree().FindPath(path);
        ASSERT_NE(item, nullptr) << path.join(QLatin1Char('/')).toStdString();
        Tree().setCurrentIndex(item->index());
    }
    // Waits (with an event loop) for the method the window started.
    int WaitForMethod() {
        int code = -100;
        QEventLoop loop;
        QObject::connect(window.get(), &MainWindow::methodFinished, &loop, [&](const QString&, int exitCode) {
            code = exitCode;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return code;
    }

    static inline VerifiedWorkspace* workspace = nullptr;
    MethodExecutor executor{ZVANALYZE_PATH};
    RecordingDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TestShell> shell;
};

const QStringList kPrograms = {QStringLiteral("Bank"), QStringLiteral("PL/I Program")};

TEST_F(MainWindowTest, WithoutAWorkspaceOnlyTheWorkspaceCommandsWork) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zivolt Tessaron"));
    EXPECT_TRUE(Enabled("mnuFileNewWorkspace"));
    EXPECT_TRUE(Enabled("OpenWorkspace"));  // by its toolbar key
    for (const char* id : {"mnuFileCloseWorkspace", "mnuFileAddToWorkspace", "VerifyAll", "mnuViewProperties", "mnuEditCopy"})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(window->RunCommand(QStringLiteral("VerifyAll")));
    EXPECT_FALSE(window->RunCommand(QStringLiteral("NoSuchCommand")));
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(window->Command(QStringLiteral("mnuWks%1").arg(i))->isVisible());
    EXPECT_EQ(window->ActiveBrowser(), QStringLiteral("None"));
    // Captions come from the string table, each item its own.
    EXPECT_EQ(window->Command(QStringLiteral("mnuEditUnselectAll"))->text(), QStringLiteral("&Unselect All"));
    EXPECT_EQ(window->Command(QStringLiteral("mnuViewObjectInformation"))->text(), QStringLiteral("&Object Information"));
    EXPECT_EQ(window->Command(QStringLiteral("mnuAbout"))->text(), QStringLiteral("&About Zivolt Tessaron"));
    for (QAction* action : window->findChildren<QAction*>())
        EXPECT_FALSE(action->text().startsWith(QLatin1String("mnu"))) << action->objectName().toStdString();
    if (const char* shot = getenv("ZIVO_WINDOW_SCREENSHOT"))
        window->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral(".empty.png"));
}

TEST_F(MainWindowTest, WorkspaceCommandsOpenOrCreateByTheFolderAndDropVanishedRecentOnes) {
    // New Workspace with a path whose folder exists opens it.
    shell->promptAnswer = Zvp();
    ASSERT_TRUE(window->RunCommand(QStringLiteral("mnuFileNewWorkspace")));
    EXPECT_EQ(shell->calls, (QStringList{QStringLiteral("prompt new"), QStringLiteral("open Bank.zvp")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bank (Bank) - Zivolt Tessaron"));
    // Panel 1 is what runs now, after the product; the same text twice changes nothing.
    window->UpdateStatusBar(QStringLiteral("Adding to project ..."), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bank (Bank) - Zivolt Tessaron - Adding to project ..."));
    window->UpdateStatusBar({}, 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bank (Bank) - Zivolt Tessaron"));
    // A cancelled prompt changes nothing.
    shell->calls.clear();
    shell->promptAnswer.clear();
    window->RunCommand(QStringLiteral("mnuFileOpenWorkspace"));
    EXPECT_EQ(shell->calls, QStringList{QStringLiteral("prompt open")});

    // Recent items: "&" doubled in the caption; a vanished file is reported
    // with its path and disappears.
    const QString gone = QString::fromStdString((workspace->root / "R&D.zvp").string());
    WriteFile(workspace->root / "R&D.zvp", "x");
    shell->recent = {gone, Zvp()};
    window->SetWorkspaceShell(shell.get());
    EXPECT_EQ(window->Command(QStringLiteral("mnuWks1"))->text(), QStringLiteral("&1 ") + QString(gone).replace(QStringLiteral("&"), QStringLiteral("&&")));
    fs::remove(workspace->root / "R&D.zvp");
    ASSERT_TRUE(window->RunCommand(QStringLiteral("mnuWks1")));
    ASSERT_EQ(dialogs.seen.size(), 1);
    EXPECT_EQ(dialogs.seen[0], QStringLiteral("Open workspace: The workspace %1 was deleted while Zivolt Tessaron was running").arg(gone));
    EXPECT_EQ(window->Command(QStringLiteral("mnuWks1"))->text(), QStringLiteral("&1 ") + Zvp());
    EXPECT_FALSE(window->Command(QStringLiteral("mnuWks2"))->isVisible());
}

TEST_F(MainWindowTest, VerifyFromTheMethodsMenuPropertiesAndTheLog) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    EXPECT_EQ(window->ActiveBrowser(), QStringLiteral("Tree"));
    EXPECT_TRUE(Enabled("mnuFileAddToWorkspace"));
    EXPECT_FALSE(Enabled("VerifyAll"));  // the project alone: nothing to verify
    window->RunCommand(QStringLiteral("AddFile"));
    EXPECT_TRUE(shell->calls.contains(QStringLiteral("add files")));

    // The left-out program, verified through the menu item.
    SelectPath(kPrograms + QStringList{QStringLiteral("LATER.pli")});
    Tree().selectionModel()->select(Tree().currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(Enabled("VerifyAll"));
    ASSERT_TRUE(window->RunCommand(QStringLiteral("VerifyAll")));
    EXPECT_EQ(WaitForMethod(), 0);
    const QStringList log = window->findChild<ActivityLogView*>(QStringLiteral("Log"))->Lines();
    EXPECT_FALSE(log.isEmpty());

    // The tree came back with the program verified, and its properties.
    SelectPath(kPrograms + QStringList{QStringLiteral("LATER.pli")});
    EXPECT_EQ(browser::VerificationOf(*workspace->frontEnd.Repository(), workspace->IdOf("VAZ", "LATER.pli")),
              browser::Verification::Verified);
    const QString info = window->findChild<QPlainTextEdit*>(QStringLiteral("BrowserHint"))->toPlainText();
    EXPECT_TRUE(info.contains(QStringLiteral("Sources/VAZ/LATER.pli"))) << info.toStdString();
    ASSERT_TRUE(window->RunCommand(QStringLiteral("mnuViewProperties")));
    EXPECT_TRUE(dialogs.seen.contains(QStringLiteral("PropertiesDialog")));
    EXPECT_FALSE(dialogs.rows.empty());

    if (const char* shot = getenv("ZIVO_WINDOW_SCREENSHOT")) {
        window->RunCommand(QStringLiteral("mnuViewObjectInformation"));
        window->grab().save(QString::fromLocal8Bit(shot));
    }
}

// A method item whose tag is an action of the registry (ACTION=) is enabled
// by that action's entity types, as an item named by the action's id is: for
// a program, the item bound to an action on programs is, the one bound to
// an action on target files is not.
TEST_F(MainWindowTest, AnItemBoundToAnActionFollowsThatActionsTypes) {
    OptionsDocument& global = workspace->frontEnd.GlobalOptions();
    pugi::xml_node methods = global.Select("//CASE[@NAME='Methods']");
    pugi::xml_node strings = global.Select("//LIST[@ID='MainWindowMenu']/CASE/STRINGS");
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> added;
    for (const auto& [key, action] : {std::pair{"EditAlias", "EditSource"}, std::pair{"TargetAlias", "ViewTargetModel"}}) {
        pugi::xml_node description = methods.append_child("CASE");
        description.append_attribute("NAME") = key;
        description.append_attribute("ACTION") = action;
        pugi::xml_node entry = strings.append_child("STRING");
        entry.append_attribute("VALUE") = key;
        added.emplace_back(description, entry);
    }
    TearDown();
    SetUp();  // the window builds its menus from the options
    for (const auto& [description, entry] : added) {
        methods.remove_child(description);
        strings.remove_child(entry);
    }

    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    SelectPath(kPrograms + QStringList{QStringLiteral("LATER.pli")});
    Tree().selectionModel()->select(Tree().currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(Enabled("EditAlias"));
    EXPECT_FALSE(Enabled("TargetAlias"));

    // The same program without its source: nothing for such an item to work on.
    ObjectModel& repository = *workspace->frontEnd.Repository();
    const std::string id = workspace->IdOf("VAZ", "LATER.pli");
    const std::string source = repository.Model().Entity("VAZ")->sourceAttribute;
    const std::string kept = repository.Attribute(id, source).value_or("");
    repository.Post(ObjectEdit(id).Set(source, ""));
    window->UpdateCommandStates();
    EXPECT_FALSE(Enabled("EditAlias"));
    EXPECT_TRUE(Enabled("VerifyAll"));  // an item named by its action's id is left to its action
    repository.Post(ObjectEdit(id).Set(source, kept));
}

// A long value wraps whole in the Properties dialog, also a folder name
// wider than the column: its row grows instead of cutting the name off.
TEST_F(MainWindowTest, PropertiesShowALongUnbrokenValueWhole) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    ObjectModel& repository = *workspace->frontEnd.Repository();
    const std::string id = workspace->IdOf("VAZ", "LATER.pli");
    const std::string folder(240, 'F');
    repository.Post(ObjectEdit(id).Set("OriginalSource", "/work/" + folder + "/LATER.pli"));
    PropertiesDialog dialog(repository, id);
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("PropertiesTable"));
    ASSERT_NE(table, nullptr);
    const auto row = std::find_if(dialog.Rows().begin(), dialog.Rows().end(),
                                  [](const auto& r) { return r.first == QStringLiteral("OriginalSource"); });
    ASSERT_NE(row, dialog.Rows().end());
    const int lines = (table->rowHeight(int(row - dialog.Rows().begin())) - 2) / table->fontMetrics().lineSpacing();
    const int needed = table->fontMetrics().horizontalAdvance(QString::fromStdString(folder)) / table->columnWidth(1);
    EXPECT_GT(lines, needed);
}

TEST_F(MainWindowTest, ReopeningBringsBackTheLayoutAndTheTree) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    const QStringList billing = kPrograms + QStringList{QStringLiteral("BILLING.pli")};
    Tree().expand(Tree().FindPath(kPrograms)->index());
    Tree().expand(Tree().FindPath(billing)->index());
    SelectPath(billing);
    window->RunCommand(QStringLiteral("mnuViewListBrowser"));
    window->RunCommand(QStringLiteral("mnuViewTreeBrowser"));
    window->findChild<QToolButton*>(QStringLiteral("TitleBarLogClose"))->click();
    ASSERT_TRUE(window->CloseWorkspace());
    EXPECT_EQ(window->ActiveBrowser(), QStringLiteral("None"));

    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    EXPECT_TRUE(Tree().isExpanded(Tree().FindPath(billing)->index()));
    EXPECT_EQ(Tree().PathOf(Tree().currentIndex()), billing);
    EXPECT_FALSE(window->Command(QStringLiteral("mnuViewLog"))->isChecked());
    window->RunCommand(QStringLiteral("mnuViewLog"));  // shown again, never hidden by the command
    window->RunCommand(QStringLiteral("mnuViewLog"));
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("LogPane"))->isVisible());
}

// A window system may shrink a minimized window to almost nothing; the log
// pane would give way to the title bars and keep that height after the
// restore. Minimized, the window keeps its layout and gives the log pane its
// height back when restored.
TEST_F(MainWindowTest, MinimizingAndRestoringKeepsTheLogPaneHeight) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    QWidget* log = window->findChild<QWidget*>(QStringLiteral("LogPane"));
    const QSize size = window->size();
    const int height = log->height();
    ASSERT_GT(height, 0);
    window->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isMinimized());
    window->resize(size.width(), size.height() - window->centralWidget()->height() + 90);
    QCoreApplication::processEvents();
    window->resize(size);  // the restore's size comes with its state change
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(log->height(), height);
}

// A run of the progress locks the browsers and turns the Repository close
// button into the freeze button; a question in the middle of the run gives
// the window back while it is open; the end unlocks, and cancel counts
// only while the run lasts.
TEST_F(MainWindowTest, AProgressRunLocksTheWindowAndAQuestionHoldsIt) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    ProgressSink& progress = window->Front().Progress();
    auto* close = window->findChild<QToolButton*>(QStringLiteral("TitleBarRepositoryClose"));
    progress.Show(3);
    EXPECT_FALSE(Tree().isEnabled());
    EXPECT_FALSE(Enabled("mnuFileDeleteWorkspace"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Press the button to freeze Browser updates"));
    close->click();
    EXPECT_EQ(close->toolTip(), QStringLiteral("Browser is frozen. Press the button to release"));

    bool enabledDuringQuestion = false;
    dialogs.onMessage = [&] { enabledDuringQuestion = Tree().isEnabled(); };
    window->Dialogs().Message(window.get(), QMessageBox::Question, QStringLiteral("Q"), QStringLiteral("Go on?"), {});
    EXPECT_TRUE(enabledDuringQuestion);
    EXPECT_FALSE(Tree().isEnabled());

    window->findChild<QPushButton*>(QStringLiteral("ProgressCancel"))->click();
    EXPECT_TRUE(window->CancelPressed());
    progress.Hide();
    EXPECT_FALSE(window->CancelPressed());
    EXPECT_TRUE(Tree().isEnabled());
    EXPECT_TRUE(Enabled("mnuFileDeleteWorkspace"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Hide"));
}

// The active pane's title reads while a run locks the window (not grey text
// on a grey bar), and a title turned inactive meanwhile reads again once the
// run ends: the locked text colour is not kept.
TEST_F(MainWindowTest, APanesTitleReadsDuringARunAndAfterIt) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    auto* title = window->findChild<QWidget*>(QStringLiteral("TitleBarLog"));
    ASSERT_NE(title, nullptr);
    window->activateWindow();
    window->findChild<QWidget*>(QStringLiteral("Log"))->setFocus();
    QCoreApplication::processEvents();
    ProgressSink& progress = window->Front().Progress();
    progress.Show(1);
    ASSERT_FALSE(title->isEnabled());
    const QImage bar = title->grab().toImage();
    const QRect caption = title->findChild<QLabel*>()->geometry();
    const int background = qGray(bar.pixel(1, 1));
    int contrast = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            contrast = std::max(contrast, std::abs(qGray(bar.pixel(x, y)) - background));
    EXPECT_GT(contrast, 100) << "the caption's darkest or lightest point against its bar";
    // The focus leaves the log while the window is locked.
    window->findChild<QPushButton*>(QStringLiteral("ProgressCancel"))->setFocus();
    QCoreApplication::processEvents();
    progress.Hide();
    ASSERT_TRUE(title->isEnabled());
    const QColor text = title->findChild<QLabel*>()->palette().color(QPalette::Active, QPalette::WindowText);
    EXPECT_EQ(text, title->palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_NE(text, title->palette().color(QPalette::Disabled, QPalette::WindowText));
}

// held does nothing, whichever the button's state.
TEST_F(MainWindowTest, ARunsHoldShowsTheFrozenButtonThatOnePressReleases) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    auto* close = window->findChild<QToolButton*>(QStringLiteral("TitleBarRepositoryClose"));
    const QString frozen = QStringLiteral("Browser is frozen. Press the button to release");
    window->Front().Progress().Show(30);
    window->Front().HoldBrowsers();
    EXPECT_TRUE(window->BrowsersHeld());
    EXPECT_EQ(close->toolTip(), frozen);

    const auto key = [&](QEvent::Type type, int code) {
        QKeyEvent event(type, code, type == QEvent::KeyPress || code != Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(&Tree(), &event);
    };
    key(QEvent::KeyPress, Qt::Key_Alt);
    key(QEvent::KeyPress, Qt::Key_P);
    close->click();
    EXPECT_TRUE(window->BrowsersHeld());
    EXPECT_EQ(close->toolTip(), frozen);
    key(QEvent::KeyRelease, Qt::Key_P);
    close->click();  // Alt alone does not hold the click back
    EXPECT_FALSE(window->BrowsersHeld());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Press the button to freeze Browser updates"));
    key(QEvent::KeyRelease, Qt::Key_Alt);
    window->Front().Progress().Hide();
}

// A refresh (after a verify of the selection, F7) keeps every selected
// object selected, not only the current one.
TEST_F(MainWindowTest, ARefreshKeepsTheWholeSelection) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    Tree().expand(Tree().FindPath(kPrograms)->index());
    Tree().SelectAllObjects();
    const QList<QStringList> selected = Tree().SelectedPaths();
    ASSERT_GT(selected.size(), 1);
    SelectPath(selected.front());
    Tree().RestoreSelection(selected);
    ASSERT_EQ(Tree().selectionModel()->selectedRows().size(), selected.size());
    window->RefreshBrowsers();
    EXPECT_EQ(Tree().SelectedPaths(), selected);
    EXPECT_EQ(Tree().PathOf(Tree().currentIndex()), selected.front());
}

// A closed Repository pane holds its browsers: a refresh while it is closed
// waits, and showing the pane again brings the browsers up to date once.
TEST_F(MainWindowTest, AClosedRepositoryPaneCatchesUpWhenShownAgain) {
    ASSERT_TRUE(window->OpenWorkspace(Zvp()));
    int resets = 0;
    QObject counting;  // ends the connection with the test, before the workspace closes
    QObject::connect(Tree().model(), &QAbstractItemModel::modelReset, &counting, [&] { ++resets; });
    window->findChild<QToolButton*>(QStringLiteral("TitleBarRepositoryClose"))->click();
    ASSERT_EQ(window->ActiveBrowser(), QStringLiteral("None"));
    window->RefreshBrowsers();
    window->RefreshBrowsers();
    EXPECT_EQ(resets, 0);
    window->Command(QStringLiteral("mnuViewTreeBrowser"))->trigger();
    EXPECT_EQ(resets, 1);
    window->RefreshBrowsers();  // shown: at once
    EXPECT_EQ(resets, 2);
}

}  // namespace
}  // namespace guikit_test
