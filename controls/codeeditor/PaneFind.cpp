/*
 * Ties an edit pane to a find dialog that several views can share. The dialog is filled from the
 * pane's selection when it opens; a repeated search takes its text from the dialog or the
 * selection and goes out through the host, not straight to the pane. A single step chooses the
 * pane's search by mode. The start of a search cycle lives in the caller's anchor, so the same
 * variable has to be passed for every step of one cycle.
 */
#include "controls/codeeditor/PaneFind.h"

#include "components/Protocols.h"
#include "controls/codeeditor/FindDialog.h"

#include <QCheckBox>
#include <QGuiApplication>

namespace panefind {

bool SearchStep(ZvtEdit2& pane, PaneRange& anchor, const QString& text, bool down, bool matchCase, bool wholeWord,
                bool scrollTo, bool wrapSearch, PaneRange& region, int searchMode, bool replaceAllRunning,
                const std::function<void()>& cycleEnded) {
    PaneRange selection;
    // Replace All makes its own way through the text: no cycle to close.
    if (!replaceAllRunning && pane.GetSelection(selection)) {
        if (anchor != PaneRange{}) {
            if (!selection.Empty() && selection == anchor) {
                // No search has run at this point, so `region` still holds the bounds passed in,
                // not a match.
                cycleEnded();
                return true;
            }
        } else if (!selection.Empty()) {
            anchor = selection;
        }
    }
    switch (searchMode) {
    case kPlainText: return pane.FindText(text, down, matchCase, wholeWord, scrollTo, wrapSearch, region);
    // `wholeWord` has no effect in this mode or for wildcards; only the plain search receives it.
    case kRegularExpression: return pane.FindRegExp(text, down, matchCase, scrollTo, wrapSearch, region);
    case kWildcards: return pane.FindWildcards(text, down, matchCase, scrollTo, wrapSearch, region);
    default: return false;
    }
}

void ShowFindDialog(FindDialog& dialog, ZvtEdit2& pane, bool find) {
    // Cleared before the selection is looked at, so a pane without one does not inherit the state
    // of an earlier call.
    dialog.SelectionCheck().setEnabled(false);
    dialog.SelectionCheck().setChecked(false);
    dialog.SetZvtEdit(&pane);
    PaneRange range;
    if (pane.GetSelection(range) && !range.Empty()) {
        const bool oneLine = range.startY == range.stopY;
        const PaneRange firstLine{range.startX, range.startY, oneLine ? range.stopX : pane.GetLineLength(range.startY),
                                  range.startY};
        const QString text = pane.GetTextRange(firstLine);
        if (!text.isEmpty()) dialog.SetFindWhat(text);
        dialog.SelectionCheck().setEnabled(true);
        dialog.SelectionCheck().setChecked(!oneLine);
    }
    dialog.SelectTab(find);
    dialog.ShowWithKeyboard();
}

void FindAgain(FindDialog& dialog, ZvtEdit2& pane, FindHost& host, bool selectedText) {
    QString text;
    if (selectedText) {
        PaneRange range;
        // Comparing columns is enough to detect an empty selection, because the lines are already
        // known to be equal.
        if (!pane.GetSelection(range) || range.startY != range.stopY || range.startX == range.stopX) return;
        text = pane.GetTextRange(range);
    } else {
        text = dialog.FindWhat();
    }
    if (text.isEmpty()) return;
    // The whole text, downwards and wrapping, in the dialog's mode; through
    // the host's entry point, so its search cycle and message hold too.
    int startX = 0, startY = 0;
    int stopY = pane.LineCount() - 1;
    int stopX = pane.GetLineLength(stopY);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    dialog.SetLocked(true);
    host.FindTextInEditor(text, true, dialog.MatchCase(), dialog.WholeWord(), true, true, startX, startY, stopX, stopY,
                          dialog.GetSearchMode());
    dialog.SetLocked(false);
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace panefind
