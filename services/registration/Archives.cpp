/*
 * Extracts ZIP and RAR archives through libarchive into one output folder. ArchiveExtractor turns
 * a component call into a request, and ExtractArchive runs it: it counts the members, enters the
 * output folder, then goes header by header, checking name, type and size before copying the data.
 * A problem with one member goes into the refused list and the loop goes on; a problem with the
 * whole archive sets the error and ends it. The working folder belongs to the whole process, so
 * other threads that use relative paths see it change during an extraction.
 */
#include "services/registration/Archives.h"

#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "workspace/QtText.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

class ZipExtractor : public ArchiveExtractor {
public:
    ZipExtractor() : ArchiveExtractor(ArchiveFormat::Zip) {}
};
class RarExtractor : public ArchiveExtractor {
public:
    RarExtractor() : ArchiveExtractor(ArchiveFormat::Rar) {}
};
// Runs while the library's static objects are initialised; the "&&" registers RAR only when the
// ZIP registration returned true.
const bool kRegistered =
    RegisterComponent<ZipExtractor>("ZvRegistration.ZIP") && RegisterComponent<RarExtractor>("ZvRegistration.RAR");

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

// A reader of the request's format (RAR in both its versions).
std::unique_ptr<archive, ReadCloser> NewReader(ArchiveFormat format) {
    // No filter support is switched on, so a ZIP wrapped in gzip, for example, is not recognised.
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    if (format == ArchiveFormat::Zip) {
        archive_read_support_format_zip(in.get());
    } else {
        archive_read_support_format_rar(in.get());
        archive_read_support_format_rar5(in.get());
    }
    return in;
}

// The process's working folder moved into the output folder while the
// members are written, so libarchive's refusal of absolute paths and ".."
// applies to the relative names it is given; put back on every way out.
class WorkingFolder {
public:
    // The old folder is held as a descriptor, not as a path, so fchdir finds it again even when it
    // was renamed meanwhile.
    explicit WorkingFolder(const std::string& folder) : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        entered_ = saved_ >= 0 && chdir(folder.c_str()) == 0;
    }
    ~WorkingFolder() {
        if (saved_ < 0) return;
        if (entered_ && fchdir(saved_) != 0) { /* nothing left to do */ }
        close(saved_);
    }
    bool Entered() const { return entered_; }

private:
    int saved_;
    bool entered_ = false;
};

// Lives for one extraction and is shared by all its password requests: a refusal, once set,
// answers the later ones without a new box.
struct PasswordState {
    const ExtractionRequest* request = nullptr;
    std::string password;  // kept alive while libarchive reads it
    bool refused = false;
    int asked = 0;
};

// libarchive calls this whenever it needs another password to try, also after a wrong one; nullptr
// ends the asking. An empty answer counts as a refusal. For RAR the counter stops it after one
// question.
const char* AskPassword(archive*, void* data) {
    auto* state = static_cast<PasswordState*>(data);
    const bool once = state->request->format == ArchiveFormat::Rar;
    if (state->refused || !state->request->askPassword || (once && state->asked > 0)) return nullptr;
    ++state->asked;
    QString answer;
    if (!state->request->askPassword(answer) || answer.isEmpty()) {
        state->refused = true;
        return nullptr;
    }
    state->password = answer.toStdString();
    return state->password.c_str();
}


QString ErrorOf(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QString("unknown error");
}

// Copies the member's data, counting what is really written: a header's
// size is not trusted. The reason when it stopped; empty when all went.
QString CopyData(archive* in, archive* out, std::uint64_t memberLimit, std::uint64_t& total, std::uint64_t totalLimit) {
    const void* buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    std::uint64_t written = 0;
    for (;;) {
        const int r = archive_read_data_block(in, &buffer, &size, &offset);
        if (r == ARCHIVE_EOF) return {};
        // libarchive's codes fall with severity (OK 0, WARN -20, FAILED -25, FATAL -30), so this
        // test lets warnings pass and stops on real failures.
        if (r < ARCHIVE_WARN) return ErrorOf(in);
        written += size;
        total += size;
        // Both limits are tested before the block is written, so the block that crosses one never
        // reaches the disk; a member of exactly memberLimit bytes passes. The total runs on across
        // members and keeps the bytes of members that fail.
        if (written > memberLimit) return QString("larger than %1 bytes").arg(memberLimit);
        if (total > totalLimit) return QString("the archive holds more than %1 bytes").arg(totalLimit);
        if (archive_write_data_block(out, buffer, size, offset) < ARCHIVE_WARN) return ErrorOf(out);
    }
}

// The members of the archive, counted by their headers without reading
// their data; stops at limit + 1. Nullopt when the headers cannot be read
// without a password: the extraction then counts as it writes.
std::optional<std::size_t> CountMembers(const ExtractionRequest& request, const std::string& archivePath,
                                        std::size_t limit) {
    // A reader of its own, because reading headers moves through the archive and the extraction
    // has to start at the first one.
    std::unique_ptr<archive, ReadCloser> in = NewReader(request.format);
    if (archive_read_open_filename(in.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
    std::size_t members = 0;
    archive_entry* entry = nullptr;
    // With a limit of 2 and five members the loop ends at 3, which is enough for the caller to see
    // that there are too many.
    while (members <= limit) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) return members;
        if (r < ARCHIVE_WARN) return std::nullopt;
        ++members;
    }
    return members;
}

QString TooManyMembers(std::size_t limit) { return QString("the archive has more than %1 members").arg(limit); }

}  // namespace

// Rebuilds the name part by part instead of testing it as a whole: "src\.\a//b.pli" becomes
// "src/a/b.pli". The empty string is the refusal value, so callers have to test for it before
// using the path.
std::string SafeMemberPath(const std::string& stored) {
    std::string name = stored;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return {};
    if (name.size() >= 2 && name[1] == ':') return {};  // a drive
    std::string path;
    std::size_t start = 0;
    // "<=" and the clamp to the size let the last part, which has no slash after it, through the
    // same steps; start then lies past the end and the loop stops.
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
        if (part == "..") return {};
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

ExtractionOutcome ExtractArchive(const ExtractionRequest& request) {
    ExtractionOutcome outcome;
    std::unique_ptr<archive, ReadCloser> in = NewReader(request.format);
    PasswordState password;
    password.request = &request;
    // The callback has to be set before the archive is opened; libarchive accepts it only on a new
    // reader.
    archive_read_set_passphrase_callback(in.get(), &password, AskPassword);
    const std::string archivePath = request.archiveFile.toStdString();
    if (archive_read_open_filename(in.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        outcome.error = ErrorOf(in.get());
        return outcome;
    }
    // When the count is unknown the extraction goes ahead, and the counter in the loop below
    // applies the same limit.
    if (const auto members = CountMembers(request, archivePath, request.limits.members);
        members && *members > request.limits.members) {
        outcome.error = TooManyMembers(request.limits.members);
        return outcome;
    }
    // Entered only after both readers have opened the archive: a relative archive path would
    // otherwise be looked up inside the output folder.
    const WorkingFolder folder(request.outputPath.toStdString());
    if (!folder.Entered()) {
        outcome.error = QString("cannot enter the folder %1").arg(request.outputPath);
        return outcome;
    }
    // Made after the folder is entered, so it is closed (its last writes
    // done) before the working folder is put back.
    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    // The names are already cleaned by SafeMemberPath; the symlink option adds what a name cannot
    // show, a link already lying in the output folder that a path would pass through.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    // Cleaned like the stored names, so "src\a.pli" finds "src/a.pli". A wanted name that is
    // refused becomes empty and matches no member, since empty paths are left out before the
    // comparison.
    const std::string wanted = SafeMemberPath(request.extractWhat.toStdString());
    std::uint64_t total = 0;
    std::size_t members = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            outcome.error = ErrorOf(in.get());
            return outcome;
        }
        const char* stored = archive_entry_pathname_utf8(entry);
        if (!stored) stored = archive_entry_pathname(entry);
        const std::string name = stored ? stored : "";
        const QString shown = Text(name);
        if (++members > request.limits.members) {
            outcome.error = TooManyMembers(request.limits.members);
            return outcome;
        }
        const std::string path = SafeMemberPath(name);
        const auto type = archive_entry_filetype(entry);
        if (path.empty()) {
            outcome.refused << shown + ": the name leads outside the extraction folder";
            continue;
        }
        // The disk writer makes missing parent folders when it writes a file, so a folder without
        // files is not created.
        if (type == AE_IFDIR) continue;  // folders come with their files
        // A hard link can carry the type of a regular file, so the link fields are tested beside
        // the type.
        if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
            outcome.refused << shown + ": not a plain file";
            continue;
        }
        // Comes after the name and type checks, so refused members are reported even when they are
        // not the wanted one.
        if (!request.extractWhat.isEmpty() && path != wanted) continue;
        // Spares the copying when the header already tells a size over the limit; a size that is
        // missing or too small is caught by the count in CopyData.
        if (archive_entry_size_is_set(entry) && std::uint64_t(archive_entry_size(entry)) > request.limits.memberBytes) {
            outcome.refused << shown + QString(": larger than %1 bytes").arg(request.limits.memberBytes);
            continue;
        }
        archive_entry_set_pathname(entry, path.c_str());
        // Replaces the stored permissions, so no execute or set-user-ID bit comes from the
        // archive.
        archive_entry_set_perm(entry, 0644);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) {
            outcome.refused << shown + ": " + ErrorOf(out.get());
            continue;
        }
        const QString failure = CopyData(in.get(), out.get(), request.limits.memberBytes, total, request.limits.totalBytes);
        // Closes the member's file, also after a failed copy, before it may be removed below.
        archive_write_finish_entry(out.get());
        if (!failure.isEmpty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);  // no half member stays
            outcome.refused << shown + ": " + failure;
            // A refused password ends a RAR extraction; ZIP goes on without
            // asking again, its other encrypted members refused as this one.
            if (password.refused && request.format == ArchiveFormat::Rar) {
                outcome.error = QString("the password was refused");
                return outcome;
            }
            // The total never goes down, so each later member with data would fail as well; the
            // extraction ends here.
            if (total > request.limits.totalBytes) {
                outcome.error = failure;
                return outcome;
            }
            continue;
        }
        outcome.files << Text(path);
    }
    // Reached at the end of the archive even when members were refused, so callers have to look at
    // the refused list too.
    outcome.ok = true;
    return outcome;
}

bool ArchiveExtractor::Extract(const QString& archiveFile, const QString& outputPath, const QString& extractWhat,
                               QStringList& refused, QString& error) {
    ExtractionRequest request;
    request.archiveFile = archiveFile;
    request.outputPath = outputPath;
    request.extractWhat = extractWhat;
    request.format = format_;
    request.limits = limits_;
    request.askPassword = [](QString& password) {
        return DialogService::InputBox(kPasswordPrompt, {}, password, 0, false, true);
    };
    const ExtractionOutcome outcome = ExtractArchive(request);
    refused = outcome.refused;
    error = outcome.error;
    return outcome.ok;
}

// Can only tighten: a total of 1 GB leaves the default 512 MB, 10 MB gives 10 MB. Each call starts
// from the defaults, not from the earlier limits, and the limit for one member is untouched.
void ArchiveExtractor::LimitTo(unsigned long long totalBytes, unsigned long long members) {
    const ExtractionLimits defaults;
    limits_.totalBytes = std::min<std::uint64_t>(defaults.totalBytes, totalBytes);
    limits_.members = std::size_t(std::min<unsigned long long>(defaults.members, members));
}
