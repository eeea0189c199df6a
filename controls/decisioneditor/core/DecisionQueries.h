#pragma once
// The query texts the decision editor sends to the repository, the object
// key format and the cached id sets of an entity type. Values are escaped
// as XML attribute text, so a name holding an apostrophe or "<" stays a
// value and never changes what a query asks.
#include "controls/decisioneditor/core/Export.h"

#include "repository/Query.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class ObjectModel;

namespace decisions {

// "TYPE#n": the id of an object, the key and tag of list rows.
ZVDECISIONCORE_API std::string MakeKey(const std::string& type, long long number);
// The number part of an id (the text after the first "#"); empty when none.
ZVDECISIONCORE_API std::string NumberOfId(const std::string& id);

// 'Decisions': the decisions of type `decisionType` resolved to objects of
// that type through `relationEnd` (the decision's end name of the type's
// resolution relation), then those without such a relation. Columns pID,
// pName, pType, RefType, dID, AKA, DecisionType, VariableName, CWID,
// Completed, Dead, Resolution, tID, tName, tType.
ZVDECISIONCORE_API std::string DecisionsQuery(const std::string& decisionType, const std::string& relationEnd);
// 'Check Decisions': column dID of the decisions of a type.
ZVDECISIONCORE_API std::string CheckDecisionsQuery(const std::string& decisionType);
// 'Program Data Ports': the data ports of a program and of its decisions;
// columns Type, ID, Label (a port may come twice).
ZVDECISIONCORE_API std::string ProgramDataPortsQuery(const std::string& programId);
// 'Prepare Collection': column ID of the objects of a type (of the scope
// when `scope` is not empty).
ZVDECISIONCORE_API std::string PrepareCollectionQuery(const std::string& type, const std::string& scope);
// 'Decision Reference Type': column RelName of the programs' four access
// relations to a data-port decision.
ZVDECISIONCORE_API std::string DecisionReferenceTypeQuery(const std::string& decisionId);
// 'Port Reference Type': RelName of the access relations to the decisions
// related to a data port, then of the direct access relations to it.
ZVDECISIONCORE_API std::string PortReferenceTypeQuery(const std::string& portId);
// The unnamed one-decision query: dID, AKA, DecisionType, VariableName,
// CWID, Completed, Dead.
ZVDECISIONCORE_API std::string DecisionQuery(const std::string& decisionId);

// Runs a query text over `scope` (a project id; empty: the whole
// workspace). nullopt with `error` (the XML error form: reason, position,
// the line) when the text does not parse; a failing run gives an empty set.
ZVDECISIONCORE_API std::optional<repository_query::RecordSet> ExecuteQuery(const ObjectModel& objects,
                                                                           const std::string& text,
                                                                           const std::string& scope,
                                                                           std::string& error);

// An ordered set of ids, each once, in the order the repository gave them.
class ZVDECISIONCORE_API IdSet {
public:
    bool Add(const std::string& id);  // false when already held
    bool Contains(const std::string& id) const;
    const std::vector<std::string>& Ids() const { return ids_; }
    bool Empty() const { return ids_.empty(); }

private:
    std::vector<std::string> ids_;
    std::map<std::string, std::size_t> index_;  // keys in upper case
};

// The id sets of entity types, filled by one 'Prepare Collection' query on
// first use and kept until the type is dropped (an object of it added or
// deleted). A set filled under one scope stays when the scope changes.
class ZVDECISIONCORE_API IdSetCache {
public:
    // `scoped`: the sets hold the objects of the scope given at filling.
    explicit IdSetCache(bool scoped) : scoped_(scoped) {}
    const IdSet& Ids(const ObjectModel& objects, const std::string& type, const std::string& scope);
    void Drop(const std::string& type);
    void Clear() { sets_.clear(); }
    // How many queries have filled sets (for the caller's own checks).
    int Fills() const { return fills_; }

private:
    bool scoped_;
    std::map<std::string, IdSet> sets_;  // keys in upper case
    int fills_ = 0;
};

}  // namespace decisions
