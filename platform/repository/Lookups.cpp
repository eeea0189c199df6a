// The repository's structured look-ups: objects by name or attribute,
// related objects, attribute values and a folder's members.
#include "repository/Repository.h"
#include "repository/Sqlite.h"

using namespace repository_sql;

namespace {

// Takes the first column of each row, so a query may select more, such as a rowid to sort by.
std::vector<std::string> Column(Statement& query) {
    std::vector<std::string> values;
    while (query.Step()) values.push_back(query.Text(0));
    return values;
}

}  // namespace

std::optional<std::string> Repository::FindObjectId(const std::string& type, const std::string& attribute,
                                                    const std::string& value) const {
    try {
        // The name is a column of the object's own row, not a row of ZvtAttributes, so it needs a
        // query of its own.
        const bool byName = attribute == "Name";
        // Several objects may match; the one with the lowest rowid is returned.
        Statement find(db_, byName ? "SELECT Id FROM ZvtObjects WHERE Type = ?1 AND Name = ?2 ORDER BY rowid LIMIT 1"
                                   : "SELECT o.Id FROM ZvtObjects o JOIN ZvtAttributes a ON a.ObjectId = o.Id "
                                     "WHERE o.Type = ?1 AND a.Value = ?2 AND a.Name = ?3 ORDER BY o.rowid LIMIT 1");
        find.Bind(type).Bind(value);
        // Bound last, and only here, because the query by name has no ?3.
        if (!byName) find.Bind(attribute);
        if (find.Step()) return find.Text(0);
        return std::nullopt;
    } catch (const DbError& e) {
        // A database error leaves these look-ups as RepositoryError, so a caller has one type to
        // catch, and "not found" stays apart from failure.
        throw RepositoryError(e.what());
    }
}

std::vector<std::string> Repository::RelatedIds(const std::string& id, const std::string& relation,
                                                bool forward) const {
    try {
        // DISTINCT gives an object once however many relation rows link it to `id`; the rowid
        // selected beside it is one per object and does not undo that. The join drops a relation
        // end that has no object row.
        Statement related(db_, forward ? "SELECT DISTINCT o.Id, o.rowid FROM ZvtRelations r JOIN ZvtObjects o "
                                         "ON o.Id = r.ToId WHERE r.Type = ?1 AND r.FromId = ?2 ORDER BY o.rowid"
                                       : "SELECT DISTINCT o.Id, o.rowid FROM ZvtRelations r JOIN ZvtObjects o "
                                         "ON o.Id = r.FromId WHERE r.Type = ?1 AND r.ToId = ?2 ORDER BY o.rowid");
        related.Bind(relation).Bind(id);
        return Column(related);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

std::optional<std::string> Repository::AttributeValue(const std::string& id, const std::string& name) const {
    try {
        // Several sources may each hold a value. `Source = ?3` is 1 for kUserOwner and 0 for
        // another source, so the former's value comes first, and among equals the highest rowid
        // wins: with rowid 5 from kUserOwner and 9 from another source, 5 is read.
        Statement read(db_, name == "Name" ? "SELECT Name FROM ZvtObjects WHERE Id = ?1"
                                           : "SELECT Value FROM ZvtAttributes WHERE ObjectId = ?1 AND Name = ?2 "
                                             "ORDER BY Source = ?3 DESC, rowid DESC LIMIT 1");
        read.Bind(id);
        if (name != "Name") read.Bind(name).Bind(std::string(kUserOwner));
        if (read.Step()) return read.Text(0);
        return std::nullopt;
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

std::vector<std::string> Repository::OwnersOf(const std::string& id) const {
    try {
        // An id without sources gives an empty list, not an error.
        Statement owners(db_, "SELECT Source FROM ZvtObjectSources WHERE ObjectId = ?1 ORDER BY rowid");
        owners.Bind(id);
        return Column(owners);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

std::vector<std::string> Repository::ObjectIds(const std::string& type, const std::string& folderId) const {
    try {
        // An empty folder id asks for all objects of the type, in rowid order. With a folder only
        // its direct entries count, in the order of their Position.
        Statement list(db_, folderId.empty() ? "SELECT Id FROM ZvtObjects WHERE Type = ?1 ORDER BY rowid"
                                             : "SELECT o.Id FROM ZvtFolderIncludes f JOIN ZvtObjects o "
                                               "ON o.Id = f.ObjectId WHERE o.Type = ?1 AND f.FolderId = ?2 "
                                               "ORDER BY f.Position");
        list.Bind(type);
        if (!folderId.empty()) list.Bind(folderId);
        return Column(list);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}
