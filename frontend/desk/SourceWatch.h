#pragma once
// Registered sources changed on disk by another program: the objects
// registered from a changed file are invalidated (what a verify derived from
// the old text goes), each of them when several share the file. The source
// files of the open workspace are watched from its opening to its closing.
#include "frontend/desk/Export.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class FrontEnd;

// The objects whose source is the file at `path`: none when it lies outside
// the workspace folder or in a folder no entity type keeps its sources in.
ZIVODESK_API std::vector<std::string> ObjectsOfSource(FrontEnd& frontEnd, const QString& path);

class ZIVODESK_API SourceWatch final : public QObject {
    Q_OBJECT
public:
    explicit SourceWatch(FrontEnd& frontEnd, QObject* parent = nullptr);

    // Watches every registered source of the open workspace (call again
    // after objects came); Stop forgets them all.
    void Sync();
    void Stop();
    // A file reported changed: its objects are invalidated when it exists
    // and its text is not the one last accepted.
    void SourceChanged(const QString& path);
    // The workbench wrote the file itself: its present text is in step.
    void Accept(const QString& path);

signals:
    void invalidated();

private:
    // A file's modification time and size when the workbench wrote it.
    struct Stamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const QString& path);

    FrontEnd& frontEnd_;
    QFileSystemWatcher watcher_;
    QHash<QString, Stamp> accepted_;
};
