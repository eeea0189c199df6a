#pragma once
// The help's contents page, shipped as HTML in the data folder: in the
// user's browser, else (no browser on the desktop) in a window of the
// program, so the help that ships is always shown.
#include "guikit/Export.h"

#include <QString>

class QWidget;

// "DATA/help/index.html".
GUIKIT_API QString HelpPagePath(const QString& dataFolder);

// Shows the page; false when it is not installed (the caller says where it
// was looked for). The program's own window is `owner`'s and stays open
// beside it until closed.
GUIKIT_API bool ShowHelpPage(QWidget* owner, const QString& dataFolder);
