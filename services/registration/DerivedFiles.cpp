/*
 * Deletes files and folders named by entries relative to a workspace folder and tells for each
 * what became of it. RemoveAll passes each entry to RemoveEntry, which has ConfinedPath turn the
 * path into a full one and picks the remover by the entry's kind. A list file goes further:
 * RemoveListedFiles cuts each of its lines down to a path with ReferencePath, joins it to the
 * list's own folder and runs it through ConfinedPath again. Nothing is kept between calls;
 * outcomes travel back as Removal values.
 */
#include "services/registration/DerivedFiles.h"

#include "baselib/ConfinedFiles.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <list>

namespace fs = std::filesystem;

namespace derived_files {
namespace {

// The length test must come first, because std::equal reads as many characters of the text as the
// prefix has. The casts matter too: tolower is undefined for a negative char.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && std::equal(prefix, prefix + n, text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// True when the folder holds nothing but (empty) folders; links count as
// content, so nothing behind one is looked at.
bool HoldsNoFiles(const fs::path& folder) {
    // An error anywhere gives false, so a folder that cannot be read through counts as holding
    // something and is kept.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec || !fs::is_directory(status) || !HoldsNoFiles(it->path())) return false;
    }
    return !ec;
}

// symlink_status looks at the path itself, so a link is Refused rather than followed, and so is a
// folder given as a file.
Removal RemoveFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return Removal::Missing;
    if (!fs::is_regular_file(status)) return Removal::Refused;
    // A read-only file goes too: the folder decides, as for any removal.
    return fs::remove(path, ec) && !ec ? Removal::Removed : Removal::Failed;
}

// HoldsNoFiles has to pass before remove_all, which deletes whatever it finds. A folder with only
// an empty a/b below it goes whole; with one file in a/b everything stays, empty subfolders
// included.
Removal RemoveFolder(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return Removal::Missing;
    if (!fs::is_directory(status)) return Removal::Refused;
    if (!HoldsNoFiles(path)) return Removal::Kept;
    fs::remove_all(path, ec);
    return ec ? Removal::Failed : Removal::Removed;
}

// A line of a list file naming something to remove, or nothing for the
// lines that are kept.
bool IsKeptLine(const std::string& line) {
    return StartsWithNoCase(line, "//MODEL:") || StartsWithNoCase(line, "//NOTES:");
}

}  // namespace

// "//SOURCE:COBOL,gen/A.cbl" has its colon at 8 and its comma at 14, so the path starts at 15:
// "gen/A.cbl". A line without the expected colon or comma comes back whole.
std::string ReferencePath(const std::string& line) {
    if (line.size() <= 2 || line.compare(0, 2, "//") != 0) return line;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return line;
    std::size_t start = colon + 1;
    if (StartsWithNoCase(line, "//SOURCE")) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) return line;
        start = comma + 1;
    }
    return line.substr(start);
}

fs::path ConfinedPath(const fs::path& workspace, const std::string& relative) {
    const fs::path path(ForwardSlashes(relative));
    // A rooted path must go here: appending an absolute part with /= would replace the workspace
    // instead of extending it.
    if (relative.empty() || path.has_root_path()) return {};
    fs::path full = workspace;
    std::error_code ec;
    for (const fs::path& part : path) {
        if (part.empty() || part == ".") continue;
        // Refused even where the path would stay inside, as in "gen/../x".
        if (part == "..") return {};
        full /= part;
        // A link anywhere on the way could lead out, or to something the
        // workspace does not own: the path is refused.
        if (fs::is_symlink(fs::symlink_status(full, ec))) return {};
    }
    // A path such as "." adds no step and would name the workspace folder itself, which is never
    // handed out for removal.
    return full == workspace ? fs::path() : full;
}

Removal RemoveEntry(const fs::path& workspace, const DerivedFile& entry) {
    if (entry.kind != '.' && entry.kind != '/' && entry.kind != '\\' && entry.kind != ':') return Removal::Kept;
    const fs::path path = ConfinedPath(workspace, entry.path);
    if (path.empty()) return Removal::Refused;
    switch (entry.kind) {
    case '.': return RemoveFile(path);
    // The relative path is passed on, since RemoveListedFiles confines it itself and needs its
    // parent folder to resolve the lines.
    case ':': return RemoveListedFiles(workspace, entry.path);
    default: return RemoveFolder(path);
    }
}

// Works through the lines in passes until none are left or a pass removes nothing. If "out/a.o"
// stands above "//DIR:out", the first pass keeps the folder and then removes the file, and the
// second pass removes the folder. The result is that of the list file itself.
Removal RemoveListedFiles(const fs::path& workspace, const std::string& listFile) {
    const fs::path list = ConfinedPath(workspace, listFile);
    if (list.empty()) return Removal::Refused;
    // A list is a small text: one line a derived file.
    constexpr std::size_t kMaxListBytes = std::size_t(4) << 20;
    std::string text;
    const InputResult read = ReadFileInItsFolder(list.string(), kMaxListBytes, text);
    if (read.fault == InputFault::Missing) return Removal::Missing;
    if (read.fault != InputFault::None) return Removal::Refused;
    // For the list "gen/prog.lst" this is "gen", so its line "a.o" means "gen/a.o". It is empty
    // for a list directly in the workspace.
    const std::string folder = ForwardSlashes(fs::path(ForwardSlashes(listFile)).parent_path().string());
    std::list<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && !IsKeptLine(line)) lines.push_back(std::move(line));
    }
    bool removedSome = true;
    while (!lines.empty() && removedSome) {
        removedSome = false;
        // From the last line up: a list names a folder before what it holds.
        for (auto it = lines.end(); it != lines.begin();) {
            // Stepping back comes first because end() names no line. After an erase the iterator
            // stands on a line already visited, so this step still reaches the next one up.
            --it;
            std::string reference = ForwardSlashes(ReferencePath(*it));
            if (reference.size() > 1 && reference.back() == '/') reference.pop_back();
            const std::string relative = folder.empty() ? reference : reference.empty() ? folder : folder + "/" + reference;
            const fs::path path = ConfinedPath(workspace, relative);
            Removal removal = Removal::Refused;
            if (!path.empty()) {
                std::error_code ec;
                // A "//DIR:" line is treated as a folder whatever is on disk, so a plain file
                // there is Refused; other lines go by what is found.
                const bool isFolder = StartsWithNoCase(*it, "//DIR:") || fs::is_directory(fs::symlink_status(path, ec));
                removal = isFolder ? RemoveFolder(path) : RemoveFile(path);
            }
            if (removal == Removal::Removed) removedSome = true;
            // Gone, refused or never there: the line is done with.
            if (removal != Removal::Kept && removal != Removal::Failed) it = lines.erase(it);
        }
    }
    return RemoveFile(list);
}

// Only Refused paths are returned; entries that were Kept, Missing or Failed are not in the list.
std::vector<std::string> RemoveAll(const fs::path& workspace, const std::vector<DerivedFile>& entries) {
    std::vector<std::string> refused;
    for (const DerivedFile& entry : entries)
        if (RemoveEntry(workspace, entry) == Removal::Refused) refused.push_back(entry.path);
    return refused;
}

}  // namespace derived_files
