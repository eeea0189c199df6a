/*
 * Turns cross-reference records into a text whose order does not depend on hashing, and moves
 * records between the collector and the host. XrefText hands the records of a source and its other
 * owners to a Printer. That first gathers the attributes of all owners by node id, then prints the
 * source's own entities as a tree, taking each entity's attributes out of the map as it goes. What
 * remains in the map is printed as loose attributes, so this order of steps matters. Relations of
 * all owners come last.
 */
#include "XrefRecords.h"

#include "servicelib/Crossweb.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::string Narrow(const String& text) { return text.ToConstChar(); }

std::string Id(unsigned id) { return Narrow(crossweb::CWIDToString(id)); }

// Points into the caller's records and copies nothing, so it is valid only while they live.
struct OwnedAttr {
    const XrefAttrRecord* attr;
    const std::string* owner;  // null for the source's own
};

// Serves a single Text call: the attribute map is filled there and not cleared.
class Printer {
public:
    Printer(const std::string& source, const std::vector<std::pair<std::string, XrefRecords>>& owners)
        : source_(source), owners_(owners) {}

    std::string Text() {
        out_ = "xref " + QuotedText(source_) + '\n';
        const XrefRecords* own = Own();
        if (own) Header(*own);
        // All owners are gathered before any entity is printed, so that attributes added by
        // another owner still appear under the source's entity.
        for (const auto& [owner, xref] : owners_)
            for (const XrefAttrRecord& attr : xref.attributes)
                attributes_[attr.entity].push_back({&attr, owner == source_ ? nullptr : &owner});
        if (own) Entities(own->entities);
        LooseAttributes();
        // A second id of 0 means there is no second node and is printed as "-".
        for (const auto& [owner, xref] : owners_)
            for (const XrefRelationRecord& r : xref.relations)
                out_ += "relation " + r.tag + ' ' + Id(r.first) + ' ' + r.firstRole + " -> " + (r.second ? Id(r.second) : std::string("-")) + ' ' +
                        r.secondRole + Owner(owner) + '\n';
        return out_;
    }

private:
    // Null when no owner bears the source's name; then no module, file or entity lines are printed
    // and every attribute comes out loose.
    const XrefRecords* Own() const {
        for (const auto& [owner, xref] : owners_)
            if (owner == source_) return &xref;
        return nullptr;
    }

    std::string Owner(const std::string& owner) const { return owner == source_ ? "" : " [" + owner + "]"; }

    void Header(const XrefRecords& own) {
        if (!own.moduleKind.empty() || !own.moduleName.empty())
            out_ += "module " + own.moduleKind + ' ' + QuotedText(own.moduleName) + '\n';
        for (const XrefFileRecord& file : own.files) out_ += "file " + std::to_string(file.number) + ' ' + QuotedText(file.name) + '\n';
    }

    // Depth first, children in record order; an entity whose container is
    // not an entity stands at the top, so every entity is printed once.
    void Entities(const std::vector<XrefEntityRecord>& entities) {
        std::unordered_map<unsigned, std::vector<const XrefEntityRecord*>> children;
        std::unordered_map<unsigned, bool> known;
        // Ids are collected in a pass of their own because a container may come later in the
        // records than what it holds.
        for (const XrefEntityRecord& e : entities) known[e.id] = true;
        std::vector<const XrefEntityRecord*> roots;
        for (const XrefEntityRecord& e : entities) {
            // Container 0, the entity itself or an unknown id makes the entity a root.
            if (e.container != 0 && e.container != e.id && known.count(e.container))
                children[e.container].push_back(&e);
            else
                roots.push_back(&e);
        }
        std::unordered_map<unsigned, bool> printed;
        auto walk = [&](const XrefEntityRecord* root) {
            // An explicit stack replaces recursion, so deep nesting does not use up the call
            // stack.
            std::vector<std::pair<const XrefEntityRecord*, int>> pending{{root, 0}};
            while (!pending.empty()) {
                // Taken as a copy, since pop_back destroys the element.
                const auto [entity, depth] = pending.back();
                pending.pop_back();
                // Stops the walk from going round a cycle, and skips a second record with an id
                // already printed.
                if (!printed.emplace(entity->id, true).second) continue;
                Entity(*entity, depth);
                const auto& below = children[entity->id];
                // Pushed in reverse so that the first child is popped first: for children B and C,
                // C is pushed, then B, and B's whole subtree is printed before C.
                for (auto it = below.rbegin(); it != below.rend(); ++it) pending.emplace_back(*it, depth + 1);
            }
        };
        for (const XrefEntityRecord* root : roots) walk(root);
        // Entities caught in a cycle of containers.
        for (const XrefEntityRecord& e : entities)
            if (!printed.count(e.id)) walk(&e);
    }

    void Entity(const XrefEntityRecord& e, int depth) {
        const std::string indent(std::size_t(depth) * 2, ' ');
        out_ += indent + e.kind + ' ' + Id(e.id) + ' ' + QuotedText(e.text);
        if (e.line >= 0)
            out_ += " at " + std::to_string(e.file + 1) + '.' + std::to_string(e.line + 1) + '.' +
                    std::to_string(e.column + 1);
        // The parent is named only where the nesting does not already show it.
        if (e.parent != 0 && e.parent != e.container) out_ += " parent " + Id(e.parent);
        out_ += '\n';
        const auto found = attributes_.find(e.id);
        if (found == attributes_.end()) return;
        for (const OwnedAttr& a : found->second) out_ += indent + "  " + AttrText(a) + '\n';
        // Removed once printed, so that LooseAttributes finds only those without a printed entity.
        attributes_.erase(found);
    }

    std::string AttrText(const OwnedAttr& a) const {
        return a.attr->name + " = " + QuotedText(a.attr->value) + " (" + AttributeTypeName(a.attr->type) + ")" +
               (a.owner ? " [" + *a.owner + "]" : "");
    }

    // Attributes of nodes without an entity, by node id.
    void LooseAttributes() {
        // The map has no defined order; sorting the ids keeps the text the same from run to run.
        // Within one id, attributes keep the order of owners and records.
        std::vector<unsigned> ids;
        for (const auto& [id, attrs] : attributes_) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (const unsigned id : ids)
            for (const OwnedAttr& a : attributes_[id]) out_ += "attribute " + Id(id) + ' ' + AttrText(a) + '\n';
    }

    const std::string& source_;
    const std::vector<std::pair<std::string, XrefRecords>>& owners_;
    std::unordered_map<unsigned, std::vector<OwnedAttr>> attributes_;
    std::string out_;
};

}  // namespace

XrefRecords TakeCollectedXref() {
    // The collector keeps the repository's record types: its lists are
    // moved whole, not record by record.
    crossweb::Records taken = crossweb::Crossweb.TakeRecords();
    XrefRecords xref;
    xref.entities = std::move(taken.entities);
    xref.attributes = std::move(taken.attributes);
    xref.relations = std::move(taken.relations);
    xref.files = std::move(taken.files);
    xref.moduleKind = std::move(taken.moduleKind);
    xref.moduleName = std::move(taken.moduleName);
    return xref;
}

void KeepXrefRoom(XrefRecords& xref) {
    // Only the entity and attribute lists are handed back; the relations and files stay with the
    // caller.
    crossweb::Crossweb.KeepRoomOf(xref.entities, xref.attributes);
}

std::string XrefText(const std::string& source, const std::vector<std::pair<std::string, XrefRecords>>& owners) {
    return Printer(source, owners).Text();
}
