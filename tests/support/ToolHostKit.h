#pragma once
// Hosts and windows for a tool control under test. `QuietHost` answers
// every request of a control with "nothing"; `BandHost` is a main window
// with the Tool band (ending in the main window's last three buttons), an
// MDI area and the status panels as plain values; `SubToolWindow` is a tool
// window living in such an MDI area.
#include "components/ToolWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include <map>

namespace zv_test {

class QuietHost : public ToolWindowHost {
public:
    QToolBar* ToolBar() override { return nullptr; }
    void SetToolBandVisible(bool) override {}
    void UpdateStatusBar(const QString&, int) override {}
    bool FileCommandEnabled(ToolControl::FileCommand) const override { return false; }
    void EnableFileCommand(ToolControl::FileCommand, bool) override {}
    bool ProgressWorking() const override { return false; }
    void SetFastInvalidation(bool) override {}
    QList<ToolWindow*> ActiveProcessList() const override { return {}; }
    ToolWindow* OpenToolWindow(const QString&, const QString&, const QString&) override { return nullptr; }
    bool ExecuteAction(const QString&, const QStringList&, std::function<void(bool)>) override { return false; }
};

class BandHost : public QuietHost {
public:
    BandHost() {
        toolBar = window.addToolBar("tbTool");
        for (const char* key : {"BeginStatusBar", "Status", "EndOfButtons"}) toolBar->addAction(key)->setObjectName(key);
        mdi = new QMdiArea(&window);
        window.setCentralWidget(mdi);
    }
    QWidget* MainWidget() override { return &window; }
    QToolBar* ToolBar() override { return toolBar; }
    void SetToolBandVisible(bool visible) override { toolBar->setVisible(visible); }
    void UpdateStatusBar(const QString& text, int panel) override { status[panel] = text; }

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
};

// What every test window answers alike; the control, its ProgID, action and
// unloading are the test's own.
template <class HostType>
class SubToolWindow : public ToolWindow {
public:
    SubToolWindow(FrontEnd& frontEnd, HostType& host, QString objectId = {})
        : frontEnd_(frontEnd), host_(host), objectId_(std::move(objectId)) {
        sub_ = host.mdi->addSubWindow(new QWidget);
    }
    ~SubToolWindow() override { delete sub_; }

    FrontEnd& refFrontEnd() override { return frontEnd_; }
    ToolWindowHost& Host() override { return host_; }
    QString refObjectID() const override { return objectId_; }
    void SetRefObjectID(const QString& objectId) override { objectId_ = objectId; }
    QWidget* Widget() override { return sub_; }
    // The window's first, empty widget goes when the control puts its own in
    // (the sub-window would only let go of it).
    void SetContent(QWidget* content) override {
        QWidget* before = sub_->widget();
        sub_->setWidget(content);
        if (before != content) delete before;
    }
    QString Caption() const override { return sub_->windowTitle(); }
    void SetCaption(const QString& caption) override { sub_->setWindowTitle(caption); }
    ToolWindowState WindowState() const override { return ToolWindowState::Normal; }
    void SetWindowState(ToolWindowState) override {}
    void ZOrder() override {}
    void Activate() override {}

protected:
    FrontEnd& frontEnd_;
    HostType& host_;
    QString objectId_;
    QMdiSubWindow* sub_ = nullptr;
};

}  // namespace zv_test
