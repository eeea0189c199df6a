/*
 * Asks whether the affected objects are to be verified and lets the user choose which ones and in
 * which project. At first only the question shows; Details fills the object and project lists from
 * the repository. Selecting an object marks its projects, and checking a project stores its name
 * in the object's row. The rows thus hold the choices until Items reads them, and before Details
 * has filled them Items is empty. `updatingProjects_` is set while code changes the project
 * checks, so that ProjectChecked answers only the user.
 */
#include "controls/codeeditor/VerifyDialog.h"

#include "controls/codeeditor/EditorShared.h"
#include "dialogs/DialogService.h"
#include "guikit/OptionsDialog.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// In an object row this holds the object's key, in a project row the folder's id.
constexpr int kKeyRole = Qt::UserRole;
// Object rows only: the name, not the id, of the project the object is to be verified in.
constexpr int kProjectRole = Qt::UserRole + 1;
constexpr int kSizeColumn = 2, kProjectsColumn = 3;
const QColor kManyProjects(128, 0, 0), kOtherProject(64, 64, 64);

// Falls back to the type's own name when the model does not know the type or gives it no caption.
QString TypeCaption(const RepositoryModel& model, const std::string& type) {
    const ModelEntityType* entity = model.Entity(type);
    return QString::fromStdString(entity && !entity->caption.empty() ? entity->caption : type);
}

// Right-aligned numbers padded to ten places sort as numbers.
QString Padded(const QString& number) { return number.rightJustified(10, u' '); }

}  // namespace

VerifyDialog::VerifyDialog(FrontEnd& frontEnd, std::vector<std::string> affected, QWidget* owner)
    : QDialog(owner), frontEnd_(frontEnd), affected_(std::move(affected)) {
    setObjectName("frmAsk");
    setWindowTitle(editor::Text(194));
    // No close box: the answer is Yes or No.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    lblMsg_ = new QLabel(editor::Text(163));
    lblMsg_->setObjectName("lblMsg");
    auto* lblNote = new QLabel(editor::Text(166));
    lblExplanation_ = new QLabel(editor::Text(165));
    lblExplanation_->setObjectName("lblExplanation");
    lblExplanation_->setWordWrap(true);
    // A wrapped label in a grid gets the height of one width only: the note
    // keeps the height it needs at the width it is given.
    lblExplanation_->setMinimumWidth(360);
    lblExplanation_->setMinimumHeight(lblExplanation_->heightForWidth(360));
    cmdDetails_ = new QPushButton(editor::Text(162));
    cmdDetails_->setObjectName("cmdDetails");
    cmdOK_ = new QPushButton(editor::Text(161));
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(editor::Text(160));
    cmdCancel_->setObjectName("cmdCancel");
    chkSilent_ = new QCheckBox(editor::Text(153));
    chkSilent_->setObjectName("chkSilent");
    cmdOptions_ = new QPushButton(editor::Text(155));
    cmdOptions_->setObjectName("cmdOptions");

    lvObj_ = new QTreeWidget;
    lvObj_->setObjectName("lvObj");
    lvObj_->setHeaderLabels({editor::Text(156), editor::Text(157), editor::Text(158), editor::Text(159)});
    lvObj_->setRootIsDecorated(false);
    lvObj_->setSortingEnabled(true);
    // Makes the list send customContextMenuRequested, which is connected to ShowCheckMenu below.
    lvObj_->setContextMenuPolicy(Qt::CustomContextMenu);
    lvPrj_ = new QListWidget;
    lvPrj_->setObjectName("lvPrj");

    auto* top = new QGridLayout;
    top->addWidget(lblMsg_, 0, 1);
    top->addWidget(lblNote, 1, 0, Qt::AlignTop);
    top->addWidget(lblExplanation_, 1, 1);
    auto* buttons = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdDetails_, cmdOK_, cmdCancel_, chkSilent_}) buttons->addWidget(w);
    buttons->addStretch();
    top->addLayout(buttons, 0, 2, 2, 1);

    details_ = new QWidget;
    auto* detailLayout = new QGridLayout(details_);
    auto* border = new QFrame;
    border->setFrameShape(QFrame::HLine);
    detailLayout->addWidget(border, 0, 0, 1, 3);
    detailLayout->addWidget(lvObj_, 1, 0, 2, 1);
    detailLayout->addWidget(new QLabel(editor::Text(164)), 1, 1);
    detailLayout->addWidget(cmdOptions_, 1, 2);
    detailLayout->addWidget(lvPrj_, 2, 1, 1, 2);
    details_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(details_);

    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        // Set before the dialog ends, so the caller finds the answer as soon as the modal call
        // returns.
        OK = true;
        done(Accepted);
    });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        OK = false;
        done(Rejected);
    });
    connect(cmdDetails_, &QPushButton::clicked, this, &VerifyDialog::Details);
    connect(lvObj_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ObjectSelected(item); });
    connect(lvPrj_, &QListWidget::itemChanged, this, &VerifyDialog::ProjectChecked);
    // The position comes in viewport coordinates, so it is the viewport, not the list with its
    // header, that maps it to the screen.
    connect(lvObj_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowCheckMenu(lvObj_->viewport()->mapToGlobal(at)); });
    connect(cmdOptions_, &QPushButton::clicked, this, &VerifyDialog::ShowProjectOptions);
    lblMsg_->setText(Question());
    lblExplanation_->setText(editor::Text(512) + editor::Text(513) + editor::Text(514));
}

// A single object has a sentence of its own; any other number, zero included, is put into the
// text.
QString VerifyDialog::Question() const {
    const QString first = affected_.size() == 1 ? editor::Text(509)
                                                : editor::Text(511, {QString::number(affected_.size())});
    return first + "\r\n" + editor::Text(510);
}

void VerifyDialog::showEvent(QShowEvent* event) {
    lblMsg_->setText(Question());
    QDialog::showEvent(event);
}

// Escape would make QDialog close without a Yes or No, so it is caught here and presses the
// options button instead, which does nothing while no project is selected. Shift+F10 opens the
// check menu from the keyboard.
void VerifyDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOptions_->click();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier && lvObj_->hasFocus()) {
        const QTreeWidgetItem* current = lvObj_->currentItem();
        const QRect place = current ? lvObj_->visualItemRect(current) : QRect();
        // The menu opens under the current row, or at the list's top left corner when there is
        // none.
        ShowCheckMenu(lvObj_->viewport()->mapToGlobal(place.isValid() ? place.bottomLeft() : QPoint()));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The first pair of entries checks and the second unchecks; within a pair the first acts on the
// selected rows and the second on all rows.
void VerifyDialog::ShowCheckMenu(const QPoint& at) {
    QMenu menu;
    menu.addAction(editor::Text(168), [this] { SetChecks(true, true); });
    menu.addAction(editor::Text(169), [this] { SetChecks(true, false); });
    menu.addSeparator();
    menu.addAction(editor::Text(170), [this] { SetChecks(false, true); });
    menu.addAction(editor::Text(171), [this] { SetChecks(false, false); });
    menu.exec(at);
}

// The project's options are read from its folder each time and saved, or
// not, by the options dialog; with no project chosen nothing happens.
void VerifyDialog::ShowProjectOptions() {
    const QListWidgetItem* project = lvPrj_->currentItem();
    // A list's current item need not be selected, so both are tested.
    if (!project || !project->isSelected()) return;
    OptionsDocument document;
    std::string error;
    if (!frontEnd_.LoadProjectOptions(document, error, project->text().toStdString())) {
        DialogService::ErrorBox(QStringLiteral("Project Options"), QString::fromStdString(error));
        return;
    }
    OptionsDialog dialog(this, document, project->text(), QStringLiteral("//OPTIONS/CASE[@NAME='Zivolt']"),
                         {QStringLiteral("//CASE[@ID='Verify']")});
    DialogService::ExecModal(dialog);
}

bool VerifyDialog::DoNotAsk() const { return chkSilent_->isChecked(); }
bool VerifyDialog::DetailsEnabled() const { return cmdDetails_->isEnabled(); }

// Works once: the button is disabled first and not enabled again here, so the lists cannot be
// filled twice. Without a repository the panel opens with empty lists.
void VerifyDialog::Details() {
    if (!cmdDetails_->isEnabled()) return;
    cmdDetails_->setEnabled(false);
    details_->show();
    ObjectModel* repository = frontEnd_.Repository();
    if (!repository) return;
    // Kept for ObjectSelected, which prefers the current project; it must be set before the call
    // at the end.
    scopeId_ = frontEnd_.CurrentProjectId();
    const RepositoryModel& model = repository->Model();
    // With sorting on, rows would move while their columns are being filled; it is turned on again
    // when all are in.
    lvObj_->setSortingEnabled(false);
    for (const std::string& key : affected_) {
        const auto object = repository->Object(key);
        // An object the repository does not find gets no row and so is missing from Items as well.
        if (!object) continue;
        const QString caption = TypeCaption(model, object->type);
        const QString name = QString::fromStdString(object->name);
        auto* item = new QTreeWidgetItem(lvObj_);
        item->setText(0, name);
        item->setData(0, kKeyRole, QString::fromStdString(key));
        item->setText(1, caption);
        if (const auto size = repository->Attribute(key, "SourceLinesNum"))
            item->setText(kSizeColumn, Padded(QString::fromStdString(*size)));
        item->setTextAlignment(kSizeColumn, Qt::AlignRight);
        const auto projects = repository->Related(key, "BelongsTo");
        QString tip;
        // An object in no project starts unchecked, as there is no project to verify it in.
        if (projects.empty()) {
            item->setCheckState(0, Qt::Unchecked);
            tip = editor::Text(506, {caption, name});
        } else {
            item->setCheckState(0, Qt::Checked);
            const QString count = QString::number(projects.size());
            // Sorting compares text: 9 has nine blanks before it and 12 has eight, so 9 comes
            // first. Unpadded, 12 would.
            item->setText(kProjectsColumn, Padded(count) + "  ");
            // Several projects get a warning colour and a tip with their number, since a row can
            // hold only one project to verify in.
            if (projects.size() > 1) {
                for (int c = 0; c < 4; ++c) item->setForeground(c, kManyProjects);
                tip = editor::Text(507, {caption, name, count});
            } else {
                tip = editor::Text(508, {caption, name});
            }
        }
        for (int c = 0; c < 4; ++c) item->setToolTip(c, tip);
    }
    lvObj_->setSortingEnabled(true);
    lvObj_->sortByColumn(0, Qt::AscendingOrder);
    for (int c = 0; c < 4; ++c) lvObj_->resizeColumnToContents(c);
    updatingProjects_ = true;
    // Lists every folder, not just those of the affected objects, because the user may add an
    // object to a further project by checking it.
    for (const ObjectRef& folder : repository->ObjectsOfType("FOLDER")) {
        auto* project = new QListWidgetItem(QString::fromStdString(folder.name), lvPrj_);
        project->setData(kKeyRole, QString::fromStdString(folder.id));
        project->setFlags(project->flags() | Qt::ItemIsUserCheckable);
        project->setCheckState(Qt::Unchecked);
    }
    lvPrj_->sortItems();
    updatingProjects_ = false;
    // The current row may be null; the projects are then only reset to the grey, unchecked look.
    ObjectSelected(lvObj_->currentItem());
}

// First resets all project rows, then makes the object's own projects black and bold. The bold
// font is more than looks: ProjectChecked reads it as the sign that the object already belongs to
// the project, so the two must change together.
void VerifyDialog::ObjectSelected(QTreeWidgetItem* item) {
    updatingProjects_ = true;
    for (int i = 0; i < lvPrj_->count(); ++i) {
        QListWidgetItem* project = lvPrj_->item(i);
        project->setCheckState(Qt::Unchecked);
        project->setForeground(kOtherProject);
        QFont font = project->font();
        font.setBold(false);
        project->setFont(font);
    }
    if (item && frontEnd_.Repository()) {
        QListWidgetItem* first = nullptr;
        bool currentFound = false;
        for (const ObjectRef& folder : frontEnd_.Repository()->Related(item->data(0, kKeyRole).toString().toStdString(),
                                                                       "BelongsTo")) {
            // Rows are found by name, and a folder that is not in the list is passed over.
            const auto found = lvPrj_->findItems(QString::fromStdString(folder.name), Qt::MatchExactly);
            if (found.isEmpty()) continue;
            QListWidgetItem* project = found.front();
            if (QString::fromStdString(folder.id).compare(QString::fromStdString(scopeId_), Qt::CaseInsensitive) == 0) {
                project->setCheckState(Qt::Checked);
                item->setData(0, kProjectRole, project->text());
                currentFound = true;
            }
            project->setForeground(Qt::black);
            QFont font = project->font();
            font.setBold(true);
            project->setFont(font);
            if (!first) first = project;
        }
        // When the object is not in the current project, its first listed one is taken. For an
        // object in A and B, with B current, B is checked; with C current, A is.
        if (!currentFound && first) {
            first->setCheckState(Qt::Checked);
            item->setData(0, kProjectRole, first->text());
        }
    }
    updatingProjects_ = false;
}

// Only a check being set counts; taking one away leaves the name stored in the object's row as it
// is.
void VerifyDialog::ProjectChecked(QListWidgetItem* project) {
    if (updatingProjects_ || project->checkState() != Qt::Checked) return;
    updatingProjects_ = true;
    QTreeWidgetItem* selected = lvObj_->currentItem();
    ObjectModel* repository = frontEnd_.Repository();
    // Every early return must go through this: it takes the check back while the flag is still
    // set, then clears the flag. A return that left it set would make the handler ignore all later
    // clicks.
    const auto uncheck = [&] {
        project->setCheckState(Qt::Unchecked);
        updatingProjects_ = false;
    };
    if (!selected || !repository) return uncheck();
    // Not bold means the object is not in this project yet, so the user is asked before it is
    // linked.
    if (!project->font().bold()) {
        const QString key = selected->data(0, kKeyRole).toString();
        const QString text = editor::Text(515, {selected->text(1), selected->text(0), project->text()}) + "\r\n" +
                             editor::Text(516);
        if (editor::MessageBox(text, {"OK", "Cancel"}, DialogIcon::Warning, editor::Text(517)) != "OK")
            return uncheck();
        try {
            // The link is made right here, not when the dialog is answered, and answering No does
            // not take it back.
            repository->Link(key.toStdString(), "BelongsTo", project->data(kKeyRole).toString().toStdString());
        } catch (const RepositoryError&) {
            return uncheck();
        }
        project->setForeground(Qt::black);
        QFont font = project->font();
        // Marks the project as one of the object's own, so checking it again does not ask again.
        font.setBold(true);
        project->setFont(font);
    }
    // The checks act like radio buttons: one project for each object. The flag is still set, so
    // these changes do not come back into this method.
    for (int i = 0; i < lvPrj_->count(); ++i)
        if (lvPrj_->item(i) != project) lvPrj_->item(i)->setCheckState(Qt::Unchecked);
    selected->setData(0, kProjectRole, project->text());
    updatingProjects_ = false;
}

// Acts on a row whether or not it has a project, so an object that Details left unchecked can be
// checked too.
void VerifyDialog::SetChecks(bool checked, bool selectedOnly) {
    updatingProjects_ = true;
    for (int i = 0; i < lvObj_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvObj_->topLevelItem(i);
        if (!selectedOnly || item->isSelected()) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    updatingProjects_ = false;
}

// Gives an item for every row, unchecked ones included, in the order shown; the caller must look
// at the flag. The project is empty for a row that never had one stored.
std::vector<reverify::VerifyItem> VerifyDialog::Items() const {
    std::vector<reverify::VerifyItem> items;
    for (int i = 0; i < lvObj_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvObj_->topLevelItem(i);
        items.push_back({item->data(0, kKeyRole).toString().toStdString(), item->checkState(0) == Qt::Checked,
                         item->data(0, kProjectRole).toString().toStdString()});
    }
    return items;
}
