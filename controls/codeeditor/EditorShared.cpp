#include "controls/codeeditor/EditorShared.h"

#include "controls/codeeditor/FindDialog.h"
#include "workspace/FrontEnd.h"

#include <QPointer>

#include <utility>

namespace editor {

namespace {

struct Shared {
    StringTable texts;
    bool textsLoaded = false;
    bool messageShown = false;
    EditorErrorsFactory errorsFactory;
    EditorSavingFactory savingFactory;
    QPointer<FindDialog> find;
};

Shared& State() {
    static Shared shared;
    return shared;
}

}  // namespace

void LoadTexts(FrontEnd& frontEnd) {
    Shared& shared = State();
    if (shared.textsLoaded) return;
    shared.textsLoaded = true;
    std::string error;
    if (!shared.texts.Load(frontEnd.GetZivoName(FrontEnd::kDataFolder) + "/strings/editor.txt", error))
        frontEnd.Log().Add("Source Editor", 2, "", error, "");
}

QString Text(int id) { return QString::fromStdString(State().texts.Text(id)); }

QString Text(int id, const QStringList& values) {
    std::vector<std::string> filled;
    filled.reserve(values.size());
    for (const QString& value : values) filled.push_back(value.toStdString());
    return QString::fromStdString(State().texts.Fill(id, filled));
}

QString MessageBox(const QString& text, const QStringList& buttons, DialogIcon icon, const QString& title) {
    Shared& shared = State();
    const bool outer = !shared.messageShown;
    shared.messageShown = true;
    const QString answer = DialogService::MessageBox(text, title.isEmpty() ? Text(502) : title, buttons, icon);
    if (outer) shared.messageShown = false;
    return answer;
}

bool MessageShown() { return State().messageShown; }

std::unique_ptr<EditorErrors> MakeErrors(EditorControl& control) {
    return State().errorsFactory ? State().errorsFactory(control) : nullptr;
}

std::unique_ptr<EditorSaving> MakeSaving(EditorControl& control) {
    return State().savingFactory ? State().savingFactory(control) : nullptr;
}

FindDialog& Find() {
    Shared& shared = State();
    if (!shared.find) shared.find = new FindDialog(DialogService::Owner());
    return *shared.find;
}

FindDialog* FindIfLoaded() { return State().find.data(); }

void UnloadFindDialog() {
    if (FindDialog* dialog = State().find.data()) {
        dialog->hide();
        dialog->deleteLater();
        State().find = nullptr;
    }
}

}  // namespace editor

EditorErrorsFactory SetEditorErrorsFactory(EditorErrorsFactory factory) {
    return std::exchange(editor::State().errorsFactory, std::move(factory));
}
EditorSavingFactory SetEditorSavingFactory(EditorSavingFactory factory) {
    return std::exchange(editor::State().savingFactory, std::move(factory));
}
