#pragma once
// The File menu's recent sources: the objects whose sources the user opened
// last, newest first, kept per workspace in the table RecentSources of the
// workspace's "PrjData.mdb" (an SQLite file), so the list outlives the run.
#include "frontend/desk/Export.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class FrontEnd;
class QMenu;
class ToolWindowHost;

class ZIVODESK_API RecentSources {
public:
    static constexpr const char* kFileName = "PrjData.mdb";
    static constexpr int kListed = 10;

    // Records `objectId` (blanks trimmed; an empty one records nothing) as
    // the newest row, one row per id, and returns the ids to list, newest
    // first: the rows `listed` accepts, at most kListed. When an eleventh
    // listed row is found, it and every older row go; newer rows that are
    // not listed stay. The table is made when missing. Throws
    // std::runtime_error when the database cannot be opened or written.
    static QStringList Record(const QString& databasePath, const QString& objectId,
                              const std::function<bool(const QString&)>& listed);
};

// The submenu "Recent Sources" (mnuFileEditRecent): its disabled "(none)"
// item while nothing is listed, else one item per listed object.
class ZIVODESK_API RecentSourcesMenu final : public QObject {
    Q_OBJECT
public:
    RecentSourcesMenu(QMenu& menu, FrontEnd& frontEnd, ToolWindowHost& host);

    // Records the object (unless empty) and rebuilds the submenu; a failure
    // goes to the activity log and leaves the submenu as it was.
    void AddToFilesMenu(const QString& objectId);
    // No workspace: only the "(none)" item.
    void Clear();

private:
    // The workspace path of the object's source file when it exists.
    QString ExistingSource(const QString& objectId) const;
    void Open(const QString& objectId);
    void Show(const QStringList& ids);

    QMenu& menu_;
    FrontEnd& frontEnd_;
    ToolWindowHost& host_;
};
