// The query viewer control in a test tool window over a real workspace: the
// commands it refuses while its report is up, the Tool band it shares, the
// queries it accepts, the rows of deleted objects and its shortcuts.
#include "controls/queryviewer/ObjectList.h"
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "support/ToolHostKit.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// A host that allows every file command, so a refusal seen in a test comes from the viewer itself.
class TestHost : public zv_test::BandHost {
public:
    bool FileCommandEnabled(ToolControl::FileCommand) const override { return true; }
    QStringList WorkspaceSelection() const override { return selection; }

    // Public so that the fixture can fill it with the ids of the objects it creates.
    QStringList selection;
};

// The smallest tool window that can carry the viewer: it creates the control, initializes it with
// itself and hands it out as the tool control.
class Window : public zv_test::SubToolWindow<TestHost> {
public:
    // An EXPECT is used because the ASSERT macros return from the function, which a constructor
    // does not allow.
    Window(FrontEnd& frontEnd, TestHost& host) : SubToolWindow(frontEnd, host) {
        control_ = new ObjectList;
        EXPECT_EQ(control_->InitControl(*this), 0);
    }
    ObjectList& Control() { return *control_; }

    const ToolAction* refAction() const override { return nullptr; }
    ToolControl* refToolControl() override { return control_; }
    QObject* ControlObject() override { return control_; }
    QString ProgID() const override { return ObjectList::kProgId; }
    bool Unload() override { return true; }

private:
    ObjectList* control_ = nullptr;
};

// The escaped ampersand lets the tests follow the name through the caption, the report's title and
// its file name. Name is the first column, which Names() relies on.
constexpr char kNames[] = "<query name='Names &amp; types'><object><fetchattr name='Name' as='Name'/>"
                          "<fetchtype as='Type'/></object></query>";

// Gives each test a new workspace with three objects, whose ids are in the host's selection.
class ObjectListTest : public ::testing::Test {
protected:
    ObjectListTest() : folder_(zv_test::MakeTempFolder("zvqueryviewer-ws")), frontEnd_(ZIVO_DATA_DIR) {}
    void SetUp() override {
        std::string error;
        // CreateWorkspace is tried only after Start has succeeded, so the error text belongs to
        // the step that failed.
        ASSERT_TRUE(frontEnd_.Start(error) && frontEnd_.CreateWorkspace(folder_.string(), "ws", error)) << error;
        // The ids are assigned by the repository. Tests therefore name an object by its place in
        // the selection: 0 is PAYROLL, 1 BILLING, 2 ROUTES.
        for (const char* name : {"PAYROLL.pli", "BILLING.pli", "ROUTES.pli"})
            host_.selection << QString::fromStdString(frontEnd_.Repository()->NewObject("VAZ", name).id);
    }
    // The hook goes first, as it may refer to locals of a finished test; the workspace is closed
    // before its folder is deleted from under it.
    void TearDown() override {
        DialogService::SetHook({});
        frontEnd_.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }
    // Reads the result itself and not the grid, so that the two can be checked against each other.
    QStringList Names(ObjectList& viewer) const {
        QStringList names;
        for (std::size_t row = 0; row < viewer.Result().RowCount(); ++row) names << viewer.Result().Cell(row, 0);
        return names;
    }

    std::filesystem::path folder_;
    FrontEnd frontEnd_;
    TestHost host_;
};

}  // namespace

// Tries a wrong root element, text that is no XML and a cut-off element. None of them may leave
// anything in RXP; the accepted query then shows its name unescaped in the caption.
TEST_F(ObjectListTest, OnlyAQueryElementIsTaken) {
    Window window(frontEnd_, host_);
    for (const char* text : {"<object/>", "not xml", "<query name='x'"}) EXPECT_FALSE(window.Control().SetRXP(text));
    EXPECT_TRUE(window.Control().RXP().isEmpty());
    ASSERT_TRUE(window.Control().SetRXP(kNames));
    EXPECT_EQ(window.Caption(), "Names & types");
}

TEST_F(ObjectListTest, EveryCommandIsRefusedWhileTheReportIsUp) {
    Window window(frontEnd_, host_);
    ASSERT_TRUE(window.Control().SetRXP(kNames));
    window.Control().RefreshQuery();
    ASSERT_EQ(Names(window.Control()), QStringList({"PAYROLL.pli", "BILLING.pli", "ROUTES.pli"}));
    std::vector<int> answersMeanwhile;
    // The hook is called while the report's dialog is up, which makes it the place to send
    // commands in the middle of another one. It stores the answers and closes the dialog by
    // returning.
    DialogService::SetHook([&](const DialogRequest& request) {
        EXPECT_EQ(request.title, "Names & types Query Report");
        for (int command : {ToolControl::kActivate, ToolControl::kFileCommand, ToolControl::kQueryClose})
            answersMeanwhile.push_back(window.Control().ExternalCommand(command, -1, 1, {}));
        return DialogAnswer{"Close", {}, 0};
    });
    // The print command returns 0 only after the hook has run, so the three refusals are complete
    // when they are compared.
    EXPECT_EQ(window.Control().ExternalCommand(ToolControl::kFileCommand, -1, ToolControl::kPrint, {}), 0);
    EXPECT_EQ(answersMeanwhile, std::vector<int>({-1, -1, -1}));
    // The refusal must end with the dialog, or the viewer would stay blocked; the two commands
    // further down are answered with 0 again.
    EXPECT_FALSE(window.Control().ReportShowing());
    EXPECT_TRUE(QFileInfo(window.Control().LastReportFile()).isFile());
    EXPECT_TRUE(window.Control().LastReportFile().endsWith("/Output/Names & types Query Report.html"));
    // (3, 0, 1) and (3, -1, 4) write no report.
    DialogService::SetHook([](const DialogRequest&) {
        ADD_FAILURE() << "no report expected";
        return DialogAnswer{"Close", {}, 0};
    });
    EXPECT_EQ(window.Control().ExternalCommand(ToolControl::kFileCommand, 0, ToolControl::kSave, {}), 0);
    EXPECT_EQ(window.Control().ExternalCommand(ToolControl::kFileCommand, -1, 4, {}), 0);
}

// Two viewers share one band, and the order of activation and deactivation between them is not the
// tidy one.
TEST_F(ObjectListTest, TheToolBandHoldsOneViewersButtonsAndOnlyItsOwnerTakesThemOut) {
    Window first(frontEnd_, host_), second(frontEnd_, host_);
    const QStringList seven = {"Query.Refresh", "Query.Report", "Query.Copy", "Query.Delete",
                               "Query.Down",    "Query.Up",     "Query.Properties"};
    first.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    // A second activation of the same viewer must not add its buttons again.
    first.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_EQ(host_.Buttons(), seven);
    // The second is activated before the first hears of its deactivation.
    second.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    // Set by hand to see whether the late deactivation of the first viewer wipes a status text
    // that is no longer its own.
    host_.status[2] = "second's status";
    first.Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_EQ(host_.Buttons(), seven);
    EXPECT_EQ(host_.status[2], "second's status");
    // The owner's deactivation takes out the buttons and clears the status.
    second.Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_TRUE(host_.Buttons().isEmpty());
    EXPECT_EQ(host_.status[2], "");
}

TEST_F(ObjectListTest, RowsOfADeletedObjectLeaveTheResult) {
    Window window(frontEnd_, host_);
    ASSERT_TRUE(window.Control().SetRXP(kNames));
    // The ids passed limit the query to PAYROLL and BILLING, which leaves ROUTES as an object
    // outside the result.
    window.Control().RefreshQuery(host_.selection.mid(0, 2));
    ASSERT_EQ(Names(window.Control()), QStringList({"PAYROLL.pli", "BILLING.pli"}));
    frontEnd_.Repository()->DeleteObjects({host_.selection[2].toStdString()});  // not in the result
    EXPECT_EQ(window.Control().Grid().model()->rowCount(), 2);
    // No refresh follows: the viewer must react to the deletion by itself, in the result and in
    // the grid's model alike.
    frontEnd_.Repository()->DeleteObjects({host_.selection[0].toStdString()});
    EXPECT_EQ(Names(window.Control()), QStringList({"BILLING.pli"}));
    EXPECT_EQ(window.Control().Grid().model()->rowCount(), 1);
    EXPECT_EQ(window.Control().Grid().model()->index(0, 0).data().toString(), "BILLING.pli");
}

// With the focus in the grid the viewer's own shortcuts win over a main
// window's: Ctrl+R is the List menu's Report, not the window's Search.
TEST(ObjectListKeys, TheViewersOwnShortcutsWinInItsGrid) {
    // The action is declared after the window and so is destroyed before it, while the viewer on
    // the heap is deleted by the window as its parent.
    QWidget top;
    QAction search(&top);
    search.setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    top.addAction(&search);
    auto* viewer = new ObjectList(&top);
    top.show();
    top.activateWindow();
    // Qt matches shortcuts against the active window, so keys sent earlier could be lost and the
    // counts below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    viewer->Grid().setFocus();
    auto* report = viewer->ListMenu()->findChild<QAction*>(QStringLiteral("mnuListReport"));
    ASSERT_NE(report, nullptr);
    // Both spies watch the same key press: exactly one side may fire. With neither firing, Qt
    // would have found the shortcut ambiguous.
    QSignalSpy reported(report, &QAction::triggered), searched(&search, &QAction::triggered);
    QTest::keyClick(&viewer->Grid(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reported.count(), 1);
    EXPECT_EQ(searched.count(), 0);
    // A key the viewer has no item for is still the window's.
    search.setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
    QTest::keyClick(&viewer->Grid(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(searched.count(), 1);
}
