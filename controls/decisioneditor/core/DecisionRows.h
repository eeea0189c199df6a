#pragma once
// The rows of the decision list and of the target list as data: one
// decision row per source, decision and target; one target row per
// candidate object. The window shows them; the session keeps them in step
// with the repository's change events without a reload.
#include "controls/decisioneditor/core/Export.h"

#include "repository/Query.h"

#include <set>
#include <string>
#include <vector>

namespace decisions {

inline constexpr const char* kSomePrefix = "Some ";

struct DecisionRow {
    std::string key;           // "k" and the row counter
    std::string sourceId;      // the producing object ("PROGRAM#12")
    std::string sourceName, sourceType, sourceCaption;
    std::string decisionId;    // "DECISION#n"
    std::string variableName;
    bool completed = false, dead = false;
    std::string decisionType;  // the report icon of the Target cell
    std::string targetId;      // empty on an unresolved row
    std::string targetText;    // the target's name, or "Some " and the type's caption
    bool targetInScope = false;  // shown black; grey otherwise
    bool selected = false;
};

struct TargetRow {
    std::string id;    // key and tag
    std::string text;  // the object's name (a data port's label)
    bool checked = false;
    bool selected = false;
    bool grey = false;  // outside the current scope (unrestricted lists only)
};

// "+" values: the word "True" in any case or a number other than 0.
ZVDECISIONCORE_API bool IsTrueValue(const std::string& value);

// A decision with every target its rows show, for a log line.
struct Resolution {
    std::string decisionId, variableName, sourceName;
    std::string targets;  // the targets' texts in list order, ", " between them
};

class ZVDECISIONCORE_API DecisionRows {
public:
    std::vector<DecisionRow>& Rows() { return rows_; }
    const std::vector<DecisionRow>& Rows() const { return rows_; }
    void Clear() { rows_.clear(); }
    // The next row key ("k1", "k2", ...); the counter is never reset, so keys
    // stay unique across reloads.
    std::string NextKey() { return "k" + std::to_string(++counter_); }
    int Counter() const { return counter_; }

    DecisionRow* Find(const std::string& key);
    // The first row of a decision, in list order; null when none.
    DecisionRow* FirstOf(const std::string& decisionId);
    DecisionRow* Selected();  // the first selected row

    // Removes rows of a deleted object (its source or its decision) and
    // clears the Target cells that showed it. Returns whether anything
    // changed.
    bool ObjectDeleted(const std::string& id);
    // Sets the Completed and Dead marks of every row of a decision.
    bool DecisionModified(const std::string& decisionId, bool completed, bool dead);
    // A decision gained a target: fills its row without target, or adds a
    // row built from `added` (a copy of the decision's other row or a new
    // one) when every row of it has a target.
    void TargetLinked(const std::string& decisionId, const DecisionRow& added, const std::string& targetId,
                      const std::string& targetText, bool inScope);
    // A decision lost a target: removes that row when the decision has
    // others (the selection moving to its first row), else turns the
    // Target cell into "Some " and `typeCaption`, grey.
    bool TargetUnlinked(const std::string& decisionId, const std::string& targetId, const std::string& typeCaption);
    // The decisions with a target that are not in `resolvedBefore`, in the
    // order of their first rows, each naming all its targets.
    std::vector<Resolution> ResolvedSince(const std::set<std::string>& resolvedBefore) const;

private:
    std::vector<DecisionRow> rows_;
    int counter_ = 0;
};

}  // namespace decisions
