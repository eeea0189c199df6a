#pragma once
// Pop-up menus as a user meets them: a right click or a key on a widget
// opens one; the driver prints its visible items, can save a picture of it
// and chooses an item or closes it with Escape.
#include "ViewerDrive.h"

#include <QString>
#include <QStringList>

class QWidget;

// popup VIEW right|click|KEYS [shot FILE.png] [choose ITEM[ > SUBITEM...]]
// VIEW is the object name of a widget of the active tool window (else of
// the main window). A picture is written relative to `work`.
bool PopupCommand(MainWindow& window, ToolWindow* active, const QStringList& args, const QString& work,
                  const DrivePrint& print);
