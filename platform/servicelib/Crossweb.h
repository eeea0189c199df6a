#pragma once
// The cross-reference collector: the entities, attributes, relations, files
// and module record that the cross-reference export of a program sends, kept
// in memory until the host takes them.
//
// Every record names its node by the node's cross-reference id
// (CrosswebIds.h): an entity is made for a node and carries the node's id;
// an attribute or a relation refers to ids, so a later run on the restored
// model (whose ids are re-seeded from the saved ones) can add attributes to
// entities written before.
//
// The records keep their texts as UTF-8, the form the host stores and
// prints: a text is narrowed once, when it is sent.
//
// Nesting: IncOffset(node) opens the level of the node's entity and DecOffset
// closes the innermost one. An entity's container is the entity whose level is
// innermost open when the entity is made (0 at the top); its parent is the
// node the caller names.
#include "baselib/PointerMap.h"
#include "baselib/String.h"
#include "baselib/XrefRecordTypes.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/Export.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CNode;

namespace crossweb {

// A relation kind: its tag and the roles of its first and second end.
class SERVICELIB_API Relationship {
public:
    Relationship(const String& tag, const String& firstRole, const String& secondRole);

    std::string tag;
    std::string firstRole;
    std::string secondRole;
};

// A kind or attribute name an export sends many times, with its UTF-8 form
// made once (a String argument is narrowed at every call).
struct SERVICELIB_API Word {
    explicit Word(const char16_t* units);
    operator const String&() const { return text; }

    String text;
    std::string narrow;
};

// Value types of attributes, numbered as the entity-relationship store
// numbers them.
enum class AttrType : int { Text = 0, Integer = 1, Boolean = 3 };

// The records as the repository keeps them: an export's records are handed
// over by moving the lists. An attribute's type is its AttrType's number.
using Attribute = XrefAttrRecord;
using Entity = XrefEntityRecord;
using Relation = XrefRelationRecord;
using File = XrefFileRecord;

// Everything one export sent, in the order it was sent. Entities are unique
// by id (a second GenEntity for a node keeps the first); attributes are
// unique by (entity, name), in the order of their first setting, the last
// value winning; relations are unique by (tag, first, second).
struct SERVICELIB_API Records {
    std::vector<Entity> entities;
    std::vector<Attribute> attributes;
    std::vector<Relation> relations;
    std::vector<File> files;
    std::string moduleKind, moduleName;

    bool IsEmpty() const;
};

// One call on the collector, as a test records it.
struct SERVICELIB_API CollectorCall {
    std::string operation;    // "GenEntity", "GenAttr", "GenRelation", "GenPortWithAttrs",
                              // "CreateCWID", "IncOffset", "DecOffset", "SetModule",
                              // "GenFile", "ConvertToStatic"
    CNode* node = nullptr;    // the node the call is about (the first end of a relation)
    CNode* other = nullptr;   // the parent, or the second end of a relation
    std::vector<String> texts;  // the texts in argument order (a relation: its tag);
                                // an attribute: name, value
    int number = 0;           // GenFile's file number; the -1 of GenEntity
    std::string Text() const; // one readable line
};

class SERVICELIB_API CCrossweb {
public:
    // The "CWID"/"PortId" text of an entity-relationship record about
    // `node`: `id` when not empty, else the node's id (made now). The entity
    // name, kind and attribute name say which record asks.
    String AddLazyCWID(const String& entityName, const String& kind, const String& attribute, const String& id,
                       CNode* node);

    // Gives the node its id (the same id on every call); 0 for null.
    unsigned CreateCWID(CNode* node) {
        Notify("CreateCWID", node, nullptr, {}, 0);
        return crossweb::CreateCWID(node);
    }

    // An entity of `kind` for `node`, under `parent` (may be null), with a
    // one-line text. `flags` is accepted and kept for callers that pass -1.
    void GenEntity(const String& kind, CNode* node, CNode* parent, const String& text, int flags);
    void GenEntity(const Word& kind, CNode* node, CNode* parent, const String& text, int flags);
    // A text the caller holds (a node's name), narrowed without a String.
    void GenEntity(const Word& kind, CNode* node, CNode* parent, std::u16string_view text, int flags);
    // An attribute of the node's entity; a second value of a name replaces the first.
    void GenAttr(CNode* node, const String& name, const String& value);
    void GenAttr(CNode* node, const String& name, const char* value);
    void GenAttr(CNode* node, const String& name, int value);
    void GenAttr(CNode* node, const String& name, bool value);
    void GenAttr(CNode* node, const Word& name, const String& value);
    void GenAttr(CNode* node, const Word& name, std::u16string_view value);
    void GenAttr(CNode* node, const Word& name, const char* value);
    void GenAttr(CNode* node, const Word& name, int value);
    void GenAttr(CNode* node, const Word& name, bool value);
    // A relation of the record's kind; `second` may be null. A null record is ignored.
    void GenRelation(const Relationship* relationship, CNode* first, CNode* second);
    // A "PORT" entity with its "DIRECT", "PORTTYPE" and "PORTNAME"
    // attributes (in that order); `value`, when not empty, is its
    // "PortValue" attribute.
    void GenPortWithAttrs(CNode* node, const String& direction, const String& portType, const String& portName,
                          CNode* parent, const String& value, int flags, const String& text);
    // Opens the level of the node's entity; DecOffset closes the innermost
    // one (nothing when none is open).
    void IncOffset(CNode* node) {
        Notify("IncOffset", node, nullptr, {}, 0);
        levels_.push_back(crossweb::CreateCWID(node));
        levelNodes_.push_back(node);
    }
    void DecOffset() {
        Notify("DecOffset", nullptr, nullptr, {}, 0);
        if (levels_.empty()) return;
        levels_.pop_back();
        levelNodes_.pop_back();
    }

    void SetModule(const String& kind, const String& name);
    void GenFile(int number, const String& name);
    // Ends the export: closes any level left open. The records stay until
    // taken or reset.
    void ConvertToStatic();

    // Whether this export made an entity for the node.
    bool HasEntity(CNode* node) const;
    const Records& Collected() const { return records_; }
    // Hands the records over and starts empty (ids stay: they belong to the program).
    Records TakeRecords();
    // Forgets the records and the open levels.
    void Reset();
    // Takes back records handed over and done with (the lists are swapped
    // with the ones kept before): their long texts' room serves the next
    // program's, which then allocate nothing.
    void KeepRoomOf(std::vector<Entity>& entities, std::vector<Attribute>& attributes);

    // Tests watch the calls: every call is handed to `watcher` before it is
    // carried out (an empty function stops watching).
    void Watch(std::function<void(const CollectorCall&)> watcher) { watcher_ = std::move(watcher); }

private:
    // Hands the call to the watcher, when there is one (tests only: an
    // export's call is not copied).
    void Notify(const char* operation, CNode* node, CNode* other, std::initializer_list<const String*> texts,
                int number) {
        if (watcher_) Tell(operation, node, other, texts, number);
    }
    void Tell(const char* operation, CNode* node, CNode* other, std::initializer_list<const String*> texts, int number);
    // The calls of both forms of a kind or name (`narrow`: null to narrow
    // `kind` when an entity is made).
    void AddEntity(const String& kind, const std::string* narrow, CNode* node, CNode* parent,
                   std::u16string_view text, int flags);
    void AddAttr(CNode* node, const String& name, std::string_view narrow, std::u16string_view value);
    void AddAttr(CNode* node, const String& name, std::string_view narrow, const char* value);
    void AddAttr(CNode* node, const String& name, std::string_view narrow, int value);
    void AddAttr(CNode* node, const String& name, std::string_view narrow, bool value);
    // The value of the node's (not null) attribute `name`, for the caller to
    // write: a new attribute's, or the one set before, which it replaces.
    // `size` is the value's length when known: a long one is given kept room.
    std::string& AttributeValue(CNode* node, std::string_view name, AttrType type, std::size_t size = 0);

    Records records_;
    // Look-ups by node: a node's records are found through its id's entry,
    // which keeps their index beside the id (one look-up for both). An
    // entity has a handful of attributes and a pair of ends a relation or
    // two, so a short chain searched in place beats a map per entity. A
    // chain runs from the last record added back through the earlier ones
    // (`earlier*_`, by index; kNone ends it): no list of its own to allocate
    // per entity.
    static constexpr std::size_t kNone = ~std::size_t(0);
    struct NodeRecords {
        const CNode* node = nullptr;
        unsigned id = 0;                    // the node's id
        std::size_t entity = kNone;         // index in entities
        std::size_t lastAttribute = kNone;  // index in attributes
    };
    std::vector<NodeRecords> nodes_;
    // The node asked for last and its records: an export sends a node's
    // entity and attributes in a row. Only RecordsOfAnother adds to nodes_,
    // so the records stay where they are until another node is asked for.
    // The node's id is made when it has none (not null).
    NodeRecords& RecordsOf(CNode* node) { return node == lastNode_ ? *lastRecords_ : RecordsOfAnother(node); }
    NodeRecords& RecordsOfAnother(CNode* node);
    // The node's records of this export, or null; nothing is made.
    const NodeRecords* FindRecords(const CNode* node) const;
    CNode* lastNode_ = nullptr;
    NodeRecords* lastRecords_ = nullptr;
    // (first, second) -> index in relations: an open-addressing table keyed by
    // the pair's ids packed into one word (never 0: a first end has an id), so
    // a new pair allocates nothing.
    PointerMap<std::size_t> lastRelationOf_;
    std::vector<std::size_t> earlierAttribute_, earlierRelation_;
    std::vector<unsigned> levels_;  // ids of the open levels, innermost last
    // Their nodes: an entity's parent is most often the innermost level's,
    // whose id is then at hand.
    std::vector<const CNode*> levelNodes_;
    std::function<void(const CollectorCall&)> watcher_;
    // Records handed back (the lists swapped, not walked): their long texts
    // are taken in order, from the cursor on, by new records that need room.
    std::vector<Entity> keptEntities_;
    std::vector<Attribute> keptAttributes_;
    std::size_t keptEntity_ = 0, keptAttribute_ = 0;
};

// The process's collector.
SERVICELIB_API extern CCrossweb Crossweb;

// Records every call on the process's collector while it lives, starting
// from an empty collector and ids; leaves both empty again.
class SERVICELIB_API RecordingCollector {
public:
    RecordingCollector();
    ~RecordingCollector();
    RecordingCollector(const RecordingCollector&) = delete;
    RecordingCollector& operator=(const RecordingCollector&) = delete;

    const std::vector<CollectorCall>& Calls() const { return calls_; }
    // The calls of one operation, in order.
    std::vector<CollectorCall> CallsOf(const std::string& operation) const;
    // The readable lines of all calls, one a line.
    std::string Text() const;

private:
    std::vector<CollectorCall> calls_;
};

// A read view over collected records: entity and relation tables addressed
// by sequence number (the entity's index in the records), for passes that
// look entities up by type, relation or attribute.
class SERVICELIB_API CTBase {
public:
    struct CTEntity {
        int type = -1;        // index into the entity types (GetEntityType)
        int container = -1;   // the container's cross-reference id; -1 for an entity without container
    };

    explicit CTBase(const Records& records);
    // The collector's records (the same as CTBase(Crossweb.Collected())).
    CTBase();

    // Builds the look-up tables; the others call it when it has not run.
    void BuildArrays();
    // The index of a relation tag or an attribute name; -1 when no record uses it.
    int GetIndexRel(const String& tag);
    int GetIndexAttr(const String& name);
    const String& GetEntityType(int type);
    // Sequence numbers of the entities of `type` (every type for ""), in table
    // order, of file `file` (-1 for every file); `count` receives their number.
    std::vector<int> GetFileEtities(int file, const String& type, int line, int& count);
    // Entities related to `seq` by the relation of index `relation`: as its
    // first end when `direction` is 1 (the entities at the second end), as its
    // second end otherwise.
    std::vector<int> GetRelatedEntities(int seq, int relation, int direction);
    // The entity's value of the attribute of index `attr`; empty when absent.
    String GetAttrValue(int seq, int attr);
    const CTEntity& GetEntity(int seq);
    int GetEntityCount();
    // Sequence number <-> cross-reference id; -1 / 0 for an unknown one.
    unsigned GetSerialId(int seq);
    int GetSeqId(unsigned id);

private:
    const Records& records_;
    bool built_ = false;
    std::vector<std::string> types_, tags_, names_;
    std::vector<String> typeNames_;  // types_ as GetEntityType hands them out
    std::vector<CTEntity> entities_;
    std::unordered_map<unsigned, int> seqById_;
    std::vector<std::unordered_map<int, const std::string*>> values_;  // per entity: attribute index -> value
    std::vector<std::vector<std::pair<int, int>>> outgoing_, incoming_;  // per entity: (relation, entity)
};


}  // namespace crossweb
