// Declaration types from their type constructors: every constructor class
// becomes an interned type; dimensions of enclosing structures wrap the
// members' types; a type given by an expression is first replaced by a
// constructor that describes it.
#include "PliEval/Evaluate.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/RodaException.h"
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/IntTypes.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "baselib/Format.h"
#include "baselib/NodeCopier.h"

#include <cmath>

namespace {

const char kConstructorPath[] = "RAROrer\\Constructor";

bool Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kConstructorPath, line);
    return condition;
}

// Dimensions (CpliDimension nodes) the type being built inherits from the
// structures around it; null when none.
CSequence* pendingDims = nullptr;

// The declaration whose type is being built (the innermost one).
CpliDeclare* buildingDeclare = nullptr;

constexpr double kLargestArea = 16777200;

// A missing table is reported as any registration without one is.
TypeRef IntType(int value, CTypeTable* table) { return table ? RegisterIntType(table, value) : RegisterTypeIn(table, nullptr); }

// The value of a bound expression, truncated toward zero; false when it is
// not known at compile time.
bool BoundValue(CpliExpr* expression, double limit, int& value) {
    double number = 0;
    if (!expression || !Evaluate(expression, &number)) return false;
    if (number > limit) number = limit;
    if (number < -limit) number = -limit;
    value = int(std::trunc(number));
    return true;
}

CSequence* AppendDims(CpliArrayConstructor* array) {
    auto* dims = pendingDims ? new CSequence(*pendingDims) : new CSequence();
    if (CSequence* own = array->GetDimensions()) dims->Insert(own);
    return dims;
}

CpliArray* WrapInDims(CSequence* dims, const TypeRef& item, CTypeTable* table) {
    auto* array = new CpliArray(new TypeRefPList(), item);
    for (CSeqIterator it(dims); it; ++it) {
        auto* dimension = NodeIf<CpliDimension>(*it);
        if (!dimension) {
            array->Dims->AddToTail(TypeRef());
            continue;
        }
        auto* dim = new CpliDim();
        dim->Lower = BoundType(dimension->GetLowerBound(), table);
        dim->Upper = BoundType(dimension->GetUpperBound(), table);
        array->Dims->AddToTail(RegisterTypeIn(table, dim));
    }
    return array;
}

CType* AreaType(CpliAreaConstructor* constructor, CTypeTable* table) {
    auto* area = new CpliArea();
    CpliBound* bound = constructor->GetBound();
    int size = 0;
    if (bound && BoundValue(bound->GetBound(), kLargestArea, size)) area->Size = IntType(size, table);
    return area;
}

// Appends the type of every declaration the list names (other entries are
// skipped).
void AppendDeclareTypes(NodeRefPList* declarations, TypeRefPList* types, CTypeTable* table) {
    for (NodeRefPEntry* e = declarations->First(); e; e = e->Next()) {
        NodeRef* slot = e->GetItem();
        auto* declare = slot ? NodeIf<CpliDeclare>(slot->Get()) : nullptr;
        if (!declare) continue;
        BuildDeclareType(declare, table);
        types->AddToTail(declare->Type);
    }
}

CType* EntryType(CpliEntryConstructor* constructor, CTypeTable* table) {
    auto* entry = new CpliEntryType();
    if (constructor->Parameters) {
        entry->Params = new TypeRefPList();
        AppendDeclareTypes(constructor->Parameters, entry->Params, table);
    }
    if (CpliDeclare* returns = constructor->GetReturns()) {
        BuildDeclareType(returns, table);
        entry->Returns = returns->Type;
    }
    return entry;
}

template <class Type>
CType* AlternativesType(NodeRefPList* parameters, CTypeTable* table) {
    auto* type = new Type();
    if (parameters) {
        type->Alternatives = new TypeRefPList();
        AppendDeclareTypes(parameters, type->Alternatives, table);
    }
    return type;
}

// The written string takes its length; the type is the one registered for
// an equal string, else a copy (the written node stays the tree's).
CType* StringType(CpliStringConstructor* constructor, CTypeTable* table) {
    CpliType* written = constructor->GetType();
    if (!Require(written != nullptr, 120)) return nullptr;
    auto* string = NodeIf<CpliString>(written);
    if (!Require(string != nullptr, 122)) return nullptr;
    string->Size = BoundType(constructor->GetBound(), table);
    if (TypeRef known = FindTypeIn(table, string); !known.IsEmpty()) return known.Get();
    NodeCopier copier;
    return NodeAs<CType>(copier.Copy(string));
}

CType* StructureType(CpliStructureConstructor* constructor, CTypeTable* table) {
    auto* structure = new CpliStructure();
    for (CSeqIterator it(constructor->GetFields()); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) {
            BuildDeclareType(member, table);
            structure->Fields->AddToTail(member->Type);
        }
    return structure;
}

// ---- Types given by an expression

// Decimal digits, typed decimal: the writer and the readers of a constant's
// value take a binary type's digits for binary ones.
CpliExpr* DecimalConstant(int value, CTypeTable* table) {
    return new CpliConst(Format("%d", value), RegisterTypeIn(table, CpliArithmetic::CpliDecFixed(15, 0)));
}

CpliExpr* BoundConstant(const TypeRef& bound, CTypeTable* table) {
    if (auto* value = NodeIf<CpliInt>(bound.Get())) return DecimalConstant(value->Int, table);
    return new CpliAsterisk();
}

CpliType* CopyForRegeneration(CpliType* type) {
    NodeCopier copier;
    auto* copy = NodeIf<CpliType>(copier.Copy(type));
    Invalidator invalidator(GetProgram());
    invalidator.Invalidate(copy, Invalidator::UnTrap);
    return copy;
}

// A constructor the parser made for a temporary has no range of its own:
// the expression it takes its type from stands in for it.
CNode* MessagePlace(CpliProsynthesisConstructor* prosynthesis) {
    CpliExpr* expression = prosynthesis->GetExpression();
    if (expression && prosynthesis->NodeStart() == FileCoordinate()) return expression;
    return prosynthesis;
}

CpliConstructor* ConstructorFromType(CType* type, CTypeTable* table, CpliProsynthesisConstructor* prosynthesis) {
    if (!type) type = new CpliErrorType();
    const int refused[] = {CpliBuiltin::ClassMark(),   CpliArea::ClassMark(),  CpliConditionType::ClassMark(),
                           CpliEntryType::ClassMark(), CpliEvent::ClassMark(), CpliStructure::ClassMark(),
                           CpliTask::ClassMark()};
    for (int mark : refused)
        if (type->IsKindOf(mark)) {
            ErrorTable->Error(MessagePlace(prosynthesis), msgTypeNotDescribable);
            ThrowRoda();
        }
    if (auto* string = NodeIf<CpliString>(type)) {
        auto* constructor = new CpliStringConstructor();
        constructor->SetType(CopyForRegeneration(string));
        // A length that is not known is written *: without a bound the
        // string would be taken as CHARACTER(1).
        CpliExpr* length = nullptr;
        if (auto* known = NodeIf<CpliInt>(string->Size.Get()))
            length = DecimalConstant(known->Int, table);
        else length = new CpliAsterisk();
        constructor->SetBound(new CpliBound(length, nullptr));
        return constructor;
    }
    if (auto* array = NodeIf<CpliArray>(type)) {
        CpliArrayConstructor* constructor = CpliArrayConstructor::Create();
        constructor->SetItem(ConstructorFromType(array->Item.Get(), table, prosynthesis));
        Require(array->Dims != nullptr, 200);
        if (array->Dims)
            for (TypeRefPEntry* e = array->Dims->First(); e; e = e->next) {
                auto* dim = NodeIf<CpliDim>(e->GetItem().Get());
                CpliExpr* lower = dim ? BoundConstant(dim->Lower, table) : new CpliAsterisk();
                CpliExpr* upper = dim ? BoundConstant(dim->Upper, table) : new CpliAsterisk();
                constructor->GetDimensions()->AddNext(
                    new CpliDimension(new CpliBound(lower, nullptr), new CpliBound(upper, nullptr)));
            }
        return constructor;
    }
    if (NodeIf<CpliOffset>(type)) return new CpliOffsetConstructor();
    auto* constructor = new CpliSimpleConstructor();
    Require(type->Family() == CpliNode::iFamily, 210);
    constructor->SetType(CopyForRegeneration(NodeIf<CpliType>(type) ? NodeAs<CpliType>(type) : new CpliErrorType()));
    return constructor;
}

// The declaration a structure-valued expression is built on.
CpliDeclare* ExpressionDeclare(CpliExpr* expression) {
    if (auto* var = NodeIf<CpliVar>(expression)) return var->GetDeclare();
    CNode* next = nullptr;
    if (auto* call = NodeIf<CpliCall>(expression)) next = call->Value.Get();
    else if (auto* slice = NodeIf<CpliSlice>(expression)) next = slice->Value.Get();
    else if (auto* cast = NodeIf<CpliCast>(expression)) next = cast->Source.Get();
    else if (auto* locator = NodeIf<CpliLocator>(expression)) next = locator->RightPart.Get();
    else if (auto* of = NodeIf<CpliOf>(expression)) next = of->Field.Get();
    return next ? GetDeclareByNode(next, false) : nullptr;
}

// The members of a copied structure constructor belong to the declaration
// that now holds it, not to the structure they were copied from (whose
// dimensions they would inherit).
void AdoptMembers(CpliConstructor* copy, CpliDeclare* owner) {
    auto* structure = NodeIf<CpliStructureConstructor>(copy);
    if (!structure) return;
    NodeRef* ownerSlot = owner ? new NodeRef(owner) : nullptr;
    for (CSeqIterator it(structure->GetFields()); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) member->SetParent(ownerSlot);
}

TypeRef ProsynthesisType(NodeRef* ref, CTypeTable* table) {
    auto* prosynthesis = NodeAs<CpliProsynthesisConstructor>(ref->Get());
    CpliExpr* expression = prosynthesis->GetExpression();
    if (!Require(expression != nullptr, 160)) return TypeRef();
    TypesCastList(prosynthesis->Expression);
    CpliType* type = GetExprType(expression);
    Require(type != nullptr, 165);
    if (NodeIf<CpliStructure>(type)) {
        CpliDeclare* declare = ExpressionDeclare(expression);
        CpliConstructor* written = declare ? declare->GetTypeConstructor() : nullptr;
        // One element of an array of structures is one structure.
        if (auto* array = NodeIf<CpliArrayConstructor>(written)) written = array->GetItem();
        if (written) {
            NodeCopier copier;
            auto* copy = NodeAs<CpliConstructor>(copier.Copy(written));
            AdoptMembers(copy, buildingDeclare);
            ref->Set(copy);
            return BuildType(ref, table);
        }
    }
    ref->Set(ConstructorFromType(type, table, prosynthesis));
    return BuildType(ref, table);
}

// Puts a static back on every way out of a construction.
template <class T>
class Restore {
public:
    Restore(T& variable, T value) : variable_(variable), value_(value) {}
    ~Restore() { variable_ = value_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& variable_;
    T value_;
};

}  // namespace

TypeRef BoundType(CpliBound* bound, CTypeTable* table) {
    if (!bound || bound->Refer.Present() || bound->GetReferTo()) return IntType(1, table);
    int value = 0;
    if (BoundValue(bound->GetBound(), 2147483647.0, value)) return IntType(value, table);
    return TypeRef();
}

TypeRef BuildType(NodeRef* ref, CTypeTable* table) {
    CSequence* inherited = pendingDims;
    Restore<CSequence*> restore(pendingDims, inherited);
    pendingDims = nullptr;
    CNode* constructor = ref ? ref->Get() : nullptr;
    CType* type = nullptr;
    if (auto* area = NodeIf<CpliAreaConstructor>(constructor)) {
        type = AreaType(area, table);
    } else if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) {
        pendingDims = AppendDims(array);
        type = BuildType(&array->Item, table).Get();
        pendingDims = nullptr;
    } else if (auto* entry = NodeIf<CpliEntryConstructor>(constructor)) {
        type = EntryType(entry, table);
    } else if (auto* generic = NodeIf<CpliGenericConstructor>(constructor)) {
        type = AlternativesType<CpliGenericType>(generic->Parameters, table);
    } else if (auto* when = NodeIf<CpliWhenConstructor>(constructor)) {
        type = AlternativesType<CpliWhenType>(when->Parameters, table);
    } else if (NodeIf<CpliOffsetConstructor>(constructor)) {
        type = new CpliOffset();
    } else if (NodeIf<CpliProsynthesisConstructor>(constructor)) {
        // No inherited dimensions apply to a type taken from an expression.
        return ProsynthesisType(ref, table);
    } else if (auto* simple = NodeIf<CpliSimpleConstructor>(constructor)) {
        type = simple->GetType();
    } else if (auto* string = NodeIf<CpliStringConstructor>(constructor)) {
        type = StringType(string, table);
    } else if (auto* structure = NodeIf<CpliStructureConstructor>(constructor)) {
        type = StructureType(structure, table);
    }
    if (!Require(type != nullptr, 100)) return TypeRef();
    if (inherited && inherited->Count() > 0) type = WrapInDims(inherited, RegisterTypeIn(table, type), table);
    return RegisterTypeIn(table, type);
}

void BuildDeclareType(CpliDeclare* declare, CTypeTable* table) {
    if (!declare || !table) return;
    Restore<CSequence*> restoreDims(pendingDims, pendingDims);
    Restore<CpliDeclare*> restoreDeclare(buildingDeclare, buildingDeclare);
    buildingDeclare = declare;
    for (CpliDeclare* parent = declare->GetParent(); parent; parent = parent->GetParent())
        if (auto* array = NodeIf<CpliArrayConstructor>(parent->GetTypeConstructor())) pendingDims = AppendDims(array);
    declare->Type = BuildType(&declare->TypeConstructor, table);
    Require(!declare->Type.IsEmpty(), 60);
}
