#pragma once
// Scenario commands for the main window's panes, browsers and clipboard:
//
//   keys WIDGET KEY...           the focus into a widget of the main window
//                                (ZvBrowser, ZvBrowserLst, BrowserHint, ...),
//                                then the keys ("Shift+F10", "Alt+Return";
//                                "Num+*" is the keypad's)
//   context WIDGET               a right click's context menu request in it
//   popup [ITEM|close]           the open pop-up: its items, ITEM (an item's
//                                object name) chosen in it, or closed
//   click NAME                   clicks a button of the main window
//                                ("TitleBarRepositoryClose", "ProgressCancel")
//   press TITLE BUTTON           clicks with the mouse a button (by name or
//                                caption) of the shown window with that title
//   maximize                     maximizes the active tool window
//   corner close | corner icon   the mouse on the buttons a maximized tool
//                                window puts in the menu bar's corners: a
//                                click on its close button, a double click
//                                on its icon
//   drag PATH... onto PATH       tree nodes (paths as for select) dragged and
//                                dropped on a node of the tree
//   log double-click TEXT        a double click on the first activity log line
//                                whose text holds TEXT
//   hold KEY... / release        keys held down (Alt, P, ...), as the keyboard
//                                reports them, until released (no shortcut runs)
//   clipboard files PATH... | clipboard objects PATH... | clipboard text TEXT
//                                an object list (objects by tree path) or a text
//                                put on the clipboard as another program would
//   (dump) panes                 title bars, the active pane, the Repository
//                                close button, tabs, what is shown and enabled
//   (dump) progress              the progress band's bars and state
//   (dump) clipboard             the clipboard's object list or text
#include "ViewerDrive.h"

#include <QModelIndex>

class MainWindow;
class QTreeView;

bool IsPaneVerb(const QString& verb, const QStringList& args);
bool PaneCommand(MainWindow& window, const QString& verb, const QStringList& args, const DrivePrint& print);
// False when `part` is none of the dumps above.
bool DumpPanePart(MainWindow& window, const QString& part, const DrivePrint& print);
// The tree node at the end of a path of captions joined by " > ", loading
// the nodes on the way; invalid when a step is missing.
QModelIndex FindTreeNode(QTreeView& view, const QString& path);
