#pragma once
// The tool-window seam: what a hosted tool control sees of the tool window
// that holds it (an MDI child of the main window, its "loader window") and
// of the main window around it. The main window implements both; a control
// gets its window in ToolControl::InitControl and keeps the reference for
// its lifetime (the window outlives its control).
#include "components/Export.h"
#include "components/Protocols.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FrontEnd;
class OptionsDocument;
class QObject;
class QMenu;
class QToolBar;
class QWidget;
class ToolWindow;

// The action of the methods registry that opened a tool window.
struct ToolAction {
    QString id;      // "EditSource", "ViewSource", ...
    QString param;   // the action's Param: the mode text the control opens in
    QString progId;  // the control it names
};

// Window states, as stored under "MDIWindowState" and sent with
// ToolControl::kWindowStateChanged.
enum class ToolWindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// The main window's services a tool control uses.
class COMPONENTS_API ToolWindowHost {
public:
    virtual ~ToolWindowHost() = default;

    // The owner of the control's dialogs.
    virtual QWidget* MainWidget() = 0;
    // The user options document ("Options.User.xml": the editor's options);
    // null when the program runs without one.
    virtual OptionsDocument* UserOptions() const { return nullptr; }
    // The user options dialog, as Tools > User Preferences opens it.
    virtual void ShowUserOptions() {}

    // The toolbar "tbTool" of the band "Tool". Its last three actions, named
    // "BeginStatusBar", "Status" and "EndOfButtons", belong to the main window
    // ("Status" shows status panel 2); a control inserts its buttons before
    // "BeginStatusBar" when it is activated and removes them again when it is
    // deactivated. The band is hidden while it holds no buttons of a control.
    virtual QToolBar* ToolBar() = 0;
    virtual void SetToolBandVisible(bool visible) = 0;
    // Shows `menu` (a control's MergedMenu) in the menu bar in place of the
    // main window's Edit menu; null gives the Edit menu back.
    virtual void MergeControlMenu(QMenu* menu) {}
    // Panel 1..3 of the status bar; panel 2 is also shown on the Tool band.
    virtual void UpdateStatusBar(const QString& text, int panel) = 0;

    // File > Save, Save As and Print: the active control enables what it
    // supports when it is activated; the host disables them on deactivation.
    virtual bool FileCommandEnabled(ToolControl::FileCommand command) const = 0;
    virtual void EnableFileCommand(ToolControl::FileCommand command, bool enabled) = 0;

    // True while an operation shown in the progress band runs.
    virtual bool ProgressWorking() const = 0;
    // While set, the browsers take the repository's change events of a
    // control's save without rebuilding their whole tree.
    virtual void SetFastInvalidation(bool fast) = 0;
    // A control wrote the registered source at `path` itself (and takes
    // care of its objects' verify state): the file watch is not to treat
    // that text as another program's change.
    virtual void SourceWritten(const QString& path) {}

    // The running tool windows, in the order they were opened.
    virtual QList<ToolWindow*> ActiveProcessList() const = 0;
    // Opens a tool window: the control of action `actionId` when it names
    // one (its ProgID wins), else the control `progId`; shows `objectId`.
    // Null when nothing started (no ProgID, unknown ProgID, the control
    // refused in InitControl).
    virtual ToolWindow* OpenToolWindow(const QString& progId, const QString& actionId, const QString& objectId) = 0;
    // Runs an action of the methods registry on objects as the browser's
    // method items do ("VerifyAll" verifies; an action naming a tool
    // control opens one window per object). `finished` (may be empty) is
    // called once the action has ended, with true when it succeeded; a
    // verification runs asynchronously, so that may be after the return.
    virtual bool ExecuteAction(const QString& actionId, const QStringList& objectIds,
                               std::function<void(bool ok)> finished = {}) = 0;

    // The objects selected in the main window's browsers ("TYPE#n"), which a
    // tool started from the main window works on.
    virtual QStringList WorkspaceSelection() const { return {}; }
    // The main window's object operations, as its own menu items run them
    // (each asks and reports there); ids of the objects concerned.
    virtual void DeleteFromWorkspace(const QStringList& objectIds) {}
    virtual void CopyObjectsToProject(const QStringList& objectIds) {}
    virtual void ExcludeObjectsFromProject(const QStringList& objectIds) {}
    // The Properties dialog of one object.
    virtual void ShowObjectProperties(const QString& objectId) {}
    // The name dialog in its save-as mode for the object `objectId`: its
    // type, its name to start with, a used name allowed after a warning.
    // The name chosen, empty when cancelled; nothing when the host has no
    // such dialog.
    virtual std::optional<QString> GetSaveAsObjectName(const QString& objectId) { return std::nullopt; }
};

// The tool window as its control sees it.
class COMPONENTS_API ToolWindow {
public:
    virtual ~ToolWindow() = default;

    virtual FrontEnd& refFrontEnd() = 0;
    virtual ToolWindowHost& Host() = 0;
    // The action that opened the window; null when it was opened by ProgID.
    virtual const ToolAction* refAction() const = 0;
    // The repository object the window shows; may be empty. Save As sets it.
    virtual QString refObjectID() const = 0;
    virtual void SetRefObjectID(const QString& objectId) = 0;
    // The hosted control (null before it started and after the window
    // closed) and the same control as a component, for ProtocolOf.
    virtual ToolControl* refToolControl() = 0;
    virtual QObject* ControlObject() = 0;
    virtual QString ProgID() const = 0;

    // The window itself: the control's widget fills it (the window takes
    // ownership of `content`).
    virtual QWidget* Widget() = 0;
    virtual void SetContent(QWidget* content) = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual ToolWindowState WindowState() const = 0;
    virtual void SetWindowState(ToolWindowState state) = 0;
    // Brings the window to the front among the tool windows.
    virtual void ZOrder() = 0;
    // Makes it the main window's active tool window.
    virtual void Activate() = 0;
    // Closes the window as the user would: the control is asked first
    // (kQueryClose); false when it kept the window open.
    virtual bool Unload() = 0;
};
