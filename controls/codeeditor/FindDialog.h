#pragma once
// The Find and Replace dialog: one modeless dialog for every view of the
// process that hosts an edit pane (the source editor, and other views
// through the component "ZvCodeEditor.FindServer"). It works on one bound
// pane at a time and does not search by itself: Find Next works out the
// search region and hands it to the pane's host view (FindHost), which keeps
// the anchor of the search cycle. Three modes: plain text, regular
// expressions, wildcards; construct menus insert their syntax; the texts
// searched for and the replacements are kept in the user's settings.
#include "components/Protocols.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimer;
class QToolButton;
class ToolWindowHost;

// Search modes, as GetSearchMode gives them.
enum SearchMode { kPlainText = 0, kRegularExpression = 1, kWildcards = 2 };

// States of "Search in Selection".
enum SelectionState { kSelectionOff = 0, kSelectionOn = 1, kSelectionRunning = 2 };

class ZVCODEEDITOR_API FindDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_PROPERTY(bool bReplaceAll READ ReplaceAllRunning)
public:
    explicit FindDialog(QWidget* owner);
    ~FindDialog() override;

    // The main window's services: its content is disabled during Replace
    // All, its status panel 2 shows where Replace All ended, and its
    // running operations disable the dialog. The host given last is used,
    // while its main window lives.
    void SetToolHost(ToolWindowHost* host);

    // Binds the dialog to a pane (null unbinds); hosts call it again on
    // every selection change of the pane while the dialog is visible.
    Q_INVOKABLE void SetZvtEdit(QWidget* pane);
    Q_INVOKABLE QWidget* GetZvtEdit() const { return pane_; }
    // Forgets the remembered search range; Search in Selection unchecked.
    Q_INVOKABLE void ResetRange();
    // 0 plain text, 1 regular expressions, 2 wildcards, -1 none.
    Q_INVOKABLE int GetSearchMode() const;
    // Selects the tab with key "Find" or "Replace".
    Q_INVOKABLE void SelectTab(const QString& key);
    void SelectTab(bool find) { SelectTab(QString::fromLatin1(find ? "Find" : "Replace")); }
    Q_INVOKABLE void LoadFindReplaceHistory();
    Q_INVOKABLE void SaveFindReplaceHistory() const;

    QString FindWhat() const;
    void SetFindWhat(const QString& text);
    // Shown, raised and active, the caret in Find What with its text
    // selected: what the user types next goes there, never into the source.
    void ShowWithKeyboard();
    QString ReplaceWith() const;
    bool MatchCase() const;
    bool WholeWord() const;
    bool SearchDown() const;
    QCheckBox& SelectionCheck() { return *selectionCheck_; }
    PaneRange RememberedRange() const { return range_; }
    QStringList FindHistory() const;
    QStringList ReplaceHistory() const;
    QString CurrentTabKey() const;

    // True while a search of the dialog (or a host's find-again key) runs:
    // the selection changes it causes take no new range and keep the anchor.
    bool Locked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    // True while Replace All runs.
    bool ReplaceAllRunning() const { return replaceAll_; }

    // The commands of the buttons.
    void FindNext();
    void Replace();
    void ReplaceAll();
    // The construct menus (for the tests: the item by its object name).
    QMenu& FindConstructMenu(int mode);
    QMenu& ReplaceConstructMenu();

    struct Construct;

protected:
    void showEvent(QShowEvent* event) override;
    // Esc and the close box are Cancel: hidden, unbound, the pane focused.
    void reject() override { Cancel(); }

private:
    void LoadCaptions();
    void BuildConstructMenus();
    void AddConstructs(QMenu& menu, const Construct* first, const Construct* last, QComboBox& box);
    void InsertConstruct(QComboBox& box, const Construct& construct);
    void RememberCaret(QComboBox& box);
    void ApplyTabLayout();
    void ApplySearchMode();
    void OnSelectionState(int state);
    // The region a search of FindNext or Replace covers.
    PaneRange SearchRegion(PaneRange selection, bool down);
    void SetSelectionState(int state);
    void UpdateButtons();
    void OnTimer();
    void Cancel();
    void ShowHelp();
    void EnableControls(bool enabled);
    FindHost* Host() const;
    // The region of a search that does not start from a checked box.
    PaneRange TakeSearchRange(PaneRange selection);
    // Starts a search in the selection: the caret goes to its start (down) or
    // its end (up) and the selection becomes the remembered range.
    void CollapseSelection(const PaneRange& selection, bool toStart);
    bool SearchThroughHost(bool down, bool scroll, bool wrap, PaneRange& region);
    bool IsCurrentMatch(int mode);
    void KeepClearOfMatch();
    // The region after a replacement on line `line` that changed the line's
    // length from `lengthBefore`.
    void AdjustRegion(PaneRange& region, int line, int lengthBefore) const;
    // The replacement of the selected match; false when the pane refused.
    bool ReplaceMatch(int mode, PaneRange& region);
    ToolWindowHost* ToolHost() const { return toolHostWindow_ ? toolHost_ : nullptr; }
    void AddHistories();
    // The statement columns have no room for a replacement: the text past
    // the right margin would move.
    void ShowNoRoomBeforeSequence();
    void ShowInformation(const QString& text, const QString& title);

    QPointer<ZvtEdit2> pane_;
    ToolWindowHost* toolHost_ = nullptr;
    QPointer<QWidget> toolHostWindow_;
    PaneRange range_;
    bool locked_ = false;
    bool replaceAll_ = false;
    struct CaretMemory {
        int start = 0, length = 0;
    } findCaret_, replaceCaret_;

    QTabBar* tabs_;
    QLabel *findWhatLabel_, *replaceWithLabel_;
    QComboBox *findWhat_, *replaceWith_;
    QToolButton *findConstruct_, *replaceConstruct_;
    QPushButton *findNext_, *replace_, *replaceAllButton_, *cancel_, *help_;
    QCheckBox *wholeWord_, *matchCase_, *selectionCheck_, *wrap_;
    QGroupBox *modeFrame_, *directionFrame_;
    QRadioButton* modes_[3];
    QRadioButton *up_, *down_;
    QMenu *popupFind_, *popupFindWild_, *popupReplace_;
    QTimer* timer_;
};
