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

// The local copies of the three structures in one caller block.
struct BlockCopies {
    CpliVarDeclare* in = nullptr;
    CpliVarDeclare* out = nullptr;
    CpliVarDeclare* inOut = nullptr;
    NodeCopier inCopier, outCopier, inOutCopier;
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

// The copies of the first call of a statement are NAME_SUFFIX, those of
// its n-th call NAME_SUFFIX_n.
CpliVarDeclare* CopyStructure(CpliVarDeclare* structure, const String& name, const String& suffix, int ordinal,
                              NodeCopier& copier, CSequence* variables) {
    auto* copy = NodeAs<CpliVarDeclare>(copier.Copy(structure));
    copy->Repr = Format("%s_%s", name, suffix);
    if (ordinal > 0) copy->Repr = String(copy->Repr) + u"_" + Whole(ordinal + 1);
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

void RewriteCallSite(CpliCall* call, CpliBlock* caller, NodeRef* statementRef, const String& suffix, int ordinal,
                     BlockCopies& copies) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    std::vector<CpliExpr*> arguments;
    for (NodeRef* a = call->GetArguments() ? call->GetArguments()->First() : nullptr; a; a = a->Next())
        arguments.push_back(NodeIf<CpliExpr>(a->Get()));
    const int n = int(arguments.size());
    auto* group = new CpliDo();
    CSequence* body = group->GetBody();
    if (!copies.in) {
        auto* declare = new CpliDeclareStatement(new CSequence());
        body->AddNext(declare);
        CSequence* variables = declare->GetVariables();
        copies.inOut = CopyStructure(state.InOutParameters, run.InOutStructure, suffix, ordinal, copies.inOutCopier,
                                     variables);
        copies.in = CopyStructure(state.InParameters, run.InStructure, suffix, ordinal, copies.inCopier, variables);
        copies.out = CopyStructure(state.OutParameters, run.OutStructure, suffix, ordinal, copies.outCopier, variables);
    }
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
    copyIn(state.InOutParameters, copies.inOut, copies.inOutCopier);
    CNode* statement = statementRef->Get();
    body->AddNext(statement);
    copyOut(state.OutParameters, copies.out, copies.outCopier);
    copyOut(state.InOutParameters, copies.inOut, copies.inOutCopier);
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
        // Calls in its arguments follow it: each is rewritten too.
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        CollectCallStatements(son, name, block, statement, found);
}

// The slot of the innermost statement under `ref` that holds the call: once
// an enclosing call was rewritten, a call in its arguments stands in the
// assignment that copies that argument in.
NodeRef* HolderOf(NodeRef* ref, const CpliCall* call, NodeRef* holder) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node) return nullptr;
    if (SliceContext::IsCallHolderStatement(node)) holder = ref;
    if (node == call) return holder;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (NodeRef* found = HolderOf(son, call, holder)) return found;
    return nullptr;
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

void RewriteCalls(CpliBlock* block, const String& entryName, const String& suffix) {
    if (!block || !SliceState::Current->InParameters) return;
    CollectedCalls found;
    for (NodeRef* slot = block->GetBody()->First(); slot; slot = slot->Next())
        CollectCallStatements(slot, entryName, block, nullptr, found);
    for (CpliBlock* caller : found.blocks) {
        // The calls of one statement (a call in another's arguments, two
        // calls in one expression) each fill copies of their own: shared
        // copies would hand every call the arguments copied in last.
        std::vector<std::unique_ptr<BlockCopies>> copies;
        for (NodeRef* statement : found.statements[caller]) {
            const std::vector<CpliCall*>& calls = found.calls[statement];
            for (std::size_t i = 0; i < calls.size(); ++i) {
                NodeRef* holder = HolderOf(statement, calls[i], statement);
                if (!holder) continue;
                if (copies.size() <= i) copies.push_back(std::make_unique<BlockCopies>());
                RewriteCallSite(calls[i], caller, holder, suffix, int(i), *copies[i]);
            }
        }
    }
}
