#pragma once
// The target view (ProgID "ZvTargetView.TargetViewControl"): the files that
// regeneration or a rules run wrote for one object, from the object's
// component list. The list below, the selected file above in a read-only
// pane (a placeholder for a binary file or a folder); an entry opens in the
// desktop's program for it; the pane prints and is searched with the
// process's shared Find dialog; Export copies (or moves) every file into a
// folder the user chooses. Its buttons go into the main window's Tool band
// while its window is active.
#include "components/Protocols.h"
#include "components/ToolWindow.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "controls/targetview/ComponentList.h"
#include "controls/targetview/Export.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class FindDialog;
class FrontEnd;
class ObjectModel;
class QAction;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;

namespace targetview {

class ZVTARGETVIEW_API TargetViewControl : public QWidget, public ToolControl, public FindHost {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvTargetView.TargetViewControl";
    static constexpr const char* kActionId = "ViewTargetModel";

    explicit TargetViewControl(QWidget* parent = nullptr);
    ~TargetViewControl() override;

    // 0 running, 1 no object, -1 no component list (after its message).
    int InitControl(ToolWindow& process) override;
    int ExternalCommand(int envId, int param1, int param2, const QVariant& param3) override;
    void HideEditorDialogs() override;
    // "Tar&get" stands in the menu bar while the view is active.
    QMenu* MergedMenu() override { return mnuExport_; }

    bool FindTextInEditor(const QString& text, bool down, bool matchCase, bool wholeWord, bool scrollTo,
                          bool wrapSearch, int& startX, int& startY, int& stopX, int& stopY, int searchMode) override;
    void ResetSearch() override { anchor_ = {}; }
    int GetSelCheckState() const override { return selCheckState_; }
    void SetSelCheckState(int state) override { selCheckState_ = state; }

    // The commands of the menu, the buttons and the keys.
    void OpenSelectedEntry();
    void ShowSourcePane(bool show);
    void PrintPane();
    void ShowFindDialog(bool find);
    void FindAgain(bool selectedText);
    void ExportTargets();
    void SelectEntry(int row);
    // Runs the command of a Tool band button by key.
    void OnToolButton(const QString& key);

    // What the tests and the driver read.
    const ComponentList& List() const { return list_; }
    QListWidget& ListView() { return *list_view_; }
    ZvtEdit2& Pane() { return *pane_; }
    const QString& ShownPath() const { return shownPath_; }
    QMenu* Menu() const { return mnuExport_; }
    bool SourcePaneShown() const;

private:
    void BuildMenu();
    bool LoadObjectList();
    void ShowSelectedEntry();
    void ShowPlaceholder(int textId);
    void UpdateCommandStates();
    void ApplyEditorOptions();
    void RestoreSplitterRate();
    void SaveSplitterRate();
    void MergeToolButtons(bool merge);
    bool OwnsToolBand() const;
    void ShowListMenu();
    void ShowPaneMenu();
    void OnKey(int key, Qt::KeyboardModifiers modifiers);
    void OnRepositoryEvent(const QString& objectId, bool deleted);
    void CloseWindow();
    FindDialog* Find(bool make) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    FrontEnd* frontEnd_ = nullptr;
    ToolWindow* process_ = nullptr;
    ObjectModel* repository_ = nullptr;
    int subscription_ = 0;
    std::shared_ptr<void> optionsSubscription_;
    QString objectId_;
    ComponentList list_;
    QString shownPath_;
    PaneRange anchor_;
    int selCheckState_ = 0;

    QSplitter* splitter_;
    ZvtEdit2* pane_;
    QListWidget* list_view_;
    QMenu* mnuExport_ = nullptr;
    QAction *mnuOpenFile_ = nullptr, *mnuViewFile_ = nullptr, *sep_ = nullptr, *mnuPrint_ = nullptr,
            *mnuFind_ = nullptr, *sep1_ = nullptr, *mnuExportModel_ = nullptr;
};

}  // namespace targetview
