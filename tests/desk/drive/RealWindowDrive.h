#pragma once
// Scenario commands that go through the window system, for scenarios run
// on a real display with a window manager (tests/desk/realwindow): keys
// reach whatever window the window system gives the keyboard to, as a
// user's do, not the widget a script names.
//
//   xtype TEXT                   types TEXT through the X server
//   xkey KEY...                  presses keys through the X server (xdotool
//                                names: ctrl+h, Return, Escape)
//   xactivate TITLE              the window system activates the window whose
//                                title holds TITLE (as a click on it would)
//   keyboard                     (dump) the window that has the keyboard and
//                                the field with the caret
//   xshot FILE                   the whole screen, window manager's frames
//                                included, into FILE of the work folder
#include "ViewerDrive.h"

bool IsRealWindowVerb(const QString& verb);
bool RealWindowCommand(const QString& verb, const QStringList& args, const QString& work, const DrivePrint& print);
