#pragma once
// Tool windows: the MDI children of the main window that host one tool
// control each (an editor, a viewer), and what the main window keeps of them:
// the running windows in the order they opened, the control activated last
// (File > Save, Save As and Print go to it), the window state the next one
// opens in ("MDIWindowState" under "Main Window"), and the question about
// unsaved changes before windows close.
//
// A window tells its control about activation and deactivation 10 ms later
// at the earliest and only once no mouse button is down, so dragging a window
// by its caption sends nothing; when the window closes, its control is asked
// first (kQueryClose) and, when the window was the active one, deactivated
// last.
#include "components/ToolWindow.h"
#include "frontend/desk/Export.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class FrontEnd;
class MethodsRegistry;
class OptionsDocument;
class QMdiArea;
class QTreeWidget;
class ToolWindows;

class ZIVODESK_API LoaderWindow final : public QMdiSubWindow, public ToolWindow {
    Q_OBJECT
public:
    explicit LoaderWindow(ToolWindows& windows);
    ~LoaderWindow() override;

    // Creates the control (the action's ProgID when `actionId` names an
    // action, else `controlName`) and starts it; false when nothing runs.
    // A window whose control did not start has closed again.
    bool Load(const QString& controlName, const QString& actionId, const QString& objectId);

    // ToolWindow
    FrontEnd& refFrontEnd() override;
    ToolWindowHost& Host() override;
    const ToolAction* refAction() const override { return action_ ? &*action_ : nullptr; }
    QString refObjectID() const override { return objectId_; }
    void SetRefObjectID(const QString& objectId) override { objectId_ = objectId; }
    ToolControl* refToolControl() override { return toolControl_; }
    QObject* ControlObject() override { return toolControl_ ? control_.get() : nullptr; }
    QString ProgID() const override { return progId_; }
    QWidget* Widget() override { return this; }
    void SetContent(QWidget* content) override;
    QString Caption() const override { return windowTitle(); }
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    ToolWindowState WindowState() const override;
    void SetWindowState(ToolWindowState state) override;
    void ZOrder() override { raise(); }
    void Activate() override;
    bool Unload() override { return close(); }

    // The answer the control gave to the last activate, deactivate or close
    // question.
    int LastAnswer() const { return lastAnswer_; }
    // The main window's activation changes.
    void Activated();
    void Deactivated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A command to the control; `failed` is the answer when the control
    // is missing or throws.
    int Send(int envId, int p1, int p2, int failed);
    bool MouseButtonDown() const;
    void ActivationTick();
    void DeactivationTick();
    void NoteWindowState();

    ToolWindows& windows_;
    std::unique_ptr<QObject> control_;
    ToolControl* toolControl_ = nullptr;
    std::optional<ToolAction> action_;
    QString objectId_, progId_;
    QTimer activateTimer_, deactivateTimer_;
    int lastAnswer_ = 0;
    bool defaultView_ = false;
    ToolWindowState lastState_ = ToolWindowState::Normal;
};

// The main window's side of the tool windows.
class ZIVODESK_API ToolWindows : public QObject {
    Q_OBJECT
public:
    // What the tool windows need of the main window around them.
    struct Frame {
        ToolWindowHost& host;
        FrontEnd& frontEnd;
        const MethodsRegistry& methods;
        QMdiArea& mdi;
        // Runs the save-changes form modally (through the dialog service).
        std::function<int(QDialog&)> exec;
        // Enables File > Close.
        std::function<void(bool)> enableClose;
        // Gives the focus back to the project box after a window closed.
        std::function<void()> focusProjectBox;
        // The user options (the editor's verification option); may be null.
        std::function<OptionsDocument*()> userOptions;
    };
    explicit ToolWindows(Frame frame);
    ~ToolWindows() override;

    // A new window, not yet loaded.
    LoaderWindow* NewWindow();
    // Opens a tool window (see ToolWindowHost::OpenToolWindow).
    ToolWindow* Open(const QString& progId, const QString& actionId, const QString& objectId);
    QList<ToolWindow*> ActiveProcessList() const;
    // The control that received the activate command last; null when none.
    ToolControl* ActiveToolControl() const { return activeToolControl_; }
    // File > Save, Save As, Print: to the active control, when there is one.
    void SendFileCommand(ToolControl::FileCommand command);
    // Offers the unsaved changes of the running windows for saving (only
    // windows showing an object unless `all`): 0 go on, -1 the user cancelled.
    int SaveChangedSources(bool all);
    // Closes every window without asking about changes again, the last
    // opened first; false when one refused (the ones before stay closed).
    bool CloseAll();
    // The window showing this object in the given action, if any.
    ToolWindow* FindWindow(const QString& actionId, const QString& objectId) const;

    // Whether a mouse button counts as held down (tests replace it).
    std::function<bool()> mouseButtonDown;

signals:
    void windowsChanged();

private:
    friend class LoaderWindow;
    void Forget(LoaderWindow* window);
    void SubWindowActivated(QMdiSubWindow* window);

    Frame frame_;
    QList<QPointer<LoaderWindow>> running_;
    QPointer<LoaderWindow> current_;
    ToolControl* activeToolControl_ = nullptr;
};

// The "Save changes" form: the windows with unsaved changes, all selected;
// Yes saves the selected ones (their controls get the save command, with
// the editor's re-verification question turned off meanwhile), No saves
// none, Cancel stops the operation that asked.
class ZIVODESK_API SaveChangesDialog final : public QDialog {
    Q_OBJECT
public:
    SaveChangesDialog(FrontEnd& frontEnd, OptionsDocument* userOptions, const QList<ToolWindow*>& windows,
                      QWidget* parent = nullptr);
    // 0 after Yes or No, -1 after Cancel or closing.
    int RetCode() const { return retCode_; }

    // The editor's verification option ("Yes", "No", "Ask") in the user
    // options: mode 0 reads (1 Yes, 2 No, 3 Ask, 0 anything else; 2 when the
    // option is missing), modes 1..3 write the value and return 0.
    static int EditorVerifyOption(OptionsDocument* userOptions, int mode);

    // Closing the form any other way than by its buttons counts as Cancel.
    void reject() override;

private:
    void Yes();
    void Finish(int retCode);
    void SizeColumns();

    FrontEnd& frontEnd_;
    OptionsDocument* userOptions_;
    QList<ToolWindow*> windows_;
    QTreeWidget* list_ = nullptr;
    int retCode_ = 0;
};
