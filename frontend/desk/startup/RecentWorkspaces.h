#pragma once
// The workspaces the user opened, most recent first, kept in the user
// settings (section "LastOpened", keys "1", "2", ... without gaps). The list
// itself has no limit; the File menu shows its first five. A workspace whose
// file is gone is dropped when the list is read.
#include "frontend/desk/Export.h"

#include <QString>
#include <QStringList>

// The stored workspaces whose files still exist, in order, each once.
ZIVODESK_API QStringList ReadRecentWorkspaces();
// Puts `zvpPath` first (nothing is added when it is empty), drops the
// entries whose files are gone and writes the list back; returns it.
ZIVODESK_API QStringList UpdateRecentWorkspaces(const QString& zvpPath);
// Takes a deleted workspace out of the list.
ZIVODESK_API void RemoveRecentWorkspace(const QString& zvpPath);
