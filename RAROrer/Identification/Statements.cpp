// The statement steps of name resolution: CALL statements, the parameters of
// entry points, ALLOCATE and FREE items.
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Replace.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

namespace {

void Require(bool condition, const char* path, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(path, line);
}

const char kCallStatementPath[] = "RAROrer\\Identification\\CallStatement";
const char kEntriesPath[] = "RAROrer\\Identification\\Entries";
const char kAllocatePath[] = "RAROrer\\Identification\\Allocate";

// Resolves the item's variable; its declaration when it became a variable.
// 5102 goes on the enclosing statement of class `statementMark` when the
// variable is neither BASED nor CONTROLLED.
CpliDeclare* BindStorageItem(NodeRef& var, int statementMark, bool anyDeclaration) {
    if (!NodeIf<CpliIdentifier>(var.Get())) return nullptr;
    ResolveIdentifier(&var);
    auto* resolved = NodeIf<CpliVar>(var.Get());
    if (!resolved) return nullptr;
    CpliDeclare* declare = resolved->GetDeclare();
    Require(declare != nullptr, kAllocatePath, 40);
    if (!declare) return nullptr;
    auto* variable = NodeIf<CpliVarDeclare>(declare);
    if (!variable && !anyDeclaration) return nullptr;
    if (variable && variable->storage != CpliVarDeclare::sCONTROLLED && variable->storage != CpliVarDeclare::sBASED)
        ErrorTable->Error(GetCurrentNode(statementMark), msgAllocateStorage);
    return declare;
}

}  // namespace

void BindCallStatement(NodeRef* ref) {
    auto* statement = NodeAs<CpliCallStatement>(ref->Get());
    IdentificationList(&statement->Call);
    CNode* called = statement->Call.Get();
    if (NodeIf<CpliBuiltinCall>(called)) {
        ErrorTable->Error(called, msgCallOfBuiltinFunction);
        return;
    }
    // Resolving the name made the builtin subroutine and reported it (5050).
    if (NodeIf<CpliBuiltinSubroutine>(called)) return;
    if (NodeIf<CpliCall>(called)) return;
    if (NodeIf<CpliLocator>(called) || NodeIf<CpliOf>(called) || NodeIf<CpliSlice>(called) || NodeIf<CpliVar>(called)) {
        auto* call = new CpliCall(NodeAs<CpliExpr>(called), new CSequence());
        SetCallStatementCall(statement, call);
    } else if (!NodeIf<CpliConst>(called)) {
        // Any other callee is a form only relaxed parsing lets through; a
        // constant is the program's fault, which the parser reported (5812).
        Require(PLICfg->GetRelaxedParsing(), kCallStatementPath, 40);
    }
    CpliDeclare* declare = GetDeclareByNode(called, true);
    if (!declare || !(IsEntryDeclare(declare) || IsBuiltinDeclare(declare)))
        ErrorTable->Error(called, msgCallOfNoEntry);
}

void CollectEntryParameters(CNode* statement) {
    auto* procedure = NodeIf<CpliProcedure>(statement);
    if (!procedure) return;
    Require(procedure->SubEntries != nullptr, kEntriesPath, 20);
    if (!procedure->SubEntries) return;
    for (NodeRefPEntry* e = procedure->SubEntries->First(); e; e = e->Next()) {
        auto* declare = NodeIf<CpliControlDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        auto* constructor = declare ? NodeIf<CpliEntryConstructor>(declare->GetTypeConstructor()) : nullptr;
        auto* entry = declare ? NodeIf<CpliEntry>(declare->GetImplementation()) : nullptr;
        Require(declare && constructor && entry, kEntriesPath, 30);
        if (!entry || !constructor || !entry->GetParameters()) continue;
        constructor->Parameters = new NodeRefPList();
        for (CSeqIterator it(entry->GetParameters()); it; ++it)
            if (auto* var = NodeIf<CpliVar>(*it)) constructor->Parameters->AddToTail(var->Declare);
    }
}

void BindAllocateItem(NodeRef* ref) {
    auto* item = NodeAs<CpliAllocateNode>(ref->Get());
    // A sub-allocation names a member of the enclosing item's structure and
    // was bound with it; one left over (5083) is resolved as a plain name,
    // without a storage message of its own.
    if (item->GetParent()) {
        if (NodeIf<CpliIdentifier>(item->Var.Get())) ResolveIdentifier(&item->Var);
        return;
    }
    CpliDeclare* declare = BindStorageItem(item->Var, CpliAllocate::ClassMark(), true);
    if (!declare) return;
    CSequence* subAllocations = item->GetSubAllocates();
    Require(subAllocations != nullptr, kAllocatePath, 60);
    if (!subAllocations || subAllocations->IsEmpty()) return;

    CpliConstructor* constructor = declare->GetTypeConstructor();
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
    auto* structure = NodeIf<CpliStructureConstructor>(constructor);
    CSeqIterator member(structure ? structure->GetFields() : nullptr);
    CSeqIterator sub(subAllocations);
    for (; sub && member; ++sub, ++member) {
        auto* subItem = NodeIf<CpliAllocateNode>(*sub);
        auto* memberDeclare = NodeIf<CpliDeclare>(*member);
        if (!subItem || !memberDeclare) continue;
        Require(NodeIf<CpliIdentifier>(subItem->Var.Get()) != nullptr, kAllocatePath, 80);
        if (NodeIf<CpliIdentifier>(subItem->Var.Get())) ReplaceByVar(&subItem->Var, memberDeclare);
    }
    if (sub) ErrorTable->Error(item, msgTooManySubAllocations, declare->Repr);
}

void BindFreeItem(NodeRef* ref) {
    auto* item = NodeAs<CpliFreeNode>(ref->Get());
    BindStorageItem(item->Var, CpliFree::ClassMark(), false);
}
