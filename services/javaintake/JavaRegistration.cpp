/*
 * Files a Java source under the folder of its package clause and records its name, path and
 * package in the repository. RegisterJavaFile runs Register and turns exceptions into a message
 * box. Register reads the file, gets the package from ScanPackageClause and works out a Placement;
 * then it moves the file and writes the record, or folds the source into another object that
 * already has the name. JoinPackage ties the result to one package. The front end's tool data
 * carries the reload answer from one source to the next.
 */
#include "services/javaintake/JavaRegistration.h"

#include "baselib/ConfinedFiles.h"
#include "dialogs/DialogService.h"
#include "services/javaintake/JavaNames.h"
#include "services/javaintake/Texts.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/WorkspaceFiles.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace javaintake {
namespace {

// A failure with a text for the user.
struct ImportFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Checked before std::stoul runs, which by itself would accept signs and leading blanks and throw
// where no digit is found.
bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Callers pass a value of four hex digits, at most 0xFFFF, so three bytes are enough. 0xE9 becomes
// C3 A9 and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The text with its unicode escapes (\uXXXX, \uuXXXX, ...) decoded, as the
// compiler does before it reads tokens: a backslash escapes only when an
// even number of backslashes precedes it.
std::string DecodeUnicodeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && backslashes % 2 == 0 && i + 1 < text.size() && text[i + 1] == 'u') {
            std::size_t at = i + 1;
            while (at < text.size() && text[at] == 'u') ++at;
            // An escape without four hex digits is no error here: its backslash and what follows
            // are copied unchanged.
            if (at + 4 <= text.size() && IsHex(text[at]) && IsHex(text[at + 1]) && IsHex(text[at + 2]) &&
                IsHex(text[at + 3])) {
                AppendUtf8(out, char32_t(std::stoul(std::string(text.substr(at, 4)), nullptr, 16)));
                // Stops on the last hex digit; the loop's own increment then moves past it.
                i = at + 3;
                backslashes = 0;
                continue;
            }
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    return out;
}

// Every byte of a multi-byte UTF-8 character counts as part of a word, so "package" directly next
// to an accented letter is not taken for the keyword. The cast keeps std::isalnum within its
// defined range.
bool IsWordChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || std::isalnum(b) || c == '_' || c == '$';
}

// The text outside comments and literals: comments become one blank, a
// literal becomes one blank too (it can only stand in an annotation before
// the clause).
std::string CodeText(std::string_view text) {
    std::string code;
    code.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '/' && next == '*') {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
            code += ' ';
        } else if (c == '/' && next == '/') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
            code += ' ';
        } else if (c == '"' || c == '\'') {
            // An escaped quote does not end the literal, because the character after a backslash
            // is skipped. A line end does, so an unclosed quote hides no more than its own line.
            for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\') ++i;
            code += ' ';
        } else {
            code += c;
        }
    }
    return code;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Throws instead of returning null, so code that starts here can use the repository without a
// check of its own.
ObjectModel& RepositoryOf(FrontEnd& frontEnd) {
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) throw ImportFailure("No workspace is open.");
    return *repository;
}

// An attribute without a value reads as the empty text, so callers cannot tell the two apart.
std::string Attribute(ObjectModel& repository, const std::string& id, const std::string& name) {
    return repository.Attribute(id, name).value_or("");
}

// The full path of a stored relative path, confined to the workspace.
std::string InsideWorkspace(FrontEnd& frontEnd, const std::string& relative) {
    auto path = frontEnd.WorkspacePath(relative);
    if (!path) throw ImportFailure("The path " + relative + " lies outside the workspace folder.");
    return *path;
}

// A lookup that throws counts as "not found", and the callers then go on as if the name were free.
std::optional<ObjectRef> FindQuietly(ObjectModel& repository, const std::string& type, const std::string& name) {
    try {
        return repository.FindObject(type, name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The reload question of a source registered a second time under a name
// that exists: true to go on. The user's standing answer for the batch is
// kept in the front end's tool data ("Y", "N", "C").
bool ReloadAccepted(FrontEnd& frontEnd, const ObjectRef& existing, const std::string& newFileId) {
    // A standing "N" or "Y" answers without a dialog, which is what lets one answer cover a whole
    // batch.
    if (frontEnd.ToolData() == "N") return false;
    if (frontEnd.ToolData() == "Y") return true;
    const std::string original = Attribute(*frontEnd.Repository(), newFileId, "OriginalSource");
    const std::string text = JavaText(frontEnd, java_text::kReloadQuestion, {existing.name, existing.type, original});
    QStringList buttons;
    for (int id : {java_text::kYes, java_text::kYesToAll, java_text::kNo, java_text::kNoToAll, java_text::kCancel})
        buttons << QString::fromStdString(JavaText(frontEnd, id));
    const std::string pressed =
        DialogService::MessageBox(QString::fromStdString(text), QString::fromStdString(JavaText(frontEnd, java_text::kTitle)),
                                  buttons, DialogIcon::Question)
            .toStdString();
    // Buttons are recognised by their displayed text, so the five texts must differ from each
    // other in every language.
    if (pressed == JavaText(frontEnd, java_text::kYesToAll)) {
        frontEnd.SetToolData("Y");
        return true;
    }
    if (pressed == JavaText(frontEnd, java_text::kNoToAll)) {
        frontEnd.SetToolData("N");
        return false;
    }
    // A dialog closed without a button gives an empty text and counts as Cancel.
    if (pressed == JavaText(frontEnd, java_text::kCancel) || pressed.empty()) {
        frontEnd.SetToolData("C");
        frontEnd.SetCancelPressed(true);
        return false;
    }
    // Plain Yes and No hold for this source alone and leave the tool data as it was.
    return pressed != JavaText(frontEnd, java_text::kNo);
}

// Where a source belongs and what it is called. The repository object and the file on disk are
// both set from the same Placement, which keeps them in step.
struct Placement {
    std::string fileName;   // "Foo.java"
    std::string classPath;  // "Sources/JavaFile/com/acme"
    std::string qualified;  // "com.acme.Foo.java"
    std::string Source() const { return classPath + "/" + fileName; }
};

// A source made by File > New is named by its qualified name
// (com.acme.Orders.java); in its package folder it is Orders.java, the name
// the compiler wants for its public class.
std::string FileNameInPackage(const std::string& package, const std::string& currentFile) {
    const std::string prefix = package + ".";
    // With package com.acme and file com.acme.Orders.java the prefix is 9 characters and the rest
    // is Orders.java, whose only dot is at 11 - 5 = 6, so the rest is the name.
    // com.acme.sub.Orders.java has an earlier dot and stays whole. The std::min keeps substr from
    // throwing when the file name is shorter than the prefix.
    const std::string_view rest = std::string_view(currentFile).substr(std::min(prefix.size(), currentFile.size()));
    const bool qualified = currentFile.compare(0, prefix.size(), prefix) == 0 && rest.size() > 5 &&
                           rest.find('.') == rest.size() - 5 && rest.substr(rest.size() - 5) == ".java";
    return qualified ? std::string(rest) : currentFile;
}

Placement PlacementOf(const std::string& package, const std::string& currentFile) {
    Placement placement;
    placement.fileName = FileNameInPackage(package, currentFile);
    if (placement.fileName.find(".java") == std::string::npos) placement.fileName += ".java";
    // PackageFolders gives nothing for a name that is no valid package, and the source then lands
    // directly in the source folder.
    placement.classPath = kJavaSourceFolder;
    for (const QString& segment : PackageFolders(QString::fromStdString(package)))
        placement.classPath += "/" + segment.toStdString();
    placement.qualified = package + "." + placement.fileName;
    return placement;
}

// Sets the four attributes in a single edit, so name and path are posted together.
void WritePlacement(ObjectModel& repository, const std::string& id, const Placement& placement) {
    ObjectEdit edit(id);
    edit.Set("ClassName", placement.fileName)
        .Set("ClassPath", placement.classPath)
        .Set("Source", placement.Source())
        .Set("Name", placement.qualified);
    repository.Post(edit);
}

// Moves the file into its package folder (made when missing); the folders
// are package segments, which are identifiers, so they stay inside.
void MoveIntoPackageFolder(FrontEnd& frontEnd, const std::string& currentPath, const Placement& placement) {
    const std::string folder = InsideWorkspace(frontEnd, placement.classPath);
    fs::create_directories(folder);
    const std::string target = InsideWorkspace(frontEnd, placement.Source());
    // Without this test a file already in place would be copied onto itself, which fails. Both
    // paths are normalised first so that a different spelling of the same path still matches.
    if (fs::path(currentPath).lexically_normal() == fs::path(target).lexically_normal()) return;
    // Copy first, remove second: if the copy throws, the original is still there. A file already
    // at the target is replaced, so callers must settle name conflicts beforehand.
    fs::copy_file(currentPath, target, fs::copy_options::overwrite_existing);
    fs::remove(currentPath);
}

// The files the repository listed as derived from an invalidated source
// (its error file, ...); only plain files inside the workspace go.
void RemoveDerivedFiles(FrontEnd& frontEnd, const std::vector<DerivedFile>& files) {
    // The error code versions do not throw, so a file that cannot be deleted is passed over and
    // the import goes on.
    std::error_code ec;
    for (const DerivedFile& file : files)
        if (const auto path = frontEnd.WorkspacePath(file.path); path && fs::is_regular_file(*path, ec))
            fs::remove(*path, ec);
}

// A second registration of an existing source, accepted: the existing
// object takes the new text and the new object goes.
void FoldIntoExisting(FrontEnd& frontEnd, const ObjectRef& existing, const std::string& newFileId,
                      const std::string& newPath, const Placement& placement, const std::string& package) {
    ObjectModel& repository = *frontEnd.Repository();
    const std::string existingSource = Attribute(repository, existing.id, "Source");
    const auto existingPath = existingSource.empty() ? std::nullopt : frontEnd.WorkspacePath(existingSource);
    std::error_code ec;
    // Must be decided before the move below, which may overwrite the very file compared here. A
    // missing old file counts as changed.
    const bool changed = !existingPath || !fs::is_regular_file(*existingPath, ec) ||
                         ReadWholeFile(newPath) != ReadWholeFile(*existingPath);
    MoveIntoPackageFolder(frontEnd, newPath, placement);
    WritePlacement(repository, existing.id, placement);
    // Copied while the new object still exists; it is deleted at the end.
    if (const std::string original = Attribute(repository, newFileId, "OriginalSource"); !original.empty())
        repository.Post(ObjectEdit(existing.id).Set("OriginalSource", original));
    // Identical text keeps the existing object's results; only a real change invalidates them and
    // removes the files derived from them.
    if (changed) RemoveDerivedFiles(frontEnd, repository.Invalidate(existing.id));
    // Failing to add the source to the current project's folder does not stop the reload.
    try {
        if (!frontEnd.CurrentProjectId().empty()) repository.IncludeInFolder(frontEnd.CurrentProjectId(), {existing.id});
    } catch (const std::exception&) {
    }
    JoinPackage(frontEnd, existing.id, package);
    repository.DeleteObjects({newFileId});
}

// Returns the package's id for a package lookup and the file's id after a completed registration.
// nullopt means that the user declined or that the source was folded into another object, so
// fileId may no longer exist.
std::optional<std::string> Register(FrontEnd& frontEnd, const std::string& fileId, JavaRegistrationMode mode) {
    ObjectModel& repository = RepositoryOf(frontEnd);
    const auto file = repository.Object(fileId);
    if (!file) throw ImportFailure("No object " + fileId + ".");
    const std::string currentPath = InsideWorkspace(frontEnd, Attribute(repository, fileId, "Source"));
    std::optional<std::string> package = ScanPackageClause(ReadWholeFile(currentPath));
    if (!package) {
        if (mode == JavaRegistrationMode::kRegistration)
            DialogService::MessageBox(QString::fromStdString(JavaText(frontEnd, java_text::kNoPackageClause, {file->name})),
                                      QString::fromStdString(JavaText(frontEnd, java_text::kTitle)), {"OK"},
                                      DialogIcon::Warning);
        package = kUnreferencedPackage;
    }
    // A lookup ends here, before anything is moved or renamed.
    if (mode == JavaRegistrationMode::kPackageLookup) return JoinPackage(frontEnd, fileId, *package);

    const Placement placement = PlacementOf(*package, fs::path(currentPath).filename().string());
    const auto existing = FindQuietly(repository, file->type, placement.qualified);
    // Finding the source itself under this name is the normal case of a repeated registration and
    // is no conflict.
    if (existing && existing->id != fileId) {
        // Another source has the name already. While a changed source is
        // checked, its file stays where it is: moving it would overwrite
        // the other source's file.
        if (mode == JavaRegistrationMode::kInvalidation)
            throw ImportFailure("The source " + file->name + " now declares the package of " + existing->name +
                                ", which exists already; it stays where it is.");
        if (!ReloadAccepted(frontEnd, *existing, fileId)) return std::nullopt;
        FoldIntoExisting(frontEnd, *existing, fileId, currentPath, placement, *package);
        return std::nullopt;
    }
    // The file moves before the record changes, so a failed move leaves the object pointing at the
    // old path, where the file still is.
    MoveIntoPackageFolder(frontEnd, currentPath, placement);
    WritePlacement(repository, fileId, placement);
    JoinPackage(frontEnd, fileId, *package);
    return fileId;
}

}  // namespace

// Files over kMaxWorkspaceFileBytes and unreadable ones throw with the reason in the text, so an
// empty result means an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::string text;
    const InputResult read = ReadFileInItsFolder(path, kMaxWorkspaceFileBytes, text);
    if (read.fault != InputFault::None)
        throw std::runtime_error("The file " + path + " cannot be read: " + InputFaultReason(read, kMaxWorkspaceFileBytes) +
                                 ".");
    return text;
}

std::optional<std::string> ScanPackageClause(std::string_view text) {
    // Escapes are decoded first because they may spell comment marks, quotes or the keyword
    // itself.
    const std::string code = CodeText(DecodeUnicodeEscapes(text));
    constexpr std::string_view kKeyword = "package";
    for (std::size_t at = code.find(kKeyword); at != std::string::npos; at = code.find(kKeyword, at + 1)) {
        const std::size_t after = at + kKeyword.size();
        // Skips longer words that merely contain the keyword, such as subpackage or packages.
        if ((at > 0 && IsWordChar(code[at - 1])) || (after < code.size() && IsWordChar(code[after]))) continue;
        const std::size_t semicolon = code.find(';', after);
        if (semicolon == std::string::npos) return std::nullopt;
        // Blanks inside the clause are legal Java, so "com . acme" is read as com.acme.
        std::string name;
        for (std::size_t i = after; i < semicolon; ++i)
            if (!IsBlank(code[i])) name += code[i];
        // The first whole word "package" decides: if no valid name follows it, the search does not
        // go on to a later one.
        if (!IsJavaPackageName(QString::fromUtf8(name.data(), qsizetype(name.size())))) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

// No std::exception leaves this function. A failure and a declined reload both give nullopt, but
// only the failure shows the error box.
std::optional<std::string> RegisterJavaFile(FrontEnd& frontEnd, const std::string& fileId, JavaRegistrationMode mode) {
    try {
        return Register(frontEnd, fileId, mode);
    } catch (const std::exception& e) {
        DialogService::MessageBox(QString::fromStdString(JavaText(frontEnd, java_text::kImportFailed) + "\n" + e.what()),
                                  QString::fromStdString(JavaText(frontEnd, java_text::kTitle)), {"OK"},
                                  DialogIcon::Critical);
        return std::nullopt;
    }
}

// Can be called repeatedly: the package is made only when the lookup finds none, and an existing
// link is kept.
std::string JoinPackage(FrontEnd& frontEnd, const std::string& fileId, const std::string& packageName) {
    ObjectModel& repository = RepositoryOf(frontEnd);
    auto package = FindQuietly(repository, "JAVAPACKAGE", packageName);
    if (!package) package = repository.NewObject("JAVAPACKAGE", packageName);
    if (!frontEnd.CurrentProjectId().empty()) repository.IncludeInFolder(frontEnd.CurrentProjectId(), {package->id});
    bool linked = false;
    for (const ObjectRef& old : repository.RelatedBy(fileId, "IsContainedInJavaPackage", true)) {
        // Links to other packages are dropped, so a source whose clause changed ends up in the new
        // package alone.
        if (old.id == package->id) linked = true;
        else repository.Unlink(fileId, "IsContainedInJavaPackage", old.id);
    }
    if (!linked) repository.Link(fileId, "IsContainedInJavaPackage", package->id);
    return package->id;
}

// Only reads the relation: unlike JoinPackage it neither makes a package nor opens the file, and
// it gives nullopt for a source not linked yet.
std::optional<std::string> LinkedPackage(FrontEnd& frontEnd, const std::string& fileId) {
    const auto packages = RepositoryOf(frontEnd).RelatedBy(fileId, "IsContainedInJavaPackage", true);
    if (packages.empty()) return std::nullopt;
    return packages.front().id;
}

}  // namespace javaintake
