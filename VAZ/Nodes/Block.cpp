// Blocks: the main entry of a procedure.
#include "VAZ/Nodes/Nodes.h"

// A procedure read from a stored tree (or made by hand) may have no body.
CpliEntry* CpliProcedure::GetMainEntry() const {
    CSequence* body = GetBody();
    NodeRef* first = body ? body->First() : nullptr;
    return first ? ToCpliEntry(first->Get()) : nullptr;
}
