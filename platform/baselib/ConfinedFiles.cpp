#include "baselib/ConfinedFiles.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- paths

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.empty() ? "." : path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string FileIdentityText(const std::string& path) {
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) return {};
    return FileIdentity::Of(info).Text();
}

namespace {
constexpr std::string_view kRandomLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}

namespace {

// A thread's source of random letters, seeded apart in every thread and
// process: a forked worker draws its own names.
struct RandomSource {
    std::mt19937_64 engine{std::random_device{}() ^ std::uint64_t(getpid())};
    pid_t drawnIn = getpid();
};

}  // namespace

std::string RandomLetters(std::size_t count) {
    // Made on first use: the engine's 2.5 KB would otherwise sit in the
    // library's thread-local block, which must fit what the loader keeps for
    // a library opened after its process started (the block holds this
    // library's initial-exec state, see NodeArena.h).
    thread_local std::unique_ptr<RandomSource> source;
    if (!source) source = std::make_unique<RandomSource>();
    if (source->drawnIn != getpid()) {
        source->drawnIn = getpid();
        source->engine.seed(std::random_device{}() ^ std::uint64_t(source->drawnIn));
    }
    std::string letters;
    letters.reserve(count);
    for (std::size_t i = 0; i < count; ++i) letters += kRandomLetters[source->engine() % kRandomLetters.size()];
    return letters;
}

bool AreRandomLetters(std::string_view text) { return text.find_first_not_of(kRandomLetters) == std::string_view::npos; }

bool PathInside(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

bool SameFile(const struct stat& a, const struct stat& b) { return FileIdentity::Of(a) == FileIdentity::Of(b); }

// Whether the file at `target` is one the run reads (a file of the file
// table, found under the project folder).
bool IsRunInput(const struct stat& target) {
    const std::string project = cfg->GetProjectPath().ToConstChar();
    for (int number = 1; number <= FileTable->Count(); ++number) {
        const std::string name = FileTable->NameOf(number).ToConstChar();
        if (name.empty()) continue;
        struct stat input;
        const std::string path = name.front() == '/' ? name : project + name;
        if (stat(path.c_str(), &input) == 0 && SameFile(input, target)) return true;
    }
    return false;
}

// The folders of an output, opened one at a time from a real folder.
struct FolderWalk {
    int fd = -1;        // the last folder reached, open
    std::string path;   // its path
    int error = 0;      // errno of a failure
    std::string failedAt;
    bool outside = false;  // a link led out of the base folder
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the folder `component` of `walk`'s folder. A symbolic link is
// followed only when its real path stays inside `base`; a missing folder is
// made when `make`.
bool StepInto(FolderWalk& walk, const std::string& base, const std::string& component, bool make) {
    const std::string next = walk.path + "/" + component;
    int fd = openat(walk.fd, component.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && make && (mkdirat(walk.fd, component.c_str(), 0777) == 0 || errno == EEXIST))
        fd = openat(walk.fd, component.c_str(), kFolderFlags | O_NOFOLLOW);
    std::string reached = next;
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        struct stat info;
        if (fstatat(walk.fd, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            reached = RealPath(next);
            if (!PathInside(base, reached)) {
                walk.outside = true;
                return false;
            }
            fd = open(reached.c_str(), kFolderFlags);
        } else {
            errno = ENOTDIR;
        }
    }
    if (fd < 0) {
        walk.error = errno;
        walk.failedAt = next;
        return false;
    }
    close(walk.fd);
    walk.fd = fd;
    walk.path = reached;
    return true;
}

// Opens the real `folder` and walks the folders of `relative` (a confined
// name; its last component is not walked unless `whole`).
FolderWalk WalkFolders(const std::string& folder, const std::string& relative, bool whole, bool make) {
    FolderWalk walk;
    walk.path = RealPath(folder);
    if (walk.path.empty() || (walk.fd = open(walk.path.c_str(), kFolderFlags)) < 0) {
        walk.error = errno;
        walk.failedAt = folder.empty() ? "." : folder;
        return walk;
    }
    const std::string base = walk.path;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', from);
        if (slash == std::string::npos && !whole) break;
        if (!StepInto(walk, base, relative.substr(from, slash - from), make)) {
            close(walk.fd);
            walk.fd = -1;
            return walk;
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return walk;
}

std::string LastComponent(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// ------------------------------------------------ temporary files
// A temporary file is ".~zvtmp-" and 12 random letters or digits, beside its
// target: only this system makes names of that mark and length, so a user's
// file (".out.pli.pp.backup") is never taken for one, and a target of the
// longest name a folder allows still has a temporary (the writer keeps the
// target's name itself). Its writer holds a lock on it while it lives, so one
// whose lock is free was left by a process that ended without removing it
// (killed): the first output a process writes into the folder removes it. A
// signal that ends the process (SIGINT, SIGTERM, SIGHUP, where the program
// has not taken them over) and exit() remove the live ones.

constexpr std::string_view kTemporaryMark = ".~zvtmp-";
// A temporary a record may name (Open with a tag): no clean-up of stale ones takes it.
constexpr std::string_view kPendingMark = ".~zvpnd-";
constexpr std::size_t kTemporaryRandom = 12;

// The temporaries of this process, for a signal handler: no allocation, no
// lock. A slot's folder is -1 when free, -2 while it is being filled.
struct LiveTemporary {
    std::atomic<int> folder{-1};
    pid_t owner = 0;  // a forked child that exits leaves its parent's files alone
    char name[NAME_MAX + 1] = {};
};
LiveTemporary liveTemporaries[64];

void RemoveLiveTemporaries() {
    const pid_t self = getpid();
    for (LiveTemporary& live : liveTemporaries) {
        int folder = live.folder.load();
        if (folder < 0 || live.owner != self || !live.folder.compare_exchange_strong(folder, -1)) continue;
        unlinkat(folder, live.name, 0);
    }
}

extern "C" void RemoveTemporariesOnSignal(int signal) {
    const int saved = errno;
    RemoveLiveTemporaries();
    errno = saved;
    // The handler was reset to the default action: the signal now ends the
    // process as it would have.
    raise(signal);
}

void InstallTemporaryCleanup() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        std::atexit(RemoveLiveTemporaries);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
                continue;  // the program handles it (or ignores it) itself
            struct sigaction action {};
            action.sa_handler = RemoveTemporariesOnSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            sigaction(signal, &action, nullptr);
        }
    });
}

// The slot now holding `name` in `folder`; -1 when every slot is taken (the
// file is then left to the next run's clean-up).
int RegisterTemporary(int folder, const std::string& name) {
    InstallTemporaryCleanup();
    if (name.size() > NAME_MAX) return -1;
    for (int slot = 0; slot < int(std::size(liveTemporaries)); ++slot) {
        LiveTemporary& live = liveTemporaries[slot];
        int free = -1;
        if (!live.folder.compare_exchange_strong(free, -2)) continue;
        std::memcpy(live.name, name.c_str(), name.size() + 1);
        live.owner = getpid();
        live.folder.store(folder);
        return slot;
    }
    return -1;
}

void ForgetTemporary(int& slot) {
    if (slot >= 0) liveTemporaries[slot].folder.store(-1);
    slot = -1;
}

// Whether `entry` is `mark` and exactly a random part.
bool IsMarkedName(std::string_view entry, std::string_view mark) {
    return entry.size() == mark.size() + kTemporaryRandom && entry.starts_with(mark) &&
           AreRandomLetters(entry.substr(mark.size()));
}

bool IsTemporaryName(std::string_view entry) { return IsMarkedName(entry, kTemporaryMark); }

// The regular file `name` in `folder` opened with its lock taken, when no
// writer holds it and it is still the file of that name; else -1.
int HoldFreeFile(int folder, const std::string& name) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
        return fd;
    close(fd);
    return -1;
}

// Removes `entry` from `folder` when it is still a regular file no writer
// holds (its writer ended without removing it).
void RemoveIfStale(int folder, const char* entry) {
    const int fd = HoldFreeFile(folder, entry);
    if (fd < 0) return;
    unlinkat(folder, entry, 0);
    close(fd);
}

// The folders a process has swept of stale temporaries. A folder is swept
// once a process: listing it again for every output would make writing N
// files into it cost N squared. Temporaries left after that (by a process
// killed meanwhile) are the next process's to remove. A folder stays open
// while it is known so that its identity (device and inode) cannot pass to
// another folder.
class SweptFolders {
public:
    // Removes the stale temporaries of `folder` unless this process did already.
    void Sweep(int folder) {
        struct stat identity;
        if (fstat(folder, &identity) != 0) return;
        std::lock_guard<std::mutex> hold(lock_);
        for (const SweptFolder& known : folders_)
            if (known.device == identity.st_dev && known.inode == identity.st_ino) return;
        if (folders_.size() == kKept) {
            close(folders_.front().fd);
            folders_.erase(folders_.begin());
        }
        folders_.push_back({identity.st_dev, identity.st_ino, fcntl(folder, F_DUPFD_CLOEXEC, 0)});
        RemoveStale(folder);
    }

private:
    struct SweptFolder {
        dev_t device = 0;
        ino_t inode = 0;
        int fd = -1;
    };
    static constexpr std::size_t kKept = 32;

    static void RemoveStale(int folder) {
        const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
        if (!dir) {
            if (listing >= 0) close(listing);
            return;
        }
        std::vector<std::string> found;
        while (const dirent* entry = readdir(dir))
            if (IsTemporaryName(entry->d_name)) found.emplace_back(entry->d_name);
        closedir(dir);
        for (const std::string& entry : found) RemoveIfStale(folder, entry.c_str());
    }

    std::mutex lock_;
    std::vector<SweptFolder> folders_;
};

// Removes the temporary files in `folder` whose writers have ended.
void RemoveStaleTemporaries(int folder) {
    static SweptFolders* const swept = new SweptFolders;  // lives past exit: outputs may be written at exit
    swept->Sweep(folder);
}

// A temporary file in the folder `folder`: the mark and a random part, made
// new (never an existing file, never through a link) and locked for the
// writer's lifetime.
// `pendingTag`: made in the pending form, the tag starting its random part.
int MakeTemporary(int folder, std::string& temp, std::string_view pendingTag) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = pendingTag.empty() ? kTemporaryMark : kPendingMark;
        temp += pendingTag;
        temp += RandomLetters(kTemporaryRandom - pendingTag.size());
        const int fd = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return fd;
            continue;
        }
        struct stat made;
        // Another run's clean-up may have taken it between its making and the lock.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &made) == 0 && made.st_nlink > 0) return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= std::size_t(put);
    }
    return true;
}

}  // namespace

bool MakeConfinedFolder(const std::string& folder, const String& name) {
    std::string confined;
    if (!ConfinePath(std::string(), name, confined)) {
        ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, name);
        return false;
    }
    FolderWalk walk = WalkFolders(folder, confined, true, true);
    if (walk.outside) {
        ErrorTable->Error(FileCoordinate(), msgOutputOutside, name);
        return false;
    }
    if (walk.fd < 0) {
        ErrorTable->Error(FileCoordinate(), msgOutputNotWritten, name, walk.failedAt + ": " + SystemReason(walk.error));
        return false;
    }
    close(walk.fd);
    return true;
}

// ------------------------------------------- temporaries placed later

bool IsPendingFileName(std::string_view name) { return IsMarkedName(name, kPendingMark); }

bool IsPendingFileOfTag(std::string_view name, std::string_view tag) {
    return !tag.empty() && IsPendingFileName(name) && name.substr(kPendingMark.size()).starts_with(tag);
}

namespace {

// How deep under its folder the clean-up of a killed run's temporaries looks.
constexpr int kMaxTemporaryDepth = 32;

// Removes from the open folder `folder` the temporaries no writer holds:
// this system's stale ones and the pending ones of `tag`; then does the
// same in its subfolders (never through a link), `depth` levels down.
void RemoveTemporariesUnder(int folder, std::string_view tag, int depth) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0) close(listing);
        return;
    }
    std::vector<std::string> found, folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (IsTemporaryName(name) || IsPendingFileOfTag(name, tag))
            found.emplace_back(name);
        else if (entry->d_type == DT_DIR && name != "." && name != ".." && depth > 0)
            folders.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& entry : found) RemoveIfStale(folder, entry.c_str());
    for (const std::string& name : folders) {
        const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        RemoveTemporariesUnder(sub, tag, depth - 1);
        close(sub);
    }
}

}  // namespace

void RemoveStaleTemporariesUnder(const std::string& folder, const std::string& subfolder, std::string_view tag) {
    std::string confined;
    if (!ConfinePath(std::string(), String(subfolder), confined)) return;
    FolderWalk walk = WalkFolders(folder, confined, true, false);
    if (walk.fd < 0) return;
    RemoveTemporariesUnder(walk.fd, tag, kMaxTemporaryDepth);
    close(walk.fd);
}

namespace {

// The folder of `target` (relative, confined to `folder`) walked as an
// output's folders are, and the target's name in it; -1 with `failure` set
// when it cannot be reached (`missing` when a folder on the way is not there).
int TargetFolder(const std::string& folder, const std::string& target, std::string& name, std::string& failure,
                 bool& missing) {
    std::string confined;
    missing = false;
    if (!ConfinePath(std::string(), String(target), confined)) {
        failure = target + ": an unsafe name";
        return -1;
    }
    FolderWalk walk = WalkFolders(folder, confined, false, false);
    if (walk.outside) failure = target + ": a folder on the way leads out of " + folder;
    else if (walk.fd < 0) failure = walk.failedAt + ": " + SystemReason(walk.error);
    missing = walk.fd < 0 && !walk.outside && walk.error == ENOENT;
    name = LastComponent(confined);
    return walk.fd;
}

// Whether `name` in `folder` is missing (ENOENT) or a regular file, not a link.
bool RegularOrMissing(int folder, const std::string& name, bool& exists) {
    struct stat info;
    exists = fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    return exists ? S_ISREG(info.st_mode) : errno == ENOENT;
}

// Whether the file open at `fd` is a regular file that passes `check` (none: it does).
bool PassesCheck(int fd, const ConfinedFileCheck& check) {
    struct stat info;
    return !check || (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && check(fd));
}

// Whether the regular file `name` in `folder` passes `check` (none: it does).
bool PassesCheck(int folder, const std::string& name, const ConfinedFileCheck& check) {
    if (!check) return true;
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool passes = PassesCheck(fd, check);
    close(fd);
    return passes;
}


}  // namespace

PlaceResult PlaceTemporaryFile(const std::string& folder, const std::string& target, const std::string& temporary,
                               std::string& failure, const ConfinedFileCheck& check,
                               const ConfinedFileCheck& targetCheck) {
    if (!IsPendingFileName(temporary)) {
        failure = temporary + ": not a temporary file's name";
        return PlaceResult::Failed;
    }
    std::string name;
    bool missing = false;
    const int fd = TargetFolder(folder, target, name, failure, missing);
    if (fd < 0) return missing ? PlaceResult::NoTemporary : PlaceResult::Failed;
    bool temporaryExists = false, targetExists = false;
    PlaceResult result = PlaceResult::Placed;
    // Held from the check to the rename: a writer still at work keeps its lock.
    int held = -1;
    if (!RegularOrMissing(fd, temporary, temporaryExists) || !RegularOrMissing(fd, name, targetExists)) {
        failure = target + ": a symbolic link or not a regular file";
        result = PlaceResult::Failed;
    } else if (!temporaryExists) {
        result = PlaceResult::NoTemporary;
    } else if (held = HoldFreeFile(fd, temporary); held < 0) {
        failure = target + ": " + temporary + " is held by its writer";
        result = PlaceResult::Failed;
    } else if (!PassesCheck(held, check)) {
        failure = target + ": " + temporary + " is not the file named";
        result = PlaceResult::Failed;
    } else if (targetExists && !PassesCheck(fd, name, targetCheck)) {
        failure = target + ": not the file the temporary may replace";
        result = PlaceResult::Failed;
    } else if (renameat(fd, temporary.c_str(), fd, name.c_str()) != 0) {
        failure = target + ": " + SystemReason(errno);
        result = PlaceResult::Failed;
    }
    if (held >= 0) close(held);
    close(fd);
    return result;
}

bool RemoveConfinedFile(const std::string& folder, const std::string& target, std::string& failure,
                        const ConfinedFileCheck& check) {
    std::string name;
    bool missing = false;
    const int fd = TargetFolder(folder, target, name, failure, missing);
    if (fd < 0) return missing;
    bool exists = false;
    bool removed = true;
    if (!RegularOrMissing(fd, name, exists)) {
        failure = target + ": a symbolic link or not a regular file";
        removed = false;
    } else if (exists && !PassesCheck(fd, name, check)) {
        failure = target + ": not the file named";
        removed = false;
    } else if (exists && unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        failure = target + ": " + SystemReason(errno);
        removed = false;
    }
    close(fd);
    return removed;
}

ConfinedFileState InspectConfinedFile(const std::string& folder, const std::string& target,
                                      const ConfinedFileCheck& check) {
    std::string name, failure;
    bool missing = false;
    const int fd = TargetFolder(folder, target, name, failure, missing);
    if (fd < 0) return missing ? ConfinedFileState::Missing : ConfinedFileState::Refused;
    bool exists = false;
    ConfinedFileState state = ConfinedFileState::Refused;
    if (RegularOrMissing(fd, name, exists))
        state = !exists ? ConfinedFileState::Missing
                        : PassesCheck(fd, name, check) ? ConfinedFileState::Passes : ConfinedFileState::Refused;
    close(fd);
    return state;
}

// ---------------------------------------------------------------- OutputFile

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Fail(const std::string& path, int error) {
    failure_ = path + ": " + SystemReason(error);
    ErrorTable->Error(FileCoordinate(), msgOutputNotWritten, displayName_, failure_);
}

void OutputFile::Refuse(int message, const String& name, const char* why) {
    failure_ = why;
    ErrorTable->Error(FileCoordinate(), message, name);
}

void OutputFile::CloseFolder() {
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
}

// The final component: never through a symbolic link, never onto anything
// but a regular file, never onto a file the run reads.
bool OutputFile::TargetAllowed() {
    struct stat info;
    if (fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode)) {
        Refuse(msgOutputNotRegular, String(displayName_), "a symbolic link or not a regular file");
        return false;
    }
    if (IsRunInput(info)) {
        Refuse(msgOutputIsInput, String(displayName_), "a file the run reads");
        return false;
    }
    return true;
}

// Starts the temporary file `into` with the target's present text (none
// when there is no target yet).
bool OutputFile::CopyExistingText(int into) {
    const int from = openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) {
        if (errno == ENOENT) return true;
        Fail(target_, errno);
        return false;
    }
    char chunk[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        if (got < 0 || !WriteAll(into, chunk, std::size_t(got))) {
            Fail(got < 0 ? target_ : temp_, errno);
            ok = false;
            break;
        }
    }
    close(from);
    return ok;
}

std::FILE* OutputFile::Open(const std::string& folder, const String& name, bool makeFolders, OutputStart start,
                            std::string_view pendingTag) {
    Discard();
    if (pendingTag.size() > kTemporaryRandom || !AreRandomLetters(pendingTag)) {
        Refuse(msgUnsafeOutputPath, name, "an unsafe temporary's tag");
        return nullptr;
    }
    writeError_ = 0;
    failure_.clear();
    displayName_ = name.ToConstChar();
    std::string confined;
    if (!ConfinePath(std::string(), name, confined)) {
        Refuse(msgUnsafeOutputPath, name, "an unsafe name");
        return nullptr;
    }
    FolderWalk walk = WalkFolders(folder, confined, false, makeFolders);
    if (walk.outside) {
        Refuse(msgOutputOutside, name, "a folder on the way leads out of the project folder");
        return nullptr;
    }
    if (walk.fd < 0) {
        Fail(walk.failedAt, walk.error);
        return nullptr;
    }
    folder_ = walk.fd;
    openedIn_ = folder;
    confined_ = confined;
    name_ = LastComponent(confined);
    target_ = walk.path + "/" + name_;
    if (!TargetAllowed()) {
        CloseFolder();
        return nullptr;
    }
    RemoveStaleTemporaries(folder_);
    const int fd = MakeTemporary(folder_, temp_, pendingTag);
    if (fd < 0) {
        Fail(walk.path, errno);
        temp_.clear();
        CloseFolder();
        return nullptr;
    }
    // The lock lives with this second descriptor until the file is renamed
    // or removed: closing the stream must not free it before.
    lock_ = dup(fd);
    slot_ = RegisterTemporary(folder_, temp_);
    if (start == OutputStart::Existing && !CopyExistingText(fd)) {
        close(fd);
        Discard();
        return nullptr;
    }
    file_ = fdopen(fd, "w");
    if (!file_) {
        Fail(target_, errno);
        close(fd);
        Discard();
    }
    return file_;
}

void OutputFile::Write(const void* bytes, std::size_t count) {
    if (!file_ || count == 0) return;
    if (std::fwrite(bytes, 1, count, file_) != count) NoteWriteFailure();
}

void OutputFile::NoteWriteFailure() {
    if (!writeError_) writeError_ = errno ? errno : EIO;
}

// Flushes and closes the stream; the first failure of any write, the flush
// or the close (0 for none).
int OutputFile::CloseStream() {
    std::FILE* file = std::exchange(file_, nullptr);
    int error = writeError_;
    if (std::fflush(file) != 0 && !error) error = errno;
    if (std::ferror(file) && !error) error = EIO;
    if (std::fclose(file) != 0 && !error) error = errno;
    return error;
}

bool OutputFile::Close() {
    if (!file_) return false;
    if (const int error = CloseStream()) {
        Fail(target_, error);
        Discard();
        return false;
    }
    // The lock stays (one descriptor) until the rename: no clean-up takes it for stale.
    ForgetTemporary(slot_);
    CloseFolder();
    closed_ = true;
    return true;
}

// The folder of a closed output, walked again as Open walked it; false when
// it no longer leads to the same target (the folder was moved or replaced).
bool OutputFile::ReopenFolder() {
    closed_ = false;
    FolderWalk walk = WalkFolders(openedIn_, confined_, false, false);
    if (walk.fd >= 0 && walk.path + "/" + name_ == target_) {
        folder_ = walk.fd;
        return true;
    }
    if (walk.fd >= 0) close(walk.fd);
    return false;
}

bool OutputFile::Commit() {
    if (closed_) {
        if (!ReopenFolder()) {
            temp_.clear();  // left to the clean-up: its lock is free
            Refuse(msgOutputOutside, String(displayName_), "its folder was moved or replaced");
            return false;
        }
        return Place(0);
    }
    if (!file_) return false;
    return Place(CloseStream());
}

// Renames the temporary file over the target unless `error` (of its writing)
// or the target forbids it.
bool OutputFile::Place(int error) {
    // The run may have read the target since the output was opened.
    if (!error && !TargetAllowed()) {
        Discard();
        return false;
    }
    if (!error && renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) error = errno;
    if (error) {
        Fail(target_, error);
        Discard();
        return false;
    }
    temp_.clear();
    ReleaseTemporary();
    CloseFolder();
    return true;
}

void OutputFile::Discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    if (closed_ && !ReopenFolder()) temp_.clear();
    if (!temp_.empty() && folder_ >= 0) unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    ReleaseTemporary();
    CloseFolder();
}

void OutputFile::ReleaseTemporary() {
    ForgetTemporary(slot_);
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
}

// ---------------------------------------------------------------- inputs

namespace {

// Not blocking on a FIFO; the descriptor is checked before anything is read.
constexpr int kInputFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;

// A path that names an entry of the folder itself (the folder, then one name
// without "/") is opened under the folder's real path: the entry is inside
// unless it is a link, which O_NOFOLLOW refuses. Resolving the path instead
// reads every one of its components again (a system call each). -1 when the
// path is of another form or the open fails: the full check then decides.
int OpenFolderEntry(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return -1;
    std::string_view name = std::string_view(path).substr(folder.size());
    if (folder.back() != '/') {
        if (name.front() != '/') return -1;
        name.remove_prefix(1);
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return -1;
    std::string real = RealPath(folder);
    if (real.empty()) return -1;
    if (real.back() != '/') real += '/';
    real += name;
    return open(real.c_str(), kInputFlags);
}

// Whether the opened `fd` is a regular file of at most `limit` bytes; its
// size, or the fault, into `result`.
bool CheckOpenedInput(int fd, std::size_t limit, InputResult& result) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.fault = InputFault::NotRegular;
        return false;
    }
    result.size = info.st_size;
    if (std::size_t(info.st_size) > limit) {
        result.fault = InputFault::TooLarge;
        return false;
    }
    return true;
}

}  // namespace

void RemoveTemporariesNow() { RemoveLiveTemporaries(); }

InputResult CheckInputFile(const std::string& path, std::size_t limit) {
    InputResult result;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.fault = errno == ENOENT ? InputFault::Missing : InputFault::Unreadable;
        result.reason = SystemReason(errno);
        return result;
    }
    CheckOpenedInput(fd, limit, result);
    close(fd);
    return result;
}

InputResult ReadConfinedFile(const std::string& folder, const std::string& path, std::size_t limit,
                             std::string& bytes) {
    bytes.clear();
    InputResult result;
    int fd = OpenFolderEntry(folder, path);
    if (fd < 0) {
        const std::string real = RealPath(path);
        if (real.empty()) {
            result.fault = InputFault::Missing;
            result.reason = SystemReason(errno);
            return result;
        }
        if (!folder.empty() && !PathInside(RealPath(folder), real)) {
            result.fault = InputFault::Outside;
            return result;
        }
        fd = open(real.c_str(), kInputFlags);
    }
    if (fd < 0) {
        result.fault = InputFault::Unreadable;
        result.reason = SystemReason(errno);
        return result;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    if (!CheckOpenedInput(fd, limit, result)) return result;
    bytes.reserve(std::size_t(result.size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result.fault = InputFault::Unreadable;
            result.reason = SystemReason(errno);
            bytes.clear();
            return result;
        }
        // A file that grows while it is read is held to the limit too.
        if (bytes.size() + std::size_t(got) > limit) {
            result.fault = InputFault::TooLarge;
            result.size = (long long)(bytes.size() + std::size_t(got));
            bytes.clear();
            return result;
        }
        bytes.append(chunk, std::size_t(got));
    }
    return result;
}

InputResult ReadFileInItsFolder(const std::string& path, std::size_t limit, std::string& bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ReadConfinedFile(folder, path, limit, bytes);
}

std::string InputFaultReason(const InputResult& result, std::size_t limit) {
    switch (result.fault) {
    case InputFault::None: return {};
    case InputFault::Missing: return "it does not exist (" + result.reason + ")";
    case InputFault::Outside: return "it lies outside its folder (a link leads out)";
    case InputFault::NotRegular: return "it is not a regular file";
    case InputFault::TooLarge:
        return "it is too large (" + std::to_string(result.size) + " bytes, more than the limit of " +
               std::to_string(limit) + ")";
    case InputFault::Unreadable: return "it cannot be read (" + result.reason + ")";
    }
    return {};
}

int InputFaultMessage(InputFault fault) {
    switch (fault) {
    case InputFault::Outside: return msgInputOutside;
    case InputFault::NotRegular: return msgInputNotRegular;
    case InputFault::TooLarge: return msgInputTooLarge;
    case InputFault::Unreadable: return msgInputUnreadable;
    default: return 0;
    }
}
