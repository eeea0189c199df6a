#pragma once
// A window the user is to type into gets the keyboard: shown, raised and
// activated, the caret in `field`. Shown and raised alone, a window manager
// may leave the keyboard with the window that had it, and what the user
// types for the dialog goes into the text behind it.
#include "guikit/Export.h"

class QWidget;

GUIKIT_API void TakeKeyboard(QWidget& window, QWidget* field = nullptr);
