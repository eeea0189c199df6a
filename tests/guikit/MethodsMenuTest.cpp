// The methods menu built from the descriptions, its toolbar buttons, and
// what a chosen item runs by the kind of its tag.
#include "components/Registry.h"
#include "frontend/desk/MethodDispatch.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/MethodsMenu.h"
#include "methods/Methods.h"
#include "workspace/Options.h"
#include "workspace/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// A tool component under test ProgIDs: records each call.
class RecordingTool : public QObject {
    Q_OBJECT
public:
    // Shared by both registered ProgIDs, and static because the test never holds the instance a
    // dispatch calls. It outlives a single test, so it is cleared in SetUp and again before each
    // row of the dispatch table.
    static inline QStringList calls;
    Q_INVOKABLE void Run(QObject*, const QString& element, const QString& argument) {
        calls.append(QStringLiteral("Run %1 %2").arg(element, argument));
    }
    // A second method with the same parameters, so a recorded call shows whether the method named
    // after the "/" was taken or the plain Run.
    Q_INVOKABLE void Other(QObject*, const QString& element, const QString& argument) {
        calls.append(QStringLiteral("Other %1 %2").arg(element, argument));
    }
};

// Runs during static initialization, before any test. The && skips the second registration when
// the first fails, and SetUp stops the test if either did.
const bool kRegistered = RegisterComponent<RecordingTool>(QStringLiteral("ZvTest.Tool")) &&
                         RegisterComponent<RecordingTool>(QStringLiteral("ZvTest.TypeTool"));

// Stands in for the front end: it writes down what the dispatch asks of it and carries nothing
// out. Its list is apart from RecordingTool::calls, so a test can tell host requests from tool
// calls.
class RecordingHost : public MethodDispatchHost {
public:
    QStringList SelectedObjects() override { return selection; }
    void VerifyObjects(const QStringList& ids) override { calls.append(QStringLiteral("verify ") + ids.join(QLatin1Char(','))); }
    void RunAction(const QString& id) override { calls.append(QStringLiteral("run ") + id); }
    void OpenText(const QString& text) override { calls.append(QStringLiteral("text ") + text); }
    void ShowError(const QString& text) override { calls.append(QStringLiteral("error ") + text); }
    // One id only, so a tool run on the workspace scope records a single call where a tool for
    // objects would record one per selected object.
    QString WorkspaceScope() override { return QStringLiteral("FOLDER#1"); }
    QObject* FrontEndObject() override { return nullptr; }
    // One object for each rule of Tool.Each: FOLDER has a tool of its own, VAZ is not listed under
    // ObjectTypes, and PLIINCLUDE is switched off. The part before "#" is the type.
    QStringList selection{QStringLiteral("FOLDER#1"), QStringLiteral("VAZ#1"), QStringLiteral("PLIINCLUDE#2")};
    QStringList calls;
};

// The expected strings of the tests below are traced from this text, so a changed entry usually
// changes several of them. Tool.ByMethodId gets its tool through the CASE whose ID is Shared,
// while the MethodId of Tool.None matches no CASE and ends in an error. PopupOnly and Nowhere are
// in no menu list and differ in POPUP.
constexpr const char* kOptions = R"(<OPTIONS><CASE NAME="Zivolt">
  <LIST ID="MainWindowMenu">
    <CASE NAME="mnuMethods" CAPTION="&amp;Methods"><STRINGS>
      <STRING VALUE="-"/><STRING VALUE="VerifyAll"/><STRING VALUE="-"/><STRING VALUE="-"/>
      <STRING VALUE="EditSource"/><STRING VALUE="Profile"/><STRING VALUE="Named"/>
      <STRING VALUE="Tool.Each"/><STRING VALUE="Tool.Lower"/><STRING VALUE="Tool.ByMethodId"/><STRING VALUE="Tool.None"/><STRING VALUE="-"/>
    </STRINGS></CASE>
    <CASE NAME="mnuProfiles" CAPTION="&amp;Profiles"><STRINGS>
      <STRING VALUE="Profile\Sep1"/><STRING VALUE="1ProfilerLast"/><STRING VALUE="2ProfilerLast"/>
      <STRING VALUE="3ProfilerLast"/><STRING VALUE="4ProfilerLast"/>
    </STRINGS></CASE>
  </LIST>
  <LIST ID="MainWindowToolBar">
    <CASE NAME="Inventory" CAPTION="Inventory"><STRINGS>
      <STRING VALUE="-"/><STRING VALUE="-"/><STRING VALUE="VerifyAll"/><STRING VALUE="-"/><STRING VALUE="Profile"/>
      <STRING VALUE="EditSource"/><STRING VALUE="-"/><STRING VALUE="VerifyAll"/><STRING VALUE="Unknown"/><STRING VALUE="-"/>
    </STRINGS></CASE>
    <CASE NAME="Project" CAPTION="Project:"><STRINGS/></CASE>
  </LIST>
  <CASE NAME="Methods">
    <CASE NAME="VerifyAll" PICTURE="verify" POPUP="yes"/>
    <CASE NAME="EditSource" PICTURE="edit"/>
    <CASE NAME="Profile" CAPTION="&amp;Profile"/>
    <CASE NAME="Named" ACTION="EditSource" CAPTION="Edit"/>
    <CASE NAME="Tool.Each" ID="Tool.Each" CAPTION="&amp;Each">
      <TEXT NAME="ProgID" VALUE="ZvTest.Tool"/>
      <LIST NAME="Type" VALUE="Object"/>
      <LIST NAME="ObjectTypes">
        <CASE NAME="PLIINCLUDE" CHECKED="false"/>
        <CASE NAME="FOLDER"><TEXT NAME="ProgID" VALUE="ZvTest.TypeTool/Other/ignored"/></CASE>
      </LIST>
      <LIST NAME="ObjectTypes"><CASE NAME="FOLDER" CHECKED="false"/></LIST>
    </CASE>
    <CASE NAME="Tool.Lower" ID="Tool.Lower" CAPTION="&amp;Lower">
      <TEXT NAME="ProgID" VALUE="ZvTest.Tool"/>
      <LIST NAME="Type" VALUE="object"/>
    </CASE>
    <CASE NAME="Tool.ByMethodId" ID="Tool.ByMethodId"><TEXT NAME="ProgID" VALUE=""/><TEXT NAME="MethodId" VALUE="Shared"/></CASE>
    <CASE NAME="Tool.None" ID="Tool.None" CAPTION="&amp;None"><TEXT NAME="MethodId" VALUE="Missing"/></CASE>
    <CASE ID="Shared"><TEXT NAME="ProgID" VALUE="ZvTest.Tool/Other"/></CASE>
    <CASE NAME="PopupOnly" CAPTION="Pop-up &amp;only" POPUP="yes"/>
    <CASE NAME="Nowhere" CAPTION="Nowhere"/>
  </CASE>
</CASE></OPTIONS>)";

// Google Test makes a new fixture for each test, so the menu, window and options start fresh.
// RecordingTool::calls and the user settings do not belong to the fixture and must be reset by
// hand.
class MethodsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kRegistered);
        ASSERT_TRUE(options.Document().load_string(kOptions));
        std::string error;
        // The registry comes from the data folder's own methods.xml, not from a test text, so the
        // tests also depend on its entries, such as the caption of VerifyAll and the id
        // ShowErrors. It has to be loaded before the menu is built, which takes captions from it.
        ASSERT_TRUE(methods.Load(std::string(ZIVO_DATA_DIR) + "/methods.xml", error)) << error;
        QString why;
        ASSERT_TRUE(menu.Build(options, methods, *window.menuBar(), nullptr, QStringLiteral("MainWindowMenu"), why)) << why.toStdString();
        RecordingTool::calls.clear();
    }
    // Runs the item of a key and returns the host's calls followed by the tools' calls. The order
    // between the two groups is therefore not recorded. The host is new each time, but the caller
    // must clear the tool calls first.
    QStringList Dispatch(const QString& key) {
        const MethodItem* item = menu.Item(key);
        // ASSERT_NE cannot be used in a function that returns a value, so the check goes on after
        // a failure and the next if keeps a null item from being dereferenced.
        EXPECT_NE(item, nullptr) << key.toStdString();
        RecordingHost host;
        if (item)
            DispatchMethodItem(*item, methods, host);
        return host.calls + RecordingTool::calls;
    }

    // Members are destroyed in reverse order, so the menu goes before the window whose menu bar it
    // was built into, and before the registry.
    OptionsDocument options;
    MethodsRegistry methods;
    QMainWindow window;
    MethodsMenu menu;
};

TEST_F(MethodsMenuTest, MenuSeparatorsStandOnlyBetweenItems) {
    // Looked up by object name, which is the NAME of the menu's CASE and not its caption.
    QMenu* methodsMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuMethods"));
    ASSERT_NE(methodsMenu, nullptr);
    QStringList shown;
    for (QAction* action : methodsMenu->actions())
        shown.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(shown.join(QLatin1Char(' ')),
              QStringLiteral("VerifyAll - EditSource Profile Named Tool.Each Tool.Lower Tool.ByMethodId Tool.None"));
    EXPECT_TRUE(menu.Item(QStringLiteral("VerifyAll"))->popup);
    // The options give VerifyAll no CAPTION, so the text has to come from elsewhere.
    EXPECT_EQ(menu.Item(QStringLiteral("VerifyAll"))->caption, QStringLiteral("Verify"));  // the registry's caption
    // An item offered only in the browsers' pop-up exists without a menu; one offered nowhere does not.
    ASSERT_NE(menu.Item(QStringLiteral("PopupOnly")), nullptr);
    EXPECT_TRUE(menu.Item(QStringLiteral("PopupOnly"))->popup);
    EXPECT_EQ(menu.Item(QStringLiteral("Nowhere")), nullptr);
}

TEST_F(MethodsMenuTest, ToolbarButtonsFollowTheSeparatorRules) {
    CoolBar coolBar(window);
    QString error;
    // Unlike the menu, a toolbar keeps one leading separator: the two at the start of Inventory
    // become the first "-" of the expected keys.
    ASSERT_TRUE(menu.BuildToolbars(options, coolBar, QStringLiteral("MainWindowToolBar"), error)) << error.toStdString();
    // Leading and repeated separators collapse; an item without a picture
    // adds nothing and its pending separator moves on; a second VerifyAll
    // adds no button but its separator stands; the trailing one never.
    EXPECT_EQ(coolBar.Find(QStringLiteral("Inventory"))->Keys().join(QLatin1Char(' ')),
              QStringLiteral("- VerifyAll - EditSource -"));
    // A colon is added to a caption without one, while "Project:" keeps its single colon.
    EXPECT_EQ(coolBar.Find(QStringLiteral("Inventory"))->windowTitle(), QStringLiteral("Inventory:"));
    EXPECT_EQ(coolBar.Find(QStringLiteral("Project"))->windowTitle(), QStringLiteral("Project:"));

    // A document without the toolbar list makes the build return false, with the requested list ID
    // in the message.
    OptionsDocument empty;
    ASSERT_TRUE(empty.Document().load_string("<OPTIONS/>"));
    EXPECT_FALSE(menu.BuildToolbars(empty, coolBar, QStringLiteral("MainWindowToolBar"), error));
    EXPECT_EQ(error, QStringLiteral("MainWindowToolBar toolbar description not found in the Options.Global.xml file"));
}

TEST_F(MethodsMenuTest, DispatchRunsWhatTheTagNames) {
    struct Case {
        const char* key;
        QStringList calls;
    } cases[] = {
        // VerifyAll verifies the selection; another action runs by its id.
        {"VerifyAll", {QStringLiteral("verify FOLDER#1,VAZ#1,PLIINCLUDE#2")}},
        {"EditSource", {QStringLiteral("run EditSource")}},
        {"Named", {QStringLiteral("run EditSource")}},  // an action of the registry as the tag
        {"Profile", {QStringLiteral("text Profile")}},  // text that names no action
        // Once per selected object: a type switched off is skipped, a type
        // with its own tool uses it (method after "/", the rest ignored);
        // the first CASE of a type counts, not a later one.
        {"Tool.Each", {QStringLiteral("Other Tool.Each FOLDER#1"), QStringLiteral("Run Tool.Each VAZ#1")}},
        // The type "Object" in any letter case.
        {"Tool.Lower", {QStringLiteral("Run Tool.Lower FOLDER#1"), QStringLiteral("Run Tool.Lower VAZ#1"),
                        QStringLiteral("Run Tool.Lower PLIINCLUDE#2")}},
        {"Tool.ByMethodId", {QStringLiteral("Other Tool.ByMethodId FOLDER#1")}},  // the workspace scope
        {"Tool.None", {QStringLiteral("error Method 'None' is not defined")}},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so without this the row of Tool.Lower would also
        // hold the two calls of Tool.Each.
        RecordingTool::calls.clear();
        EXPECT_EQ(Dispatch(QString::fromLatin1(c.key)), c.calls) << c.key;
    }
}

// Action ids are names, letter case aside: a tag in any spelling runs the
// registry's action under its own id; a text no action has stays text.
TEST_F(MethodsMenuTest, ActionIdsIgnoreLetterCase) {
    // "EditSources" is one letter longer than an action id, which shows that whole ids are
    // compared and not their beginnings.
    struct Case {
        const char* tag;
        QString call;
    } cases[] = {
        {"verifyall", QStringLiteral("verify FOLDER#1,VAZ#1,PLIINCLUDE#2")},
        {"VERIFYALL", QStringLiteral("verify FOLDER#1,VAZ#1,PLIINCLUDE#2")},
        {"editsource", QStringLiteral("run EditSource")},
        {"EditSources", QStringLiteral("text EditSources")},
    };
    for (const Case& c : cases) {
        // Made by hand with nothing but its text set, so the result depends on the tag and not on
        // the menu.
        MethodItem item;
        item.text = QString::fromLatin1(c.tag);
        RecordingHost host;
        DispatchMethodItem(item, methods, host);
        EXPECT_EQ(host.calls, QStringList{c.call}) << c.tag;
    }
    ASSERT_NE(methods.Action("showERRORS"), nullptr);
    EXPECT_EQ(methods.Action("showERRORS")->id, "ShowErrors");
}

// The recent profiles: the new page first, then the stored ones whose files
// are there, four at most; a missing stored page drops out but its key
// above the listed ones is left alone.
TEST_F(MethodsMenuTest, RecentProfilesListPagesThatExist) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Creates an empty page and returns its path. The folders are made first because QFile::open
    // does not create them.
    const auto page = [&](const QString& project) {
        const QString path = folder.filePath(project + QStringLiteral("/WebGen/main.htm"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    const QString older = page(QStringLiteral("A")), oldest = page(QStringLiteral("B")), fresh = page(QStringLiteral("C"));
    // Only a path: no file is created there, so this is the page that must drop out.
    const QString gone = folder.filePath(QStringLiteral("D/WebGen/main.htm"));
    // The settings outlive the fixture, so entries left by an earlier run would otherwise mix with
    // the ones stored here.
    UserSettings::RemoveSection(QStringLiteral("LastCreated"));
    const QStringList stored = {older, gone, oldest, gone};
    for (int key = 1; key <= 4; ++key)
        UserSettings::SetValue(QStringLiteral("LastCreated"), QString::number(key), stored[key - 1]);
    // The candidates are fresh, older, gone, oldest, gone. Without the missing ones three remain,
    // and they are written back under keys 1 to 3.
    menu.UpdateRecentProfiles(fresh);
    EXPECT_TRUE(menu.Item(QStringLiteral("Profile\\Sep1"))->qaction->isVisible());
    const QStringList shown = {fresh, older, oldest};
    for (int slot = 1; slot <= 4; ++slot) {
        const MethodItem* item = menu.Item(QString::number(slot) + QStringLiteral("ProfilerLast"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->qaction->isVisible(), slot <= 3) << slot;
        if (slot > 3) continue;
        // The first absolutePath gives the WebGen folder and the second its parent, so
        // ".../A/WebGen/main.htm" yields ".../A".
        const QString project = QFileInfo(QFileInfo(shown[slot - 1]).absolutePath()).absolutePath();
        // A path of 39 characters is shown whole; one of 50 becomes "..." and its last 40
        // characters.
        const QString shortened = project.size() < 40 ? project : QStringLiteral("...") + project.right(40);
        EXPECT_EQ(item->caption, QStringLiteral("&%1. %2").arg(slot).arg(shortened));
        EXPECT_EQ(item->text, QLatin1Char('"') + shown[slot - 1] + QLatin1Char('"'));
        EXPECT_EQ(UserSettings::Value(QStringLiteral("LastCreated"), QString::number(slot)), shown[slot - 1]);
    }
    // Key 4 still holds what was stored before the update, since only three pages were listed.
    EXPECT_EQ(UserSettings::Value(QStringLiteral("LastCreated"), QStringLiteral("4")), gone);

    // Linux file names differ by letter case: pages of the projects "a" and
    // "A" are two pages, both listed.
    UserSettings::RemoveSection(QStringLiteral("LastCreated"));
    UserSettings::SetValue(QStringLiteral("LastCreated"), QStringLiteral("1"), older);
    const QString lower = page(QStringLiteral("a"));
    menu.UpdateRecentProfiles(lower);
    EXPECT_EQ(menu.Item(QStringLiteral("1ProfilerLast"))->text, QLatin1Char('"') + lower + QLatin1Char('"'));
    EXPECT_EQ(menu.Item(QStringLiteral("2ProfilerLast"))->text, QLatin1Char('"') + older + QLatin1Char('"'));

    UserSettings::RemoveSection(QStringLiteral("LastCreated"));
    // With no new page and nothing stored, the items stay in the menu and are hidden along with
    // their separator.
    menu.UpdateRecentProfiles({});
    EXPECT_FALSE(menu.Item(QStringLiteral("Profile\\Sep1"))->qaction->isVisible());
    EXPECT_FALSE(menu.Item(QStringLiteral("1ProfilerLast"))->qaction->isVisible());
}

// The second argument is the method used when the value names none. In the last case "Go" wins
// over "GetWS", and "X" is dropped.
TEST(MethodDispatch, ToolValuesSplitAtTheFirstTwoSlashes) {
    using Split = std::pair<QString, QString>;
    EXPECT_EQ(SplitToolValue(QStringLiteral("A.B"), QStringLiteral("Run")), Split(QStringLiteral("A.B"), QStringLiteral("Run")));
    EXPECT_EQ(SplitToolValue(QStringLiteral("A.B/Go"), QStringLiteral("Run")), Split(QStringLiteral("A.B"), QStringLiteral("Go")));
    EXPECT_EQ(SplitToolValue(QStringLiteral("A.B/Go/X"), QStringLiteral("GetWS")), Split(QStringLiteral("A.B"), QStringLiteral("Go")));
}

}  // namespace

#include "MethodsMenuTest.moc"
