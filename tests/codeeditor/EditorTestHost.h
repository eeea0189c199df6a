/*
 * Lets the editor control run in a window without the real application around it. A test creates a
 * TestWorkspace for files and repository objects, a TestHost for the main window's side, and a
 * TestWindow that joins both to a new EditorControl. Start then initialises the control and shows
 * the window if that succeeded. What the control reports to the host lands in public maps and
 * counters, which the tests read back. A window enters itself in the host's list and leaves it on
 * destruction, so the host and the workspace must outlive their windows.
 */
#pragma once
// A tool window and main window for the editor's tests: a real toolbar
// ending in the main window's three buttons, the status panels and the File
// commands' states as plain values, a workspace on a real repository.
#include "components/ToolWindow.h"
#include "controls/codeeditor/EditorControl.h"
#include "repository/ObjectModel.h"
#include "support/QtTestHome.h"
#include "support/ToolHostKit.h"
#include "workspace/FrontEnd.h"

#include <filesystem>
#include <fstream>
#include <map>

// Texts in test messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// Google Test finds PrintTo by argument-dependent lookup, so these overloads stand in the global
// namespace beside Qt's types.
inline void PrintTo(const QStringList& texts, std::ostream* out) { *out << texts.join(", ").toStdString(); }

class TestHost : public zv_test::BandHost {
public:
    TestHost() {
        window.resize(900, 640);
        toolBar->setObjectName("tbTool");
        toolBar->hide();
        window.show();
    }
    void UpdateStatusBar(const QString& text, int panel) override {
        status[panel] = text;
        // Panel 2 is mirrored on the last button but one: with 8 actions that is index 6. The tool
        // bar needs at least two actions, because value() gives null outside the list.
        if (panel == 2) toolBar->actions().value(toolBar->actions().size() - 2)->setText(text);
    }
    // Throws for a command without an entry. The three commands the map starts with are always
    // there.
    bool FileCommandEnabled(ToolControl::FileCommand command) const override { return fileCommands.at(command); }
    void EnableFileCommand(ToolControl::FileCommand command, bool enabled) override {
        fileCommands[command] = enabled;
        // Counts writes that change nothing too, so a test can tell a repeated update from a
        // single one.
        ++fileCommandWrites[command];
    }
    void ShowUserOptions() override { ++userOptionsShown; }
    QList<ToolWindow*> ActiveProcessList() const override { return windows; }

    // Looks a button up by its object name, not its text, and gives null when there is none.
    QAction* Button(const QString& key) const {
        for (QAction* action : toolBar->actions())
            if (action->objectName() == key) return action;
        return nullptr;
    }

    std::map<ToolControl::FileCommand, bool> fileCommands{
        {ToolControl::kSave, false}, {ToolControl::kSaveAs, false}, {ToolControl::kPrint, false}};
    std::map<ToolControl::FileCommand, int> fileCommandWrites;
    int userOptionsShown = 0;
    QList<ToolWindow*> windows;
};

class TestWindow : public zv_test::SubToolWindow<TestHost> {
public:
    // The control is only created here; Start initialises it, so a test can still prepare things
    // in between. An empty actionId leaves the window without an action, and refAction then gives
    // null.
    TestWindow(FrontEnd& frontEnd, TestHost& host, const QString& actionId, const QString& param,
               const QString& objectId)
        : SubToolWindow(frontEnd, host, objectId) {
        if (!actionId.isEmpty()) action_ = ToolAction{actionId, param, EditorControl::kProgId};
        control_ = new EditorControl;
        sub_->resize(700, 500);
        host.windows << this;
    }

    // The control goes with its window.
    ~TestWindow() override {
        host_.windows.removeAll(this);
        // A control with a parent is deleted by that parent; deleting it here as well would free
        // it twice.
        if (!control_->parent()) delete control_;
    }
    // Returns the control's own result, where 0 means success. On failure the window stays hidden.
    int Start() {
        const int result = control_->InitControl(*this);
        if (result == 0) sub_->show();
        return result;
    }
    EditorControl& Control() { return *control_; }

    const ToolAction* refAction() const override { return action_ ? &*action_ : nullptr; }
    ToolControl* refToolControl() override { return control_; }
    QObject* ControlObject() override { return control_; }
    QString ProgID() const override { return EditorControl::kProgId; }
    void ZOrder() override { sub_->raise(); }
    void Activate() override { host_.mdi->setActiveSubWindow(sub_); }
    // Asks the control whether it may close, with 0 meaning yes. The window itself is not closed
    // here.
    bool Unload() override { return control_->ExternalCommand(ToolControl::kQueryClose, 0, 0, {}) == 0; }

private:
    std::optional<ToolAction> action_;
    EditorControl* control_ = nullptr;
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
        // The workspace is closed before its folder is deleted, so the front end is not left
        // working on removed files.
        frontEnd.CloseWorkspace();
        std::filesystem::remove_all(folder_);
    }
    // An object whose source attribute is `relative`, with `text` written there
    // (no file when text is null).
    QString AddSource(const std::string& type, const std::string& name, const std::string& relative,
                      const char* text) {
        const std::string id = frontEnd.Repository()->NewObject(type, name).id;
        // The repository stores the path relative to the workspace folder; the caller gets the new
        // object's id, not its name.
        frontEnd.Repository()->Post(ObjectEdit(id).Set("Source", relative));
        if (text) WriteFile(relative, text);
        return QString::fromStdString(id);
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps line ends exactly as given, and an existing file is replaced.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& relative) const {
        // A missing file reads as an empty string, so a test that cares about the difference must
        // check existence itself.
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path Path(const std::string& relative) const {
        return std::filesystem::path(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder)) / relative;
    }

private:
    // Declared before frontEnd so that it is constructed first and destroyed last.
    std::filesystem::path folder_;

public:
    FrontEnd frontEnd;
};
