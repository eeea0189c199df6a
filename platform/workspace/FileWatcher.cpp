/*
 * Tells receivers when a watched source, or the error file beside it, differs from its last seen
 * stamp. A notice from the system merely triggers Check, which stamps every watched object anew,
 * stores the differences and emits them. Watch and Unwatch keep a count per object id, and Rewatch
 * restores the system watches those notices depend on.
 */
#include "workspace/FileWatcher.h"

#include "workspace/ErrorFile.h"

#include <QFileInfo>

FileWatcher::FileWatcher(QObject* parent) : QObject(parent) {
    // A save by rename replaces the file (its watch ends) and changes the
    // folder; an error file made or removed changes the folder only.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatcher::Check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatcher::Check);
}

FileWatcher::~FileWatcher() = default;

FileWatcher::Stamp FileWatcher::StampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified()};
}

void FileWatcher::Rewatch(const Watched& watched) {
    const QString folder = QFileInfo(watched.source).absolutePath();
    // Paths already watched or not there yet are passed over; a source that appears later is added
    // by the next Check.
    if (!watcher_.directories().contains(folder) && QFileInfo::exists(folder)) watcher_.addPath(folder);
    if (!watcher_.files().contains(watched.source) && QFileInfo::exists(watched.source)) watcher_.addPath(watched.source);
}

void FileWatcher::Watch(const QString& objectId, const QString& sourcePath) {
    Watched& watched = watched_[objectId];
    // The first Watch of an id takes the path and the stamps; a second one just raises the count,
    // so a change not yet reported is still found by Check.
    if (watched.count++ == 0) {
        watched.source = sourcePath;
        watched.sourceStamp = StampOf(sourcePath);
        watched.errorStamp = StampOf(sourcePath + kErrorFileSuffix);
    }
    Rewatch(watched);
}

void FileWatcher::Unwatch(const QString& objectId) {
    const auto found = watched_.find(objectId);
    if (found == watched_.end() || --found->second.count > 0) return;
    const QString source = found->second.source;
    watched_.erase(found);
    const QString folder = QFileInfo(source).absolutePath();
    bool sourceInUse = false, folderInUse = false;
    // Two objects may share a source or a folder, so a system watch goes only when no remaining
    // entry needs it.
    for (const auto& [id, other] : watched_) {
        sourceInUse |= other.source == source;
        folderInUse |= QFileInfo(other.source).absolutePath() == folder;
    }
    if (!sourceInUse) watcher_.removePath(source);
    if (!folderInUse) watcher_.removePath(folder);
}

void FileWatcher::Check() {
    // Reported after the walk: a receiver may watch or unwatch.
    QStringList resources;
    for (auto& [id, watched] : watched_) {
        const Stamp source = StampOf(watched.source);
        if (!(source == watched.sourceStamp)) {
            watched.sourceStamp = source;
            // Objects sharing a source get one file notice between them, while errfile names the
            // object and comes for each.
            if (!resources.contains("file:" + watched.source)) resources.append("file:" + watched.source);
        }
        const Stamp errors = StampOf(watched.source + kErrorFileSuffix);
        if (!(errors == watched.errorStamp)) {
            watched.errorStamp = errors;
            resources.append("errfile:" + id);
        }
        Rewatch(watched);
    }
    for (const QString& resource : resources) emit resourceModified(resource);
}
