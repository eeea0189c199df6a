#pragma once
// The text of a browser subtree as Save Subtree writes it: the node's own
// line, then every node below it whose ancestors are all expanded, each with
// the box-drawing marks of its place (a collapsed node with children marked
// "+"). One blank pads a level.
#include "frontend/desk/Export.h"

#include <QModelIndex>
#include <QStringList>

class QTreeView;

ZIVODESK_API QStringList SubtreeLines(const QTreeView& view, const QModelIndex& node);

// Writes the lines, each ending in CR LF, into a file made anew (UTF-8);
// false with `error` set when it cannot be written.
ZIVODESK_API bool WriteSubtreeFile(const QString& path, const QStringList& lines, QString& error);
