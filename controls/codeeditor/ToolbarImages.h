#pragma once
// The pictures of the editor's tool buttons, by button key; drawn, so the
// library ships no image files.
#include <QIcon>
#include <QString>

QIcon ToolbarImage(const QString& key);
