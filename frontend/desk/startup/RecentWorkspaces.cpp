#include "frontend/desk/startup/RecentWorkspaces.h"

#include "workspace/Settings.h"

#include <QFileInfo>

namespace {

constexpr const char* kSection = "LastOpened";
// Reading stops at the first empty key, and never goes beyond this one.
constexpr int kLastKey = 32767;

QStringList StoredPaths() {
    QStringList paths;
    for (int key = 1; key <= kLastKey; ++key) {
        const QString path = UserSettings::Value(kSection, QString::number(key));
        if (path.isEmpty()) break;
        paths << path;
    }
    return paths;
}

// Paths are compared as written: Linux file names are case-sensitive, so
// two workspaces may differ only in case.
void AddOnce(QStringList& list, const QString& path) {
    if (!list.contains(path)) list << path;
}

void Write(const QStringList& paths) {
    UserSettings::RemoveSection(kSection);
    for (qsizetype i = 0; i < paths.size(); ++i) UserSettings::SetValue(kSection, QString::number(i + 1), paths[i]);
}

}  // namespace

QStringList ReadRecentWorkspaces() {
    QStringList existing;
    for (const QString& path : StoredPaths())
        if (QFileInfo(path).isFile()) AddOnce(existing, path);
    return existing;
}

QStringList UpdateRecentWorkspaces(const QString& zvpPath) {
    QStringList paths;
    if (!zvpPath.isEmpty()) paths << zvpPath;
    for (const QString& path : ReadRecentWorkspaces()) AddOnce(paths, path);
    Write(paths);
    return paths;
}

void RemoveRecentWorkspace(const QString& zvpPath) {
    QStringList paths = StoredPaths();
    if (paths.removeAll(zvpPath) > 0) Write(paths);
}
