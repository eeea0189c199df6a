#pragma once
// Scenario commands for the diagram views:
//
//   diagram                      (dump) the active diagram view: its caption,
//                                scope, roots, then every box with its place
//                                (whole units) and marks, every edge with its
//                                caption, in the drawing's order
//   diagram button KEY           clicks a button of the drawing's own toolbar
//                                ("Print", "Save", "Copy", "Search", "Edit")
//   diagram editor               registers a diagram editor that prints what
//                                the view hands it (none is registered before)
//   diagram drop                 drops the browser's selection on the drawing,
//                                as a drag from the browser carries it
//   diagram rightclick [KEY [ITEM...]]
//                                a right click on the box KEY, or without KEY on
//                                empty ground beside the boxes; prints whether
//                                the pop-up menu opened; with ITEMs (captions)
//                                prints each submenu on the way and chooses the
//                                last, else closes the menu again
//   boxes KEY[; KEY...]          selects these boxes of the active view
//                                (keys "ENTITY|Name"); none for no box
//   tool ACTION                  opens a tool window by a methods-registry
//                                action, as a method caller does
//   batch ENTITY SCOPE DEST      runs the batch entry "ZvDiagramView.DVEngine"
//                                by member name, prints its code and message
//                                and the files it wrote
#include "ViewerDrive.h"

class MainWindow;
class ToolWindow;

void DumpDiagram(ToolWindow* active, const DrivePrint& print);
bool DiagramCommand(MainWindow& window, ToolWindow* active, const QStringList& args, const DrivePrint& print);
bool BoxesCommand(ToolWindow* active, const QString& keys, const DrivePrint& print);
bool ToolCommand(MainWindow& window, const QString& actionId, const DrivePrint& print);
bool BatchCommand(MainWindow& window, const QStringList& args, const QString& work, const DrivePrint& print);
