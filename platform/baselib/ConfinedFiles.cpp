#include "baselib/ConfinedFiles.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- paths

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.empty() ? "." : path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool PathInside(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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

// The process's file-creation mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t ProcessUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    unsigned mask = 022;
    if (!status) return mode_t(mask);
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(status);
    return mode_t(mask);
}

}  // namespace

// ---------------------------------------------------------------- OutputFile

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Fail(const std::string& path, int error) {
    ErrorTable->Error(FileCoordinate(), msgOutputNotWritten, displayName_, path + ": " + SystemReason(error));
}

std::FILE* OutputFile::Open(const std::string& folder, const String& name, bool makeFolders) {
    Discard();
    writeError_ = 0;
    displayName_ = name.ToConstChar();
    std::string confined;
    if (!ConfinePath(std::string(), name, confined)) {
        ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, name);
        return nullptr;
    }
    const std::string base = RealPath(folder);
    if (base.empty()) {
        Fail(folder.empty() ? "." : folder, errno);
        return nullptr;
    }
    // Walk the folders of the name from the real folder: each must stay
    // inside it (a symbolic link is resolved and checked), a missing one is
    // made only when asked.
    std::string at = base;
    std::size_t from = 0;
    for (std::size_t slash; (slash = confined.find('/', from)) != std::string::npos; from = slash + 1) {
        const std::string next = at + "/" + confined.substr(from, slash - from);
        struct stat info;
        if (lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT || !makeFolders || mkdir(next.c_str(), 0777) != 0) {
                Fail(next, errno);
                return nullptr;
            }
            at = next;
            continue;
        }
        const std::string real = S_ISLNK(info.st_mode) ? RealPath(next) : next;
        if (!PathInside(base, real)) {
            ErrorTable->Error(FileCoordinate(), msgOutputOutside, name);
            return nullptr;
        }
        at = real;
    }
    target_ = at + "/" + confined.substr(from);

    // The final component: never through a symbolic link, never onto
    // anything but a regular file, never onto a file the run reads.
    struct stat info;
    if (lstat(target_.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode)) {
            ErrorTable->Error(FileCoordinate(), msgOutputNotRegular, name);
            return nullptr;
        }
        if (IsRunInput(info)) {
            ErrorTable->Error(FileCoordinate(), msgOutputIsInput, name);
            return nullptr;
        }
    }

    std::string pattern = at + "/." + confined.substr(from) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        Fail(at, errno);
        return nullptr;
    }
    temp_ = pattern;
    // mkstemp makes the file private; the output gets the permissions a
    // plain create would give it.
    fchmod(fd, 0666 & ~ProcessUmask());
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

bool OutputFile::Commit() {
    if (!file_) return false;
    std::FILE* file = std::exchange(file_, nullptr);
    int error = writeError_;
    if (std::fflush(file) != 0 && !error) error = errno;
    if (std::ferror(file) && !error) error = EIO;
    if (std::fclose(file) != 0 && !error) error = errno;
    // The run may have read the target since the output was opened.
    struct stat info;
    if (!error && lstat(target_.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode)) {
            ErrorTable->Error(FileCoordinate(), msgOutputNotRegular, displayName_);
            Discard();
            return false;
        }
        if (IsRunInput(info)) {
            ErrorTable->Error(FileCoordinate(), msgOutputIsInput, displayName_);
            Discard();
            return false;
        }
    }
    if (!error && std::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
    if (error) {
        Fail(target_, error);
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

void OutputFile::Discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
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

}  // namespace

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
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.fault = InputFault::NotRegular;
        return result;
    }
    result.size = info.st_size;
    if (std::size_t(info.st_size) > limit) {
        result.fault = InputFault::TooLarge;
        return result;
    }
    bytes.reserve(std::size_t(info.st_size));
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

int InputFaultMessage(InputFault fault) {
    switch (fault) {
    case InputFault::Outside: return msgInputOutside;
    case InputFault::NotRegular: return msgInputNotRegular;
    case InputFault::TooLarge: return msgInputTooLarge;
    case InputFault::Unreadable: return msgInputUnreadable;
    default: return 0;
    }
}
