#pragma once
// The fixed protocols between the workbench and its components, as C++
// interfaces. A component is a QObject registered under its ProgID that
// implements the protocols it answers; ProtocolOf<...>(component) finds one.
#include "components/Export.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class FrontEnd;
class QMenu;
class QObject;
class ToolWindow;
class ToolWindowHost;

// A tool control hosted in a tool window (ToolWindow.h). The host calls it
// on the user-interface thread; an exception thrown from a call counts as a
// failed call and is passed over (a failed close question lets the window
// close).
class COMPONENTS_API ToolControl {
public:
    // The commands of ExternalCommand.
    enum Command {
        kActivate = 1,            // the window became active (answer stored by the host)
        kDeactivate = 2,          // the window was deactivated
        kFileCommand = 3,         // p1 true (-1), p2 a FileCommand
        kQueryClose = 4,          // may the window close? 0 yes, anything else keeps it open
        kWindowStateChanged = 5,  // p2 the new ToolWindowState
    };
    enum FileCommand { kSave = 1, kSaveAs = 2, kPrint = 3 };

    virtual ~ToolControl() = default;
    // Starts the control in `window` (the window's object id, action and
    // front end are set); 0 means running, anything else that it did not start.
    virtual int InitControl(ToolWindow& window) = 0;
    // Called by whoever opened the window once it is placed.
    virtual void PrepareControl() {}
    virtual int ExternalCommand(int envId, int p1, int p2, const QVariant& p3) = 0;

    // True while the control holds unsaved changes.
    virtual bool Modified() const { return false; }
    // Hides the control's modeless dialogs (Find, ...) before a question.
    virtual void HideEditorDialogs() {}
    // False: the next close question closes without asking about changes.
    virtual void SetModStatusOnCloseCheck(bool check) {}
    // The control's own menu, which the host shows in the main menu bar in
    // place of its Edit menu while the control's window is active; null for none.
    virtual QMenu* MergedMenu() { return nullptr; }
};

// An action of the methods registry run on a list of object ids.
class COMPONENTS_API Action {
public:
    virtual ~Action() = default;
    virtual bool Run(FrontEnd& frontEnd, const QStringList& objectIds) = 0;
};

// The hooks of an entity type's language component. The object may be
// replaced by the hook (the replacement is then the registered object).
class COMPONENTS_API LanguageComponent {
public:
    virtual ~LanguageComponent() = default;
    // True accepts the registration.
    virtual bool OnObjectRegister(FrontEnd& frontEnd, QString& objectId) = 0;
    virtual bool OnObjectDelete(FrontEnd& frontEnd, const QString& objectId) { return true; }
    virtual bool OnObjectInvalidate(FrontEnd& frontEnd, const QString& objectId) { return true; }
};

// Watches an open workspace (its options, ...) from its opening until the
// component is released, which the workbench does before closing it.
class COMPONENTS_API WorkspaceWatcher {
public:
    virtual ~WorkspaceWatcher() = default;
    virtual void Start(FrontEnd& frontEnd) = 0;
};

// Verifies objects (a language's analysis).
class COMPONENTS_API Verifier {
public:
    virtual ~Verifier() = default;
    virtual bool Verify(FrontEnd& frontEnd, const QStringList& objectIds) = 0;
};

// Unpacks an archive (the whole of it, or the member `extractWhat`) into an
// existing folder, which receives the members under their stored paths. A
// member that cannot be written safely inside the folder (a name leading
// out, a link, too big) is left out and listed in `refused` with the reason;
// false with `error` when the archive cannot be read or a password is refused.
class COMPONENTS_API Archive {
public:
    virtual ~Archive() = default;
    virtual bool Extract(const QString& archiveFile, const QString& outputPath, const QString& extractWhat,
                         QStringList& refused, QString& error) = 0;
    // Lowers the bytes and members the next extractions may write (what is
    // left of the caller's budget); an extractor without limits of its own
    // ignores it and is measured afterwards.
    virtual void LimitTo(unsigned long long totalBytes, unsigned long long members) {
        (void)totalBytes;
        (void)members;
    }
};

// A view whose edit pane the shared Find and Replace dialog searches: the
// dialog finds it as the nearest ancestor of the pane that implements this.
// Positions are (x column, y line) from 0; the region is handed by reference.
class COMPONENTS_API FindHost {
public:
    virtual ~FindHost() = default;
    // Searches the pane (mode 0 plain text, 1 regular expression, 2
    // wildcards); true when a match is now the selection, and also when a
    // search cycle came back to where it began (the view then says so).
    virtual bool FindTextInEditor(const QString& text, bool down, bool matchCase, bool wholeWord, bool scrollTo,
                                  bool wrapSearch, int& startX, int& startY, int& stopX, int& stopY,
                                  int searchMode) = 0;
    // Forgets where the current search cycle began.
    virtual void ResetSearch() = 0;
    // The view's own state of the dialog's "Search in Selection" box:
    // 0 unchecked, 1 checked, 2 grayed (a search in a selection runs).
    virtual int GetSelCheckState() const = 0;
    virtual void SetSelCheckState(int state) = 0;
};

// The process's one Find and Replace dialog, for views of other libraries
// (component "ZvCodeEditor.FindServer"). The dialog's members are then
// reached by name: SetZvtEdit, GetZvtEdit, ResetRange, GetSearchMode,
// SelectTab, and the properties Locked and bReplaceAll.
class COMPONENTS_API FindServer {
public:
    virtual ~FindServer() = default;
    // The dialog, made on first use; the first front end and main window
    // given are kept.
    virtual QObject* GetFind(FrontEnd* frontEnd, ToolWindowHost* mainWindow) = 0;
};

// A report over objects, written to a file.
class COMPONENTS_API Report {
public:
    virtual ~Report() = default;
    virtual bool Write(FrontEnd& frontEnd, const QStringList& objectIds, const QString& path, QString& error) = 0;
};
