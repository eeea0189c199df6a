// Typing of declarations: each declaration's type from its constructor, the
// check of its base, and the INITIAL values converted to the element type of
// the declared variable.
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

namespace {

// Declarations are handled in two passes that share the types stored in the declarations.
// TypesCastDeclaration builds and stores the type of a declaration and then of its structure
// members; TypesCastInitials later reads those types to convert INITIAL values, so it must run
// second. Both go down through structures member by member.
const char kProcessPath[] = "RAROrer\\Process";

bool Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kProcessPath, line);
    return condition;
}

void InitialItem(NodeRef* item, CType* target) {
    // Set before the item is typed, because TypesCastVar reads it to decide whether an entry name
    // stays a value or is called.
    SetInitialTargetType(target);
    TypesCastList(item);
    // Read after typing, which may have put another node into the slot.
    CNode* node = item->Get();
    if (auto* group = NodeIf<CpliDuplicate>(node)) {
        // Each item of a repeated group is checked against the same target, and nested groups are
        // handled by the recursion.
        for (CSeqIterator it(group->GetItems()); it; ++it) InitialItem(it.Ref(), target);
        return;
    }
    auto* value = NodeIf<CpliExpr>(node);
    if (!value || NodeIf<CpliAsterisk>(node)) return;
    CpliType* type = GetExprType(value);
    if (!Require(type != nullptr, 140) || !CompareTypeClasses(type, target, false)) return;
    if (IsEntryType(type) && IsEntryType(target)) return;
    if (IsConvertible(type, target)) ConvertInPlace(item, target);
    else ErrorTable->Error(value, msgInitialNotConvertible);
}

void InitialsOf(CpliDeclare* declare) {
    if (!declare->GetTypeConstructor()) return;
    if (CpliStructureConstructor* structure = GetStructureConstructor(declare)) {
        for (CSeqIterator it(structure->GetFields()); it; ++it)
            if (auto* member = NodeIf<CpliDeclare>(*it)) InitialsOf(member);
        return;
    }
    CpliType* declared = TypeOfRef(declare->Type);
    CpliConstructor* constructor = declare->GetTypeConstructor();
    if (!Require(declared != nullptr, 120)) return;
    // Values initialize single elements: for an array of ten numbers the target is the number
    // type, not the array type.
    CType* target = GetElementType(declared);
    for (CSeqIterator it(constructor->GetInitial()); it; ++it) InitialItem(it.Ref(), target);
}

}  // namespace

void TypesCastDeclaration(NodeRef* ref) {
    auto* declare = NodeIf<CpliDeclare>(ref ? ref->Get() : nullptr);
    if (!Require(declare != nullptr, 100)) return;
    // A declaration without a constructor has nothing to build from and keeps its type as it is.
    if (!declare->GetTypeConstructor()) return;
    BuildDeclareType(declare, GetTypeTable());
    TypesCastDeclareBase(declare);
    if (CpliStructureConstructor* structure = GetStructureConstructor(declare))
        for (CSeqIterator it(structure->GetFields()); it; ++it) TypesCastDeclaration(it.Ref());
}

void TypesCastInitials(CpliDeclareStatement* statement) {
    for (CSeqIterator it(statement->GetVariables()); it; ++it)
        if (auto* declare = NodeIf<CpliDeclare>(*it)) InitialsOf(declare);
        else Require(false, 110);
}
