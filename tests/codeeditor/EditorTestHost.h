#pragma once
// A tool window and main window for the editor's tests: a real toolbar
// ending in the main window's three buttons, the status panels and the File
// commands' states as plain values, a workspace on a real repository.
#include "components/ToolWindow.h"
#include "controls/codeeditor/EditorControl.h"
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

// Texts in test messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) { *out << texts.join(", ").toStdString(); }

class TestHost : public ToolWindowHost {
public:
    TestHost() {
        window.resize(900, 640);
        toolBar = window.addToolBar("tbTool");
        toolBar->setObjectName("tbTool");
        for (const char* key : {"BeginStatusBar", "Status", "EndOfButtons"}) {
            QAction* action = toolBar->addAction(key);
            action->setObjectName(key);
        }
        toolBar->hide();
        mdi = new QMdiArea(&window);
        window.setCentralWidget(mdi);
        window.show();
    }
    QWidget* MainWidget() override { return &window; }
    QToolBar* ToolBar() override { return toolBar; }
    void SetToolBandVisible(bool visible) override { toolBar->setVisible(visible); }
    void UpdateStatusBar(const QString& text, int panel) override {
        status[panel] = text;
        if (panel == 2) toolBar->actions().value(toolBar->actions().size() - 2)->setText(text);
    }
    bool FileCommandEnabled(ToolControl::FileCommand command) const override { return fileCommands.at(command); }
    void EnableFileCommand(ToolControl::FileCommand command, bool enabled) override {
        fileCommands[command] = enabled;
        ++fileCommandWrites[command];
    }
    bool ProgressWorking() const override { return false; }
    void SetFastInvalidation(bool) override {}
    void ShowUserOptions() override { ++userOptionsShown; }
    QList<ToolWindow*> ActiveProcessList() const override { return windows; }
    ToolWindow* OpenToolWindow(const QString&, const QString&, const QString&) override { return nullptr; }
    bool ExecuteAction(const QString&, const QStringList&, std::function<void(bool)>) override { return false; }

    QAction* Button(const QString& key) const {
        for (QAction* action : toolBar->actions())
            if (action->objectName() == key) return action;
        return nullptr;
    }
    // The editor's entries in front of the main window's three buttons.
    QStringList ControlButtons() const {
        QStringList keys;
        const QList<QAction*> actions = toolBar->actions();
        for (qsizetype i = 0; i + 3 < actions.size(); ++i) keys << actions[i]->objectName();
        return keys;
    }

    QMainWindow window;
    QToolBar* toolBar;
    QMdiArea* mdi;
    std::map<int, QString> status;
    std::map<ToolControl::FileCommand, bool> fileCommands{
        {ToolControl::kSave, false}, {ToolControl::kSaveAs, false}, {ToolControl::kPrint, false}};
    std::map<ToolControl::FileCommand, int> fileCommandWrites;
    int userOptionsShown = 0;
    QList<ToolWindow*> windows;
};

class TestWindow : public ToolWindow {
public:
    TestWindow(FrontEnd& frontEnd, TestHost& host, const QString& actionId, const QString& param,
               const QString& objectId)
        : frontEnd_(frontEnd), host_(host), objectId_(objectId) {
        if (!actionId.isEmpty()) action_ = ToolAction{actionId, param, EditorControl::kProgId};
        control_ = new EditorControl;
        sub_ = host.mdi->addSubWindow(new QWidget);
        sub_->resize(700, 500);
        host.windows << this;
    }

    // The control goes with its window.
    ~TestWindow() override {
        host_.windows.removeAll(this);
        if (!control_->parent()) delete control_;
        delete sub_;
    }
    int Start() {
        const int result = control_->InitControl(*this);
        if (result == 0) sub_->show();
        return result;
    }
    EditorControl& Control() { return *control_; }

    FrontEnd& refFrontEnd() override { return frontEnd_; }
    ToolWindowHost& Host() override { return host_; }
    const ToolAction* refAction() const override { return action_ ? &*action_ : nullptr; }
    QString refObjectID() const override { return objectId_; }
    void SetRefObjectID(const QString& objectId) override { objectId_ = objectId; }
    ToolControl* refToolControl() override { return control_; }
    QObject* ControlObject() override { return control_; }
    QString ProgID() const override { return EditorControl::kProgId; }
    QWidget* Widget() override { return sub_; }
    void SetContent(QWidget* content) override { sub_->setWidget(content); }
    QString Caption() const override { return sub_->windowTitle(); }
    void SetCaption(const QString& caption) override { sub_->setWindowTitle(caption); }
    ToolWindowState WindowState() const override { return ToolWindowState::Normal; }
    void SetWindowState(ToolWindowState) override {}
    void ZOrder() override { sub_->raise(); }
    void Activate() override { host_.mdi->setActiveSubWindow(sub_); }
    bool Unload() override { return control_->ExternalCommand(ToolControl::kQueryClose, 0, 0, {}) == 0; }

private:
    FrontEnd& frontEnd_;
    TestHost& host_;
    std::optional<ToolAction> action_;
    QString objectId_;
    EditorControl* control_ = nullptr;
    QMdiSubWindow* sub_ = nullptr;
};

// A workspace with sources registered as objects of their types.
class TestWorkspace {
public:
    TestWorkspace() : folder_(zv_test::MakeTempFolder("zveditor-ws")), frontEnd(ZIVO_DATA_DIR) {
        std::string error;
        if (!frontEnd.Start(error) || !frontEnd.CreateWorkspace(folder_.string(), "ws", error))
            throw std::runtime_error(error);
    }
    ~TestWorkspace() {
        frontEnd.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }
    // An object whose source attribute is `relative`, with `text` written there
    // (no file when text is null).
    QString AddSource(const std::string& type, const std::string& name, const std::string& relative,
                      const char* text) {
        const std::string id = frontEnd.Repository()->NewObject(type, name).id;
        frontEnd.Repository()->Post(ObjectEdit(id).Set("Source", relative));
        if (text) WriteFile(relative, text);
        return QString::fromStdString(id);
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path Path(const std::string& relative) const {
        return std::filesystem::path(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder)) / relative;
    }

private:
    std::filesystem::path folder_;

public:
    FrontEnd frontEnd;
};
