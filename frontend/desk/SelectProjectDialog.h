#pragma once
// "Select Project": the workspace's projects in a list, a project made on
// the spot with New (or the Insert key), and, when objects are being
// included, how: copied, moved out of the current project or out of every
// project, optionally with everything they reference or that references
// them. The dialog changes nothing but through New; its caller acts on the
// answer.
#include "frontend/desk/Export.h"

#include <QDialog>

class FrontEnd;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class WindowDialogs;

class ZIVODESK_API SelectProjectDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Copy, Select };
    enum class Transfer { Copy, Move, MoveFromAll };
    enum ReturnCode { kChosen = 0, kCancelled = 1 };

    // `excludeCurrent` leaves the current project out of the list; a list
    // left empty is said at once and OK stays disabled until New makes one.
    SelectProjectDialog(FrontEnd& frontEnd, WindowDialogs& dialogs, Mode mode, bool excludeCurrent,
                        QWidget* parent = nullptr);

    // kChosen after OK or a double click on a project, kCancelled otherwise.
    int RetCode() const { return result() == QDialog::Accepted ? kChosen : kCancelled; }
    // The name of the selected project; empty when none is.
    QString ProjectName() const;
    Transfer ChosenTransfer() const;
    bool IncludeReferenced() const;
    bool IncludeReferencing() const;
    // New: asks for a name and makes the project; true when it was made.
    bool NewProject();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Fill(bool excludeCurrent);
    void AddProject(const QString& name);
    void Warn(const QString& text);

    FrontEnd& frontEnd_;
    WindowDialogs& dialogs_;
    QTreeWidget* projects_ = nullptr;
    QPushButton* ok_ = nullptr;
    QCheckBox* fillUp_[2] = {};
    QRadioButton* copy_ = nullptr;
    QRadioButton* move_ = nullptr;
    QRadioButton* moveFromAll_ = nullptr;
};
