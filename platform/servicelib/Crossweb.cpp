/*
 * Collects a program's entities, attributes and relations as they are generated, then serves them
 * by number. The global Crossweb turns nodes into ids, drops repeats and appends to flat lists;
 * chains of indexes kept beside those lists find a node's or a pair's earlier records, so lists
 * and chains must grow and be emptied together. TakeRecords hands the lists over and starts
 * afresh, while RecordingCollector watches the calls themselves. CTBase reads a set of records:
 * its first query that needs the tables builds them, and later ones answer from them by an
 * entity's position.
 */
#include "servicelib/Crossweb.h"

#include "baselib/Node.h"

#include <algorithm>
#include <charconv>

namespace crossweb {
namespace {

String BoolText(bool value) { return String(value ? "true" : "false"); }

std::string Narrow(std::u16string_view units) {
    std::string narrow;
    Utf8Into(narrow, units);
    return narrow;
}

std::string Narrow(const String& text) { return Narrow(text.view()); }

// What a text holds without a block of its own.
const std::size_t kInlineText = std::string().capacity();

// The next long text of `kept` from `cursor` on, swapped into the empty
// `text`; each kept record is looked at once a program.
template <class Record>
void TakeKeptText(std::vector<Record>& kept, std::size_t& cursor, std::string Record::*field, std::string& text,
                  std::size_t size) {
    // The size only decides whether a kept block is worth taking. Callers with UTF-16 text pass
    // its count of units, not bytes: with 15 bytes of inline room, ten characters of three bytes
    // each count as 10 and take no block, and the string then grows by itself.
    if (size <= kInlineText) return;
    while (cursor < kept.size()) {
        std::string& room = kept[cursor++].*field;
        if (room.capacity() <= kInlineText) continue;
        // The swapped-in block still holds the text of its former record, so the caller must
        // replace the content, not append to it.
        text.swap(room);
        return;
    }
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A value written over the one before: appended to the emptied text (an
// assignment of the library's runs its general replace for every value).
void SetText(std::string& value, std::string_view text) {
    value.clear();
    value.append(text.data(), text.size());
}

std::string NodeText(CNode* node) {
    if (!node) return "-";
    const String id = GetCWID(node);
    return id.isEmpty() ? "?" : id.ToConstChar();
}

// The pair of ends as a key of a pointer map: the ids in one word, turned so
// that the low bits of the second id, which the map's hash skips as a
// pointer's alignment, count.
const void* EndsKey(unsigned first, unsigned second) {
    // Ids 1 and 2 make 0x100000002, turned left by three bits 0x800000010. Turning loses no bits,
    // so with 64-bit pointers different pairs keep different keys. The result is only a key and
    // must not be dereferenced.
    const std::uint64_t ends = std::uint64_t(first) << 32 | second;
    return reinterpret_cast<const void*>(std::uintptr_t(ends << 3 | ends >> 61));
}

}  // namespace

Relationship::Relationship(const String& tag, const String& firstRole, const String& secondRole)
    : tag(Narrow(tag)), firstRole(Narrow(firstRole)), secondRole(Narrow(secondRole)) {}

bool Records::IsEmpty() const {
    return entities.empty() && attributes.empty() && relations.empty() && files.empty() && moduleKind.empty() &&
           moduleName.empty();
}

// The operations listed here print their node even when it is null, as "-"; a second node is
// printed only when there is one. A node without an id prints as "?".
std::string CollectorCall::Text() const {
    static const char* const kWithNode[] = {"GenEntity", "GenAttr", "GenRelation", "GenPortWithAttrs", "CreateCWID",
                                            "IncOffset"};
    std::string line = operation;
    if (std::find(std::begin(kWithNode), std::end(kWithNode), operation) != std::end(kWithNode))
        line += ' ' + NodeText(node);
    if (other) line += ' ' + NodeText(other);
    for (const String& text : texts) line += " \"" + text.ToConstChar() + '"';
    if (operation == "GenFile" || operation == "GenEntity") line += ' ' + std::to_string(number);
    return line;
}

CCrossweb Crossweb;

// An id is made only when none was given and there is a node. Asking for one needlessly would
// shift the ids of later nodes, as they go in order of asking.
String CCrossweb::AddLazyCWID(const String&, const String&, const String&, const String& id, CNode* node) {
    if (!id.isEmpty() || !node) return id;
    return CWIDToString(crossweb::CreateCWID(node));
}

// Calls the watcher without testing it, so one must be set. The texts are copied into the call,
// which may therefore be kept after the caller's strings are gone.
void CCrossweb::Tell(const char* operation, CNode* node, CNode* other, std::initializer_list<const String*> texts,
                     int number) {
    CollectorCall call{operation, node, other, {}, number};
    for (const String* text : texts) call.texts.push_back(*text);
    watcher_(call);
}

// Only looks the node up: asking makes neither an id nor a record for it.
bool CCrossweb::HasEntity(CNode* node) const {
    const NodeRecords* records = FindRecords(node);
    return records && records->entity != kNone;
}

Word::Word(const char16_t* units) : text(units), narrow(text.ToConstChar()) {}

void CCrossweb::GenEntity(const String& kind, CNode* node, CNode* parent, const String& text, int flags) {
    AddEntity(kind, nullptr, node, parent, text.view(), flags);
}

void CCrossweb::GenEntity(const Word& kind, CNode* node, CNode* parent, const String& text, int flags) {
    AddEntity(kind.text, &kind.narrow, node, parent, text.view(), flags);
}

void CCrossweb::GenEntity(const Word& kind, CNode* node, CNode* parent, std::u16string_view text, int flags) {
    AddEntity(kind.text, &kind.narrow, node, parent, text, flags);
}

void CCrossweb::AddEntity(const String& kind, const std::string* narrow, CNode* node, CNode* parent,
                          std::u16string_view text, int flags) {
    // Told before any check, so the watcher also sees calls that add nothing, such as one with a
    // null node or a second entity for the same node.
    if (watcher_) {
        const String shown(text);
        Notify("GenEntity", node, parent, {&kind, &shown}, flags);
    }
    if (!node) return;
    NodeRecords& records = RecordsOf(node);  // the node's id before the parent's: ids go in order of asking
    // The first entity of a node stands; a later call changes neither its kind nor its text.
    if (records.entity != kNone) return;
    // The index the new entity will have, so it must be taken before the entity is appended.
    records.entity = records_.entities.size();
    const unsigned id = records.id;
    // The container is the innermost open level, or 0 outside all levels. It is independent of the
    // parent, which the caller names.
    const unsigned container = levels_.empty() ? 0 : levels_.back();
    const unsigned parentId =
        !levels_.empty() && parent == levelNodes_.back() ? levels_.back() : crossweb::CreateCWID(parent);
    // Made in place, its kind appended to the empty text (copied once); the
    // text narrowed straight into it.
    Entity& entity = records_.entities.emplace_back();
    TakeKeptText(keptEntities_, keptEntity_, &Entity::text, entity.text, text.size());
    entity.id = id;
    entity.container = container;
    entity.parent = parentId;
    if (narrow)
        entity.kind.append(*narrow);
    else
        entity.kind = Narrow(kind);
    Utf8Into(entity.text, text);
    const FileCoordinate& start = node->NodeStart();
    // Without a valid line and column the file is left unset too, so an entity has either a whole
    // position or none.
    if (start.Line() >= 0 && start.Column() >= 0) {
        entity.file = start.File();
        entity.line = start.Line();
        entity.column = start.Column();
    }
}

// Each id entry remembers the node's index in nodes_. Reset empties nodes_ but leaves those
// indexes behind, so an index counts only if it is in range and the record there names this very
// node; otherwise a new record is appended and the index overwritten.
CCrossweb::NodeRecords& CCrossweb::RecordsOfAnother(CNode* node) {
    detail::IdEntry& entry = detail::EntryOfCWID(node);
    if (entry.beside >= nodes_.size() || nodes_[entry.beside].node != node) {
        entry.beside = unsigned(nodes_.size());
        nodes_.push_back({node});
    }
    NodeRecords& records = nodes_[entry.beside];
    records.id = entry.id;
    lastNode_ = node;
    // Appending to nodes_ can move its records, so the remembered pointer is renewed here each
    // time. A reference to a record from an earlier call may no longer hold.
    lastRecords_ = &records;
    return records;
}

const CCrossweb::NodeRecords* CCrossweb::FindRecords(const CNode* node) const {
    const detail::IdEntry* entry = node ? detail::FindCWIDEntry(node) : nullptr;
    if (!entry || entry->beside >= nodes_.size() || nodes_[entry->beside].node != node) return nullptr;
    return &nodes_[entry->beside];
}

// Swaps instead of copying: the caller gets back the lists kept until now, and the cursors return
// to the start. The lists taken in serve only for the blocks of their texts, not for their
// records.
void CCrossweb::KeepRoomOf(std::vector<Entity>& entities, std::vector<Attribute>& attributes) {
    keptEntities_.swap(entities);
    keptAttributes_.swap(attributes);
    keptEntity_ = keptAttribute_ = 0;
}

// Finds the node's attribute by walking its chain from the newest back, or appends one. If node A
// owns attributes 0 and 2 and node B owns 1, earlierAttribute_ is none, none, 0 and A's last is 2.
// A name set again keeps its place and takes the new type. The returned reference holds only until
// the next attribute is appended, so the value must be written at once.
std::string& CCrossweb::AttributeValue(CNode* node, std::string_view name, AttrType type, std::size_t size) {
    NodeRecords& records = RecordsOf(node);
    const unsigned id = records.id;
    std::size_t& last = records.lastAttribute;
    for (std::size_t index = last; index != kNone; index = earlierAttribute_[index]) {
        Attribute& attribute = records_.attributes[index];
        if (attribute.name != name) continue;
        attribute.type = int(type);
        return attribute.value;
    }
    // One link is pushed for each attribute appended, so both lists share their indexes. The old
    // head has to be saved before it is overwritten on the next line.
    earlierAttribute_.push_back(last);
    last = records_.attributes.size();
    // Made in place, its name appended to the empty text (no assignment's
    // general replace); the caller writes the value.
    Attribute& attribute = records_.attributes.emplace_back();
    attribute.entity = id;
    attribute.name.append(name.data(), name.size());
    attribute.type = int(type);
    TakeKeptText(keptAttributes_, keptAttribute_, &Attribute::value, attribute.value, size);
    return attribute.value;
}

void CCrossweb::GenAttr(CNode* node, const String& name, const String& value) {
    AddAttr(node, name, Narrow(name), value.view());
}
void CCrossweb::GenAttr(CNode* node, const String& name, const char* value) { AddAttr(node, name, Narrow(name), value); }
void CCrossweb::GenAttr(CNode* node, const String& name, int value) { AddAttr(node, name, Narrow(name), value); }
void CCrossweb::GenAttr(CNode* node, const String& name, bool value) { AddAttr(node, name, Narrow(name), value); }
void CCrossweb::GenAttr(CNode* node, const Word& name, const String& value) {
    AddAttr(node, name, name.narrow, value.view());
}
void CCrossweb::GenAttr(CNode* node, const Word& name, std::u16string_view value) {
    AddAttr(node, name, name.narrow, value);
}
void CCrossweb::GenAttr(CNode* node, const Word& name, const char* value) { AddAttr(node, name, name.narrow, value); }
void CCrossweb::GenAttr(CNode* node, const Word& name, int value) { AddAttr(node, name, name.narrow, value); }
void CCrossweb::GenAttr(CNode* node, const Word& name, bool value) { AddAttr(node, name, name.narrow, value); }

void CCrossweb::AddAttr(CNode* node, const String& name, std::string_view narrow, std::u16string_view value) {
    if (watcher_) {
        const String shown(value);
        Notify("GenAttr", node, nullptr, {&name, &shown}, 0);
    }
    if (node) Utf8Into(AttributeValue(node, narrow, AttrType::Text, value.size()), value);
}

// A null value is stored as an empty text. With a watcher set, the call goes through the UTF-16
// form, which does the telling, so it is told once.
void CCrossweb::AddAttr(CNode* node, const String& name, std::string_view narrow, const char* value) {
    const std::string_view text = value ? value : "";
    // ASCII is its own UTF-8; other bytes are read as String reads them.
    if (watcher_ || !IsAscii(text)) return AddAttr(node, name, narrow, String(value ? value : "").view());
    if (node) SetText(AttributeValue(node, narrow, AttrType::Text), text);
}

void CCrossweb::AddAttr(CNode* node, const String& name, std::string_view narrow, int value) {
    if (watcher_) {
        const String text = Whole(value);
        Notify("GenAttr", node, nullptr, {&name, &text}, 0);
    }
    if (!node) return;
    char digits[16];
    // The digits are not null-terminated, so the view is cut by the returned end. The longest
    // 32-bit value, -2147483648, takes 11 of the 16 characters.
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetText(AttributeValue(node, narrow, AttrType::Integer), std::string_view(digits, std::size_t(end - digits)));
}

void CCrossweb::AddAttr(CNode* node, const String& name, std::string_view narrow, bool value) {
    if (watcher_) {
        const String text = BoolText(value);
        Notify("GenAttr", node, nullptr, {&name, &text}, 0);
    }
    if (node) SetText(AttributeValue(node, narrow, AttrType::Boolean), value ? "true" : "false");
}

// A relation is dropped when the same pair already has one with the same tag; the roles are not
// compared. From 5 to 9 with tags A, B, A, the third adds nothing, while A from 9 to 5 is a pair
// of its own.
void CCrossweb::GenRelation(const Relationship* relationship, CNode* first, CNode* second) {
    if (watcher_) {
        const String tag(relationship ? relationship->tag : std::string());
        Notify("GenRelation", first, second, {&tag}, 0);
    }
    if (!relationship || !first) return;
    // The first end asks for its id before the second, which fixes the numbers when both nodes are
    // new.
    const unsigned from = crossweb::CreateCWID(first);
    const unsigned to = crossweb::CreateCWID(second);
    std::size_t& last = lastRelationOf_.Insert(EndsKey(from, to), kNone);
    for (std::size_t index = last; index != kNone; index = earlierRelation_[index])
        if (records_.relations[index].tag == relationship->tag) return;
    // As with attributes, one link for each relation: it points to the pair's previous relation,
    // and the map then holds the newest as the head of the chain.
    earlierRelation_.push_back(last);
    last = records_.relations.size();
    records_.relations.emplace_back(relationship->tag, relationship->firstRole, relationship->secondRole, from, to);
}

void CCrossweb::GenPortWithAttrs(CNode* node, const String& direction, const String& portType,
                                 const String& portName, CNode* parent, const String& value, int flags,
                                 const String& text) {
    Notify("GenPortWithAttrs", node, parent, {&direction, &portType, &portName, &value, &text}, flags);
    auto watcher = std::move(watcher_);  // the port's parts are not calls of their own
    GenEntity(String("PORT"), node, parent, text, flags);
    // These are written even if the node already had an entity and the call above added none.
    // Direction, type and name are stored even when empty; an empty value leaves no PortValue at
    // all.
    if (node) {
        Utf8Into(AttributeValue(node, "DIRECT", AttrType::Text), direction.view());
        Utf8Into(AttributeValue(node, "PORTTYPE", AttrType::Text), portType.view());
        Utf8Into(AttributeValue(node, "PORTNAME", AttrType::Text), portName.view());
        if (!value.isEmpty()) Utf8Into(AttributeValue(node, "PortValue", AttrType::Text), value.view());
    }
    watcher_ = std::move(watcher);
}

void CCrossweb::SetModule(const String& kind, const String& name) {
    Notify("SetModule", nullptr, nullptr, {&kind, &name}, 0);
    records_.moduleKind = Narrow(kind);
    records_.moduleName = Narrow(name);
}

// Each call appends, so a number given twice stands twice in the list.
void CCrossweb::GenFile(int number, const String& name) {
    Notify("GenFile", nullptr, nullptr, {&name}, number);
    records_.files.emplace_back(number, Narrow(name));
}

// Closes all open levels at once: entities generated afterwards get container 0. The records
// collected so far stay.
void CCrossweb::ConvertToStatic() {
    Notify("ConvertToStatic", nullptr, nullptr, {}, 0);
    levels_.clear();
    levelNodes_.clear();
}

Records CCrossweb::TakeRecords() {
    Records taken = std::move(records_);
    // The chains and the node records hold indexes into the lists just moved away, so they must be
    // emptied before anything new is collected. Reset also brings the moved-from lists into a
    // known empty state.
    Reset();
    // The next program's records are about as many: room for them now, not
    // moved over and over as they come.
    records_.entities.reserve(taken.entities.size());
    records_.attributes.reserve(taken.attributes.size());
    records_.relations.reserve(taken.relations.size());
    return taken;
}

// Leaves the watcher, the kept texts and the node ids as they are; whoever wants ids to start anew
// calls ResetCWIDs as well.
void CCrossweb::Reset() {
    // Emptied, the room kept: a run resets before every program.
    records_.entities.clear();
    records_.attributes.clear();
    records_.relations.clear();
    records_.files.clear();
    records_.moduleKind.clear();
    records_.moduleName.clear();
    nodes_.clear();
    // The remembered record lay in nodes_, which was just emptied; forgetting the node keeps its
    // pointer from being used again.
    lastNode_ = nullptr;
    lastRelationOf_.Clear();
    earlierAttribute_.clear();
    earlierRelation_.clear();
    levels_.clear();
    levelNodes_.clear();
}

RecordingCollector::RecordingCollector() {
    Crossweb.Reset();
    ResetCWIDs();
    // The watcher holds this object's address, so the object must stay in place while it watches,
    // and the destructor removes the watcher first.
    Crossweb.Watch([this](const CollectorCall& call) { calls_.push_back(call); });
}

RecordingCollector::~RecordingCollector() {
    Crossweb.Watch(nullptr);
    Crossweb.Reset();
    ResetCWIDs();
}

std::vector<CollectorCall> RecordingCollector::CallsOf(const std::string& operation) const {
    std::vector<CollectorCall> found;
    for (const CollectorCall& call : calls_)
        if (call.operation == operation) found.push_back(call);
    return found;
}

// Ids are looked up now, not when the call was made: a node that had no id at its call shows one
// here if it got it since. The calls hold plain node pointers, so call this while the nodes still
// exist.
std::string RecordingCollector::Text() const {
    std::string text;
    for (const CollectorCall& call : calls_) text += call.Text() + '\n';
    return text;
}

// ---------------------------------------------------------------------------

CTBase::CTBase(const Records& records) : records_(records) {}
CTBase::CTBase() : records_(Crossweb.Collected()) {}

namespace {

// Numbers names in order of first appearance: A, B, A give 0, 1, 0. Without add, an unknown name
// gives -1 and the list stays as it is.
int IndexOf(std::vector<std::string>& names, const std::string& name, bool add) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end()) return int(at - names.begin());
    if (!add) return -1;
    names.push_back(name);
    return int(names.size()) - 1;
}

}  // namespace

// Runs once, at the first query that needs it; records added later do not show up in these tables.
// An entity's number is its position in the records, and the values are pointers into the records,
// which must therefore stay unchanged while the tables are used.
void CTBase::BuildArrays() {
    built_ = true;
    types_.clear();
    typeNames_.clear();
    tags_.clear();
    names_.clear();
    seqById_.clear();
    const std::size_t count = records_.entities.size();
    entities_.assign(count, CTEntity());
    values_.assign(count, {});
    outgoing_.assign(count, {});
    incoming_.assign(count, {});
    for (std::size_t seq = 0; seq < count; ++seq) {
        const Entity& entity = records_.entities[seq];
        // When an id occurs twice, emplace keeps the first, so attributes and relations go to the
        // earlier entity.
        seqById_.emplace(entity.id, int(seq));
        entities_[seq].type = IndexOf(types_, entity.kind, true);
        // The container remains an id, not a position; GetSeqId turns it into one. Only 0, meaning
        // no container, becomes -1.
        entities_[seq].container = entity.container == 0 ? -1 : int(entity.container);
    }
    for (const std::string& type : types_) typeNames_.emplace_back(type);
    for (const Attribute& attribute : records_.attributes) {
        const int attr = IndexOf(names_, attribute.name, true);
        const auto at = seqById_.find(attribute.entity);
        // Attributes of an unknown entity are skipped, though their name has already got a number.
        // If an entity has the same name twice, the later value wins.
        if (at != seqById_.end()) values_[std::size_t(at->second)][attr] = &attribute.value;
    }
    for (const Relation& relation : records_.relations) {
        const int tag = IndexOf(tags_, relation.tag, true);
        const auto from = seqById_.find(relation.first);
        const auto to = seqById_.find(relation.second);
        // A relation is left out unless both ends are entities here; its tag is numbered all the
        // same, so GetIndexRel can find a tag that has no edges.
        if (from == seqById_.end() || to == seqById_.end()) continue;
        outgoing_[std::size_t(from->second)].emplace_back(tag, to->second);
        incoming_[std::size_t(to->second)].emplace_back(tag, from->second);
    }
}

int CTBase::GetIndexRel(const String& tag) {
    if (!built_) BuildArrays();
    return IndexOf(tags_, Narrow(tag), false);
}

int CTBase::GetIndexAttr(const String& name) {
    if (!built_) BuildArrays();
    return IndexOf(names_, Narrow(name), false);
}

const String& CTBase::GetEntityType(int type) {
    static const String none;
    if (!built_) BuildArrays();
    return type >= 0 && std::size_t(type) < typeNames_.size() ? typeNames_[std::size_t(type)] : none;
}

// An empty type matches every kind and a negative file every file. The third parameter is not
// used. The count returned is the size of the list.
std::vector<int> CTBase::GetFileEtities(int file, const String& type, int, int& count) {
    if (!built_) BuildArrays();
    std::vector<int> found;
    const std::string kind = Narrow(type);
    for (std::size_t seq = 0; seq < records_.entities.size(); ++seq) {
        const Entity& entity = records_.entities[seq];
        if (!kind.empty() && entity.kind != kind) continue;
        if (file >= 0 && entity.file != file) continue;
        found.push_back(int(seq));
    }
    count = int(found.size());
    return found;
}

// Direction 1 follows relations from first to second; any other value goes the opposite way. The
// -1 that GetIndexRel gives for an unknown tag matches no edge, so the result is empty.
std::vector<int> CTBase::GetRelatedEntities(int seq, int relation, int direction) {
    if (!built_) BuildArrays();
    std::vector<int> found;
    if (seq < 0 || std::size_t(seq) >= entities_.size()) return found;
    const auto& edges = direction == 1 ? outgoing_[std::size_t(seq)] : incoming_[std::size_t(seq)];
    for (const auto& [tag, other] : edges)
        if (tag == relation) found.push_back(other);
    return found;
}

// An attribute that is missing, an unknown attribute number and a position out of range all give
// an empty text, the same as an attribute stored empty.
String CTBase::GetAttrValue(int seq, int attr) {
    if (!built_) BuildArrays();
    if (seq < 0 || std::size_t(seq) >= values_.size()) return String();
    const auto& values = values_[std::size_t(seq)];
    const auto at = values.find(attr);
    return at == values.end() ? String() : String(*at->second);
}

const CTBase::CTEntity& CTBase::GetEntity(int seq) {
    static const CTEntity none;
    if (!built_) BuildArrays();
    return seq >= 0 && std::size_t(seq) < entities_.size() ? entities_[std::size_t(seq)] : none;
}

int CTBase::GetEntityCount() {
    if (!built_) BuildArrays();
    return int(entities_.size());
}

// Reads the records directly, so it needs no tables. Out of range gives 0, the value that also
// stands for no container.
unsigned CTBase::GetSerialId(int seq) {
    return seq >= 0 && std::size_t(seq) < records_.entities.size() ? records_.entities[std::size_t(seq)].id : 0;
}

int CTBase::GetSeqId(unsigned id) {
    if (!built_) BuildArrays();
    const auto at = seqById_.find(id);
    return at == seqById_.end() ? -1 : at->second;
}

}  // namespace crossweb
