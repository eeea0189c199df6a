// The Identification walk: every node once, depth first, with the enclosing
// block, DO group and statement kept on the context stacks.
#include "RAROrer/ContextStack.h"
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Replace.h"
#include "RAROrer/Scopes.h"
#include "RAROrer/VisitMark.h"
#include "baselib/ErrorTable.h"

#include <array>

namespace {

using Action = void (*)(NodeRef* ref);

class SuspendedMessages {
public:
    SuspendedMessages() { ErrorTable->Suspend(); }
    ~SuspendedMessages() { ErrorTable->Resume(); }
    SuspendedMessages(const SuspendedMessages&) = delete;
    SuspendedMessages& operator=(const SuspendedMessages&) = delete;
};

void BlockStep(NodeRef* ref) {
    auto* block = NodeAs<CpliBlock>(ref->Get());
    BlockScope scope(block);
    FieldDeclareStart(block);
    if (NodeRefPList* declarations = block->SubDeclarations)
        for (NodeRefPEntry* e = declarations->First(); e; e = e->Next()) FieldDeclare(e->GetItem());
    else if (!DoDebug())
        _Zv_ASSERT("RAROrer\\Identification\\Identification", 60);
    FieldDeclareFinish();
    IdentificationList(block->FirstSon());
    CollectEntryParameters(block);
}

// ALLOCATE and FREE: their items find the statement on the node stack.
void StorageStatementStep(NodeRef* ref) {
    NodeScope scope(ref->Get());
    IdentificationList(ref->Get()->FirstSon());
}

void AssignmentStep(NodeRef* ref) {
    auto* assignment = NodeAs<CpliAssignment>(ref->Get());
    {
        // The chain goes on from the target through the source and the BY
        // NAME fields: the whole assignment is resolved as one.
        ContextScope context(ctxAssignmentTarget);
        IdentificationList(&assignment->Dest);
    }
    IdentificationList(&assignment->Src);
    if (auto* prosynthesis = NodeIf<CpliAssnProsynthesis>(assignment->GetProsynthesis()))
        IdentificationList(prosynthesis->Right);
}

void CallStatementStep(NodeRef* ref) {
    ContextScope context(ctxCall);
    BindCallStatement(ref);
}

void DeclareStatementStep(NodeRef* ref) {
    auto* statement = NodeAs<CpliDeclareStatement>(ref->Get());
    for (CSeqIterator it(statement->GetVariables()); it; ++it) IdentificationList(it.Ref());
    // The record of the statement as written holds copies of its expressions
    // (DEFINED bases, bounds, INITIAL values): they are bound as well, while
    // their faults are reported once, by the declarations.
    SuspendedMessages suspended;
    IdentificationList(statement->Prosynthesis);
}

void DoStep(NodeRef* ref) {
    DoScope scope(NodeAs<CpliDo>(ref->Get()));
    IdentificationList(ref->Get()->FirstSon());
}

void LeaveStep(NodeRef* ref) {
    if (!GetCurrentDo()) ErrorTable->Error(ref->Get(), msgLeaveOutsideDo);
}

// The declaration of the block's own label that `named` is (a procedure or
// block may carry several labels), else of its first label; null (after
// 5010) when the block has no name to close it by.
CNode* OwnNameDeclaration(CpliBlock* block, const String& named) {
    CSequence* labels = nullptr;
    if (auto* procedure = NodeIf<CpliProcedure>(block)) {
        if (CpliEntry* main = procedure->GetMainEntry()) labels = main->GetLabelMarks();
    } else if (block && (NodeIf<CpliPackage>(block) || block->Mark() == CpliBlock::ClassMark())) {
        labels = block->GetLabelMarks();
    }
    CNode* first = nullptr;
    for (CSeqIterator it(labels); it; ++it) {
        auto* label = NodeIf<CpliLabel>(*it);
        if (!label) continue;
        if (label->GetLabelName() == named) return label->GetDeclare();
        if (!first) first = label->GetDeclare();
    }
    if (!first && block) ErrorTable->Error(block, msgCannotFindDeclaration);
    return first;
}

// END names a label or entry constant, else it closes the current block.
// A name declared nowhere, or declared in the block as something else (a
// variable named like the block's second label), closes the current block
// as well, by the block's label of that name where it has one.
void EndStep(NodeRef* ref) {
    auto* end = NodeAs<CpliEnd>(ref->Get());
    if (!NodeIf<CpliIdentNode>(end->Label.Get())) return;
    const String named = GetNameByNode(end->Label.Get(), true);
    CpliDeclare* found = FindDeclare(named);
    CNode* target = NodeIf<CpliControlDeclare>(found) ? found : OwnNameDeclaration(GetCurrentBlock(), named);
    ReplaceByVarNode(&end->Label, target);
}

const std::array<Action, kNodeClassCount>& Actions() {
    static const auto table = [] {
        std::array<Action, kNodeClassCount> actions{};
        const struct {
            int mark;
            Action action;
        } rows[] = {
            {CpliProgramBlock::ClassMark(), BlockStep},
            {CpliBlock::ClassMark(), BlockStep},
            {CpliPackage::ClassMark(), BlockStep},
            {CpliProcedure::ClassMark(), BlockStep},
            {CpliIdentNode::ClassMark(), ResolveIdentNode},
            {CpliCallOrSlice::ClassMark(), ResolveCallOrSlice},
            {CpliIdentifier::ClassMark(), ResolveIdentifier},
            {CpliRoughOf::ClassMark(), ResolveRoughOf},
            {CpliHandle::ClassMark(), ResolveHandle},
            {CpliAllocate::ClassMark(), StorageStatementStep},
            {CpliFree::ClassMark(), StorageStatementStep},
            {CpliAllocateNode::ClassMark(), BindAllocateItem},
            {CpliFreeNode::ClassMark(), BindFreeItem},
            {CpliAssignment::ClassMark(), AssignmentStep},
            {CpliCallStatement::ClassMark(), CallStatementStep},
            {CpliDeclareStatement::ClassMark(), DeclareStatementStep},
            {CpliDo::ClassMark(), DoStep},
            {CpliEnd::ClassMark(), EndStep},
            {CpliLeave::ClassMark(), LeaveStep},
            {CpliStructureConstructor::ClassMark(), NoteLikeReference},
            {CpliAttrBase::ClassMark(), NoteLikeReference},
        };
        for (const auto& row : rows) actions[row.mark - CpliNode::iFamily] = row.action;
        return actions;
    }();
    return table;
}

void Dispatch(NodeRef* ref) {
    if (Action action = Actions()[ref->Get()->LocalMark()]) action(ref);
}

}  // namespace

void IdentificationList(NodeRef* first) { WalkSonChain(first, kIdentified, Dispatch, IdentificationList); }
