/*
 * Runs the scope commands from loading the document to saving it. EditScopes reads the document
 * afresh, finds the named scope unless the mode is New, and either removes it after a question or
 * passes it through ScopeEditorDialog. The dialog only gathers input: its Result is a new scope,
 * which the document accepts or refuses with an error text. Changes are made on the loaded
 * document and written by the one Save at the end, so leaving earlier drops them.
 */
#include "controls/diagramview/ScopeEditor.h"

#include "controls/diagramview/ViewShared.h"
#include "controls/diagramview/core/Scopes.h"
#include "dialogs/DialogService.h"
#include "workspace/FrontEnd.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace diagramview {
namespace {

// Keeps with each row whether its relation is composite. The row's text does not tell, and Result
// needs it to rebuild the entry.
constexpr int kCompositeRole = Qt::UserRole + 1;

QString NoScope() { return ViewText(141); }

QString Title(ScopeEditMode mode, const QString& caption) {
    switch (mode) {
    case ScopeEditMode::New: return ViewText(538);
    case ScopeEditMode::Edit: return ViewText(546, caption);
    // This text has two placeholders: ViewText fills the caption, and the second is replaced here
    // by another text without its shortcut mark.
    case ScopeEditMode::View: return ViewText(544, caption).replace("%2", ViewText(113).remove(u'&'));
    case ScopeEditMode::Delete: return ViewText(536);
    }
    return {};
}

}  // namespace

ScopeEditorDialog::ScopeEditorDialog(const FrontEnd& frontEnd, const diagram::ScopeDocument& scopes,
                                     const diagram::Scope& scope, ScopeEditMode mode, QWidget* owner)
    : QDialog(owner) {
    setObjectName("ScopeEditor");
    setWindowTitle(Title(mode, scope.caption));
    const bool readOnly = mode == ScopeEditMode::View;
    auto* form = new QFormLayout;
    name_ = new QLineEdit(scope.name, this);
    name_->setObjectName("edName");
    caption_ = new QLineEdit(scope.caption, this);
    caption_->setObjectName("edCaption");
    form->addRow(ViewText(145), name_);
    form->addRow(ViewText(149), caption_);
    relations_ = new QListWidget(this);
    relations_->setObjectName("lvRelations");
    // The scope's own entries first, in their order, then every other relation.
    const auto add = [this, readOnly](const QString& name, bool composite, bool checked) {
        for (int i = 0; i < relations_->count(); ++i)
            if (relations_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) return;
        auto* item = new QListWidgetItem(name, relations_);
        item->setData(kCompositeRole, composite);
        // Without the user-checkable flag the check mark still shows but cannot be changed.
        item->setFlags(readOnly ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    for (const diagram::ScopeEntry& entry : scope.entries) add(entry.name, entry.composite, true);
    // View lists just the relations the scope follows; the other modes also offer those that can
    // be added.
    if (!readOnly) {
        for (const diagram::CompositeRelation& relation : scopes.Composites()) add(relation.name, true, false);
        for (const auto& [name, relation] : frontEnd.Model().Relations()) add(QString::fromStdString(name), false, false);
    }
    // An existing scope keeps its name, by which EditScopes finds and replaces it; its caption may
    // change.
    name_->setReadOnly(readOnly || mode == ScopeEditMode::Edit);
    caption_->setReadOnly(readOnly);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* relationsLabel = new QLabel(ViewText(170), this);
    relationsLabel->setBuddy(relations_);
    layout->addWidget(relationsLabel);
    layout->addWidget(relations_);
    auto* buttons = new QDialogButtonBox(this);
    if (readOnly) {
        buttons->addButton(ViewText(143), QDialogButtonBox::RejectRole);
    } else {
        buttons->addButton(ViewText(142), QDialogButtonBox::AcceptRole);
        buttons->addButton(ViewText(143), QDialogButtonBox::RejectRole);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 420);
}

diagram::Scope ScopeEditorDialog::Result() const {
    diagram::Scope scope;
    scope.name = name_->text().trimmed();
    scope.caption = caption_->text().trimmed();
    if (scope.caption.isEmpty()) scope.caption = scope.name;
    // Row order becomes entry order: with rows A checked, B unchecked and C checked, the entries
    // are A, C. Since the constructor lists the scope's own relations first, newly checked ones
    // follow them.
    for (int i = 0; i < relations_->count(); ++i)
        if (const QListWidgetItem* item = relations_->item(i); item->checkState() == Qt::Checked)
            scope.entries.push_back({item->text(), item->data(kCompositeRole).toBool()});
    return scope;
}

bool EditScopes(FrontEnd& frontEnd, QWidget* owner, const QString& name, ScopeEditMode mode) {
    const QString workspace = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder));
    const QString data = QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kDataFolder));
    QString error;
    std::unique_ptr<diagram::ScopeDocument> scopes = diagram::ScopeDocument::LoadForWorkspace(workspace, data, error);
    if (!scopes) {
        DialogService::MessageBox(error, ViewText(110).remove(u'&'), {"OK"}, DialogIcon::Critical);
        return false;
    }
    // The save goes to the workspace folder, although the data folder is also handed to the load.
    const QString path = QDir(workspace).filePath(diagram::ScopeDocument::FileName());
    diagram::Scope scope;
    if (mode != ScopeEditMode::New) {
        const auto found = scopes->FindByName(name);
        // An unknown name ends the command without a message.
        if (!found) return false;
        scope = *found;
    }
    if (mode == ScopeEditMode::Delete) {
        // The shortcut mark is stripped before comparing, so the answer matches with or without
        // it. Any answer but Yes keeps the scope.
        if (DialogService::QuestionBox(ViewText(535, scope.caption), ViewText(536), {"&Yes", "&No"}).remove(u'&') != "Yes")
            return false;
        scopes->RemoveScope(name);
    } else {
        // Built once, outside the loop, so that what the user typed is still there when the form
        // is shown again after a refusal.
        ScopeEditorDialog dialog(frontEnd, *scopes, scope, mode, owner);
        // Asked again until the scope is one the document takes, or cancelled.
        for (;;) {
            // View leaves here however the dialog was closed, so it never reaches the save.
            if (DialogService::ExecModal(dialog) != QDialog::Accepted || mode == ScopeEditMode::View) return false;
            const diagram::Scope result = dialog.Result();
            if (result.entries.empty()) {
                DialogService::MessageBox(ViewText(547), dialog.windowTitle(), {"OK"}, DialogIcon::Warning);
                continue;
            }
            // A refusal fills the error text, which is shown before the form comes back. NoScope's
            // text goes along in both calls for the document's own checks.
            const bool taken = mode == ScopeEditMode::New ? scopes->AddScope(result, NoScope(), error)
                                                          : scopes->ReplaceScope(name, result, NoScope(), error);
            if (taken) break;
            DialogService::MessageBox(error, ViewText(539), {"OK"}, DialogIcon::Warning);
        }
    }
    if (!scopes->Save(path, error)) {
        DialogService::MessageBox(error, ViewText(110).remove(u'&'), {"OK"}, DialogIcon::Critical);
        return false;
    }
    return true;
}

}  // namespace diagramview
