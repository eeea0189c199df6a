/*
 * Builds the folder chooser and runs it modally on behalf of two free functions. Both go through
 * Run, which shows the dialog by way of DialogService and copies the answers back after OK. Inside
 * the dialog, ShowFolder sets the listed folder and the path box together, and the user may then
 * type something else into the box; accept() takes the box's text, not the list's folder. The
 * state of "Apply to All" outlives the dialog in a file-level variable that accept() writes and
 * ChooseExportDir reads.
 */
#include "dialogs/DirectoryChooser.h"

#include "dialogs/DialogService.h"
#include "dialogs/InputBox.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// "Apply to All" at the last OK of any chooser.
bool g_applyToAll = false;

// True when the folder holds an ordinary file (hidden ones do not count).
bool HoldsFiles(const QString& folder) {
    // A folder that does not exist lists nothing, so a typed path that is still to be created
    // counts as holding no files.
    return !QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

// "/tmp/a" becomes "/tmp/a/", while "/" stays as it is.
QString WithSlash(QString path) { return path.endsWith(u'/') ? path : path + u'/'; }

// The caller's `path` and `moveResult` are written only after OK. A null `moveResult` starts "Move
// files" unticked and drops its answer.
bool Run(const QString& caption, QString& path, bool showMove, bool* moveResult, bool showAll) {
    DirectoryChooser chooser(caption, path, showMove, moveResult && *moveResult, showAll, DialogService::Owner());
    if (DialogService::ExecModal(chooser) != QDialog::Accepted) return false;
    path = chooser.ChosenPath();
    if (moveResult) *moveResult = chooser.Move();
    return true;
}

}  // namespace

bool ChooseDir(const QString& caption, QString& path, bool showMoveFlag, bool* moveResult) {
    return Run(caption, path, showMoveFlag, moveResult, false);
}

bool ChooseExportDir(const QString& caption, QString& path, bool& moveResult, bool& all) {
    const bool chosen = Run(caption, path, true, &moveResult, true);
    // Read after Cancel as well: only accept() writes the variable, so it then still holds the
    // answer of an earlier OK.
    all = g_applyToAll;
    return chosen;
}

DirectoryChooser::DirectoryChooser(const QString& caption, const QString& path, bool showMove, bool move,
                                   bool showAll, QWidget* parent)
    : QDialog(parent) {
    using namespace chooser_text;
    setObjectName("frmChooseDir");
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    auto* lookIn = new QLabel(kLookIn);
    lookIn->setObjectName("Label2");
    auto* up = new QToolButton;
    up->setObjectName("LevelUp");
    up->setToolTip(kLevelUpTip);
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    auto* newFolder = new QToolButton;
    newFolder->setObjectName("NewFolder");
    newFolder->setToolTip(kNewFolderTip);
    newFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    auto* tools = new QHBoxLayout;
    tools->addWidget(lookIn, 1);
    tools->addWidget(up);
    tools->addWidget(newFolder);
    grid->addLayout(tools, 0, 0, 1, 2);

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    // The model is rooted at the top of the file system, so ShowFolder can reach another folder
    // just by changing the view's root index.
    model_->setRootPath("/");
    list_ = new QListView;
    list_->setObjectName("Dir1");
    list_->setModel(model_);
    lookIn->setBuddy(list_);
    grid->addWidget(list_, 1, 0, 1, 2);

    auto* directory = new QLabel(kDirectory);
    directory->setObjectName("Label1");
    pathBox_ = new QLineEdit;
    pathBox_->setObjectName("Text1");
    directory->setBuddy(pathBox_);
    grid->addWidget(directory, 2, 0);
    grid->addWidget(pathBox_, 2, 1);

    move_ = new QCheckBox(kMoveFiles);
    move_->setObjectName("CheckBoxMove");
    // A hidden box keeps its check state, so without the option Move() gives back the value the
    // caller passed in.
    move_->setVisible(showMove);
    move_->setChecked(move);
    all_ = new QCheckBox(kApplyToAll);
    all_->setObjectName("cbxAll");
    all_->setVisible(showAll);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(move_);
    buttons->addWidget(all_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(420, 360);

    connect(ok, &QPushButton::clicked, this, &DirectoryChooser::accept);
    connect(cancel, &QPushButton::clicked, this, &DirectoryChooser::reject);
    connect(up, &QToolButton::clicked, this, &DirectoryChooser::LevelUp);
    connect(newFolder, &QToolButton::clicked, this, [this] {
        InputBoxOptions options;
        options.title = kNewFolder;
        options.maxBytes = 255;
        options.helpContext = 1390040;
        // The object-name check refuses "/", "." and "..", so the new folder lies directly in the
        // one shown.
        options.isObjectName = true;
        const QString name = InputBoxLtd(kEnterName, options);
        // An empty name means the input box was cancelled. CreateFolder reports a failure itself,
        // so its result is not needed here.
        if (!name.isEmpty()) CreateFolder(name);
    });
    connect(list_, &QListView::activated, this,
            [this](const QModelIndex& index) { ShowFolder(model_->filePath(index)); });

    // The typed path when it is a folder; else the working folder.
    const QFileInfo start(path);
    ShowFolder(!path.isEmpty() && start.isDir() ? start.absoluteFilePath() : QDir::currentPath());
    // ShowFolder has just overwritten the box, so the caller's text is put back last. A missing
    // "/a/new" thus stays in the box while the list shows the working folder.
    if (!path.isEmpty()) pathBox_->setText(path);
}

bool DirectoryChooser::Move() const { return move_->isChecked(); }
// A chooser without the box answers false, so an OK there also resets the remembered state.
bool DirectoryChooser::All() const { return !all_->isHidden() && all_->isChecked(); }

void DirectoryChooser::ShowFolder(const QString& folder) {
    // Cleaning removes "..", doubled and trailing slashes as text: "/a/b/../c/" is kept as "/a/c".
    folder_ = QDir::cleanPath(folder);
    list_->setRootIndex(model_->index(folder_));
    pathBox_->setText(folder_);
}

// Starts from the folder listed, not from the text typed: with "/a/b" listed and "/x" in the box,
// both show "/a" afterwards.
void DirectoryChooser::LevelUp() {
    QDir dir(folder_);
    if (dir.cdUp()) ShowFolder(dir.absolutePath());  // at the root nothing happens
}

bool DirectoryChooser::CreateFolder(const QString& name) {
    // mkdir makes a single level and also fails when the name is already there, which leads to the
    // message. The list stays on the parent folder.
    if (QDir(folder_).mkdir(name)) return true;
    DialogService::MessageBox(QString::fromLatin1(chooser_text::kCannotCreate).arg(name), chooser_text::kTitle, {"OK"});
    return false;
}

void DirectoryChooser::accept() {
    QString path = pathBox_->text().trimmed();
    if (path.isEmpty()) path = folder_;
    // The question depends on the exact caption, so a caller that words it differently gets no
    // question. Closing the box counts as "No", since only "Yes" goes on.
    if (windowTitle() == QLatin1String(chooser_text::kExportCaption) && HoldsFiles(path) &&
        DialogService::MessageBox(chooser_text::kExportIntoFiles, chooser_text::kTitle, {"Yes", "No"}) != "Yes")
        return;  // the chooser stays open
    // Both results are stored before the base class ends the modal loop, because Run reads the
    // path as soon as ExecModal returns.
    chosen_ = WithSlash(path);
    g_applyToAll = All();
    QDialog::accept();
}

void DirectoryChooser::keyPressEvent(QKeyEvent* event) {
    // Backspace outside the path box goes one level up.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && focusWidget() != pathBox_) {
        LevelUp();
        return;
    }
    // Everything else, including Backspace with a modifier, goes to QDialog, which handles Esc and
    // Enter.
    QDialog::keyPressEvent(event);
}
