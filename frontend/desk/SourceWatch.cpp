/*
 * Finds the repository objects whose source attribute names a given workspace file and invalidates
 * them when that file changes on disk. ForEachSource is the walk shared by both users: Sync takes
 * the full paths from it to fill the watcher, and ObjectsOfSource takes the ids whose stored
 * source matches a path. The watcher's signal leads to SourceChanged, which first compares the
 * file with the stamp Accept recorded, so that the workbench's own writes cause no invalidation.
 */
#include "frontend/desk/SourceWatch.h"

#include "repository/ObjectModel.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The sources of the types whose objects have one, with their full paths.
template <typename Visit>
void ForEachSource(FrontEnd& frontEnd, const std::string& folder, Visit visit) {
    ObjectModel& repository = *frontEnd.Repository();
    for (const std::string& type : repository.Model().EntityOrder()) {
        const ModelEntityType* entity = repository.Model().Entity(type);
        if (!entity || entity->sourceAttribute.empty()) continue;
        // An empty folder lets every type through. Otherwise only types whose source directory is
        // that folder are walked, so the objects of the others are not read.
        if (!folder.empty() && QString::fromStdString(frontEnd.SourceDirectory(type))
                                       .compare(QString::fromStdString(folder), Qt::CaseInsensitive) != 0)
            continue;
        for (const ObjectRef& object : repository.ObjectsOfType(type)) {
            const std::string source = repository.Attribute(object.id, entity->sourceAttribute).value_or("");
            if (source.empty()) continue;
            if (const auto path = frontEnd.WorkspacePath(source)) visit(object.id, source, *path);
        }
    }
}

}  // namespace

std::vector<std::string> ObjectsOfSource(FrontEnd& frontEnd, const QString& path) {
    std::vector<std::string> ids;
    if (!frontEnd.Repository()) return ids;
    // Both as the file system resolves them: the stored sources are.
    const QString workspaceFolder =
        QFileInfo(QString::fromStdString(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder))).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (workspaceFolder.isEmpty() || file.isEmpty()) return ids;
    // A file outside the workspace folder gives a path beginning with "..", and one on another
    // drive stays absolute; neither can match a stored source.
    const QString relative = QDir(workspaceFolder).relativeFilePath(file);
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)) return ids;
    // "cbl/PAY.cbl" gives the folder "cbl".
    const std::string folder = QFileInfo(relative).path().toStdString();
    ForEachSource(frontEnd, folder, [&](const std::string& id, const std::string& source, const std::string&) {
        if (QString::fromStdString(source).compare(relative, Qt::CaseInsensitive) == 0) ids.push_back(id);
    });
    return ids;
}

SourceWatch::SourceWatch(FrontEnd& frontEnd, QObject* parent) : QObject(parent), frontEnd_(frontEnd) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SourceWatch::SourceChanged);
}

void SourceWatch::Sync() {
    if (!frontEnd_.Repository()) return;
    QStringList paths;
    ForEachSource(frontEnd_, {}, [&](const std::string&, const std::string&, const std::string& path) {
        paths << QString::fromStdString(path);
    });
    const QStringList watched = watcher_.files();
    QStringList added;
    // Files that do not exist yet are left out here; a later Sync picks them up once they are
    // there.
    for (const QString& path : paths)
        if (!watched.contains(path) && QFileInfo::exists(path)) added << path;
    if (!added.isEmpty()) watcher_.addPaths(added);
}

void SourceWatch::Stop() {
    accepted_.clear();
    // Qt warns when removePaths is given an empty list, hence the check.
    if (const QStringList files = watcher_.files(); !files.isEmpty()) watcher_.removePaths(files);
}

SourceWatch::Stamp SourceWatch::StampOf(const QString& path) {
    const QFileInfo file(path);
    return {file.lastModified(), file.size()};
}

// Call this after the write, since the stamp is read from the file now. The canonical path is the
// key because SourceChanged looks it up in the same form.
void SourceWatch::Accept(const QString& path) { accepted_.insert(QFileInfo(path).canonicalFilePath(), StampOf(path)); }

void SourceWatch::SourceChanged(const QString& path) {
    // A file saved by replacing it is watched again under the same path.
    if (!QFileInfo::exists(path)) return;
    if (!watcher_.files().contains(path)) watcher_.addPath(path);
    // The notice of the workbench's own write may come late, even after the
    // verify that followed it: that text must not undo the verify.
    if (const auto own = accepted_.constFind(QFileInfo(path).canonicalFilePath());
        own != accepted_.constEnd() && *own == StampOf(path))
        return;
    // The accepted stamp stays stored, so repeated notices of one write are all ignored, while a
    // later write that alters time or size gets through to here.
    const std::vector<std::string> ids = ObjectsOfSource(frontEnd_, path);
    if (ids.empty()) return;
    RegistrationService service;
    for (const std::string& id : ids) service.Invalidate(frontEnd_, id);
    emit invalidated();
}
