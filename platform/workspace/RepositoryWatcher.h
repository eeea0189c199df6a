#pragma once
// The repository's events as Qt signals for the windows: this process's
// changes as they are committed, another process's (a verify run by the
// host) noticed by polling the database's data version on a timer.
#include "repository/ObjectModel.h"
#include "workspace/Export.h"

#include <QObject>
#include <QTimer>

class WORKSPACE_API RepositoryWatcher : public QObject {
    Q_OBJECT
public:
    // Watches `repository` (which must outlive the watcher), polling every
    // `intervalMs` milliseconds (0: no polling).
    RepositoryWatcher(ObjectModel& repository, int intervalMs, QObject* parent = nullptr);
    ~RepositoryWatcher() override;

signals:
    void objectAdded(const QString& id);
    void objectDeleted(const QString& id);
    void objectModified(const QString& id);
    void objectsLinked(const QString& fromId, const QString& relation, const QString& toId);
    void objectsUnlinked(const QString& fromId, const QString& relation, const QString& toId);
    void changedElsewhere();

private:
    void Deliver(const RepositoryEvent& event);

    ObjectModel& repository_;
    int subscription_;
    QTimer timer_;
};
