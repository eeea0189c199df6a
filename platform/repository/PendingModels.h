#pragma once
// The models a verify commits with their sources' rows. A worker's model is
// written into a temporary file beside its place before the group's commit;
// the commit holds, with the rows, a row of ZvtPendingModels naming that
// temporary; the temporaries are renamed into place after the commit and
// their rows dropped. A process that ends between the two (killed, crashed,
// a full disk) leaves rows that name what is still to be done: the next open
// that may write the workspace does it (renames a temporary that is there,
// removes a model whose source now has none) before anything reads a model.
//
// A model's path is kept relative to the workspace's folder, so a project
// moved whole keeps it; what a row names is confined (a workspace is a file
// from outside): "../" parts only at its start (the workspace lies inside its
// project folder), then "Models/" and a name ending ".tree", the temporary a
// name of this system's temporaries beside it, every folder on the way
// walked without a link leading out.
//
// A process writing such models holds a shared lock on the workspace's
// folder (flock: SQLite's own locks on the database are POSIX locks, which a
// close of another descriptor of the file would drop). Another process's
// open finishes the renames only with the lock held exclusively, so it never
// renames a temporary whose writer is still about to, and the clean-up of
// stale temporaries leaves one alone while a writer holds the lock or a row
// names it.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace repository_sql {

extern const char* const kPendingModelsTable;

// Records a model as pending in the open transaction: its source, its
// path, its temporary (?1, ?2, ?3).
extern const char* const kRecordPendingModel;

// Holds the lock of the workspace `path` for a process that writes models,
// shared, until the descriptor is closed; -1 when the folder cannot be opened.
int HoldModelsLock(const std::string& path);
void ReleaseModelsLock(int fd, const std::string& path);

// Finishes the pending models of the workspace `path` on `db` (open for
// writing) when no writer holds them. Rows that cannot be finished stay (a
// reader refuses their models); a row that names nothing this system makes
// is dropped.
void FinishPendingModels(sqlite3* db, const std::string& path);
// For an open for reading: finishes them through a connection of its own
// when there are any and this user may write the workspace.
void FinishPendingModelsIfAllowed(sqlite3* reader, const std::string& path);

// Drops the rows of `placed`; the rows of `lost` (a temporary that could not
// be renamed) now ask for their model's removal. One transaction.
void SettleModels(sqlite3* db, const std::vector<std::string>& placed, const std::vector<std::string>& lost);

// The source whose pending model lies at `model` (a path), or empty.
std::string SourceOfPendingModel(sqlite3* db, const std::string& path, const std::string& model);

// The workspace at `path` is open in this process: the clean-up of stale
// temporaries asks it before removing one.
void WatchPendingModels(const std::string& path);

}  // namespace repository_sql
