#pragma once
// Scenario commands for menus reached by their captions and for the query
// viewer's grid:
//
//   menu PATH                    a menu item by captions, parts separated by " > "
//                                (a menu bar title, or a pop-up menu's object name
//                                such as "mnuControlsBrowser" or "mnuPopUpEdit"):
//                                triggers an item; prints a submenu's items
//   grid                         (dump) every query viewer's grid, the active one
//                                marked: headers with their sort marks, the rows
//                                of the page, the selected rows marked
//   header CAPTION               double-click a column header of the active grid
//   rows FIRST LAST              select rows FIRST..LAST of the active grid
//   viewer QUERY                 open a query viewer on a query text, run over the
//                                browser's selection, as a component would
//   delete TYPE NAME             delete an object from the repository, as
//                                another window does
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class MainWindow;
class ToolWindow;

using DrivePrint = std::function<void(const QString&)>;

bool MenuCommand(MainWindow& window, ToolWindow* active, const QString& path, const DrivePrint& print);
void DumpGrids(const QList<ToolWindow*>& windows, ToolWindow* active, const DrivePrint& print);
bool HeaderCommand(ToolWindow* active, const QString& caption, const DrivePrint& print);
bool RowsCommand(ToolWindow* active, int first, int last, const DrivePrint& print);
bool DeleteCommand(MainWindow& window, const QString& type, const QString& name, const DrivePrint& print);
bool ViewerCommand(MainWindow& window, const QString& queryXml, const DrivePrint& print);
