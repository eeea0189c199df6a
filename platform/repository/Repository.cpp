#include "repository/Repository.h"

#include "repository/Checkpointer.h"
#include "repository/PendingModels.h"

#include "repository/Sqlite.h"
#include "repository/XrefStore.h"

#include <algorithm>
#include <cstring>
#include <charconv>
#include <map>
#include <memory>
#include <unordered_map>
#include <stdexcept>
#include <string_view>

namespace {

using namespace repository_sql;

// The tables and the columns this code reads and writes: a workspace whose
// tables lack any of them is not one of ours.
struct TableColumns {
    const char* table;
    const char* columns;
    // A table a reader may find missing: an older workspace has none.
    bool optional = false;
};
constexpr TableColumns kTables[] = {
    {"ZvtObjects", "Id, Type, Number, Name"},
    {"ZvtTypeCounters", "Type, Last"},
    {"ZvtObjectSources", "ObjectId, Source"},
    {"ZvtAttributes", "ObjectId, Source, Name, Value, Type, Position"},
    {"ZvtMetrics", "ObjectId, Source, Name, Value"},
    {"ZvtRelations", "Type, FromId, ToId, Source"},
    {"ZvtXrefRecords", "Source, Records", true},
    {"ZvtFlowNodes", "Source, Id, Kind, Text", true},
    {"ZvtFlowConstructs", "Source, Position, Node, Name, Location, Size, Parent, Number, Several", true},
    {"ZvtFlowRelations",
     "Source, Position, Kind, FromNode, ToNode, FromExpr, ToExpr, FromLocation, FromSize, ToLocation, ToSize", true},
    {"ZvtFlowExtRelations",
     "Source, Position, Port, Declaration, Data, Direction, Entity, PortKind, PortName, ArgPosition, Program, "
     "Dynamic, Location, Size",
     true},
    {"ZvtFlowControl", "Source, Position, Kind, FromNode, ToNode", true},
    {"ZvtFlowDependencies",
     "Source, Position, Type, LeftNode, RightNode, LeftDeclaration, RightDeclaration, LeftLocation, LeftSize, "
     "RightLocation, RightSize",
     true},
    {"ZvtFlowControlDeps", "Source, Position, Dependent, Branch, Condition", true},
    {"ZvtFlowPortValues",
     "Source, Position, CallNode, Value, ArgumentNode, Direction, ArgIndex, Kind, Third, Procedure", true},
    {"ZvtPendingModels", "Source, Model, Temporary", true},
};

constexpr const char* kDefinesProgram = "DefinesProgram";

}  // namespace

struct Repository::PreparedStatements {
    // Keyed by the statement's text, made by this file alone (the inserts of
    // many rows are built from its literals).
    std::unordered_map<std::string, std::unique_ptr<Statement>> byText;
    // The inserts of many rows, by table and rows.
    std::map<std::pair<const void*, std::size_t>, std::unique_ptr<Statement>> inserts;
};

// What the writers know beyond one source.
struct Repository::WriteCache {
    // The last number given to each type in the open transaction, in the
    // order the types were first used: written back before the commit (one
    // row a type, not an update an object).
    std::vector<std::pair<std::string, long long>> counters;
    // "KIND\0NAME": the id of an object known to be there, as of the last
    // commit or in the open transaction; a run names most shared objects
    // (called programs, files) in many sources.
    std::unordered_map<std::string, std::string> ids;
    // Past this many objects the known ones are forgotten and found again.
    static constexpr std::size_t kMaxIds = std::size_t(1) << 18;
    // PRAGMA data_version when this connection's last transaction began:
    // another connection's commit changes it.
    long long dataVersion = -1;
};

Repository::Repository(sqlite3* db, const std::string& path, const RepositoryModel& model)
    : db_(db), path_(path), model_(model), prepared_(std::make_unique<PreparedStatements>()),
      cache_(std::make_unique<WriteCache>()) {}

void Repository::Begin() {
    Exec(db_, "BEGIN IMMEDIATE");
    cache_->counters.clear();
    Statement version(db_, "PRAGMA data_version");
    const long long now = version.Step() ? version.Number(0) : -1;
    if (now != cache_->dataVersion || now < 0) cache_->ids.clear();
    cache_->dataVersion = now;
}

void Repository::Commit() {
    if (!cache_->counters.empty()) {
        Statement save(db_, "INSERT INTO ZvtTypeCounters(Type, Last) VALUES(?1, ?2) "
                            "ON CONFLICT(Type) DO UPDATE SET Last = excluded.Last");
        for (const auto& [type, last] : cache_->counters) {
            save.BindKept(type).Bind(last);
            save.Run();
        }
        cache_->counters.clear();
    }
    Exec(db_, "COMMIT");
}

void Repository::RollBack() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    cache_->ids.clear();  // some may have been made in the transaction
}

// The writes of one source inside one transaction.
class Repository::Writer {
public:
    Writer(Repository& repository, const std::string& source)
        : repo_(repository),
          source_(source),
          findObject_(Prepared("SELECT Id FROM ZvtObjects WHERE Type = ?1 AND Name = ?2")),
          lastNumber_(Prepared("SELECT Last FROM ZvtTypeCounters WHERE Type = ?1")) {}

    // Drops what the source wrote before, keeping the objects it mentioned:
    // those no source mentions after this write are removed at its end.
    void Forget() {
        Statement& mentioned = Prepared("SELECT ObjectId FROM ZvtObjectSources WHERE Source = ?1");
        mentioned.Bind(source_);
        while (mentioned.Step()) mentionedBefore_.push_back(mentioned.Text(0));
        mentioned.Reset();
        // A source's attributes and metrics are those of the objects it
        // mentions: found by their keys, without an index of the source (a
        // source that mentions none, as each of a new workspace, has none).
        if (!mentionedBefore_.empty())
            for (const char* sql : {"DELETE FROM ZvtAttributes WHERE Source = ?1 AND ObjectId IN "
                                    "(SELECT ObjectId FROM ZvtObjectSources WHERE Source = ?1)",
                                    "DELETE FROM ZvtMetrics WHERE Source = ?1 AND ObjectId IN "
                                    "(SELECT ObjectId FROM ZvtObjectSources WHERE Source = ?1)",
                                    "DELETE FROM ZvtObjectSources WHERE Source = ?1"})
                Prepared(sql).Bind(source_).Run();
        for (const char* sql : {"DELETE FROM ZvtRelations WHERE Source = ?1",
                                "DELETE FROM ZvtXrefRecords WHERE Source = ?1",
                                "DELETE FROM ZvtFlowNodes WHERE Source = ?1",
                                "DELETE FROM ZvtFlowConstructs WHERE Source = ?1",
                                "DELETE FROM ZvtFlowRelations WHERE Source = ?1",
                                "DELETE FROM ZvtFlowExtRelations WHERE Source = ?1",
                                "DELETE FROM ZvtFlowControl WHERE Source = ?1",
                                "DELETE FROM ZvtFlowDependencies WHERE Source = ?1",
                                "DELETE FROM ZvtFlowControlDeps WHERE Source = ?1",
                                "DELETE FROM ZvtFlowPortValues WHERE Source = ?1"})
            Prepared(sql).Bind(source_).Run();
    }

    // The source's entities, their metrics inserted together after them.
    void Entities(const std::vector<RecordEntity>& entities) {
        static constexpr InsertInto kMetrics{"ZvtMetrics", "Source, ObjectId, Name, Value", 4};
        for (const RecordEntity& entity : entities) Entity(entity);
        InsertAttributes(Attributes::New);
        Insert(kMetrics, metricRows_, [](Statement& row, const MetricRow& m, long long) {
            row.BindKept(*m.id).BindKept(m.metric->name).Bind(m.metric->value);
        });
    }

    // The source's relations, inserted together once their ends are known;
    // a relation named twice is one row.
    void Relations(const std::vector<RecordRelation>& relations) {
        static constexpr InsertInto kRelations{"ZvtRelations", "Source, Type, FromId, ToId", 4, "",
                                               "INSERT OR IGNORE INTO "};
        relationRows_.clear();
        for (const RecordRelation& relation : relations) Relation(relation);
        Insert(kRelations, relationRows_, [](Statement& row, const RelationRow& r, long long) {
            row.BindKept(r.relation->relation).BindKept(*r.from).BindKept(*r.to);
        });
    }

    // The objects the source made and the source's mentions of every object
    // it names, inserted together once the entities and relations named them
    // all (in the order they were first named, as one at a time would).
    // Nothing reads them before: an object made by this write is found
    // through the write's own ids.
    void Objects() {
        static constexpr InsertInto kObjects{"ZvtObjects", "Id, Type, Number, Name", 4, "", "INSERT OR FAIL INTO ",
                                             false};
        static constexpr InsertInto kMentions{"ZvtObjectSources", "Source, ObjectId", 2, "", "INSERT OR IGNORE INTO "};
        Insert(kObjects, objectRows_, [](Statement& row, const ObjectRow& o, long long) {
            row.BindKept(*o.id).BindKept(*o.kind).Bind(o.number).BindKept(*o.name);
        });
        Insert(kMentions, mentionRows_, [](Statement& row, const std::string* id, long long) { row.BindKept(*id); });
    }

    // The cross-reference records, all in one stored record. A stored form
    // handed over as the writer would make it is written as it is; one the
    // decode walked already is not walked again.
    void Xref(const ProgramRecords& records) {
        std::string encoded;
        std::string_view stored = records.storedXref;
        std::size_t rows = 0;
        if (!stored.empty()) {
            const std::optional<StoredXrefShape>& decoded = records.storedXrefShape;
            const XrefShape shape =
                decoded ? XrefShape{decoded->rows, decoded->canonical} : CheckXrefRecords(stored, source_, true);
            rows = shape.rows;
            if (!shape.canonical) stored = encoded = EncodeXrefRecords(DecodeXrefRecords(stored, source_, XrefOrigin::HandedOver));
        } else {
            rows = XrefRowCount(records.xref);
            if (rows > 0) stored = encoded = EncodeXrefRecords(records.xref);
        }
        if (rows == 0) return;
        CountRows(rows);
        Statement& insert = Prepared("INSERT INTO ZvtXrefRecords(Source, Records) VALUES(?1, ?2)");
        insert.BindKept(source_).BindBlob(stored);
        insert.Run();
    }

    void Flow(const FlowRecords& flow) {
        static constexpr InsertInto kNodes{"ZvtFlowNodes", "Source, Id, Kind, Text", 4};
        static constexpr InsertInto kConstructs{
            "ZvtFlowConstructs", "Source, Position, Node, Name, Location, Size, Parent, Number, Several", 9};
        static constexpr InsertInto kRelations{"ZvtFlowRelations",
                                               "Source, Position, Kind, FromNode, ToNode, FromExpr, ToExpr, "
                                               "FromLocation, FromSize, ToLocation, ToSize",
                                               11};
        static constexpr InsertInto kExternal{"ZvtFlowExtRelations",
                                              "Source, Position, Port, Declaration, Data, Direction, Entity, PortKind, "
                                              "PortName, ArgPosition, Program, Dynamic, Location, Size",
                                              14};
        Insert(kNodes, flow.nodes, [](Statement& row, const FlowNodeRecord& n, long long) {
            row.Bind((long long)n.id).BindKept(n.kind).BindKept(n.text);
        });
        Insert(kConstructs, flow.constructs, [](Statement& row, const FlowConstructRecord& c, long long position) {
            row.Bind(position).Bind((long long)c.node).BindKept(c.name).Bind(c.location).Bind(c.size)
                .Bind((long long)c.parent).Bind(c.number).Bind((long long)c.several);
        });
        Insert(kRelations, flow.relations, [](Statement& row, const FlowRelationRecord& r, long long position) {
            row.Bind(position).Bind((long long)r.kind).Bind((long long)r.from).Bind((long long)r.to)
                .Bind((long long)r.fromExpr).Bind((long long)r.toExpr).Bind(r.fromLocation).Bind(r.fromSize)
                .Bind(r.toLocation).Bind(r.toSize);
        });
        Insert(kExternal, flow.extRelations, [](Statement& row, const FlowExtRelationRecord& e, long long position) {
            row.Bind(position).Bind((long long)e.port).Bind((long long)e.declaration).Bind((long long)e.data)
                .BindKept(e.direction).BindKept(e.entity).BindKept(e.portKind).BindKept(e.portName).Bind(e.position)
                .BindKept(e.program).Bind((long long)e.dynamic).Bind(e.location).Bind(e.size);
        });
        ExecutionPaths(flow);
        PortValues(flow);
    }

    void PortValues(const FlowRecords& flow) {
        Statement& insert =
            Prepared("INSERT INTO ZvtFlowPortValues(Source, Position, CallNode, Value, ArgumentNode, Direction, "
                     "ArgIndex, Kind, Third, Procedure) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        long long position = 0;
        for (const FlowPortValueRecord& v : flow.portValues) {
            insert.Bind(source_).Bind(position++).Bind((long long)v.call).Bind(v.value).Bind((long long)v.argument)
                .Bind(v.direction).Bind(v.index).Bind(v.kind).Bind(v.third).Bind(v.procedure);
            Row(insert);
        }
    }

    void ExecutionPaths(const FlowRecords& flow) {
        static constexpr InsertInto kControl{"ZvtFlowControl", "Source, Position, Kind, FromNode, ToNode", 5};
        static constexpr InsertInto kDependencies{"ZvtFlowDependencies",
                                                  "Source, Position, Type, LeftNode, RightNode, LeftDeclaration, "
                                                  "RightDeclaration, LeftLocation, LeftSize, RightLocation, RightSize",
                                                  11};
        static constexpr InsertInto kControlDeps{"ZvtFlowControlDeps",
                                                 "Source, Position, Dependent, Branch, Condition", 5};
        Insert(kControl, flow.controlFlow, [](Statement& row, const FlowControlRecord& c, long long position) {
            row.Bind(position).Bind((long long)c.kind).Bind((long long)c.from).Bind((long long)c.to);
        });
        Insert(kDependencies, flow.dependencies, [](Statement& row, const FlowDependencyRecord& d, long long position) {
            row.Bind(position).Bind((long long)d.type).Bind((long long)d.left).Bind((long long)d.right)
                .Bind((long long)d.leftDeclaration).Bind((long long)d.rightDeclaration).Bind(d.leftLocation)
                .Bind(d.leftSize).Bind(d.rightLocation).Bind(d.rightSize);
        });
        Insert(kControlDeps, flow.controlDependences,
               [](Statement& row, const FlowControlDepRecord& c, long long position) {
                   row.Bind(position).Bind((long long)c.dependent).Bind((long long)c.branch)
                       .Bind((long long)c.condition);
               });
    }

    // The programs of this source that another source, the earliest still
    // written, defines as well.
    void Clashes(std::vector<ProgramClash>& clashes) {
        Statement& other = Prepared("SELECT Source FROM ZvtRelations WHERE Type = ?1 AND ToId = ?2 AND Source <> ?3 "
                                    "ORDER BY rowid LIMIT 1");
        for (const auto& [id, name] : programs_) {
            other.Bind(std::string(kDefinesProgram)).Bind(id).Bind(source_);
            if (other.Step()) clashes.push_back({name, other.Text(0)});
            other.Reset();
        }
    }

    // Objects that neither a source nor the user holds any more. Whatever a
    // user made or touched carries the user's mention and stays. Every other
    // write keeps each object mentioned, so only the objects this source
    // mentioned before can have lost their last mention.
    void DropUnmentioned() {
        Statement& drop = Prepared(
            "DELETE FROM ZvtObjects WHERE Id = ?1 AND NOT EXISTS (SELECT 1 FROM ZvtObjectSources WHERE ObjectId = ?1)");
        for (const std::string& id : mentionedBefore_) {
            drop.Bind(id).Run();
            if (sqlite3_changes(repo_.db_) > 0) repo_.cache_->ids.clear();
        }
    }

private:
    // The entity's attributes, checked against the model first, then
    // inserted together; one set twice keeps its first place and its last
    // value.
    void Entity(const RecordEntity& entity) {
        const ModelEntityType* type = EntityType(entity.kind);
        bool seenBefore = false;
        const std::string& id = ObjectId(entity.kind, entity.name, &seenBefore);
        for (const RecordAttr& attr : entity.attrs) {
            auto defined = type->attributes.find(attr.name);
            if (defined == type->attributes.end())
                throw DbError("the attribute " + attr.name + " is not defined for " + entity.kind);
            if (defined->second != attr.type)
                throw DbError("the attribute " + attr.name + " of " + entity.kind + " is " + AttributeTypeName(defined->second) +
                              ", not " + AttributeTypeName(attr.type));
        }
        // An attribute set twice keeps its first place and its last value.
        // Within the entity that is settled here, so its rows go in with a
        // plain insert; only an object a source names in two entities needs
        // the upsert (SQLite runs an upsert of many rows with a statement
        // journal: a copy of every page it changes). The plain rows of the
        // source's entities go in together, those gathered before an upsert
        // ahead of it, so the rows keep their order.
        if (seenBefore) InsertAttributes(Attributes::New);
        AddAttrRows(id, entity.attrs);
        if (seenBefore) InsertAttributes(Attributes::Again);
        // A metric set twice keeps its first place and its last value: a
        // row of this entity's, or (an object named again) of the source's.
        const std::size_t searchFrom = seenBefore ? 0 : metricRows_.size();
        for (const RecordMetric& metric : entity.metrics) {
            auto same = std::find_if(metricRows_.begin() + std::ptrdiff_t(searchFrom), metricRows_.end(),
                                     [&](const MetricRow& row) { return row.id == &id && row.metric->name == metric.name; });
            if (same == metricRows_.end()) metricRows_.push_back({&id, &metric});
            else same->metric = &metric;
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
        const std::string& from = ObjectId(r.fromKind, r.fromName);
        const std::string& to = ObjectId(r.toKind, r.toName);
        relationRows_.push_back({&r, &from, &to});
        if (r.relation == kDefinesProgram) programs_.emplace_back(to, r.toName);
    }

    // A table's insert of one source's rows: the columns (the source first
    // when `bySource`), their count and what follows the values.
    struct InsertInto {
        const char* table;
        const char* columns;
        int count;
        const char* tail = "";
        // OR FAIL: a row that breaks a constraint ends the statement without
        // undoing its earlier rows, so SQLite keeps no statement journal (a
        // copy of every page the statement changes); the failure rolls the
        // whole transaction back anyway. OR IGNORE keeps none either.
        const char* verb = "INSERT OR FAIL INTO ";
        bool bySource = true;
    };
    enum class Attributes { New, Again };
    // The attribute rows gathered so far, inserted (by a plain insert, or an
    // upsert for an object named `Again`), then forgotten.
    void InsertAttributes(Attributes rows) {
        static constexpr InsertInto kAttributes{"ZvtAttributes", "Source, ObjectId, Name, Value, Type, Position", 6};
        static constexpr InsertInto kAttributesAgain{
            "ZvtAttributes", "Source, ObjectId, Name, Value, Type, Position", 6,
            " ON CONFLICT(ObjectId, Source, Name) DO UPDATE SET Value = excluded.Value, Type = excluded.Type"};
        Insert(rows == Attributes::Again ? kAttributesAgain : kAttributes, attrRows_, [](Statement& row, const AttrRow& attr, long long) {
            row.BindKept(*attr.id).BindKept(attr.first->name).BindKept(attr.last->value)
                .Bind((long long)attr.last->type).Bind(attr.position);
        });
        attrRows_.clear();
    }

    // Rows per insert statement: each run of a statement (its cursors, its
    // end) is paid once per batch of rows, not per row.
    static constexpr std::size_t kRowsPerInsert = 64;

    // Inserts a row per record, `bind` binding its columns after the source
    // (bound once a statement), given the record's position among them; in
    // batches of up to
    // kRowsPerInsert rows a statement.
    template <class Record, class Bind>
    void Insert(const InsertInto& into, const std::vector<Record>& records, Bind bind) {
        long long position = 0;
        for (std::size_t at = 0; at < records.size();) {
            const std::size_t rows = std::min(kRowsPerInsert, records.size() - at);
            CountRows(rows);
            Statement& insert = PreparedInsert(into, rows);
            if (into.bySource) insert.BindKept(source_);  // ?1, every row's first column
            for (const std::size_t end = at + rows; at < end; ++at) bind(insert, records[at], position++);
            insert.RunRebound();
        }
    }

    // The insert of `rows` rows into a table, prepared once per connection.
    Statement& PreparedInsert(const InsertInto& into, std::size_t rows) {
        std::unique_ptr<Statement>& statement = repo_.prepared_->inserts[{&into, rows}];
        if (!statement) statement = std::make_unique<Statement>(repo_.db_, InsertText(into, rows).c_str());
        else statement->Rewind();  // every parameter is bound anew
        return *statement;
    }

    // Every row names the source as ?1, bound once a statement; a plain ?
    // numbers on from the largest number before it.
    static std::string InsertText(const InsertInto& into, std::size_t rows) {
        std::string row = into.bySource ? "(?1" : "(?";
        for (int column = 1; column < into.count; ++column) row += ", ?";
        row += ')';
        std::string sql = std::string(into.verb) + into.table + '(' + into.columns + ") VALUES" + row;
        for (std::size_t more = 1; more < rows; ++more) sql += ", " + row;
        sql += into.tail;
        return sql;
    }

    // The statement of `sql`, prepared once per connection, with nothing bound.
    Statement& Prepared(const std::string& sql) {
        std::unique_ptr<Statement>& statement = repo_.prepared_->byText[sql];
        if (!statement) statement = std::make_unique<Statement>(repo_.db_, sql.c_str());
        else statement->Reset();  // a write that failed may have left it half-run
        return *statement;
    }

    const ModelEntityType* EntityType(const std::string& kind) {
        const ModelEntityType* type = repo_.model_.Entity(kind);
        if (!type) throw DbError("the entity type " + kind + " is not defined");
        return type;
    }

    // A metric row: its object's id and the record that set it last.
    struct MetricRow {
        const std::string* id;
        const RecordMetric* metric;
    };
    // A relation row with its ends' ids.
    struct RelationRow {
        const RecordRelation* relation;
        const std::string* from;
        const std::string* to;
    };

    // An attribute row: its object's id, the record that set it first (its
    // name and place) and the one that set it last (its value).
    struct AttrRow {
        const std::string* id;
        const RecordAttr* first;
        const RecordAttr* last;
        long long position;
    };
    // An object this write makes.
    struct ObjectRow {
        const std::string* id;
        const std::string* kind;
        long long number;
        const std::string* name;
    };

    // Adds the entity's attribute rows, one a name. The names are the entity
    // type's, checked before: the search runs over a handful.
    void AddAttrRows(const std::string& id, const std::vector<RecordAttr>& attrs) {
        const std::size_t from = attrRows_.size();
        long long position = 0;
        for (const RecordAttr& attr : attrs) {
            auto same = std::find_if(attrRows_.begin() + std::ptrdiff_t(from), attrRows_.end(),
                                     [&attr](const AttrRow& row) { return row.first->name == attr.name; });
            if (same == attrRows_.end()) attrRows_.push_back({&id, &attr, &attr, position});
            else same->last = &attr;
            ++position;
        }
    }

    // The object's id, made when it is new; the source mentions it. A
    // source names most objects twice (an entity, then a relation's end):
    // each is looked up and mentioned once a write (`seenBefore`: whether
    // this write named it before).
    const std::string& ObjectId(const std::string& kind, const std::string& name, bool* seenBefore = nullptr) {
        std::string key;
        key.reserve(kind.size() + 1 + name.size());
        key.append(kind).append(1, '\0').append(name);
        auto [known, added] = ids_.try_emplace(std::move(key));
        if (seenBefore) *seenBefore = !added;
        if (added) {
            std::string& id = known->second;
            long long made = 0;
            id = KnownObject(known->first, kind, name, made);
            if (made > 0) objectRows_.push_back({&id, &kind, made, &name});
            mentionRows_.push_back(&id);
        }
        return known->second;
    }

    // The id of the object `key` names, known from an earlier source of the
    // run when it can be; `made` is its number when this write makes it.
    std::string KnownObject(const std::string& key, const std::string& kind, const std::string& name, long long& made) {
        WriteCache& cache = *repo_.cache_;
        if (auto known = cache.ids.find(key); known != cache.ids.end()) return known->second;
        std::string id = LookUpObject(kind, name, made);
        if (cache.ids.size() >= WriteCache::kMaxIds) cache.ids.clear();
        cache.ids.emplace(key, id);
        return id;
    }

    std::string LookUpObject(const std::string& kind, const std::string& name, long long& made) {
        std::string id;
        findObject_.BindKept(kind).BindKept(name);
        if (findObject_.Step()) id = findObject_.Text(0);
        findObject_.Reset();
        if (id.empty()) {
            made = NextNumber(kind);
            id = kind + "#" + std::to_string(made);
        }
        return id;
    }

    // The type's next object number, counted in the transaction (the
    // counters are written back before its commit).
    long long NextNumber(const std::string& kind) {
        auto& counters = repo_.cache_->counters;
        auto counter = std::find_if(counters.begin(), counters.end(),
                                    [&kind](const auto& c) { return c.first == kind; });
        if (counter == counters.end()) {
            lastNumber_.BindKept(kind);
            const long long last = lastNumber_.Step() ? lastNumber_.Number(0) : 0;
            lastNumber_.Reset();
            counter = counters.insert(counters.end(), {kind, last});
        }
        return ++counter->second;
    }

    void Row(Statement& statement) {
        CountRows(1);
        statement.Run();
    }

    // The test hook: the write fails once it would pass the given rows.
    void CountRows(std::size_t rows) {
        if (repo_.failAfterRows_ >= 0 && rows_ + int(rows) > repo_.failAfterRows_) throw DbError("write failure (test)");
        rows_ += int(rows);
    }

    Repository& repo_;
    const std::string& source_;
    Statement &findObject_, &lastNumber_;
    std::vector<std::pair<std::string, std::string>> programs_;  // id, name
    std::unordered_map<std::string, std::string> ids_;            // "KIND\0NAME": id
    std::vector<AttrRow> attrRows_;                               // the source's, not yet inserted
    std::vector<ObjectRow> objectRows_;                           // the objects the source makes
    std::vector<const std::string*> mentionRows_;                 // the objects the source names
    std::vector<MetricRow> metricRows_;                           // the source's
    std::vector<RelationRow> relationRows_;                       // the source's
    std::vector<std::string> mentionedBefore_;
    int rows_ = 0;
};

namespace {

bool InWalMode(sqlite3* db) {
    Statement mode(db, "PRAGMA journal_mode");
    return mode.Step() && mode.Text(0) == "wal";
}

bool HasAnyTable(sqlite3* db) {
    Statement any(db, "SELECT 1 FROM sqlite_master WHERE type = 'table'");
    return any.Step();
}

enum class TablesPresent { Some, All };

// Every table (or every table there is) with every column this code uses;
// DbError naming the first that is missing.
void CheckTables(sqlite3* db, TablesPresent present) {
    for (const TableColumns& t : kTables) {
        if (!HasTable(db, t.table)) {
            if (present == TablesPresent::Some || t.optional) continue;
            throw DbError(std::string("it has no table ") + t.table);
        }
        const std::string probe = std::string("SELECT ") + t.columns + " FROM " + t.table + " LIMIT 0";
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db, probe.c_str(), -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) throw DbError(std::string("its table ") + t.table + " is of another kind");
    }
}

}  // namespace

void Repository::SetUpProcess() { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }

namespace {

// Why a workspace could not be opened, as it was: the system's failure (a
// full disk, no descriptor left, an I/O error, a lock) named as such, and
// only what SQLite or the checks found in the file called no repository.
std::string OpenFailure(const std::string& path, const DbError& failure) {
    const std::string what = failure.what();
    switch (failure.code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM: {
        return "cannot open the workspace " + path + ": " + WithSystemReason(what, failure.system);
    }
    default:
        return "the workspace " + path + " is not a repository: " + what;
    }
}

}  // namespace

std::unique_ptr<Repository> Repository::Open(const std::string& path, const RepositoryModel& model, std::string& error,
                                             Access access, const std::string& project) {
    // A repository object, its connection and its statements are used by one
    // thread at a time: the connection needs no lock of its own.
    sqlite3* db = nullptr;
    if (access == Access::Read) {
        std::string reason;
        db = OpenForReading(path, reason);
        if (!db) {
            error = "cannot open the workspace " + path + ": " + reason;
            return nullptr;
        }
    } else if (const std::string fault = WorkspaceFileFault(path); !fault.empty()) {
        error = "cannot open the workspace " + path + ": " + fault;
        return nullptr;
    } else if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr) != SQLITE_OK) {
        error = "cannot open the workspace " + path + ": " +
                (db ? WithSystemReason(sqlite3_errmsg(db), sqlite3_system_errno(db)) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    SetBusyTimeout(db);
    std::unique_ptr<Repository> repository(new Repository(db, path, model));
    try {
        // Another program's database, or a workspace of another schema, is
        // refused before anything is written; an older one of ours is
        // upgraded (a newer one refused) by a writer, checked by a reader.
        const bool empty = !HasAnyTable(db);
        if (!empty && !HasTable(db, "ZvtObjects")) throw DbError("it holds tables of another kind");
        CheckTables(db, TablesPresent::Some);
        if (access == Access::Write) PrepareSchema(db);
        else CheckSchemaVersion(db);
        CheckTables(db, TablesPresent::All);
        if (access == Access::Write) {
            Exec(db, "PRAGMA foreign_keys = ON");
            // A verify writes many sources in one transaction: their pages
            // stay in the cache until the commit instead of being spilled
            // into the log, and written again, while the transaction runs.
            Exec(db, "PRAGMA cache_size = -16384");
            // Under WAL a commit is whole on disk once its log frames are
            // written: a killed process loses nothing it committed. The log is
            // synced at each checkpoint, not at each commit, so only a power
            // loss may drop the last commits, never leave a source half
            // written. A journal other than WAL keeps its full syncs.
            if (InWalMode(db)) Exec(db, "PRAGMA synchronous = NORMAL");
        }
    } catch (const DbError& e) {
        error = OpenFailure(path, e);
        return nullptr;
    }
    // Before anything reads a model: those an ended writer left are put in place.
    if (access == Access::Write) FinishPendingModels(db, path, project);
    else FinishPendingModelsIfAllowed(db, path, project);
    return repository;
}

Repository::~Repository() {
    prepared_.reset();  // finalized before the connection closes
    checkpointer_.reset();
    // The groups' log merged as far as no reader holds it back (closing the
    // last connection merges it whole).
    if (writingGroups_) sqlite3_exec(db_, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    ReleaseModelsLock(modelsLock_);
}

Statement& Repository::Prepared(const char* sql) {
    std::unique_ptr<Statement>& statement = prepared_->byText[sql];
    if (!statement) statement = std::make_unique<Statement>(db_, sql);
    else statement->Reset();  // a write that failed may have left it half-run
    return *statement;
}

void Repository::RecordPendingModel(const std::string& source, const PendingModel& pending) {
    const auto run = [this](const char* sql, auto&& bind) {
        Statement& statement = Prepared(sql);
        bind(statement);
        statement.Run();
    };
    const auto hash = static_cast<long long>(pending.hash);
    if (pending.temporary.empty())
        run(kRecordModelRemoval, [&](Statement& s) { s.BindKept(source).BindKept(pending.model); });
    else
        run(kRecordPendingModel, [&](Statement& s) {
            s.BindKept(source).BindKept(pending.model).BindKept(pending.temporary).Bind(pending.size).Bind(hash);
        });
    run(kRecordModelIdentity,
        [&](Statement& s) { s.BindKept(source).BindKept(pending.model).Bind(pending.size).Bind(hash); });
}

std::string Repository::HoldModels(const std::string& projectFromWorkspace) {
    if (modelsLock_ < 0) modelsLock_ = HoldModelsLock(path_);
    try {
        return StartRun(db_, path_, projectFromWorkspace, runMark_);
    } catch (const DbError&) {
        // Unrecorded, the next open cannot finish this run's rows: their sources then need a verify.
        return {};
    }
}

void Repository::FinishModels() {
    try {
        FinishRun(db_, runMark_);
    } catch (const DbError&) {
    }
}

bool Repository::SettleModels(std::vector<ModelToSettle>& models, const std::string& projectRoot,
                              std::string& error) {
    try {
        repository_sql::SettleModels(db_, projectRoot, models, [this](const char* sql) -> Statement& { return Prepared(sql); });
        return true;
    } catch (const DbError& e) {
        error = e.what();
        return false;
    }
}

std::string Repository::SaveReadModel(const std::string& model, const repository_sql::ModelIdentity& read,
                                      const std::function<bool(repository_sql::ModelIdentity&)>& save) {
    try {
        return repository_sql::SaveReadModel(db_, path_, model, read, save);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

std::string Repository::ModelRefusal(const std::string& model, std::optional<std::string_view> bytes) const {
    try {
        return repository_sql::ModelRefusal(db_, path_, model, bytes);
    } catch (const DbError& e) {
        throw RepositoryError(e.what());
    }
}

void Repository::WriteRecords(const ProgramRecords& records, std::vector<ProgramClash>* clashes) {
    Writer writer(*this, records.source);
    writer.Forget();
    writer.Entities(records.entities);
    writer.Relations(records.relations);
    writer.Objects();
    writer.Xref(records);
    if (!records.flow.IsEmpty()) writer.Flow(records.flow);
    writer.DropUnmentioned();
    if (clashes) writer.Clashes(*clashes);
}

namespace {

std::string NotWritten(const ProgramRecords& records, const DbError& e) {
    return "the records of " + records.source + " were not written: " + e.what();
}

}  // namespace

bool Repository::WriteProgram(const ProgramRecords& records, std::string& error, std::vector<ProgramClash>* clashes,
                              const PendingModel* model) {
    try {
        Begin();
    } catch (const DbError& e) {
        error = e.what();
        RollBack();
        return false;
    }
    try {
        std::vector<ProgramClash> found;
        WriteRecords(records, clashes ? &found : nullptr);
        if (model) RecordPendingModel(records.source, *model);
        Commit();
        if (clashes) *clashes = std::move(found);
        return true;
    } catch (const DbError& e) {
        error = NotWritten(records, e);
        RollBack();
        return false;
    }
}

bool Repository::WriteGroup(std::vector<ProgramWrite>& writes) {
    try {
        Begin();
        for (std::size_t i = 0; i < writes.size(); ++i) {
            writes[i].clashes.clear();
            WriteRecords(*writes[i].records, &writes[i].clashes);
            if (writes[i].model) RecordPendingModel(writes[i].records->source, *writes[i].model);
            if (afterGroupSource_) afterGroupSource_(i);
        }
        if (failGroupCommit_) throw DbError("commit failure (test)");
        Commit();
    } catch (const DbError&) {
        RollBack();
        return false;
    }
    for (ProgramWrite& write : writes) write.written = true;
    return true;
}

void Repository::PrepareGroups() {
    if (!writingGroups_ && InWalMode(db_)) checkpointer_ = std::make_unique<Checkpointer>(db_);
    writingGroups_ = true;
}

void Repository::WritePrograms(std::vector<ProgramWrite>& writes) {
    // The log is checkpointed every thousand pages, beside this thread and
    // the workers: a larger log leaves its whole merge for after the last
    // source, on the run's wall.
    PrepareGroups();
    if (WriteGroup(writes)) return;
    // Nothing of the group stands: each source alone, so the one that failed
    // fails alone and the others are written.
    for (ProgramWrite& write : writes) {
        write.error.clear();
        write.clashes.clear();
        write.written = WriteProgram(*write.records, write.error, &write.clashes, write.model);
    }
}

// The text between quotes or brackets of the description: quotes,
// backslashes and control characters escaped.
std::string EscapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                static const char kHex[] = "0123456789abcdef";
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string QuotedText(std::string_view text) { return '"' + EscapedText(text) + '"'; }

const char* AttributeTypeName(int type) {
    switch (type) {
    case 0: return "text";
    case 1: return "integer";
    case 3: return "boolean";
    default: return "unknown";
    }
}

namespace {

// The object an attribute, metric or relation row names; DbError when it is
// not there.
RepositoryObject& Owner(std::vector<RepositoryObject>& objects, const std::map<std::string, std::size_t>& byId,
                        const std::string& id, const char* what) {
    auto found = byId.find(id);
    if (found == byId.end()) throw DbError(std::string(what) + " of the missing object " + id);
    return objects[found->second];
}

RepositoryContent ReadContent(sqlite3* db) {
    RepositoryContent content;
    std::vector<RepositoryObject>& objects = content.objects;
    std::map<std::string, std::size_t> byId;
    Statement list(db, "SELECT Id, Type, Name FROM ZvtObjects ORDER BY Type, Number");
    while (list.Step()) {
        byId[list.Text(0)] = objects.size();
        objects.push_back({list.Text(0), list.Text(1), list.Text(2), {}, {}, {}});
    }
    Statement sources(db, "SELECT ObjectId, Source FROM ZvtObjectSources ORDER BY Source");
    while (sources.Step()) Owner(objects, byId, sources.Text(0), "a source").sources.push_back(sources.Text(1));
    Statement attributes(db, "SELECT ObjectId, Source, Name, Value, Type FROM ZvtAttributes ORDER BY Source, Position");
    while (attributes.Step())
        Owner(objects, byId, attributes.Text(0), "an attribute")
            .attributes.push_back(
                {attributes.Text(1), attributes.Text(2), attributes.Text(3), int(attributes.Number(4))});
    Statement metrics(db, "SELECT ObjectId, Source, Name, Value FROM ZvtMetrics ORDER BY Source, Name");
    while (metrics.Step())
        Owner(objects, byId, metrics.Text(0), "a metric")
            .metrics.push_back({metrics.Text(1), metrics.Text(2), metrics.Real(3)});
    Statement relations(db, "SELECT Type, FromId, ToId, Source FROM ZvtRelations ORDER BY Type, FromId, ToId, Source");
    while (relations.Step()) {
        RepositoryRelation r{relations.Text(0), relations.Text(1), relations.Text(2), relations.Text(3)};
        Owner(objects, byId, r.fromId, "a relation");
        Owner(objects, byId, r.toId, "a relation");
        content.relations.push_back(std::move(r));
    }
    return content;
}


// An object's attributes and metrics, set by set under the source that wrote
// them; both lists come ordered by source.
void DescribeSets(const RepositoryObject& object, std::string& out) {
    const auto& attributes = object.attributes;
    const auto& metrics = object.metrics;
    std::size_t a = 0, m = 0;
    while (a < attributes.size() || m < metrics.size()) {
        const bool attributeFirst =
            a < attributes.size() && (m == metrics.size() || attributes[a].source <= metrics[m].source);
        const std::string& source = attributeFirst ? attributes[a].source : metrics[m].source;
        out += "  from [" + EscapedText(source) + "]\n";
        for (; a < attributes.size() && attributes[a].source == source; ++a)
            out += "    " + EscapedText(attributes[a].name) + " = " + QuotedText(attributes[a].value) + " (" +
                   AttributeTypeName(attributes[a].type) + ")\n";
        for (; m < metrics.size() && metrics[m].source == source; ++m) {
            char number[32];
            auto result = std::to_chars(number, number + sizeof number, metrics[m].value);
            out += "    metric " + EscapedText(metrics[m].name) + " = " + std::string(number, result.ptr) + "\n";
        }
    }
}

// What `read` returns, read in one transaction so that a writer's commit
// in between is seen whole or not at all.
template <class Read>
auto ReadInOneTransaction(sqlite3* db, Read read) {
    try {
        Exec(db, "BEGIN");
        auto content = read(db);
        Exec(db, "COMMIT");
        return content;
    } catch (const DbError& e) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw RepositoryError(std::string("the workspace cannot be read: ") + e.what());
    } catch (...) {
        // A damaged row found while reading: the transaction must not stay open.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace

RepositoryContent Repository::Read() const { return ReadInOneTransaction(db_, ReadContent); }

std::string Repository::Describe() const {
    const RepositoryContent content = Read();
    std::string out;
    std::map<std::string, std::string> names;
    for (const RepositoryObject& object : content.objects) {
        names[object.id] = object.name;
        out += "object " + EscapedText(object.id) + " " + QuotedText(object.name);
        for (const std::string& source : object.sources) out += " [" + EscapedText(source) + "]";
        out += '\n';
        DescribeSets(object, out);
    }
    for (const RepositoryRelation& r : content.relations)
        out += "relation " + EscapedText(r.type) + " " + EscapedText(r.fromId) + " " + QuotedText(names[r.fromId]) + " -> " +
               EscapedText(r.toId) + " " + QuotedText(names[r.toId]) + " [" + EscapedText(r.source) + "]\n";
    return out;
}

namespace {

// The positions of a list run 0, 1, ...: a gap means a lost record.
CrossReferenceLists ReadLists(sqlite3* db) {
    CrossReferenceLists lists;
    if (!HasTable(db, "ZvtCrossRefLists")) return lists;
    Statement rows(db, "SELECT Name, Position, Record FROM ZvtCrossRefLists ORDER BY Name, Position");
    while (rows.Step()) {
        std::vector<std::string>& records = lists[rows.Text(0)];
        if (rows.Number(1) != static_cast<long long>(records.size()))
            throw DbError("the cross-reference list " + rows.Text(0) + " has no record at position " +
                          std::to_string(records.size()));
        records.push_back(rows.Text(2));
    }
    return lists;
}

}  // namespace

CrossReferenceLists Repository::ReadCrossReferenceLists() const { return ReadInOneTransaction(db_, ReadLists); }

bool Repository::ReplaceCrossReferenceLists(const CrossReferenceLists& lists, std::string& error) {
    try {
        Exec(db_, "BEGIN IMMEDIATE");
    } catch (const DbError& e) {
        error = e.what();
        return false;
    }
    try {
        Statement drop(db_, "DELETE FROM ZvtCrossRefLists WHERE Name = ?");
        Statement insert(db_, "INSERT INTO ZvtCrossRefLists(Name, Position, Record) VALUES(?, ?, ?)");
        int rows = 0;
        for (const auto& [name, records] : lists) {
            drop.Bind(name).Run();
            for (std::size_t at = 0; at < records.size(); ++at) {
                if (failAfterRows_ >= 0 && rows++ >= failAfterRows_) throw DbError("write failure (test)");
                insert.Bind(name).Bind(static_cast<long long>(at)).Bind(records[at]).Run();
            }
        }
        Exec(db_, "COMMIT");
        return true;
    } catch (const DbError& e) {
        error = std::string("the cross-reference lists were not written: ") + e.what();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
}

std::vector<std::pair<std::string, XrefRecords>> Repository::ReadXref(const std::string& source) const {
    return ReadInOneTransaction(db_, [&](sqlite3* db) {
        return ReadSourceXref(db, source);
    });
}

namespace {

// Each row of a query over one owner's records.
template <class Each>
void ForEachRow(sqlite3* db, const char* sql, const std::string& owner, Each each) {
    Statement rows(db, sql);
    rows.Bind(owner);
    while (rows.Step()) each(rows);
}

void ReadExecutionPaths(sqlite3* db, const std::string& owner, FlowRecords& read) {
    ForEachRow(db, "SELECT Kind, FromNode, ToNode FROM ZvtFlowControl WHERE Source = ?1 ORDER BY Position", owner,
               [&](const Statement& row) {
                   read.controlFlow.push_back({int(row.Number(0)), unsigned(row.Number(1)), unsigned(row.Number(2))});
               });
    ForEachRow(db,
               "SELECT Type, LeftNode, RightNode, LeftDeclaration, RightDeclaration, LeftLocation, LeftSize, "
               "RightLocation, RightSize FROM ZvtFlowDependencies WHERE Source = ?1 ORDER BY Position",
               owner, [&](const Statement& row) {
                   read.dependencies.push_back({int(row.Number(0)), unsigned(row.Number(1)), unsigned(row.Number(2)),
                                                unsigned(row.Number(3)), unsigned(row.Number(4)), row.Number(5),
                                                row.Number(6), row.Number(7), row.Number(8)});
               });
    ForEachRow(db, "SELECT Dependent, Branch, Condition FROM ZvtFlowControlDeps WHERE Source = ?1 ORDER BY Position",
               owner, [&](const Statement& row) {
                   read.controlDependences.push_back(
                       {unsigned(row.Number(0)), unsigned(row.Number(1)), unsigned(row.Number(2))});
               });
}

}  // namespace

bool Repository::HasRecordsOf(const std::string& owner) const {
    return ReadInOneTransaction(db_, [&](sqlite3* db) {
        Statement any(db, "SELECT 1 FROM ZvtObjectSources WHERE Source = ?1 LIMIT 1");
        any.Bind(owner);
        return any.Step();
    });
}

std::vector<FlowPortValueRecord> Repository::ReadEntryPortValues(const std::string& program) const {
    return ReadInOneTransaction(db_, [&](sqlite3* db) {
        std::vector<FlowPortValueRecord> read;
        if (!HasTable(db, "ZvtFlowPortValues")) return read;
        // An entry's values name no node of the program that stored them.
        ForEachRow(db,
                   "SELECT ArgumentNode, Value, Kind, Third, ArgIndex FROM ZvtFlowPortValues "
                   "WHERE Direction = 'IN' AND CallNode = 0 AND Procedure = ?1 ORDER BY Source, Position",
                   program, [&](const Statement& row) {
                       FlowPortValueRecord& value = read.emplace_back();
                       value.argument = unsigned(row.Number(0));
                       value.value = row.Text(1);
                       value.direction = "IN";
                       value.kind = row.Text(2);
                       value.third = row.Text(3);
                       value.procedure = program;
                       value.index = row.Number(4);
                   });
        return read;
    });
}

bool Repository::ReadFlow(const std::string& owner, FlowRecords& flow) const {
    flow = ReadInOneTransaction(db_, [&](sqlite3* db) {
        FlowRecords read;
        if (!HasTable(db, "ZvtFlowConstructs")) return read;
        ForEachRow(db, "SELECT Id, Kind, Text FROM ZvtFlowNodes WHERE Source = ?1 ORDER BY Id", owner,
                   [&](const Statement& row) {
                       read.nodes.push_back({unsigned(row.Number(0)), row.Text(1), row.Text(2)});
                   });
        ForEachRow(db,
                   "SELECT Node, Name, Location, Size, Parent, Number, Several FROM ZvtFlowConstructs "
                   "WHERE Source = ?1 ORDER BY Position",
                   owner, [&](const Statement& row) {
                       read.constructs.push_back({unsigned(row.Number(0)), unsigned(row.Number(4)), row.Text(1),
                                                  row.Number(2), row.Number(3), row.Number(5), row.Number(6) != 0});
                   });
        ForEachRow(db,
                   "SELECT Kind, FromNode, ToNode, FromExpr, ToExpr, FromLocation, FromSize, ToLocation, ToSize "
                   "FROM ZvtFlowRelations WHERE Source = ?1 ORDER BY Position",
                   owner, [&](const Statement& row) {
                       read.relations.push_back({int(row.Number(0)), unsigned(row.Number(1)), unsigned(row.Number(2)),
                                                 unsigned(row.Number(3)), unsigned(row.Number(4)), row.Number(5),
                                                 row.Number(6), row.Number(7), row.Number(8)});
                   });
        ForEachRow(db,
                   "SELECT Port, Declaration, Data, Direction, Entity, PortKind, PortName, Program, ArgPosition, "
                   "Location, Size, Dynamic FROM ZvtFlowExtRelations WHERE Source = ?1 ORDER BY Position",
                   owner, [&](const Statement& row) {
                       read.extRelations.push_back({unsigned(row.Number(0)), unsigned(row.Number(1)),
                                                    unsigned(row.Number(2)), row.Text(3), row.Text(4), row.Text(5),
                                                    row.Text(6), row.Text(7), row.Number(8), row.Number(9),
                                                    row.Number(10), row.Number(11) != 0});
                   });
        if (HasTable(db, "ZvtFlowControl")) ReadExecutionPaths(db, owner, read);
        if (HasTable(db, "ZvtFlowPortValues"))
            ForEachRow(db,
                       "SELECT CallNode, ArgumentNode, Value, Direction, Kind, Third, Procedure, ArgIndex "
                       "FROM ZvtFlowPortValues WHERE Source = ?1 ORDER BY Position",
                       owner, [&](const Statement& row) {
                           read.portValues.push_back({unsigned(row.Number(0)), unsigned(row.Number(1)), row.Text(2),
                                                      row.Text(3), row.Text(4), row.Text(5), row.Text(6),
                                                      row.Number(7)});
                       });
        return read;
    });
    return !flow.IsEmpty();
}
