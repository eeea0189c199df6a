// The program root: its type table, and the links through which the context
// stacks reach blocks, procedures and the program's table.
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/TypeRefPList.h"

#include <new>
#include <unordered_set>
#include <vector>

CTypeTable* CpliProgram::NewTypeTable() {
    // The table lives in the arena with the nodes and types it interns, so it
    // goes with them; a member-wise copy of the program shares it without a
    // second owner.
    void* at = NodeArena::Current().AllocateObject(
        sizeof(CTypeTable), [](void* table) { static_cast<CTypeTable*>(table)->~CTypeTable(); });
    return new (at) CTypeTable();
}

namespace {

// Registers every type the tree below `root` refers to (expression types,
// type members, type lists, and the types those types refer to), each slot
// once, in walk order. Iterative: restored programs can be deep.
void RegisterTreeTypes(CNode* root, CTypeTable& table) {
    std::vector<CNode*> pending{root};
    std::unordered_set<const CNode*> seenNodes;
    std::unordered_set<const NodeRef*> seenSlots;
    auto type = [&](const TypeRef& ref) {
        NodeRef* slot = ref.GetRef();
        if (!slot || !slot->Get() || !seenSlots.insert(slot).second) return;
        table.Register(static_cast<CType*>(slot->Get()), slot);
        pending.push_back(slot->Get());
    };
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node || !seenNodes.insert(node).second) continue;
        if (node->IsKindOf(CExpr::ClassMark())) type(static_cast<CExpr*>(node)->ExprType);
        ForEachMemberInfo(NodeClassOf(node), [&](const NodeMemberInfo& m) {
            if (m.kind == NodeMemberKind::TypeRef) {
                type(*static_cast<TypeRef*>(m.field(node)));
            } else if (m.kind == NodeMemberKind::TypeList) {
                if (const TypeRefPList* list = *static_cast<TypeRefPList**>(m.field(node)))
                    for (TypeRefPEntry* e = list->First(); e; e = e->next) type(e->item);
            }
        });
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
    }
}

}  // namespace

void CpliProgram::Restored() {
    if (!TypeTable) TypeTable = NewTypeTable();
    RegisterTreeTypes(this, *TypeTable);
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
