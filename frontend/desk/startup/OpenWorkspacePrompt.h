#pragma once
// The open-or-new prompt: create a workspace (a name and a folder) or open
// an existing workspace file, with "Show this dialog at start-up".
#include "frontend/desk/Export.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class ZIVODESK_API OpenWorkspacePrompt : public QDialog {
    Q_OBJECT
public:
    OpenWorkspacePrompt(QWidget* owner, const QString& defaultFolder, const QString& recentWorkspace,
                        bool promptOnStart);
    // The workspace file chosen: FOLDER/NAME.zvp for a new one; empty when
    // the entries do not name one.
    QString WorkspaceFile() const;
    bool PromptOnStart() const;
    void accept() override;

private:
    void UpdateState();
    QRadioButton* new_;
    QRadioButton* open_;
    QLineEdit* name_;
    QLineEdit* folder_;
    QLineEdit* file_;
    QCheckBox* showAtStart_;
};

// Shows the prompt through the dialog service; empty when nothing was chosen.
ZIVODESK_API QString PromptOpenWorkspace(const QString& defaultFolder, const QString& recentWorkspace, bool& promptOnStart);
