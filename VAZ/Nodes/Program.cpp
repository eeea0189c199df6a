// The program root: its type table, and the links through which the context
// stacks reach blocks, procedures and the program's table.
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/TypeRefPList.h"

#include <new>
#include <unordered_map>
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

// Calls f(node) for each node a writer goes on to from `node` besides its
// sons: a statement's prosynthesis, written in its place, and what a
// prosynthesis writes of the statements it stands for. (The statements of an
// OPEN or CLOSE list are read by theirs, not written through.)
template <class F>
void ForEachWrittenLink(CNode& node, F&& f) {
    const auto link = [&](const NodeRef* ref) {
        if (ref && ref->Get()) f(ref->Get());
    };
    const auto list = [&](const NodeRefPList* links) {
        for (NodeRefPEntry* e = links ? links->First() : nullptr; e; e = e->Next()) link(e->GetItem());
    };
    if (auto* statement = NodeIf<CpliStatement>(&node)) return link(statement->Prosynthesis);
    auto* prosynthesis = NodeIf<CpliProsynthesis>(&node);
    if (!prosynthesis) return;
    link(prosynthesis->Labels);
    if (auto* group = NodeIf<CpliDoProsynthesis>(&node)) {
        list(group->Headers);
        link(group->Body);
    } else if (auto* assignment = NodeIf<CpliAssnProsynthesis>(&node)) {
        list(assignment->Lefts);
        link(assignment->Right);
    } else if (auto* select = NodeIf<CpliSelectProsynthesis>(&node)) {
        link(select->Expression);
        link(select->End);
    } else if (auto* unit = NodeIf<CpliWhenProsynthesis>(&node)) {
        list(unit->Conditions);
        link(unit->Statement);
    }
}

// A stored tree in which a node leads back to one that encloses it, through
// its sons and the links a writer follows, would be written for ever: the
// container is refused. Iterative: restored programs can be deep.
void RefuseWritingCycles(CNode* root) {
    struct Frame {
        CNode* node;
        std::vector<CNode*> next;
        std::size_t at = 0;
    };
    std::unordered_map<const CNode*, bool> onPath;  // false once left
    std::vector<Frame> path;
    const auto enter = [&](CNode* node) {
        Frame frame{node, {}};
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) frame.next.push_back(son->Get());
        ForEachWrittenLink(*node, [&](CNode* linked) { frame.next.push_back(linked); });
        onPath[node] = true;
        path.push_back(std::move(frame));
    };
    enter(root);
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.at == top.next.size()) {
            onPath[top.node] = false;
            path.pop_back();
            continue;
        }
        CNode* next = top.next[top.at++];
        const auto seen = onPath.find(next);
        if (seen == onPath.end())
            enter(next);
        else if (seen->second)
            throw StoreError("a link leads back into a statement that encloses it");
    }
}

}  // namespace

void CpliProgram::Restored() {
    RefuseWritingCycles(this);
    if (!TypeTable) TypeTable = NewTypeTable();
    RegisterTreeTypes(this, *TypeTable);
}

void RegisterContextNodeLinks() {
    SetContextNodeLinks({
        [](CpliBlock* block) { return block->GetParent(); },
        [](CpliBlock* block) -> CpliProcedure* {
            return IsNodeKind(block, CpliProcedure::ClassMark()) ? static_cast<CpliProcedure*>(block) : nullptr;
        },
        [](CpliProgram* program) { return program->TypeTable; },
    });
}
