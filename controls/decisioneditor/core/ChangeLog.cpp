#include "controls/decisioneditor/core/ChangeLog.h"

#include "controls/decisioneditor/core/DecisionModel.h"

#include "repository/ObjectModel.h"

namespace decisions {

namespace {

std::string Join(std::initializer_list<std::string> fields) {
    std::string entry;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) entry += '\n';
        entry += field;
        first = false;
    }
    return entry;
}

// Writes back the values of an attribute list that differ from what the
// object holds, so values nobody changed stay with whoever set them.
void RestoreAttributes(ObjectModel& objects, const ObjectRef& object, const std::string& list) {
    ObjectEdit edit(object.id);
    bool changed = false;
    for (const std::string& item : SplitText(list, '\r')) {
        const auto bar = item.find('|');
        if (item.empty() || bar == std::string::npos) continue;
        const std::string name = item.substr(0, bar), value = item.substr(bar + 1);
        if (objects.Attribute(object.id, name).value_or(std::string()) == value) continue;
        if (value.empty()) edit.Unset(name);
        else edit.Set(name, value);
        changed = true;
    }
    if (changed) objects.Post(edit);
}

// A target that went with its last link is made again; `made` tells.
ObjectRef FindOrMakeTarget(ObjectModel& objects, const std::optional<ObjectRef>& found, const std::string& type,
                           const std::string& name, bool& made) {
    made = !found;
    return found ? *found : objects.NewObject(type, name);
}

// Links or unlinks `b` and `a` by a relation named from `b`.
void Relate(ObjectModel& objects, const ObjectRef& b, const std::string& name, const ObjectRef& a, bool link) {
    const auto relation = ResolveNamedRelation(objects.Model(), b.type, name, a.type);
    if (!relation) throw RepositoryError("no relation " + name + " between " + b.type + " and " + a.type);
    if (link) objects.Link(b.id, relation->relation, a.id);
    else objects.Unlink(b.id, relation->relation, a.id);
}

void UndoOne(ObjectModel& objects, const std::vector<std::string>& f, std::vector<std::string>* removed) {
    const std::string& kind = f[0];
    if (SameText(kind, kAdded) && f.size() >= 3) {
        if (auto object = objects.FindObject(f[1], f[2])) {
            objects.DeleteObjects({object->id});
            if (removed) removed->push_back(object->id);
        }
    } else if (SameText(kind, kLinked) && f.size() >= 6) {
        auto a = objects.FindObject(f[1], f[2]), b = objects.FindObject(f[3], f[4]);
        if (a && b) Relate(objects, *b, f[5], *a, false);
    } else if (SameText(kind, kUnlinked) && f.size() >= 8) {
        const auto foundA = objects.FindObject(f[1], f[2]), foundB = objects.FindObject(f[3], f[4]);
        // A decision deleted meanwhile (with its source) is not made again:
        // nothing would refer to it, so the step is skipped.
        if ((!foundA && SameText(f[1], kDecision)) || (!foundB && SameText(f[3], kDecision))) return;
        bool madeA = false, madeB = false;
        const ObjectRef a = FindOrMakeTarget(objects, foundA, f[1], f[2], madeA);
        if (madeA) RestoreAttributes(objects, a, f[5]);
        const ObjectRef b = FindOrMakeTarget(objects, foundB, f[3], f[4], madeB);
        RestoreAttributes(objects, b, f[6]);
        Relate(objects, b, f[7], a, true);
    } else if (SameText(kind, kAttribute) && f.size() >= 5) {
        if (auto object = objects.FindObject(f[1], f[2])) {
            ObjectEdit edit(object->id);
            if (f[4].empty()) edit.Unset(f[3]);
            else edit.Set(f[3], f[4]);
            objects.Post(edit);
        }
    }
}

}  // namespace

std::string AttributeList(const ObjectModel& objects, const ObjectRef& object) {
    std::string list;
    const ModelEntityType* type = objects.Model().Entity(object.type);
    if (!type) return list;
    for (const std::string& name : type->attributeOrder)
        list += name + "|" + objects.Attribute(object.id, name).value_or(std::string()) + "\r";
    return list;
}

void ChangeLog::Append(std::string undo, std::string redo) {
    changes_.push_back(std::move(undo));
    pending_.push_back(std::move(redo));
    // A change after a Save is asked about again on closing.
    saved_ = false;
}

void ChangeLog::Added(const ObjectRef& object) {
    const std::string entry = Join({kAdded, object.type, object.name});
    Append(entry, entry);
}

void ChangeLog::Linked(const ObjectRef& a, const ObjectRef& b, const std::string& relation) {
    Append(Join({kLinked, a.type, a.name, b.type, b.name, relation}),
           Join({kLinked, b.type, b.name, a.type, a.name, relation}));
}

void ChangeLog::Unlinked(const ObjectRef& a, const ObjectRef& b, const std::string& attrsA, const std::string& attrsB,
                         const std::string& relation) {
    Append(Join({kUnlinked, a.type, a.name, b.type, b.name, attrsA, attrsB, relation}),
           Join({kUnlinked, b.type, b.name, a.type, a.name, relation}));
}

void ChangeLog::Attribute(const ObjectRef& object, const std::string& attribute, const std::string& before,
                          const std::string& after) {
    Append(Join({kAttribute, object.type, object.name, attribute, before}),
           Join({kAttribute, object.type, object.name, attribute, after}));
}

std::vector<std::string> ChangeLog::Save() {
    saved_ = true;
    changes_.clear();
    return TakeModifications();
}

std::vector<std::string> ChangeLog::TakeModifications() {
    std::vector<std::string> taken;
    taken.swap(pending_);
    return taken;
}

void ChangeLog::UndoAll(ObjectModel& objects, std::vector<std::string>* removed) {
    for (auto entry = changes_.rbegin(); entry != changes_.rend(); ++entry) {
        try {
            UndoOne(objects, SplitText(*entry, '\n'), removed);
        } catch (const std::exception&) {
            // A step the repository refuses is skipped; the walk goes on.
        }
    }
    // The modification log holds the redo form of the newest changes only
    // (Save and the close question empty it), so every entry it still
    // holds was just undone.
    const std::size_t undone = std::min(pending_.size(), changes_.size());
    pending_.erase(pending_.end() - std::ptrdiff_t(undone), pending_.end());
    changes_.clear();
}

}  // namespace decisions
