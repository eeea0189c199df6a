#pragma once
// Project > Export Project to New Workspace: the workspace file is chosen,
// a target that would overwrite the open workspace is refused, a folder in
// the way is deleted only after asking, and the export runs with its
// outcome in the activity log.
#include "frontend/desk/Export.h"

class FrontEnd;
class MainWindow;

// Adds the item at the end of the window's Project menu; it is enabled
// while a workspace is open.
ZIVODESK_API void AddExportProjectCommand(MainWindow& window, FrontEnd& frontEnd);

// Runs the command (also for tests and the driver).
ZIVODESK_API void ExportProjectToNewWorkspace(FrontEnd& frontEnd);
