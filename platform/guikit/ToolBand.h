#pragma once
// The main window's Tool band is shared by the tool controls: the control
// whose window is active holds it, with its buttons in front of the main
// window's own last three ("BeginStatusBar", "Status", "EndOfButtons"), and
// is recorded on the toolbar as its owner, so a control that is deactivated
// later than another was activated leaves the band alone.
#include "guikit/Export.h"

#include <functional>

class QAction;
class QIcon;
class QPainter;
class QPen;
class QObject;
class QString;
class QToolBar;
class ToolWindowHost;

namespace toolband {

GUIKIT_API QObject* Owner(const QToolBar& toolbar);
GUIKIT_API void SetOwner(QToolBar& toolbar, QObject* owner);
// Whether `owner` holds the band; false without a band.
GUIKIT_API bool Holds(const QToolBar* toolbar, const QObject* owner);

// Takes out every button in front of the main window's last three; those made
// for the band (the toolbar's children, whichever control made them) are
// deleted, so a control taking the band from another kind leaves no orphans.
GUIKIT_API void RemoveControlButtons(QToolBar& toolbar);

// A control's turn with the band, in two steps: `Take` hides the band and
// clears it of every control's buttons, answering the action the control
// inserts its own in front of; `Show` then records the control as the owner
// and shows the band under the control's caption (the toolbar's title).
GUIKIT_API QAction* Take(ToolWindowHost& host, QToolBar& toolbar);
GUIKIT_API void Show(ToolWindowHost& host, QToolBar& toolbar, QObject* owner, const QString& caption);

// Gives the band back when `owner` holds it: hidden (unless `host` is null,
// as when the window is already going), the control's buttons out, no owner.
// Answers whether `owner` held it.
GUIKIT_API bool Release(ToolWindowHost* host, QToolBar& toolbar, const QObject* owner);

// A 16x16 button image: `paint` draws on a clear, smoothed ground with `pen` set.
GUIKIT_API QIcon PaintedImage(const QPen& pen, const std::function<void(QPainter&)>& paint);

// A control's button for the band, not yet inserted: named `key`, with
// `tooltip` as its text and tooltip, a child of the band so that `Take` and
// `Release` delete it.
GUIKIT_API QAction* MakeButton(QToolBar& toolbar, const QString& key, const QIcon& icon, const QString& tooltip);

}  // namespace toolband
