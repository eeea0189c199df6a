#pragma once
// Files the run reads and writes, confined for real to their folder.
//
// Outputs (".pp", dumps, regenerated sources): the name is confined as text
// (ConfinePath), then the folders on the way are opened one at a time from
// the real path of the folder, never through a symbolic link that leads out
// of it; the target is reached through the opened folder, and a symbolic
// link at the final component is never followed; an output never replaces a
// file the run reads (the files of the file table). The text goes to a
// temporary file in the target's folder, renamed over the target only when
// every write, the flush and the close succeeded, so a failed or interrupted
// write never leaves a cut file. Every failure is reported (message, path,
// the system's reason). An output that adds to its file (a list of
// components) starts its temporary file with the file's present text.
//
// Inputs (sources and include members): read only when their real path lies
// inside the real path of the folder they are confined to, when they are
// regular files (a FIFO or a device is refused without blocking) and when
// they are no larger than the configured limit (MaxSourceSize).
#include "baselib/Export.h"
#include "baselib/String.h"

#include <cstddef>
#include <cstdio>
#include <sys/stat.h>
#include <functional>
#include <string>
#include <string_view>

// Messages of confined outputs and inputs.
enum ConfinedFileMessage : int {
    msgOutputNotWritten = 9300,  // name, path and the system's reason
    msgOutputOutside = 9301,     // a folder on the way leads out of the project folder
    msgOutputNotRegular = 9302,  // the target is a symbolic link or not a regular file
    msgOutputIsInput = 9303,     // the target is a file the run reads
    msgInputOutside = 9304,      // name
    msgInputNotRegular = 9305,   // name
    msgInputTooLarge = 9306,     // name, size, limit
    msgInputUnreadable = 9307,   // name, the system's reason
};

// How an output starts: empty, or with the text its file holds now.
enum class OutputStart { Empty, Existing };

class BASELIB_API OutputFile {
public:
    OutputFile() = default;
    // An output not committed is discarded (its temporary file removed).
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the output `name` (relative, from data) inside `folder` (the
    // working folder when empty) and opens its temporary file, removing
    // those of `name` that ended processes left behind. Missing
    // subfolders are made when `makeFolders`. Null, with the fault reported,
    // when the name is refused or nothing can be written there. With a
    // `pendingTag` (letters or digits, at most 12) the temporary is made in
    // the pending form (".~zvpnd-", the tag, random letters or digits to 12),
    // which no clean-up of stale temporaries removes: a record that names it
    // (committed before the rename into place) asks a later process to put
    // it in place should this one end first; only the clean-up after a
    // killed run of the tag's owner removes one no record names
    // (RemoveStaleTemporariesUnder).
    std::FILE* Open(const std::string& folder, const String& name, bool makeFolders = false,
                    OutputStart start = OutputStart::Empty, std::string_view pendingTag = {});
    std::FILE* Stream() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    // The target's path (set once Open has confined the name).
    const std::string& Path() const { return target_; }

    // Writes through the stream, remembering the first failure.
    void Write(const void* bytes, std::size_t count);
    // Notes a failure of a write made directly on Stream() (errno holds why).
    void NoteWriteFailure();
    // Flushes, closes and renames into place; on any failure the target is
    // left as it was, the fault reported, and false returned. An output that
    // is not open commits as false without a report.
    bool Commit();
    // Writes out and closes the temporary file, holding one descriptor
    // after it, the file's lock, until Commit or Discard (no clean-up takes
    // it for stale meanwhile); Commit finds it again through its folder,
    // walked and confined as Open walked it, or Discard removes it. False,
    // with the fault reported and the output discarded, when any write
    // failed (a full disk): the target is then left as it was. A closed
    // output's temporary file is no longer removed at a signal.
    bool Close();
    // Drops the temporary file; the target is left as it was.
    void Discard();
    // The temporary file's name in the target's folder while the output is
    // open or closed and not yet committed or discarded; empty otherwise.
    const std::string& TemporaryName() const { return temp_; }
    // What the last fault was (a path and the system's reason, or why the
    // target was refused), as reported; empty when there was none.
    const std::string& Failure() const { return failure_; }

private:
    void Fail(const std::string& path, int error);
    void Refuse(int message, const String& name, const char* why);
    int CloseStream();
    bool ReopenFolder();
    bool Place(int error);
    // Refuses a target that is not a regular file or is read by the run.
    bool TargetAllowed();
    bool CopyExistingText(int into);
    void CloseFolder();
    // The temporary file is renamed or removed: no signal removes it now.
    void ReleaseTemporary();

    std::FILE* file_ = nullptr;
    int folder_ = -1;        // the target's folder, opened
    std::string name_;       // the target's name in it
    std::string openedIn_;   // the folder given to Open
    std::string confined_;   // the name as confined, relative to it
    bool closed_ = false;    // written and closed, waiting for Commit or Discard
    std::string target_;
    std::string temp_;       // the temporary file's name in the folder
    int lock_ = -1;          // holds the temporary file's lock while it lives
    int slot_ = -1;          // its place among the files a signal removes
    std::string displayName_;
    int writeError_ = 0;  // errno of the first failed write
    std::string failure_;
};

// Removes the live temporary files of this process now, allocating nothing:
// for a process that ends with _Exit (no exit handlers run).
BASELIB_API void RemoveTemporariesNow();

// Temporaries whose renaming a record names (a model written with its
// source's rows, renamed into place after their commit): a writer killed
// between the two leaves one in the pending form for the next process to put
// in place.

// Whether `name` is a pending temporary's name (OutputFile::Open with a tag).
BASELIB_API bool IsPendingFileName(std::string_view name);
// Whether `name` is a pending temporary's name made with the tag `tag` (none when empty).
BASELIB_API bool IsPendingFileOfTag(std::string_view name, std::string_view tag);

// Removes, from the folder `subfolder` (relative, confined to `folder`) and
// the folders under it (never through a link), the temporaries no writer
// holds: this system's stale ones and the pending ones of `tag` (none when
// empty).
BASELIB_API void RemoveStaleTemporariesUnder(const std::string& folder, const std::string& subfolder,
                                             std::string_view tag);

// A check of a file's content, given its descriptor (a regular file).
using ConfinedFileCheck = std::function<bool(int fd)>;

enum class PlaceResult { Placed, NoTemporary, Failed };
// Renames the pending temporary `temporary` beside `target` (relative,
// confined to `folder`, its folders walked as an output's) over the target,
// when no writer holds the temporary (its lock is taken and held through the
// rename), it passes `check`, and the target is missing or passes
// `targetCheck`. NoTemporary when it is not there (placed already, or its
// folder gone); Failed, with `failure` set, when the name is unsafe, a folder
// leads out, either file is a link or not a regular file, a writer holds the
// temporary, either file fails its check, or the rename fails.
BASELIB_API PlaceResult PlaceTemporaryFile(const std::string& folder, const std::string& target,
                                           const std::string& temporary, std::string& failure,
                                           const ConfinedFileCheck& check = {},
                                           const ConfinedFileCheck& targetCheck = {});
// Removes the regular file `target` (relative, confined to `folder`, as
// PlaceTemporaryFile) when it passes `check`; true when it is not there
// after, else false with `failure` set.
BASELIB_API bool RemoveConfinedFile(const std::string& folder, const std::string& target, std::string& failure,
                                    const ConfinedFileCheck& check = {});

enum class ConfinedFileState { Missing, Passes, Refused };
// Whether the file `target` (as RemoveConfinedFile) is missing, a regular
// file that passes `check`, or anything else.
BASELIB_API ConfinedFileState InspectConfinedFile(const std::string& folder, const std::string& target,
                                                  const ConfinedFileCheck& check);

// Why an input was not read.
enum class InputFault { None, Missing, Outside, NotRegular, TooLarge, Unreadable };

struct InputResult {
    InputFault fault = InputFault::None;
    std::string reason;    // the system's reason (Unreadable, Missing)
    long long size = 0;    // the file's size (TooLarge)
};

// The bytes of the file at `path`, which must lie (by real path) inside
// `folder` (no confinement when `folder` is empty), be a regular file and hold
// at most `limit` bytes.
BASELIB_API InputResult ReadConfinedFile(const std::string& folder, const std::string& path, std::size_t limit,
                                         std::string& bytes);

// Whether `path` (links followed) is a regular file of at most `limit`
// bytes, for a file another reader opens by name (a database): opened without
// blocking on a FIFO and checked through the opened descriptor, nothing read.
BASELIB_API InputResult CheckInputFile(const std::string& path, std::size_t limit);

// ReadConfinedFile confined to the folder `path` lies in (the working folder
// for a bare name): a link there that leads out of it is refused.
BASELIB_API InputResult ReadFileInItsFolder(const std::string& path, std::size_t limit, std::string& bytes);

// Why an input was not read, as a phrase for a message that names the file
// ("it is not a regular file", ...); empty for None. `limit` as given to the
// reader.
BASELIB_API std::string InputFaultReason(const InputResult& result, std::size_t limit);

// Makes the folder `name` (relative, from data) and its missing parents
// inside `folder` under the same confinement as an output's folders; false,
// with the fault reported, when it would leave `folder` or cannot be made.
BASELIB_API bool MakeConfinedFolder(const std::string& folder, const String& name);

// The real path of an existing `path`, or empty.
BASELIB_API std::string RealPath(const std::string& path);

// What makes a file itself whatever its names: its device and inode.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;

    static FileIdentity Of(const struct stat& info) { return {info.st_dev, info.st_ino}; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    // "device:inode", the form a workspace records.
    std::string Text() const { return std::to_string(device) + ":" + std::to_string(inode); }
};
// The identity of the file or folder `path` leads to (links followed) as
// text, or empty when there is none.
BASELIB_API std::string FileIdentityText(const std::string& path);

// `count` random letters and digits: the random part of temporaries' names,
// workspaces' tags and runs' marks.
BASELIB_API std::string RandomLetters(std::size_t count);
// Whether `text` holds only the characters RandomLetters draws from.
BASELIB_API bool AreRandomLetters(std::string_view text);
// Whether `path` (a real path) is `folder` (a real path) or lies inside it.
BASELIB_API bool PathInside(const std::string& folder, const std::string& path);

// The message that reports a refused input (0 for None and Missing): outside
// (name), not a regular file (name), too large (name, size, limit), unreadable
// (name, reason).
BASELIB_API int InputFaultMessage(InputFault fault);
