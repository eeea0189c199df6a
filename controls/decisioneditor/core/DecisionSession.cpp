/*
 * Builds the decision rows and the candidate target rows from repository queries, and carries out
 * the edits made on them: linking, unlinking, new targets, bulk deletion, automatic resolution and
 * undo. LoadDecisions fills the decision rows; FillTargets then lists the targets for one of them
 * and sets the type that AddNewEntity creates objects of. Edits go to the object model, with
 * entries in changes_ for UndoAll and Save, and the decision rows follow through the model's
 * events, which OnEvent hands out. Bulk operations set ignoreEvents, so link and unlink events
 * pass the rows by and the rows have to be loaded again afterwards. The id lists per type and
 * scope are cached and dropped as events arrive.
 */
#include "controls/decisioneditor/core/DecisionSession.h"

#include "controls/decisioneditor/core/History.h"
#include "controls/decisioneditor/core/PortDirection.h"
#include "controls/decisioneditor/core/TargetNames.h"

#include <algorithm>
#include <map>

namespace decisions {

namespace {

constexpr const char* kProgramEntry = "PROGRAMENTRY";
constexpr const char* kSystemProgram = "SYSPROGRAM";
constexpr const char* kCompleted = "Completed";
constexpr const char* kDirection = "Direction";

bool Holds(const std::vector<ObjectRef>& objects, const std::string& id) {
    return std::any_of(objects.begin(), objects.end(), [&](const ObjectRef& o) { return SameText(o.id, id); });
}

// The summary of the access relations in a result's "RelName" column.
std::string AccessSummary(const repository_query::RecordSet& rows) {
    // Relations without an access letter are skipped, so a result with none of them gives an empty
    // summary. The loop ends at "IO" because both accesses are then known and further rows add
    // nothing.
    std::string summary;
    for (std::size_t row = 0; row < rows.Size() && summary != "IO"; ++row)
        if (const char letter = AccessLetter(rows.Value(row, "RelName"))) summary = AddAccess(summary, letter);
    return summary;
}

}  // namespace

// The type list is taken from the model once, here. The subscription captures this, so it must end
// before the object does.
DecisionSession::DecisionSession(ObjectModel& objects, std::string scope, SessionServices services, QObject* parent)
    : QObject(parent), objects_(objects), scope_(std::move(scope)), services_(std::move(services)),
      types_(DecisionTypes(objects.Model())) {
    subscription_ = objects_.Subscribe([this](const RepositoryEvent& event) { OnEvent(event); });
}

// Without this the model would call OnEvent on a destroyed session.
DecisionSession::~DecisionSession() { objects_.Unsubscribe(subscription_); }

// The empty scope stands for the whole workspace; the other cache, scoped_, is asked with scope_.
const IdSet& DecisionSession::CachedObjectsOfType(const std::string& type) { return all_.Ids(objects_, type, {}); }

// In a project: the members of the type and the objects of the type its
// programs reach (the entries they have and call, ...), in the workspace's
// order. Verify does not make the programs and entries it writes members,
// so the members alone leave the list empty on the default road.
const IdSet& DecisionSession::CachedObjectsOfTypeScoped(const std::string& type) {
    // The result is a reference into a cache: it holds until DropScopeTargets, or DropCaches for
    // this type, so callers use it at once and don't store it.
    const IdSet& members = scoped_.Ids(objects_, type, scope_);
    if (scope_.empty()) return members;
    // The key is the folded type name, the same form DropCaches erases by. The empty set goes in
    // first and is filled below; an entry that was already there is complete and is returned as it
    // stands.
    auto [entry, added] = scopeTargets_.try_emplace(FoldedText(type));
    if (!added) return entry->second;
    const IdSet& reached = ScopeReach();
    // Walking the full list of the type does two things: it keeps the workspace's order, and it
    // picks this type out of the reach, which holds ids of any type.
    for (const std::string& id : CachedObjectsOfType(type).Ids())
        if (members.Contains(id) || reached.Contains(id)) entry->second.Add(id);
    return entry->second;
}

// The project's programs are its members and what they produce (the
// programs a member source defines); the reach is every object related to
// one of them. Decisions are left aside: what they resolve to is what the
// list offers, not what decides it.
const IdSet& DecisionSession::ScopeReach() {
    // Worked out once and shared by the lists of all types, since walking every member's relations
    // is the costly part. It stays until DropScopeTargets.
    if (scopeReach_) return *scopeReach_;
    scopeReach_.emplace();
    // Relations are followed both ways, one step only: what the object refers to and what refers
    // to it.
    const auto reachFrom = [this](const std::string& id) {
        for (const auto& objects : {objects_.Referenced(id), objects_.Referring(id)})
            for (const ObjectRef& object : objects) scopeReach_->Add(object.id);
    };
    for (const ObjectRef& member : objects_.ContainedObjects(scope_)) {
        if (SameText(member.type, kDecision)) continue;
        reachFrom(member.id);
        // Only producing relations that can start at the member's type are followed, from member
        // to product. If a member source produces a program and that program calls an entry, the
        // entry is reached through the program although neither need be a member.
        for (const auto& [name, relation] : objects_.Model().Relations()) {
            if (!(relation.flagBits & kProduce) || !relation.from.Accepts(member.type)) continue;
            for (const ObjectRef& produced : objects_.RelatedBy(member.id, name, true))
                if (!SameText(produced.type, kDecision)) reachFrom(produced.id);
        }
    }
    return *scopeReach_;
}

// The lists per type are built from the reach, so the two are dropped together; a list kept alone
// would still show the old reach.
void DecisionSession::DropScopeTargets() {
    scopeTargets_.clear();
    scopeReach_.reset();
}

// Falls back to the type's own name when the model does not know the type or gives it no caption.
std::string DecisionSession::CaptionOf(const std::string& type) const {
    const ModelEntityType* entity = objects_.Model().Entity(type);
    return entity && !entity->caption.empty() ? entity->caption : type;
}

std::string DecisionSession::NameOf(const std::string& id) const {
    const auto object = objects_.Object(id);
    return object ? object->name : std::string();
}

// With no cancel service set, nothing counts as cancelled.
bool DecisionSession::Cancelled() const { return services_.cancelPressed && services_.cancelPressed(); }

// ---- loading ---------------------------------------------------------------

bool DecisionSession::DecisionsOfTypeExist(const std::string& type) {
    std::string error;
    const auto rows = ExecuteQuery(objects_, CheckDecisionsQuery(type), scope_, error);
    return rows && !rows->Empty();
}

// A project's decisions are those of its programs: the producers that are
// members, and those a member produced (the programs its sources define),
// which verify does not make members. So the rows are read over the whole
// workspace and each producer is tested.
bool DecisionSession::LoadType(const DecisionType& type, std::string& error) {
    // False means cancelled and nothing else. When the query gives no result the answer is still
    // true, so the load goes on with the next type and the caller has to look at the error text.
    const auto rows = ExecuteQuery(objects_, DecisionsQuery(type.type, type.end), {}, error);
    if (!rows) return true;
    for (std::size_t row = 0; row < rows->Size(); ++row) {
        if (Cancelled()) return false;
        if (ProducerInScope(rows->Value(row, "pType") + "#" + rows->Value(row, "pID"))) AddRow(*rows, row);
    }
    return true;
}

// Tells whether a producer is a member or was itself produced by one. Many rows share a producer,
// so the answer is kept per id until the next LoadDecisions.
bool DecisionSession::ProducerInScope(const std::string& id) {
    if (scope_.empty()) return true;
    if (const auto known = producerInScope_.find(id); known != producerInScope_.end()) return known->second;
    bool in = members_.Contains(id);
    const std::string type = ObjectModel::TypeOfId(id);
    for (const auto& [name, relation] : objects_.Model().Relations()) {
        if (in) break;
        // Here the relation is read from its far end: it must accept the producer as the product,
        // and the objects asked for are those that made it.
        if (!(relation.flagBits & kProduce) || !relation.to.Accepts(type)) continue;
        // The break leaves only this inner loop; the test at the top of the outer loop then ends
        // the search over the relations.
        for (const ObjectRef& producer : objects_.RelatedBy(id, name, false))
            if ((in = members_.Contains(producer.id))) break;
    }
    return producerInScope_[id] = in;
}

// Returns false only when cancelled, with loadCancelled set; the rows read up to then stay in the
// list.
bool DecisionSession::LoadDecisions(std::string& error) {
    rows_.Clear();
    // Memberships may have changed since the last load.
    members_ = IdSet();
    // The remembered answers and the scope lists rest on the old memberships, so they must go
    // before any row is added: AddRow asks for the scope lists while loading.
    producerInScope_.clear();
    DropScopeTargets();
    if (!scope_.empty())
        for (const ObjectRef& member : objects_.ContainedObjects(scope_)) members_.Add(member.id);
    // Add tells whether the id was new, which makes this set the guard against reading a type
    // twice. If the entries come first they also load the system programs, and a later system
    // program type in types_ is then skipped.
    IdSet loaded;  // each type's rows once, also the system programs'
    for (const DecisionType& type : types_) {
        // The expression sets the flag and yields false in one step.
        if (Cancelled()) return !(loadCancelled = true);
        // An empty selection means all types. With the entry type selected, the system programs
        // are still read by the step below, which does not look at the selection.
        if (!selectedDecisionType.empty() && !SameText(selectedDecisionType, type.type)) continue;
        if (!DecisionsOfTypeExist(type.type) || !loaded.Add(type.type)) continue;
        if (!LoadType(type, error)) return !(loadCancelled = true);
        // Call decisions resolved to system programs belong with the entries.
        if (!SameText(type.type, kProgramEntry) || !loaded.Add(kSystemProgram)) continue;
        if (auto system = DecisionTypeOf(objects_.Model(), kSystemProgram); system && !LoadType(*system, error))
            return !(loadCancelled = true);
    }
    return true;
}

// Turns one result row into one decision row. A decision with two targets comes as two result rows
// and so gives two decision rows with the same decisionId and different keys.
void DecisionSession::AddRow(const repository_query::RecordSet& rows, std::size_t at) {
    const auto value = [&](const char* column) -> const std::string& { return rows.Value(at, column); };
    DecisionRow row;
    row.key = rows_.NextKey();
    row.sourceType = value("pType");
    // Ids are put together as type, "#" and number, the form the object model looks objects up by:
    // "PROGRAM" and "12" give "PROGRAM#12".
    row.sourceId = row.sourceType + "#" + value("pID");
    row.sourceName = value("pName");
    row.sourceCaption = CaptionOf(row.sourceType);
    row.decisionId = std::string(kDecision) + "#" + value("dID");
    row.variableName = value("VariableName");
    row.completed = IsTrueValue(value("Completed"));
    row.dead = IsTrueValue(value("Dead"));
    row.decisionType = value("DecisionType");
    // An empty target number marks an unresolved decision. Its targetId must stay empty, because
    // ResolvedRowCount, DeleteAllResolutions and ProgramSelection tell resolved rows by it.
    if (!value("tID").empty()) {
        row.targetId = value("tType") + "#" + value("tID");
        row.targetText = value("tName");
        // The first row of a target type builds that type's scope list; later rows only look it
        // up.
        row.targetInScope = CachedObjectsOfTypeScoped(value("tType")).Contains(row.targetId);
    } else {
        row.targetText = kSomePrefix + CaptionOf(row.decisionType);
    }
    rows_.Rows().push_back(std::move(row));
}

// The type filter wins, then the type of the row's own target, and only then the decision's stored
// attribute. A row showing "PROGRAM#12" with no filter set gives "PROGRAM" without reading the
// attribute.
std::string DecisionSession::TargetTypeOf(const DecisionRow& row) const {
    if (!selectedDecisionType.empty()) return selectedDecisionType;
    if (!row.targetId.empty()) return ObjectModel::TypeOfId(row.targetId);
    return objects_.Attribute(row.decisionId, "DecisionType").value_or(std::string());
}

// Lists the candidates for one decision row and marks those it is linked to. False, with an error
// text, means that the model does not know the target type.
bool DecisionSession::FillTargets(const DecisionRow& row, bool restricted, std::string& error) {
    const std::string type = TargetTypeOf(row);
    if (!objects_.Model().Entity(type)) {
        error = "Entity type " + type + " is not supported by the Repository Model";
        return false;
    }
    const bool dataPort = SameText(type, kDataPort);
    if (dataPort && std::any_of(rows_.Rows().begin(), rows_.Rows().end(), [&](const DecisionRow& r) {
            return r.selected && !SameText(r.sourceId, row.sourceId);
        })) {
        // Data ports belong to one program: decisions of several share none.
        targets_.clear();
        return true;
    }
    // AddNewEntity creates objects of this type, so it has to match the list being built.
    currentTargetType = type;
    targets_.clear();
    if (dataPort) AddProgramPorts(row.sourceId);
    else AddTypeTargets(type, restricted);
    linkRelationName = LinkRelationName(type);
    // If the model has no such relation, the linked list stays empty and the candidates are listed
    // unchecked. The relation also says from which end the decision is followed.
    const auto relation = ResolveNamedRelation(objects_.Model(), kDecision, linkRelationName, type);
    const auto linked = relation ? objects_.RelatedBy(row.decisionId, relation->relation, relation->fromFirst)
                                 : std::vector<ObjectRef>();
    for (TargetRow& target : targets_) {
        // Checked and selected differ: for a decision linked to A and B, the row that shows B gets
        // both candidates checked, but only B selected.
        target.checked = Holds(linked, target.id);
        target.selected = !row.targetId.empty() && SameText(target.id, row.targetId);
    }
    return true;
}

void DecisionSession::AddTypeTargets(const std::string& type, bool restricted) {
    // The scope list is needed for an unrestricted list too, since it decides which rows are grey.
    const IdSet& scoped = CachedObjectsOfTypeScoped(type);
    const IdSet& listed = restricted ? scoped : CachedObjectsOfType(type);
    // The names of the type's objects in one read, not one per row.
    std::map<std::string, std::string> names;
    for (ObjectRef& object : objects_.ObjectsOfType(type)) names.emplace(object.id, std::move(object.name));
    targets_.reserve(listed.Ids().size());
    for (const std::string& id : listed.Ids()) {
        // An id missing from the bulk read gets its name by a single lookup.
        const auto name = names.find(id);
        targets_.push_back({id, name == names.end() ? NameOf(id) : name->second, false, false,
                            !restricted && !scoped.Contains(id)});
    }
}

// Lists the ports of one program. They are never grey, and a query without a result leaves the
// list empty.
void DecisionSession::AddProgramPorts(const std::string& programId) {
    std::string error;
    const auto rows = ExecuteQuery(objects_, ProgramDataPortsQuery(programId), scope_, error);
    if (!rows) return;
    // The query may return a port more than once; the first row's label is kept.
    IdSet seen;
    for (std::size_t row = 0; row < rows->Size(); ++row) {
        const std::string id = rows->Value(row, "Type") + "#" + rows->Value(row, "ID");
        if (seen.Add(id)) targets_.push_back({id, rows->Value(row, "Label"), false, false, false});
    }
}

// ---- linking ---------------------------------------------------------------

NamedRelation DecisionSession::ResolutionTo(const ObjectRef& target) const {
    // Throws instead of returning nothing, so callers can use the relation unchecked.
    // DeleteAllResolutions catches the exception and reports it for the one decision.
    const auto relation =
        ResolveNamedRelation(objects_.Model(), kDecision, LinkRelationName(target.type), target.type);
    if (!relation) throw RepositoryError("a decision cannot resolve to an object of type " + target.type);
    return *relation;
}

ObjectRef DecisionSession::Existing(const std::string& id) const {
    auto object = objects_.Object(id);
    if (!object) throw RepositoryError("there is no object " + id);
    return *object;
}

// Brings one link to the wanted state and returns whether anything had to change. Asking for the
// state that is already there writes nothing and records nothing. A missing object or a type
// without a resolution relation throws before any change is made.
bool DecisionSession::SetLink(const std::string& decisionId, const std::string& targetId, bool checked) {
    const ObjectRef decision = Existing(decisionId), target = Existing(targetId);
    const NamedRelation relation = ResolutionTo(target);
    const bool linked = Holds(objects_.RelatedBy(decision.id, relation.relation, true), target.id);
    const bool dataPort = SameText(target.type, kDataPort);
    const std::string name = LinkRelationName(target.type);
    if (checked) {
        if (linked) return false;
        objects_.Link(decision.id, relation.relation, target.id);
        // Recorded after the link call, so a call that throws leaves no entry for undo.
        changes_.Linked(target, decision, name);
        if (dataPort) WidenPortDirection(decision.id, target.id);
        return true;
    }
    if (!linked) return false;
    objects_.Unlink(decision.id, relation.relation, target.id);
    // The attributes are read before Completed is set to false and before the target may be
    // removed, so the entry holds the values from before those steps.
    changes_.Unlinked(target, decision, AttributeList(objects_, target), AttributeList(objects_, decision), name);
    // Comes after the unlink, so the query sees the port's remaining references without this one.
    if (dataPort) NarrowPortDirection(target.id);
    // A decision that has just lost a target no longer counts as completed, even when other
    // targets remain.
    objects_.Post(ObjectEdit(decision.id).Set(kCompleted, "false"));
    // A target this unlink left related to nothing (one made for a decision)
    // goes; one that other objects use stays, and an unlinked one is kept.
    if (objects_.Referenced(target.id).empty() && objects_.Referring(target.id).empty()) RemoveTarget(target.id);
    return true;
}

// The unregister service takes precedence when there is one; plain deletion is the fallback.
void DecisionSession::RemoveTarget(const std::string& id) {
    if (services_.unregister) services_.unregister(id);
    else objects_.DeleteObjects({id});
}

void DecisionSession::WidenPortDirection(const std::string& decisionId, const std::string& portId) {
    const std::string old = objects_.Attribute(portId, kDirection).value_or(std::string());
    // A port that already has both directions cannot be widened, so the query is spared.
    if (IsBoth(old)) return;
    std::string error;
    const auto rows = ExecuteQuery(objects_, DecisionReferenceTypeQuery(decisionId), scope_, error);
    if (!rows) return;
    SetDirection(portId, old, WidenedDirection(old, AccessSummary(*rows)));
}

void DecisionSession::NarrowPortDirection(const std::string& portId) {
    const std::string old = objects_.Attribute(portId, kDirection).value_or(std::string());
    // Only a port with both directions can lose one; any other is left as it is.
    if (!IsBoth(old)) return;
    std::string error;
    const auto rows = ExecuteQuery(objects_, PortReferenceTypeQuery(portId), scope_, error);
    if (!rows) return;
    SetDirection(portId, old, NarrowedDirection(old, AccessSummary(*rows)));
}

// The one place where a direction is written. An unchanged value is neither recorded nor posted,
// and an empty one unsets the attribute instead of storing an empty text.
void DecisionSession::SetDirection(const std::string& portId, const std::string& old, const std::string& direction) {
    if (direction == old) return;
    changes_.Attribute(Existing(portId), kDirection, old, direction);
    ObjectEdit edit(portId);
    if (direction.empty()) edit.Unset(kDirection);
    else edit.Set(kDirection, direction);
    objects_.Post(edit);
}

// Gives each decision once, in list order, however many of its rows are selected: two selected
// rows of one decision give one id.
std::vector<std::string> DecisionSession::SelectedDecisions() const {
    std::vector<std::string> ids;
    IdSet seen;
    for (const DecisionRow& row : rows_.Rows())
        if (row.selected && seen.Add(row.decisionId)) ids.push_back(row.decisionId);
    return ids;
}

// Counts rows, not decisions: a decision with two targets counts twice.
int DecisionSession::ResolvedRowCount() const {
    return int(std::count_if(rows_.Rows().begin(), rows_.Rows().end(),
                             [](const DecisionRow& row) { return !row.targetId.empty(); }));
}

// Removes the resolutions that the rows show, going on after single failures. The rows themselves
// are not brought up to date for the removed links, so they must be loaded again.
DeleteAllResult DecisionSession::DeleteAllResolutions() {
    DeleteAllResult result;
    // The pairs are copied first because removing a target raises a deletion event, and OnDeleted
    // changes the rows even while ignoreEvents is set.
    std::vector<std::pair<std::string, std::string>> resolved;
    for (const DecisionRow& row : rows_.Rows())
        if (!row.targetId.empty()) resolved.emplace_back(row.decisionId, row.targetId);
    ignoreEvents = true;
    for (auto pair = resolved.rbegin(); pair != resolved.rend(); ++pair) {
        if (Cancelled()) {
            // A cancel replaces an earlier failure's kind 2; the count and the failures collected
            // so far are kept.
            result.kind = -3;
            break;
        }
        const auto& [decisionId, targetId] = *pair;
        // Counted ahead and taken back on failure: of three pairs with the second one failing, the
        // count goes 1, 2, 1, 2, and the result is count 2, kind 2 and one failure. A pair that
        // DeleteResolution finds already gone counts as done.
        ++result.count;
        try {
            DeleteResolution(decisionId, targetId);
        } catch (const std::exception& e) {
            --result.count;
            if (result.kind == 0) result.kind = 2;
            result.failures.push_back({decisionId, e.what()});
        }
    }
    ignoreEvents = false;
    // With no type set, AddNewEntity does nothing until FillTargets has run again.
    currentTargetType.clear();
    return result;
}

void DecisionSession::DeleteResolution(const std::string& decisionId, const std::string& targetId) {
    // A target already removed took its resolutions with it.
    if (!objects_.Object(targetId)) return;
    const ObjectRef decision = Existing(decisionId), target = Existing(targetId);
    const NamedRelation relation = ResolutionTo(target);
    // The rows may be older than the repository, so a link that no longer exists is passed over
    // without a change entry.
    if (!Holds(objects_.RelatedBy(decision.id, relation.relation, true), target.id)) return;
    objects_.Unlink(decision.id, relation.relation, target.id);
    changes_.Unlinked(decision, target, AttributeList(objects_, decision), AttributeList(objects_, target),
                      kResolvedIn);
    objects_.Post(ObjectEdit(decision.id).Set(kCompleted, "false"));
    // A target without a source file, or one nothing refers to, goes with its
    // last resolution.
    const ModelEntityType* type = objects_.Model().Entity(target.type);
    // For a type with a source attribute, that attribute alone decides and references are not
    // looked at. So when two decisions resolve to one target without a source, the first pair
    // removes it and the second returns at the top of this method.
    const bool orphan = type && !type->sourceAttribute.empty()
                            ? objects_.Attribute(target.id, type->sourceAttribute).value_or(std::string()).empty()
                            : objects_.Referring(target.id).empty();
    if (orphan) RemoveTarget(target.id);
}

// ---- clipboard ---------------------------------------------------------------

void DecisionSession::CopyTargets() {
    // Takes the checked rows, not the selected ones, and replaces the earlier content even when
    // nothing is checked.
    clipboard_.clear();
    for (const TargetRow& row : targets_)
        if (row.checked) clipboard_.push_back(row.id);
}

bool DecisionSession::CanPaste(const std::string& decisionType) const {
    // Testing the first id is enough, as the clipboard is filled from one target list and such a
    // list is built for one type.
    return !clipboard_.empty() && SameText(ObjectModel::TypeOfId(clipboard_.front()), decisionType);
}

// ---- new targets -------------------------------------------------------------

NewTargetResult DecisionSession::AddNewEntity(const std::string& entered, const DecisionRow& row) {
    // Creates an object of the listed type, or reuses a data port, and shows it as a checked row.
    // It does not link the object to the decision; that is SetLink's work. Without a current type
    // or a name, the result comes back as it was constructed.
    NewTargetResult result;
    const std::string type = currentTargetType;
    if (type.empty() || entered.empty()) return result;
    const bool dataPort = SameText(type, kDataPort);
    result.name = dataPort ? DataPortName(row.sourceName, entered) : entered;
    // The limit applies to the full name, which for a data port is built from the program's name
    // as well, while the check for usable names below looks only at what was typed.
    if (result.name.size() > kMaxTargetName) {
        result.kind = NewTargetResult::TooLong;
        return result;
    }
    if (!IsUsableTargetName(entered)) {
        result.kind = NewTargetResult::Refused;
        result.error = "\"" + entered + "\" is not a usable object name";
        return result;
    }
    std::optional<ObjectRef> object = objects_.FindObject(type, result.name);
    // An existing data port is taken over, whereas any other existing object is reported and left
    // alone.
    if (object && !dataPort) {
        result.kind = NewTargetResult::Exists;
        return result;
    }
    result.kind = object ? NewTargetResult::Reused : NewTargetResult::Created;
    try {
        if (!object) {
            object = objects_.NewObject(type, result.name);
            changes_.Added(*object);
        }
        if (dataPort) FillPortNames(*object, row.decisionId);
        else if (const std::string attribute = NameAttributeOf(type); !attribute.empty())
            objects_.Post(ObjectEdit(object->id).Set(attribute, object->name));
    } catch (const std::exception& e) {
        // No object at this point means that creating it failed, so the request is refused. If a
        // later step threw, the object exists: the result keeps its kind and id and carries the
        // error text along.
        if (result.kind == NewTargetResult::Created && !object) {
            result.kind = NewTargetResult::Refused;
            result.error = e.what();
            return result;
        }
        // The object stands; only filling its names failed.
        result.error = e.what();
    }
    result.objectId = object->id;
    AddTargetRow(*object);
    return result;
}

// Fills only attributes that are still empty, so a reused port keeps the values it has.
void DecisionSession::FillPortNames(const ObjectRef& port, const std::string& decisionId) {
    ObjectEdit edit(port.id);
    bool changed = false;
    const auto fill = [&](const char* attribute, const std::string& value) {
        if (value.empty() || !objects_.Attribute(port.id, attribute).value_or(std::string()).empty()) return;
        // The old value is recorded as empty because the test above has just shown that it is.
        changes_.Attribute(port, attribute, {}, value);
        edit.Set(attribute, value);
        changed = true;
    };
    // Splits at the first point: "PROG.IN1" gives "IN1", and "A.B.C" gives "B.C". A name without a
    // point gives an empty text, which fill ignores.
    const auto point = port.name.find('.');
    fill("PortName", point == std::string::npos ? std::string() : port.name.substr(point + 1));
    fill("CWID", objects_.Attribute(decisionId, "CWID").value_or(std::string()));
    if (changed) objects_.Post(edit);
}

void DecisionSession::AddTargetRow(const ObjectRef& object) {
    for (TargetRow& row : targets_) row.selected = false;
    // A reused port may already be listed; its row is then marked instead of being added twice.
    auto row = std::find_if(targets_.begin(), targets_.end(), [&](const TargetRow& r) { return SameText(r.id, object.id); });
    // Inserting may move the vector's storage, so the iterator is taken anew from insert.
    if (row == targets_.end()) row = targets_.insert(targets_.end(), {object.id, object.name, false, false, false});
    row->checked = true;
    row->selected = true;
}

// ---- automatic resolution and orphans ------------------------------------------

std::vector<std::string> DecisionSession::ProgramSelection(AutoResolveScope scope) const {
    // Gives each producing object once, in list order. For Unresolved a single row without a
    // target is enough: a program with nine resolved rows and one open row is taken.
    std::vector<std::string> programs;
    IdSet seen;
    for (const DecisionRow& row : rows_.Rows()) {
        const bool taken = scope == AutoResolveScope::All ||
                           (scope == AutoResolveScope::Selected && row.selected) ||
                           (scope == AutoResolveScope::Unresolved && row.targetId.empty());
        if (taken && !row.sourceId.empty() && seen.Add(row.sourceId)) programs.push_back(row.sourceId);
    }
    return programs;
}

// Runs the resolution service over the chosen programs. The decision rows are not refreshed here,
// so the caller loads them again.
bool DecisionSession::RunAutoResolve(AutoResolveScope scope, std::string& error) {
    const std::vector<std::string> programs = ProgramSelection(scope);
    ignoreEvents = true;
    const bool ran = services_.resolve ? services_.resolve(programs, error) : false;
    if (!services_.resolve) error = "The decision resolution is not available";
    ignoreEvents = false;
    // The resolution may have made objects of any type in another process.
    all_.Clear();
    // The caches are dropped whether or not the run succeeded, since a failed run may have created
    // objects before it stopped.
    scoped_.Clear();
    DropScopeTargets();
    currentTargetType.clear();
    return ran;
}

// An orphan is a decision that no object refers to, which means it has no producer left.
std::vector<std::string> DecisionSession::OrphanDecisions() const {
    std::vector<std::string> orphans;
    for (const ObjectRef& decision : objects_.ObjectsOfType(kDecision))
        if (objects_.Referring(decision.id).empty()) orphans.push_back(decision.id);
    return orphans;
}

int DecisionSession::DeleteOrphanDecisions() {
    const std::vector<std::string> orphans = OrphanDecisions();
    if (!orphans.empty()) objects_.DeleteObjects(orphans);
    return int(orphans.size());
}

// ---- undo and save -------------------------------------------------------------

void DecisionSession::UndoAll() {
    // Link and unlink events are ignored while changes are taken back, so the decision rows need a
    // new load. The target list only loses the objects that the undo removed.
    ignoreEvents = true;
    std::vector<std::string> removed;
    changes_.UndoAll(objects_, &removed);
    ignoreEvents = false;
    for (const std::string& id : removed)
        std::erase_if(targets_, [&](const TargetRow& row) { return SameText(row.id, id); });
}

bool DecisionSession::Save(History& history, std::string& error) {
    // The history is written first: if that fails, the changes stay pending and can still be saved
    // or undone.
    if (!history.Append(changes_.Modifications(), error)) return false;
    changes_.Save();
    return true;
}

// ---- repository events ---------------------------------------------------------

void DecisionSession::OnEvent(const RepositoryEvent& event) {
    // Only the link, unlink and outside-change handlers look at ignoreEvents; additions, deletions
    // and modifications are handled during bulk operations too.
    switch (event.kind) {
    case RepositoryEventKind::Added: DropCaches(event.objectId); break;
    case RepositoryEventKind::Deleted: OnDeleted(event.objectId); break;
    case RepositoryEventKind::Modified: OnModified(event.objectId); break;
    case RepositoryEventKind::Linked: OnLinked(event.objectId, event.relation, event.otherId); break;
    case RepositoryEventKind::Unlinked: OnUnlinked(event.objectId, event.relation, event.otherId); break;
    case RepositoryEventKind::ChangedElsewhere: OnChangedElsewhere(); break;
    }
}

void DecisionSession::DropCaches(const std::string& id) {
    // The type is read from the id's text, which works for an object that has already been
    // deleted.
    const std::string type = ObjectModel::TypeOfId(id);
    all_.Drop(type);
    scoped_.Drop(type);
    scopeTargets_.erase(FoldedText(type));
}

void DecisionSession::OnDeleted(const std::string& id) {
    DropCaches(id);
    const auto before = targets_.size();
    std::erase_if(targets_, [&](const TargetRow& row) { return SameText(row.id, id); });
    // Each signal is sent only when its own list changed, so deleting an unrelated object causes
    // no redraw.
    if (targets_.size() != before) emit targetRowsChanged();
    if (rows_.ObjectDeleted(id)) emit decisionRowsChanged();
}

void DecisionSession::OnModified(const std::string& id) {
    // The rows show attributes of decisions only, so changes to other objects need no query.
    if (!SameText(ObjectModel::TypeOfId(id), kDecision)) return;
    std::string error;
    const auto rows = ExecuteQuery(objects_, DecisionQuery(id), {}, error);
    if (!rows || rows->Empty()) return;
    if (rows_.DecisionModified(id, IsTrueValue(rows->Value(0, "Completed")), IsTrueValue(rows->Value(0, "Dead"))))
        emit decisionRowsChanged();
}

// A decision may have other relations; only one that starts at the decision type and ends in the
// resolution role changes the Target cells.
bool DecisionSession::IsResolution(const std::string& relation) const {
    const ModelRelationType* r = objects_.Model().Relation(relation);
    return r && r->from.type == kDecision && SameText(r->to.role, kResolvedIn);
}

void DecisionSession::OnLinked(const std::string& from, const std::string& relation, const std::string& to) {
    if (ignoreEvents || !IsResolution(relation)) return;
    const auto target = objects_.Object(to);
    if (!target) return;
    // The row is copied by value because FirstOf points into the vector that TargetLinked may add
    // to. A decision not yet listed gets a fresh row, or none if nothing refers to it.
    DecisionRow added;
    if (const DecisionRow* other = rows_.FirstOf(from)) added = *other;
    else if (!NewRowOf(from, added)) return;
    rows_.TargetLinked(from, added, target->id, target->name,
                       CachedObjectsOfTypeScoped(target->type).Contains(target->id));
    emit decisionRowsChanged();
}

// Builds a row from the object model instead of a query result, taking the first referring object
// as the source. The target fields are left for TargetLinked.
bool DecisionSession::NewRowOf(const std::string& decisionId, DecisionRow& row) const {
    const auto decision = objects_.Object(decisionId);
    const auto sources = objects_.Referring(decisionId);
    if (!decision || sources.empty()) return false;
    const ObjectRef& source = sources.front();
    const auto attribute = [&](const char* name) {
        return objects_.Attribute(decision->id, name).value_or(std::string());
    };
    row.sourceId = source.id;
    row.sourceName = source.name;
    row.sourceType = source.type;
    row.sourceCaption = CaptionOf(source.type);
    row.decisionId = decision->id;
    row.variableName = attribute("VariableName");
    row.completed = IsTrueValue(attribute(kCompleted));
    row.dead = IsTrueValue(attribute("Dead"));
    row.decisionType = attribute("DecisionType");
    return true;
}

void DecisionSession::OnUnlinked(const std::string& from, const std::string& relation, const std::string& to) {
    if (ignoreEvents || !IsResolution(relation)) return;
    // The caption comes from the type in the id, so no lookup is needed for a target that may be
    // gone by now.
    if (rows_.TargetUnlinked(from, to, CaptionOf(ObjectModel::TypeOfId(to)))) emit decisionRowsChanged();
}

// Another connection changed the repository: what it did is not known one
// by one, so the rows are read again, the selection kept by decision and
// target.
void DecisionSession::OnChangedElsewhere() {
    // The caches go even while events are ignored, since what they hold may be out of date either
    // way.
    all_.Clear();
    scoped_.Clear();
    DropScopeTargets();
    // A bulk operation of the editor reloads when it ends.
    if (ignoreEvents) return;
    // Row keys cannot serve here: the counter runs on, so every row gets a new key when it is
    // loaded again.
    std::vector<std::pair<std::string, std::string>> selected;
    for (const DecisionRow& row : rows_.Rows())
        if (row.selected) selected.emplace_back(row.decisionId, row.targetId);
    std::string error;
    if (!LoadDecisions(error)) return;
    for (const auto& [decisionId, targetId] : selected) {
        auto& rows = rows_.Rows();
        auto same = std::find_if(rows.begin(), rows.end(), [&](const DecisionRow& row) {
            return SameText(row.decisionId, decisionId) && SameText(row.targetId, targetId);
        });
        // A row whose target changed leaves the selection with its decision.
        if (same == rows.end()) same = std::find_if(rows.begin(), rows.end(), [&](const DecisionRow& row) {
            return SameText(row.decisionId, decisionId);
        });
        // A decision that no longer has any row drops out of the selection.
        if (same != rows.end()) same->selected = true;
    }
    emit decisionRowsChanged();
}

}  // namespace decisions
