#pragma once
// Small node tests and collections that the structure slice shares.
#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"

#include <unordered_set>
#include <vector>

// Nodes in the order of first insertion, each once.
template <class T>
struct NodeOrder {
    std::vector<T*> items;
    std::unordered_set<const T*> seen;
    bool Add(T* node) {
        if (!node || !seen.insert(node).second) return false;
        items.push_back(node);
        return true;
    }
    bool Contains(const T* node) const { return seen.count(node) != 0; }
};

// The declaration as an entry constant; null for anything else.
inline CpliControlDeclare* EntryDeclaration(CpliDeclare* declaration) {
    auto* entry = NodeIf<CpliControlDeclare>(declaration);
    return entry && NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor()) ? entry : nullptr;
}

inline bool Encloses(const CpliProcedure* outer, CpliProcedure* inner) {
    for (; inner; inner = GetParentProcedure(inner))
        if (inner == outer) return true;
    return false;
}

// The entries that the procedure and the procedures nested in it call.
inline std::vector<CpliDeclare*> CalledEntries(CpliProcedure* procedure) {
    std::vector<CpliDeclare*> called;
    for (CpliProcedure* inner : GetProcedures())
        if (Encloses(procedure, inner))
            for (CpliDeclare* entry : GetCalledProcedures(inner)) called.push_back(entry);
    return called;
}

// The procedure that implements the entry declaration; null for an external
// entry or anything else.
inline CpliProcedure* ImplementingProcedure(CpliDeclare* declaration) {
    CpliControlDeclare* entry = EntryDeclaration(declaration);
    auto* implementation = entry ? NodeIf<CpliEntry>(entry->GetImplementation()) : nullptr;
    return implementation ? implementation->GetProcedure() : nullptr;
}

// The entry of an internal or outermost procedure a call goes to; null for
// an external entry or an entry variable.
inline CpliEntry* EntryCalled(CpliCall* call) {
    auto* callee = NodeIf<CpliVar>(call->GetValue());
    CpliControlDeclare* entry = callee ? EntryDeclaration(callee->GetDeclare()) : nullptr;
    return entry ? NodeIf<CpliEntry>(entry->GetImplementation()) : nullptr;
}

inline CpliProcedure* ProcedureCalled(CpliCall* call) {
    CpliEntry* implementation = EntryCalled(call);
    return implementation ? implementation->GetProcedure() : nullptr;
}

// Every entry declaration of the procedure (its name and its ENTRY points).
template <class Visit>
void ForEachSubEntry(CpliProcedure* procedure, Visit visit) {
    NodeRefPList* entries = procedure->GetSubEntries();
    for (NodeRefPEntry* e = entries ? entries->First() : nullptr; e; e = e->Next())
        if (auto* entry = NodeIf<CpliControlDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr)) visit(entry);
}

inline int SubEntryCount(CpliProcedure* procedure) {
    int count = 0;
    ForEachSubEntry(procedure, [&](CpliControlDeclare*) { ++count; });
    return count;
}

// Whether a string length or a bound in the declaration (its members'
// included) is "*": only a parameter or a CONTROLLED variable may have one.
inline bool HasStarExtent(CNode* declaration) {
    return AnyNodeBelow(declaration, [](CNode* node) {
        auto* bound = NodeIf<CpliBound>(node);
        return bound && (!bound->GetBound() || NodeIf<CpliAsterisk>(bound->GetBound()));
    });
}

// Whether a bound is a constant: literals and operators over them.
inline bool ConstantBound(CNode* node) {
    if (NodeIf<CpliConst>(node)) return true;
    if (!NodeIf<CpliBinaryOp>(node) && !NodeIf<CpliUnaryOp>(node) && !NodeIf<CpliCast>(node)) return false;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (son->Get() && !ConstantBound(son->Get())) return false;
    return true;
}

// Whether the bound's expression is written and is no constant (a "*" is
// neither).
inline bool VariableBound(const CpliBound* bound) {
    CNode* value = bound->GetBound();
    return value && !NodeIf<CpliAsterisk>(value) && !ConstantBound(value);
}

// Whether the block declares an entry constant of that name itself.
inline bool DeclaresEntry(CpliBlock* block, const String& name) {
    NodeRefPList* declarations = block->GetSubDeclarations();
    for (NodeRefPEntry* e = declarations ? declarations->First() : nullptr; e; e = e->Next())
        if (auto* d = NodeIf<CpliControlDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr); d && d->Repr == name)
            return true;
    return false;
}
