/*
 * Keeps the objects, attributes, links, folder memberships and derived file records of one SQLite
 * database, over a single connection that the ObjectModel owns. Lookups run one statement and turn
 * a DbError into a RepositoryError. Changes to objects, links and memberships open a Transaction
 * and queue events in it; Emit hands these to the listeners once COMMIT has succeeded, while a
 * throw on the way rolls everything back. A link given by name first passes through LinkEnds and
 * ResolveLink, which settle its table and direction. Instances come from Open, which readies the
 * schema and takes the data version that PollExternalChanges compares with.
 */
#include "repository/ObjectModel.h"

#include "repository/PendingModels.h"
#include "repository/Sqlite.h"

#include <algorithm>
#include <charconv>
#include <set>

using namespace repository_sql;

namespace {

// ResolveLink and RelatedBy compare this text with relation names to choose ZvtFolderIncludes
// instead of ZvtRelations, and membership events carry it as their relation. It has to equal the
// name the model uses, or memberships would be stored as ordinary relations.
constexpr const char* kMembership = "BelongsTo";

// Reads columns by position, so a query whose rows come here must select Id, Type and Name first
// and in that order. Further columns, such as the rowid some queries add, are ignored.
ObjectRef RefAt(const Statement& row) { return {row.Text(0), row.Text(1), row.Text(2)}; }

// The first object a query of two keys finds.
std::optional<ObjectRef> FirstObject(sqlite3* db, const char* sql, const std::string& first, const std::string& second) {
    try {
        Statement find(db, sql);
        find.Bind(first).Bind(second);
        if (find.Step()) return RefAt(find);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
    return std::nullopt;
}

// The whole text has to be consumed: for "12a" the parse stops at the "a", so `end` falls short
// and the text is refused. A number too large for long long is refused through `ec`, and so is an
// empty text, which gives no digits.
bool IsInteger(const std::string& text) {
    long long value = 0;
    const char* begin = text.data() + (!text.empty() && text[0] == '-');
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

// A value fits its attribute's type; the empty text is a value of every type.
bool FitsType(const std::string& value, int type) {
    if (value.empty()) return true;
    // Type 1 is checked by its form as an integer and type 3 takes exactly "true" or "false", so
    // "True" is refused. A value of another type number passes unchecked.
    if (type == 1) return IsInteger(value);
    if (type == 3) return value == "true" || value == "false";
    return true;
}

}  // namespace

// One write transaction; its events reach the listeners after the commit.
class ObjectModel::Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here and not halfway
    // through the changes. SQLite refuses a BEGIN inside a transaction, so a method that opens one
    // of these must not be called while another is still uncommitted.
    explicit Transaction(ObjectModel& model) : model_(model) { Exec(model.db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Runs when an exception leaves the scope before Commit, or when COMMIT itself failed. The
        // result is ignored because a destructor must not throw.
        if (!committed_) sqlite3_exec(model_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Add(RepositoryEvent event) { events_.push_back(std::move(event)); }
    void Commit() {
        Exec(model_.db_, "COMMIT");
        // Set before Emit, so an exception from a listener no longer leads to a ROLLBACK of
        // changes that are already stored. With the transaction closed, a listener may also start
        // a write of its own.
        committed_ = true;
        model_.Emit(events_);
    }

private:
    ObjectModel& model_;
    std::vector<RepositoryEvent> events_;
    bool committed_ = false;
};

// How a link by name is stored: a relation type in one direction, or the
// membership table.
struct ObjectModel::LinkTarget {
    // The relation's name in the model; it is filled for a membership too, since the events report
    // it.
    std::string relation;
    // True when the caller named the link from the relation's `to` end, so that the two ids have
    // to be swapped before they are stored.
    bool reversed = false;
    bool membership = false;
};

struct ObjectModel::OrderedLink {
    LinkTarget target;
    std::string from, to;  // in the relation's direction
};

std::unique_ptr<ObjectModel> ObjectModel::Open(const std::string& path, const RepositoryModel& model, std::string& error,
                                               OpenFor purpose, const std::string& project) {
    sqlite3* db = nullptr;
    // Reading and writing take separate paths: only the writing path passes SQLITE_OPEN_CREATE
    // here, and only that path later calls PrepareSchema, where reading merely checks the version.
    if (purpose == OpenFor::Reading) {
        std::string reason;
        db = OpenForReading(path, reason);
        if (!db) {
            error = "cannot open the workspace repository " + path + ": " + reason;
            return nullptr;
        }
    } else if (const std::string fault = WorkspaceFileFault(path); !fault.empty()) {
        error = "cannot open the workspace repository " + path + ": " + fault;
        return nullptr;
    } else if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed sqlite3_open_v2 normally still gives a handle, which holds the reason and must
        // be closed. The message is therefore built before sqlite3_close. The handle is null only
        // when memory ran out, and closing null does nothing.
        error = "cannot open the workspace repository " + path + ": " +
                (db ? WithSystemReason(sqlite3_errmsg(db), sqlite3_system_errno(db)) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    SetBusyTimeout(db);
    // From here the ObjectModel owns `db`, so the early return below closes the connection through
    // the destructor. The constructor is private, which rules out std::make_unique.
    std::unique_ptr<ObjectModel> objects(new ObjectModel(db, model));
    objects->readOnly_ = purpose == OpenFor::Reading;
    try {
        if (objects->readOnly_) CheckSchemaVersion(db);
        else PrepareSchema(db);
        // The baseline for PollExternalChanges: without it the first poll would compare with 0 and
        // report a change nobody made.
        objects->dataVersion_ = objects->DataVersion();
    } catch (const DbError& e) {
        error = "the workspace repository " + path + " cannot be used: " + e.what();
        return nullptr;
    }
    // Models an ended verify left pending are put in place before anything reads them.
    if (objects->readOnly_) FinishPendingModelsIfAllowed(db, path, project);
    else FinishPendingModels(db, path, project);
    return objects;
}

ObjectModel::ObjectModel(sqlite3* db, const RepositoryModel& model) : db_(db), model_(model) {}
ObjectModel::~ObjectModel() { sqlite3_close(db_); }

// The qualified name reaches the free function; an unqualified call would find this member and
// recurse without end.
bool ObjectModel::MayWrite(const std::string& path) { return repository_sql::MayWrite(path); }

// Works on the text alone and does not ask whether the object exists. The last '#' splits the id,
// so a type may itself contain one: "VAZ#3" gives "VAZ", while "#3", "VAZ#" and "VAZ" give the
// empty text.
std::string ObjectModel::TypeOfId(const std::string& id) {
    const std::size_t hash = id.rfind('#');
    if (hash == std::string::npos || hash == 0 || !IsInteger(id.substr(hash + 1))) return {};
    return id.substr(0, hash);
}

// Shared by the lookups that bind one key. No match gives an empty vector; only a database error
// throws.
std::vector<ObjectRef> ObjectModel::Query(const char* sql, const std::string& key) const {
    std::vector<ObjectRef> objects;
    try {
        Statement query(db_, sql);
        query.Bind(key);
        while (query.Step()) objects.push_back(RefAt(query));
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
    return objects;
}

std::optional<ObjectRef> ObjectModel::Object(const std::string& id) const {
    auto found = Query("SELECT Id, Type, Name FROM ZvtObjects WHERE Id = ?1", id);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// NOCASE ignores case for ASCII letters only. Should several rows match, those equal to `name`
// under the column's own collation come first, then the one with the lowest rowid, so the answer
// does not vary between calls.
std::optional<ObjectRef> ObjectModel::FindObject(const std::string& type, const std::string& name) const {
    return FirstObject(db_,
                       "SELECT Id, Type, Name FROM ZvtObjects WHERE Type = ?1 AND Name = ?2 COLLATE NOCASE "
                       "ORDER BY Name = ?2 DESC, rowid LIMIT 1",
                       type, name);
}

std::optional<ObjectRef> ObjectModel::FindByAttribute(const std::string& name, const std::string& value) const {
    return FirstObject(db_,
                       "SELECT o.Id, o.Type, o.Name FROM ZvtAttributes a JOIN ZvtObjects o ON o.Id = a.ObjectId "
                       "WHERE a.Name = ?1 AND a.Value = ?2 ORDER BY o.rowid LIMIT 1",
                       name, value);
}

// Records the user as a source of the object. Invalidate deletes objects that have no row left in
// ZvtObjectSources, so this row is what keeps an object the user made or touched. It opens no
// transaction and lets DbError out: callers run it inside their own Transaction and translate the
// error.
void ObjectModel::HoldForUser(const std::string& id) {
    Statement hold(db_, "INSERT OR IGNORE INTO ZvtObjectSources(ObjectId, Source) VALUES(?1, ?2)");
    hold.Bind(id).Bind(std::string(kUserOwner)).Run();
}

ObjectRef ObjectModel::NewObject(const std::string& type, const std::string& name) {
    if (!model_.Entity(type)) throw RepositoryError("the entity type " + type + " is not defined");
    if (name.empty()) throw RepositoryError("an object of type " + type + " needs a name");
    if (FindObject(type, name)) throw RepositoryError("an object " + type + " \"" + name + "\" exists already");
    try {
        Transaction transaction(*this);
        // The counter row is made with 1 and raised by one after that, so the first object of type
        // VAZ becomes VAZ#1 and the next VAZ#2. DeleteObjects leaves the counters alone, so the
        // number of a deleted object is not given out again.
        Statement next(db_,
                       "INSERT INTO ZvtTypeCounters(Type, Last) VALUES(?1, 1) "
                       "ON CONFLICT(Type) DO UPDATE SET Last = Last + 1 RETURNING Last");
        next.Bind(type);
        next.Step();
        const long long number = next.Number(0);
        // A RETURNING statement stays active until it is stepped to its end or reset, and SQLite
        // refuses COMMIT while a writing statement is active.
        next.Reset();
        const ObjectRef object{type + "#" + std::to_string(number), type, name};
        Statement insert(db_, "INSERT INTO ZvtObjects(Id, Type, Number, Name) VALUES(?1, ?2, ?3, ?4)");
        insert.Bind(object.id).Bind(type).Bind(number).Bind(name).Run();
        HoldForUser(object.id);
        transaction.Add({RepositoryEventKind::Added, object.id, {}, {}});
        transaction.Commit();
        return object;
    } catch (const DbError& e) {
        throw RepositoryError("the object " + type + " \"" + name + "\" was not made: " + e.what());
    }
}

std::vector<ObjectRef> ObjectModel::ObjectsOfType(const std::string& type, const std::string& folderId) const {
    if (folderId.empty()) return Query("SELECT Id, Type, Name FROM ZvtObjects WHERE Type = ?1 ORDER BY rowid", type);
    // With a folder the result follows the members' Position in that folder; without one it
    // follows rowid.
    std::vector<ObjectRef> members = ContainedObjects(folderId);
    std::erase_if(members, [&](const ObjectRef& o) { return o.type != type; });
    return members;
}

int ObjectModel::CountObjects(const std::string& type) const {
    return int(ObjectsOfType(type).size());
}

std::optional<std::string> ObjectModel::Attribute(const std::string& id, const std::string& name) const {
    // The name is a column of ZvtObjects, not a row of ZvtAttributes, so it is answered from the
    // object itself. Post makes the same distinction when it stores.
    if (name == "Name") {
        auto object = Object(id);
        return object ? std::optional(object->name) : std::nullopt;
    }
    try {
        // One attribute may have a row per source. The comparison with the user's key sorts the
        // user's row first, and among the others the newest rowid wins: with "A" from a verify and
        // "B" from the user the answer is "B". A stored empty text is returned as a value, unlike
        // a missing row, which gives nullopt.
        Statement read(db_,
                       "SELECT Value FROM ZvtAttributes WHERE ObjectId = ?1 AND Name = ?2 "
                       "ORDER BY Source = ?3 DESC, rowid DESC LIMIT 1");
        read.Bind(id).Bind(name).Bind(std::string(kUserOwner));
        if (read.Step()) return read.Text(0);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
    return std::nullopt;
}

void ObjectModel::Post(const ObjectEdit& edit) {
    const auto object = Object(edit.Id());
    if (!object) throw RepositoryError("no object " + edit.Id());
    const ModelEntityType& type = *model_.Entity(object->type);
    // Definitions and forms are checked for the whole edit before the transaction opens, so a bad
    // value is refused without taking the write lock. The name is no defined attribute and has its
    // own checks below.
    for (const auto& [name, value] : edit.Values()) {
        if (name == "Name") continue;
        auto defined = type.attributes.find(name);
        if (defined == type.attributes.end())
            throw RepositoryError("the attribute " + name + " is not defined for " + object->type);
        if (value && !FitsType(*value, defined->second))
            throw RepositoryError("the value \"" + *value + "\" does not fit the attribute " + name + " of " +
                                  object->type);
    }
    try {
        Transaction transaction(*this);
        // On a conflict only Value changes; Type and Position keep what the first insert stored.
        Statement set(db_,
                      "INSERT INTO ZvtAttributes(ObjectId, Source, Name, Value, Type, Position) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(ObjectId, Source, Name) "
                      "DO UPDATE SET Value = excluded.Value");
        // Deletes the user's row only. If a verify stored a value for the same attribute,
        // Attribute returns that one again.
        Statement unset(db_, "DELETE FROM ZvtAttributes WHERE ObjectId = ?1 AND Source = ?2 AND Name = ?3");
        Statement rename(db_, "UPDATE ZvtObjects SET Name = ?2 WHERE Id = ?1");
        for (const auto& [name, value] : edit.Values()) {
            if (name == "Name") {
                // Thrown inside the transaction, so attributes already written by this loop are
                // rolled back with it. The edit is stored whole or not at all.
                if (!value || value->empty()) throw RepositoryError("an object needs a name");
                // The search ignores case and may find the object itself, which is allowed: that
                // is how "main" can become "MAIN". Only a different object with the name is a
                // clash.
                auto other = FindObject(object->type, *value);
                if (other && other->id != object->id)
                    throw RepositoryError("an object " + object->type + " \"" + *value + "\" exists already");
                rename.Bind(object->id).Bind(*value).Run();
            } else if (value) {
                // The position is the index in the type's attributeOrder. A name missing there
                // gets the list's length, for example 3 after three ordered names, and so sorts
                // behind them.
                const auto position = std::find(type.attributeOrder.begin(), type.attributeOrder.end(), name) -
                                      type.attributeOrder.begin();
                set.Bind(object->id).Bind(std::string(kUserOwner)).Bind(name).Bind(*value)
                    .Bind((long long)type.attributes.at(name)).Bind((long long)position).Run();
            } else {
                unset.Bind(object->id).Bind(std::string(kUserOwner)).Bind(name).Run();
            }
        }
        HoldForUser(object->id);
        transaction.Add({RepositoryEventKind::Modified, object->id, {}, {}});
        transaction.Commit();
    } catch (const DbError& e) {
        throw RepositoryError("the changes of " + object->id + " were not stored: " + e.what());
    }
}

// Goes through Post, so an empty name or one taken by another object of the type is refused there,
// and the listeners get a Modified event.
void ObjectModel::Rename(const std::string& id, const std::string& name) { Post(ObjectEdit(id).Set("Name", name)); }

// Picks the first relation, in the model's order, whose name or far end role matches and whose
// ends accept both types. Forward is tested before backward, so a relation between objects of one
// type, given by its own name, resolves to forward.
ObjectModel::LinkTarget ObjectModel::ResolveLink(const std::string& fromType, const std::string& name,
                                                 const std::string& toType) const {
    for (const auto& [relationName, r] : model_.Relations()) {
        const bool forward = r.from.Accepts(fromType) && r.to.Accepts(toType);
        const bool backward = r.to.Accepts(fromType) && r.from.Accepts(toType);
        LinkTarget target{relationName, false, relationName == kMembership};
        if ((name == relationName || name == r.to.role) && forward) return target;
        // Seen from the `to` end the far end is `from`, hence the other role. For a relation from
        // A to B, a caller standing on a B names the A role, and the ids are swapped later by
        // LinkEnds.
        if ((name == relationName || name == r.from.role) && backward) {
            target.reversed = true;
            return target;
        }
    }
    throw RepositoryError("no relation " + name + " between " + fromType + " and " + toType);
}

// The relation a link by relation or end name stands for, with its two ends
// in the relation's own direction.
ObjectModel::OrderedLink ObjectModel::LinkEnds(const std::string& fromId, const std::string& relationOrEnd,
                                               const std::string& toId) const {
    const auto from = Object(fromId), to = Object(toId);
    // When both objects are missing, the message names `fromId`.
    if (!from || !to) throw RepositoryError("no object " + (from ? toId : fromId));
    const LinkTarget target = ResolveLink(from->type, relationOrEnd, to->type);
    return target.reversed ? OrderedLink{target, toId, fromId} : OrderedLink{target, fromId, toId};
}

void ObjectModel::Link(const std::string& fromId, const std::string& relationOrEnd, const std::string& toId) {
    const auto [target, a, b] = LinkEnds(fromId, relationOrEnd, toId);
    try {
        Transaction transaction(*this);
        // A membership runs from the object to its folder, so `a` is the member and `b` the
        // folder. The aggregate yields a row even for an empty folder: its first member gets
        // position 1, and a folder whose highest position is 5 gives 6.
        if (target.membership) {
            Statement include(db_,
                              "INSERT OR IGNORE INTO ZvtFolderIncludes(FolderId, ObjectId, Position) "
                              "SELECT ?1, ?2, coalesce(max(Position), 0) + 1 FROM ZvtFolderIncludes WHERE FolderId = ?1");
            include.Bind(b).Bind(a).Run();
        } else {
            Statement link(db_, "INSERT OR IGNORE INTO ZvtRelations(Type, FromId, ToId, Source) VALUES(?1, ?2, ?3, ?4)");
            link.Bind(target.relation).Bind(a).Bind(b).Bind(std::string(kUserOwner)).Run();
        }
        // OR IGNORE turns a duplicate into zero changed rows, and this makes it an error. The
        // count belongs to the latest write on the connection, so it has to be read before
        // HoldForUser runs another insert.
        if (!sqlite3_changes(db_)) throw RepositoryError(fromId + " is already linked to " + toId + " by " + relationOrEnd);
        HoldForUser(fromId);
        HoldForUser(toId);
        transaction.Add({RepositoryEventKind::Linked, a, target.relation, b});
        transaction.Commit();
    } catch (const DbError& e) {
        throw RepositoryError("the link " + relationOrEnd + " was not made: " + e.what());
    }
}

void ObjectModel::Unlink(const std::string& fromId, const std::string& relationOrEnd, const std::string& toId) {
    const auto [target, a, b] = LinkEnds(fromId, relationOrEnd, toId);
    try {
        Transaction transaction(*this);
        if (target.membership) {
            Statement exclude(db_, "DELETE FROM ZvtFolderIncludes WHERE FolderId = ?1 AND ObjectId = ?2");
            exclude.Bind(b).Bind(a).Run();
        } else {
            // Source is not part of the condition, so the link goes whichever source recorded it.
            // The objects themselves keep their source rows and stay.
            Statement unlink(db_, "DELETE FROM ZvtRelations WHERE Type = ?1 AND FromId = ?2 AND ToId = ?3");
            unlink.Bind(target.relation).Bind(a).Bind(b).Run();
        }
        if (!sqlite3_changes(db_)) throw RepositoryError(fromId + " is not linked to " + toId + " by " + relationOrEnd);
        transaction.Add({RepositoryEventKind::Unlinked, a, target.relation, b});
        transaction.Commit();
    } catch (const DbError& e) {
        throw RepositoryError("the link " + relationOrEnd + " was not removed: " + e.what());
    }
}

// DISTINCT folds relation rows that differ only in their Source into one object. A relation name
// that has no rows gives an empty result, not an error.
std::vector<ObjectRef> ObjectModel::RelatedBy(const std::string& id, const std::string& relation, bool forward) const {
    static const char* const kTowards =
        "SELECT DISTINCT o.Id, o.Type, o.Name, o.rowid FROM ZvtRelations r JOIN ZvtObjects o ON o.Id = r.ToId "
        "WHERE r.Type = ?1 AND r.FromId = ?2 ORDER BY o.rowid";
    static const char* const kBack =
        "SELECT DISTINCT o.Id, o.Type, o.Name, o.rowid FROM ZvtRelations r JOIN ZvtObjects o ON o.Id = r.FromId "
        "WHERE r.Type = ?1 AND r.ToId = ?2 ORDER BY o.rowid";
    // The condition ?1 = ?1 holds for any bound name and filters nothing; it lets the same two
    // binds serve all four statements. Forward from a member leads to its folders, and backward
    // from a folder to its members.
    static const char* const kFolders =
        "SELECT o.Id, o.Type, o.Name, o.rowid FROM ZvtFolderIncludes f JOIN ZvtObjects o ON o.Id = f.FolderId "
        "WHERE ?1 = ?1 AND f.ObjectId = ?2 ORDER BY o.rowid";
    static const char* const kMembers =
        "SELECT o.Id, o.Type, o.Name, o.rowid FROM ZvtFolderIncludes f JOIN ZvtObjects o ON o.Id = f.ObjectId "
        "WHERE ?1 = ?1 AND f.FolderId = ?2 ORDER BY o.rowid";
    const bool membership = relation == kMembership;
    const char* sql = membership ? (forward ? kFolders : kMembers) : (forward ? kTowards : kBack);
    std::vector<ObjectRef> found;
    try {
        Statement query(db_, sql);
        query.Bind(relation).Bind(id);
        while (query.Step()) found.push_back(RefAt(query));
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
    return found;
}

// Gathers from every relation that matches, where ResolveLink stops at the first, because several
// relations may share an end name. The type is read from the id's text without a lookup. An object
// reached through two relations appears twice here; Related removes the repeat.
std::vector<ObjectRef> ObjectModel::RelatedStep(const std::string& id, const std::string& name) const {
    const std::string type = TypeOfId(id);
    std::vector<ObjectRef> found;
    auto collect = [&](const std::string& relation, bool forward) {
        std::vector<ObjectRef> step = RelatedBy(id, relation, forward);
        found.insert(found.end(), std::make_move_iterator(step.begin()), std::make_move_iterator(step.end()));
    };
    for (const auto& [relationName, r] : model_.Relations()) {
        if ((name == relationName || name == r.to.role) && r.from.Accepts(type))
            collect(relationName, true);
        else if ((name == relationName || name == r.from.role) && r.to.Accepts(type))
            collect(relationName, false);
    }
    return found;
}

// Each step starts from all objects the previous one reached. For the path "A/B" the first slash
// is at 1, so the step is "A" and `start` becomes 2; then no slash is found, the step is "B", and
// `start` becomes 4, past the length 3, which ends the loop. Objects are kept once per step, but a
// later step may lead back to an earlier object, even to `id`.
std::vector<ObjectRef> ObjectModel::Related(const std::string& id, const std::string& path) const {
    std::vector<std::string> frontier{id};
    std::vector<ObjectRef> reached;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string step = path.substr(start, slash - start);
        // Moving past the slash also ends the loop after the last name, since `slash` is then the
        // path's length.
        start = slash + 1;
        reached.clear();
        for (const std::string& from : frontier)
            for (ObjectRef& to : RelatedStep(from, step))
                if (std::find(reached.begin(), reached.end(), to) == reached.end()) reached.push_back(std::move(to));
        frontier.clear();
        for (const ObjectRef& o : reached) frontier.push_back(o.id);
    }
    return reached;
}

// Looks only at ZvtRelations, so folder memberships do not count as references here or in
// Referring.
std::vector<ObjectRef> ObjectModel::Referenced(const std::string& id) const {
    return Query("SELECT DISTINCT o.Id, o.Type, o.Name, o.rowid FROM ZvtRelations r JOIN ZvtObjects o ON o.Id = r.ToId "
                 "WHERE r.FromId = ?1 ORDER BY o.rowid",
                 id);
}

std::vector<ObjectRef> ObjectModel::Referring(const std::string& id) const {
    return Query("SELECT DISTINCT o.Id, o.Type, o.Name, o.rowid FROM ZvtRelations r JOIN ZvtObjects o ON o.Id = r.FromId "
                 "WHERE r.ToId = ?1 ORDER BY o.rowid",
                 id);
}

std::vector<ObjectRef> ObjectModel::ContainedObjects(const std::string& folderId) const {
    return Query("SELECT o.Id, o.Type, o.Name FROM ZvtFolderIncludes f JOIN ZvtObjects o ON o.Id = f.ObjectId "
                 "WHERE f.FolderId = ?1 ORDER BY f.Position",
                 folderId);
}

int ObjectModel::IncludeInFolder(const std::string& folderId, const std::vector<std::string>& objectIds,
                                 const std::string& moveFrom) {
    // With kEveryFolder the target folder is left as well, so a member of it is put back at the
    // end and counted. An object in P#1 and P#2 moved to P#2 this way gives two Unlinked events,
    // one Linked event and a count of 1.
    const bool fromEvery = moveFrom == kEveryFolder;
    try {
        Transaction transaction(*this);
        Statement exists(db_, "SELECT 1 FROM ZvtObjects WHERE Id = ?1");
        Statement leaveOne(db_, "DELETE FROM ZvtFolderIncludes WHERE FolderId = ?1 AND ObjectId = ?2");
        Statement leaveEvery(db_, "DELETE FROM ZvtFolderIncludes WHERE ObjectId = ?1 RETURNING FolderId");
        Statement include(db_,
                          "INSERT OR IGNORE INTO ZvtFolderIncludes(FolderId, ObjectId, Position) "
                          "SELECT ?1, ?2, coalesce(max(Position), 0) + 1 FROM ZvtFolderIncludes WHERE FolderId = ?1");
        int added = 0;
        for (const std::string& id : objectIds) {
            exists.Bind(id);
            const bool found = exists.Step();
            // Reset before the next turn binds again: SQLite does not accept a bind on a statement
            // that is still in the middle of its rows.
            exists.Reset();
            if (!found) continue;
            if (fromEvery) {
                leaveEvery.Bind(id);
                while (leaveEvery.Step()) transaction.Add({RepositoryEventKind::Unlinked, id, kMembership, leaveEvery.Text(0)});
                leaveEvery.Reset();
            } else if (!moveFrom.empty() && moveFrom != folderId) {
                // Skipped when the source is the target itself, so a member keeps its position and
                // is not counted as new.
                leaveOne.Bind(moveFrom).Bind(id).Run();
                if (sqlite3_changes(db_)) transaction.Add({RepositoryEventKind::Unlinked, id, kMembership, moveFrom});
            }
            include.Bind(folderId).Bind(id).Run();
            // Zero changes mean the object already was a member. It is not counted and gets no
            // Linked event, though an Unlinked event from the folder it just left stays queued.
            if (!sqlite3_changes(db_)) continue;
            ++added;
            HoldForUser(id);
            transaction.Add({RepositoryEventKind::Linked, id, kMembership, folderId});
        }
        transaction.Commit();
        return added;
    } catch (const DbError& e) {
        throw RepositoryError("the objects were not included into " + folderId + ": " + e.what());
    }
}

int ObjectModel::ExcludeFromFolder(const std::string& folderId, const std::vector<std::string>& objectIds) {
    try {
        Transaction transaction(*this);
        Statement exclude(db_, "DELETE FROM ZvtFolderIncludes WHERE FolderId = ?1 AND ObjectId = ?2");
        int removed = 0;
        for (const std::string& id : objectIds) {
            exclude.Bind(folderId).Bind(id).Run();
            // An id that is no member is passed over, unlike in Unlink, where it is an error.
            if (!sqlite3_changes(db_)) continue;
            ++removed;
            transaction.Add({RepositoryEventKind::Unlinked, id, kMembership, folderId});
        }
        transaction.Commit();
        return removed;
    } catch (const DbError& e) {
        throw RepositoryError("the objects were not excluded from " + folderId + ": " + e.what());
    }
}

int ObjectModel::RemoveFolderMembersOfTypes(const std::string& folderId, const std::vector<std::string>& types,
                                            const std::vector<std::string>& keep) {
    const std::set<std::string> kept(keep.begin(), keep.end());
    try {
        Transaction transaction(*this);
        Statement members(db_,
                          "SELECT o.Id FROM ZvtFolderIncludes f JOIN ZvtObjects o ON o.Id = f.ObjectId "
                          "WHERE f.FolderId = ?1 AND o.Type = ?2");
        Statement exclude(db_, "DELETE FROM ZvtFolderIncludes WHERE FolderId = ?1 AND ObjectId = ?2");
        // The ids are gathered first and deleted afterwards, so no row is removed from
        // ZvtFolderIncludes while a select over that table is still being stepped.
        std::vector<std::string> going;
        // The set drops repeated types; otherwise a member would be collected twice, and the count
        // and the events would be wrong.
        for (const std::string& type : std::set<std::string>(types.begin(), types.end())) {
            members.Bind(folderId).Bind(type);
            while (members.Step())
                if (std::string id = members.Text(0); !kept.contains(id)) going.push_back(std::move(id));
            members.Reset();
        }
        for (const std::string& id : going) {
            exclude.Bind(folderId).Bind(id).Run();
            transaction.Add({RepositoryEventKind::Unlinked, id, kMembership, folderId});
        }
        transaction.Commit();
        return int(going.size());
    } catch (const DbError& e) {
        throw RepositoryError("the project " + folderId + " was not compacted: " + e.what());
    }
}

// Object and path together identify a record, so adding the same path again changes only its kind.
// A single statement commits by itself here, without a Transaction and therefore without an event.
void ObjectModel::AddDerivedFile(const std::string& id, const DerivedFile& file) {
    try {
        Statement add(db_,
                      "INSERT INTO ZvtDerivedFiles(ObjectId, Kind, Path) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(ObjectId, Path) DO UPDATE SET Kind = excluded.Kind");
        add.Bind(id).Bind(std::string(1, file.kind)).Bind(file.path).Run();
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

// Removes the record and leaves the file on disk alone. A path that is not recorded changes
// nothing and raises no error.
void ObjectModel::RemoveDerivedFile(const std::string& id, const std::string& path) {
    try {
        Statement remove(db_, "DELETE FROM ZvtDerivedFiles WHERE ObjectId = ?1 AND Path = ?2");
        remove.Bind(id).Bind(path).Run();
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

std::vector<DerivedFile> ObjectModel::DerivedFiles(const std::string& id) const {
    std::vector<DerivedFile> files;
    try {
        // The kind is the first character of the stored text; an empty text is read as '*'.
        Statement list(db_, "SELECT Kind, Path FROM ZvtDerivedFiles WHERE ObjectId = ?1 ORDER BY rowid");
        list.Bind(id);
        while (list.Step()) files.push_back({list.Text(0).empty() ? '*' : list.Text(0)[0], list.Text(1)});
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
    return files;
}

std::vector<DerivedFile> ObjectModel::DeleteObjects(const std::vector<std::string>& ids) {
    std::vector<DerivedFile> files;
    try {
        Transaction transaction(*this);
        static const char* const kRemovals[] = {
            "DELETE FROM ZvtAttributes WHERE ObjectId = ?1",
            "DELETE FROM ZvtMetrics WHERE ObjectId = ?1",
            "DELETE FROM ZvtRelations WHERE FromId = ?1 OR ToId = ?1",
            "DELETE FROM ZvtFolderIncludes WHERE FolderId = ?1 OR ObjectId = ?1",
            "DELETE FROM ZvtObjectSources WHERE ObjectId = ?1",
            "DELETE FROM ZvtDerivedFiles WHERE ObjectId = ?1",
            "DELETE FROM ZvtObjects WHERE Id = ?1",
        };
        for (const std::string& id : ids) {
            // Collected before the removals below delete the very rows they come from. If anything
            // throws, the caller gets no list, and so no files to remove for objects that still
            // exist.
            for (DerivedFile& file : DerivedFiles(id)) files.push_back(std::move(file));
            for (const char* sql : kRemovals) {
                Statement remove(db_, sql);
                remove.Bind(id).Run();
            }
            transaction.Add({RepositoryEventKind::Deleted, id, {}, {}});
        }
        transaction.Commit();
    } catch (const DbError& e) {
        throw RepositoryError(std::string("the objects were not deleted: ") + e.what());
    }
    return files;
}

std::vector<DerivedFile> ObjectModel::Invalidate(const std::string& id) {
    if (!Object(id)) throw RepositoryError("no object " + id);
    // Read ahead of the transaction, because the last statement of kForget deletes these records.
    std::vector<DerivedFile> files = DerivedFiles(id);
    try {
        Transaction transaction(*this);
        // The owner keys of the object's verify and of its rules runs.
        static const char* const kForget[] = {
            "DELETE FROM ZvtAttributes WHERE Source = ?1 OR Source LIKE ?2 ESCAPE '\\'",
            "DELETE FROM ZvtMetrics WHERE Source = ?1 OR Source LIKE ?2 ESCAPE '\\'",
            "DELETE FROM ZvtRelations WHERE Source = ?1 OR Source LIKE ?2 ESCAPE '\\'",
            "DELETE FROM ZvtObjectSources WHERE Source = ?1 OR Source LIKE ?2 ESCAPE '\\'",
            "DELETE FROM ZvtXrefRecords WHERE Source = ?1 OR Source LIKE ?2 ESCAPE '\\'",
            "DELETE FROM ZvtDerivedFiles WHERE ObjectId = ?1 AND ?2 = ?2",
        };
        // Builds the LIKE pattern for sources of the form id, colon, anything. Wildcards in the id
        // are escaped: "MY_VAZ#3" becomes "MY\_VAZ#3:%", since a bare underscore would also match
        // "MYXVAZ#3:". The colon keeps "VAZ#3" from taking in the records of "VAZ#31".
        std::string rulesOwners;
        for (char c : id) {
            if (c == '%' || c == '_' || c == '\\') rulesOwners += '\\';
            rulesOwners += c;
        }
        rulesOwners += ":%";
        for (const char* sql : kForget) {
            Statement forget(db_, sql);
            // Both values are bound for each statement. The one on ZvtDerivedFiles goes by object
            // alone and carries ?2 = ?2 only so that the second parameter exists.
            forget.Bind(id).Bind(rulesOwners).Run();
        }
        // Must follow the deletes above, which take away the source rows. An object that only this
        // verify or its rules runs mentioned has none left and goes; one held by the user or
        // another source stays.
        Exec(db_, "DELETE FROM ZvtObjects WHERE Id NOT IN (SELECT ObjectId FROM ZvtObjectSources)");
        transaction.Add({RepositoryEventKind::Modified, id, {}, {}});
        transaction.Commit();
    } catch (const DbError& e) {
        throw RepositoryError("the object " + id + " was not invalidated: " + e.what());
    }
    return files;
}

int ObjectModel::Subscribe(Listener listener) {
    listeners_.emplace(nextListener_, std::move(listener));
    // Keys start at 1 and are not used again after Unsubscribe, so an old key cannot remove a
    // newer listener.
    return nextListener_++;
}

// An unknown key does nothing. Called from within a listener, it takes effect with the next Emit:
// the round in progress walks its copy, so the removed listener may still be called and what it
// captured must live that long.
void ObjectModel::Unsubscribe(int key) { listeners_.erase(key); }

void ObjectModel::Emit(const std::vector<RepositoryEvent>& events) {
    // A listener may unsubscribe while it is called: walk a copy.
    const auto listeners = listeners_;
    for (const RepositoryEvent& event : events)
        for (const auto& [key, listener] : listeners) listener(event);
}

// SQLite changes this number when another connection commits, not for commits of this one. Values
// can be compared only when they come from the same connection.
long long ObjectModel::DataVersion() const {
    Statement version(db_, "PRAGMA data_version");
    version.Step();
    return version.Number(0);
}

bool ObjectModel::PollExternalChanges() {
    long long version = 0;
    try {
        version = DataVersion();
    } catch (const DbError&) {
        return false;  // busy: the next poll sees it
    }
    if (version == dataVersion_) return false;
    // Stored before Emit, so a listener that polls again does not report the same change a second
    // time. Several outside commits between two polls give a single event, which names no object.
    dataVersion_ = version;
    Emit({{RepositoryEventKind::ChangedElsewhere, {}, {}, {}}});
    return true;
}
