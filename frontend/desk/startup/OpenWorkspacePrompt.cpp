/*
 * Asks for a workspace to create or open and turns the entries into one workspace file path. The
 * two radio buttons decide which fields count: UpdateState enables them, WorkspaceFile builds the
 * path from them, and accept checks that path before the dialog may close. PromptOpenWorkspace
 * runs the dialog modally and reads the path and the start-up box from it afterwards. No workspace
 * is created or opened here; the caller gets just the path, or an empty string.
 */
#include "frontend/desk/startup/OpenWorkspacePrompt.h"

#include "dialogs/DialogService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr const char* kTitle = "Open or New Workspace";

// A workspace name is one plain file name.
bool IsPlainName(const QString& name) {
    // Separators are among the refused characters, so a name cannot lead out of the chosen folder:
    // "a/b" fails here and ".." below, while "My.Work" passes.
    static const QRegularExpression bad(R"([/\\:*?"<>|])");
    return !name.isEmpty() && name != "." && name != ".." && !name.contains(bad);
}

}  // namespace

OpenWorkspacePrompt::OpenWorkspacePrompt(QWidget* owner, const QString& defaultFolder,
                                         const QString& recentWorkspace, bool promptOnStart)
    : QDialog(owner) {
    setObjectName("OpenWorkspacePrompt");
    setWindowTitle(kTitle);
    new_ = new QRadioButton("Create a &new workspace");
    new_->setObjectName("rbNew");
    open_ = new QRadioButton("&Open an existing workspace");
    open_->setObjectName("rbOpen");
    name_ = new QLineEdit;
    name_->setObjectName("edName");
    folder_ = new QLineEdit(QDir::toNativeSeparators(defaultFolder));
    folder_->setObjectName("edFolder");
    file_ = new QLineEdit(recentWorkspace);
    file_->setObjectName("edFile");
    auto* browseFolder = new QPushButton("&Browse...");
    browseFolder->setObjectName("cmdBrowseFolder");
    auto* browseFile = new QPushButton("B&rowse...");
    browseFile->setObjectName("cmdBrowseFile");
    showAtStart_ = new QCheckBox("&Show this dialog at start-up");
    showAtStart_->setObjectName("cbxShowAtStart");
    showAtStart_->setChecked(promptOnStart);

    auto* grid = new QGridLayout;
    grid->addWidget(new_, 0, 0, 1, 3);
    grid->addWidget(new QLabel("Name:"), 1, 0);
    grid->addWidget(name_, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Folder:"), 2, 0);
    grid->addWidget(folder_, 2, 1);
    grid->addWidget(browseFolder, 2, 2);
    grid->addWidget(open_, 3, 0, 1, 3);
    grid->addWidget(new QLabel("File:"), 4, 0);
    grid->addWidget(file_, 4, 1);
    grid->addWidget(browseFile, 4, 2);
    grid->setColumnMinimumWidth(1, 320);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so OK reaches the override with its checks and not the base
    // version directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Filling this layout makes the dialog the parent of the widgets made above without one; as
    // siblings there, the two radio buttons exclude each other.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(showAtStart_);
    layout->addWidget(buttons);

    connect(browseFolder, &QPushButton::clicked, this, [this] {
        // A copy is edited, and the field changes only when the dialog reports a choice.
        QString folder = folder_->text();
        if (DialogService::ChooseDirectory("Workspace Folder", folder)) folder_->setText(folder);
    });
    connect(browseFile, &QPushButton::clicked, this, [this] {
        QString file = file_->text();
        int index = 1;
        QString dir = QFileInfo(file).absolutePath();
        if (DialogService::FileDialog("Open Workspace", kOpenDialog, "Workspaces (*.zvp)|*.zvp", file, index, dir))
            file_->setText(file);
    });
    // A switch toggles both buttons and so runs UpdateState twice; that does no harm, as it just
    // derives the enabled states from new_ again.
    for (QRadioButton* radio : {new_, open_}) connect(radio, &QRadioButton::toggled, this, [this] { UpdateState(); });
    (recentWorkspace.isEmpty() ? new_ : open_)->setChecked(true);
    UpdateState();
    // The caret where the user types first: the new workspace's name, or the
    // file to open (the radio buttons took it, and the name went nowhere).
    (recentWorkspace.isEmpty() ? name_ : file_)->setFocus();
}

// The texts of the side switched off are kept, so switching back brings them up again.
void OpenWorkspacePrompt::UpdateState() {
    const bool creating = new_->isChecked();
    name_->setEnabled(creating);
    folder_->setEnabled(creating);
    file_->setEnabled(!creating);
}

QString OpenWorkspacePrompt::WorkspaceFile() const {
    if (open_->isChecked()) {
        const QString file = file_->text().trimmed();
        // "/work/Demo.ZVP" is accepted, while "/work/Demo" yields an empty result, which accept
        // reports. A relative path is resolved against the current directory.
        return file.endsWith(".zvp", Qt::CaseInsensitive) ? QDir::cleanPath(QFileInfo(file).absoluteFilePath())
                                                          : QString();
    }
    const QString name = name_->text().trimmed();
    const QString folder = QDir::fromNativeSeparators(folder_->text().trimmed());
    if (!IsPlainName(name) || folder.isEmpty()) return {};
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name + ".zvp"));
}

bool OpenWorkspacePrompt::PromptOnStart() const { return showAtStart_->isChecked(); }

// A new workspace needs both its file and the folder of the same name to be free: for
// "/work/Demo.zvp", "/work/Demo" is tested too. An existing one must be a file, so a folder named
// "Demo.zvp" is refused.
void OpenWorkspacePrompt::accept() {
    const QString file = WorkspaceFile();
    QString problem;
    if (file.isEmpty())
        problem = new_->isChecked() ? "Enter a workspace name (a plain file name) and a folder."
                                    : "Choose a workspace file (.zvp).";
    else if (new_->isChecked() && (QFileInfo::exists(file) || QFileInfo::exists(file.chopped(4))))
        problem = QString("The workspace %1 already exists.").arg(file);
    else if (open_->isChecked() && !QFileInfo(file).isFile())
        problem = QString("The workspace %1 does not exist.").arg(file);
    // Returning without the base call keeps the dialog open with its entries, so the user can mend
    // them.
    if (!problem.isEmpty()) {
        DialogService::MessageBox(problem, kTitle, {"OK"});
        return;
    }
    QDialog::accept();
}

QString PromptOpenWorkspace(const QString& defaultFolder, const QString& recentWorkspace, bool& promptOnStart) {
    OpenWorkspacePrompt prompt(DialogService::Owner(), defaultFolder, recentWorkspace, promptOnStart);
    const int result = DialogService::ExecModal(prompt);
    // Read after Cancel too, so a changed start-up box counts even when no workspace is chosen.
    promptOnStart = prompt.PromptOnStart();
    return result == QDialog::Accepted ? prompt.WorkspaceFile() : QString();
}
