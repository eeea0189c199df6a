#pragma once
// A pre-order walk of a subtree with an explicit stack: programs nest deeper
// than the call stack allows. The callback says whether to descend.
#include "VAZ/Nodes/Nodes.h"

#include <vector>

namespace pliflow_detail {

template <class Visit>
void VisitSubtree(CNode* root, Visit visit) {
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node || !visit(node)) continue;
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
    }
}

}  // namespace pliflow_detail
