#pragma once
// Erd: the entity-relationship store that the language libraries fill while
// they describe a program, and that the analysis host then writes into the
// workspace repository.
//
// A plain model: entities unique by (kind, name), each with its attributes in
// the order they were appended and its metrics; relations as five-field texts;
// the store's name text and a return code. Everything is readable for the host
// and for tests, and Dump() gives a deterministic text of the whole store.
#include "baselib/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"

#include <concepts>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CNode;

// One attribute of an entity: name, value as text, and its value type.
class BASELIB_API CErdAttr {
public:
    // The repository's value types; callers also pass the plain numbers.
    using AttrType = int;
    static constexpr AttrType Text = 0;
    static constexpr AttrType Integer = 1;
    static constexpr AttrType Boolean = 3;

    CErdAttr(String name, String value, AttrType type)
        : name_(std::move(name)), value_(std::move(value)), type_(type) {}

    const String& Name() const { return name_; }
    // Text of the value: integers in decimal, booleans as "true"/"false".
    const String& Value() const { return value_; }
    AttrType Type() const { return type_; }
    // The value as an integer: decimal text as such, "true" 1, anything else 0.
    int IntValue() const;

private:
    String name_;
    String value_;
    AttrType type_;
};

// The attribute factory. Integral values of any width and booleans keep their
// own overloads so that a number never turns into a boolean or the reverse.
BASELIB_API CErdAttr Attr(const String& name, const String& value, CErdAttr::AttrType type);
BASELIB_API CErdAttr Attr(const String& name, const char* value, CErdAttr::AttrType type);
BASELIB_API CErdAttr Attr(const String& name, const char16_t* value, CErdAttr::AttrType type);
BASELIB_API CErdAttr Attr(const String& name, long long value, CErdAttr::AttrType type);
BASELIB_API CErdAttr Attr(const String& name, bool value, CErdAttr::AttrType type);
template <std::integral T>
    requires(!std::same_as<T, bool>)
CErdAttr Attr(const String& name, T value, CErdAttr::AttrType type) {
    return Attr(name, static_cast<long long>(value), type);
}

// A named measure of an entity; setting a name again replaces its value.
struct CErdMetric {
    String Name;
    double Value = 0;
};

class BASELIB_API CErdEntity {
public:
    CErdEntity(String kind, String name) : kind_(std::move(kind)), name_(std::move(name)) {}

    const String& Kind() const { return kind_; }
    const String& Name() const { return name_; }
    // Made at least once by AddProduced: the analysed source defines the entity.
    bool IsProduced() const { return produced_; }
    // The first source position given to AddProduced; null when none was.
    const FileCoordinate* Location() const { return location_ ? &*location_ : nullptr; }

    // Appends an attribute; a name may repeat, the last value counts on read.
    CErdEntity& operator<<(CErdAttr attr);
    // Room for `more` attributes beyond those there, for a caller that
    // appends a known number of them.
    void ReserveAttrs(std::size_t more) { attrs_.reserve(attrs_.size() + more); }
    const std::vector<CErdAttr>& Attrs() const { return attrs_; }
    // The last attribute of that name, null when there is none.
    const CErdAttr* FindAttr(const String& name) const;
    int GetIntAttrValue(const String& name) const;   // 0 when absent
    String GetAttrValue(const String& name) const;   // empty when absent

    void SetMetric(const String& name, double value);
    double GetMetric(const String& name, double fallback = 0) const;
    const std::vector<CErdMetric>& Metrics() const { return metrics_; }

private:
    friend class CErdEntityList;
    void MarkProduced(const FileCoordinate* where);

    String kind_;
    String name_;
    bool produced_ = false;
    std::optional<FileCoordinate> location_;
    std::vector<CErdAttr> attrs_;
    std::vector<CErdMetric> metrics_;
};

// Entities in the order of their first addition, unique by (kind, name);
// kinds and names compare exactly. References stay valid until Clear.
class BASELIB_API CErdEntityList {
public:
    CErdEntityList() = default;
    // The index points into the list's own entities: no copies; a move keeps
    // the entities where they are.
    CErdEntityList(const CErdEntityList&) = delete;
    CErdEntityList& operator=(const CErdEntityList&) = delete;
    CErdEntityList(CErdEntityList&&) noexcept = default;
    CErdEntityList& operator=(CErdEntityList&&) noexcept = default;

    // The entity of that kind and name, made when it is not there yet.
    CErdEntity& Add(const String& kind, const String& name);
    // The same, and marks it produced; `where` (may be null) is kept when the
    // entity has no position yet.
    CErdEntity& AddProduced(const String& kind, const String& name, const FileCoordinate* where = nullptr);
    CErdEntity* GetPtr(const String& kind, const String& name);
    const CErdEntity* GetPtr(const String& kind, const String& name) const;

    const std::deque<CErdEntity>& Items() const { return items_; }
    int Count() const { return int(items_.size()); }
    void Clear();

private:
    std::deque<CErdEntity> items_;
    std::unordered_map<String, std::unordered_map<String, CErdEntity*>> byKindAndName_;
};

// A relation between two entities. Its text is the five fields from-kind,
// from-name, to-kind, to-name and relation name joined by ", ". A text that
// does not split into exactly five fields is kept as it is, without fields.
class BASELIB_API CErdRelation {
public:
    static constexpr int kFieldCount = 5;

    explicit CErdRelation(String text);
    CErdRelation(const String& fromKind, const String& fromName, const String& toKind,
                 const String& toName, const String& relation);

    const String& Text() const { return text_; }
    bool HasFields() const { return hasFields_; }
    const String& FromKind() const { return fields_[0]; }
    const String& FromName() const { return fields_[1]; }
    const String& ToKind() const { return fields_[2]; }
    const String& ToName() const { return fields_[3]; }
    const String& Relation() const { return fields_[4]; }

private:
    String text_;
    String fields_[kFieldCount];
    bool hasFields_ = false;
};

// Relations in the order of their first addition; an equal text added again
// is dropped, since the repository holds a relation once.
class BASELIB_API CErdRelationList {
public:
    void Add(const String& text);
    void Add(const String& fromKind, const String& fromName, const String& toKind,
             const String& toName, const String& relation);
    void Add(const String& relation, const CErdEntity& from, const CErdEntity& to);

    const std::vector<CErdRelation>& Items() const { return items_; }
    int Count() const { return int(items_.size()); }
    void Clear();

private:
    void Append(CErdRelation relation);

    std::vector<CErdRelation> items_;
    std::unordered_set<String> texts_;
};

class BASELIB_API ERD {
public:
    // The name of the program being described, kept for the services that
    // fill the store on its behalf.
    String Name;
    CErdEntityList Entities;
    CErdRelationList Relations;

    // The run's outcome for the repository (2 failed, 1 relaxed, 0 good).
    void SetReturnCode(int code) { returnCode_ = code; }
    std::optional<int> GetReturnCode() const { return returnCode_; }

    // The source position of a node, for AddProduced; null for a null node.
    static const FileCoordinate* Location(const CNode* node);

    // Empties the store for the next run.
    void Reset();

    // A deterministic UTF-8 text of the whole store: name, return code, then
    // every entity with its attributes and metrics, then every relation.
    std::string Dump() const;

private:
    std::optional<int> returnCode_;
};

// The process's store.
BASELIB_API extern ERD* const Erd;
