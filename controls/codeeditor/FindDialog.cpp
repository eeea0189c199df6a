#include "controls/codeeditor/FindDialog.h"

#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("frmFind");
    setWindowTitle(editor::Text(193));
    setModal(false);
    tabs_ = new QTabBar(this);
    tabs_->addTab(tr("Find"));
    tabs_->addTab(tr("Replace"));
    findWhat_ = new QComboBox(this);
    findWhat_->setObjectName("FindWhatCombo");
    findWhat_->setEditable(true);
    replaceWith_ = new QComboBox(this);
    replaceWith_->setObjectName("ReplaceWithCombo");
    replaceWith_->setEditable(true);
    replaceLabel_ = new QLabel(tr("Replace &with:"), this);
    replaceLabel_->setBuddy(replaceWith_);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName("MatchCaseCheck");
    wholeWord_ = new QCheckBox(tr("Match &whole word"), this);
    wholeWord_->setObjectName("WholeWordCheck");
    selectionCheck_ = new QCheckBox(tr("Search in &Selection"), this);
    selectionCheck_->setObjectName("SelectionCheck");
    upwards_ = new QCheckBox(tr("Search &up"), this);
    status_ = new QLabel(this);

    auto* form = new QFormLayout;
    form->addRow(tr("Fi&nd what:"), findWhat_);
    form->addRow(replaceLabel_, replaceWith_);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* findNext = buttons->addButton(tr("&Find Next"), QDialogButtonBox::ActionRole);
    findNext->setDefault(true);
    replaceButton_ = buttons->addButton(tr("&Replace"), QDialogButtonBox::ActionRole);
    replaceAllButton_ = buttons->addButton(tr("Replace &All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(findNext, &QPushButton::clicked, this, &FindDialog::FindNext);
    connect(replaceButton_, &QPushButton::clicked, this, &FindDialog::Replace);
    connect(replaceAllButton_, &QPushButton::clicked, this, &FindDialog::ReplaceAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index == 0); });

    auto* options = new QVBoxLayout;
    options->addLayout(form);
    for (QWidget* box : {static_cast<QWidget*>(matchCase_), static_cast<QWidget*>(wholeWord_),
                         static_cast<QWidget*>(selectionCheck_), static_cast<QWidget*>(upwards_)})
        options->addWidget(box);
    options->addWidget(status_);
    auto* body = new QHBoxLayout;
    body->addLayout(options, 1);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(body);
    SelectTab(true);
}

void FindDialog::SetZvtEdit(ZvtEdit2* pane) { pane_ = pane; }

void FindDialog::SelectTab(bool find) {
    if (tabs_->currentIndex() != (find ? 0 : 1)) tabs_->setCurrentIndex(find ? 0 : 1);
    for (QWidget* widget : {static_cast<QWidget*>(replaceLabel_), static_cast<QWidget*>(replaceWith_),
                            static_cast<QWidget*>(replaceButton_), static_cast<QWidget*>(replaceAllButton_)})
        widget->setVisible(!find);
}

QString FindDialog::FindWhat() const { return findWhat_->currentText(); }
void FindDialog::SetFindWhat(const QString& text) { findWhat_->setCurrentText(text); }
bool FindDialog::MatchCase() const { return matchCase_->isChecked(); }
bool FindDialog::WholeWord() const { return wholeWord_->isChecked(); }

PaneRange FindDialog::SearchRange() const {
    PaneRange range;
    if (selectionCheck_->isEnabled() && selectionCheck_->isChecked()) {
        pane_->GetSelection(range);
        if (!range.Empty()) return range;
    }
    const int last = pane_->LineCount() - 1;
    return {0, 0, pane_->GetLineLength(last), last};
}

bool FindDialog::FindNext() {
    if (!pane_ || FindWhat().isEmpty()) return false;
    if (findWhat_->findText(FindWhat()) < 0) findWhat_->insertItem(0, FindWhat());
    PaneRange range = SearchRange();
    // Searching inside the selection goes on inside the range it began with.
    if (selectionCheck_->isChecked()) selectionCheck_->setChecked(false);
    locked_ = true;
    const bool found = pane_->FindText(FindWhat(), !upwards_->isChecked(), MatchCase(), WholeWord(), true, true, range);
    locked_ = false;
    status_->setText(found ? QString() : tr("Cannot find \"%1\".").arg(FindWhat()));
    return found;
}

bool FindDialog::Replace() {
    if (!pane_ || pane_->ReadOnly() || FindWhat().isEmpty()) return false;
    PaneRange selection;
    pane_->GetSelection(selection);
    const Qt::CaseSensitivity sense = MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!selection.Empty() && pane_->GetTextRange(selection).compare(FindWhat(), sense) == 0)
        pane_->ReplaceSelection(replaceWith_->currentText());
    return FindNext();
}

int FindDialog::ReplaceAll() {
    if (!pane_ || pane_->ReadOnly() || FindWhat().isEmpty()) return 0;
    replaceAll_ = true;
    locked_ = true;
    int count = 0;
    pane_->BeginUpdate(false);
    pane_->GotoPosition(0, 0, false);
    for (;;) {
        const int last = pane_->LineCount() - 1;
        PaneRange range{0, 0, pane_->GetLineLength(last), last};
        // Down without wrapping: each match lies after the text put in before.
        if (!pane_->FindText(FindWhat(), true, MatchCase(), WholeWord(), false, false, range)) break;
        pane_->ReplaceSelection(replaceWith_->currentText());
        ++count;
    }
    pane_->EndUpdate();
    locked_ = false;
    replaceAll_ = false;
    status_->setText(tr("%n occurrence(s) replaced.", nullptr, count));
    return count;
}
