// The recent workspaces: the stored list (most recent first, each once,
// without gaps, files that are gone dropped) and the File menu's items over
// the real window (a path with "&" shown as written and opened as stored, a
// workspace deleted meanwhile reported and dropped).
#include "DialogAnswerer.h"
#include "frontend/desk/startup/Desk.h"
#include "frontend/desk/startup/RecentWorkspaces.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads a fixed ten keys, more than the longest list stored here, and drops empty values at the
// end only. A gap inside stays as an empty string, so a list written with one would not compare
// equal.
QStringList StoredKeys() {
    QStringList values;
    for (int key = 1; key <= 10; ++key) values << UserSettings::Value("LastOpened", QString::number(key));
    while (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    return values;
}

// The list lies in the user settings, outside the temporary folder, so the section is removed
// before and after each test; otherwise one test's paths would reach the next.
class RecentWorkspacesTest : public ::testing::Test {
protected:
    void SetUp() override { UserSettings::RemoveSection("LastOpened"); }
    void TearDown() override { UserSettings::RemoveSection("LastOpened"); }
    // Makes an empty file. Its existence is all that counts here, since stored paths without a
    // file are dropped.
    QString Touch(const QString& name) {
        const QString path = root.filePath(name + ".zvp");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // Writes from key "1" on and leaves higher keys as they are, so a shorter list needs the
    // section removed first.
    void Store(const QStringList& values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            UserSettings::SetValue("LastOpened", QString::number(i + 1), values[i]);
    }
    QTemporaryDir root;
};

TEST_F(RecentWorkspacesTest, UpdatingPutsTheWorkspaceFirstAndWritesTheExistingOnesBackWithoutGaps) {
    // Gone.zvp is named but never made.
    const QString a = Touch("A"), b = Touch("B"), x = Touch("X"), gone = root.filePath("Gone.zvp");
    QStringList seven;
    for (int i = 1; i <= 7; ++i) seven << Touch(QString("W%1").arg(i));
    const struct {
        const char* what;
        QStringList stored;
        QString opened;
        QStringList expected;
    } cases[] = {
        {"moved to the front", {b, a, x}, a, {a, b, x}},
        {"a file that is gone is dropped", {a, gone, b}, {}, {a, b}},
        {"the stored list has no limit", seven, {}, seven},
        {"a path stored twice counts once", {a, b, a}, x, {x, a, b}},
        {"nothing stored, nothing opened", {}, {}, {}},
        // Paths differing in case are different workspaces on Linux.
        {"case matters", {a}, root.filePath("a.zvp"), {root.filePath("a.zvp"), a}},
    };
    // Only stored paths must have a file: in the last row a.zvp has none, yet it is put first
    // because it is the one being opened.
    for (const auto& c : cases) {
        UserSettings::RemoveSection("LastOpened");
        Store(c.stored);
        EXPECT_EQ(UpdateRecentWorkspaces(c.opened), c.expected) << c.what;
        // The list returned and the list written must agree, so both are compared.
        EXPECT_EQ(StoredKeys(), c.expected) << c.what;
    }
}

TEST_F(RecentWorkspacesTest, ReadingStopsAtTheFirstEmptyKeyAndRemovingTakesOnlyThatWorkspaceOut) {
    const QString a = Touch("A"), b = Touch("B"), c = Touch("C");
    Store({a, b});
    UserSettings::SetValue("LastOpened", "4", c);  // key "3" missing
    EXPECT_EQ(ReadRecentWorkspaces(), (QStringList{a, b}));
    // With an empty path nothing is put in front; the list is just read and written back.
    UpdateRecentWorkspaces({});
    EXPECT_EQ(StoredKeys(), (QStringList{a, b}));  // written without the gap; "C" is lost
    RemoveRecentWorkspace(a);
    EXPECT_EQ(StoredKeys(), QStringList{b});
}

class RecentWorkspacesMenuTest : public RecentWorkspacesTest {
protected:
    void SetUp() override {
        // Runs first, so the desk starts with no recent workspaces stored.
        RecentWorkspacesTest::SetUp();
        QString error;
        ASSERT_TRUE(desk.Start(error)) << error.toStdString();
        desk.UserOptions().Select("//BOOL[@ID='AutoRegCall']").attribute("VALUE").set_value("false");
        desk.Window().show();
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    QAction& Item(int number) { return *desk.Window().Command(QString("mnuWks%1").arg(number)); }
    // The text comes with its ampersands: a single one marks the next character as the access key,
    // a double one shows as one.
    std::string Caption(int number) { return Item(number).text().toStdString(); }
    std::string OpenFile() { return desk.Front().GetZivoName(FrontEnd::kWorkspaceFile); }

    Desk desk{ZIVO_DATA_DIR, "/nonexistent/zvanalyze"};
    DialogAnswerer answerer;
};

TEST_F(RecentWorkspacesMenuTest, APathWithAnAmpersandIsShownAsWrittenAndOpenedAsStored) {
    ASSERT_TRUE(QDir(root.path()).mkpath("R&D"));
    const QString rd = root.filePath("R&D/Bank.zvp"), other = root.filePath("Other.zvp");
    ASSERT_TRUE(desk.NewWorkspace(rd));
    ASSERT_TRUE(desk.NewWorkspace(other));
    // The workspace opened last comes first, so Other stands above Bank.
    EXPECT_EQ(Caption(1), ("&1 " + other).toStdString());
    EXPECT_EQ(Caption(2), ("&2 " + root.filePath("R&&D/Bank.zvp")).toStdString());
    EXPECT_FALSE(Item(3).isVisible());
    // Saves a picture of the open menu, only when the variable names a folder; the checks do not
    // depend on it.
    if (const QByteArray folder = qgetenv("ZV_EXPLORER_SHOTS"); !folder.isEmpty()) {
        QMenu* file = desk.Window().menuBar()->findChild<QMenu*>("mnuFile");
        file->popup(desk.Window().mapToGlobal(QPoint(0, 0)));
        file->grab().save(QString::fromLocal8Bit(folder) + "/file-menu.png", "PNG");
        file->hide();
    }
    // Opens by the stored path, not by the caption with its doubled ampersand, and moves the
    // workspace to the front.
    Item(2).trigger();
    EXPECT_EQ(OpenFile(), rd.toStdString());
    EXPECT_EQ(Caption(1), ("&1 " + root.filePath("R&&D/Bank.zvp")).toStdString());
}

TEST_F(RecentWorkspacesMenuTest, AWorkspaceDeletedMeanwhileIsReportedAndDroppedFromTheMenu) {
    const QString a = root.filePath("A.zvp"), b = root.filePath("B.zvp"), c = root.filePath("C.zvp");
    // Made in the order C, B, A, so the menu lists A, B, C and A is the one open.
    for (const QString& path : {c, b, a}) ASSERT_TRUE(desk.NewWorkspace(path));
    ASSERT_TRUE(QFile::remove(b));
    answerer.Expect({"Open workspace", "The workspace " + b + " was deleted while", {"OK"}}, "OK");
    Item(2).trigger();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(OpenFile(), a.toStdString());  // still open
    // C has moved up from the third place to the second, and the third item is hidden.
    EXPECT_EQ(Caption(2), ("&2 " + c).toStdString());
    EXPECT_FALSE(Item(3).isVisible());
    // Deleting the open workspace takes it out of the list.
    ASSERT_TRUE(desk.DeleteWorkspace());
    // A was deleted just now and B was dropped before, so only C is left in the stored list.
    EXPECT_EQ(ReadRecentWorkspaces(), QStringList{c});
}

}  // namespace
