// The program root: its type table, and the links through which the context
// stacks reach blocks, procedures and the program's table.
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"

#include <new>

CTypeTable* CpliProgram::NewTypeTable() {
    // The table lives in the arena with the nodes and types it interns, so it
    // goes with them; a member-wise copy of the program shares it without a
    // second owner.
    void* at = NodeArena::Current().AllocateObject(
        sizeof(CTypeTable), [](void* table) { static_cast<CTypeTable*>(table)->~CTypeTable(); });
    return new (at) CTypeTable();
}

void RegisterContextNodeLinks() {
    SetContextNodeLinks({
        [](CpliBlock* block) { return block->GetParent(); },
        [](CpliBlock* block) -> CpliProcedure* {
            return block->IsKindOf(CpliProcedure::ClassMark()) ? static_cast<CpliProcedure*>(block) : nullptr;
        },
        [](CpliProgram* program) { return program->TypeTable; },
    });
}
