// The query viewer control in a test tool window over a real workspace: the
// commands it refuses while its report is up, the Tool band it shares, the
// queries it accepts and the rows of deleted objects.
#include "controls/queryviewer/ObjectList.h"
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

class TestHost : public ToolWindowHost {
public:
    TestHost() {
        toolBar = window.addToolBar("tbTool");
        for (const char* key : {"BeginStatusBar", "Status", "EndOfButtons"}) toolBar->addAction(key)->setObjectName(key);
        mdi = new QMdiArea(&window);
        window.setCentralWidget(mdi);
    }
    QWidget* MainWidget() override { return &window; }
    QToolBar* ToolBar() override { return toolBar; }
    void SetToolBandVisible(bool visible) override { toolBar->setVisible(visible); }
    void UpdateStatusBar(const QString& text, int panel) override { status[panel] = text; }
    bool FileCommandEnabled(ToolControl::FileCommand) const override { return true; }
    void EnableFileCommand(ToolControl::FileCommand, bool) override {}
    bool ProgressWorking() const override { return false; }
    void SetFastInvalidation(bool) override {}
    QList<ToolWindow*> ActiveProcessList() const override { return {}; }
    ToolWindow* OpenToolWindow(const QString&, const QString&, const QString&) override { return nullptr; }
    bool ExecuteAction(const QString&, const QStringList&, std::function<void(bool)>) override { return false; }
    QStringList WorkspaceSelection() const override { return selection; }

    // The control buttons in front of the main window's three.
    QStringList Buttons() const {
        QStringList keys;
        const QList<QAction*> actions = toolBar->actions();
        for (qsizetype i = 0; i + 3 < actions.size(); ++i) keys << actions[i]->objectName();
        return keys;
    }

    QMainWindow window;
    QToolBar* toolBar;
    QMdiArea* mdi;
    std::map<int, QString> status;
    QStringList selection;
};

class Window : public ToolWindow {
public:
    Window(FrontEnd& frontEnd, TestHost& host) : frontEnd_(frontEnd), host_(host) {
        sub_ = host.mdi->addSubWindow(new QWidget);
        control_ = new ObjectList;
        EXPECT_EQ(control_->InitControl(*this), 0);
    }
    ~Window() override { delete sub_; }
    ObjectList& Control() { return *control_; }

    FrontEnd& refFrontEnd() override { return frontEnd_; }
    ToolWindowHost& Host() override { return host_; }
    const ToolAction* refAction() const override { return nullptr; }
    QString refObjectID() const override { return objectId_; }
    void SetRefObjectID(const QString& objectId) override { objectId_ = objectId; }
    ToolControl* refToolControl() override { return control_; }
    QObject* ControlObject() override { return control_; }
    QString ProgID() const override { return ObjectList::kProgId; }
    QWidget* Widget() override { return sub_; }
    void SetContent(QWidget* content) override { sub_->setWidget(content); }
    QString Caption() const override { return sub_->windowTitle(); }
    void SetCaption(const QString& caption) override { sub_->setWindowTitle(caption); }
    ToolWindowState WindowState() const override { return ToolWindowState::Normal; }
    void SetWindowState(ToolWindowState) override {}
    void ZOrder() override {}
    void Activate() override {}
    bool Unload() override { return true; }

private:
    FrontEnd& frontEnd_;
    TestHost& host_;
    QString objectId_;
    ObjectList* control_ = nullptr;
    QMdiSubWindow* sub_ = nullptr;
};

constexpr char kNames[] = "<query name='Names &amp; types'><object><fetchattr name='Name' as='Name'/>"
                          "<fetchtype as='Type'/></object></query>";

class ObjectListTest : public ::testing::Test {
protected:
    ObjectListTest() : folder_(zv_test::MakeTempFolder("zvqueryviewer-ws")), frontEnd_(ZIVO_DATA_DIR) {}
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(frontEnd_.Start(error) && frontEnd_.CreateWorkspace(folder_.string(), "ws", error)) << error;
        for (const char* name : {"PAYROLL.pli", "BILLING.pli", "ROUTES.pli"})
            host_.selection << QString::fromStdString(frontEnd_.Repository()->NewObject("VAZ", name).id);
    }
    void TearDown() override {
        DialogService::SetHook({});
        frontEnd_.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }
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
    DialogService::SetHook([&](const DialogRequest& request) {
        EXPECT_EQ(request.title, "Names & types Query Report");
        for (int command : {ToolControl::kActivate, ToolControl::kFileCommand, ToolControl::kQueryClose})
            answersMeanwhile.push_back(window.Control().ExternalCommand(command, -1, 1, {}));
        return DialogAnswer{"Close", {}, 0};
    });
    EXPECT_EQ(window.Control().ExternalCommand(ToolControl::kFileCommand, -1, ToolControl::kPrint, {}), 0);
    EXPECT_EQ(answersMeanwhile, std::vector<int>({-1, -1, -1}));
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

TEST_F(ObjectListTest, TheToolBandHoldsOneViewersButtonsAndOnlyItsOwnerTakesThemOut) {
    Window first(frontEnd_, host_), second(frontEnd_, host_);
    const QStringList seven = {"Query.Refresh", "Query.Report", "Query.Copy", "Query.Delete",
                               "Query.Down",    "Query.Up",     "Query.Properties"};
    first.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    first.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    EXPECT_EQ(host_.Buttons(), seven);
    // The second is activated before the first hears of its deactivation.
    second.Control().ExternalCommand(ToolControl::kActivate, 0, 0, {});
    host_.status[2] = "second's status";
    first.Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_EQ(host_.Buttons(), seven);
    EXPECT_EQ(host_.status[2], "second's status");
    second.Control().ExternalCommand(ToolControl::kDeactivate, 0, 0, {});
    EXPECT_TRUE(host_.Buttons().isEmpty());
    EXPECT_EQ(host_.status[2], "");
}

TEST_F(ObjectListTest, RowsOfADeletedObjectLeaveTheResult) {
    Window window(frontEnd_, host_);
    ASSERT_TRUE(window.Control().SetRXP(kNames));
    window.Control().RefreshQuery(host_.selection.mid(0, 2));
    ASSERT_EQ(Names(window.Control()), QStringList({"PAYROLL.pli", "BILLING.pli"}));
    frontEnd_.Repository()->DeleteObjects({host_.selection[2].toStdString()});  // not in the result
    EXPECT_EQ(window.Control().Grid().model()->rowCount(), 2);
    frontEnd_.Repository()->DeleteObjects({host_.selection[0].toStdString()});
    EXPECT_EQ(Names(window.Control()), QStringList({"BILLING.pli"}));
    EXPECT_EQ(window.Control().Grid().model()->rowCount(), 1);
    EXPECT_EQ(window.Control().Grid().model()->index(0, 0).data().toString(), "BILLING.pli");
}
