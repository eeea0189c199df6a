// The typing walk: every node once, depth first; each class with a typing of
// its own is dispatched to its rule with its context code pushed. A block's
// declarations are typed before its statements.
#include "RAROrer/ContextStack.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Replace.h"
#include "RAROrer/Scopes.h"
#include "RAROrer/TypesCast/Rules.h"
#include "RAROrer/VisitMark.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <array>

namespace {

const char kWalkPath[] = "RAROrer\\TypesCast\\TypesCast";

CType* initialTargetType = nullptr;

// Node attributes the parser sets on declarations.
constexpr int kTemporaryAttribute = 4;  // a temporary made for a statement
constexpr int kEndRegionAttribute = 9;  // completed in a procedure-end region

using Action = void (*)(NodeRef* ref);

struct Row {
    int mark;
    int context;  // pushed around the action; kNoContext for none
    Action action;
};

// The rounds a block's declarations are typed in. The temporaries a
// statement makes (multiple assignment, SELECT subject) take their types from
// expressions, which may name declarations written after the statement:
// they come last.
enum class DeclarationRound { Written, EndRegion, Temporaries };

DeclarationRound RoundOf(const CNode& declare) {
    if (declare.GetAttribute(kTemporaryAttribute)) return DeclarationRound::Temporaries;
    return declare.GetAttribute(kEndRegionAttribute) ? DeclarationRound::EndRegion : DeclarationRound::Written;
}

void TypeDeclarations(CpliBlock* block, DeclarationRound round) {
    for (NodeRefPEntry* e = block->SubDeclarations->First(); e; e = e->Next()) {
        NodeRef* slot = e->GetItem();
        CNode* declare = slot ? slot->Get() : nullptr;
        if (declare && RoundOf(*declare) == round) TypesCastDeclaration(slot);
    }
}

// The EXPORTS and RESERVES lists name entries and variables, they use no
// value: an entry named there is typed as the entry, not called (no 5093, no
// call the writers would write). Typed first, the block's walk passes them.
void TypePackageNames(CpliPackage* package) {
    ContextScope names(ctxEntryConstructor);
    for (CSequence* list : {package->GetExports(), package->GetReserves()})
        if (list) TypesCastList(list->First());
}

void BlockStep(NodeRef* ref) {
    auto* block = NodeAs<CpliBlock>(ref->Get());
    BlockScope scope(block);
    if (block->SubDeclarations) {
        for (auto round : {DeclarationRound::Written, DeclarationRound::EndRegion, DeclarationRound::Temporaries})
            TypeDeclarations(block, round);
    } else if (!DoDebug()) {
        _Zv_ASSERT(kWalkPath, 60);
    }
    if (auto* package = NodeIf<CpliPackage>(block)) TypePackageNames(package);
    TypesCastList(block->FirstSon());
}

void SonsStep(NodeRef* ref) { TypesCastList(ref->Get()->FirstSon()); }

void AsteriskStep(NodeRef* ref) { SetExprType(NodeAs<CpliExpr>(ref->Get()), FixedBin31Type()); }

void BuiltinCallStep(NodeRef* ref) { TypesCastBuiltin(NodeAs<CpliBuiltinCall>(ref->Get())); }

void DupStrStep(NodeRef* ref) {
    auto* dup = NodeAs<CpliDupStr>(ref->Get());
    TypesCastList(dup->FirstSon());
    CpliExpr* item = dup->GetItem();
    if (CpliType* type = item ? GetExprType(item) : nullptr) SetExprType(dup, type);
}

// The type of a qualified reference: the field's declared type, or its element
// type when the subscripts written cover every dimension the field has.
CType* GetOfType(CpliOf* of) {
    CpliDeclare* field = GetDeclareByNode(of->Field.Get(), true);
    if (of->Struct.Get()) GetDeclareByNode(of->Struct.Get(), true);
    if (!field || field->Type.IsEmpty()) return nullptr;
    int dims = IsDimensioned(field, false) ? InheritedDims(field) : 0;
    for (CNode* part : {of->Field.Get(), of->Struct.Get()})
        if (auto* slice = NodeIf<CpliSlice>(part))
            if (CSequence* subscripts = slice->GetArguments()) dims -= subscripts->Count();
    CpliType* declared = GetDeclareType(field);
    return dims != 0 ? declared : GetElementType(declared);
}

void OfStep(NodeRef* ref) {
    auto* of = NodeAs<CpliOf>(ref->Get());
    TypesCastList(&of->Field);
    TypesCastList(&of->Struct);
    CType* type = GetOfType(of);
    SetExprType(of, type ? type : MakeErrorType(kWalkPath, CpliErrorType::tNONE, of));
}

void UnaryStep(NodeRef* ref) {
    auto* op = NodeAs<CpliUnaryOp>(ref->Get());
    TypesCastList(&op->Operand);
    CpliExpr* operand = op->GetOperand();
    CpliType* type = operand ? GetExprType(operand) : nullptr;
    SetExprType(op, type ? type : MakeErrorType(kWalkPath, CpliErrorType::operation_with_operand_of_error_type, op));
}

void DeclareStatementStep(NodeRef* ref) { TypesCastInitials(NodeAs<CpliDeclareStatement>(ref->Get())); }

// A LIKE reference names a structure, it is no value: one naming an entry
// (reported by name resolution, 5071) is typed as the entry, not called.
// Such a LIKE brings no members, so nothing after it is left untyped when
// the walk stops at it. One naming a builtin (reported, 5010) stands for its
// name: typed, it would be a call without arguments, a second message.
void LikeReferenceStep(NodeRef* ref) {
    NodeRef* slot = nullptr;
    if (auto* constructor = NodeIf<CpliStructureConstructor>(ref->Get())) slot = &constructor->Like;
    else if (auto* attributes = NodeIf<CpliAttrBase>(ref->Get()); attributes && attributes->GetLike())
        slot = &attributes->EditLike();
    CpliExpr* like = slot ? NodeIf<CpliExpr>(slot->Get()) : nullptr;
    if (auto* builtin = NodeIf<CpliBuiltinCall>(like)) {
        auto* name = new CpliIdentifier();
        name->Repr = builtin->Repr;
        name->Key = builtin->EntryName;
        name->SetNodeStart(builtin->NodeStart());
        name->SetNodeEnd(builtin->NodeEnd());
        slot->Set(name);
        return;
    }
    auto* var = NodeIf<CpliVar>(like);
    if (!var || !IsEntryDeclare(var->GetDeclare())) return;
    ContextScope context(ctxEntryConstructor);
    NodeRef reference(like);
    TypesCastList(&reference);
}

void IfStep(NodeRef* ref) {
    auto* statement = NodeAs<CpliIf>(ref->Get());
    TypesCastList(&statement->Condition);
    CpliExpr* condition = statement->GetCondition();
    if (!condition) return;
    CpliType* type = GetExprType(condition);
    if (type && IsConvertible(type, Bit1Type())) ConvertInPlace(&statement->Condition, Bit1Type());
    else if (!IsErrorType(type)) ErrorTable->Error(condition, msgConditionNotBit);
}

const std::array<Row, kNodeClassCount>& Rows() {
    static const auto table = [] {
        std::array<Row, kNodeClassCount> rows{};
        const Row written[] = {
            {CpliProgramBlock::ClassMark(), kNoContext, BlockStep},
            {CpliBlock::ClassMark(), kNoContext, BlockStep},
            {CpliPackage::ClassMark(), kNoContext, BlockStep},
            {CpliProcedure::ClassMark(), kNoContext, BlockStep},
            {CpliEntryConstructor::ClassMark(), ctxEntryConstructor, SonsStep},
            {CpliDefined::ClassMark(), ctxDefined, SonsStep},
            {CpliAsterisk::ClassMark(), kNoContext, AsteriskStep},
            {CpliBinaryOp::ClassMark(), ctxBinaryOp, TypesCastBinaryOp},
            {CpliBuiltinCall::ClassMark(), ctxBuiltinCall, BuiltinCallStep},
            {CpliCall::ClassMark(), ctxCall, TypesCastCall},
            {CpliBuiltinSubroutine::ClassMark(), ctxCall, TypesCastCall},
            {CpliDupStr::ClassMark(), kNoContext, DupStrStep},
            {CpliLocator::ClassMark(), ctxLocator, TypesCastLocator},
            {CpliOf::ClassMark(), kNoContext, OfStep},
            {CpliSlice::ClassMark(), ctxSlice, TypesCastSlice},
            {CpliUnaryOp::ClassMark(), ctxUnaryOperand, UnaryStep},
            {CpliVar::ClassMark(), kNoContext, TypesCastVar},
            {CpliAssignment::ClassMark(), ctxAssignmentTyping, TypesCastAssignment},
            {CpliDeclareStatement::ClassMark(), ctxInitial, DeclareStatementStep},
            {CpliFetch::ClassMark(), kNoContext, TypesCastFetch},
            {CpliIf::ClassMark(), kNoContext, IfStep},
            {CpliStructureConstructor::ClassMark(), kNoContext, LikeReferenceStep},
            {CpliAttrBase::ClassMark(), kNoContext, LikeReferenceStep},
            {CpliReturn::ClassMark(), ctxReturn, TypesCastReturn},
        };
        for (const Row& row : written) rows[row.mark - CpliNode::iFamily] = row;
        return rows;
    }();
    return table;
}

void Dispatch(NodeRef* ref) {
    const Row& row = Rows()[ref->Get()->LocalMark()];
    if (!row.action) return;
    if (row.context == kNoContext) {
        row.action(ref);
        return;
    }
    ContextScope context(row.context);
    row.action(ref);
}

}  // namespace

void SetInitialTargetType(CType* type) { initialTargetType = type; }
CType* GetInitialTargetType() { return initialTargetType; }

void TypesCastList(NodeRef* first) { WalkSonChain(first, kTyped, Dispatch, TypesCastList); }
