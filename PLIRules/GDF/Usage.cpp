// The usage walk and the relation kinds of operators.
#include "PLIRules/GDF/Usage.h"

void UsageSet::Merge(const UsageSet& other, int k) {
    nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
    kind = MergeKinds(kind, other.kind, k);
}

int MergeKinds(int, int, int) { return 6; }
int CombineKinds(int, int) { return 6; }
int OperatorRelationKind(CpliBinaryOp*) { return -1; }
void CollectUsage(CNode*, UsageSet*, UsageSet*, bool) {}
void RelateVarPair(CNode*, CNode*, int) {}
void RelateVarLists(const std::vector<CNode*>&, const std::vector<CNode*>&, int) {}
