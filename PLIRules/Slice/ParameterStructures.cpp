// The slice procedure's parameters grouped into three structures (read only,
// written only, read and written), and its call sites rewritten into DO
// groups that copy the arguments in and the results out.
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Slice/SliceNodes.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/Format.h"
#include "baselib/NodeCopier.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

using DeclarationSet = std::unordered_set<const CpliDeclare*>;

// A parameter's position in the entry's list before grouping.
std::unordered_map<const CpliDeclare*, int>& ParameterIndex() {
    static std::unordered_map<const CpliDeclare*, int> index;
    return index;
}

template <class Visit>
void ForEachMember(CpliDeclare* declaration, Visit visit) {
    CpliStructureConstructor* structure = SliceContext::GetStructureConstructor(declaration);
    for (NodeRef* field = structure && structure->GetFields() ? structure->GetFields()->First() : nullptr; field;
         field = field->Next())
        if (auto* member = NodeIf<CpliDeclare>(field->Get())) visit(member);
}

void RaiseLevel(CpliDeclare* declaration) {
    SliceState::Current->InvalidateBoth(declaration, Invalidator::Touch);
    declaration->LevelValue = declaration->LevelValue == 0 ? 2 : declaration->LevelValue + 1;
    declaration->Level.SetPresent(true);
    ForEachMember(declaration, RaiseLevel);
}

// How the procedure uses a parameter: the marks the declaration carries
// (a global's copy is marked by its uses) and those of the references to it
// or to its members.
void CollectAccess(CNode* node, const CpliDeclare* parameter, bool& read, bool& written) {
    if (!node) return;
    if (auto* var = NodeIf<CpliVar>(node)) {
        CpliDeclare* declaration = var->GetDeclare();
        while (declaration && declaration != parameter) declaration = declaration->GetParent();
        if (declaration) {
            read |= isReading(var);
            written |= isWriting(var);
        }
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectAccess(son->Get(), parameter, read, written);
}

// A declaration that joins a structure as a member: storage class and scope
// belong to level 1, so their keywords go (STATIC, PARAMETER, INTERNAL on a
// member is no PL/I), its own members' too (an EXTERNAL the source put on a
// member).
void DropLevelOneKeywords(CpliDeclare* declaration) {
    if (auto* var = NodeIf<CpliVarDeclare>(declaration)) var->EditKeyStorage().SetPresent(false);
    declaration->EditKeyExternal().SetPresent(false);
    declaration->EditKeyParameter().SetPresent(false);
    ForEachMember(declaration, DropLevelOneKeywords);
}

// A parameter that no structure may hold: a "*" extent or CONTROLLED data
// has no AUTOMATIC copy, a file no copy at all.
bool PassedAsItIs(CpliDeclare* parameter) {
    if (SliceState::Current->PassedByReference.count(parameter) || NodeIf<CpliFileDeclare>(parameter)) return true;
    auto* var = NodeIf<CpliVarDeclare>(parameter);
    return (var && var->storage == CpliVarDeclare::sCONTROLLED) || HasStarExtent(parameter);
}

CpliVarDeclare* NewStructure(const String& name, CSequence* variables, NodeRef*& slot) {
    auto* structure = new CpliVarDeclare(name);
    structure->LevelValue = 1;
    structure->Level.SetPresent(true);
    structure->Ident.UnTrap();
    structure->SetTypeConstructor(CpliStructureConstructor::Create());
    slot = variables->AddNext(structure);
    return structure;
}

// `field` qualified by every structure that holds its declaration.
CpliOf* MakeQualifiedReference(CpliVar* field) {
    auto* qualified = new CpliOf(field, nullptr);
    CpliOf* current = qualified;
    for (CpliDeclare* parent = field->GetDeclare()->GetParent(); parent; parent = parent->GetParent()) {
        if (parent->GetParent()) {
            auto* next = new CpliOf(new CpliVar(parent), nullptr);
            current->SetStruct(next);
            current = next;
        } else {
            current->SetStruct(new CpliVar(parent));
        }
    }
    return qualified;
}

// References to a global that became a parameter name its member of the
// parameter structures, qualified by the structure; DECLARE statements left
// without a variable disappear.
void RewriteParameterReferences(NodeRef* ref, const DeclarationSet& moved) {
    SliceState& state = *SliceState::Current;
    CNode* node = ref->Get();
    if (!node) return;
    if (auto* statement = NodeIf<CpliDeclareStatement>(node)) {
        bool left = false;
        for (NodeRef* slot = statement->GetVariables() ? statement->GetVariables()->First() : nullptr; slot;
             slot = slot->Next()) {
            if (moved.count(NodeIf<CpliDeclare>(slot->Get()))) {
                state.InvalidateBoth(statement, Invalidator::Touch);
                slot->Set(nullptr);
            } else if (slot->Get()) {
                left = true;
            }
        }
        if (!left) {
            state.InvalidateBoth(statement, Invalidator::Delete);
            ref->Set(nullptr);
        }
        return;
    }
    auto* of = NodeIf<CpliOf>(node);
    if (auto* var = NodeIf<CpliVar>(of ? of->GetField() : node)) {
        // A global's references name it, not its parameter copy.
        CpliDeclare* parameter = var->GetDeclare();
        if (const auto copy = state.ParameterCopies.find(parameter); copy != state.ParameterCopies.end())
            parameter = copy->second;
        if (moved.count(parameter)) {
            state.SliceInvalidator->Invalidate(NodeAs<CpliExpr>(node), Invalidator::Delete);
            ref->Set(MakeQualifiedReference(new CpliVar(parameter)));
            return;
        }
        if (!of) return;
    }
    if (of) return;  // a qualified member keeps its form
    if (NodeIf<CpliEntry>(node)) return;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) RewriteParameterReferences(son, moved);
}

// ---- call sites

// Local copies of the three structures in one caller block.
struct CopySet {
    CpliVarDeclare* in = nullptr;
    CpliVarDeclare* out = nullptr;
    CpliVarDeclare* inOut = nullptr;
    NodeCopier inCopier, outCopier, ownInOutCopier;
    NodeCopier* inOutCopier = &ownInOutCopier;  // the first set's when inOut is shared
};

// The copies of one caller block: the n-th call of the entry within one
// statement uses the n-th set, so two calls in one statement
// (`PUT LIST(F(A), F(10))`) do not both read the arguments copied in last.
// The read-and-written structure stays shared when it holds a global: the
// calls of one statement then see each other's writes to it, as they saw the
// global's.
struct BlockCopies {
    std::vector<std::unique_ptr<CopySet>> sets;
};

void AppendSuffixToMembers(CpliDeclare* declaration, const String& suffix) {
    if (declaration->LevelValue > 1) declaration->Repr = String(declaration->Repr) + u"_" + suffix;
    ForEachMember(declaration, [&](CpliDeclare* member) { AppendSuffixToMembers(member, suffix); });
}

// The caller's copy is AUTOMATIC, its members too (they were parameters).
void MakeAutomatic(CpliDeclare* declaration) {
    if (auto* var = NodeIf<CpliVarDeclare>(declaration)) var->storage = CpliVarDeclare::sAUTOMATIC;
    ForEachMember(declaration, MakeAutomatic);
}

CpliVarDeclare* CopyStructure(CpliVarDeclare* structure, const String& name, const String& suffix,
                              NodeCopier& copier, CSequence* variables) {
    auto* copy = NodeAs<CpliVarDeclare>(copier.Copy(structure));
    copy->Repr = Format("%s_%s", name, suffix);
    MakeAutomatic(copy);
    SliceState::Current->InvalidateBoth(copy, Invalidator::UnTrap);
    AppendSuffixToMembers(copy, suffix);
    variables->AddNext(copy);
    return copy;
}

CpliDeclare* CopyOf(NodeCopier& copier, const CpliDeclare* member) {
    NodeRef* holder = copier.Find(member);
    return holder ? NodeAs<CpliDeclare>(holder->Get()) : nullptr;
}

CpliAssignment* NewAssignment(CpliExpr* target, CpliExpr* source) {
    auto* assignment = new CpliAssignment();
    assignment->SetDest(target);
    assignment->SetSrc(source);
    return assignment;
}

CpliOf* MemberOf(CpliVarDeclare* copy, CpliDeclare* member) {
    return new CpliOf(new CpliVar(member), new CpliVar(copy));
}

// The DECLARE statement of `declaration` in `block` or a block around it.
CpliDeclareStatement* DeclaringStatement(CpliBlock* block, const CpliDeclare* declaration) {
    for (; block; block = block->GetParent())
        for (NodeRef* slot = block->GetBody() ? block->GetBody()->First() : nullptr; slot; slot = slot->Next()) {
            auto* statement = NodeIf<CpliDeclareStatement>(slot->Get());
            if (!statement || !statement->GetVariables()) continue;
            for (NodeRef* v = statement->GetVariables()->First(); v; v = v->Next())
                if (v->Get() == declaration) return statement;
        }
    return nullptr;
}

// A caller's own external declaration of the entry describes the parameters
// before grouping; the call now passes the three structures.
void DropOldDescriptors(CpliCall* call, CpliBlock* caller) {
    auto* callee = NodeIf<CpliVar>(call->GetValue());
    auto* entry = callee ? NodeIf<CpliControlDeclare>(callee->GetDeclare()) : nullptr;
    if (entry && entry->external) DropEntryDescriptors(entry, caller);
}

// Whether a member of the read-and-written structure stands for a global.
bool HoldsGlobal(CpliVarDeclare* structure) {
    bool global = false;
    ForEachMember(structure, [&](CpliDeclare* member) {
        for (const auto& [original, copy] : SliceState::Current->ParameterCopies) global |= copy == member;
    });
    return global;
}

// The `ordinal`-th set of copies of the block (0 for a statement's first
// call), declared at the head of `body` when it is new.
CopySet& CopiesFor(BlockCopies& block, std::size_t ordinal, const String& suffix, CSequence* body) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    while (block.sets.size() <= ordinal) block.sets.push_back(nullptr);
    std::unique_ptr<CopySet>& set = block.sets[ordinal];
    if (set) return *set;
    set = std::make_unique<CopySet>();
    const String name = ordinal == 0 ? suffix : Format("%s_%d", suffix, int(ordinal + 1));
    auto* declare = new CpliDeclareStatement(new CSequence());
    body->AddNext(declare);
    CSequence* variables = declare->GetVariables();
    if (ordinal > 0 && HoldsGlobal(state.InOutParameters)) {
        CopySet& first = *block.sets.front();  // the statement's first call made it
        set->inOut = first.inOut;
        set->inOutCopier = first.inOutCopier;
    } else {
        set->inOut = CopyStructure(state.InOutParameters, run.InOutStructure, name, set->ownInOutCopier, variables);
    }
    set->in = CopyStructure(state.InParameters, run.InStructure, name, set->inCopier, variables);
    set->out = CopyStructure(state.OutParameters, run.OutStructure, name, set->outCopier, variables);
    return *set;
}

// The DO group that copies the arguments of `call` in, makes the call with
// the copies, and copies the results back.
void FillCallGroup(CpliCall* call, CpliBlock* caller, NodeRef* statementRef, CpliDo* group, CopySet& copies) {
    SliceState& state = *SliceState::Current;
    std::vector<CpliExpr*> arguments;
    for (NodeRef* a = call->GetArguments() ? call->GetArguments()->First() : nullptr; a; a = a->Next())
        arguments.push_back(NodeIf<CpliExpr>(a->Get()));
    const int n = int(arguments.size());
    CSequence* body = group->GetBody();
    auto copyIn = [&](CpliVarDeclare* structure, CpliVarDeclare* copy, NodeCopier& copier) {
        ForEachMember(structure, [&](CpliDeclare* member) {
            const auto k = ParameterIndex().find(member);
            if (k == ParameterIndex().end() || k->second >= n || !arguments[k->second]) return;
            body->AddNext(NewAssignment(MemberOf(copy, CopyOf(copier, member)), arguments[k->second]));
        });
    };
    auto copyOut = [&](CpliVarDeclare* structure, CpliVarDeclare* copy, NodeCopier& copier) {
        ForEachMember(structure, [&](CpliDeclare* member) {
            const auto k = ParameterIndex().find(member);
            if (k == ParameterIndex().end() || k->second >= n) return;
            if (auto* target = NodeIf<CpliVar>(arguments[k->second]))
                body->AddNext(NewAssignment(new CpliVar(target->GetDeclare()), MemberOf(copy, CopyOf(copier, member))));
        });
    };
    copyIn(state.InParameters, copies.in, copies.inCopier);
    copyIn(state.InOutParameters, copies.inOut, *copies.inOutCopier);
    CNode* statement = statementRef->Get();
    body->AddNext(statement);
    copyOut(state.OutParameters, copies.out, copies.outCopier);
    copyOut(state.InOutParameters, copies.inOut, *copies.inOutCopier);
    body->AddNext(new CpliEnd());
    statementRef->Set(group);
    state.InvalidateBoth(call->GetArguments(), Invalidator::Delete);
    auto* replaced = new CSequence();
    for (CpliVarDeclare* copy : {copies.in, copies.out, copies.inOut}) replaced->AddNext(new CpliVar(copy));
    // What goes across as it is follows the structures, in the entry's order.
    for (CpliDeclare* parameter : state.ByReferenceParameters) {
        const auto k = ParameterIndex().find(parameter);
        if (k == ParameterIndex().end() || k->second >= n || !arguments[k->second]) break;
        replaced->AddNext(arguments[k->second]);
    }
    call->SetArguments(replaced);
    state.InvalidateBoth(call, Invalidator::Touch);
    DropOldDescriptors(call, caller);
}

// Calls of the entry named `name`, by the block and the statement holding them.
struct CollectedCalls {
    std::vector<CpliBlock*> blocks;
    std::map<CpliBlock*, std::vector<NodeRef*>> statements;
    std::map<NodeRef*, std::vector<CpliCall*>> calls;
};

void CollectCallStatements(NodeRef* ref, const String& name, CpliBlock* block, NodeRef* statement,
                           CollectedCalls& found) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node || node->GetAttribute(kOmittedAttribute)) return;
    if (auto* inner = NodeIf<CpliBlock>(node)) {
        block = inner;
        statement = ref;
    } else if (SliceContext::IsCallHolderStatement(node)) {
        statement = ref;
    } else if (auto* call = NodeIf<CpliCall>(node)) {
        auto* callee = NodeIf<CpliVar>(call->GetValue());
        auto* entry = callee ? NodeIf<CpliControlDeclare>(callee->GetDeclare()) : nullptr;
        if (entry && entry->Repr == name && statement) {
            if (!found.statements.count(block)) found.blocks.push_back(block);
            std::vector<NodeRef*>& statements = found.statements[block];
            if (std::find(statements.begin(), statements.end(), statement) == statements.end())
                statements.push_back(statement);
            std::vector<CpliCall*>& calls = found.calls[statement];
            if (std::find(calls.begin(), calls.end(), call) == calls.end()) calls.push_back(call);
        }
        return;
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        CollectCallStatements(son, name, block, statement, found);
}

}  // namespace

// Without a descriptor list the entry takes the arguments as they are, as the
// declarations the slice adds for its other callers do. The statement is
// written from its declarations from then on, not in its form as written,
// which still holds the old descriptors.
void DropEntryDescriptors(CpliControlDeclare* entry, CpliBlock* block) {
    auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
    if (!constructor || !constructor->GetParameters() || constructor->GetParameters()->IsEmpty()) return;
    constructor->GetParameters()->Reset();
    SliceState::Current->InvalidateBoth(entry, Invalidator::Touch);
    if (CpliDeclareStatement* statement = DeclaringStatement(block, entry)) statement->SetProsynthesis(nullptr);
}

NodeRef* ParameterizeProcedure(CpliProcedure* procedure) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    CpliControlDeclare* first = nullptr;
    ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
        if (!first) first = entry;
    });
    auto* entry = first ? NodeIf<CpliEntry>(first->GetImplementation()) : nullptr;
    auto* constructor = first ? NodeIf<CpliEntryConstructor>(first->GetTypeConstructor()) : nullptr;
    auto* statement = new CpliDeclareStatement(new CSequence());
    CSequence* variables = statement->GetVariables();
    NodeRef *inSlot = nullptr, *outSlot = nullptr, *inOutSlot = nullptr;
    state.InParameters = NewStructure(run.InStructure, variables, inSlot);
    state.OutParameters = NewStructure(run.OutStructure, variables, outSlot);
    state.InOutParameters = NewStructure(run.InOutStructure, variables, inOutSlot);
    DeclarationSet moved;
    // Keyed by node address: the positions of an earlier run's (released)
    // declarations must not be read for this run's.
    ParameterIndex().clear();
    state.ByReferenceParameters.clear();
    std::vector<NodeRef*> byReferenceSlots;
    int index = 0;
    for (NodeRefPEntry* e = constructor ? constructor->GetParameters()->First() : nullptr; e; e = e->Next(), ++index) {
        auto* parameter = NodeIf<CpliDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        if (!parameter) continue;
        if (PassedAsItIs(parameter)) {
            ParameterIndex()[parameter] = index;
            state.ByReferenceParameters.push_back(parameter);
            byReferenceSlots.push_back(e->GetItem());
            continue;
        }
        state.InvalidateBoth(parameter, Invalidator::UnTrap);
        DropLevelOneKeywords(parameter);
        moved.insert(parameter);
        bool read = isReading(parameter), written = isWriting(parameter);
        CollectAccess(procedure->GetBody(), parameter, read, written);
        NodeRef* holder = read && written ? inOutSlot : written ? outSlot : inSlot;
        SliceContext::GetStructureConstructor(NodeAs<CpliDeclare>(holder->Get()))->GetFields()->AddNext(parameter);
        ParameterIndex()[parameter] = index;
        parameter->SetParent(holder);
        RaiseLevel(parameter);
    }
    if (entry) {
        auto* parameters = new CSequence();
        for (CpliVarDeclare* structure : {state.InParameters, state.OutParameters, state.InOutParameters})
            parameters->AddNext(new CpliVar(structure));
        for (CpliDeclare* parameter : state.ByReferenceParameters) parameters->AddNext(new CpliVar(parameter));
        entry->SetParameters(parameters);
    }
    if (constructor) {
        constructor->GetParameters()->Reset();
        for (NodeRef* slot : {inSlot, outSlot, inOutSlot}) constructor->GetParameters()->AddToTail(slot);
        for (NodeRef* slot : byReferenceSlots) constructor->GetParameters()->AddToTail(slot);
    }
    for (NodeRef* slot = procedure->GetBody()->First(); slot; slot = slot->Next())
        RewriteParameterReferences(slot, moved);
    return SliceContext::AddToBlockBody(procedure, statement);
}

void RewriteCallSite(CpliCall* call, CpliBlock* caller, NodeRef* statementRef, const String& suffix,
                     BlockCopies& block, std::size_t ordinal) {
    auto* group = new CpliDo();
    CopySet& copies = CopiesFor(block, ordinal, suffix, group->GetBody());
    FillCallGroup(call, caller, statementRef, group, copies);
}

void RewriteCalls(CpliBlock* block, const String& entryName, const String& suffix) {
    if (!block || !SliceState::Current->InParameters) return;
    CollectedCalls found;
    for (NodeRef* slot = block->GetBody()->First(); slot; slot = slot->Next())
        CollectCallStatements(slot, entryName, block, nullptr, found);
    for (CpliBlock* caller : found.blocks) {
        BlockCopies copies;
        for (NodeRef* statement : found.statements[caller]) {
            std::size_t ordinal = 0;
            for (CpliCall* call : found.calls[statement])
                RewriteCallSite(call, caller, statement, suffix, copies, ordinal++);
        }
    }
}
