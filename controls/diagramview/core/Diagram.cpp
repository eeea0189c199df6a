/*
 * Stores boxes and edges in lists that keep their order, with a hashed index beside them for
 * finding by key and for the edges at a box. Keys are case-folded on their way into the index and
 * on look-up, while the lists keep the spelling given. Adding and removing go through Diagram so
 * that lists and index change together. An edge needs both of its boxes first, and removing a box
 * takes its edges along.
 */
#include "controls/diagramview/core/Diagram.h"

#include <algorithm>

namespace diagram {

namespace {

QString Folded(const QString& key) { return key.toCaseFolded(); }

}  // namespace

QString BoxKey(const QString& entity, const QString& name) { return entity + u'|' + name; }

// Splits at the first bar, so "A|B|C" gives "A" and "B|C". On false the two outputs are left
// untouched.
bool SplitBoxKey(const QString& key, QString& entity, QString& name) {
    const qsizetype bar = key.indexOf(u'|');
    if (bar < 0) return false;
    entity = key.left(bar);
    name = key.mid(bar + 1);
    return true;
}

QString EdgeKey(const QString& leftKey, const QString& relation, const QString& rightKey) {
    return leftKey + u'\r' + relation + u'\r' + rightKey;
}

// Keys folded for the case-blind look-up, each pointing into its list, and
// the edges at each box in the order they were added.
struct Diagram::Index {
    // Iterators and pointers can be kept here because a std::list leaves them valid while other
    // elements come and go; a vector would not.
    std::unordered_map<QString, std::list<Box>::iterator> boxes;
    std::unordered_map<QString, std::list<Edge>::iterator> edges;
    std::unordered_map<QString, std::vector<Edge*>> connectors;

    // Compares by address and reads the edge's ends, so it must run while the edge is still in its
    // list. For an edge from a box to itself the second pass finds nothing left.
    void Detach(const Edge& edge) {
        for (const QString* end : {&edge.from, &edge.to}) {
            auto at = connectors.find(Folded(*end));
            if (at == connectors.end()) continue;
            auto& list = at->second;
            list.erase(std::remove(list.begin(), list.end(), &edge), list.end());
        }
    }
};

Diagram::Diagram() : index_(std::make_unique<Index>()) {}
Diagram::~Diagram() = default;

// The index goes with the lists, since its iterators would otherwise dangle. The settings stay as
// they are.
void Diagram::Clear() {
    boxes_.clear();
    edges_.clear();
    *index_ = Index{};
}

Box* Diagram::FindBox(const QString& key) {
    auto at = index_->boxes.find(Folded(key));
    return at == index_->boxes.end() ? nullptr : &*at->second;
}

const Box* Diagram::FindBox(const QString& key) const { return const_cast<Diagram*>(this)->FindBox(key); }

Edge* Diagram::FindEdge(const QString& key) {
    auto at = index_->edges.find(Folded(key));
    return at == index_->edges.end() ? nullptr : &*at->second;
}

const Edge* Diagram::FindEdge(const QString& key) const { return const_cast<Diagram*>(this)->FindEdge(key); }

Box* Diagram::AddBox(Box box) {
    // Folded before the box is moved into the list, because the move may empty its key.
    QString folded = Folded(box.key);
    if (index_->boxes.contains(folded)) return nullptr;
    boxes_.push_back(std::move(box));
    auto added = std::prev(boxes_.end());
    index_->boxes.emplace(std::move(folded), added);
    return &*added;
}

Edge* Diagram::AddEdge(Edge edge) {
    QString folded = Folded(edge.key);
    if (index_->edges.contains(folded) || !FindBox(edge.from) || !FindBox(edge.to)) return nullptr;
    edges_.push_back(std::move(edge));
    auto added = std::prev(edges_.end());
    index_->edges.emplace(std::move(folded), added);
    index_->connectors[Folded(added->from)].push_back(&*added);
    // An edge from a box to itself is entered once; Connectors still reports both of its ends.
    if (Folded(added->to) != Folded(added->from)) index_->connectors[Folded(added->to)].push_back(&*added);
    return &*added;
}

bool Diagram::RemoveEdge(const QString& key) {
    auto at = index_->edges.find(Folded(key));
    if (at == index_->edges.end()) return false;
    auto edge = at->second;
    // The list element goes last: Detach still reads it, and the index must not keep an iterator
    // to it.
    index_->edges.erase(at);
    index_->Detach(*edge);
    edges_.erase(edge);
    return true;
}

bool Diagram::RemoveBox(const QString& key) {
    const QString folded = Folded(key);
    auto at = index_->boxes.find(folded);
    if (at == index_->boxes.end()) return false;
    if (auto connected = index_->connectors.find(folded); connected != index_->connectors.end()) {
        // The keys are copied first because RemoveEdge shortens the very vector that connected
        // refers to.
        QStringList edgeKeys;
        for (const Edge* edge : connected->second) edgeKeys << edge->key;
        for (const QString& edgeKey : edgeKeys) RemoveEdge(edgeKey);
        index_->connectors.erase(folded);
    }
    auto box = at->second;
    index_->boxes.erase(at);
    boxes_.erase(box);
    return true;
}

// An edge from a box to itself yields two entries, index 0 and then 1. The pointers hold until
// their edge is removed or the diagram is cleared.
std::vector<Connector> Diagram::Connectors(const QString& boxKey) const {
    std::vector<Connector> ends;
    const QString folded = Folded(boxKey);
    auto at = index_->connectors.find(folded);
    if (at == index_->connectors.end()) return ends;
    for (const Edge* edge : at->second) {
        if (Folded(edge->from) == folded) ends.push_back({edge, 0});
        if (Folded(edge->to) == folded) ends.push_back({edge, 1});
    }
    return ends;
}

QStringList Diagram::SelectedKeys() const {
    QStringList keys;
    for (const Box& box : boxes_)
        if (box.selected) keys << box.key;
    return keys;
}

// The first spelling stays: adding "table|a" after "TABLE|A" returns false and changes nothing.
bool KeyList::Add(const QString& key) {
    if (Contains(key)) return false;
    keys_ << key;
    return true;
}

// Stops at the first match, which is the only one because Add admits no second spelling.
bool KeyList::Remove(const QString& key) {
    for (qsizetype i = 0; i < keys_.size(); ++i) {
        if (keys_[i].compare(key, Qt::CaseInsensitive) == 0) {
            keys_.removeAt(i);
            return true;
        }
    }
    return false;
}

bool KeyList::Contains(const QString& key) const { return keys_.contains(key, Qt::CaseInsensitive); }

}  // namespace diagram
