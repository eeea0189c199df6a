#pragma once
// The repository query language: a small XML document names, object by
// object, which entity types qualify, which conditions an object meets,
// which relations lead on to further objects and which values come back as
// columns. ParseQuery reads the text into a typed tree (rejecting anything
// the language does not define, with the element at fault); the object model
// runs the tree with indexed look-ups and bound values, so no part of a
// query text ever becomes SQL.
//
//   <query name='...'>
//     <object global='true|false'>          one or more top-level objects
//       <objecttype> TYPE-EXPR </objecttype>
//       <cond> COND-EXPR </cond>
//       <fetchid|fetchtype|fetchattr|fetchconst|fetchdisplay|fetchorigin as='COL' .../>
//       <related> <reltype> REL-EXPR </reltype> <object>...</object> <fetchtype as='COL'/> </related>
//     </object>
//   </query>
//   TYPE-EXPR: type name= | typeset flag= | and | or
//   COND-EXPR: attr name= op= arg= | id in= / equals= | hasrelated (reltype) | and | or
//   REL-EXPR:  relset flag= incoming= | rel name= | and | or
//              (rel name: the end's name, or the relation's own name
//              walked from its start)
// Every expression takes negate='true'.
#include "repository/Export.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ObjectModel;
namespace pugi {
class xml_document;
}

namespace repository_query {

enum class Combine { And, Or };

// An expression of one of the three kinds; Leaf holds the kind's own test.
template <class Leaf>
struct Expr {
    bool negate = false;
    std::optional<Combine> combine;  // set: an and/or of `children`
    std::vector<Expr> children;
    Leaf leaf;                       // when `combine` is not set
};

struct TypeTest {
    enum Kind { Name, Flag } kind = Name;
    std::string value;  // the type's name, or the flag name ("*" every type)
};
using TypeExpr = Expr<TypeTest>;

struct RelationTest {
    enum Kind { Flag, EndName } kind = Flag;
    std::string value;     // flag without "R_" ("*" every relation), or the end's name
    bool incoming = false;  // Flag: the relation runs from the inner object to this one
};
using RelationExpr = Expr<RelationTest>;

struct ConditionTest {
    enum Kind { Attribute, Id, HasRelated } kind = Attribute;
    std::string name, arg;       // Attribute: name = arg ("Name" is the object's name)
    bool notEqual = false;       // Attribute: op "<>"
    std::vector<long long> ids;  // Id: the accepted ids (the number after "#")
    std::shared_ptr<RelationExpr> relation;  // HasRelated
};
using ConditionExpr = Expr<ConditionTest>;

struct Fetch {
    enum Kind { Id, Type, Attribute, Const, Display, Origin } kind = Id;
    std::string as;
    std::string name;   // Attribute
    std::string value;  // Const
    std::string type;   // Const: the column's type name, as written
};

struct QueryObject;

struct Related {
    // Not set: every relation leading out of the object whose ends are no FOLDER.
    std::optional<RelationExpr> relation;
    std::vector<Fetch> fetches;  // Type only: the relation type's name
    std::unique_ptr<QueryObject> object;
};

struct QueryObject {
    bool global = true;  // false: only objects of the run's scope
    std::optional<TypeExpr> types;
    std::optional<ConditionExpr> condition;
    std::vector<Fetch> fetches;
    std::unique_ptr<Related> related;
};

struct Query {
    std::string name;
    std::vector<QueryObject> objects;
};

// Reads a query text; nullopt with `error` naming the fault (and the
// element's path) when it is not well-formed or not a query of the language.
REPOSITORY_API std::optional<Query> ParseQuery(const std::string& text, std::string& error);
// The same for a document already loaded: callers that need the document
// itself (its root, their own error form) load it once.
REPOSITORY_API std::optional<Query> ReadQuery(const pugi::xml_document& document, std::string& error);

inline constexpr std::size_t kNoRowLimit = std::size_t(-1);
// The rows a query that a user wrote may yield (the host's query command, the
// query viewer); the rest is left out with the message RowLimitText.
inline constexpr std::size_t kMaxQueryRows = 100000;
REPOSITORY_API std::string RowLimitText(std::size_t maxRows);

inline constexpr std::size_t kNoStepLimit = std::size_t(-1);
// The objects a walk over a user's query may visit (each object reached as a
// candidate of an element counts once each time it is reached): a query can
// walk every path through objects that relate to each other without ever
// yielding a row. Beyond it the walk stops with the message StepLimitText.
inline constexpr std::size_t kMaxQuerySteps = 10000000;
REPOSITORY_API std::string StepLimitText(std::size_t maxSteps);

// The rows of a run: columns in the order they first appear, each row one
// value per column (empty where its top-level object fetches nothing there).
// A column's type name comes from its first fetch: "ID", "TYPE" (an entity
// type), "RELATION" (a relation type), "OBJECTID" (an origin), the model's
// "text", "integer" or "boolean" of an attribute ("text" for "Name" and a
// display text), or a constant's own `type` ("CHAR,30", ...).
class REPOSITORY_API RecordSet {
public:
    // A set that keeps at most `maxRows` rows; a row beyond them is dropped
    // and marks the set truncated.
    explicit RecordSet(std::size_t maxRows = kNoRowLimit) : maxRows_(maxRows) {}
    const std::vector<std::string>& Columns() const { return columns_; }
    const std::vector<std::string>& ColumnTypes() const { return types_; }
    std::size_t Size() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }
    // The value of a column by name; empty when the set has no such column.
    const std::string& Value(std::size_t row, const std::string& column) const;
    const std::vector<std::string>& Row(std::size_t row) const { return rows_[row]; }

    // For the engine: the index of a column, added (with its type) when new.
    std::size_t Column(const std::string& name, const std::string& type = "text");
    void Add(std::vector<std::string> row);
    // True when a row was dropped because the set was full.
    bool Truncated() const { return truncated_; }
    std::size_t MaxRows() const { return maxRows_; }
    // For the engine: the walk stopped at its limit of `maxSteps` objects
    // visited; the rows found by then are kept.
    void StopWalk(std::size_t maxSteps) { maxSteps_ = maxSteps; }
    bool WalkStopped() const { return maxSteps_ != kNoStepLimit; }
    std::size_t MaxSteps() const { return maxSteps_; }

private:
    std::size_t maxRows_;
    bool truncated_ = false;
    std::size_t maxSteps_ = kNoStepLimit;  // set when the walk stopped
    std::vector<std::string> columns_;
    std::vector<std::string> types_;
    std::map<std::string, std::size_t> index_;
    std::vector<std::vector<std::string>> rows_;
};

// Runs a query text over `scope` (a project folder id; empty: the whole
// workspace) for the objects marked global='false'. nullopt with `error`
// when the text is not well-formed (in the XML error form of QuerySet.h) or
// not a query of the language; RepositoryError when the database cannot be
// read.
REPOSITORY_API std::optional<RecordSet> ExecuteQuery(const ObjectModel& objects, const std::string& text,
                                                     const std::string& scope, std::string& error,
                                                     std::size_t maxRows = kNoRowLimit,
                                                     std::size_t maxSteps = kNoStepLimit);

// The texts the workbench runs. Values are set through the XML library, so
// a name holding an apostrophe, "<" or "&" stays a value of its attribute.
// `ids` is a comma-separated list of object numbers, put in as given.

// Every type but CONNECTOR, DATAPORT and SYSTEM types that USEs or REFERs to
// an object of the scope; column Origin.
REPOSITORY_API std::string DirectlyReferencingQuery();
// Objects of SEED types (of the scope unless `global`); columns Type, ID.
REPOSITORY_API std::string SeedObjectsQuery(bool global);
// What REFERs to or USEs the given objects and what they PRODUCE (no
// CONNECTOR, DATAPORT, SYSTEM); columns Type, ID, Origin.
REPOSITORY_API std::string ReferencingObjectsQuery(const std::string& type, const std::string& ids);
// Objects of the scope that a LEGACY object of the scope USEs; columns Type, ID.
REPOSITORY_API std::string LegacyUsedObjectsQuery();
// What the given objects REFER to, what PRODUCEs them and what they PRODUCE
// (no CONNECTOR, DATAPORT, LEGACY, SYSTEM); columns Type, ID, Origin.
REPOSITORY_API std::string ReferencedObjectsQuery(const std::string& type, const std::string& ids);
// What the given objects USE; columns Type, ID.
REPOSITORY_API std::string UsedObjectsQuery(const std::string& type, const std::string& ids);
// Relations of the flag (empty: REFER, USE, GENERATE, PRODUCE) from non
// META-OBJECT types; columns LeftType, LeftID, RelName, RightType, RightID.
REPOSITORY_API std::string RelationshipsQuery(const std::string& flag);

// The programs (LEGACY and PROGRAMCODE types that produce something) that
// use the object `key` ("TYPE#n"); columns Type, ID, ParseStatus.
REPOSITORY_API std::string CopybookUsedInQuery(const std::string& key);

// The objects that use the object `key` directly; columns Type, ID.
REPOSITORY_API std::string UsersQuery(const std::string& key);

}  // namespace repository_query
