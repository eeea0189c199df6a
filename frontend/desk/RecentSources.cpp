/*
 * Keeps a most-recently-used list of objects in an SQLite table and shows it as a submenu.
 * RecentSources::Record writes an id as the newest row, reads the rows back newest first through a
 * filter and trims the old end. RecentSourcesMenu supplies that filter, which accepts objects
 * whose source file exists in the workspace, and rebuilds its items from the ids returned. A click
 * goes through Open, which reports what is missing or runs the open action, and then comes back to
 * AddToFilesMenu to refresh the list.
 */
#include "frontend/desk/RecentSources.h"

#include "components/ToolWindow.h"
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "repository/Sqlite.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <memory>

namespace {

using repository_sql::DbError;
using repository_sql::Exec;
using repository_sql::Statement;

constexpr const char* kOpenAction = "EditAll";
constexpr const char* kNoneCaption = "(none)";
constexpr const char* kItemName = "mnuFileEditRecentFile";

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

Database OpenDatabase(const QString& path) {
    if (const std::string fault = repository_sql::WorkspaceFileFault(path.toStdString()); !fault.empty())
        throw DbError(path.toStdString() + ": " + fault);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle gets its owner before the result is checked, because SQLite can return a handle
    // even when opening fails and it must still be closed. The message below is read from it while
    // it is open.
    Database db(raw);
    if (rc != SQLITE_OK) throw DbError(path.toStdString() + ": " + (raw ? sqlite3_errmsg(raw) : "cannot be opened"));
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db.get(), 2000);
    return db;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QStringList RecentSources::Record(const QString& databasePath, const QString& objectId,
                                  const std::function<bool(const QString&)>& listed) {
    const Database db = OpenDatabase(databasePath);
    Exec(db.get(), "create table if not exists RecentSources (RecNo integer primary key autoincrement, ObjectID varchar(255))");
    if (const std::string id = objectId.trimmed().toStdString(); !id.empty()) {
        // Takes the write lock at the start, so no other writer can come between the delete and
        // the insert. Deleting first keeps one row per id, and the autoincrement key puts the new
        // row above every earlier one.
        Exec(db.get(), "begin immediate");
        try {
            Statement(db.get(), "delete from RecentSources where ObjectID = ?").Bind(id).Run();
            Statement(db.get(), "insert into RecentSources (ObjectID) values (?)").Bind(id).Run();
            Exec(db.get(), "commit");
        } catch (...) {
            // Uses the plain SQLite call and ignores its result, so that the first error is the
            // one that reaches the caller.
            sqlite3_exec(db.get(), "rollback", nullptr, nullptr, nullptr);
            throw;
        }
    }
    QStringList shown;
    // Generated keys start at 1, so -1 means that no row has to go.
    long long firstDropped = -1;
    {
        Statement rows(db.get(), "select RecNo, ObjectID from RecentSources order by RecNo desc");
        while (rows.Step()) {
            const QString id = Q(rows.Text(1));
            // Rows turned down here take none of the ten places. With rows 12 to 1 and only row 5
            // turned down, the list is 12 to 6 and 4 to 2; row 1 is then the first dropped.
            if (!listed(id)) continue;
            if (shown.size() == kListed) {
                firstDropped = rows.Number(0);
                break;
            }
            shown.append(id);
        }
    }
    if (firstDropped >= 0) Statement(db.get(), "delete from RecentSources where RecNo <= ?").Bind(firstDropped).Run();
    return shown;
}

RecentSourcesMenu::RecentSourcesMenu(QMenu& menu, FrontEnd& frontEnd, ToolWindowHost& host)
    : menu_(menu), frontEnd_(frontEnd), host_(host) {
    menu_.setObjectName("mnuFileEditRecent");
    Clear();
}

void RecentSourcesMenu::Clear() { Show({}); }

// Gives an empty string as soon as one link fails: repository, type, source attribute, object,
// workspace path or file. Record's filter and Open both rely on empty meaning "cannot be listed".
QString RecentSourcesMenu::ExistingSource(const QString& objectId) const {
    ObjectModel* repository = frontEnd_.Repository();
    if (!repository) return {};
    const std::string id = objectId.toStdString();
    const ModelEntityType* type = frontEnd_.Model().Entity(ObjectModel::TypeOfId(id));
    if (!type || type->sourceAttribute.empty() || !repository->Object(id)) return {};
    const std::string source = repository->Attribute(id, type->sourceAttribute).value_or(std::string());
    const auto path = source.empty() ? std::nullopt : frontEnd_.WorkspacePath(source);
    return path && QFileInfo::exists(Q(*path)) ? Q(*path) : QString();
}

void RecentSourcesMenu::AddToFilesMenu(const QString& objectId) {
    if (!frontEnd_.Repository()) return Clear();
    const QString database =
        QDir(Q(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(RecentSources::kFileName));
    // Nothing recorded yet: the database is made with the first entry.
    if (objectId.trimmed().isEmpty() && !QFileInfo::exists(database)) return Show({});
    try {
        Show(RecentSources::Record(database, objectId,
                                   [this](const QString& id) { return !ExistingSource(id).isEmpty(); }));
    } catch (const std::exception& error) {
        frontEnd_.Log().Add("Recent Sources", 2, {}, error.what(), {});
    }
}

void RecentSourcesMenu::Show(const QStringList& ids) {
    // An item may be the one whose click runs this: deleted after the event.
    for (QAction* item : menu_.actions()) {
        menu_.removeAction(item);
        item->deleteLater();
    }
    menu_.setEnabled(true);
    if (ids.isEmpty()) {
        QAction* none = menu_.addAction(QLatin1String(kNoneCaption));
        none->setObjectName(QLatin1String(kItemName) + "0");
        none->setEnabled(false);
        return;
    }
    for (qsizetype n = 1; n <= ids.size(); ++n) {
        const std::string id = ids[n - 1].toStdString();
        // The repository is not tested here: a non-empty list comes only from AddToFilesMenu,
        // which has checked it.
        const auto object = frontEnd_.Repository()->Object(id);
        const ModelEntityType* type = frontEnd_.Model().Entity(ObjectModel::TypeOfId(id));
        // The name and the type caption go in with one two-argument call, so a "%3" inside an
        // object's name is not taken for a placeholder.
        const QString caption = QStringLiteral("&%1 %2 - %3")
                                    .arg(n)
                                    .arg(object ? Q(object->name) : ids[n - 1], type ? Q(type->caption) : QString());
        QAction* item = menu_.addAction(caption);
        item->setObjectName(QLatin1String(kItemName) + QString::number(n));
        item->setData(ids[n - 1]);
        connect(item, &QAction::triggered, this, [this, objectId = ids[n - 1]] { Open(objectId); });
    }
}

void RecentSourcesMenu::Open(const QString& objectId) {
    auto error = [this](int text, const QString& value) {
        DialogService::MessageBox(Q(frontEnd_.Strings().Fill(text, {value.toStdString()})), DialogService::ProductName(),
                                  {"OK"}, DialogIcon::Critical);
    };
    ObjectModel* repository = frontEnd_.Repository();
    const std::string id = objectId.toStdString();
    if (!repository || !repository->Object(id)) {
        error(610, objectId);
        // An empty id records nothing; the rebuild alone drops the vanished object from the menu.
        return AddToFilesMenu({});
    }
    const ModelEntityType* type = frontEnd_.Model().Entity(ObjectModel::TypeOfId(id));
    const std::string source =
        type && !type->sourceAttribute.empty() ? repository->Attribute(id, type->sourceAttribute).value_or(std::string())
                                               : std::string();
    if (source.empty()) {
        error(612, objectId);
        // The id is recorded as the newest row, yet the filter keeps it out of the menu while it
        // has no existing source. It shows up again once the source is there.
        return AddToFilesMenu(objectId);
    }
    if (ExistingSource(objectId).isEmpty()) {
        const auto path = frontEnd_.WorkspacePath(source);
        error(611, path ? Q(*path) : Q(source));
        return AddToFilesMenu(objectId);
    }
    const bool opened = host_.ExecuteAction(QLatin1String(kOpenAction), {objectId});
    // Only a successful opening moves the object to the top; otherwise the list is just rebuilt in
    // its present order.
    AddToFilesMenu(opened ? objectId : QString());
}
