/*
 * Propagates constants over the program's flow graph, has branch pruning collect the nodes that
 * can never run, then checks each IMS call against both results. The order matters: pruning and
 * the reachability test both read the propagated values.
 */
#include "PLIRules/Optimize/DeadIMSCalls.h"

#include "PLIRules/Optimize/BranchPruning.h"
#include "PliEval/IMSCall.h"
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"

#include <algorithm>

namespace {

constexpr int msgDeadIMSCall = 19550;

// The statement that holds the node.
const CNode* StatementOf(const CNode* node) {
    for (const CNode* at = node; at; at = TreeInfo::GetParent(at))
        if (NodeIf<CpliStatement>(const_cast<CNode*>(at))) return at;
    // A node outside any statement stands for itself.
    return node;
}

}  // namespace

// An explicit stack: programs nest deeply.
std::vector<CpliCall*> CallsInSourceOrder(CNode* root) {
    std::vector<CpliCall*> calls;
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (auto* call = NodeIf<CpliCall>(node)) calls.push_back(call);
        const std::size_t sons = pending.size();
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
        // The stack pops from its end, so only the sons just pushed are reversed: A, B becomes B,
        // A, and A's whole subtree is visited before B.
        std::reverse(pending.begin() + std::ptrdiff_t(sons), pending.end());
    }
    return calls;
}

std::vector<CpliCall*> DeadIMSCalls(CpliProgram* program) {
    std::vector<CpliCall*> dead;
    if (!program) return dead;
    ProgDFAInfo info(program);
    ProgCFGBuilder* graph = info.BuildProgCFG();
    // Without a graph nothing is known to be dead, so no call is reported.
    if (!graph) return dead;
    ProgCPInfo values(*graph);
    values.PropagateConstants();
    NodeSet removed;
    PruneBranches(program->FirstSon(), &values, &removed);
    for (CpliCall* call : CallsInSourceOrder(program)) {
        String name;
        if (!IsIMSCall(call, name)) continue;
        // Either proof suffices; the set is searched for the call itself, reachability is asked of
        // its statement.
        if (!removed.count(call) && !values.isUnreachable(StatementOf(call))) continue;
        ErrorTable->Error(call, msgDeadIMSCall, name);
        dead.push_back(call);
    }
    return dead;
}
