// Declarations: what the table cannot say.
#include "VAZ/Nodes/Nodes.h"

// The declaration analysis names the items that it makes from a DECLARE, and
// those are EXTERNAL until their attributes say otherwise.
CpliDeclare::CpliDeclare(const String& name) : Repr(name), external(true) {
    ChainSons();
}
