#pragma once
// The usage walk: gathers the variables and constants of an expression into
// usage sets, writing on the way the relations its comparisons imply and
// handing calls to the call ports; and the relation kinds of operators.
#include "PLIRules/Export.h"

#include <vector>

class CNode;
class CpliBinaryOp;
class CpliVar;

struct PLIRULES_API UsageSet {
    int kind = -1;
    std::vector<CNode*> nodes;

    // Takes the other set's nodes, merging the kinds under operator kind `k`.
    void Merge(const UsageSet& other, int k);
};

// Kinds: -1 unknown, then gdf::RelationKind.
PLIRULES_API int MergeKinds(int x, int y, int k);
PLIRULES_API int CombineKinds(int a, int b);
// The kind of a binary operator, recorded for both operands' variables.
PLIRULES_API int OperatorRelationKind(CpliBinaryOp* op);

// Walks `expression`: variables into `variables`, constants into
// `constants` (either may be null); `sliceWhole` keeps slices whole.
PLIRULES_API void CollectUsage(CNode* expression, UsageSet* variables, UsageSet* constants, bool sliceWhole);
// The relations between two variable references, member-wise for structures.
PLIRULES_API void RelateVarPair(CNode* from, CNode* to, int kind);
PLIRULES_API void RelateVarLists(const std::vector<CNode*>& from, const std::vector<CNode*>& to, int kind);
