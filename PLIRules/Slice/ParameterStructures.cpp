// The slice procedure's parameters grouped into three structures (read only,
// written only, read and written), and its call sites rewritten into DO
// groups that copy the arguments in and the results out.
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Slice/SliceDependencies.h"
#include "PLIRules/Slice/SliceNodes.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/Format.h"
#include "baselib/NodeCopier.h"

#include <algorithm>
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

// A structure without members is a scalar in PL/I, and a declaration
// without a data attribute takes those of the DEFAULT statements around it
// (under DEFAULT RANGE(*) BUILTIN it was BUILTIN, which no storage is): it
// gets one of its own, the same in the slice and in the callers' copies.
void TypeEmptyStructure(CpliVarDeclare* structure) {
    CpliStructureConstructor* group = SliceContext::GetStructureConstructor(structure);
    if (group && group->GetFields() && group->GetFields()->First()) return;
    CpliArithmetic* type = CpliArithmetic::CpliBinFixed(15, 0);
    for (KeyLex* key : {&type->Fixed, &type->Decimal, &type->Precision}) {
        key->UnTrap();
        key->SetPresent(true);
    }
    auto* scalar = new CpliSimpleConstructor();
    scalar->SetType(type);
    structure->SetTypeConstructor(scalar);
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
// without a variable disappear. `statement` is the statement around `ref`.
void RewriteParameterReferences(NodeRef* ref, const DeclarationSet& moved, CpliStatement* statement = nullptr) {
    SliceState& state = *SliceState::Current;
    CNode* node = ref->Get();
    if (!node) return;
    if (auto* inner = NodeIf<CpliStatement>(node)) statement = inner;
    if (auto* declarations = NodeIf<CpliDeclareStatement>(node)) {
        CpliDeclareStatement* statement = declarations;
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
            return;
        }
        // What the declarations left refer to (a BASED template's locator,
        // a bound) names the member too: by name it could be another
        // structure's member of the same name. Not in an include member's
        // text, which is written as its %INCLUDE.
        if (statement->NodeStart().File() != 0) return;
        for (NodeRef* slot = statement->GetVariables()->First(); slot; slot = slot->Next())
            if (slot->Get()) RewriteParameterReferences(slot, moved);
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
            CpliOf* qualified = MakeQualifiedReference(new CpliVar(parameter));
            if (node->NodeStart().File() != 0 && statement) {
                // In an include member's statement the reference stands where
                // the name stood and the statement is changed: the writer
                // writes it into the member, which goes beside the output as
                // a changed member, found there by the %INCLUDE it keeps
                // (without, it wrote the reference after the %INCLUDE, alone).
                AnyNodeBelow(qualified, [&](CNode* part) {
                    part->SetNodeStart(node->NodeStart());
                    part->SetNodeEnd(node->NodeEnd());
                    return false;
                });
                state.SliceInvalidator->Invalidate(statement, Invalidator::Touch);
            }
            ref->Set(qualified);
            return;
        }
        if (!of) return;
    }
    if (of) return;  // a qualified member keeps its form
    if (NodeIf<CpliEntry>(node)) return;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) RewriteParameterReferences(son, moved, statement);
}

// ---- call sites

// The local copies of the three structures in one caller block. Every call
// copies in, runs and copies back before the next call of the block starts,
// so one set of copies serves them all.
struct BlockCopies {
    CpliVarDeclare* in = nullptr;
    CpliVarDeclare* out = nullptr;
    CpliVarDeclare* inOut = nullptr;
    NodeCopier inCopier, outCopier, inOutCopier;
    int temporaries = 0;  // the values of calls taken out of their statements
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
    ForgetPositions(copy);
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

// Where the copy of an argument goes back: a new reference to the same
// variable, element or member (the argument itself moved into the copy-in
// assignment); null for any other expression, a dummy argument in the
// program too, also a reference the program wrote in parentheses
// (`CALL P((K))`: what P does to its parameter does not reach K). The
// slice goes by reference where an element's subscripts might change during
// the call, so they name the same element here.
CpliExpr* CopyBackTarget(CpliExpr* argument) {
    if (!argument || argument->GetLp().Present()) return nullptr;
    if (auto* var = NodeIf<CpliVar>(argument)) return new CpliVar(var->GetDeclare());
    if (!NodeIf<CpliSlice>(argument) && !NodeIf<CpliOf>(argument)) return nullptr;
    NodeCopier copier;
    auto* copy = NodeAs<CpliExpr>(copier.Copy(argument));
    ForgetPositions(copy);
    return copy;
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

CpliControlDeclare* CalledEntry(const CpliCall* call) {
    auto* callee = NodeIf<CpliVar>(call->GetValue());
    return callee ? NodeIf<CpliControlDeclare>(callee->GetDeclare()) : nullptr;
}

// A caller's own external declaration of the entry describes the parameters
// before grouping; the call now passes the three structures.
void DropOldDescriptors(CpliCall* call, CpliBlock* caller) {
    CpliControlDeclare* entry = CalledEntry(call);
    if (entry && entry->external) DropEntryDescriptors(entry, caller);
}

// What the entry of a call returns; null when it says nothing.
CpliDeclare* ReturnsOf(const CpliCall* call) {
    CpliControlDeclare* entry = CalledEntry(call);
    auto* constructor = entry ? NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor()) : nullptr;
    return constructor ? constructor->GetReturns() : nullptr;
}

// A variable of the type the call returns, to hold its value.
CpliDeclare* NewTemporary(const CpliCall* call, const String& name) {
    NodeCopier copier;
    auto* temporary = NodeAs<CpliDeclare>(copier.Copy(ReturnsOf(call)));
    temporary->Repr = name;
    ForgetPositions(temporary);
    temporary->LevelValue = 0;
    temporary->Level.SetPresent(false);
    temporary->Ident.UnTrap();
    MakeAutomatic(temporary);
    SliceState::Current->InvalidateBoth(temporary, Invalidator::UnTrap);
    return temporary;
}

// A statement slot and the node whose sons hold it (a statement list, or a
// statement with one statement in a place: THEN, ELSE, WHEN, an ON-unit).
struct Slot {
    NodeRef* ref = nullptr;
    CNode* owner = nullptr;
};

// The slot of the innermost statement under `ref` that holds `target`: once
// an enclosing call was rewritten, a call in its arguments stands in the
// assignment that copies that argument in.
// Whether the node is a statement of its own for the call: the statements
// the parser made of one written statement (a multiple assignment's
// temporary and assignments, in a DO of their own in a THEN) share its
// written form and count as the outermost of them.
bool HoldsCallsOfItsOwn(CNode* node, Slot holder) {
    if (!SliceContext::IsCallHolderStatement(node)) return false;
    auto* statement = NodeIf<CpliStatement>(node);
    auto* outer = holder.ref ? NodeIf<CpliStatement>(holder.ref->Get()) : nullptr;
    return !(statement && outer && statement->GetProsynthesis() &&
             statement->GetProsynthesis() == outer->GetProsynthesis());
}

Slot HolderOf(NodeRef* ref, CNode* owner, const CNode* target, Slot holder) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node) return {};
    if (HoldsCallsOfItsOwn(node, holder)) holder = {ref, owner};
    if (node == target) return holder;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (Slot found = HolderOf(son, node, target, holder); found.ref) return found;
    return {};
}

NodeRef* SlotOf(NodeRef* ref, const CNode* target) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node) return nullptr;
    if (node == target) return ref;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (NodeRef* found = SlotOf(son, target)) return found;
    return nullptr;
}

bool Holds(CNode* root, const CNode* node) {
    return root && AnyNodeBelow(root, [&](CNode* each) { return each == node; });
}

KeyLex WrittenKey() {
    KeyLex key;
    key.UnTrap();
    key.SetPresent(true);
    key.SetChanged(true);
    return key;
}

// A loop condition with a call is tested by the body: DO WHILE(C) becomes
// DO LOOP with IF C THEN; ELSE LEAVE; first in the body, UNTIL(C) an
// IF C THEN LEAVE; last, so the call's value is computed before each test.
// The slot of the IF that holds the call then.
Slot TestInBody(CpliDo* loop, const CpliCall* call) {
    CpliDoHeader* header = loop->GetHeader();
    const bool atTop = Holds(header->GetWhile(), call);
    auto* test = new CpliIf();
    test->SetCondition(atTop ? header->GetWhile() : header->GetUntil());
    if (atTop) {
        test->SetThen(new CpliEmpty());
        test->SetElse(new CpliLeave());
        header->SetWhile(nullptr);
    } else {
        test->SetThen(new CpliLeave());
        header->SetUntil(nullptr);
    }
    if (!header->GetWhile() && !header->GetUntil()) {
        header->type = CpliDoHeader::dtINFINITE;
        header->SetLoopKey(WrittenKey());
    }
    SliceState::Current->InvalidateBoth(loop, Invalidator::Touch);
    CSequence* body = loop->GetBody();
    NodeRef* last = body->Last();
    CNode* end = last && NodeIf<CpliEnd>(last->Get()) ? last->Get() : nullptr;
    body->Inject(test, atTop ? (body->First() ? body->First()->Get() : nullptr) : end);
    NodeRef bodyRef(body);
    return HolderOf(&bodyRef, loop, call, {});
}

void MoveLabels(CpliStatement* from, CpliStatement* to) {
    if (!from->GetLabelMarks() || from->GetLabelMarks()->IsEmpty()) return;
    to->SetLabelMarks(from->GetLabelMarks());
    from->SetLabelMarks(nullptr);
    SliceState::Current->InvalidateBoth(from, Invalidator::Touch);
}

// The group that copies the call's arguments in (to the OUT copy too: a
// member the entry writes on one path only keeps the caller's value on the
// others), runs `statement` and copies the results back; its END follows.
CpliDo* CopyingGroup(CpliCall* call, CpliStatement* statement, const String& suffix, BlockCopies& copies,
                     CpliDeclare* temporary) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    std::vector<CpliExpr*> arguments;
    // The arguments move into the group, in front of their statement: with
    // their positions the writer would write the comments before the
    // statement in the middle of the copy-in assignments.
    for (NodeRef* a = call->GetArguments() ? call->GetArguments()->First() : nullptr; a; a = a->Next()) {
        arguments.push_back(NodeIf<CpliExpr>(a->Get()));
        if (a->Get()) ForgetPositions(a->Get());
    }
    const int n = int(arguments.size());
    auto* group = new CpliDo();
    CSequence* body = group->GetBody();
    auto* declare = new CpliDeclareStatement(new CSequence());
    CSequence* variables = declare->GetVariables();
    if (!copies.in) {
        copies.inOut = CopyStructure(state.InOutParameters, run.InOutStructure, suffix, copies.inOutCopier, variables);
        copies.in = CopyStructure(state.InParameters, run.InStructure, suffix, copies.inCopier, variables);
        copies.out = CopyStructure(state.OutParameters, run.OutStructure, suffix, copies.outCopier, variables);
    }
    if (temporary) variables->AddNext(temporary);
    if (!variables->IsEmpty()) body->AddNext(declare);
    auto argument = [&](CpliDeclare* member) -> CpliExpr* {
        const auto k = ParameterIndex().find(member);
        return k == ParameterIndex().end() || k->second >= n ? nullptr : arguments[k->second];
    };
    auto copyIn = [&](CpliVarDeclare* structure, CpliVarDeclare* copy, NodeCopier& copier) {
        ForEachMember(structure, [&](CpliDeclare* member) {
            if (CpliExpr* value = argument(member))
                body->AddNext(NewAssignment(MemberOf(copy, CopyOf(copier, member)), value));
        });
    };
    auto copyOut = [&](CpliVarDeclare* structure, CpliVarDeclare* copy, NodeCopier& copier, bool in) {
        ForEachMember(structure, [&](CpliDeclare* member) {
            CpliExpr* variable = CopyBackTarget(argument(member));
            if (!variable) return;
            CpliExpr* field = MemberOf(copy, CopyOf(copier, member));
            body->AddNext(in ? NewAssignment(field, variable) : NewAssignment(variable, field));
        });
    };
    copyIn(state.InParameters, copies.in, copies.inCopier);
    copyIn(state.InOutParameters, copies.inOut, copies.inOutCopier);
    copyOut(state.OutParameters, copies.out, copies.outCopier, true);
    body->AddNext(statement);
    copyOut(state.OutParameters, copies.out, copies.outCopier, false);
    copyOut(state.InOutParameters, copies.inOut, copies.inOutCopier, false);
    state.InvalidateBoth(call->GetArguments(), Invalidator::Delete);
    auto* replaced = new CSequence();
    for (CpliVarDeclare* copy : {copies.in, copies.out, copies.inOut}) replaced->AddNext(new CpliVar(copy));
    // What goes across as it is follows the structures, in the entry's order.
    for (CpliDeclare* parameter : state.ByReferenceParameters) {
        CpliExpr* value = argument(parameter);
        if (!value) break;
        replaced->AddNext(value);
    }
    call->SetArguments(replaced);
    state.InvalidateBoth(call, Invalidator::Touch);
    return group;
}

// The group goes in front of the statement: before it in a statement list
// (a LEAVE in the statement keeps leaving the loop it left; the statement
// keeps its slot, where its further calls are found), else both in a
// group. The statement's labels name the group, so a GO TO to them
// computes the value too.
void PlaceInFront(CpliDo* group, Slot holder) {
    auto* statement = NodeAs<CpliStatement>(holder.ref->Get());
    MoveLabels(statement, group);
    auto* list = NodeIf<CSequence>(holder.owner);
    if (!list) group->GetBody()->AddNext(statement);
    group->GetBody()->AddNext(new CpliEnd());
    if (!list) {
        holder.ref->Set(group);
        return;
    }
    NodeRef* before = nullptr;
    for (NodeRef* slot = list->First(); slot && slot != holder.ref; slot = slot->Next()) before = slot;
    list->InsertAfter(before, group);
}

// A CALL statement of the entry becomes the group. The value of a function
// reference is computed in front of its statement into a temporary, which
// the statement then reads: the copies go back before the statement uses
// the value (IF F(X) THEN PUT LIST(G) prints the G that F wrote), and the
// calls of one statement run one after the other, in the order PL/I
// evaluates them, each from what the one before left.
void RewriteCallSite(CpliCall* call, CpliBlock* caller, Slot holder, const String& suffix, BlockCopies& copies) {
    auto* statement = NodeAs<CpliStatement>(holder.ref->Get());
    if (auto* callStatement = NodeIf<CpliCallStatement>(statement); callStatement && callStatement->GetCall() == call) {
        CpliDo* group = CopyingGroup(call, statement, suffix, copies, nullptr);
        MoveLabels(statement, group);
        group->GetBody()->AddNext(new CpliEnd());
        holder.ref->Set(group);
        DropOldDescriptors(call, caller);
        return;
    }
    if (auto* loop = NodeIf<CpliDo>(statement)) {
        CpliDoHeader* header = loop->GetHeader();
        if (header && (Holds(header->GetWhile(), call) || Holds(header->GetUntil(), call))) {
            holder = TestInBody(loop, call);
            statement = NodeAs<CpliStatement>(holder.ref->Get());
        }
    }
    CpliDeclare* temporary = NewTemporary(call, Format("RESULT_%s_", suffix) + Whole(++copies.temporaries));
    SlotOf(holder.ref, call)->Set(new CpliVar(temporary));
    ForgetPositions(call);  // it moves in front of its statement, the comments stay there
    // A statement written in a form of its own (a multiple assignment) is
    // written from that form, which reads the temporary now; touched, it
    // would be written as the parser's statements.
    if (!statement->GetProsynthesis()) SliceState::Current->InvalidateBoth(statement, Invalidator::Touch);
    PlaceInFront(CopyingGroup(call, NewAssignment(new CpliVar(temporary), call), suffix, copies, temporary), holder);
    DropOldDescriptors(call, caller);
}

// Calls of the entry named `name`, by the block and the statement holding
// them, the calls of a statement in the order they are evaluated (the calls
// in a call's arguments before it).
struct CollectedCalls {
    std::vector<CpliBlock*> blocks;
    std::map<CpliBlock*, std::vector<Slot>> statements;
    std::map<NodeRef*, std::vector<CpliCall*>> calls;
};

bool CallsEntry(const CpliCall* call, const String& name) {
    CpliControlDeclare* entry = CalledEntry(call);
    return entry && entry->Repr == name;
}

void CollectCallStatements(NodeRef* ref, CNode* owner, const String& name, CpliBlock* block, Slot statement,
                           CollectedCalls& found) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node || node->GetAttribute(kOmittedAttribute)) return;
    if (auto* inner = NodeIf<CpliBlock>(node)) {
        block = inner;
        statement = {ref, owner};
    } else if (HoldsCallsOfItsOwn(node, statement)) {
        // The statement the checks judged: for a multiple assignment in a
        // THEN, the parser's DO, not the assignment inside it (a group put
        // there would be hidden by the DO's written form).
        statement = {ref, owner};
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        CollectCallStatements(son, node, name, block, statement, found);
    auto* call = NodeIf<CpliCall>(node);
    if (!call || !statement.ref || !CallsEntry(call, name) || SliceState::Current->RewrittenCalls.count(call)) return;
    if (!found.statements.count(block)) found.blocks.push_back(block);
    std::vector<Slot>& statements = found.statements[block];
    if (std::none_of(statements.begin(), statements.end(), [&](const Slot& s) { return s.ref == statement.ref; }))
        statements.push_back(statement);
    found.calls[statement.ref].push_back(call);
}

// ---- calls that cannot be taken out in front of their statement

// An unlabelled LEAVE or ITERATE that leaves the statement's own group, not
// one of a DO inside it: wrapped in a new group, it would leave that group.
bool LeavesItsGroup(CNode* node) {
    if (!node) return false;
    if (auto* leave = NodeIf<CpliLeave>(node)) return !leave->GetLabel();
    if (auto* iterate = NodeIf<CpliIterate>(node)) return !iterate->GetLabel();
    if (NodeIf<CpliDo>(node)) return false;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (LeavesItsGroup(son->Get())) return true;
    return false;
}

CpliDeclare* Outermost(CpliDeclare* declaration) {
    while (declaration && declaration->GetParent()) declaration = declaration->GetParent();
    return declaration;
}

// What `node` reads or calls before the call (in the order of its text)
// that the call could change: a global the entry writes, or a call of
// another entry (which may read or write what this one does). Taken out in
// front, the call would run first. The statements inside (THEN, ELSE, WHEN
// statements) are not evaluated with it.
const CNode* EarlierConflict(CNode* node, const CpliCall* call, const DeclarationSet& writes,
                             const DeclarationSet& passed, bool& reached) {
    if (!node || reached) return nullptr;
    if (node == call) {
        reached = true;
        return nullptr;
    }
    if (auto* var = NodeIf<CpliVar>(node)) {
        const CpliDeclare* storage = Outermost(var->GetDeclare());
        if (writes.count(storage) || passed.count(storage)) return var;
    }
    // A call around this one runs after it.
    if (auto* other = NodeIf<CpliCall>(node); other && EntryDeclaration(CalledEntry(other)) &&
                                              CalledEntry(other)->Repr != CalledEntry(call)->Repr && !Holds(other, call))
        return other;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) {
        CNode* part = son->Get();
        if (NodeIf<CpliStatement>(part) || NodeIf<CpliWhen>(part)) continue;
        if (const CNode* found = EarlierConflict(part, call, writes, passed, reached)) return found;
    }
    return nullptr;
}

CNode* FirstWhenCondition(CpliSelect* select) {
    NodeRef* first = select->GetWhens() ? select->GetWhens()->First() : nullptr;
    auto* when = first ? NodeIf<CpliWhen>(first->Get()) : nullptr;
    NodeRef* condition = when && when->GetConditions() ? when->GetConditions()->First() : nullptr;
    return condition ? condition->Get() : nullptr;
}

bool HasIterate(CNode* node) {
    return node && AnyNodeBelow(node, [](CNode* each) { return NodeIf<CpliIterate>(each) != nullptr; });
}

// What a call of the entry writes: the globals (their outermost
// declarations, under every name they have), and by position the
// parameters, through which it writes what an argument passes there.
struct EntryWrites {
    const DeclarationSet& globals;
    const std::vector<bool>& parameters;
};

// The outermost declarations of the storage the call's arguments pass to
// parameters the entry writes (a dummy argument passes none).
DeclarationSet PassedToWrittenParameters(const CpliCall* call, const std::vector<bool>& parameters) {
    DeclarationSet passed;
    std::size_t at = 0;
    for (NodeRef* argument = call->GetArguments() ? call->GetArguments()->First() : nullptr;
         argument && at < parameters.size(); argument = argument->Next(), ++at) {
        auto* expression = NodeIf<CpliExpr>(argument->Get());
        if (!parameters[at] || !expression || expression->GetLp().Present()) continue;
        if (CpliDeclare* storage = Outermost(slicing::BaseDeclaration(expression))) passed.insert(storage);
    }
    return passed;
}

// Whether the call can be taken out in front of its statement (or, in a
// loop condition, in front of the test in the body) with the meaning kept.
bool CanComputeInFront(CpliCall* call, Slot holder, const EntryWrites& writes) {
    CNode* statement = holder.ref->Get();
    if (auto* callStatement = NodeIf<CpliCallStatement>(statement); callStatement && callStatement->GetCall() == call)
        return true;
    if (!ReturnsOf(call)) return false;
    CNode* evaluated = statement;
    bool wrapped = !NodeIf<CSequence>(holder.owner);
    if (auto* assignment = NodeIf<CpliAssignment>(statement)) {
        evaluated = assignment->GetSrc();
    } else if (auto* test = NodeIf<CpliIf>(statement)) {
        evaluated = test->GetCondition();
    } else if (auto* group = NodeIf<CpliDo>(statement); group && group->GetProsynthesis()) {
        // A multiple assignment: the source its temporary takes.
        for (NodeRef* slot = group->GetBody()->First(); slot; slot = slot->Next())
            if (auto* assignment = NodeIf<CpliAssignment>(slot->Get()); assignment && Holds(assignment, call))
                evaluated = assignment->GetSrc();
    } else if (auto* loop = NodeIf<CpliDo>(statement)) {
        // WHILE and UNTIL of a loop without a control variable are tested in
        // the body; an ITERATE would pass over a test at its end.
        CpliDoHeader* header = loop->GetHeader();
        if (!header || header->GetIterator() || header->GetRepeat()) return false;
        evaluated = Holds(header->GetWhile(), call) ? header->GetWhile() : header->GetUntil();
        if (!Holds(evaluated, call) || (evaluated == header->GetUntil() && HasIterate(loop->GetBody()))) return false;
        wrapped = false;
    } else if (auto* select = NodeIf<CpliSelect>(statement)) {
        // Only the first condition of a SELECT without a selector is always
        // evaluated, and first.
        evaluated = FirstWhenCondition(select);
        if (select->GetProsynthesis() || !Holds(evaluated, call)) return false;
    }
    if (wrapped && LeavesItsGroup(statement)) return false;
    // `T = K + F(K)` where F writes its parameter reads K before the call.
    bool reached = false;
    return !EarlierConflict(evaluated, call, writes.globals, PassedToWrittenParameters(call, writes.parameters),
                            reached);
}

void FindUnsoundCall(NodeRef* ref, CNode* owner, const String& name, const EntryWrites& writes, Slot holder,
                     const CNode*& found) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node || found || node->GetAttribute(kOmittedAttribute)) return;
    if (HoldsCallsOfItsOwn(node, holder)) holder = {ref, owner};
    if (auto* call = NodeIf<CpliCall>(node); call && holder.ref && CallsEntry(call, name) &&
                                             !CanComputeInFront(call, holder, writes)) {
        found = holder.ref->Get();
        return;
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        FindUnsoundCall(son, node, name, writes, holder, found);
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
        // Written in full in the structure, as a copy of what an include
        // member declares is (the member's text would be written there).
        if (parameter->NodeStart().File() != 0) ForgetPositions(parameter);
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
    for (CpliVarDeclare* structure : {state.InParameters, state.OutParameters, state.InOutParameters})
        TypeEmptyStructure(structure);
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

const CNode* UnsoundCallStatement(CNode* root, const String& entryName,
                                  const std::unordered_set<const CpliDeclare*>& writes,
                                  const std::vector<bool>& writtenParameters) {
    const CNode* found = nullptr;
    NodeRef rootRef(root);
    FindUnsoundCall(&rootRef, nullptr, entryName, EntryWrites{writes, writtenParameters}, {}, found);
    return found;
}

void RewriteCalls(CpliBlock* block, const String& entryName, const String& suffix) {
    if (!block || !SliceState::Current->InParameters) return;
    CollectedCalls found;
    for (NodeRef* slot = block->GetBody()->First(); slot; slot = slot->Next())
        CollectCallStatements(slot, block->GetBody(), entryName, block, {}, found);
    for (CpliBlock* caller : found.blocks) {
        BlockCopies copies;
        for (const Slot& statement : found.statements[caller])
            for (CpliCall* call : found.calls[statement.ref])
                if (Slot holder = HolderOf(statement.ref, statement.owner, call, statement); holder.ref) {
                    RewriteCallSite(call, caller, holder, suffix, copies);
                    SliceState::Current->RewrittenCalls.insert(call);
                }
    }
}
