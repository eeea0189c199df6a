#pragma once
// The view's side of the shared Find dialog, for every view with an edit
// pane (the source editor, the target view): one search step that closes
// the search cycle where it began, opening the dialog from the pane's
// selection, and the find-again keys (F3, Ctrl+F3).
#include "controls/codeeditor/Export.h"
#include "controls/codeeditor/ZvtEdit2.h"

#include <functional>

class FindDialog;
class FindHost;

namespace panefind {

// One search of `pane` in `searchMode` (0 plain text, 1 regular expression,
// 2 wildcards) inside the region, which comes back as the match. `anchor`
// is where the view's search cycle began (empty: none yet): a non-empty
// selection equal to it means the search went round, and `cycleEnded` runs
// in place of a search (the result is then true); otherwise a non-empty
// selection becomes the anchor. An unknown mode gives false.
ZVCODEEDITOR_API bool SearchStep(ZvtEdit2& pane, PaneRange& anchor, const QString& text, bool down, bool matchCase,
                                 bool wholeWord, bool scrollTo, bool wrapSearch, PaneRange& region, int searchMode,
                                 bool replaceAllRunning, const std::function<void()>& cycleEnded);

// Binds the dialog to the pane and shows it on its Find or Replace page:
// a selection on one line becomes the text to find; a selection over
// several lines gives its first line's rest and checks "Search in Selection".
ZVCODEEDITOR_API void ShowFindDialog(FindDialog& dialog, ZvtEdit2& pane, bool find);

// F3 (the dialog's text) and Ctrl+F3 (the selection on one line): searches
// the whole pane downwards, wrapping, through the host's FindTextInEditor.
ZVCODEEDITOR_API void FindAgain(FindDialog& dialog, ZvtEdit2& pane, FindHost& host, bool selectedText);

}  // namespace panefind
