#pragma once
// A registration run: the files and folders a user chose in Add Files,
// dropped on a browser or pasted into it are collected (a folder's own files
// before those of its subfolders), typed by the file dialog's filter entry or
// their extension, registered (an existing object with a source is reloaded
// after a question), failures reported with the offer to go on, and the new
// objects handed to the after-registration prompt, the project and verify.
#include "frontend/desk/Export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Archivers;
class ExtractionFolder;
class FrontEnd;
struct ModelEntityType;
struct ObjectRef;
using ExtensionMap = std::map<std::string, std::vector<std::string>>;
class MethodExecutor;
class OptionsDocument;
class StringTable;

// One file to register: its path and where the relative part begins (after
// the folder of the item the user chose: the file's own folder, or the
// parent of a chosen folder).
struct CollectedFile {
    QString path;
    qsizetype rootEnd = 0;
    QString RelativePath() const { return path.mid(rootEnd); }
};

// An archive unpacked for a run; its folder goes when the collection does.
struct UnpackedArchive {
    std::shared_ptr<ExtractionFolder> folder;
    QString archive;
};

struct Collection {
    std::vector<CollectedFile> files;
    std::vector<std::string> extensions;  // distinct, in the order first met, "." for none
    QString missing;                      // a given path that is neither file nor folder
    std::vector<UnpackedArchive> archives;
    // Archives that could not be unpacked and members left out (the archive
    // and "member: reason"), in the order met.
    struct UnpackFailure {
        QString archive, error;
        QString commandLine;  // set when the extractor's command line did not start
    };
    std::vector<UnpackFailure> unpackFailures;
    std::vector<std::pair<QString, QString>> refusedMembers;
    // "archive\nmember" for a file that came from an archive; the path
    // otherwise: what the object's "OriginalSource" records.
    QString OriginalSource(const QString& path) const;
};
// Archives among the files and in the folders (by the archivers' extensions)
// are unpacked and their members collected, archives in archives too.
ZIVODESK_API Collection CollectFiles(const QStringList& paths, const Archivers* archivers = nullptr);

// The file dialog's filter: the all-types entry first, then one entry per
// listed legacy type; `types[k - 2]` is the type of entry k.
struct FileFilter {
    QString filter;
    int index = 1;
    QStringList types;
};
// Archives show under every entry: "*" and each archive extension (".ZIP").
ZIVODESK_API FileFilter BuildFileFilter(FrontEnd& frontEnd, const QString& typeName,
                                        const QStringList& archiveExtensions = {});

class ZIVODESK_API RegistrationRun {
public:
    RegistrationRun(FrontEnd& frontEnd, const StringTable& strings) : frontEnd_(frontEnd), strings_(strings) {}
    // Called before each file, so the window can paint its progress and
    // take a click on Cancel while the run holds the event loop.
    std::function<void()> pump;
    // Opens the workspace options from the extension warning's "&Options".
    std::function<void()> showOptions;

    // Registers the collected files (as `typeName`, or by extension when it
    // is empty); returns the ids registered or reloaded, in order.
    QStringList Register(const Collection& collection, const QString& typeName);
    // Reports what the collection could not unpack: a box per archive, a
    // log entry per member left out.
    void ReportUnpacking(const Collection& collection) const;

private:
    // The loop's answers to the reload question: reload, and for all the rest.
    struct ReloadAnswers {
        bool reload = false, all = false;
    };
    bool CheckExtensions(const Collection& collection, ExtensionMap& map) const;
    std::string ObjectName(const CollectedFile& file, const std::string& type) const;
    // False when the user cancels the run.
    bool AskReload(const std::string& name, const ModelEntityType& entity, const QString& path, std::size_t count,
                   ReloadAnswers& answers) const;
    // Records the archive and member in the object's "OriginalSource".
    void RecordArchiveMember(const Collection& collection, const CollectedFile& file, const std::string& objectId) const;
    bool ReportFailure(unsigned result, const QString& fileName, const QString& type, std::size_t position,
                       std::size_t count, const QString& detail);
    QString Text(int id, const QStringList& values = {}) const;
    FrontEnd& frontEnd_;
    const StringTable& strings_;
};

// What follows the run: the prompt's answer acted on.
struct AfterRegistration {
    std::function<bool(const QStringList& ids)> includeIntoProject;
    std::function<void(const QStringList& ids)> verify;
};
