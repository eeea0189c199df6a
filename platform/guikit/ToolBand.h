#pragma once
// The main window's Tool band is shared by the tool controls: the control
// whose window is active holds it, with its buttons in front of the main
// window's own last three ("BeginStatusBar", "Status", "EndOfButtons"), and
// is recorded on the toolbar as its owner, so a control that is deactivated
// later than another was activated leaves the band alone.
#include "guikit/Export.h"

class QObject;
class QToolBar;

namespace toolband {

GUIKIT_API QObject* Owner(const QToolBar& toolbar);
GUIKIT_API void SetOwner(QToolBar& toolbar, QObject* owner);

// Takes out every button in front of the main window's last three; those a
// control made (marked with the property `madeMark`) are deleted.
GUIKIT_API void RemoveControlButtons(QToolBar& toolbar, const char* madeMark);

}  // namespace toolband
