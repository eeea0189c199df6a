/*
 * Builds a dialog that picks one project from a list and, in Copy mode, also asks how objects are
 * to be transferred. The constructor makes the widgets, connects them and fills the list last; the
 * accessors then read the answer straight from the widgets. NewProject is the one path that
 * changes the workspace, and it adds the new project to the list already shown instead of reading
 * the list again. The Copy mode widgets stay null in Select mode, and the accessors depend on
 * that.
 */
#include "frontend/desk/SelectProjectDialog.h"

#include "dialogs/DialogService.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/ObjectNames.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kTitle = DialogService::ProductName();
constexpr const char* kProjectType = "FOLDER";

}  // namespace

SelectProjectDialog::SelectProjectDialog(FrontEnd& frontEnd, WindowDialogs& dialogs, Mode mode, bool excludeCurrent,
                                         QWidget* parent)
    : QDialog(parent), frontEnd_(frontEnd), dialogs_(dialogs) {
    const StringTable& strings = frontEnd.Strings();
    // Captions come from the string table by number; the English text stands in when the table has
    // none.
    auto text = [&](int id, const char* fallback) {
        const std::string found = strings.Text(id);
        return found.empty() ? tr(fallback) : Text(found);
    };
    setObjectName(QStringLiteral("frmOpenProject"));
    setWindowTitle(text(265, "Select Project"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    projects_ = new QTreeWidget(this);
    projects_->setObjectName(QStringLiteral("tvProjects"));
    projects_->setHeaderHidden(true);
    projects_->setRootIsDecorated(false);
    projects_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* create = new QPushButton(text(261, "&New"), this);
    create->setObjectName(QStringLiteral("cmdNew"));
    // Without this a push button in a dialog becomes the default when it gets the focus, and Enter
    // would no longer mean OK.
    create->setAutoDefault(false);
    ok_ = new QPushButton(text(262, "OK"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(text(263, "Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(create);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addWidget(projects_, 0, 0);
    layout->addLayout(buttons, 0, 1);

    if (mode == Mode::Copy) {
        // The order matters: index 0 is read by IncludeReferenced and index 1 by
        // IncludeReferencing.
        const std::pair<int, const char*> boxes[] = {{260, "Include All Referenced O&bjects"},
                                                     {256, "Include All &Referencing Objects"}};
        int row = 1;
        for (int i = 0; i < 2; ++i) {
            fillUp_[i] = new QCheckBox(text(boxes[i].first, boxes[i].second), this);
            fillUp_[i]->setObjectName(QStringLiteral("chkFillUp%1").arg(i));
            layout->addWidget(fillUp_[i], row++, 0, 1, 2);
        }
        // At most one of the two closures: checking one clears the other.
        for (int i = 0; i < 2; ++i)
            connect(fillUp_[i], &QCheckBox::toggled, this, [this, i](bool on) {
                // With two boxes, 1 - i is the other one (0 gives 1, 1 gives 0). Clearing it fires
                // this handler again with `on` false, which ends the exchange.
                if (on) fillUp_[1 - i]->setChecked(false);
            });
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line, row++, 0, 1, 2);
        copy_ = new QRadioButton(text(257, "&Copy"), this);
        copy_->setObjectName(QStringLiteral("optCopy"));
        move_ = new QRadioButton(text(258, "&Move From Current Project"), this);
        move_->setObjectName(QStringLiteral("optMove"));
        moveFromAll_ = new QRadioButton(text(259, "Move From &All Projects"), this);
        moveFromAll_->setObjectName(QStringLiteral("optMoveFromAll"));
        // Radio buttons with the same parent exclude one another, so no button group is needed.
        for (QRadioButton* option : {copy_, move_, moveFromAll_}) layout->addWidget(option, row++, 0, 1, 2);
        copy_->setChecked(true);
    }
    connect(create, &QPushButton::clicked, this, [this] { NewProject(); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(projects_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // The current item can be unselected, since Ctrl+click clears a selection without moving
        // the current item. OK accepts without this test, so a caller must be ready for an empty
        // ProjectName.
        if (projects_->currentItem() && projects_->currentItem()->isSelected()) accept();
        else Warn(Text(frontEnd_.Strings().Text(662)));
    });
    resize(380, mode == Mode::Copy ? 400 : 300);
    // Comes last because it uses the list and the OK button, and it may show its warning before
    // the dialog itself is visible.
    Fill(excludeCurrent);
}

void SelectProjectDialog::Fill(bool excludeCurrent) {
    ObjectModel* repository = frontEnd_.Repository();
    if (repository)
        for (const ObjectRef& project : repository->ObjectsOfType(kProjectType))
            if (!excludeCurrent || project.id != frontEnd_.CurrentProjectId()) AddProject(Text(project.name));
    // Also reached without a repository, or when the only project is the current one and that is
    // excluded.
    if (projects_->topLevelItemCount() == 0) {
        ok_->setEnabled(false);
        Warn(Text(frontEnd_.Strings().Fill(661, {frontEnd_.GetZivoName(FrontEnd::kCurrentProject)})));
        return;
    }
    projects_->setCurrentItem(projects_->topLevelItem(0));
}

void SelectProjectDialog::AddProject(const QString& name) {
    auto* node = new QTreeWidgetItem(projects_, {name});
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
}

void SelectProjectDialog::Warn(const QString& text) {
    dialogs_.Message(this, QMessageBox::Warning, kTitle, text, {tr("OK")});
}

bool SelectProjectDialog::NewProject() {
    ObjectNameDialog ask(frontEnd_, QString::fromLatin1(kProjectType), false, this);
    if (dialogs_.Exec(ask) != QDialog::Accepted || ask.Name().isEmpty()) return false;
    const QString name = ask.Name();
    // A failure leaves the list and its selection as they were.
    if (!frontEnd_.CreateProject(name.toStdString())) {
        dialogs_.Message(this, QMessageBox::Critical, Text(frontEnd_.Strings().Text(622)),
                         QStringLiteral("%1 '%2'").arg(Text(frontEnd_.Strings().Text(623)), name), {tr("OK")});
        return false;
    }
    projects_->clearSelection();
    AddProject(name);
    // The list is not sorted, so the item just appended is the last one.
    QTreeWidgetItem* added = projects_->topLevelItem(projects_->topLevelItemCount() - 1);
    projects_->setCurrentItem(added);
    projects_->scrollToItem(added);
    // Undoes the disabling done by Fill when the list was empty.
    ok_->setEnabled(true);
    ok_->setFocus();
    return true;
}

void SelectProjectDialog::keyReleaseEvent(QKeyEvent* event) {
    // Handled on release and not passed on, so Insert does the same as the New button.
    if (event->key() == Qt::Key_Insert) {
        event->accept();
        NewProject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

QString SelectProjectDialog::ProjectName() const {
    // Only the name is kept in an item, not the project's id; a caller that needs the object has
    // to look it up.
    const QTreeWidgetItem* node = projects_->currentItem();
    return node && node->isSelected() ? node->text(0) : QString();
}

SelectProjectDialog::Transfer SelectProjectDialog::ChosenTransfer() const {
    // The null tests cover Select mode, where the answer falls through to Copy.
    if (move_ && move_->isChecked()) return Transfer::Move;
    if (moveFromAll_ && moveFromAll_->isChecked()) return Transfer::MoveFromAll;
    return Transfer::Copy;
}

bool SelectProjectDialog::IncludeReferenced() const { return fillUp_[0] && fillUp_[0]->isChecked(); }
bool SelectProjectDialog::IncludeReferencing() const { return fillUp_[1] && fillUp_[1]->isChecked(); }
