// Identifiers, ident nodes and handles.
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Process.h"
#include "RAROrer/Replace.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"

#include <unordered_set>

namespace {

const char kIdentifierPath[] = "RAROrer\\Identification\\Identifier";

// The names of LIKE references that no block knows, met on the walk and not
// yet resolved: the parse leaves them undeclared, LIKE expansion reports them.
std::unordered_set<const CNode*>& UnknownLikeNames() {
    static std::unordered_set<const CNode*> names;
    return names;
}

// A control declaration other than an entry: a label, a format, a name
// declared BUILTIN. True when it resolved the identifier to a builtin.
bool ResolveAsBuiltin(NodeRef* ref, CpliIdentifier* id, CpliDeclare* declare) {
    const auto subroutine = BuiltinSubroutineId(declare->Repr);
    if (subroutine != CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE) {
        auto* call = new CpliBuiltinSubroutine(subroutine);
        ReplaceByBuiltinSubroutine(ref, call);
        call->EntryName = id->Key;
        ErrorTable->Error(call, msgBuiltinSubroutine);
        return true;
    }
    if (CpliBuiltinCall* call = BuiltinCallFromDeclare(declare)) {
        ReplaceByBuiltinCall(ref, call);
        call->EntryName = id->Key;
        return true;
    }
    BindControlImplementation(declare);
    return false;
}

}  // namespace

CpliBuiltinCall* BuiltinCallFromDeclare(CpliDeclare* declare) {
    if (!IsBuiltinDeclare(declare)) return nullptr;
    const auto number = BuiltinFunctionId(declare->Repr);
    if (number != CpliBuiltinCall::NOT_BUILTIN || declare->Implicit)
        return new CpliBuiltinCall(number, declare->Repr);
    return nullptr;
}

bool IsControlDeclare(CpliDeclare* declare) { return NodeIf<CpliControlDeclare>(declare) != nullptr; }

void ResolveIdentifier(NodeRef* ref) {
    auto* id = NodeIf<CpliIdentifier>(ref->Get());
    if (!id) return;
    const HashedName name(id->Repr.view());
    for (CpliBlock* block = GetCurrentBlock(); block; block = block->GetParent()) {
        if (CpliDeclare* declare = FindDeclareInBlock(block, name)) {
            if (IsControlDeclare(declare) && !NodeIf<CpliEntryConstructor>(declare->GetTypeConstructor()) &&
                ResolveAsBuiltin(ref, id, declare))
                return;
            ReplaceByVar(ref, declare);
            return;
        }
        if (ResolveMemberName(ref, block)) return;
    }
    // The parser declares every name it meets but the structure a LIKE names.
    if (UnknownLikeNames().erase(id) != 0) return;
    // Relaxed parsing goes on after a statement it reported as wrong; a name
    // left in such a statement was never declared and stays unresolved.
    if (ErrorTable->ErrorCount() + ErrorTable->CriticalCount() > 0) return;
    if (!DoDebug()) _Zv_ASSERT(kIdentifierPath, 60);
}

void NoteLikeReference(NodeRef* ref) {
    CNode* like = nullptr;
    if (auto* constructor = NodeIf<CpliStructureConstructor>(ref->Get())) like = constructor->Like.Get();
    else if (auto* attributes = NodeIf<CpliAttrBase>(ref->Get())) like = attributes->GetLike();
    if (auto* name = NodeIf<CpliIdentifier>(like); name && !IsKnownName(name)) UnknownLikeNames().insert(name);
}

void ResetLikeReferences() { UnknownLikeNames().clear(); }

bool IsKnownName(CpliIdentifier* id) {
    const HashedName name(id->Repr.view());
    for (CpliBlock* block = GetCurrentBlock(); block; block = block->GetParent())
        if (FindDeclareInBlock(block, name) || StructureHashLookup(block, id)) return true;
    return false;
}

void ResolveIdentNode(NodeRef* ref) {
    CNode* declare = FindDeclare(GetNameByNode(ref->Get(), true));
    if (!declare) {
        if (!DoDebug()) _Zv_ASSERT(kIdentifierPath, 70);
        return;
    }
    ReplaceByVarNode(ref, declare);
}

void ResolveHandle(NodeRef* ref) {
    ErrorTable->Error(ref->Get(), msgHandleUnsupported, "handle");
    if (auto* handle = NodeIf<CpliExpr>(ref->Get())) SetExprType(handle, new CpliErrorType());
}
