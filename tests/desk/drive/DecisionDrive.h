#pragma once
// Scenario commands for the decision editor's window:
//
//   decisions                    (dump) the open editor: its caption, the
//                                decision types (the chosen one marked), the
//                                decision rows, the target rows with their
//                                check marks, the pane captions and whether
//                                Undo all is offered
//   decisions type TEXT          choose a decision type by its text
//   decisions source             the source pane's text, line by line
//   decisions log                the editor's activity log, a row a line
//   decisions select N           click decision row N (from 1)
//   decisions check NAME         check (link) the target row NAME
//   decisions uncheck NAME       clear its check mark (unlink)
//   decisions command NAME       run a menu command of the editor by its name
//                                (mnuEditUndoAll, mnuFileSave, mnuEditLinkNew, ...)
//   decisions shot FILE.png      the editor's window as a PNG
#include "ViewerDrive.h"

bool DecisionCommand(const QStringList& args, const QString& work, const DrivePrint& print);
