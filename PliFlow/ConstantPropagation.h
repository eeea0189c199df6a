#pragma once
// The PL/I data-flow layer, third tier: set-valued constant propagation over
// each unit's own control-flow graph (ControlFlow.h), and the branches it
// decides.
//
// Tracked variables: scalar AUTOMATIC or STATIC INTERNAL variables declared
// directly in a procedure (not BASED, DEFINED, PARAMETER, EXTERNAL,
// ABNORMAL, an array or a structure) of a kind whose assignment this layer
// models (BIT and CHARACTER strings, FIXED with scale 0, entry and file
// variables, whose values are entry and file constants). A variable stays
// untracked when anything other than its own procedure's statements could
// change it or reach its storage: a reference in another unit (a nested
// procedure or an ON-unit, which may run at any point), as an argument of a
// call or a built-in (by reference, ADDR; not as the parameter count or the
// function code of a DL/I call, which the interface only reads), or inside a
// declaration (a DEFINED base, a bound, an initial value).
//
// Values: each tracked variable holds a set of at most kMaxValues values, or
// any value. At a unit's entry a variable holds its INITIAL value (an
// AUTOMATIC one; a STATIC one only when nothing ever assigns it), else any
// value; at a statement that a GOTO from another unit reaches, every
// variable holds any value. A plain assignment stores the value converted
// to the variable's type (padded or truncated strings, whole numbers within
// the precision), anything else any value; every other statement that
// writes a tracked variable (a DO control variable, READ INTO, GET, DISPLAY
// REPLY, ...) makes it any value; a data-directed GET without a list makes
// every variable any value, and a call every STATIC variable that something
// assigns (the call may enter the procedure again).
//
// Decided branches: an IF whose condition is always true (false) over the
// values that reach it does not go to its ELSE (THEN); a WHEN whose
// condition is always true does not go on to the next clause, one that is
// always false not to its statement; a DO WHILE that is always false does
// not enter its body. Statements no path reaches then are unreachable.
// "Unknown" is always the answer where a value may differ at run time.
//
// The work is bounded: a unit's fixed point is reached in at most a
// bounded number of passes per vertex (values only grow towards "any").
#include "PliFlow/ControlFlow.h"
#include "PliEval/Truth.h"
#include "PliFlow/Export.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class CpliDeclare;
class CType;

// The value a variable of `type` holds once `value` is assigned to it
// (strings padded or truncated, whole numbers within the precision, entry
// and file constants); false where the conversion is not modelled.
PLIFLOW_API bool AssignedValue(CType* type, const ConstValue& value, ConstValue& stored);

// The values a variable may hold at a point.
class PLIFLOW_API LatticeValue {
public:
    static constexpr std::size_t kMaxValues = 16;

    static LatticeValue Unreached() { return LatticeValue(State::Unreached); }
    static LatticeValue Any() { return LatticeValue(State::Any); }
    static LatticeValue Of(ConstValue value);

    bool IsUnreached() const { return state_ == State::Unreached; }
    bool IsAny() const { return state_ == State::Any; }
    // The values; empty for "any" and "unreached".
    const std::vector<ConstValue>& Values() const { return values_; }
    // Adds the other's values (a set growing past kMaxValues becomes "any");
    // true when this changed.
    bool Join(const LatticeValue& other);
    bool Add(const ConstValue& value);

    bool operator==(const LatticeValue&) const = default;

private:
    enum class State { Unreached, Values, Any };
    explicit LatticeValue(State state) : state_(state) {}
    State state_;
    std::vector<ConstValue> values_;
};

// The entry or file constants that an entry or file variable can hold
// wherever it is read, taken from every assignment and INITIAL of the
// program, whatever path runs: for a variable the propagation does not
// track (one an internal procedure assigns, say). Only for a variable that
// nothing but such assignments changes (not an argument, an overlay, input
// or EXTERNAL storage).
class PLIFLOW_API AssignedConstants {
public:
    explicit AssignedConstants(CNode* program);
    // "any" unless the expression is such a variable.
    LatticeValue ValueOf(const CNode* expression) const;

private:
    std::unordered_map<const CpliDeclare*, LatticeValue> values_;
};

class PLIFLOW_API ProgCPInfo {
public:
    // Over the graph of the program that PliFlow analysed last; the graph
    // must be built and outlive this.
    explicit ProgCPInfo(const ProgCFGBuilder& graph);
    ~ProgCPInfo();
    ProgCPInfo(const ProgCPInfo&) = delete;
    ProgCPInfo& operator=(const ProgCPInfo&) = delete;

    // Values a user asserts of a variable (a member of a structure too) at
    // a point: a reference, where its statement reads it, or a declaration,
    // as the value the variable has when its procedure is entered. They hold
    // from there on like a definition: anything that may change the variable
    // afterwards (an assignment, an argument passed by reference, a call
    // that can reach it) kills them. Call before PropagateConstants.
    struct PointValue {
        const CNode* at = nullptr;
        const CpliDeclare* declaration = nullptr;
        LatticeValue values = LatticeValue::Unreached();
    };
    void SetPointValues(std::vector<PointValue> points);
    void PropagateConstants();

    bool IsTracked(const CpliDeclare* declaration) const;
    // The values the expression can take where its statement runs: "any"
    // when it is not constant there, "unreached" when the statement never
    // runs.
    LatticeValue ValueOf(const CNode* expression) const;
    // The truth of a condition where its statement runs: 1 always true, 0
    // always false, -1 open (or never evaluated).
    int TruthOf(const CNode* condition) const;
    // A statement (or WHEN clause) of a unit that no path reaches once the
    // decided branches are left out.
    bool isUnreachable(const CNode* statement) const;

    struct Analysis;  // private to the library

private:
    const ProgCFGBuilder& graph_;
    std::unique_ptr<Analysis> analysis_;
};
