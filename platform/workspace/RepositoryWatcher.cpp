/*
 * Turns an ObjectModel's events into Qt signals. Construction subscribes and, when the interval is
 * positive, starts a timer whose ticks poll the repository for outside changes. Each event
 * delivered to the subscription has its ids converted to QString and is emitted as the signal for
 * its kind; the destructor ends the subscription.
 */
#include "workspace/RepositoryWatcher.h"

RepositoryWatcher::RepositoryWatcher(ObjectModel& repository, int intervalMs, QObject* parent)
    : QObject(parent),
      repository_(repository),
      subscription_(repository.Subscribe([this](const RepositoryEvent& event) { Deliver(event); })) {
    if (intervalMs > 0) {
        connect(&timer_, &QTimer::timeout, this, [this] { repository_.PollExternalChanges(); });
        timer_.start(intervalMs);
    }
}

// The subscribed callback holds `this`, so the subscription has to end before the object does.
RepositoryWatcher::~RepositoryWatcher() { repository_.Unsubscribe(subscription_); }

void RepositoryWatcher::Deliver(const RepositoryEvent& event) {
    const QString id = QString::fromStdString(event.objectId);
    const QString relation = QString::fromStdString(event.relation);
    const QString other = QString::fromStdString(event.otherId);
    switch (event.kind) {
    case RepositoryEventKind::Added: emit objectAdded(id); break;
    case RepositoryEventKind::Deleted: emit objectDeleted(id); break;
    case RepositoryEventKind::Modified: emit objectModified(id); break;
    case RepositoryEventKind::Linked: emit objectsLinked(id, relation, other); break;
    case RepositoryEventKind::Unlinked: emit objectsUnlinked(id, relation, other); break;
    case RepositoryEventKind::ChangedElsewhere: emit changedElsewhere(); break;
    }
}
