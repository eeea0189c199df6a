// Look-ups over reference expressions: calls, slices, casts and locators are
// followed to the variable reference they are built on.
#include "RAROrer/GetByNode.h"

#include "RAROrer/VisitMark.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"

namespace {

// A null node gives no message even with `report` set, there being no node to put it on, so a
// chain that ends in an empty reference fails in silence.
void ReportMissing(CNode* node, bool report) {
    if (report && node) ErrorTable->Error(node, msgCannotFindDeclaration);
}

// The node a reference expression is built on: true when `node` is of a
// class the declaration look-up follows (the next node may be null).
bool Follow(CNode* node, CNode*& next) {
    // `next` is written in the matching branch and left alone on false. The callers pass one
    // variable for both parameters, so after false it still holds the node where the look-up
    // stopped, which is the one reported.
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
    // Casts are not followed here either: for a cast of X, GetDeclareByNode reaches X's
    // declaration while GetVarByNode stops at the cast.
    if (auto* locator = NodeIf<CpliLocator>(node)) next = locator->RightPart.Get();
    else if (auto* of = NodeIf<CpliOf>(node)) next = of->Field.Get();
    else if (auto* slice = NodeIf<CpliSlice>(node)) next = slice->Value.Get();
    else return false;
    return true;
}

// Null both for a variable not bound yet and for one bound to something other than a declaration.
CpliDeclare* DeclareOf(const NodeRef* ref) { return ref ? NodeIf<CpliDeclare>(ref->Get()) : nullptr; }

}  // namespace

CpliDeclare* GetDeclareByNode(CNode* node, bool report) {
    while (node) {
        if (!IsPliNode(node)) break;
        // A variable ends the look-up whether or not it is bound: an unbound one returns null
        // without a message, so a caller that passed `report` must still test the result. For a
        // subscripted P->A(3) held as a slice over a locator, the path is slice, locator, right
        // part A, then A's declaration.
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

namespace {

// The node that holds the name of `node`: a declaration, identifier, type
// name or builtin, found through definitions, calls, qualifications, labels
// and a procedure's first entry; null when there is none.
CNode* NameHolder(CNode* node, bool report) {
    while (node) {
        // Declarations and definitions are tested ahead of IsPliNode, so they are accepted
        // whatever it says of them.
        if (NodeIf<CpliDeclare>(node)) return node;
        if (auto* define = NodeIf<CpliDefineNode>(node)) {
            CSequence* declares = define->GetDeclares();
            // A definition stands for its first declaration; an empty one makes `node` null, which
            // ends the loop without a message.
            node = declares && declares->First() ? declares->First()->Get() : nullptr;
            continue;
        }
        if (!IsPliNode(node)) break;
        // NameViewByNode has a branch for each kind returned here, and its last one takes what is
        // left for a builtin subroutine. A kind added here needs a branch there, or that cast
        // yields null and is dereferenced.
        if (NodeIf<CpliIdentifier>(node) || NodeIf<CpliIdentNode>(node) || NodeIf<CpliTypeName>(node) ||
            NodeIf<CpliBuiltinCall>(node) || NodeIf<CpliBuiltinSubroutine>(node))
            return node;
        if (auto* call = NodeIf<CpliCall>(node)) node = call->Value.Get();
        else if (auto* slice = NodeIf<CpliCallOrSlice>(node)) node = slice->Value.Get();
        else if (auto* of = NodeIf<CpliOf>(node)) node = of->Field.Get();
        else if (auto* rough = NodeIf<CpliRoughOf>(node)) node = rough->RightPart.Get();
        else if (auto* var = NodeIf<CpliVar>(node)) {
            // The name comes from the declaration, not from the reference. Unlike in
            // GetDeclareByNode, an unbound variable counts as a failure and is reported on itself.
            if (CpliDeclare* declare = DeclareOf(var->Declare)) return declare;
            break;
        } else if (auto* statement = NodeIf<CpliCallStatement>(node)) node = statement->Call.Get();
        else if (auto* procedure = NodeIf<CpliProcedure>(node)) {
            NodeRefPList* entries = procedure->SubEntries;
            NodeRefPEntry* first = entries ? entries->First() : nullptr;
            node = first && first->GetItem() ? first->GetItem()->Get() : nullptr;
            // From a procedure on, a failure is reported even if the caller asked for silence.
            // With no first entry `node` is null and nothing is raised.
            report = true;
        } else if (auto* label = NodeIf<CpliLabel>(node)) node = label->Declare.Get();
        else break;
    }
    ReportMissing(node, report);
    return nullptr;
}

}  // namespace

std::u16string_view NameViewByNode(CNode* node, bool report, String& spare) {
    CNode* holder = NameHolder(node, report);
    if (!holder) return {};
    if (auto* declare = NodeIf<CpliDeclare>(holder)) return declare->Repr.view();
    if (auto* id = NodeIf<CpliIdentifier>(holder)) return id->Repr.view();
    if (auto* id = NodeIf<CpliIdentNode>(holder)) return id->Repr.view();
    if (auto* name = NodeIf<CpliTypeName>(holder)) return name->Repr.view();
    // `spare` is filled for builtins alone, so callers can tell from its being non-empty that the
    // view points into it and lasts no longer than it does.
    if (auto* builtin = NodeIf<CpliBuiltinCall>(holder)) spare = BuiltinFunctionName(builtin->description);
    else spare = BuiltinSubroutineName(NodeIf<CpliBuiltinSubroutine>(holder)->description);
    return spare.view();
}

String GetNameByNode(CNode* node, bool report) {
    String spare;
    const std::u16string_view name = NameViewByNode(node, report, spare);
    if (!spare.isEmpty()) return spare;
    return String(name);
}

CSequence* GetArgumentsByNode(CNode* node, bool report) {
    if (!node) return nullptr;
    // This is the slice's own sequence, not a copy, so changing it changes the tree. The node
    // itself is examined and nothing is followed: a locator whose right part is a slice gives an
    // empty sequence.
    if (auto* slice = NodeIf<CpliSlice>(node)) return slice->GetArguments();
    if (IsPliNode(node)) return new CSequence();
    ReportMissing(node, report);
    return nullptr;
}
