#pragma once
// The source editor control (ProgID "ZvCodeEditor.EditorControl"): a tool
// control that shows one repository object's source in an edit pane, in Edit,
// View or ShowErrors mode (the opening action's Param), with the object's
// diagnostics listed under the text. Its buttons go into the main window's
// Tool band while its window is active.
//
// The control owns the pane, the splitter and the Edit menu. The error list
// and the save sequence are parts of their own (ErrorList.*, SaveFlow.*),
// plugged in through EditorErrors and EditorSaving below: the control calls
// them at the points named there and they reach the control through its
// public accessors.
#include "components/Protocols.h"
#include "components/ToolWindow.h"
#include "controls/codeeditor/Export.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FrontEnd;
class OptionsDocument;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class ZvtEdit2;
class EditorControl;
class EditorTools;
class QFileInfo;

enum class EditorMode { Edit, View, ShowErrors };

// The mode of a Param text: "VIEW" and "SHOWERRORS" in any letter case,
// everything else Edit.
ZVCODEEDITOR_API EditorMode ModeFromParam(const QString& param);

// The error list under the pane, with the members other windows call by name.
class ZVCODEEDITOR_API EditorErrors {
public:
    virtual ~EditorErrors() = default;
    // The list widget the splitter shows (pane 1, or pane 0 in ShowErrors).
    virtual QWidget* View() = 0;
    // Fills (show true) or hides the list of the object's error file; `show`
    // turns false when the fill leaves it empty. selLine counts from 1.
    virtual void ShowErrors(const QString& objectId, bool& show, int selLine, bool stealth) = 0;
    // 1 when the list is empty afterwards, else 0.
    virtual int LoadErrorFile(const QString& objectId) = 0;
    virtual void CheckErrorList2(const QString& objectId) = 0;
    virtual void DisplayErrorIndex(int index) = 0;
    virtual void LocateError(int index) = 0;
    virtual void GoToNextError() = 0;
    virtual void GoToPreviousError() = 0;
    virtual bool HasItems() const = 0;
    virtual void SelectFirst() = 0;
};

// Who starts a save: the differences between the callers are in the
// failure handling (a tool-button save ignores every failing step; a close
// question skips the final command-state refresh).
enum class SaveCaller { EditMenu, ToolButton, FileCommand, CloseQuery };

class ZVCODEEDITOR_API EditorSaving {
public:
    virtual ~EditorSaving() = default;
    // The whole save sequence; true when the text was written.
    virtual bool Save(SaveCaller caller) = 0;
    virtual void SaveAs() = 0;
};

// The parts plugged into every new control. Without a registered factory
// the control has no error list and saves by writing the file alone.
using EditorErrorsFactory = std::function<std::unique_ptr<EditorErrors>(EditorControl&)>;
using EditorSavingFactory = std::function<std::unique_ptr<EditorSaving>(EditorControl&)>;
// Each returns the factory it replaced.
ZVCODEEDITOR_API EditorErrorsFactory SetEditorErrorsFactory(EditorErrorsFactory factory);
ZVCODEEDITOR_API EditorSavingFactory SetEditorSavingFactory(EditorSavingFactory factory);

// The editor's Edit menu; items by the names the rest of the control uses.
struct ZVCODEEDITOR_API EditMenu {
    QMenu* mnuEdit = nullptr;
    QAction *mnuEmulator = nullptr, *mnuCopybookExtraction = nullptr, *mnuCopybookExpansion = nullptr,
            *s1 = nullptr, *mnuFind = nullptr, *mnuReplace = nullptr, *mnuComment = nullptr,
            *mnuUnComment = nullptr, *s2 = nullptr, *mnuUndo = nullptr, *mnuRedo = nullptr, *s3 = nullptr,
            *mnuCut = nullptr, *mnuCopy = nullptr, *mnuPaste = nullptr, *mnuSelectAll = nullptr, *s4 = nullptr,
            *mnuSave = nullptr, *mnuPrint = nullptr, *s5 = nullptr, *mnuErrorView = nullptr, *mnuErrors = nullptr,
            *mnuNextError = nullptr, *mnuPrevError = nullptr, *mnuFilter = nullptr;
    QMenu *errorMenu = nullptr, *filterMenu = nullptr;
};

class ZVCODEEDITOR_API EditorControl : public QWidget, public ToolControl, public FindHost {
    Q_OBJECT
    Q_PROPERTY(QString zvtEditedObjectID READ zvtEditedObjectID WRITE SetEditedObjectID)
    Q_PROPERTY(QString zvtErrorObjectID READ zvtErrorObjectID WRITE SetErrorObjectID)
    Q_PROPERTY(bool ModStatusOnCloseCheck READ ModStatusOnCloseCheck WRITE SetModStatusOnCloseCheck)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
public:
    static constexpr const char* kProgId = "ZvCodeEditor.EditorControl";

    explicit EditorControl(QWidget* parent = nullptr);
    ~EditorControl() override;

    // The tool-control protocol. 0 = started; -1 = nothing to show (the
    // loader then closes the window).
    int InitControl(ToolWindow& process) override;
    // 0 done or allowed; 1 refuses a close.
    int ExternalCommand(int envId, int param1, int param2, const QVariant& param3) override;

    // Members other windows and the main window call by name.
    Q_INVOKABLE void ShowErrors(const QString& objectId, bool show, int selLine, bool stealth = false);
    Q_INVOKABLE void CheckErrorList2(const QString& objectId);
    Q_INVOKABLE void DisplayErrorIndex(int index);
    Q_INVOKABLE void LocateError(int index);
    Q_INVOKABLE void HideEditorDialogs() override;
    Q_INVOKABLE void SetFocus();
    // Reloads the edited source when its file differs from what was loaded
    // (size or time), asking first when the text holds unsaved changes.
    Q_INVOKABLE void ReloadIfSourceChanged(const QString& objectId);
    // A resource of the workspace changed: "file:FULLPATH" (a source) or
    // "errfile:OBJECTID" (an error file).
    void ResourceModified(const QString& resource);

    const QString& zvtEditedObjectID() const { return zvtEditedObjectID_; }
    void SetEditedObjectID(const QString& id) { zvtEditedObjectID_ = id; }
    const QString& zvtErrorObjectID() const { return zvtErrorObjectID_; }
    void SetErrorObjectID(const QString& id) { zvtErrorObjectID_ = id; }
    bool ModStatusOnCloseCheck() const { return modStatusOnCloseCheck_; }
    void SetModStatusOnCloseCheck(bool check) override { modStatusOnCloseCheck_ = check; }
    // The pane's modified flag or the kept one (set by an expansion).
    bool Modified() const override;
    QMenu* MergedMenu() override { return menu_.mnuEdit; }
    void SetModified(bool modified);

    // What the error list and the save sequence use.
    EditorMode Mode() const { return mode_; }
    ZvtEdit2& ZvtEdit() { return *zvtEdit_; }
    QSplitter& Splitter() { return *splitter_; }
    EditMenu& Menu() { return menu_; }
    EditorErrors* Errors() { return errors_.get(); }
    FrontEnd* frontEnd() const { return frontEnd_; }
    ToolWindow* refProcess() const { return refProcess_; }
    // The workspace folder, "/" and the relative source path.
    QString FullSourcePath() const;
    // The source path of an object: its type's source attribute.
    QString SourcePathOf(const QString& objectId) const;
    // Writes the pane to the source file and takes the new stamps; false
    // with `error` set when the write failed.
    bool WriteSource(QString& error);
    // Size and last-modified time of the source file, as text.
    void TakeSourceStamps();
    static QString SourceStampDate(const QFileInfo& file);
    // Saves the document; after a successful save the copybooks extracted
    // since the last one are linked to it.
    bool SaveDocument(SaveCaller caller);
    EditorTools& Tools() { return *tools_; }
    void RestoreSplitterRate();
    void UpdateCommandStates();
    void MergeToolButtons(bool merge);
    void ShowFindDialog(bool find);
    // F3 (the Find dialog's text) and Ctrl+F3 (the selection) again.
    void FindAgain(bool selectedText);
    // The error list's context menu: the Errors submenu without its View
    // Errors item; the list has the focus afterwards.
    void ShowErrorListMenu();

    QString szSourceFile, szErrorSourceFile;
    QString szSourceDate, szSourceSize, szErrorsDate, szErrorsSize;
    int nCurrentError = 0;
    bool bKeepModified = false;

    // The loader window's hosted editors call these through the pane.
    void SelectionChanged(int startX, int startY, int stopX, int stopY);
    void ShowEditPopup();
    void GoToNextError();
    void GoToPreviousError();

    // True while one of the editor's message boxes is up (a close is refused).
    static bool MessageShown();

    // The Find dialog's entry points (EditorSearch.cpp): a search with the
    // anchor of its cycle, which ends with "region searched" once the
    // searches come back to the match they began with.
    bool FindTextInEditor(const QString& text, bool down, bool matchCase, bool wholeWord, bool scrollTo,
                          bool wrapSearch, int& startX, int& startY, int& stopX, int& stopY, int searchMode) override;
    // Clears the selection a search started from.
    void ResetSearch() override;
    int GetSelCheckState() const override { return nSelCheckState; }
    void SetSelCheckState(int state) override { nSelCheckState = state; }
    int nAnchorStartX = 0, nAnchorStartY = 0, nAnchorStopX = 0, nAnchorStopY = 0;
    int nSelCheckState = 0;

    // The user options' colours, font, 3270 emulation and severity filter
    // applied to the pane and the menus (EditorOptions.cpp); again whenever
    // anybody saves the user options.
    void ApplyColourOptions();
    // The severity filter in force: each category's "shown", in the order of
    // the options; none before the options were first applied.
    using SeverityOrder = std::vector<std::pair<QString, bool>>;
    std::optional<SeverityOrder> colSeverityFilter;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildMenu();
    void ApplyMenuCaptions();
    void ShowErrorsOnlyMenu();
    void ConnectPane();
    void ApplyDefaultColours();
    QString ModeWord() const;
    QString ObjectName(const QString& objectId) const;
    QString WorkspaceCodePage() const;
    bool KnownObject(const QString& objectId) const;
    int InitErrorsOnly(const QString& objectId);
    int InitSource(const QString& objectId);
    QToolBar* ToolBand() const;
    bool OwnsToolBand() const;
    // Takes this control's buttons off the band when they are on it.
    void ReleaseToolBand();
    void OnToolButton(const QString& key);
    void OnKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void SaveSplitterRate();
    void Activate();
    void Deactivate();
    void FileCommand(int command);
    int QueryClose();
    void ClosePath();
    void ApplyEmulationOption(const OptionsDocument& options);
    void ApplySeverityFilter(const OptionsDocument& options);
    void OnFilterItem();
    void OnEmulatorItem();

    QString zvtEditedObjectID_, zvtErrorObjectID_;
    bool modStatusOnCloseCheck_ = true;
    EditorMode mode_ = EditorMode::Edit;
    FrontEnd* frontEnd_ = nullptr;
    ToolWindow* refProcess_ = nullptr;
    ZvtEdit2* zvtEdit_ = nullptr;
    QSplitter* splitter_ = nullptr;
    // The Tool band's toolbar while this control's buttons are on it.
    QPointer<QToolBar> controlToolBar_;
    EditMenu menu_;
    std::unique_ptr<EditorErrors> errors_;
    std::unique_ptr<EditorSaving> saving_;
    std::unique_ptr<EditorTools> tools_;
    // Re-applies the options when the user options are saved.
    std::shared_ptr<void> optionsSubscription_;
};
