#pragma once
// Files the workbench reads by name (option documents, project files, error
// lists, diagrams, sources): read only when they are regular files (a FIFO,
// a device or a folder is refused without blocking on it), no larger than a
// bound, and lying, by real path, inside the folder they belong to (a link
// that leads out is refused). One reader for all of them, on the base
// library's confined input.
#include "workspace/Export.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

// The most the workbench reads of a file it opens by name: twice the largest
// source a run reads. Option documents have their own, smaller bound.
inline constexpr std::size_t kMaxWorkspaceFileBytes = std::size_t(128) << 20;

// The bytes of the file at `path`, inside `folder` (by real path; no
// confinement when `folder` is empty), a regular file of at most `limit`
// bytes. False with `why` set to what is wrong with it ("it is not a regular
// file", ...), for the caller's message that names the file.
WORKSPACE_API bool ReadWorkspaceFile(const std::string& folder, const std::string& path, std::size_t limit,
                                     std::string& bytes, std::string& why);
// The same for Qt callers; empty bytes when the file was not read (`error`,
// when given, names the file and says why).
WORKSPACE_API QByteArray ReadWorkspaceFile(const QString& folder, const QString& path,
                                           std::size_t limit = kMaxWorkspaceFileBytes, QString* error = nullptr);

// Why the settings file at `path`, which Qt reads and writes by name
// (QSettings, no descriptor of ours), cannot serve: empty when it is a
// regular file or does not exist yet; else a message naming the file and
// what it is ("... it is not a regular file": a FIFO would block the read).
WORKSPACE_API QString SettingsFileFault(const QString& path);
