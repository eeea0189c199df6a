#pragma once
// The checks a file chooser makes when its user presses OK, apart from the
// window: the filter's patterns and default extension, the name typed
// (quoted, relative or a full path), and whether the file can be opened or
// written. A refused name keeps the chooser open with the check's message.
#include "dialogs/Export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace file_check {

// The pattern list of filter entry `entry` (from 1); empty when none.
ZVDIALOGS_API QStringList FilterPatterns(const QString& filter, int entry);
// True when `extension` (without its dot) matches a pattern of the entry:
// case ignored; '*' any run, '?' one character, '#' one digit, "[...]" one of
// a list ("[!...]" one not in it). An empty extension matches "*".
ZVDIALOGS_API bool FilterMatchesExtension(const QString& filter, int entry, const QString& extension);
// ".ext" of the entry's first pattern; empty when it has no dot or a
// wildcard after the dot.
ZVDIALOGS_API QString FilterDefaultExtension(const QString& filter, int entry);

struct Selection {
    QString folder, name, path;
};

struct Outcome {
    bool accepted = false;
    QString message;  // why the name was refused; empty with no message
    Selection selection;
};

// Checks the name typed in a chooser whose current folder is `folder`.
// `style` holds kOpenDialog/kSaveAsDialog; `multi` accepts any name of an
// existing folder. `confirmReplace` is asked before an existing file is
// replaced (save dialogs); No refuses the name without a message.
ZVDIALOGS_API Outcome CheckName(int style, bool multi, const QString& filter, int filterIndex, const QString& typed,
                                const QString& folder, const std::function<bool(const QString& path)>& confirmReplace);

}  // namespace file_check
