// The Repository Browser window over the shipped configuration: menus and
// toolbars (separators only between buttons, a toggle per toolbar kept per
// user), the pane layout from its saved text (the default for a missing,
// malformed or other-version text), Customize Toolbars acting on the
// toolbars at once, and the single-document mode opening one per request. ZV_EXPLORER_SHOTS=DIR keeps pictures of both.
#include "DialogAnswerer.h"
#include "frontend/desk/ExplorerWindow.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/startup/Desk.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/PaneSplit.h"
#include "workspace/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Prefix() { return QLatin1String(ExplorerWindow::kLayoutPrefix); }

class ExplorerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* section : {"Explorer\\Settings", "Explorer\\Toolbars", "Explorer\\Window"})
            UserSettings::RemoveSection(section);
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    static void Shot(QWidget& widget, const char* name) {
        if (const QByteArray folder = qgetenv("ZV_EXPLORER_SHOTS"); !folder.isEmpty())
            widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name, "PNG");
    }
    static std::vector<std::string> Keys(const KeyedToolBar& toolbar) {
        std::vector<std::string> keys;
        for (const QString& key : toolbar.Keys()) keys.push_back(key.toStdString());
        return keys;
    }
    static std::vector<std::string> Rows(const QListWidget& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.count(); ++i) rows.push_back(list.item(i)->text().toStdString());
        return rows;
    }
    DialogAnswerer answerer;
};

TEST_F(ExplorerWindowTest, MenusAndToolbarsComeFromTheConfigurationAndToolbarTogglesAreKept) {
    {
        ExplorerWindow window(ZIVO_DATA_DIR);
        EXPECT_EQ(window.windowTitle(), "Repository Browser");
        std::vector<std::string> toolbars;
        for (KeyedToolBar* toolbar : window.Toolbars()) toolbars.push_back(toolbar->Key().toStdString());
        EXPECT_EQ(toolbars, (std::vector<std::string>{"File", "View", "Project"}));
        // A separator between two buttons only: none before Close, which has no picture.
        EXPECT_EQ(Keys(*window.Toolbar("File")), (std::vector<std::string>{"file|newworkspace", "file|openworkspace", "-",
                                                                           "file|addfiles", "file|refresh", "file|delete"}));
        QStringList toggles;
        for (QAction* action : window.menuBar()->findChild<QMenu*>("Toolbars")->actions())
            toggles << (action->isSeparator() ? "-" : action->text() + (action->isChecked() ? " [x]" : ""));
        EXPECT_EQ(toggles.join(" | ").toStdString(), "File [x] | View [x] | Project [x] | - | &Customize...");
        window.show();
        Shot(window, "explorer.png");
        // Groups and keys in any case; other commands do nothing.
        for (const char* command : {"VIEW|Toolbars|project", "file|newworkspace", "view|tree", "view", "view|toolbars|Nothing"})
            window.Execute(command);
        EXPECT_FALSE(window.ToolbarShown("Project"));
        EXPECT_TRUE(window.ToolbarShown("File"));
        EXPECT_EQ(UserSettings::Value("Explorer\\Toolbars", "Project").toStdString(), "false");
        window.close();
    }
    UserSettings::SetValue("Explorer\\Toolbars", "View", "TRUE");
    UserSettings::SetValue("Explorer\\Toolbars", "File", "");  // anything but "true" hides it
    ExplorerWindow again(ZIVO_DATA_DIR);
    EXPECT_FALSE(again.ToolbarShown("Project"));
    EXPECT_FALSE(again.ToolbarShown("File"));
    EXPECT_TRUE(again.ToolbarShown("View"));
    EXPECT_FALSE(again.findChild<QAction*>("view|Project")->isChecked());
}

// A configuration that does not parse is named in the XML error form (the
// reason, where, the line at fault) and the window keeps the menus a window
// before it loaded.
TEST_F(ExplorerWindowTest, ABrokenConfigurationIsShownAsAnXmlErrorAndTheMenusStay) {
    { ExplorerWindow loaded(ZIVO_DATA_DIR); }
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath("options"));
    QFile broken(data.filePath("options/Common.MainWindow.cfg.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<main-window>\n  <top-menu>\n    <item key='File' caption='&amp;File'\n");
    broken.close();
    ExpectedDialog box{{"XML error", " in line 3, pos 41, filepos=67", {"OK"}}, {}, {"OK", {}, 0}};
    if (const QByteArray folder = qgetenv("ZV_EXPLORER_SHOTS"); !folder.isEmpty())
        box.actions.push_back({DialogAction::Shot, {}, QString::fromLocal8Bit(folder) + "/xml-error.png"});
    answerer.Expect(box);
    ExplorerWindow window(data.path());
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(answerer.Seen().join("\n").contains("Common.MainWindow.cfg.xml")) << answerer.Seen().join("\n").toStdString();
    EXPECT_EQ(window.Toolbars().size(), 3u);
}

TEST_F(ExplorerWindowTest, TheSavedLayoutComesBackAndAnyOtherTextGivesTheDefault) {
    const struct {
        const char* what;
        QString saved;
        int folders, list;  // thousandths expected
    } cases[] = {
        {"nothing saved", {}, 333, 667},
        {"saved", Prefix() + "1:(h500 Folders (v250 List Preview))", 500, 250},
        {"prefix in other letters", Prefix().toUpper() + "1:(h600 Folders (v300 List Preview))", 600, 300},
        {"no prefix", "1:(h500 Folders (v250 List Preview))", 333, 667},
        {"an older version", Prefix() + "0:(h500 Folders (v250 List Preview))", 333, 667},
        {"malformed", Prefix() + "1:(h500 Folders (v250 List Preview)", 333, 667},
        {"other panes", Prefix() + "1:(h500 Folders (v250 List Secret))", 333, 667},
    };
    for (const auto& c : cases) {
        UserSettings::SetValue("Explorer\\Settings", "Splitter", c.saved);
        ExplorerWindow window(ZIVO_DATA_DIR);
        window.show();
        QApplication::processEvents();
        const PaneSplit layout = window.CurrentLayout();
        ASSERT_EQ(layout.PaneNames(), (QStringList{"Folders", "List", "Preview"})) << c.what;
        EXPECT_NEAR(layout.share, c.folders, 5) << c.what;
        EXPECT_NEAR(layout.parts[1].share, c.list, 5) << c.what;
        window.close();
        // What the window keeps is its layout as it was, readable again.
        const QString kept = UserSettings::Value("Explorer\\Settings", "Splitter");
        QString error;
        ASSERT_TRUE(kept.startsWith(Prefix())) << c.what;
        EXPECT_TRUE(ReadPaneSplit(kept.mid(Prefix().size()), {"Folders", "List", "Preview"}, error)) << error.toStdString();
    }
}

TEST_F(ExplorerWindowTest, CustomizeToolbarsChangesTheToolbarAtOnce) {
    ExplorerWindow window(ZIVO_DATA_DIR);
    window.show();
    CustomizeToolbarsDialog dialog(window);
    dialog.show();
    auto& tabs = *dialog.findChild<QTabBar*>("tsToolbars");
    auto& available = *dialog.findChild<QListWidget*>("lvAvail");
    auto& buttons = *dialog.findChild<QListWidget*>("lvButtons");
    const auto press = [&](const char* name) { dialog.findChild<QPushButton*>(name)->click(); };
    const auto enabled = [&](const char* name) { return dialog.findChild<QPushButton*>(name)->isEnabled(); };
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(Rows(available), std::vector<std::string>{"Separator"});
    KeyedToolBar& file = *window.Toolbar("File");

    // Removing a command hides its button and offers it after "Separator".
    buttons.setCurrentRow(1);
    EXPECT_TRUE(enabled("cmdUp"));
    press("cmdRemove");
    EXPECT_EQ(Rows(available), (std::vector<std::string>{"Separator", "Open Workspace..."}));
    EXPECT_EQ(Keys(file), (std::vector<std::string>{"file|newworkspace", "-", "file|addfiles", "file|refresh", "file|delete"}));
    // A selected separator goes, exactly that one.
    buttons.setCurrentRow(1);
    press("cmdRemove");
    EXPECT_EQ(Keys(file), (std::vector<std::string>{"file|newworkspace", "file|addfiles", "file|refresh", "file|delete"}));
    // Added with nothing selected on the toolbar: first; "Separator" stays available.
    available.setCurrentRow(1);
    buttons.clearSelection();
    press("cmdAdd");
    available.setCurrentRow(0);
    buttons.clearSelection();
    press("cmdAdd");
    EXPECT_EQ(Keys(file), (std::vector<std::string>{"-", "file|openworkspace", "file|newworkspace", "file|addfiles",
                                                    "file|refresh", "file|delete"}));
    EXPECT_EQ(Rows(available), std::vector<std::string>{"Separator"});
    EXPECT_EQ(Rows(buttons).size(), 6u);
    // Moving: Up off on the first entry, Down off on the last.
    buttons.setCurrentRow(0);
    EXPECT_FALSE(enabled("cmdUp"));
    press("cmdDown");
    EXPECT_EQ(Keys(file)[1], "-");
    buttons.setCurrentRow(5);
    EXPECT_FALSE(enabled("cmdDown"));
    press("cmdUp");
    EXPECT_EQ(Keys(file)[4], "file|delete");
    Shot(dialog, "customize.png");
    // Reset gives the configured buttons again.
    press("cmdReset");
    EXPECT_EQ(Keys(file), (std::vector<std::string>{"file|newworkspace", "file|openworkspace", "-", "file|addfiles",
                                                    "file|refresh", "file|delete"}));
    // Hiding a toolbar from the window shows in its tab after reopening.
    window.ShowToolbar("Project", false);
    CustomizeToolbarsDialog reopened(window);
    EXPECT_EQ(reopened.findChild<QTabBar*>("tsToolbars")->tabText(2).toStdString(), "Project (hidden)");
}

// With "IDE" = "SDI" (exactly) the View menu's Browser and Search open a new
// Repository Browser owned by the main window each time; otherwise they
// show the main window's own browser pane.
TEST_F(ExplorerWindowTest, SingleDocumentModeOpensANewBrowserWindowPerRequest) {
    QTemporaryDir root;
    Desk desk{ZIVO_DATA_DIR, "/nonexistent/zvanalyze"};
    QString error;
    ASSERT_TRUE(desk.Start(error)) << error.toStdString();
    ASSERT_TRUE(desk.NewWorkspace(root.filePath("Bank.zvp")));
    MainWindow& window = desk.Window();
    auto* tabs = window.findChild<QTabBar*>("BrowserTab");
    ASSERT_TRUE(window.RunCommand("mnuViewTreeBrowser"));
    ASSERT_EQ(tabs->currentIndex(), 0);
    struct Case {
        const char* ide;  // none: the setting is absent
        const char* command;
        qsizetype explorers;  // open afterwards
        int tab;              // the pane's tab afterwards: 0 Browser, 1 Search
    };
    const Case cases[] = {
        {"SDI", "mnuViewListBrowser", 1, 0},
        {"SDI", "mnuViewTreeBrowser", 2, 0},
        {"sdi", "mnuViewListBrowser", 2, 1},
        {"MDI", "mnuViewTreeBrowser", 2, 0},
        {nullptr, "mnuViewListBrowser", 2, 1},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.ide ? c.ide : "(absent)") + " " + c.command;
        UserSettings::RemoveSection("Debug");
        if (c.ide) UserSettings::SetValue("Debug", "IDE", c.ide);
        ASSERT_TRUE(window.RunCommand(c.command)) << label;
        const QList<ExplorerWindow*> explorers = window.findChildren<ExplorerWindow*>(Qt::FindDirectChildrenOnly);
        EXPECT_EQ(explorers.size(), c.explorers) << label;
        for (ExplorerWindow* explorer : explorers) EXPECT_TRUE(explorer->isWindow() && explorer->isVisible()) << label;
        EXPECT_EQ(tabs->currentIndex(), c.tab) << label;
    }
    UserSettings::RemoveSection("Debug");
    // A closed one goes.
    window.findChildren<ExplorerWindow*>(Qt::FindDirectChildrenOnly).front()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChildren<ExplorerWindow*>(Qt::FindDirectChildrenOnly).size(), 1);
}

}  // namespace
