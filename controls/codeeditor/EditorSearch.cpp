// The editor's search entry points for the Find dialog (FindHost) and the
// process's find server, the component other views reach the dialog by.
#include "components/Registry.h"
#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/ZvtEdit2.h"

namespace {

constexpr const char* kComponentName = "ZvCodeEditor";

class FindServerComponent final : public QObject, public FindServer {
public:
    QObject* GetFind(FrontEnd* frontEnd, ToolWindowHost* mainWindow) override {
        if (frontEnd) editor::LoadTexts(*frontEnd);
        FindDialog& dialog = editor::Find();
        dialog.SetToolHost(mainWindow);
        return &dialog;
    }
};

const bool kRegistered = RegisterComponent<FindServerComponent>("ZvCodeEditor.FindServer");

}  // namespace

bool EditorControl::FindTextInEditor(const QString& text, bool down, bool matchCase, bool wholeWord, bool scrollTo,
                                     bool wrapSearch, int& startX, int& startY, int& stopX, int& stopY,
                                     int searchMode) {
    FindDialog* dialog = editor::FindIfLoaded();
    PaneRange selection;
    // Replace All makes its own way through the text: no cycle to close.
    if (!(dialog && dialog->ReplaceAllRunning()) && zvtEdit_->GetSelection(selection)) {
        const PaneRange anchor{nAnchorStartX, nAnchorStartY, nAnchorStopX, nAnchorStopY};
        if (anchor != PaneRange{}) {
            if (!selection.Empty() && selection == anchor) {
                editor::MessageBox(editor::Text(518), {QStringLiteral("OK")}, DialogIcon::Information,
                                   QString::fromLatin1(kComponentName));
                zvtEdit_->setFocus();
                if (dialog) dialog->ResetRange();
                ResetSearch();
                return true;
            }
        } else if (!selection.Empty()) {
            nAnchorStartX = selection.startX;
            nAnchorStartY = selection.startY;
            nAnchorStopX = selection.stopX;
            nAnchorStopY = selection.stopY;
        }
    }
    PaneRange region{startX, startY, stopX, stopY};
    bool found = false;
    switch (searchMode) {
    case kPlainText:
        found = zvtEdit_->FindText(text, down, matchCase, wholeWord, scrollTo, wrapSearch, region);
        break;
    case kRegularExpression:
        found = zvtEdit_->FindRegExp(text, down, matchCase, scrollTo, wrapSearch, region);
        break;
    case kWildcards:
        found = zvtEdit_->FindWildcards(text, down, matchCase, scrollTo, wrapSearch, region);
        break;
    default: return false;
    }
    startX = region.startX;
    startY = region.startY;
    stopX = region.stopX;
    stopY = region.stopY;
    return found;
}
