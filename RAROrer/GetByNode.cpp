// Look-ups over reference expressions: calls, slices, casts and locators are
// followed to the variable reference they are built on.
#include "RAROrer/GetByNode.h"

#include "RAROrer/VisitMark.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"

namespace {

void ReportMissing(CNode* node, bool report) {
    if (report && node) ErrorTable->Error(node, msgCannotFindDeclaration);
}

// The node a reference expression is built on: true when `node` is of a
// class the declaration look-up follows (the next node may be null).
bool Follow(CNode* node, CNode*& next) {
    if (auto* call = NodeIf<CpliCall>(node)) next = call->Value.Get();
    else if (auto* cast = NodeIf<CpliCast>(node)) next = cast->Source.Get();
    else if (auto* locator = NodeIf<CpliLocator>(node)) next = locator->RightPart.Get();
    else if (auto* of = NodeIf<CpliOf>(node)) next = of->Field.Get();
    else if (auto* slice = NodeIf<CpliSlice>(node)) next = slice->Value.Get();
    else return false;
    return true;
}

// The same for the variable look-up, which does not look through calls.
bool FollowToVar(CNode* node, CNode*& next) {
    if (auto* locator = NodeIf<CpliLocator>(node)) next = locator->RightPart.Get();
    else if (auto* of = NodeIf<CpliOf>(node)) next = of->Field.Get();
    else if (auto* slice = NodeIf<CpliSlice>(node)) next = slice->Value.Get();
    else return false;
    return true;
}

CpliDeclare* DeclareOf(const NodeRef* ref) { return ref ? NodeIf<CpliDeclare>(ref->Get()) : nullptr; }

}  // namespace

CpliDeclare* GetDeclareByNode(CNode* node, bool report) {
    while (node) {
        if (!IsPliNode(node)) break;
        if (auto* var = NodeIf<CpliVar>(node)) return DeclareOf(var->Declare);
        if (!Follow(node, node)) break;
    }
    ReportMissing(node, report);
    return nullptr;
}

CpliVar* GetVarByNode(CNode* node, bool report) {
    while (node) {
        if (!IsPliNode(node)) break;
        if (auto* var = NodeIf<CpliVar>(node)) return var;
        if (!FollowToVar(node, node)) break;
    }
    ReportMissing(node, report);
    return nullptr;
}

String GetNameByNode(CNode* node, bool report) {
    if (!node) return String();
    if (auto* declare = NodeIf<CpliDeclare>(node)) return declare->Repr;
    if (auto* define = NodeIf<CpliDefineNode>(node)) {
        CSequence* declares = define->GetDeclares();
        return GetNameByNode(declares && declares->First() ? declares->First()->Get() : nullptr, report);
    }
    if (IsPliNode(node)) {
        if (auto* id = NodeIf<CpliIdentifier>(node)) return id->Repr;
        if (auto* id = NodeIf<CpliIdentNode>(node)) return id->Repr;
        if (auto* name = NodeIf<CpliTypeName>(node)) return name->Repr;
        if (auto* builtin = NodeIf<CpliBuiltinCall>(node)) return BuiltinFunctionName(builtin->description);
        if (auto* builtin = NodeIf<CpliBuiltinSubroutine>(node)) return BuiltinSubroutineName(builtin->description);
        if (auto* call = NodeIf<CpliCall>(node)) return GetNameByNode(call->Value.Get(), report);
        if (auto* call = NodeIf<CpliCallOrSlice>(node)) return GetNameByNode(call->Value.Get(), report);
        if (auto* of = NodeIf<CpliOf>(node)) return GetNameByNode(of->Field.Get(), report);
        if (auto* rough = NodeIf<CpliRoughOf>(node)) return GetNameByNode(rough->RightPart.Get(), report);
        if (auto* var = NodeIf<CpliVar>(node)) {
            CpliDeclare* declare = DeclareOf(var->Declare);
            if (declare) return declare->Repr;
            ReportMissing(node, report);
            return String();
        }
        if (auto* statement = NodeIf<CpliCallStatement>(node)) return GetNameByNode(statement->Call.Get(), report);
        if (auto* procedure = NodeIf<CpliProcedure>(node)) {
            NodeRefPList* entries = procedure->SubEntries;
            NodeRefPEntry* first = entries ? entries->First() : nullptr;
            return GetNameByNode(first && first->GetItem() ? first->GetItem()->Get() : nullptr, true);
        }
        if (auto* label = NodeIf<CpliLabel>(node)) return GetNameByNode(label->Declare.Get(), report);
    }
    ReportMissing(node, report);
    return String();
}

CSequence* GetArgumentsByNode(CNode* node, bool report) {
    if (!node) return nullptr;
    if (auto* slice = NodeIf<CpliSlice>(node)) return slice->GetArguments();
    if (IsPliNode(node)) return new CSequence();
    ReportMissing(node, report);
    return nullptr;
}
