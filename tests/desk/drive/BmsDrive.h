#pragma once
// Scenario commands for the BMS map view:
//
//   bms                          (dump) the active map view: its caption, the
//                                screen size, the fields in screen order, the
//                                current field with the goal column, the
//                                property grid, and the screen as text (field
//                                texts at their cells, unprotected cells "_",
//                                ">" left of the current field)
//   compare FILE GOLDEN          a workspace file against a golden file: equal,
//                                or the first line that differs
#include "ViewerDrive.h"

class ToolWindow;

void DumpBmsView(ToolWindow* active, const DrivePrint& print);
bool CompareCommand(const QString& workspaceFolder, const QString& relative, const QString& golden,
                    const DrivePrint& print);
