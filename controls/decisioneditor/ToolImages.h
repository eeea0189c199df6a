#pragma once
// The pictures of the editor's tool buttons by key ("Link", "Undo", ...);
// drawn, so the library ships no image files. An unknown key gives none.
#include <QIcon>
#include <QString>

namespace decisioneditor {
QIcon ToolImage(const QString& key);
}
