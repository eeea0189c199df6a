// Blocks: the main entry of a procedure.
#include "VAZ/Nodes/Nodes.h"

// Every compound is built with a body, so the body is not tested for absence.
CpliEntry* CpliProcedure::GetMainEntry() const {
    NodeRef* first = GetBody()->First();
    return first ? ToCpliEntry(first->Get()) : nullptr;
}
