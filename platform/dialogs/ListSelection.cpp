/*
 * Builds a pick list from tab-separated strings and turns the chosen row back into a place in the
 * caller's list. The constructor numbers each row before sorting is switched on, and a sort moves
 * rows without touching that number, so ChosenPosition can read it in whatever order the user left
 * them. SelectFromList folds a cancelled dialog into the same 0 that stands for no selection.
 */
#include "dialogs/ListSelection.h"

#include "dialogs/DialogService.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The entry's position, kept on its row whatever the sort.
constexpr int kPositionRole = Qt::UserRole;
}  // namespace

ListSelectionDialog::ListSelectionDialog(const QStringList& entries, const QString& headers, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(tr("Select"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvList"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Splitting an empty string would give one empty title, not none, and the header would then
    // show.
    const QStringList titles = headers.isEmpty() ? QStringList() : headers.split(u'\t');
    qsizetype columns = std::max<qsizetype>(titles.size(), 1);
    if (titles.isEmpty()) list_->setHeaderHidden(true);
    else list_->setHeaderLabels(titles);
    // Without titles the entry with the most tabs sets the width: two tabs make three columns. An
    // empty list keeps one column.
    if (titles.isEmpty())
        for (const QString& entry : entries) columns = std::max(columns, entry.count(u'\t') + 1);
    list_->setColumnCount(int(columns));
    int position = 0;
    for (const QString& entry : entries) {
        // Fields beyond the titled columns have no column to show in.
        auto* row = new QTreeWidgetItem(list_, entry.split(u'\t').mid(0, columns));
        row->setData(0, kPositionRole, ++position);
    }
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);
    list_->header()->setSectionsClickable(true);
    for (int column = 0; column < list_->columnCount(); ++column) list_->resizeColumnToContents(column);
    // Taken after the sort, so this is the top row on screen, not necessarily the caller's first
    // entry.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(480, 300);
}

int ListSelectionDialog::ChosenPosition() const {
    const QTreeWidgetItem* row = list_->currentItem();
    // A row can be current without being selected, as after a Ctrl+click on it, and then counts as
    // no choice.
    return row && row->isSelected() ? row->data(0, kPositionRole).toInt() : 0;
}

int SelectFromList(const QStringList& entries, const QString& headers) {
    ListSelectionDialog dialog(entries, headers, DialogService::Owner());
    return DialogService::ExecModal(dialog) == QDialog::Accepted ? dialog.ChosenPosition() : 0;
}
