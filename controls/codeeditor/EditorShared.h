#pragma once
// What all editors of the process share: the editor's string table, the
// flag that one of the editor's message boxes is up, the plugged-in parts'
// factories, and the one Find dialog.
#include "controls/codeeditor/EditorControl.h"
#include "dialogs/DialogService.h"

#include <QString>
#include <QStringList>

class FindDialog;
class FrontEnd;

namespace editor {

// Loads data/strings/editor.txt once; a failure goes to the activity log
// and leaves the texts empty.
void LoadTexts(FrontEnd& frontEnd);
QString Text(int id);
// Text `id` with %1, %2 ... filled in order.
QString Text(int id, const QStringList& values);

// A message box of the editor, titled "Source Editor" unless a title is
// given; while it is up a close request is refused.
QString MessageBox(const QString& text, const QStringList& buttons, DialogIcon icon, const QString& title = {});
bool MessageShown();

std::unique_ptr<EditorErrors> MakeErrors(EditorControl& control);
std::unique_ptr<EditorSaving> MakeSaving(EditorControl& control);

// The process's Find dialog, made hidden on first use; null once
// UnloadFindDialog dropped it (the next use makes a new one).
FindDialog& Find();
FindDialog* FindIfLoaded();
void UnloadFindDialog();

}  // namespace editor
