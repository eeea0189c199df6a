#pragma once
// Changes of the files the open windows show, made by others (another
// program, a verify run by the host): a changed source comes as the resource
// "file:FULLPATH", an error file made, changed or removed as
// "errfile:OBJECTID". A change is a change of existence, size or time, so a
// file touched by nothing but an event is not reported.
#include "workspace/Export.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <map>

class WORKSPACE_API FileWatcher : public QObject {
    Q_OBJECT
public:
    explicit FileWatcher(QObject* parent = nullptr);
    ~FileWatcher() override;

    // Watches an object's source file (full path) and its error file beside
    // it. Counted: every Watch is undone by one Unwatch.
    void Watch(const QString& objectId, const QString& sourcePath);
    void Unwatch(const QString& objectId);
    // Compares every watched file with what was seen last and reports the
    // differences (the system's notices call it; so may anyone who knows a
    // file changed, such as the end of a verify).
    void Check();

signals:
    void resourceModified(const QString& resource);

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    struct Watched {
        QString source;
        int count = 0;
        Stamp sourceStamp, errorStamp;
    };
    static Stamp StampOf(const QString& path);
    void Rewatch(const Watched& watched);

    QFileSystemWatcher watcher_;
    std::map<QString, Watched> watched_;
};
