// Open decisions: the constructor that AddPLIDecision uses.
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"

// The references are taken as given: the caller hands over slots of the tree
// it is analysing, whatever they hold at this moment.
CpliDecision::CpliDecision(NodeRef* statement, NodeRef* proc, NodeRef* var, const String& type, const String& id,
                           const String& cwid)
    : Statement(statement), Proc(proc), Var(var), Type(type), ID(id), Sid(cfg->GetSourceEntityId()), CWID(cwid),
      ResolvesTo(new CSequence()) {
    ChainSons();
}
