#pragma once
// A main window and a tool window for the views' suites: a real workspace
// behind them, the Tool band with the main window's last three buttons,
// and records of what a view asks of its window.
#include "components/ToolWindow.h"
#include "dialogs/DialogService.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <map>

namespace views_test {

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
    bool FileCommandEnabled(ToolControl::FileCommand command) const override { return fileCommands.count(command) && fileCommands.at(command); }
    void EnableFileCommand(ToolControl::FileCommand command, bool enabled) override { fileCommands[command] = enabled; }
    bool ProgressWorking() const override { return false; }
    void SetFastInvalidation(bool) override {}
    QList<ToolWindow*> ActiveProcessList() const override { return {}; }
    ToolWindow* OpenToolWindow(const QString& progId, const QString& actionId, const QString&) override {
        opened << progId + u'|' + actionId;
        return nullptr;
    }
    bool ExecuteAction(const QString&, const QStringList&, std::function<void(bool)>) override { return false; }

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
    std::map<int, bool> fileCommands;
    QStringList opened;
};

// A tool window holding `control` (a QObject that is a ToolControl).
class TestWindow : public ToolWindow {
public:
    TestWindow(FrontEnd& frontEnd, TestHost& host, QObject* control, QString objectId, QString actionId = {})
        : frontEnd_(frontEnd), host_(host), object_(control), objectId_(std::move(objectId)) {
        action_.id = std::move(actionId);
        sub_ = host.mdi->addSubWindow(new QWidget);
    }
    ~TestWindow() override { delete sub_; }
    int Init() { return dynamic_cast<ToolControl*>(object_)->InitControl(*this); }

    FrontEnd& refFrontEnd() override { return frontEnd_; }
    ToolWindowHost& Host() override { return host_; }
    const ToolAction* refAction() const override { return action_.id.isEmpty() ? nullptr : &action_; }
    QString refObjectID() const override { return objectId_; }
    void SetRefObjectID(const QString& objectId) override { objectId_ = objectId; }
    ToolControl* refToolControl() override { return dynamic_cast<ToolControl*>(object_); }
    QObject* ControlObject() override { return object_; }
    QString ProgID() const override { return {}; }
    QWidget* Widget() override { return sub_; }
    void SetContent(QWidget* content) override { sub_->setWidget(content); }
    QString Caption() const override { return sub_->windowTitle(); }
    void SetCaption(const QString& caption) override { sub_->setWindowTitle(caption); }
    ToolWindowState WindowState() const override { return ToolWindowState::Normal; }
    void SetWindowState(ToolWindowState) override {}
    void ZOrder() override {}
    void Activate() override {}
    bool Unload() override { return ++unloads, true; }

    int unloads = 0;

private:
    FrontEnd& frontEnd_;
    TestHost& host_;
    QObject* object_;
    QString objectId_;
    ToolAction action_;
    QMdiSubWindow* sub_ = nullptr;
};

// A fresh workspace "ws" in a temporary folder.
class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest() : folder_(zv_test::MakeTempFolder("zvviews-ws")), frontEnd_(ZIVO_DATA_DIR) {}
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(frontEnd_.Start(error) && frontEnd_.CreateWorkspace(folder_.string(), "ws", error)) << error;
        ASSERT_TRUE(methods_.Load(std::string(ZIVO_DATA_DIR) + "/methods.xml", error)) << error;
        frontEnd_.SetMethods(&methods_);
    }
    void TearDown() override {
        DialogService::SetHook({});
        frontEnd_.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path Workspace() const { return frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder); }
    // Writes a file below the workspace folder (folders made on the way).
    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = Workspace() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A TARGET object whose list is `list` (relative to the workspace).
    std::string Target(const std::string& name, const std::string& list) {
        const std::string id = frontEnd_.Repository()->NewObject("TARGET", name).id;
        frontEnd_.Repository()->Post(ObjectEdit(id).Set("Components", list));
        frontEnd_.Repository()->AddDerivedFile(id, {':', list});
        return id;
    }

    std::filesystem::path folder_;
    MethodsRegistry methods_;
    FrontEnd frontEnd_;
    TestHost host_;
};

}  // namespace views_test
