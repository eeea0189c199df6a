#pragma once
// Branch pruning: the IF, DO WHILE and SELECT statements whose conditions are
// constant lose the branches that can never run. Prune mode rewrites the
// tree (an IF becomes the arm that runs, a DO WHILE never entered and a
// SELECT no clause of which can run disappear, a clause that can never run
// gets an empty statement); set mode leaves the tree alone and records every
// node of those branches.
#include "PLIRules/Export.h"

#include <unordered_set>

class CNode;
class NodeRef;
class ProgCPInfo;

using NodeSet = std::unordered_set<const CNode*>;

// Prunes below `link` (the link's own node included). Conditions are judged
// by their constant value, or with `values` by the values constant
// propagation found where they run. Prune mode when `unreachable` is null,
// else set mode. True when at least one condition was decided.
PLIRULES_API bool PruneBranches(NodeRef* link, const ProgCPInfo* values, NodeSet* unreachable);
