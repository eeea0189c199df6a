#pragma once
// The diagram view control (ProgID "ZvDiagramView.DiagramViewControl"): draws
// relationship diagrams of repository objects under a scope, on a canvas in a
// tool window. Started on the workspace's selection ("Popup") or on a
// diagram file ("Load"); the user expands, collapses, roots and rebuilds,
// edits, saves, prints, copies, locates and reports. Its buttons go into the
// main window's Tool band while its window is active; its Edit menu takes the
// place of the main window's and its Diagram menu stands beside it.
//
// The views of a process share one front end, the scope document and a
// counter that numbers them; one expansion runs at a time.
#include "components/Protocols.h"
#include "components/ToolWindow.h"
#include "controls/diagramview/CommandStates.h"
#include "controls/diagramview/Export.h"
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/ViewState.h"

namespace diagram {
struct ExpansionOutcome;
}

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class FrontEnd;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class QToolBar;

namespace diagram {
class ScopeDocument;
struct ExpansionOptions;
}

namespace diagramview {

class DiagramCanvas;

class ZVDIAGRAMVIEW_API DiagramViewControl : public QWidget, public ToolControl {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvDiagramView.DiagramViewControl";

    explicit DiagramViewControl(QWidget* parent = nullptr);
    ~DiagramViewControl() override;

    // The tool-control protocol; every command answers -1 while the report
    // is on show.
    int InitControl(ToolWindow& process) override;
    void PrepareControl() override {}
    int ExternalCommand(int envId, int param1, int param2, const QVariant& param3) override;
    bool Modified() const override { return state_.modified; }
    Q_INVOKABLE void SetModified(bool modified) { state_.modified = modified; }
    void SetModStatusOnCloseCheck(bool check) override { modStatusOnCloseCheck_ = check; }
    QMenu* MergedMenu() override;

    // Reloads the scope document and rebuilds the scope list, menu and combo.
    Q_INVOKABLE void RefreshScopeList();
    // For outside callers: when the workspace's scope file changed since the
    // view read it, clears the drawing, starts the view again and chooses
    // the same scope again, keeping the root and rebuild keys. False, with
    // nothing changed, when the workspace has no scope file.
    Q_INVOKABLE bool UpdateScope();
    // Draws the diagram of each object of `c` (folder, extension without dot,
    // project restriction "True"/"False", then object ids) under the scope
    // named `scopeName` into a file of its own, named after the id; false
    // when nothing was written. No dialog is shown.
    Q_INVOKABLE bool ZvDisplayDiagram(const QStringList& c, const QString& scopeName);
    // Shows the diagram file `path` (a ".dgm.xml" document); false, with
    // an activity-log entry, when it cannot be read.
    Q_INVOKABLE bool LoadDiagramFile(const QString& path);
    // The same for a front end without a window (the batch entry).
    bool DisplayDiagram(FrontEnd& frontEnd, const QStringList& c, const QString& scopeName);

    // The commands of the menus and buttons.
    void BuildDiagram();
    void Rebuild();
    void SetRoot();
    void ExpandSelected(bool toLeft, bool toRight);
    void CollapseSelected(bool towardsLeft);
    void ToggleProjectRestriction();
    void SetMirrored(bool mirrored);
    void ChooseScope(const QString& caption);
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelected();
    void SelectAll();
    void UnselectAll();
    void Clear();
    void ShowProperties();
    void IncludeIntoProject();
    void CopyDiagram();
    void ToggleQuickSearch();
    void OpenDiagramEditor();
    void FitToWindow();
    void RestoreOriginalSize();
    void Locate();
    void AutoPlace();
    void ShowReport();
    void SaveMultiple();
    void SaveView();
    void PrintView();
    void NewScope();
    void EditScope(bool readOnly);
    void DeleteScope();
    // Runs the command of a Tool band button or drop-down entry by key.
    void OnToolButton(const QString& key);
    // Runs the command of a button of the drawing's own toolbar by key
    // ("Print", "Save", "Copy", "Search", "Edit", any letter case).
    void OnDiagramButton(const QString& key);
    // Objects dropped on the drawing: the ids the drop carries become roots
    // and the drawing is built anew.
    bool AcceptsDrop(const QMimeData* data) const;
    void DropObjects(const QMimeData& data);

    // Re-applies the enabled, checked and pressed states.
    void UpdateCommandStates();

    // What the tests and the driver read.
    const diagram::Diagram& Drawing() const { return drawing_; }
    const diagram::DiagramViewState& State() const { return state_; }
    DiagramCanvas& Canvas() { return *canvas_; }
    QMenu* EditMenu() const { return mnuEdit_; }
    QMenu* DiagramMenu() const { return mnuDiagram_; }
    QMenu* PopupMenu() const { return mnuPopUp_; }
    QToolBar* DiagramToolBar() const { return zez_; }
    // The window caption the view gives its tool window.
    QString Caption() const;
    const QString& LastReportFile() const { return lastReport_; }

    // The view's numbered texts; %1 filled with `value` when given.
    static QString Text(int id, const QString& value = {});
    void SayScopeOutcome(const diagram::ExpansionOutcome& outcome, bool foundNothing, int textId);

private:
    void BuildMenus();
    QAction* AddItem(QMenu* menu, int caption, const char* name, std::function<void()> command,
                     const QString& shortcut = {});
    void ApplyCaptions();
    void StartPopup();
    void AddRoots(const QStringList& objectIds);
    void FillDiagramButtons();
    int StartLoad();
    ToolWindowHost* Host() const;
    QToolBar* ToolBand() const;
    bool OwnsToolBand() const;
    void MergeToolButtons(bool merge);
    void ShowDiagramMenu(bool show);
    void ApplyState(const DrawingState& state);
    void ShowDrawing();
    void SetWindowCaption();
    void LoadSettings();
    void SaveSettings();
    void TearDown();
    bool CanRun() const;
    QString OutputFolder() const;
    QString BoxKeyOf(const QString& objectId) const;
    QString ObjectIdOf(const QString& boxKey) const;
    diagram::ExpansionOptions Options(bool singleLevel) const;
    bool SaveDrawingTo(const QString& path, QString& error);
    void LayoutScopeCombo();
    void ClearScopeList();
    QString ScopeFileTime() const;

    FrontEnd* frontEnd_ = nullptr;
    ToolWindow* process_ = nullptr;
    diagram::Diagram drawing_;
    diagram::DiagramViewState state_;
    DiagramCanvas* canvas_ = nullptr;
    QToolBar* zez_ = nullptr;  // the drawing's own toolbar
    QComboBox* cmbScopes_ = nullptr;
    QLabel* scopeLabel_ = nullptr;
    QString scopeFileTime_;  // the scope file's time when the list was read
    QTimer tmState_;
    int diagramNumber_ = 0;
    bool started_ = false;
    bool modStatusOnCloseCheck_ = true;
    bool reportBusy_ = false;
    bool quiet_ = false;
    QString saveMultipleFolder_;
    QString lastReport_;

    QMenu *mnuEdit_ = nullptr, *mnuDiagram_ = nullptr, *mnuPopUp_ = nullptr, *mnuScope_ = nullptr;
    QAction* scopeSeparator_ = nullptr;
    QList<QAction*> scopeItems_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace diagramview
