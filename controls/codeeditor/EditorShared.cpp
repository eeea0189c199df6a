/*
 * Holds what the process's editors have in common in one function-local object and hands it out
 * through free functions. Text lookups go to the table named by kTexts, message boxes pass through
 * the dialog service while a flag is up, and controls get their errors and saving parts from
 * factories that other code sets. The Find dialog is made on demand and may be dropped and made
 * again.
 */
#include "controls/codeeditor/EditorShared.h"

#include "controls/codeeditor/FindDialog.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Strings.h"

#include <QPointer>

#include <utility>

namespace editor {

namespace {

constexpr const char* kTexts = "editor.txt";

struct Shared {
    bool messageShown = false;
    EditorErrorsFactory errorsFactory;
    EditorSavingFactory savingFactory;
    QPointer<FindDialog> find;
};

// Built on the first call, so a factory can be set during the static initialisation of another
// source file, as the error list does.
Shared& State() {
    static Shared shared;
    return shared;
}

}  // namespace

void LoadTexts(FrontEnd& frontEnd) { ShippedStringTable(frontEnd, kTexts, "Source Editor"); }

QString Text(int id) { return QString::fromStdString(ShippedStringTable(kTexts).Text(id)); }

QString Text(int id, const QStringList& values) {
    return QString::fromStdString(ShippedStringTable(kTexts).Fill(id, Utf8List(values)));
}

QString MessageBox(const QString& text, const QStringList& buttons, DialogIcon icon, const QString& title) {
    Shared& shared = State();
    // Boxes can nest: the outermost call alone lowers the flag, so closing an inner box leaves
    // MessageShown true.
    const bool outer = !shared.messageShown;
    shared.messageShown = true;
    const QString answer = DialogService::MessageBox(text, title.isEmpty() ? Text(502) : title, buttons, icon);
    if (outer) shared.messageShown = false;
    return answer;
}

bool MessageShown() { return State().messageShown; }

std::unique_ptr<EditorErrors> MakeErrors(EditorControl& control) {
    // Gives null while no factory is set, so a caller has to allow for an editor without this
    // part.
    return State().errorsFactory ? State().errorsFactory(control) : nullptr;
}

std::unique_ptr<EditorSaving> MakeSaving(EditorControl& control) {
    return State().savingFactory ? State().savingFactory(control) : nullptr;
}

FindDialog& Find() {
    Shared& shared = State();
    // The guarded pointer turns null when the dialog is deleted elsewhere, and the next call then
    // makes a new one.
    if (!shared.find) shared.find = new FindDialog(DialogService::Owner());
    return *shared.find;
}

FindDialog* FindIfLoaded() { return State().find.data(); }

void UnloadFindDialog() {
    if (FindDialog* dialog = State().find.data()) {
        dialog->hide();
        dialog->deleteLater();
        // deleteLater leaves the object alive until the event loop runs again; clearing the
        // pointer now keeps Find from returning the dying dialog.
        State().find = nullptr;
    }
}

}  // namespace editor

EditorErrorsFactory SetEditorErrorsFactory(EditorErrorsFactory factory) {
    // Hands back the factory set before, so the caller can restore it.
    return std::exchange(editor::State().errorsFactory, std::move(factory));
}
EditorSavingFactory SetEditorSavingFactory(EditorSavingFactory factory) {
    return std::exchange(editor::State().savingFactory, std::move(factory));
}
