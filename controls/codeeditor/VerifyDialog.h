#pragma once
// The Verify dialog: after a save, asks whether the verified objects the
// save affects are to be verified again. Collapsed it shows the question;
// Details opens the list of the objects (checked: to be verified; the
// project each is verified in) and the list of the workspace's projects.
// It only records the choices, apart from assigning an object to a project
// when the user agrees to it.
#include "controls/codeeditor/Export.h"
#include "services/content/Reverify.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class FrontEnd;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ZVCODEEDITOR_API VerifyDialog final : public QDialog {
    Q_OBJECT
public:
    VerifyDialog(FrontEnd& frontEnd, std::vector<std::string> affected, QWidget* owner = nullptr);

    // Yes pressed (or set by the caller that does not show the dialog).
    bool OK = false;
    bool DoNotAsk() const;
    bool DetailsEnabled() const;
    // Opens and fills the details once.
    void Details();
    // The object list, top to bottom.
    std::vector<reverify::VerifyItem> Items() const;

    // For tests and the caller: the question as shown.
    QString Question() const;
    QTreeWidget& ObjectList() { return *lvObj_; }
    QListWidget& ProjectList() { return *lvPrj_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Esc presses "&Options...", not "&No"; Shift+F10 on the object list
    // opens its pop-up.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ObjectSelected(QTreeWidgetItem* item);
    // The check pop-up of the object list, at `at` on the screen.
    void ShowCheckMenu(const QPoint& at);
    // The verification options of the project chosen in the project list.
    void ShowProjectOptions();
    void ProjectChecked(QListWidgetItem* project);
    void SetChecks(bool checked, bool selectedOnly);

    FrontEnd& frontEnd_;
    std::vector<std::string> affected_;
    std::string scopeId_;
    bool updatingProjects_ = false;
    QLabel *lblMsg_, *lblExplanation_;
    QPushButton *cmdDetails_, *cmdOK_, *cmdCancel_, *cmdOptions_;
    QCheckBox* chkSilent_;
    QWidget* details_;
    QTreeWidget* lvObj_;
    QListWidget* lvPrj_;
};
