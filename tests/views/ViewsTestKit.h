#pragma once
// A main window and a tool window for the views' suites: a real workspace
// behind them, the Tool band with the main window's last three buttons,
// and records of what a view asks of its window.
#include "components/ToolWindow.h"
#include "dialogs/DialogService.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "support/ToolHostKit.h"
#include "workspace/FrontEnd.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace views_test {

class TestHost : public zv_test::BandHost {
public:
    bool FileCommandEnabled(ToolControl::FileCommand command) const override { return fileCommands.count(command) && fileCommands.at(command); }
    void EnableFileCommand(ToolControl::FileCommand command, bool enabled) override { fileCommands[command] = enabled; }
    ToolWindow* OpenToolWindow(const QString& progId, const QString& actionId, const QString&) override {
        opened << progId + u'|' + actionId;
        return nullptr;
    }

    std::map<int, bool> fileCommands;
    QStringList opened;
};

// A tool window holding `control` (a QObject that is a ToolControl).
class TestWindow : public zv_test::SubToolWindow<TestHost> {
public:
    TestWindow(FrontEnd& frontEnd, TestHost& host, QObject* control, QString objectId, QString actionId = {})
        : SubToolWindow(frontEnd, host, std::move(objectId)), object_(control) {
        action_.id = std::move(actionId);
    }
    int Init() { return dynamic_cast<ToolControl*>(object_)->InitControl(*this); }

    const ToolAction* refAction() const override { return action_.id.isEmpty() ? nullptr : &action_; }
    ToolControl* refToolControl() override { return dynamic_cast<ToolControl*>(object_); }
    QObject* ControlObject() override { return object_; }
    QString ProgID() const override { return {}; }
    bool Unload() override { return ++unloads, true; }

    int unloads = 0;

private:
    QObject* object_;
    ToolAction action_;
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
