#pragma once
// The prompt after a registration: assign the new objects to the current
// project, verify them, or both. The answers are kept in the user options
// (group "AfterRegistration": Assign, Verify, Ask); with "Never ask again"
// the stored answers decide silently from then on.
#include "frontend/desk/Export.h"

#include <QDialog>

#include <functional>

class OptionsDocument;
class QCheckBox;
class QLabel;

struct VerifyChoice {
    bool assign = false;
    bool verify = false;
};

// The stored answers as read ("true", "false", other or empty).
struct StoredAnswers {
    QString assign, verify, ask;
};
ZIVODESK_API StoredAnswers ReadStoredAnswers(const OptionsDocument& userOptions);

class ZIVODESK_API AskForVerifyDialog : public QDialog {
    Q_OBJECT
public:
    // `projectCurrent`: a project is current, so the new objects always go
    // into it (the assign box is grayed).
    AskForVerifyDialog(QWidget* owner, int count, const QString& projectName, bool projectCurrent,
                       const StoredAnswers& stored);
    // The answer after OK; Cancel answers Assign only when a project is current.
    VerifyChoice Choice() const;
    // Writes the boxes back into the user options after OK.
    void Store(OptionsDocument& userOptions) const;
    // Opens an options document's dialog: "WorkspaceOptions",
    // "ProjectOptions" or "UserPreferences".
    std::function<void(const QString& key)> openOptions;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Couple();
    QString FittedAssignCaption(const QString& text) const;

    bool projectCurrent_;
    Qt::CheckState initialVerify_;
    QCheckBox* assign_;
    QCheckBox* verify_;
    QCheckBox* neverAsk_;
};

// Asks (or answers from the stored answers) for `count` objects just
// registered; the dialog goes through the dialog service.
ZIVODESK_API VerifyChoice AskForVerify(OptionsDocument& userOptions, int count, const QString& projectName,
                          bool projectCurrent, const std::function<void(const QString&)>& openOptions = {});
