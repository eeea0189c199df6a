#pragma once
// Scenario commands for the target view, the object page and the default view:
//
//   targets                      (dump) the active target view: its entries,
//                                the selected one marked, and the file its
//                                pane shows (relative to the work folder)
//   page                         (dump) the active object page: its location
//                                and its text, each link marked [link]
//   link TEXT                    follows the link of the active page whose
//                                text is TEXT
//   desktop                      (dump) the files handed to the desktop's
//                                program since the last dump (a recorder
//                                stands in for the desktop)
//   desktop without-programs     from now on the desktop has no program for
//                                what it is handed (the help shows in the
//                                program's own window)
//   exported DIR                 (dump) the files below DIR of the work folder
//   register TYPE FILE           registers FILE as an object of TYPE of the
//                                current project through the registration
//                                service (documents have no extension of
//                                their own in Add Files)
#include "ViewerDrive.h"

class MainWindow;
class ToolWindow;

bool IsViewsVerb(const QString& verb);
bool ViewsCommand(MainWindow& window, ToolWindow* active, const QString& verb, const QStringList& args, const QString& work,
                  const DrivePrint& print);
