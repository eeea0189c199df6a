#pragma once
// The repository object model: what the workbench and its services read and
// change in a workspace repository. Objects by id ("TYPE#n"), found by type
// and name (case ignored), attributes typed by the model, relations by name
// or by end name, project membership (the relation "BelongsTo", kept in
// ZvtFolderIncludes), derived files. Everything written here belongs to the
// user: a verify replaces only its own records and never touches it, and a
// user's value of an attribute wins over a verify's.
//
// Events are delivered after the commit that made them. Changes another
// process commits are noticed by PollExternalChanges (the database's data
// version), which a window calls from a timer.
#include "repository/Export.h"
#include "repository/Model.h"
#include "repository/Query.h"
#include "repository/RepositoryError.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// An object a verify met a reference to but found no file for is named
// "NAME (not found)"; what was looked for, and so what a refresh searches
// and what a registered NAME.ext takes over, is NAME.
inline constexpr std::string_view kNotFoundSuffix = " (not found)";
inline std::string NotFoundName(const std::string& name) { return name + std::string(kNotFoundSuffix); }
inline std::string SearchedName(const std::string& objectName) {
    const std::string_view name(objectName);
    return name.size() > kNotFoundSuffix.size() && name.ends_with(kNotFoundSuffix)
               ? objectName.substr(0, name.size() - kNotFoundSuffix.size())
               : objectName;
}

struct ObjectRef {
    std::string id, type, name;
    bool operator==(const ObjectRef&) const = default;
};

// A derived file of an object: kind '.' file, '/' folder, ':' list file,
// '*' other; the path relative to the workspace folder.
struct DerivedFile {
    char kind = '.';
    std::string path;
    bool operator==(const DerivedFile&) const = default;
};

enum class RepositoryEventKind { Added, Deleted, Modified, Linked, Unlinked, ChangedElsewhere };

struct RepositoryEvent {
    RepositoryEventKind kind;
    std::string objectId;   // empty for ChangedElsewhere
    std::string relation;   // Linked, Unlinked
    std::string otherId;    // the other end of a link
};

// Attribute changes of one object, stored together by Post.
class ObjectEdit {
public:
    explicit ObjectEdit(std::string id) : id_(std::move(id)) {}
    ObjectEdit& Set(const std::string& name, const std::string& value) {
        values_[name] = value;
        return *this;
    }
    ObjectEdit& Unset(const std::string& name) {
        values_[name] = std::nullopt;
        return *this;
    }
    const std::string& Id() const { return id_; }
    const std::map<std::string, std::optional<std::string>>& Values() const { return values_; }

private:
    std::string id_;
    std::map<std::string, std::optional<std::string>> values_;
};

class REPOSITORY_API ObjectModel {
public:
    enum class OpenFor { Writing, Reading };
    // Opens (for writing: creating when missing) the workspace repository;
    // null with `error` set when it cannot be opened, is not a repository or
    // was made by a newer version. Opened for reading, it is never written
    // (a folder the user may not write is fine) and writes fail. `project`:
    // the project folder the command names (Repository::Open).
    static std::unique_ptr<ObjectModel> Open(const std::string& path, const RepositoryModel& model, std::string& error,
                                             OpenFor purpose = OpenFor::Writing, const std::string& project = {});
    // Whether this user may write the repository at `path` and its folder.
    static bool MayWrite(const std::string& path);
    bool ReadOnly() const { return readOnly_; }
    ~ObjectModel();
    ObjectModel(const ObjectModel&) = delete;
    ObjectModel& operator=(const ObjectModel&) = delete;

    const RepositoryModel& Model() const { return model_; }
    // The entity type of an id ("VAZ#3" -> "VAZ"); empty when it is no id.
    static std::string TypeOfId(const std::string& id);

    std::optional<ObjectRef> Object(const std::string& id) const;
    std::optional<ObjectRef> FindObject(const std::string& type, const std::string& name) const;
    // The first object (in creation order) whose attribute `name` holds `value`.
    std::optional<ObjectRef> FindByAttribute(const std::string& name, const std::string& value) const;
    bool ObjectExists(const std::string& type, const std::string& name) const { return FindObject(type, name).has_value(); }
    // A new object of a model type; throws when the type is unknown or an
    // object of that type and name (case ignored) exists.
    ObjectRef NewObject(const std::string& type, const std::string& name);
    // Objects of a type in creation order; within a project when `folderId`
    // is given.
    std::vector<ObjectRef> ObjectsOfType(const std::string& type, const std::string& folderId = {}) const;
    int CountObjects(const std::string& type) const;

    // An attribute's value: the user's when set, else the last verify's;
    // nullopt when unset (apart from the empty text and zero).
    std::optional<std::string> Attribute(const std::string& id, const std::string& name) const;
    // Stores an edit in one transaction: values checked against the type's
    // attribute definitions (integers and booleans by their form).
    void Post(const ObjectEdit& edit);
    // Renames an object (its type and the case-blind uniqueness kept).
    void Rename(const std::string& id, const std::string& name);

    // Links and unlinks by relation name, or by the name of the far end
    // ("Included", "Project"); "BelongsTo"/"Project" is the membership.
    void Link(const std::string& fromId, const std::string& relationOrEnd, const std::string& toId);
    void Unlink(const std::string& fromId, const std::string& relationOrEnd, const std::string& toId);
    // The objects at the far end, in creation order; `path` is one name or
    // several separated by '/', followed step by step.
    std::vector<ObjectRef> Related(const std::string& id, const std::string& path) const;
    // The objects one relation reaches from `id`, in the relation's own
    // direction (`forward`) or against it, in creation order. Exact where an
    // end name is not: two relations may share an end name, and a relation
    // between objects of one type is walked both ways by its name.
    std::vector<ObjectRef> RelatedBy(const std::string& id, const std::string& relation, bool forward) const;
    // Every object this one refers to / that refers to it, in creation order.
    std::vector<ObjectRef> Referenced(const std::string& id) const;
    std::vector<ObjectRef> Referring(const std::string& id) const;
    // The members of a project folder in the order they were included.
    std::vector<ObjectRef> ContainedObjects(const std::string& folderId) const;

    // Project membership in bulk: each call is one transaction, so a
    // failure leaves the membership as it was. Ids of objects that do not
    // exist are passed over.
    static constexpr const char* kEveryFolder = "All";
    // Makes the objects members of `folderId`, each once, after taking them
    // out of `moveFrom` (a folder id, kEveryFolder for every folder the
    // target included, empty for none). Returns how many became members
    // (an object that already was one and stayed is not counted).
    int IncludeInFolder(const std::string& folderId, const std::vector<std::string>& objectIds,
                        const std::string& moveFrom = {});
    // Takes the objects out of `folderId`; returns how many were members.
    int ExcludeFromFolder(const std::string& folderId, const std::vector<std::string>& objectIds);
    // Takes the members of the entity types `types` out of `folderId`, but
    // for the ids in `keep`; returns how many went.
    int RemoveFolderMembersOfTypes(const std::string& folderId, const std::vector<std::string>& types,
                                   const std::vector<std::string>& keep);

    void AddDerivedFile(const std::string& id, const DerivedFile& file);
    void RemoveDerivedFile(const std::string& id, const std::string& path);
    std::vector<DerivedFile> DerivedFiles(const std::string& id) const;

    // Makes an object unverified: whatever its last verify and rules runs
    // wrote (records kept under the object as their source, its status
    // among them) goes, with the objects only they mentioned; what the user
    // made stays. Returns the object's derived files, no longer recorded,
    // for the caller to remove.
    std::vector<DerivedFile> Invalidate(const std::string& id);

    // Deletes the objects with everything they hold (attributes, relations,
    // membership); returns their derived files, for the caller to remove.
    std::vector<DerivedFile> DeleteObjects(const std::vector<std::string>& ids);

    // Runs a query of the repository query language over the workspace; its
    // objects marked global='false' take only members of the project `scope`
    // (a folder id; the whole workspace when empty). No object is entered
    // twice along one path of related objects; rows past `maxRows` are left
    // out (RecordSet::Truncated), and the walk stops once it has visited
    // `maxSteps` objects (RecordSet::WalkStopped). RepositoryError when the
    // database cannot be read.
    repository_query::RecordSet RunQuery(const repository_query::Query& query, const std::string& scope = {},
                                         std::size_t maxRows = repository_query::kNoRowLimit,
                                         std::size_t maxSteps = repository_query::kNoStepLimit) const;

    using Listener = std::function<void(const RepositoryEvent&)>;
    // Returns a key for Unsubscribe.
    int Subscribe(Listener listener);
    void Unsubscribe(int key);
    // True (and a ChangedElsewhere event) when another connection committed
    // since the last call.
    bool PollExternalChanges();

private:
    ObjectModel(sqlite3* db, const RepositoryModel& model);
    class Transaction;
    class QueryRun;
    struct LinkTarget;
    LinkTarget ResolveLink(const std::string& fromType, const std::string& relationOrEnd, const std::string& toType) const;
    struct OrderedLink;
    OrderedLink LinkEnds(const std::string& fromId, const std::string& relationOrEnd, const std::string& toId) const;
    std::vector<ObjectRef> RelatedStep(const std::string& id, const std::string& name) const;
    std::vector<ObjectRef> Query(const char* sql, const std::string& key) const;
    void HoldForUser(const std::string& id);
    void Emit(const std::vector<RepositoryEvent>& events);
    long long DataVersion() const;

    sqlite3* db_;
    bool readOnly_ = false;
    RepositoryModel model_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
    long long dataVersion_ = 0;
};
