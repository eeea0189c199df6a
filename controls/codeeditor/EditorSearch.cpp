// The editor's search entry points for the Find dialog (FindHost) and the
// process's find server, the component other views reach the dialog by.
#include "components/Registry.h"
#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/PaneFind.h"
#include "controls/codeeditor/ZvtEdit2.h"

namespace {

// Serves as the title of the search message box, in place of the default title that
// editor::MessageBox takes from the string table.
constexpr const char* kComponentName = "ZvCodeEditor";

class FindServerComponent final : public QObject, public FindServer {
public:
    // Loads the texts before the dialog is fetched or made, and skips that step when no front end
    // is given. The dialog is one for the process, so its host is set again on each call and the
    // dialog works for the view that asked last.
    QObject* GetFind(FrontEnd* frontEnd, ToolWindowHost* mainWindow) override {
        if (frontEnd) editor::LoadTexts(*frontEnd);
        FindDialog& dialog = editor::Find();
        dialog.SetToolHost(mainWindow);
        return &dialog;
    }
};

// Set during static initialisation; the constant exists for the side effect of registering the
// component.
const bool kRegistered = RegisterComponent<FindServerComponent>("ZvCodeEditor.FindServer");

}  // namespace

bool EditorControl::FindTextInEditor(const QString& text, bool down, bool matchCase, bool wholeWord, bool scrollTo,
                                     bool wrapSearch, int& startX, int& startY, int& stopX, int& stopY,
                                     int searchMode) {
    // Takes the dialog only if it exists already, since a search must not create one; both later
    // uses therefore test for null.
    FindDialog* dialog = editor::FindIfLoaded();
    PaneRange anchor{nAnchorStartX, nAnchorStartY, nAnchorStopX, nAnchorStopY};
    PaneRange region{startX, startY, stopX, stopY};
    const bool found = panefind::SearchStep(
        *zvtEdit_, anchor, text, down, matchCase, wholeWord, scrollTo, wrapSearch, region, searchMode,
        dialog && dialog->ReplaceAllRunning(), [&] {
            editor::MessageBox(editor::Text(518), {QStringLiteral("OK")}, DialogIcon::Information,
                               QString::fromLatin1(kComponentName));
            zvtEdit_->setFocus();
            if (dialog) dialog->ResetRange();
            // Resets the local copy, not the members; the copy-back below carries the result into
            // them.
            anchor = {};
        });
    nAnchorStartX = anchor.startX;
    nAnchorStartY = anchor.startY;
    nAnchorStopX = anchor.stopX;
    nAnchorStopY = anchor.stopY;
    startX = region.startX;
    startY = region.startY;
    stopX = region.stopX;
    stopY = region.stopY;
    return found;
}
