/*
 * Turns chosen files and folders into registered objects, in two stages. CollectFiles lists the
 * files, unpacking archives on the way, and RegistrationRun::Register then takes that Collection
 * file by file: it finds the type, builds the object name, and registers a new object or reloads
 * an existing one after a question. The Collection also holds the extraction folders, so it must
 * live until the run ends. BuildFileFilter reads the workspace options to prepare the file dialog.
 * Register needs an open workspace, since it works on that workspace's options and repository.
 */
#include "frontend/desk/startup/Registration.h"

#include "dialogs/DialogService.h"
#include "services/content/Archivers.h"
#include "guikit/OptionsDialog.h"
#include "services/content/Registrator.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"
#include "workspace/QtText.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

// Evaluated from the extension list. The type name goes in as the variable $type, so quotes in it
// cannot break the expression.
constexpr const char* kPreserveFolders = "./CASE[@NAME=$type]/BOOL[@NAME='PreserveFolders']";
// The all-types entry lists its patterns while they stay this short.
constexpr qsizetype kLongestAllPatterns = 255;

bool SameNoCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The first spelling met stays: once ".TXT" is listed, ".txt" adds nothing.
void AddExtension(Collection& collection, const QString& path) {
    const std::string extension = Registrator::ExtensionOf(path.toStdString());
    const auto same = [&](const std::string& known) { return SameNoCase(known, extension); };
    if (std::none_of(collection.extensions.begin(), collection.extensions.end(), same))
        collection.extensions.push_back(extension);
}

void CollectFile(Collection& collection, const QString& path, qsizetype rootEnd) {
    AddExtension(collection, path);
    collection.files.push_back({path, rootEnd});
}

// File, Folder and Archive call each other until nothing is left to unpack. The depth counts the
// archives passed through, not the folders: it is 0 for what is reached without unpacking, and
// subfolders hand it on unchanged.
class Collector {
public:
    Collector(Collection& collection, const Archivers* archivers) : collection_(collection), archivers_(archivers) {}

    // An archive is replaced by its members, so its own extension does not reach the extension
    // check. Without archivers it is collected as an ordinary file.
    void File(const QString& path, qsizetype rootEnd, int depth) {
        if (archivers_ && archivers_->IsArchive(path)) Archive(path, depth);
        else CollectFile(collection_, path, rootEnd);
    }

    // A folder's own files first (by name), then its subfolders, depth first.
    // Inside an extraction folder a link is never followed.
    void Folder(const QString& folder, qsizetype rootEnd, int depth) {
        const QDir dir(folder);
        const auto hiddenToo = QDir::Hidden | QDir::System;
        // In the user's own folders a link to a file is taken. The System flag can list broken
        // links as well; Register passes over them, as they are no files.
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | hiddenToo, QDir::Name))
            if (depth == 0 || !file.isSymLink()) File(file.filePath(), rootEnd, depth);
        for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | hiddenToo, QDir::Name))
            if (!sub.isSymLink()) Folder(sub.filePath(), rootEnd, depth);  // no loops through links
    }

private:
    void Archive(const QString& path, int depth) {
        // An archive inside another is named by where it came from, not by
        // its private extraction folder.
        const QString shown = ShownOriginalSource(collection_.OriginalSource(path));
        // With a limit of 3, archives at depths 0, 1 and 2 would be unpacked and one at depth 3
        // reported instead.
        if (depth >= ExtractionBudget::kDepth) {
            collection_.unpackFailures.push_back(
                {shown, QString("archives are nested deeper than %1").arg(ExtractionBudget::kDepth), {}});
            return;
        }
        const ArchiveExtraction extraction = archivers_->Extract(path, {}, &budget_);
        // Noted before the test for a folder, so members left out are reported even when the
        // extraction as a whole failed.
        for (const QString& member : extraction.refused) collection_.refusedMembers.emplace_back(shown, member);
        if (!extraction.folder) {
            collection_.unpackFailures.push_back(
                {shown, extraction.error, extraction.notStarted ? extraction.commandLine : QString()});
            return;
        }
        const QString folder = extraction.folder->Path();
        // Recorded before the folder is walked: OriginalSource searches this list, and an archive
        // found inside would otherwise be named by its extraction path. The shared pointer also
        // keeps the folder until the files have been registered.
        collection_.archives.push_back({extraction.folder, path});
        // The relative part starts after the folder and its slash: for "/tmp/x1" that is 7 + 1 =
        // 8, so "/tmp/x1/a/b.txt" becomes "a/b.txt".
        Folder(folder, folder.size() + 1, depth + 1);
    }

    Collection& collection_;
    const Archivers* archivers_;
    ExtractionBudget budget_;  // for everything this collection unpacks
};

QString FileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// Works outwards through nested archives. With "/d/a.zip" unpacked to "/tmp/x1" and its member
// "b.zip" to "/tmp/x2", the path "/tmp/x2/c.txt" matches the second folder; the call for
// "/tmp/x1/b.zip" gives "/d/a.zip\nb.zip", and the result is "/d/a.zip\nb.zip\nc.txt". The slash
// added to the folder keeps "/tmp/x1" from matching "/tmp/x10/c.txt".
QString Collection::OriginalSource(const QString& path) const {
    for (const UnpackedArchive& unpacked : archives) {
        const QString folder = unpacked.folder->Path() + "/";
        if (path.startsWith(folder)) return OriginalSource(unpacked.archive) + "\n" + path.mid(folder.size());
    }
    return path;
}

Collection CollectFiles(const QStringList& paths, const Archivers* archivers) {
    Collection collection;
    Collector collector(collection, archivers);
    for (const QString& given : paths) {
        // Cleaning drops a trailing slash; with it, absolutePath would give the chosen folder
        // itself and not its parent.
        const QString path = QDir::cleanPath(given.trimmed());
        const QFileInfo info(path);
        // For "/data/in/a.txt" the parent "/data/in" has 8 characters, so the relative part starts
        // at 9: "a.txt". For the chosen folder "/data/in" it starts at 5 + 1 = 6, and the same
        // file becomes "in/a.txt". The root "/" already ends in a slash, so nothing is added.
        const qsizetype rootEnd = info.absolutePath().size() + (info.absolutePath().endsWith(u'/') ? 0 : 1);
        if (info.isFile()) {
            collector.File(info.absoluteFilePath(), rootEnd, 0);
        } else if (info.isDir()) {
            collector.Folder(info.absoluteFilePath(), rootEnd, 0);
        } else {
            // One missing path voids the whole selection: the files collected so far are dropped
            // and later paths are not looked at.
            collection.missing = path;
            collection.files.clear();
            return collection;
        }
    }
    return collection;
}

FileFilter BuildFileFilter(FrontEnd& frontEnd, const QString& typeName, const QStringList& archiveExtensions) {
    QString archivePatterns;
    for (const QString& extension : archiveExtensions) archivePatterns += ";*" + extension;
    FileFilter result;
    OptionsDocument* options = frontEnd.WorkspaceOptions();
    const pugi::xml_node list = options ? options->Select(option_queries::kExtensionList) : pugi::xml_node();
    QStringList entries;
    QString allValues, allPatterns;
    for (const std::string& name : frontEnd.Model().EntityOrder()) {
        const ModelEntityType* type = frontEnd.Model().Entity(name);
        // Without options `list` is a null node, and this test then skips the type before
        // `options` is used.
        if (!type || !type->Has(kLegacy) || !list) continue;
        const pugi::xml_node entry = options->Select(option_queries::kExtensionEntry, {{"type", name}}, list);
        if (!entry || !IsVisibleCase(entry)) continue;
        QStringList values, patterns, seen;
        for (const pugi::xml_node string : options->SelectAll(option_queries::kExtensionStrings, {}, entry)) {
            if (QString(string.attribute("CHECKED").value()).compare("true", Qt::CaseInsensitive) != 0) continue;
            const QString value = QString::fromStdString(string.attribute("VALUE").value()).trimmed();
            // An empty value and "." both stand for no extension and become "."; "txt" and ".txt"
            // both become ".txt", so the test for doubles sees them as one. The "." turns into the
            // pattern "*", which shows every file.
            const QString normal = value.isEmpty() || value == "." ? "." : value.startsWith(u'.') ? value : "." + value;
            if (seen.contains(normal.toUpper())) continue;
            seen << normal.toUpper();
            values << value;
            patterns << (normal == "." ? "*" : "*" + normal);
        }
        if (!allValues.isEmpty()) {
            allValues += ";";
            allPatterns += ";";
        }
        allValues += values.join(";");
        allPatterns += patterns.join(";");
        result.types << QString::fromStdString(name);
        // The three-argument form fills the places in one pass, so a caption that holds "%2"
        // itself is left as it is.
        entries << QString("%1 (%2)|%3").arg(QString::fromStdString(type->caption), values.join(";"),
                                             patterns.join(";") + archivePatterns);
        // Entry 1 is the all-types entry put in front after the loop, so the first type listed
        // gets 1 + 1 = 2.
        if (SameNoCase(name, typeName.toStdString())) result.index = int(result.types.size()) + 1;
    }
    allPatterns += archivePatterns;
    // The archive patterns count towards the length: 255 characters are still listed, 256 give the
    // plain "*" entry.
    const QString all = allPatterns.size() <= kLongestAllPatterns
                            ? QString("All Zivolt Tessaron files (%1)|%2").arg(allValues, allPatterns)
                            : QString("All files |*");
    entries.prepend(all);
    result.filter = entries.join("|");
    return result;
}

QString RegistrationRun::Text(int id, const QStringList& values) const {
    return QString::fromStdString(strings_.Fill(id, Utf8List(values)));
}

bool RegistrationRun::CheckExtensions(const Collection& collection, ExtensionMap& map) const {
    const StringTable& frontEndStrings = frontEnd_.Strings();
    const auto text = [&](int id) { return QString::fromStdString(frontEndStrings.Text(id)); };
    const auto ask = [&](const std::string& message) {
        const QString answer = DialogService::MessageBox(QString::fromStdString(message), text(552),
                                                         {text(553), text(536), text(554)});
        // "&Options": the user may mend the extension lists before they are read again.
        if (answer == text(554) && showOptions) showOptions();
        return answer.toStdString();
    };
    const bool ignore = QString::fromStdString(frontEnd_.WorkspaceOptions()->Value(option_queries::kIgnoreUnknownExtensions))
                            .compare("true", Qt::CaseInsensitive) == 0;
    try {
        return Registrator(frontEnd_).CheckExtensions(map, collection.extensions, ignore, ask);
    } catch (const ExtensionOptionsError& e) {
        // Nothing is registered from options that cannot be read; the user
        // learns what to mend.
        QString reason = QString::fromStdString(e.what());
        if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
        DialogService::MessageBox(reason + ".\nNo file was registered.", DialogService::ProductName(), {"OK"},
                                  DialogIcon::Warning);
        // False makes Register return before the progress is shown or a file is touched.
        return false;
    }
}

std::string RegistrationRun::ObjectName(const CollectedFile& file, const std::string& type) const {
    OptionsDocument& options = *frontEnd_.WorkspaceOptions();
    const pugi::xml_node preserve =
        options.Select(kPreserveFolders, {{"type", type}}, options.Select(option_queries::kExtensionList));
    // Without a PreserveFolders entry the object is named by the file alone, "a.txt"; with one it
    // gets the relative path, "in/a.txt", unless the value is "false" in upper or lower case. An
    // entry with no value keeps the folders.
    const bool keepFolders =
        preserve && QString(preserve.attribute("VALUE").value()).compare("false", Qt::CaseInsensitive) != 0;
    return (keepFolders ? file.RelativePath() : FileNameOf(file.path)).toStdString();
}

bool RegistrationRun::AskReload(const std::string& name, const ModelEntityType& entity, const QString& path,
                                std::size_t count, ReloadAnswers& answers) const {
    // After an answer for all the rest, `reload` keeps its value and later calls return without
    // asking.
    if (answers.all) return true;
    QStringList buttons{Text(534), Text(535), Text(536)};
    if (count > 1) buttons = {Text(534), Text(537), Text(535), Text(538), Text(536)};
    const QString text = Text(531, {QString::fromStdString(name), QString::fromStdString(entity.caption)}) + "\n" +
                         Text(532, {path});
    const QString answer = DialogService::MessageBox(text, Text(533), buttons);
    // The box answers with the text of the button, so these strings must differ from one another
    // for the choice to be told apart.
    if (answer == Text(534) || answer == Text(535)) {
        answers.reload = answer == Text(534);
    } else if (answer == Text(537) || answer == Text(538)) {
        answers.reload = answer == Text(537);
        answers.all = true;
    } else {
        return false;  // Cancel, or the box closed
    }
    return true;
}

QStringList RegistrationRun::Register(const Collection& collection, const QString& typeName) {
    ExtensionMap map;
    // A given type makes the extensions irrelevant, so `map` stays empty then and the loop does
    // not look into it.
    if (typeName.isEmpty() && !CheckExtensions(collection, map)) return {};
    ObjectModel& repository = *frontEnd_.Repository();
    ProgressSink& progress = frontEnd_.Progress();
    const std::size_t count = collection.files.size();
    progress.Show(int(count));
    // A long run holds the browsers, so they do not follow every object.
    const bool held = count > Registrator::kHoldAbove;
    if (held) frontEnd_.HoldBrowsers();
    RegistrationService service;
    QStringList ids;
    ReloadAnswers answers;
    frontEnd_.SetCancelPressed(false);
    frontEnd_.SetToolData({});  // a new batch: no standing answer of the last one
    for (std::size_t i = 0; i < count; ++i) {
        progress.Increase(1);
        // Runs before the test for Cancel, so a click taken in here stops the run before the next
        // file is registered.
        if (pump) pump();
        // The events a step lets in may have closed the workspace: nothing of it is touched again.
        if (frontEnd_.CancelPressed() || !frontEnd_.Repository()) break;
        const CollectedFile& file = collection.files[i];
        if (!QFileInfo(file.path).isFile()) continue;
        const QString fileName = FileNameOf(file.path);
        progress.Status(Text(530, {fileName}).toStdString(), 1);
        std::string type = typeName.toStdString();
        if (type.empty()) {
            const auto found = map.find(Registrator::ExtensionKey(Registrator::ExtensionOf(file.path.toStdString())));
            if (found == map.end() || found->second.size() != 1) continue;  // unknown or overloaded
            type = found->second.front();
        }
        const std::string name = ObjectName(file, type);
        const ModelEntityType* entity = frontEnd_.Model().Entity(type);
        const auto existing = repository.FindObject(type, name);
        // True also means that `existing` and `entity` are set, which the reload branch relies on.
        // An object found without a source is registered, not reloaded.
        const bool hasSource = existing && entity && !entity->sourceAttribute.empty() &&
                               !repository.Attribute(existing->id, entity->sourceAttribute).value_or("").empty();
        // When the user declines a reload this value stays, and the loop goes on to the next file
        // with no id added and no failure reported.
        unsigned result = rNoRefreshNeeded;
        QString detail;
        if (!hasSource) {
            result = service.RegisterEx(frontEnd_, type, name, file.path.toStdString(), true);
            detail = QString::fromStdString(service.LastError());
        } else {
            // Read before the question, as AskReload may set `answers.all` itself.
            const bool asking = !answers.all;
            // The file as the user added it: an archive's member by the archive.
            const QString shown = ShownOriginalSource(collection.OriginalSource(file.path));
            // Cancel ends the run but undoes nothing: the ids gathered so far are still returned.
            if (!AskReload(name, *entity, shown, count, answers)) break;
            if (held && asking) frontEnd_.HoldBrowsers();  // a progress held for the question lets them go
            // The reload is a refresh from the new file: converted as at
            // registration, the object invalidated, "OriginalSource" naming
            // the new file.
            int copied = 0;
            if (answers.reload) result = service.RefreshSource(frontEnd_, existing->id, copied, file.path.toStdString());
        }
        if (result == rOK && !service.RegisteredObjectId().empty()) {
            ids << QString::fromStdString(service.RegisteredObjectId());
            RecordArchiveMember(collection, file, service.RegisteredObjectId());
        }
        if (result == rNoRefreshNeeded || result == rOK) continue;
        if (!ReportFailure(result, fileName, QString::fromStdString(type), i + 1, count, detail)) break;
    }
    progress.Status("", 1);
    return ids;
}

void RegistrationRun::RecordArchiveMember(const Collection& collection, const CollectedFile& file,
                                          const std::string& objectId) const {
    const QString original = collection.OriginalSource(file.path);
    if (original == file.path) return;
    try {
        // Replaces the path inside the extraction folder, which would lead nowhere once the
        // collection and its folders are gone.
        frontEnd_.Repository()->Post(ObjectEdit(objectId).Set("OriginalSource", original.toStdString()));
    } catch (const std::exception&) {
        // The object keeps the extracted path; the run goes on.
    }
}

void RegistrationRun::ReportUnpacking(const Collection& collection) const {
    for (const Collection::UnpackFailure& failure : collection.unpackFailures) {
        // A filled command line means the extractor did not start; the text then shows that line
        // in place of the error.
        const QString text = failure.commandLine.isEmpty()
                                 ? Text(560, {failure.archive, failure.error})
                                 : Text(528) + "\r\n" + failure.commandLine + "\r\n" + Text(529);
        DialogService::MessageBox(text, DialogService::ProductName(), {"OK"}, DialogIcon::Critical);
    }
    // Leaves before the log is opened, so a run with no members left out adds no empty group to
    // it.
    if (collection.refusedMembers.empty()) return;
    ActivityLog& log = frontEnd_.Log();
    log.Open(Text(502).toStdString());
    for (const auto& [archive, member] : collection.refusedMembers)
        log.Add(Text(502).toStdString(), 1, {}, Text(561, {archive, member}).toStdString(), {});
    log.Close(1);
}

bool RegistrationRun::ReportFailure(unsigned result, const QString& fileName, const QString& type,
                                    std::size_t position, std::size_t count, const QString& detail) {
    const ModelEntityType* entity = frontEnd_.Model().Entity(type.toStdString());
    QString text;
    // The result holds bit flags, and the first test that matches gives the text; with several
    // bits set, the later ones are not mentioned.
    if (result & rFileAllreadyExists) text = Text(539, {fileName});
    else if (result & rSourceFileIsMissed) text = Text(540, {fileName});
    else if (result & rErrorOnCreateSourceDirectory)
        text = Text(541, {QString::fromStdString(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder) + "/" +
                                                 frontEnd_.SourceDirectory(type.toStdString()))});
    else if (result & rErrorOnCreateObject) text = Text(542);
    else if (result & rErrorOnSetSourceAttr)
        text = Text(543, {entity ? QString::fromStdString(entity->sourceAttribute) : QString()});
    else if (result & rErrorOnSetOriginalSourceAttr) text = Text(544);
    else if (result & rUnexpectedRegistrationError)
        text = Text(545, {fileName}) + (detail.isEmpty() ? QString() : "\r\n" + detail);
    else text = Text(546);
    const bool fatal = result & rUnexpectedRegistrationError;
    QStringList buttons{"OK"};
    // Failing at the third of ten files offers to go on with the remaining 10 - 3 = 7. The last
    // file and an unexpected error get "OK" alone, which makes the function return false and ends
    // the loop in Register.
    if (position < count && !fatal) {
        text += ". \n" + Text(547, {QString::number(count - position)});
        buttons = {"Yes", "No"};
    }
    const QString answer = DialogService::MessageBox(text, Text(548), buttons, DialogIcon::Critical);
    return !fatal && answer == "Yes";
}
