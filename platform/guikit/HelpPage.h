#pragma once
// The help's contents page, shipped as HTML in the data folder: in the
// user's browser, else (no browser on the desktop, or one that fails) in a
// window of the program, so the help that ships is always shown.
#include "guikit/Export.h"

#include <QString>

class QDialog;
class QDialogButtonBox;
class QWidget;

// "DATA/help/index.html".
GUIKIT_API QString HelpPagePath(const QString& dataFolder);

// Shows the page at `topic` (an anchor of the page; its top when empty);
// false when it is not installed (the caller says where it was looked
// for). The program's own window is `owner`'s and stays open beside it
// until closed; it shows the page too when the desktop's program fails
// after it started.
GUIKIT_API bool ShowHelpPage(QWidget* owner, const QString& dataFolder, const QString& topic = {});

// The topic of the help page a window or pane stands for (an anchor of the
// page: "source-editor", "decision-editor", ...). F1 opens the page at the
// topic of the widget with the keyboard: its own, else its nearest
// parent's; empty when none has one (the page's top).
GUIKIT_API void SetHelpTopic(QWidget& widget, const char* topic);
GUIKIT_API QString HelpTopicAt(const QWidget* widget);
// The topic where the keyboard is: of the focused widget of the modal
// dialog that is up (the dialog's own when the focus lies elsewhere), else
// of the focused widget, else of the active window.
GUIKIT_API QString HelpTopicOfKeyboard();

// A dialog with a help topic: a "&Help" button in `buttons` and F1 anywhere
// in the dialog open the installed page at the topic of the widget with the
// keyboard (a modal dialog keeps the main window's F1 from running).
GUIKIT_API void AddDialogHelp(QDialog& dialog, QDialogButtonBox& buttons);
