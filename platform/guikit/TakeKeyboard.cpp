#include "guikit/TakeKeyboard.h"

#include <QWidget>

void TakeKeyboard(QWidget& window, QWidget* field) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    // Asked of the window system before the window is mapped, the
    // activation waits for the mapping.
    window.activateWindow();
    if (field) field->setFocus(Qt::ActiveWindowFocusReason);
}
