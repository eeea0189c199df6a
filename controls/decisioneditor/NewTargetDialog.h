#pragma once
// The "Link New Target" dialog (frmNewTarget): asks for the name of a new
// target of the current target type. It offers the quoted literals of the
// selected decisions' sources (filtered by a "Names Like" pattern and a
// length range kept between runs) and, for data ports, the connectors of
// the workspace; the name is checked at every keystroke and OK is enabled
// only for a usable name that no object of the type bears.
#include "controls/decisioneditor/Export.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class FrontEnd;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class Repository;

namespace decisions {
class DecisionSession;
}

namespace decisioneditor {

class ZVDECISIONEDITOR_API NewTargetDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kSettingsSection = "Constants";

    // `records` gives the sources' cross-reference data (may be null);
    // `restricted`: connectors of the current project only.
    NewTargetDialog(FrontEnd& frontEnd, decisions::DecisionSession& session, const Repository* records,
                    bool restricted, QWidget* owner = nullptr);
    ~NewTargetDialog() override;

    // Shows the dialog for a target type with a proposed name; the name as
    // typed after OK, nullopt after Cancel or a close.
    std::optional<QString> DisplayDialog(const QString& targetType, const QString& defaultName);

    // Parts for tests and the scenario driver.
    QTreeWidget* Literals() const { return lvNewObjects_; }
    QTreeWidget* Connectors() const { return lvNewConnectors_; }
    QLineEdit* NameField() const { return txtName_; }
    QLineEdit* PatternField() const { return txtPattern_; }
    QSlider* MinimumSlider() const { return sliderMin_; }
    QSlider* MaximumSlider() const { return sliderMax_; }
    QLabel* MessageLabel() const { return msg_; }
    QPushButton* OkButton() const { return ok_; }
    QTabWidget* Tabs() const { return tabs_; }

    // The literal candidates found and the connectors ("NAME|True").
    const std::vector<QString>& ConstantCandidates() const { return constants_; }

private:
    void CollectConstants();
    void FillConstantList();
    void CollectConnectors();
    void FillConnectorList();
    void CheckName();
    bool Available(const QString& name) const;
    void SaveSettings();

    FrontEnd& frontEnd_;
    decisions::DecisionSession& session_;
    const Repository* records_;
    bool restricted_;
    QString type_;
    bool accepted_ = false;
    bool writingName_ = false;
    std::vector<QString> constants_;
    std::vector<std::pair<QString, bool>> connectors_;
    QTabWidget* tabs_;
    QTreeWidget* lvNewObjects_;
    QTreeWidget* lvNewConnectors_;
    QWidget* picturePad_;
    QSlider* sliderMin_;
    QSlider* sliderMax_;
    QLabel* lblName_;
    QLineEdit* txtName_;
    QLabel* msg_;
    QLineEdit* txtPattern_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace decisioneditor
