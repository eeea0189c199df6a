#pragma once
// Folding: the program rewritten with what constant propagation proved.
//
// - ReplaceExprs: a read of a variable that holds one value wherever its
//   statement runs becomes that value written as a literal, where the
//   literal means the same as the variable: a character or bit string of
//   the same length anywhere a value is read; a whole number only where the
//   precision of its operand does not show (a comparison or + - * with
//   another arithmetic operand, the source of an arithmetic assignment, a
//   subscript, a start, TO, BY, REPEAT, UPTHRU or DOWNTHRU value of an
//   arithmetic DO control variable). Every written form that holds the
//   reference (a multiple assignment's) gets the literal too.
// - ReplaceProcByRetValues: a call of an internal function that only
//   computes (no call, I/O, ON-unit, GOTO, nothing written but its own
//   AUTOMATIC variables) and returns one value on every path becomes that
//   value, where a literal means the same as the call (as above); its
//   arguments must be constants or plain references.
// - RemoveUnusedAssignments: an assignment to a tracked variable that no
//   reference reads any more goes, when its source cannot call or fail
//   (the propagation computed it); a statement with labels, or one that
//   stands alone in an IF, WHEN or ON, becomes an empty statement.
// - RemoveUnusedProcedures: internal procedures that no reference reaches
//   from an outermost procedure (a call, or an entry used as a value) get
//   the omitted mark, which regeneration cuts out.
//
// Every decision is taken over the tree as the propagation saw it, when the
// folding is made; the operations then only rewrite. Changed statements and
// removed ones are listed for the invalidator of the regeneration.
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/Export.h"

#include <memory>
#include <vector>

class CNode;
class CpliProgram;

class PLIFLOW_API ProgConstantFolding {
public:
    // Over `values` propagated on the graph of `program` (PliFlow's current
    // analysis); both must outlive the constructor only.
    ProgConstantFolding(CpliProgram* program, const ProgCFGBuilder& graph, const ProgCPInfo& values);
    ~ProgConstantFolding();
    ProgConstantFolding(const ProgConstantFolding&) = delete;
    ProgConstantFolding& operator=(const ProgConstantFolding&) = delete;

    // Each returns true when it changed the tree.
    bool ReplaceExprs();
    bool ReplaceProcByRetValues();
    // Over the tree as it stands when called (after pruning, say).
    bool RemoveUnusedAssignments();
    bool RemoveUnusedProcedures();

    // Statements whose text changed, and statements taken out, in the order
    // of the change.
    const std::vector<CNode*>& ChangedStatements() const { return changed_; }
    const std::vector<CNode*>& RemovedStatements() const { return removed_; }

    struct Plan;  // private to the library

private:
    CpliProgram* program_;
    std::unique_ptr<Plan> plan_;
    std::vector<CNode*> changed_;
    std::vector<CNode*> removed_;
};
