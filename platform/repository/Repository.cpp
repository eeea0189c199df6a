#include "repository/Repository.h"

#include "repository/Sqlite.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>

namespace {

using namespace repository_sql;

const char* TypeName(int type) {
    switch (type) {
    case 0: return "text";
    case 1: return "integer";
    case 3: return "boolean";
    default: return "unknown";
    }
}

}  // namespace

// The writes of one source inside one transaction.
class Repository::Writer {
public:
    Writer(Repository& repository, const std::string& source)
        : repo_(repository),
          source_(source),
          findObject_(repository.db_, "SELECT Id FROM ZvtObjects WHERE Type = ?1 AND Name = ?2"),
          nextNumber_(repository.db_,
                      "INSERT INTO ZvtTypeCounters(Type, Last) VALUES(?1, 1) "
                      "ON CONFLICT(Type) DO UPDATE SET Last = Last + 1 RETURNING Last"),
          insertObject_(repository.db_, "INSERT INTO ZvtObjects(Id, Type, Number, Name) VALUES(?1, ?2, ?3, ?4)"),
          mention_(repository.db_, "INSERT OR IGNORE INTO ZvtObjectSources(ObjectId, Source) VALUES(?1, ?2)"),
          attribute_(repository.db_,
                     "INSERT INTO ZvtAttributes(ObjectId, Source, Name, Value, Type, Position) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(ObjectId, Source, Name) "
                     "DO UPDATE SET Value = excluded.Value, Type = excluded.Type"),
          metric_(repository.db_,
                  "INSERT INTO ZvtMetrics(ObjectId, Source, Name, Value) VALUES(?1, ?2, ?3, ?4) "
                  "ON CONFLICT(ObjectId, Source, Name) DO UPDATE SET Value = excluded.Value"),
          relation_(repository.db_,
                    "INSERT OR IGNORE INTO ZvtRelations(Type, FromId, ToId, Source) VALUES(?1, ?2, ?3, ?4)") {}

    void Forget() {
        for (const char* sql : {"DELETE FROM ZvtAttributes WHERE Source = ?1", "DELETE FROM ZvtMetrics WHERE Source = ?1",
                                "DELETE FROM ZvtRelations WHERE Source = ?1",
                                "DELETE FROM ZvtObjectSources WHERE Source = ?1"}) {
            Statement forget(repo_.db_, sql);
            forget.Bind(source_).Run();
        }
    }

    void Entity(const RecordEntity& entity) {
        const ModelEntityType* type = EntityType(entity.kind);
        const std::string id = ObjectId(entity.kind, entity.name);
        long long position = 0;
        for (const RecordAttr& attr : entity.attrs) {
            auto defined = type->attributes.find(attr.name);
            if (defined == type->attributes.end())
                throw DbError("the attribute " + attr.name + " is not defined for " + entity.kind);
            if (defined->second != attr.type)
                throw DbError("the attribute " + attr.name + " of " + entity.kind + " is " + TypeName(defined->second) +
                              ", not " + TypeName(attr.type));
            attribute_.Bind(id).Bind(source_).Bind(attr.name).Bind(attr.value).Bind((long long)attr.type).Bind(position++);
            Row(attribute_);
        }
        for (const RecordMetric& metric : entity.metrics) {
            metric_.Bind(id).Bind(source_).Bind(metric.name).Bind(metric.value);
            Row(metric_);
        }
    }

    void Relation(const RecordRelation& r) {
        const ModelRelationType* type = repo_.model_.Relation(r.relation);
        if (!type) throw DbError("the relation " + r.relation + " is not defined");
        if (type->from.type != r.fromKind || type->to.type != r.toKind)
            throw DbError("the relation " + r.relation + " goes from " + type->from.type + " to " + type->to.type +
                          ", not from " + r.fromKind + " to " + r.toKind);
        EntityType(r.fromKind);
        EntityType(r.toKind);
        const std::string from = ObjectId(r.fromKind, r.fromName);
        const std::string to = ObjectId(r.toKind, r.toName);
        relation_.Bind(r.relation).Bind(from).Bind(to).Bind(source_);
        Row(relation_);
    }

    // Objects that neither a source nor the user holds any more. Whatever a
    // user made or touched carries the user's mention and stays.
    void DropUnmentioned() {
        Exec(repo_.db_, "DELETE FROM ZvtObjects WHERE Id NOT IN (SELECT ObjectId FROM ZvtObjectSources)");
    }

private:
    const ModelEntityType* EntityType(const std::string& kind) {
        const ModelEntityType* type = repo_.model_.Entity(kind);
        if (!type) throw DbError("the entity type " + kind + " is not defined");
        return type;
    }

    // The object's id, made when it is new; the source mentions it.
    std::string ObjectId(const std::string& kind, const std::string& name) {
        std::string id;
        findObject_.Bind(kind).Bind(name);
        if (findObject_.Step()) id = findObject_.Text(0);
        findObject_.Reset();
        if (id.empty()) {
            nextNumber_.Bind(kind);
            nextNumber_.Step();
            const long long number = nextNumber_.Number(0);
            nextNumber_.Step();  // RETURNING: finish the statement
            nextNumber_.Reset();
            id = kind + "#" + std::to_string(number);
            insertObject_.Bind(id).Bind(kind).Bind(number).Bind(name);
            Row(insertObject_);
        }
        mention_.Bind(id).Bind(source_);
        Row(mention_);
        return id;
    }

    void Row(Statement& statement) {
        if (repo_.failAfterRows_ >= 0 && rows_++ >= repo_.failAfterRows_) throw DbError("write failure (test)");
        statement.Run();
    }

    Repository& repo_;
    const std::string& source_;
    Statement findObject_, nextNumber_, insertObject_, mention_, attribute_, metric_, relation_;
    int rows_ = 0;
};

std::unique_ptr<Repository> Repository::Open(const std::string& path, const RepositoryModel& model, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot open the workspace " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<Repository> repository(new Repository(db, model));
    try {
        PrepareSchema(db);
    } catch (const DbError& e) {
        error = "the workspace " + path + " is not a repository: " + e.what();
        return nullptr;
    }
    return repository;
}

Repository::~Repository() { sqlite3_close(db_); }

bool Repository::WriteProgram(const ProgramRecords& records, std::string& error) {
    try {
        Exec(db_, "BEGIN IMMEDIATE");
    } catch (const DbError& e) {
        error = e.what();
        return false;
    }
    try {
        Writer writer(*this, records.source);
        writer.Forget();
        for (const RecordEntity& entity : records.entities) writer.Entity(entity);
        for (const RecordRelation& relation : records.relations) writer.Relation(relation);
        writer.DropUnmentioned();
        Exec(db_, "COMMIT");
        return true;
    } catch (const DbError& e) {
        error = "the records of " + records.source + " were not written: " + e.what();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
}

std::vector<RepositoryObject> Repository::Objects() const {
    std::vector<RepositoryObject> objects;
    std::map<std::string, std::size_t> byId;
    Statement list(db_, "SELECT Id, Type, Name FROM ZvtObjects ORDER BY Type, Number");
    while (list.Step()) {
        byId[list.Text(0)] = objects.size();
        objects.push_back({list.Text(0), list.Text(1), list.Text(2), {}, {}, {}});
    }
    Statement sources(db_, "SELECT ObjectId, Source FROM ZvtObjectSources ORDER BY Source");
    while (sources.Step()) objects[byId.at(sources.Text(0))].sources.push_back(sources.Text(1));
    Statement attributes(db_,
                         "SELECT ObjectId, Source, Name, Value, Type FROM ZvtAttributes ORDER BY Source, Position");
    while (attributes.Step())
        objects[byId.at(attributes.Text(0))].attributes.push_back(
            {attributes.Text(1), attributes.Text(2), attributes.Text(3), int(attributes.Number(4))});
    Statement metrics(db_, "SELECT ObjectId, Name, Value FROM ZvtMetrics ORDER BY Source, Name");
    while (metrics.Step()) objects[byId.at(metrics.Text(0))].metrics.emplace_back(metrics.Text(1), metrics.Real(2));
    return objects;
}

std::vector<RepositoryRelation> Repository::Relations() const {
    std::vector<RepositoryRelation> relations;
    Statement list(db_, "SELECT Type, FromId, ToId, Source FROM ZvtRelations ORDER BY Type, FromId, ToId, Source");
    while (list.Step()) relations.push_back({list.Text(0), list.Text(1), list.Text(2), list.Text(3)});
    return relations;
}

std::string Repository::Describe() const {
    std::string out;
    std::map<std::string, std::string> names;
    for (const RepositoryObject& object : Objects()) {
        names[object.id] = object.name;
        out += "object " + object.id + " \"" + object.name + "\"";
        for (const std::string& source : object.sources) out += " [" + source + "]";
        out += '\n';
        for (const RepositoryAttribute& a : object.attributes)
            out += "  " + a.name + " = \"" + a.value + "\" (" + TypeName(a.type) + ")\n";
        for (const auto& [name, value] : object.metrics) {
            char number[32];
            auto result = std::to_chars(number, number + sizeof number, value);
            out += "  metric " + name + " = " + std::string(number, result.ptr) + "\n";
        }
    }
    for (const RepositoryRelation& r : Relations())
        out += "relation " + r.type + " " + r.fromId + " \"" + names[r.fromId] + "\" -> " + r.toId + " \"" +
               names[r.toId] + "\" [" + r.source + "]\n";
    return out;
}
