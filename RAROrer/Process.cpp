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

bool SameType(CType* a, CType* b);

bool SameRef(const TypeRef& a, const TypeRef& b) { return SameType(a.Get(), b.Get()); }

bool SameList(const TypeRefPList* a, const TypeRefPList* b) {
    if (!a || !b) return a == b;
    const TypeRefPEntry* x = a->First();
    const TypeRefPEntry* y = b->First();
    for (; x && y; x = x->next, y = y->next)
        if (!SameRef(x->GetItem(), y->GetItem())) return false;
    return !x && !y;
}

// The parts the comparison of two equal types of one class is lenient about,
// compared strictly.
bool SameParts(CType* a, CType* b) {
    if (auto* x = NodeIf<CpliString>(a)) return SameRef(x->Size, NodeAs<CpliString>(b)->Size);
    if (auto* x = NodeIf<CpliArray>(a)) {
        auto* y = NodeAs<CpliArray>(b);
        return SameRef(x->Item, y->Item) && SameList(x->Dims, y->Dims);
    }
    if (auto* x = NodeIf<CpliStructure>(a)) return SameList(x->Fields, NodeAs<CpliStructure>(b)->Fields);
    if (auto* x = NodeIf<CpliEntryType>(a)) {
        auto* y = NodeAs<CpliEntryType>(b);
        return SameRef(x->Returns, y->Returns) && SameList(x->Params, y->Params);
    }
    return true;
}

// Equality without the comparison's leniency: a string without a length is
// not the string of any length, at any depth of the type.
bool SameType(CType* a, CType* b) {
    if (a == b) return true;
    return a && b && a->IsEqualTo(b) && SameParts(a, b);
}

// What the type table answered for `type`: itself, or an equal type of its
// class (its bucket walk has compared them), held strictly the same or not.
bool TableAnswerIsSame(const TypeRef& answer, CType* type) {
    return answer.Get() == type || SameParts(answer.Get(), type);
}

}  // namespace

void ReportNotPliType() { Require(false, kTypePath, 20); }

CpliStructureConstructor* GetStructureConstructor(CpliDeclare* declare) {
    if (!declare) return nullptr;
    CpliConstructor* constructor = declare->GetTypeConstructor();
    Require(constructor != nullptr, kProcessPath, 20);
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
    return NodeIf<CpliStructureConstructor>(constructor);
}

TypeRef RegisterTypeIn(CTypeTable* table, CType* type) {
    Require(table != nullptr && type != nullptr, kTypePath, 40);
    if (!table || !type) return TypeRef();
    TypeRef ref = table->Register(type);
    if (TableAnswerIsSame(ref, type)) return ref;
    // Equal only for comparison (a length one side lacks, deep inside): the
    // type keeps a slot of its own, so that CHAR(*) never reads as CHAR(5).
    auto* holder = new NodeRef;
    holder->Set(type);
    return TypeRef(holder);
}

TypeRef FindTypeIn(CTypeTable* table, CType* type) {
    if (!table || !type) return TypeRef();
    TypeRef ref = table->Find(type);
    return ref.Get() && TableAnswerIsSame(ref, type) ? ref : TypeRef();
}

TypeRef RegisterType(CType* type) { return RegisterTypeIn(GetTypeTable(), type); }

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
