#pragma once
// Removing the files the repository reports as derived from objects that
// were invalidated or deleted. Everything stays inside the workspace folder:
// a path that is absolute, climbs out with "..", or passes through a
// symbolic link on its way is refused, and nothing behind a link is ever
// touched. A folder goes only when it holds no files (empty subfolders go
// with it).
#include "repository/ObjectModel.h"
#include "services/registration/Export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace derived_files {

enum class Removal {
    Removed,  // the entry is gone now
    Missing,  // there was nothing to remove
    Kept,     // a folder that still holds files, a model or notes line, kind '*'
    Refused,  // the path leads outside the workspace folder or through a link
    Failed,   // the file system refused
};

// The path a list file's reference line names, relative to the list file's
// folder: "//SOURCE:language,path", "//DIR:path", "//WORD:path" or a plain
// path.
ZVREGISTRATION_API std::string ReferencePath(const std::string& line);

// The full path of `relative` below `workspace` when every step of it is a
// plain name and no existing step is a symbolic link; empty otherwise.
// '\' separates like '/'.
ZVREGISTRATION_API std::filesystem::path ConfinedPath(const std::filesystem::path& workspace,
                                                      const std::string& relative);

// One derived file: '.' a file, '/' a folder, ':' a list file (what it names
// goes first, then the list itself), '*' nothing.
ZVREGISTRATION_API Removal RemoveEntry(const std::filesystem::path& workspace, const DerivedFile& entry);

// What a list file names, pass after pass while a pass removes something
// (a folder emptied by one pass goes in the next), then the list file.
// "//MODEL:" and "//NOTES:" lines are kept. `listFile` is relative to the
// workspace folder.
ZVREGISTRATION_API Removal RemoveListedFiles(const std::filesystem::path& workspace, const std::string& listFile);

// Every entry, in order; the paths refused, for the caller to report.
ZVREGISTRATION_API std::vector<std::string> RemoveAll(const std::filesystem::path& workspace,
                                                      const std::vector<DerivedFile>& entries);

}  // namespace derived_files
