#pragma once
// The Find and Replace dialog: one modeless dialog for all editors of the
// process, bound to the edit pane of the editor that opened it last (or
// whose window became active while it was up). Find Next searches the bound
// pane from the caret, downwards or upwards, wrapping, in the whole text or
// in the selection the search began with.
#include "controls/codeeditor/ZvtEdit2.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;

class ZVCODEEDITOR_API FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* owner);

    void SetZvtEdit(ZvtEdit2* pane);
    ZvtEdit2* GetZvtEdit() const { return pane_; }
    // Shows the Find (true) or the Replace (false) page.
    void SelectTab(bool find);

    QString FindWhat() const;
    void SetFindWhat(const QString& text);
    bool MatchCase() const;
    bool WholeWord() const;
    QCheckBox& SelectionCheck() { return *selectionCheck_; }

    // True while a search of the dialog runs: the selection changes it
    // causes are not the user's.
    bool Locked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    bool ReplaceAllRunning() const { return replaceAll_; }

    // Searches the bound pane; false when nothing was found.
    bool FindNext();
    // Replaces the selection when it is a match, then finds the next one.
    bool Replace();
    // Replaces every match in the range; the number replaced.
    int ReplaceAll();

private:
    PaneRange SearchRange() const;
    void Search(bool forward);

    QPointer<ZvtEdit2> pane_;
    QTabBar* tabs_;
    QComboBox* findWhat_;
    QComboBox* replaceWith_;
    QLabel* replaceLabel_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QCheckBox* selectionCheck_;
    QCheckBox* upwards_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
    QLabel* status_;
    bool locked_ = false;
    bool replaceAll_ = false;
};
