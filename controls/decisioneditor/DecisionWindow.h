#pragma once
// The decision editor's main window (frmMain): a cool bar with the View
// and Edit tool bars, the decision-type choice and the progress band; four
// panes in a docking splitter (the decision list, the available target
// objects, the program source and the activity log); menus. It shows the
// rows a DecisionSession keeps and runs its commands, asks the questions
// and keeps its arrangement and the target restriction between runs.
#include "controls/decisioneditor/Export.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class FrontEnd;
class KeyedToolBar;
class OptionsDocument;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ActivityLog;
class ActivityLogView;
class Repository;
class RegistrationService;

namespace decisions {
class DecisionSession;
class History;
struct DecisionRow;
}  // namespace decisions

namespace decisioneditor {

class DockSplitter;
class ProgressBand;

class ZVDECISIONEDITOR_API DecisionWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kSettingsSection = "Settings";

    DecisionWindow(FrontEnd& frontEnd, const QString& actionId, QWidget* owner = nullptr);
    ~DecisionWindow() override;

    // The one window of the process while it is open.
    static DecisionWindow* Current();

    // Start-up: opens the history, fills the decision types and loads the
    // list; false when the history cannot be opened or the load was
    // cancelled (the caller then logs and closes).
    bool Init();
    // Offers to replay the project's history (after a successful start).
    void RestoreModifications();

    // Progress members (the band "Progress").
    void ShowProgressBar(int maximum);
    void ShowAdditionalProgressBar(int maximum);
    void IncreaseProgressBar(int step);
    void IncreaseAdditionalProgressBar(int step);
    void SetProgressBar(int value);
    void SetAdditionalProgressBar(int value);
    void HideProgressBar();
    void HideAdditionalProgressBar();
    bool CancelPressed() const;
    bool ProgressVisible() const;

    // The caption: mode 1 rebuilds the base text (tool, workspace, project
    // and the text); other modes show the text in brackets after it.
    void UpdateStatusBar(const QString& text, int mode);

    // Parts for tests and the scenario driver.
    QTreeWidget* DecisionList() const { return lvDecisions_; }
    QTreeWidget* TargetList() const { return lvObjects_; }
    QComboBox* DecisionTypeCombo() const { return cbxEntities_; }
    DockSplitter* Splitter() const { return splitter_; }
    QAction* Command(const QString& name) const;
    QAction* ToolButton(const QString& band, const QString& key) const;
    QLabel* BandCaption(const QString& band) const;
    QPlainTextEdit* SourceView() const { return cwSource_; }
    // The bar above the source that names the decision shown.
    QString SourceBar() const;
    decisions::DecisionSession* Session() const { return session_.get(); }
    bool StartupInProgress() const { return startupInProgress_; }
    void SetStartupInProgress(bool running) { startupInProgress_ = running; }
    bool LoadCancelled() const;
    // Why Init said no, when it gave a reason (empty otherwise).
    const std::string& StartFailure() const { return startFailure_; }
    // Closes as the Close command does (not refused while busy or starting).
    void CloseFromCode();
    // The user's close question, before its workspace closes: how the
    // window then closes as answered, or nothing when it stays (the user
    // cancelled, or it is busy), brought forward where the user left it.
    std::function<void()> AskForWorkspace();
    // Kept open after all (a later question was cancelled): in front again
    // with the keyboard where the user left it.
    void ComeForward();

    // The user's commands, as the menus and buttons run them.
    void SelectDecision(int button = 1);       // the selection routine
    void CheckTarget(QTreeWidgetItem* row);    // a check box of a target row changed
    void CheckTargetId(const QString& targetId, bool checked);
    void ChooseDecisionType(const QString& text);
    void UpdateLinkButtons();
    void UpdateDecisionPanes();
    void ArrangePanes();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceOnScreen(QWidget* owner);
    // Shell (texts, bands, menus, lists, panes).
    void BuildBands();
    void BuildMenus();
    void BuildLists();
    void BuildPanes();
    void LoadWindowTexts();
    void LoadEntityIcons();
    void FitBandToToolbar(KeyedToolBar& toolbar);
    void InitialArrangement();
    void DisableWithoutDecisions();
    void ConnectCommands();
    void SetBusy(bool busy);
    // What the close question came to: close, close with the changes
    // undone (the user's "No"), or stay.
    enum class CloseAnswer { Close, Discard, Stay };
    CloseAnswer AskClose(bool fromUser);
    void CloseAsAnswered(CloseAnswer answer);
    void DiscardChanges();
    bool CloseAllowed(bool fromUser);
    void Unload();

    // Decision list.
    void FillDecisionTypes();
    bool ReloadDecisions();
    void ShowDecisionRows();
    QTreeWidgetItem* AddDecisionItem(const decisions::DecisionRow& row);
    void WriteDecisionItem(QTreeWidgetItem* item, const decisions::DecisionRow& row);
    void SyncSelectionToRows();
    const decisions::DecisionRow* FocusedRow() const;
    void ShowDecisionColumn(int column, bool visible);
    void SetCompleted(bool completed);
    void ShowDecisionProperties();
    void DecisionTypeChosen();
    void ReloadFailed();
    void DecisionRowsChanged();

    // Target list.
    bool FillTargetList(const decisions::DecisionRow& row);
    void ShowTargetRows();
    void ToggleRestriction();
    bool Restricted() const;
    void ShowTargetProperties();
    // Tools > Workspace Options, Project Options, User preferences: the
    // modal options dialog of the document, its Zivolt pages; `title` the
    // menu item's text, followed by `subject` (the project) when given.
    void ShowOptionsDialog(OptionsDocument& document, int title, const QString& subject = {});
    void ShowProjectOptions();
    void TargetRowsChanged();
    QString TypeCaption(const QString& type) const;
    void UnsupportedType(const QString& type);

    // Source pane.
    void ShowSourceOf(const decisions::DecisionRow* row);
    void ClearSourcePane();
    void ShowSourcePane(const QString& name);
    // The workspace's records (cross-reference elements), opened for reading on first use.
    const Repository* Records();

    // Editing commands.
    void LinkSelectedTargets(bool link);
    void CopyTargets();
    void PasteTargets();
    void DeleteAllResolutions();
    void UndoChanges();
    // File > Save: the changes go to the history and the editor is clean;
    // false, nothing changed, when the history refuses them.
    bool SaveChanges();
    void ClearHistory();
    void LinkNewTarget();
    void RunAutoResolve(int scope);
    void DeleteOrphanDecisions();
    void SetUndoEnabled(bool enabled);
    void EditToolClicked(const QString& key);
    void ViewToolClicked(const QString& key);
    void ShowErrors(const QString& objectId, int errorNumber);

    void Message(const QString& text, int icon);
    QString Question(const QString& text, const QStringList& buttons, int icon);

    FrontEnd& frontEnd_;
    QString actionId_;
    bool startupInProgress_ = false;
    bool closing_ = false;
    bool answered_ = false;  // the close question was answered before this close
    bool unloaded_ = false;
    QPointer<QWidget> keptField_;  // where the caret was when the workspace's close asked
    QString captionBase_;
    std::string startFailure_;
    std::unique_ptr<decisions::DecisionSession> session_;
    std::unique_ptr<decisions::History> history_;
    std::unique_ptr<Repository> records_;
    std::unique_ptr<RegistrationService> registration_;
    bool recordsTried_ = false;
    std::map<QString, QString> typeNames_;  // decision type combo text -> type name
    std::map<QString, QIcon> entityIcons_;  // by entity type name

    KeyedToolBar* tbView_ = nullptr;
    KeyedToolBar* tbEdit_ = nullptr;
    KeyedToolBar* bandType_ = nullptr;
    KeyedToolBar* bandProgress_ = nullptr;
    std::map<QString, QLabel*> bandCaptions_;
    QComboBox* cbxEntities_ = nullptr;
    ProgressBand* progress_ = nullptr;
    DockSplitter* splitter_ = nullptr;
    QTreeWidget* lvDecisions_ = nullptr;
    QTreeWidget* lvObjects_ = nullptr;
    QLabel* cwWorkspace_ = nullptr;
    QPlainTextEdit* cwSource_ = nullptr;
    ActivityLogView* logView_ = nullptr;
    std::unique_ptr<ActivityLog> log_;  // the editor's pane and the workbench's log
    QMenu* popupDecision_ = nullptr;
    QMenu* popupObject_ = nullptr;
    std::map<QString, QAction*> commands_;
    bool fillingTargets_ = false;
};

}  // namespace decisioneditor
