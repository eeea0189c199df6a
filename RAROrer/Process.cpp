// Declaration and sequence accessors, type registration.
#include "RAROrer/Process.h"

#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"

namespace {

const char kProcessPath[] = "RAROrer\\Process";
const char kTypePath[] = "RAROrer\\TypesCast\\Type";

void Require(bool condition, const char* path, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(path, line);
}

NodeRef* SequenceSlot(CSequence* sequence, int position) {
    Require(sequence && position >= 1 && position <= sequence->Count(), kProcessPath, 30);
    return sequence && position >= 1 ? sequence->At(position - 1) : nullptr;
}

}  // namespace

CpliType* TypeOfRef(const TypeRef& ref) {
    CType* type = ref.Get();
    Require(!type || type->IsKindOf(CpliType::ClassMark()), kTypePath, 20);
    return NodeIf<CpliType>(type);
}

CpliStructureConstructor* GetStructureConstructor(CpliDeclare* declare) {
    if (!declare) return nullptr;
    CpliConstructor* constructor = declare->GetTypeConstructor();
    Require(constructor != nullptr, kProcessPath, 20);
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
    return NodeIf<CpliStructureConstructor>(constructor);
}

TypeRef RegisterType(CType* type) {
    CTypeTable* table = GetTypeTable();
    Require(table != nullptr && type != nullptr, kTypePath, 40);
    if (!table || !type) return TypeRef();
    return table->Register(type);
}

TypeRef SetExprType(CpliExpr* expression, CType* type) {
    Require(expression != nullptr, kTypePath, 50);
    TypeRef ref = RegisterType(type);
    if (expression) expression->ExprType = ref;
    return ref;
}

CpliType* GetExprType(CpliExpr* expression) {
    Require(expression != nullptr, kTypePath, 60);
    return expression ? TypeOfRef(expression->ExprType) : nullptr;
}

CpliType* GetDeclareType(CpliDeclare* declare) {
    Require(declare && !declare->Type.IsEmpty(), kProcessPath, 70);
    return declare ? TypeOfRef(declare->Type) : nullptr;
}

CNode* GetSequenceItem(CSequence* sequence, int position) {
    NodeRef* slot = SequenceSlot(sequence, position);
    return slot ? slot->Get() : nullptr;
}

CNode* GetSequenceItemRef(CSequence* sequence, int position, NodeRef*& ref) {
    ref = SequenceSlot(sequence, position);
    return ref ? ref->Get() : nullptr;
}

void SetSequenceItem(CSequence* sequence, CNode* node, int position) {
    if (NodeRef* slot = SequenceSlot(sequence, position)) slot->Set(node);
}

CpliType* GetTypeListItem(TypeRefPList* list, int position) {
    Require(list && position >= 1 && position <= list->Count(), kProcessPath, 90);
    if (!list || position < 1) return nullptr;
    int i = 1;
    for (TypeRefPEntry* e = list->First(); e; e = e->next, ++i)
        if (i == position) return TypeOfRef(e->GetItem());
    return nullptr;
}
