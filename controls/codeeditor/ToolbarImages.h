#pragma once
// The pictures of the editor's tool buttons, by button key; drawn, so the
// library ships no image files.
#include "controls/codeeditor/Export.h"

#include <QIcon>
#include <QString>

// Also the pictures of the target view's Print and Find, the same commands.
ZVCODEEDITOR_API QIcon ToolbarImage(const QString& key);
