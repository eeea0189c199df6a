// Running a query tree over the workspace repository. What depends only on
// the model (which entity types an objecttype accepts, which relation types
// and directions a reltype accepts) is worked out once per element; each
// object is then reached by an indexed look-up with bound values: objects by
// id or type, relations by (type, from) or (to), attributes by object.
// Nested related elements can walk every path through objects that relate to
// each other: what the walk looks up again (an object's neighbours, whether a
// candidate qualifies, scope membership) is kept for the run, up to a budget;
// a level that can never match is found once and not entered; and the walk
// itself stops after a number of objects visited.
#include "repository/ObjectModel.h"

#include "repository/Sqlite.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

using namespace repository_sql;
using namespace repository_query;

namespace {

constexpr const char* kMembership = "BelongsTo";
constexpr const char* kFolder = "FOLDER";
// The looked-up objects a run keeps (neighbours, qualification, scope
// membership) for the walk to use again; past it, it looks them up afresh.
constexpr std::size_t kKeptLookups = 1 << 20;

struct Found {
    std::string id, type, name;
    long long number = 0;
};

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class Leaf, class Test>
bool Holds(const Expr<Leaf>& expr, const Test& test) {
    bool result;
    if (!expr.combine)
        result = test(expr.leaf);
    else if (*expr.combine == Combine::And)
        result = std::all_of(expr.children.begin(), expr.children.end(), [&](const auto& c) { return Holds(c, test); });
    else
        result = std::any_of(expr.children.begin(), expr.children.end(), [&](const auto& c) { return Holds(c, test); });
    return result != expr.negate;
}

// A relation type taken in one direction: outgoing when the enclosing object
// is its first end.
struct RelationStep {
    std::string relation;
    bool outgoing = true;
};

// The ids a condition names for certain (a plain id test, alone or in an
// and), so the candidates are read by id; nullptr when it names none.
const std::vector<long long>* PinnedIds(const ConditionExpr& condition) {
    if (condition.negate) return nullptr;
    if (!condition.combine) return condition.leaf.kind == ConditionTest::Id ? &condition.leaf.ids : nullptr;
    if (*condition.combine != Combine::And) return nullptr;
    for (const ConditionExpr& child : condition.children)
        if (const auto* ids = PinnedIds(child)) return ids;
    return nullptr;
}

}  // namespace

class ObjectModel::QueryRun {
public:
    QueryRun(const ObjectModel& objects, std::string scope, std::size_t maxRows, std::size_t maxSteps)
        : model_(objects.model_), scope_(std::move(scope)), maxSteps_(maxSteps),
          byId_(objects.db_, "SELECT Id, Type, Name, Number FROM ZvtObjects WHERE Id = ?1"),
          byType_(objects.db_, "SELECT Id, Type, Name, Number FROM ZvtObjects WHERE Type = ?1 ORDER BY Number"),
          scopeByType_(objects.db_,
                       "SELECT o.Id, o.Type, o.Name, o.Number FROM ZvtFolderIncludes f JOIN ZvtObjects o "
                       "ON o.Id = f.ObjectId WHERE f.FolderId = ?1 AND o.Type = ?2 ORDER BY o.Number"),
          inScope_(objects.db_, "SELECT 1 FROM ZvtFolderIncludes WHERE FolderId = ?1 AND ObjectId = ?2"),
          outgoing_(objects.db_,
                    "SELECT DISTINCT o.Id, o.Type, o.Name, o.Number FROM ZvtRelations r JOIN ZvtObjects o "
                    "ON o.Id = r.ToId WHERE r.Type = ?1 AND r.FromId = ?2 ORDER BY o.Type, o.Number"),
          incoming_(objects.db_,
                    "SELECT DISTINCT o.Id, o.Type, o.Name, o.Number FROM ZvtRelations r JOIN ZvtObjects o "
                    "ON o.Id = r.FromId WHERE r.ToId = ?2 AND r.Type = ?1 ORDER BY o.Type, o.Number"),
          attribute_(objects.db_,
                     "SELECT Value FROM ZvtAttributes WHERE ObjectId = ?1 AND Name = ?2 "
                     "ORDER BY Source = ?3 DESC, rowid DESC LIMIT 1"),
          anyOfType_(objects.db_, "SELECT 1 FROM ZvtObjects WHERE Type = ?1 LIMIT 1"),
          records_(maxRows) {}

    RecordSet Run(const repository_query::Query& query) {
        for (const QueryObject& object : query.objects) AssignColumns(object);
        for (const QueryObject& object : query.objects) {
            if (!CanMatch(object)) continue;
            std::vector<std::string> row(records_.Columns().size());
            for (const Found& candidate : TopLevelCandidates(object)) {
                if (!Visit()) break;
                if (Qualifies(object, candidate)) Emit(object, candidate, row);
            }
        }
        return std::move(records_);
    }

private:
    void AssignColumns(const QueryObject& object) {
        for (const Fetch& fetch : object.fetches) columns_[&fetch] = records_.Column(fetch.as, ColumnType(object, fetch));
        if (!object.related) return;
        for (const Fetch& fetch : object.related->fetches) columns_[&fetch] = records_.Column(fetch.as, "RELATION");
        AssignColumns(*object.related->object);
    }

    // The type name of a fetched column; an attribute's from the first
    // accepted entity type that defines it.
    std::string ColumnType(const QueryObject& object, const Fetch& fetch) {
        static constexpr const char* kAttributeTypes[] = {"text", "integer", "text", "boolean"};
        switch (fetch.kind) {
        case Fetch::Id: return "ID";
        case Fetch::Type: return "TYPE";
        case Fetch::Const: return fetch.type.empty() ? "text" : fetch.type;
        case Fetch::Origin: return "OBJECTID";
        case Fetch::Display: return "text";
        case Fetch::Attribute:
            for (const std::string& type : Types(object)) {
                const auto& attributes = model_.Entity(type)->attributes;
                const auto found = attributes.find(fetch.name);
                if (found != attributes.end() && found->second >= 0 && found->second <= 3)
                    return kAttributeTypes[found->second];
            }
            return "text";
        }
        return "text";
    }

    static std::vector<Found> Collect(Statement& statement) {
        std::vector<Found> found;
        while (statement.Step())
            found.push_back({statement.Text(0), statement.Text(1), statement.Text(2), statement.Number(3)});
        statement.Reset();
        return found;
    }

    // The entity types an objecttype accepts, in the model's order.
    const std::vector<std::string>& Types(const QueryObject& object) {
        auto [entry, added] = types_.try_emplace(&object);
        if (!added) return entry->second;
        for (const std::string& type : model_.EntityOrder())
            if (!object.types || Holds(*object.types, [&](const TypeTest& t) { return TypeAccepts(t, type); }))
                entry->second.push_back(type);
        return entry->second;
    }

    bool TypeAccepts(const TypeTest& test, const std::string& type) const {
        if (test.kind == TypeTest::Name) return SameText(test.value, type);
        return test.value == "*" || model_.Entity(type)->Has(EntityFlagBit(test.value));
    }

    bool AcceptsType(const QueryObject& object, const std::string& type) {
        const auto& types = Types(object);
        return std::find(types.begin(), types.end(), type) != types.end();
    }

    // The relation types and directions a reltype accepts; without one, the
    // relations leading out whose ends are no FOLDER. Membership is the run's
    // scope, not a relation.
    const std::vector<RelationStep>& Steps(const std::optional<RelationExpr>& related) {
        if (related) return Steps(*related);
        if (anyOutgoing_.empty())
            for (const auto& [name, relation] : model_.Relations())
                if (name != kMembership && relation.from.type != kFolder && relation.to.type != kFolder)
                    anyOutgoing_.push_back({name, true});
        return anyOutgoing_;
    }

    const std::vector<RelationStep>& Steps(const RelationExpr& expr) {
        auto [entry, added] = steps_.try_emplace(&expr);
        if (!added) return entry->second;
        for (const auto& entryOfModel : model_.Relations()) {
            // Named, not bound: a lambda may not capture a structured binding (C++20 before clang 16).
            const std::string& name = entryOfModel.first;
            const auto& relation = entryOfModel.second;
            if (name == kMembership) continue;
            for (const bool outgoing : {true, false}) {
                const auto accepts = [&](const RelationTest& t) {
                    // An end's name, or the relation's own name from its start.
                    if (t.kind == RelationTest::EndName)
                        return SameText(t.value, outgoing ? relation.from.role : relation.to.role) ||
                               (outgoing && SameText(t.value, name));
                    const bool flagged =
                        t.value == "*" || (relation.flagBits & RelationFlagBit("R_" + t.value)) != 0;
                    return flagged && t.incoming != outgoing;
                };
                if (Holds(expr, accepts)) entry->second.push_back({name, outgoing});
            }
        }
        return entry->second;
    }

    // The objects across `step` from `id`: kept for the run while the budget
    // lasts, else read into `scratch`.
    const std::vector<Found>& Across(const RelationStep& step, const std::string& id, std::vector<Found>& scratch) {
        std::string key = step.relation;
        key += step.outgoing ? '>' : '<';
        key += id;
        if (const auto kept = across_.find(key); kept != across_.end()) return kept->second;
        Statement& statement = step.outgoing ? outgoing_ : incoming_;
        statement.Bind(step.relation).Bind(id);
        scratch = Collect(statement);
        if (!Keep(scratch.size() + 1)) return scratch;
        return across_.emplace(std::move(key), std::move(scratch)).first->second;
    }

    bool Keep(std::size_t lookups) {
        if (kept_ + lookups > kKeptLookups) return false;
        kept_ += lookups;
        return true;
    }

    // One more object visited; false (and the walk stopped) past the limit.
    bool Visit() {
        if (records_.Truncated() || records_.WalkStopped()) return false;
        if (++visited_ <= maxSteps_) return true;
        records_.StopWalk(maxSteps_);
        return false;
    }

    // Whether an element can yield a row at all: some object has a type it
    // accepts, and for a related part some relation leads to an inner
    // element that can. Worked out once per element, so the walk never
    // enters a level that cannot match.
    bool CanMatch(const QueryObject& object) {
        if (const auto known = canMatch_.find(&object); known != canMatch_.end()) return known->second;
        bool can = !LiveTypes(object).empty();
        if (can && object.related) can = CanMatch(*object.related->object) && !LeadingSteps(object).empty();
        canMatch_[&object] = can;
        return can;
    }

    // The accepted types that some object has.
    std::vector<std::string> LiveTypes(const QueryObject& object) {
        std::vector<std::string> live;
        for (const std::string& type : Types(object))
            if (TypeHasObjects(type)) live.push_back(type);
        return live;
    }

    bool TypeHasObjects(const std::string& type) {
        const auto [known, added] = typeHasObjects_.try_emplace(type, false);
        if (!added) return known->second;
        anyOfType_.Bind(type);
        known->second = anyOfType_.Step();
        anyOfType_.Reset();
        return known->second;
    }

    // The steps of an element's related part whose ends can be an object of
    // the element and one of the inner element (by the model's end types).
    const std::vector<RelationStep>& LeadingSteps(const QueryObject& object) {
        const auto [entry, added] = leadingSteps_.try_emplace(&object);
        if (!added) return entry->second;
        const std::vector<std::string> near = LiveTypes(object), far = LiveTypes(*object.related->object);
        const auto acceptsAny = [](const ModelRelationEnd& end, const std::vector<std::string>& types) {
            return std::any_of(types.begin(), types.end(), [&](const std::string& t) { return end.Accepts(t); });
        };
        for (const RelationStep& step : Steps(object.related->relation)) {
            const ModelRelationType& relation = model_.Relations().at(step.relation);
            const ModelRelationEnd& from = step.outgoing ? relation.from : relation.to;
            const ModelRelationEnd& to = step.outgoing ? relation.to : relation.from;
            if (acceptsAny(from, near) && acceptsAny(to, far)) entry->second.push_back(step);
        }
        return entry->second;
    }

    std::vector<Found> TopLevelCandidates(const QueryObject& object) {
        const bool scoped = !object.global && !scope_.empty();
        const std::vector<long long>* ids = object.condition ? PinnedIds(*object.condition) : nullptr;
        std::vector<Found> candidates;
        for (const std::string& type : Types(object)) {
            if (ids) {
                for (long long id : *ids) {
                    byId_.Bind(type + "#" + std::to_string(id));
                    for (Found& f : Collect(byId_)) candidates.push_back(std::move(f));
                }
                continue;
            }
            if (scoped) scopeByType_.Bind(scope_).Bind(type);
            else byType_.Bind(type);
            for (Found& f : Collect(scoped ? scopeByType_ : byType_)) candidates.push_back(std::move(f));
        }
        if (ids && scoped) std::erase_if(candidates, [&](const Found& f) { return !InScope(f.id); });
        return candidates;
    }

    bool InScope(const std::string& id) {
        if (const auto kept = inScopeKept_.find(id); kept != inScopeKept_.end()) return kept->second;
        inScope_.Bind(scope_).Bind(id);
        const bool member = inScope_.Step();
        inScope_.Reset();
        if (Keep(1)) inScopeKept_.emplace(id, member);
        return member;
    }

    bool Qualifies(const QueryObject& object, const Found& candidate) {
        if (!object.condition) return true;
        const std::pair<const QueryObject*, std::string> key{&object, candidate.id};
        if (const auto kept = qualifies_.find(key); kept != qualifies_.end()) return kept->second;
        const bool holds =
            Holds(*object.condition, [&](const ConditionTest& t) { return ConditionHolds(t, candidate); });
        if (Keep(1)) qualifies_.emplace(key, holds);
        return holds;
    }

    bool ConditionHolds(const ConditionTest& test, const Found& candidate) {
        switch (test.kind) {
        case ConditionTest::Attribute: {
            const auto value = Attribute(candidate, test.name);
            const bool equal = value && *value == test.arg;
            return equal != test.notEqual;
        }
        case ConditionTest::Id:
            return std::binary_search(test.ids.begin(), test.ids.end(), candidate.number);
        case ConditionTest::HasRelated: {
            std::vector<Found> scratch;
            for (const RelationStep& step : Steps(*test.relation))
                if (!Across(step, candidate.id, scratch).empty()) return true;
            return false;
        }
        }
        return false;
    }

    std::optional<std::string> Attribute(const Found& object, const std::string& name) {
        if (name == "Name") return object.name;
        attribute_.Bind(object.id).Bind(name).Bind(std::string(kUserOwner));
        std::optional<std::string> value;
        if (attribute_.Step()) value = attribute_.Text(0);
        attribute_.Reset();
        return value;
    }

    std::string Display(const Found& object) {
        const ModelEntityType* type = model_.Entity(object.type);
        const std::string prefix = "attribute ";
        if (type && type->displayName.starts_with(prefix)) {
            auto value = Attribute(object, type->displayName.substr(prefix.size()));
            if (value && !value->empty()) return *value;
        }
        return object.name;
    }

    // The object that produces this one; "#0" when none does.
    std::string Origin(const Found& object) {
        for (const auto& [name, relation] : model_.Relations()) {
            if (!(relation.flagBits & kProduce) || !relation.to.Accepts(object.type)) continue;
            std::vector<Found> scratch;
            const auto& producers = Across({name, false}, object.id, scratch);
            if (!producers.empty()) return producers.front().id;
        }
        return "#0";
    }

    std::string Fetched(const Fetch& fetch, const Found& object) {
        switch (fetch.kind) {
        case Fetch::Id: return std::to_string(object.number);
        case Fetch::Type: return object.type;
        case Fetch::Attribute: return Attribute(object, fetch.name).value_or(std::string());
        case Fetch::Const: return fetch.value;
        case Fetch::Display: return Display(object);
        case Fetch::Origin: return Origin(object);
        }
        return {};
    }

    // The rows of a qualifying object: its own values, then one row per
    // relation to an inner object that has rows of its own. An object already
    // on the path from the top-level object is not entered again (programs
    // that call each other would multiply the rows at every nested level),
    // nor a level that cannot match; the walk ends once the record set is
    // full or the objects visited pass the limit.
    void Emit(const QueryObject& object, const Found& found, std::vector<std::string>& row) {
        for (const Fetch& fetch : object.fetches) row[columns_.at(&fetch)] = Fetched(fetch, found);
        if (!object.related) {
            records_.Add(row);
            return;
        }
        const repository_query::Related& related = *object.related;
        const QueryObject& inner = *related.object;
        if (!CanMatch(object)) return;
        const bool scoped = !inner.global && !scope_.empty();
        path_.push_back(found.id);
        std::vector<Found> scratch;
        for (const RelationStep& step : LeadingSteps(object)) {
            for (const Found& other : Across(step, found.id, scratch)) {
                if (!Visit()) break;
                if (OnPath(other.id) || !AcceptsType(inner, other.type) || (scoped && !InScope(other.id)) ||
                    !Qualifies(inner, other))
                    continue;
                for (const Fetch& fetch : related.fetches) row[columns_.at(&fetch)] = step.relation;
                Emit(inner, other, row);
            }
        }
        path_.pop_back();
    }

    // The path is as long as the query's nesting of related objects.
    bool OnPath(const std::string& id) const { return std::find(path_.begin(), path_.end(), id) != path_.end(); }

    struct KeyHash {
        std::size_t operator()(const std::pair<const QueryObject*, std::string>& key) const {
            return std::hash<std::string>()(key.second) ^ std::hash<const void*>()(key.first);
        }
    };

    const RepositoryModel& model_;
    std::string scope_;
    std::size_t maxSteps_;
    std::size_t visited_ = 0;  // objects visited
    std::size_t kept_ = 0;     // looked-up objects kept
    Statement byId_, byType_, scopeByType_, inScope_, outgoing_, incoming_, attribute_, anyOfType_;
    RecordSet records_;
    std::unordered_map<std::string, std::vector<Found>> across_;  // by relation, direction and id
    std::unordered_map<std::string, bool> inScopeKept_;
    std::unordered_map<std::pair<const QueryObject*, std::string>, bool, KeyHash> qualifies_;
    std::unordered_map<const QueryObject*, bool> canMatch_;
    std::unordered_map<const QueryObject*, std::vector<RelationStep>> leadingSteps_;
    std::unordered_map<std::string, bool> typeHasObjects_;
    std::vector<std::string> path_;  // the objects Emit is inside of, outermost first
    std::unordered_map<const Fetch*, std::size_t> columns_;
    std::unordered_map<const QueryObject*, std::vector<std::string>> types_;
    std::unordered_map<const RelationExpr*, std::vector<RelationStep>> steps_;
    std::vector<RelationStep> anyOutgoing_;
};

RecordSet ObjectModel::RunQuery(const repository_query::Query& query, const std::string& scope,
                                std::size_t maxRows, std::size_t maxSteps) const {
    try {
        Exec(db_, "BEGIN");
        RecordSet records;
        try {
            records = QueryRun(*this, scope, maxRows, maxSteps).Run(query);
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        Exec(db_, "COMMIT");
        return records;
    } catch (const DbError& e) {
        throw RepositoryError(std::string("the query could not be run: ") + e.what());
    }
}
