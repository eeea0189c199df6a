// The conditions under which the parameter-structure form of a call (copy
// in, call, copy back) means what the program's by-reference call means,
// each checked here, in one table, before anything changes. The list and
// its numbers are those of docs/decisions/structure-slicing.md ("When the
// copies mean what the program means"); a shape found later becomes a row.
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Slice/SliceDependencies.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/Util/RepositoryLookups.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/SliceProjectModel.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/Find.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace slicing;

// A global that the slice declares in the procedure itself (a parameter of
// its own, or data declared as it was) under a name the procedure declares
// too: both in one block would be one name twice, and a reference by name
// (a BASED template's locator) would take the procedure's own. A global
// copied into a parameter structure is written qualified, so only the
// procedure's own parameters, which go into the structure beside it as
// members of the same name, clash with it. The first such global; null when
// there is none.
CpliDeclare* GlobalNamedLikeALocal(CpliProcedure* procedure, const Dependencies& deps) {
    for (CpliDeclare* global : deps.promoted.items) {
        const bool copied = RunCfg->Parametherized && PassingOf(global, deps) == Passing::Copied;
        const String text(global->Repr);
        CpliDeclare* local = FindDeclareInBlock(procedure, HashedName(text.view()));
        if (local && local != global && (!copied || local->parameter)) return global;
    }
    return nullptr;
}

using DeclarationSet = std::unordered_set<const CpliDeclare*>;
DeclarationSet DeclarationsInside(CpliProcedure* outer);

String UpperName(const CpliDeclare* declaration) {
    String name(declaration->Repr);
    return name.Upper();
}

// A global that would go into a parameter structure under the name of a
// member of other data the slice declares (SEG_PTR beside SEQ_CB.SEG_PTR, or
// a structure of the sliced procedure's own with a member G): a procedure
// taken along refers to it by name, and as a member of a parameter structure
// the name would be ambiguous, where a global of its own at level 1 is not.
// The first such global; null when there is none.
CpliDeclare* CopiedGlobalNamedLikeAMember(const Dependencies& deps) {
    NameSet members;
    auto collect = [&](const CpliDeclare* outer) {
        AnyNodeBelow(const_cast<CpliDeclare*>(outer), [&](CNode* node) {
            if (auto* member = NodeIf<CpliDeclare>(node); member && member != outer) members.insert(UpperName(member));
            return false;
        });
    };
    for (CpliDeclare* global : deps.promoted.items) collect(global);
    for (CpliProcedure* dependent : deps.procedures.items)
        for (const CpliDeclare* local : DeclarationsInside(dependent)) collect(local);
    for (CpliDeclare* global : deps.promoted.items)
        if (PassingOf(global, deps) == Passing::Copied && members.count(UpperName(global))) return global;
    return nullptr;
}

// Label and format constants the procedures taken into the slice define,
// and the first reference of theirs to one defined elsewhere (a GO TO out
// of the procedure to a label of its container, say): the slice is a
// program of its own, where no such label exists.
struct LabelUse {
    std::unordered_set<const CpliDeclare*> defined;
    CpliControlDeclare* outside = nullptr;
};

void CollectDefinedLabels(CNode* node, LabelUse& use) {
    if (!node) return;
    if (auto* statement = NodeIf<CpliStatement>(node))
        for (CSeqIterator it(statement->GetLabelMarks()); it; ++it)
            if (auto* label = NodeIf<CpliLabel>(*it); label && label->GetDeclare()) use.defined.insert(label->GetDeclare());
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectDefinedLabels(son->Get(), use);
}

void FindOutsideLabel(CNode* node, LabelUse& use) {
    if (!node || use.outside) return;
    CpliDeclare* named = nullptr;
    if (auto* constant = NodeIf<CpliControlConst>(node)) named = constant->GetValue();
    else if (auto* var = NodeIf<CpliVar>(node)) named = var->GetDeclare();
    // A label constant is implemented by the statement it labels.
    auto* label = NodeIf<CpliControlDeclare>(named);
    CNode* labelled = label ? label->GetImplementation() : nullptr;
    if (labelled && !NodeIf<CpliEntry>(labelled) && !use.defined.count(label)) {
        use.outside = label;
        return;
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) FindOutsideLabel(son->Get(), use);
}

CpliControlDeclare* LabelOutside(const Dependencies& deps) {
    LabelUse use;
    for (CpliProcedure* procedure : deps.procedures.items) CollectDefinedLabels(procedure, use);
    for (CpliProcedure* procedure : deps.procedures.items) FindOutsideLabel(procedure, use);
    return use.outside;
}

// An entry of the outermost procedure around the slice that the procedures
// taken into it call (a secondary ENTRY of the container): the slice is a
// program of its own, and the complement, which holds that entry, renames
// what it defines. Null when they call none.
CpliControlDeclare* ContainerEntryCalled(CpliProcedure* procedure, const Dependencies& deps) {
    for (CpliProcedure* dependent : deps.procedures.items)
        for (CpliDeclare* called : CalledEntries(dependent)) {
            CpliControlDeclare* entry = EntryDeclaration(called);
            CpliProcedure* callee = ImplementingProcedure(entry);
            if (callee && !GetParentProcedure(callee) && Encloses(callee, procedure)) return entry;
        }
    return nullptr;
}

// The enclosing procedure of `procedure` that it depends on, when that one is
// not the outermost.
CpliProcedure* IntermediateDependency(CpliProcedure* procedure, const Dependencies& deps) {
    for (CpliProcedure* enclosing = GetParentProcedure(procedure); enclosing;
         enclosing = GetParentProcedure(enclosing)) {
        if (!GetParentProcedure(enclosing)) return nullptr;
        if (deps.procedures.Contains(enclosing)) return enclosing;
    }
    return nullptr;
}

// A reference to the procedure's entry that is not the entry a call calls:
// an entry value (CALL RUN(ACT)), through which calls pass what they pass.
template <class Names>
const CNode* EntryValueOf(CNode* node, const Names& namesEntry) {
    if (!node) return nullptr;
    auto* call = NodeIf<CpliCall>(node);
    if (auto* var = NodeIf<CpliVar>(node); var && namesEntry(var->GetDeclare())) return var;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (!(call && son->Get() == call->GetValue()))
            if (const CNode* found = EntryValueOf(son->Get(), namesEntry)) return found;
    return nullptr;
}

// The storage a declaration names: its outermost declaration, or that of
// the base for DEFINED data.
CpliDeclare* StorageOf(CpliDeclare* declaration) {
    CpliDeclare* storage = TopLevel(declaration);
    for (int depth = 0; storage && depth < 16; ++depth) {
        CpliDefined* defined = DefinedOf(storage);
        if (!defined) break;
        storage = TopLevel(BaseDeclaration(defined->GetVariable()));
    }
    return storage;
}

// The calls with arguments in one program, by the procedure each calls, and
// where the parameters of its procedures stand; read from the tree, since
// another program of the project has no data-flow tables. A call through an
// external declaration named as the sliced outermost entry (in another
// program, or another outermost procedure of its source) is a call of the
// sliced procedure, as the call rewriting takes it.
class ProgramCalls {
public:
    ProgramCalls(CNode* root, const CpliProcedure* sliced, const String& externalName)
        : sliced_(sliced), externalName_(externalName) {
        AnyNodeBelow(root, [&](CNode* node) {
            if (auto* procedure = NodeIf<CpliProcedure>(node)) AddParameters(procedure);
            auto* call = NodeIf<CpliCall>(node);
            if (!call || !call->GetArguments()) return false;
            const CpliProcedure* callee = ProcedureCalled(call);
            auto* named = NodeIf<CpliVar>(call->GetValue());
            if (!callee && named && NamesSlicedEntry(named->GetDeclare())) callee = sliced;
            calls_[callee].push_back(call);
            return false;
        });
    }
    // Whether the declaration is the sliced procedure's entry, or in this
    // program an external declaration of its name.
    bool NamesSlicedEntry(CpliDeclare* declaration) const {
        if (ImplementingProcedure(declaration) == sliced_) return true;
        CpliControlDeclare* entry = externalName_.isEmpty() ? nullptr : EntryDeclaration(declaration);
        return entry && !entry->GetImplementation() && String(entry->Repr) == externalName_;
    }
    const std::vector<CpliCall*>& Of(const CpliProcedure* procedure) const {
        static const std::vector<CpliCall*> none;
        const auto found = calls_.find(procedure);
        return found == calls_.end() ? none : found->second;
    }
    // The procedure whose entry lists the parameter, and its position
    // there; false for a declaration that is no parameter of a procedure.
    bool Position(const CpliDeclare* parameter, CpliProcedure*& owner, int& index) const {
        const auto found = parameters_.find(parameter);
        if (found == parameters_.end()) return false;
        owner = found->second.first;
        index = found->second.second;
        return true;
    }
    // The arguments the calls pass for the parameter (a parameter of one of
    // the program's procedures); none for anything else.
    std::vector<CNode*> ArgumentsPassedTo(const CpliDeclare* parameter) const {
        std::vector<CNode*> arguments;
        CpliProcedure* owner = nullptr;
        int index = 0;
        if (!parameter->parameter || !Position(parameter, owner, index)) return arguments;
        for (CpliCall* call : Of(owner)) {
            NodeRef* at = call->GetArguments()->First();
            for (int i = 0; at && i < index; ++i) at = at->Next();
            if (at && at->Get()) arguments.push_back(at->Get());
        }
        return arguments;
    }

private:
    void AddParameters(CpliProcedure* procedure) {
        ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
            auto* implementation = NodeIf<CpliEntry>(entry->GetImplementation());
            CSequence* parameters = implementation ? implementation->GetParameters() : nullptr;
            int at = 0;
            for (NodeRef* p = parameters ? parameters->First() : nullptr; p; p = p->Next(), ++at)
                if (auto* var = NodeIf<CpliVar>(p->Get()); var && var->GetDeclare())
                    parameters_.emplace(var->GetDeclare(), std::make_pair(procedure, at));
        });
    }

    const CpliProcedure* sliced_;
    String externalName_;
    std::unordered_map<const CpliProcedure*, std::vector<CpliCall*>> calls_;
    std::unordered_map<const CpliDeclare*, std::pair<CpliProcedure*, int>> parameters_;
};

// Whether the argument may name storage of `reached`: its own storage, or
// for a parameter of the procedure it stands in, what a call of that
// procedure passes there (each parameter followed once).
bool MayName(CNode* argument, const ProgramCalls& calls, const DeclarationSet& reached,
             DeclarationSet& followed) {
    CpliDeclare* passed = BaseDeclaration(argument);
    CpliDeclare* storage = passed ? StorageOf(passed) : nullptr;
    if (!storage) return false;
    if (reached.count(storage)) return true;
    if (!followed.insert(storage).second) return false;
    for (CNode* passedThere : calls.ArgumentsPassedTo(storage))
        if (MayName(passedThere, calls, reached, followed)) return true;
    return false;
}

// A call of the procedure that passes, as an argument, storage the
// procedure also reaches as a global (CALL P(G) where P uses G, or CALL
// P(Y) where the caller's parameter Y is G): in the program the parameter
// and the global are one storage; in parameter structures they are two
// copies, and the copy-back of one undoes what was done through the other.
// The first such call in the text; null when no call does.
const CpliCall* CallPassingAGlobal(const ProgramCalls& calls, CpliProcedure* procedure, const Dependencies& deps) {
    DeclarationSet reached(deps.overlaid.items.begin(), deps.overlaid.items.end());
    for (CpliDeclare* global : deps.promoted.items) reached.insert(StorageOf(global));
    const CpliCall* first = nullptr;
    for (CpliCall* call : calls.Of(procedure))
        for (NodeRef* argument = call->GetArguments()->First(); argument; argument = argument->Next()) {
            DeclarationSet followed;
            if (MayName(argument->Get(), calls, reached, followed) &&
                (!first || call->NodeStart() < first->NodeStart()))
                first = call;
        }
    return first;
}

// Whether a subscript names the same element after the call as before: it
// is made of constants and of data that neither the procedure (as a global)
// nor the call (through an argument) can write.
bool FixedAcrossCall(CNode* node, const ProgramCalls& calls, const DeclarationSet& changing) {
    if (!node) return true;
    if (NodeIf<CpliConst>(node)) return true;
    if (NodeIf<CpliVar>(node)) {
        DeclarationSet followed;
        CpliDeclare* declaration = NodeAs<CpliVar>(node)->GetDeclare();
        return declaration && !EntryDeclaration(declaration) && !MayName(node, calls, changing, followed);
    }
    if (!NodeIf<CpliBinaryOp>(node) && !NodeIf<CpliUnaryOp>(node) && !NodeIf<CpliCast>(node) &&
        !NodeIf<CpliSlice>(node) && !NodeIf<CpliOf>(node))
        return false;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (!FixedAcrossCall(son->Get(), calls, changing)) return false;
    return true;
}

// Whether the copy of an argument can go back to it after the call: a
// variable, or an element or member of one whose subscripts stay fixed. A
// reference through a pointer, or with a subscript the call may change,
// names other storage once the call is done. Any other expression is a dummy
// argument, which gets nothing back in the program either.
bool CopiesBackSoundly(CNode* argument, const ProgramCalls& calls, const DeclarationSet& changing) {
    if (NodeIf<CpliVar>(argument)) return true;
    if (auto* slice = NodeIf<CpliSlice>(argument)) {
        for (NodeRef* index = slice->GetArguments() ? slice->GetArguments()->First() : nullptr; index;
             index = index->Next())
            if (!FixedAcrossCall(index->Get(), calls, changing)) return false;
        return CopiesBackSoundly(slice->GetValue(), calls, changing);
    }
    if (auto* member = NodeIf<CpliOf>(argument))
        return CopiesBackSoundly(member->GetField(), calls, changing) &&
               CopiesBackSoundly(member->GetStruct(), calls, changing);
    return !NodeIf<CpliLocator>(argument) && !NodeIf<CpliCallOrSlice>(argument) && !NodeIf<CpliHandle>(argument);
}

// A call of the procedure with an argument whose copy cannot go back to the
// storage it came from (CALL P(A(I)) where P writes I): passed by reference,
// the parameter stays that storage. The first such call in the text; null
// when no call has one.
const CpliCall* CallWithMovingArgument(const ProgramCalls& calls, CpliProcedure* procedure, const Dependencies& deps) {
    const CpliCall* first = nullptr;
    for (CpliCall* call : calls.Of(procedure)) {
        DeclarationSet changing;
        for (CpliDeclare* global : deps.promoted.items) changing.insert(StorageOf(global));
        for (NodeRef* argument = call->GetArguments()->First(); argument; argument = argument->Next())
            if (CpliDeclare* passed = BaseDeclaration(argument->Get())) changing.insert(StorageOf(passed));
        for (NodeRef* argument = call->GetArguments()->First(); argument; argument = argument->Next())
            if (!CopiesBackSoundly(argument->Get(), calls, changing) &&
                (!first || call->NodeStart() < first->NodeStart()))
                first = call;
    }
    return first;
}

// The variable whose address a locator is (`ADDR(M)`); null for any other
// locator, whose value only the run knows.
CpliDeclare* AddressedBy(CNode* locator) {
    auto* builtin = NodeIf<CpliBuiltinCall>(locator);
    if (!builtin || builtin->description != CpliBuiltinCall::ADDR || !builtin->GetArguments()) return nullptr;
    NodeRef* argument = builtin->GetArguments()->First();
    CpliDeclare* addressed = argument ? BaseDeclaration(argument->Get()) : nullptr;
    return addressed ? StorageOf(addressed) : nullptr;
}

// The storage a reference to the declaration names: StorageOf, and for
// BASED data on ADDR of a variable (`BASED(ADDR(M))`) that variable's.
CpliDeclare* StorageNamed(CpliDeclare* declaration) {
    CpliDeclare* storage = StorageOf(declaration);
    auto* var = NodeIf<CpliVarDeclare>(storage);
    CpliDeclare* addressed = var && var->storage == CpliVarDeclare::sBASED ? AddressedBy(var->GetBased()) : nullptr;
    return addressed ? addressed : storage;
}

// The storage an argument passes by reference; null for a dummy argument
// (a reference in parentheses, any other expression).
CpliDeclare* StoragePassed(CNode* argument) {
    auto* expression = NodeIf<CpliExpr>(argument);
    if (!expression || expression->GetLp().Present()) return nullptr;
    CpliDeclare* passed = BaseDeclaration(argument);
    return passed ? StorageNamed(passed) : nullptr;
}

// The outermost declarations under `root` through which a reference reads
// one of the `storages`: those storages, DEFINED and BASED data over them
// (`D DEFINED W`, `Y BASED(ADDR(M))`), and the parameters a call passes them
// to by reference (P1's V where a call P1(G) passes G), followed from
// procedure to procedure. Each argument gives an edge from the storage it
// names to the parameter it stands for; the parameters are what those edges
// reach. A dummy argument names no storage of the caller's.
DeclarationSet NamesOfStorage(CNode* root, const DeclarationSet& storages) {
    std::unordered_map<const CpliDeclare*, std::vector<const CpliDeclare*>> passedTo;
    std::vector<CpliDeclare*> overlays;
    AnyNodeBelow(root, [&](CNode* node) {
        if (auto* declaration = NodeIf<CpliDeclare>(node); declaration && !declaration->GetParent() &&
                                                           StorageNamed(declaration) != declaration)
            overlays.push_back(declaration);
        auto* call = NodeIf<CpliCall>(node);
        CpliEntry* entry = call && call->GetArguments() ? EntryCalled(call) : nullptr;
        CSequence* parameters = entry ? entry->GetParameters() : nullptr;
        NodeRef* parameter = parameters ? parameters->First() : nullptr;
        for (NodeRef* argument = parameters ? call->GetArguments()->First() : nullptr; argument && parameter;
             argument = argument->Next(), parameter = parameter->Next()) {
            auto* declared = NodeIf<CpliVar>(parameter->Get());
            CpliDeclare* storage = StoragePassed(argument->Get());
            if (declared && declared->GetDeclare() && storage) passedTo[storage].push_back(declared->GetDeclare());
        }
        return false;
    });
    DeclarationSet names = storages;
    std::vector<const CpliDeclare*> pending(storages.begin(), storages.end());
    while (!pending.empty()) {
        const auto found = passedTo.find(pending.back());
        pending.pop_back();
        if (found == passedTo.end()) continue;
        for (const CpliDeclare* parameter : found->second)
            if (names.insert(parameter).second) pending.push_back(parameter);
    }
    for (CpliDeclare* overlay : overlays)
        if (names.count(StorageNamed(overlay))) names.insert(overlay);
    return names;
}

// 10. With parameter structures every function reference of the entry is
// computed in front of its statement: the first statement where that would
// change what the program does.
const CNode* UnsoundStatementInFront(CNode* root, CpliProcedure* procedure, const Dependencies& deps) {
    if (!RunCfg->Parametherized) return nullptr;
    DeclarationSet writes;
    for (CpliDeclare* global : deps.promoted.items)
        if (AccessIn(deps, global).written) writes.insert(StorageNamed(global));
    // The storage is read under every name it has: an overlay, a caller's
    // parameter (P1(G) calling the entry in `RETURN(V * R(1))`).
    if (!writes.empty()) writes = NamesOfStorage(root, writes);
    // And through its parameters, what the arguments pass there.
    std::vector<bool> writtenParameters;
    CpliEntry* entry = procedure->GetMainEntry();
    for (NodeRef* p = entry && entry->GetParameters() ? entry->GetParameters()->First() : nullptr; p; p = p->Next()) {
        auto* var = NodeIf<CpliVar>(p->Get());
        writtenParameters.push_back(var && var->GetDeclare() && AccessIn(deps, var->GetDeclare()).written);
    }
    return UnsoundCallStatement(root, SliceContext::GetProcedureName(procedure), writes, writtenParameters);
}

// ---------------------------------------------------------------------------
// More checks, one per condition or part of one.

// The outermost declarations of `outer` and of the blocks nested in it.
DeclarationSet DeclarationsInside(CpliProcedure* outer) {
    DeclarationSet inside;
    AnyNodeBelow(outer, [&](CNode* node) {
        auto* block = NodeIf<CpliBlock>(node);
        NodeRefPList* declarations = block ? block->GetSubDeclarations() : nullptr;
        for (NodeRefPEntry* e = declarations ? declarations->First() : nullptr; e; e = e->Next())
            if (auto* declaration = NodeIf<CpliDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr))
                inside.insert(declaration);
        return false;
    });
    return inside;
}

// The globals every call of the procedure passes (copied or by reference).
std::vector<CpliDeclare*> PassedGlobals(const Dependencies& deps) {
    std::vector<CpliDeclare*> passed;
    for (CpliDeclare* global : deps.promoted.items)
        if (PassingOf(global, deps) != Passing::Declared) passed.push_back(global);
    return passed;
}

bool DeclaresMemberNamed(CpliBlock* block, const String& name);

// Whether a block around the call, inside the one that declares the global,
// declares a member named like it: the name there takes the member.
bool MemberHidesIt(const String& name, const std::vector<CpliBlock*>& blocks, const CpliBlock* declaring) {
    const auto outer = std::find(blocks.begin(), blocks.end(), declaring);
    return std::any_of(outer == blocks.end() ? blocks.begin() : outer + 1, blocks.end(),
                       [&](CpliBlock* block) { return DeclaresMemberNamed(block, name); });
}

// 2c. A call of the procedure where the name of a global it passes means
// another declaration (a local of the caller or of a BEGIN block around the
// call, or a member of a structure declared there): the added argument and
// the copies, written by name, would read and write that one, in either
// form. The first such call.
const CNode* CallWhereAGlobalIsShadowed(CNode* node, CpliProcedure* procedure, const std::vector<CpliDeclare*>& passed,
                                        std::vector<CpliBlock*>& blocks, String& shadowed) {
    if (!node) return nullptr;
    auto* block = NodeIf<CpliBlock>(node);
    if (block) blocks.push_back(block);
    const CNode* found = nullptr;
    if (auto* call = NodeIf<CpliCall>(node); call && !blocks.empty() && ProcedureCalled(call) == procedure)
        for (CpliDeclare* global : passed) {
            CpliBlock* declaring = nullptr;
            if (DeclarationSeen(global->Repr, blocks, declaring) == global && !MemberHidesIt(global->Repr, blocks, declaring))
                continue;
            shadowed = global->Repr;
            found = call;
            break;
        }
    for (NodeRef* son = node->FirstSon(); son && !found; son = son->Next())
        found = CallWhereAGlobalIsShadowed(son->Get(), procedure, passed, blocks, shadowed);
    if (block) blocks.pop_back();
    return found;
}

// 2d. A procedure taken along refers to a global under a name the sliced
// procedure declares: nested in the slice procedure, the name would take the
// procedure's own declaration. The first such reference.
const CNode* TakenReferenceRebound(CpliProcedure* procedure, const Dependencies& deps, String& name) {
    for (CpliProcedure* dependent : deps.procedures.items) {
        if (Encloses(procedure, dependent)) continue;
        const DeclarationSet inside = DeclarationsInside(dependent);
        const CNode* found = nullptr;
        AnyNodeBelow(dependent, [&](CNode* node) {
            auto* var = NodeIf<CpliVar>(node);
            CpliDeclare* target = var ? TopLevel(var->GetDeclare()) : nullptr;
            if (!target || target->Repr.isEmpty() || inside.count(target)) return false;
            const String text(target->Repr);
            CpliDeclare* local = FindDeclareInBlock(procedure, HashedName(text.view()));
            if (!local || local == target) return false;
            name = text;
            found = var;
            return true;
        });
        if (found) return found;
    }
    return nullptr;
}

// 2d. A member of other data the procedures of the slice refer to by its
// name alone (`MG` for `MS.MG`, a structure of the sliced procedure's), named
// like a global declared in the slice procedure's block: that level-1
// declaration would take the reference, by reference too. The first such
// reference.
const CNode* MemberReferenceRebound(CpliProcedure* procedure, const Dependencies& deps, String& name) {
    NameSet globals;
    for (CpliDeclare* global : deps.promoted.items) globals.insert(UpperName(global));
    std::unordered_set<const CNode*> qualified;
    AnyNodeBelow(procedure, [&](CNode* node) {
        if (auto* member = NodeIf<CpliOf>(node)) qualified.insert(member->GetField());
        return false;
    });
    const CNode* found = nullptr;
    AnyNodeBelow(procedure, [&](CNode* node) {
        auto* var = NodeIf<CpliVar>(node);
        CpliDeclare* member = var ? var->GetDeclare() : nullptr;
        if (!member || qualified.count(var) || TopLevel(member) == member || !globals.count(UpperName(member)))
            return false;
        name = String(member->Repr);
        found = var;
        return true;
    });
    return found;
}

// Whether the declaration's type is, or is made of, one of the types.
template <class... Types>
bool TypeHolds(const CpliDeclare* declaration) {
    NodeRef* type = declaration->Type.GetRef();
    return type && AnyNodeBelow(type->Get(), [](CNode* node) { return ((NodeIf<Types>(node) != nullptr) || ...); });
}

// 3b. A LABEL value that reaches the procedures of the slice from outside
// them (a parameter of theirs or a global label variable): a GO TO through
// it leaves the slice past the copy-back. The first reference.
const CNode* LabelValueFromOutside(const Dependencies& deps, String& name) {
    for (CpliProcedure* dependent : deps.procedures.items) {
        const CNode* found = nullptr;
        AnyNodeBelow(dependent, [&](CNode* node) {
            auto* var = NodeIf<CpliVar>(node);
            auto* variable = var ? NodeIf<CpliVarDeclare>(TopLevel(var->GetDeclare())) : nullptr;
            if (!variable || !TypeHolds<CpliLabelType, CpliFormatType>(variable)) return false;
            if (!variable->parameter && !deps.promoted.Contains(variable)) return false;
            name = String(variable->Repr);
            found = var;
            return true;
        });
        if (found) return found;
    }
    return nullptr;
}

// The storages an argument may name: its own, and for a parameter of the
// caller what the calls of the caller pass there (each parameter followed
// once); nothing for a dummy argument.
void StoragesNamed(CNode* argument, const ProgramCalls& calls, DeclarationSet& found, DeclarationSet& followed) {
    CpliDeclare* storage = StoragePassed(argument);
    if (!storage || !found.insert(storage).second) return;
    if (!followed.insert(storage).second) return;
    for (CNode* passedThere : calls.ArgumentsPassedTo(storage)) StoragesNamed(passedThere, calls, found, followed);
}

// Storage only the run knows: BASED data on a locator other than ADDR of a
// variable.
bool UnknownStorage(const CpliDeclare* storage) {
    auto* var = NodeIf<CpliVarDeclare>(storage);
    return var && var->storage == CpliVarDeclare::sBASED;
}

// 4b. A call of the procedure two of whose arguments may be one storage
// (CALL ADD2(K, K), CALL TWO(A, A(2)), two parameters of the caller that
// its callers pass one variable to, BASED data): two copies would part
// them, and the last copy-back would win. The first such call.
const CpliCall* CallWithArgumentsSharingStorage(const ProgramCalls& calls, CpliProcedure* procedure) {
    for (CpliCall* call : calls.Of(procedure)) {
        DeclarationSet seen;
        int passed = 0;
        bool unknown = false;
        for (NodeRef* argument = call->GetArguments()->First(); argument; argument = argument->Next()) {
            DeclarationSet named, followed;
            StoragesNamed(argument->Get(), calls, named, followed);
            if (named.empty()) continue;
            ++passed;
            for (const CpliDeclare* storage : named) {
                unknown = unknown || UnknownStorage(storage);
                if (!seen.insert(storage).second) return call;
            }
            if (unknown && passed > 1) return call;
        }
    }
    return nullptr;
}

// Whether the procedure keeps state of its own between calls: CONTROLLED
// data, or STATIC data that it writes.
const CpliVarDeclare* OwnState(CpliProcedure* procedure) {
    std::unordered_set<const CpliDeclare*> statics;
    const CpliVarDeclare* state = nullptr;
    AnyNodeBelow(procedure, [&](CNode* node) {
        auto* var = NodeIf<CpliVarDeclare>(node);
        if (!var || var->external || var->GetParent()) return false;
        if (var->storage == CpliVarDeclare::sCONTROLLED) return (state = var) != nullptr;
        if (var->storage == CpliVarDeclare::sSTATIC) statics.insert(var);
        return false;
    });
    if (state || statics.empty()) return state;
    AnyNodeBelow(procedure, [&](CNode* node) {
        auto* ref = NodeIf<CpliVar>(node);
        CpliDeclare* declaration = ref ? TopLevel(ref->GetDeclare()) : nullptr;
        if (!declaration || !statics.count(declaration) || !isWriting(ref)) return false;
        state = NodeAs<CpliVarDeclare>(declaration);
        return true;
    });
    return state;
}

// The procedures taken along that the complement still calls: referred to
// from outside the procedures of the slice, or from one that is.
template <class Resolve>
std::unordered_set<const CpliProcedure*> KeptOnBothSides(CpliProgram* program, CpliProcedure* procedure,
                                                         const Dependencies& deps, Resolve named) {
    std::unordered_set<const CpliProcedure*> kept;
    std::vector<CpliProcedure*> pending;
    auto collect = [&](CNode* root, bool skipSlice) {
        std::vector<CNode*> nodes{root};
        while (!nodes.empty()) {
            CNode* node = nodes.back();
            nodes.pop_back();
            auto* inner = NodeIf<CpliProcedure>(node);
            if (skipSlice && inner && deps.procedures.Contains(inner)) continue;
            if (auto* var = NodeIf<CpliVar>(node)) {
                CpliProcedure* callee = named(var);
                if (callee && deps.procedures.Contains(callee) && !Encloses(procedure, callee) &&
                    kept.insert(callee).second)
                    pending.push_back(callee);
            }
            for (NodeRef* son = node->FirstSon(); son; son = son->Next())
                if (son->Get()) nodes.push_back(son->Get());
        }
    };
    collect(program->GetProgramBlock(), true);
    while (!pending.empty()) {
        CpliProcedure* next = pending.back();
        pending.pop_back();
        collect(next, false);
    }
    return kept;
}

// The outermost procedures of the program by their names, upper-cased.
std::unordered_map<String, CpliProcedure*> OutermostProcedures(CpliProgram* program) {
    std::unordered_map<String, CpliProcedure*> outermost;
    NodeRefPList* blocks = program->GetProgramBlock()->GetSubBlocks();
    for (NodeRefPEntry* e = blocks ? blocks->First() : nullptr; e; e = e->Next())
        if (auto* other = NodeIf<CpliProcedure>(e->GetItem() ? e->GetItem()->Get() : nullptr))
            outermost.emplace(SliceContext::GetProcedureName(other).Upper(), other);
    return outermost;
}

// The outermost procedure that a reference names, by its entry or by an
// external declaration of its name; null for any other reference.
CpliProcedure* OutermostNamed(CpliVar* var, const std::unordered_map<String, CpliProcedure*>& outermost) {
    CpliDeclare* declaration = var->GetDeclare();
    if (!EntryDeclaration(declaration)) return nullptr;
    if (CpliProcedure* implementing = ImplementingProcedure(declaration))
        return GetParentProcedure(implementing) ? nullptr : implementing;
    const auto found = outermost.find(String(declaration->Repr).Upper());
    return found == outermost.end() ? nullptr : found->second;
}

// 5. A procedure both programs keep (taken into the slice, still called by
// the complement) with STATIC or CONTROLLED state: each program would have
// its own, and the calls on each side would see half of them. For an
// outermost procedure, what the slice takes along are the other outermost
// procedures of its source that it reaches through calls.
const CNode* SharedProcedureWithState(CpliProgram* program, CpliProcedure* procedure, const Dependencies& deps,
                                      String& name) {
    Dependencies taken;
    std::unordered_set<const CpliProcedure*> kept;
    if (GetParentProcedure(procedure)) {
        kept = KeptOnBothSides(program, procedure, deps,
                               [](CpliVar* var) { return ImplementingProcedure(var->GetDeclare()); });
    } else {
        const auto outermost = OutermostProcedures(program);
        auto named = [&](CpliVar* var) { return OutermostNamed(var, outermost); };
        taken.procedures.Add(procedure);
        for (size_t next = 0; next < taken.procedures.items.size(); ++next)
            AnyNodeBelow(taken.procedures.items[next], [&](CNode* node) {
                if (auto* var = NodeIf<CpliVar>(node))
                    if (CpliProcedure* reached = named(var)) taken.procedures.Add(reached);
                return false;
            });
        kept = KeptOnBothSides(program, procedure, taken, named);
    }
    const Dependencies& along = GetParentProcedure(procedure) ? deps : taken;
    for (CpliProcedure* dependent : along.procedures.items)
        if (kept.count(dependent))
            if (const CpliVarDeclare* state = OwnState(dependent)) {
                name = SliceContext::GetProcedureName(dependent);
                return state;
            }
    return nullptr;
}

// Whether some parameter of the procedure's entries passes the test.
template <class Test>
bool AnyParameter(CpliProcedure* procedure, Test test) {
    bool found = false;
    ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
        auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
        for (NodeRefPEntry* e = constructor && constructor->GetParameters() ? constructor->GetParameters()->First()
                                                                             : nullptr;
             e && !found; e = e->Next())
            found = test(e->GetItem() ? e->GetItem()->Get() : nullptr);
    });
    return found;
}

// The files of the program's file table that are members it includes more
// than once (each inclusion has an entry of its own), by number.
std::unordered_set<int> MembersIncludedMoreThanOnce() {
    std::unordered_map<String, int> inclusions;
    for (const FileDescr& file : *FileTable) ++inclusions[file.GetName()];
    std::unordered_set<int> repeated;
    for (int number = 1; number < FileTable->Count(); ++number)
        if (inclusions[(*FileTable)[number].GetName()] > 1) repeated.insert(number);
    return repeated;
}

// 12. A reference in the sliced procedure that parameter structures would
// qualify (a copied global, or a parameter of the procedure) in a statement
// of an include member that the program includes elsewhere too: the changed
// member goes beside the output under its own name, where the kept
// %INCLUDE finds it, and every other %INCLUDE of it (in the complement, say)
// would find the changed text there as well. By reference the member's text
// stays as it is. The first such reference.
const CNode* RewrittenMemberIncludedElsewhere(CpliProcedure* procedure, const Dependencies& deps) {
    DeclarationSet qualified;
    for (CpliDeclare* global : deps.promoted.items)
        if (PassingOf(global, deps) == Passing::Copied) qualified.insert(global);
    AnyParameter(procedure, [&](CNode* node) {
        if (auto* parameter = NodeIf<CpliDeclare>(node)) qualified.insert(parameter);
        return false;
    });
    const std::unordered_set<int> repeated = MembersIncludedMoreThanOnce();
    if (repeated.empty()) return nullptr;
    const CNode* found = nullptr;
    AnyNodeBelow(procedure->GetBody(), [&](CNode* node) {
        auto* var = NodeIf<CpliVar>(node);
        if (!var || !repeated.count(node->NodeStart().File()) || !qualified.count(TopLevel(var->GetDeclare())))
            return false;
        found = var;
        return true;
    });
    return found;
}

// 12. A call of the entry in a statement of an include member: its DO group
// would be written half into the member, half after its %INCLUDE. By
// reference the call keeps its place, renamed. The first such call.
const CNode* CallInAMember(CNode* root, const ProgramCalls& calls) {
    const CNode* found = nullptr;
    AnyNodeBelow(root, [&](CNode* node) {
        auto* call = NodeIf<CpliCall>(node);
        auto* callee = call ? NodeIf<CpliVar>(call->GetValue()) : nullptr;
        if (!callee || call->NodeStart().File() == 0 || !calls.NamesSlicedEntry(callee->GetDeclare())) return false;
        found = call;
        return true;
    });
    return found;
}

// 7. A parameter or a RETURNS value with a "*" extent: a caller's AUTOMATIC
// copy or temporary cannot have one.
bool StarExtentInTheInterface(CpliProcedure* procedure) {
    bool star = AnyParameter(procedure, HasStarExtent);
    ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
        auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
        star = star || (constructor && constructor->GetReturns() && HasStarExtent(constructor->GetReturns()));
    });
    return star;
}

// 2e. A parameter named as one of the parameter structures (the slice of a
// slice): grouping again would declare those names twice in every caller,
// which holds the copies of the first grouping.
bool TakesParameterStructures(CpliProcedure* procedure) {
    const RunSettings& run = *RunCfg;
    auto upper = [](String name) { return name.Upper(); };
    const String names[] = {upper(run.InStructure), upper(run.OutStructure), upper(run.InOutStructure)};
    return AnyParameter(procedure, [&](CNode* node) {
        auto* parameter = NodeIf<CpliDeclare>(node);
        return parameter && std::find(std::begin(names), std::end(names), upper(parameter->Repr)) != std::end(names);
    });
}

// Whether a reference outside the procedure names one of its entries.
bool CalledInTheProgram(CpliProgram* program, CpliProcedure* procedure) {
    return AnyNodeBelow(program->GetProgramBlock(), [&](CNode* node) {
        if (auto* inner = NodeIf<CpliProcedure>(node); inner == procedure) return false;
        auto* var = NodeIf<CpliVar>(node);
        return var && ImplementingProcedure(var->GetDeclare()) == procedure;
    });
}

// 8b. An outermost procedure with parameters whose callers the run cannot
// rewrite: a main procedure (its PARM comes from outside), or one that
// neither its program nor the workspace calls (its callers are outside the
// workspace).
bool InterfaceIsFixed(CpliProgram* program, CpliProcedure* procedure) {
    if (GetParentProcedure(procedure) || !AnyParameter(procedure, [](CNode* node) { return node != nullptr; }))
        return false;
    if (procedure->Main) return true;
    if (CalledInTheProgram(program, procedure)) return false;
    NameSet sources, entries;
    const auto callers = CallersOfEntries(SliceContext::GetProcedureName(procedure), sources, entries);
    return std::all_of(callers.begin(), callers.end(), [](const auto& entry) { return entry.second.empty(); });
}

// Whether the entry value named can come from outside the procedures of the
// slice: a parameter of the sliced procedure, a global, or a parameter of a
// procedure taken along that one of their calls passes such a value.
bool EntryValueFromOutside(CpliDeclare* declaration, CpliProcedure* procedure, const Dependencies& deps,
                           const ProgramCalls& calls, DeclarationSet& followed) {
    if (!declaration || !followed.insert(declaration).second) return false;
    CpliProcedure* owner = nullptr;
    int index = 0;
    if (!declaration->parameter || !calls.Position(declaration, owner, index))
        return !std::any_of(deps.procedures.items.begin(), deps.procedures.items.end(),
                            [&](CpliProcedure* dependent) { return DeclarationsInside(dependent).count(declaration); });
    if (owner == procedure || !deps.procedures.Contains(owner)) return true;
    for (CNode* passedThere : calls.ArgumentsPassedTo(declaration)) {
        CpliDeclare* passed = BaseDeclaration(passedThere);
        if (passed && !EntryDeclaration(passed) && EntryValueFromOutside(TopLevel(passed), procedure, deps, calls, followed))
            return true;
    }
    return false;
}

// 9. A call in the procedures of the slice through an entry variable whose
// value may come from outside them: the procedure it calls is the
// complement's, which works on the program's storage while the slice works
// on the copies. The first such call.
const CpliCall* CallThroughOutsideEntryValue(const ProgramCalls& calls, CpliProcedure* procedure,
                                            const Dependencies& deps) {
    const CpliCall* found = nullptr;
    for (CpliProcedure* dependent : deps.procedures.items) {
        AnyNodeBelow(dependent, [&](CNode* node) {
            auto* call = NodeIf<CpliCall>(node);
            auto* callee = call ? NodeIf<CpliVar>(call->GetValue()) : nullptr;
            CpliDeclare* declaration = callee ? callee->GetDeclare() : nullptr;
            if (!declaration || !(declaration->parameter || NodeIf<CpliVarDeclare>(declaration)) ||
                !TypeHolds<CpliEntryType>(declaration))
                return false;
            DeclarationSet followed;
            if (!EntryValueFromOutside(TopLevel(declaration), procedure, deps, calls, followed)) return false;
            found = call;
            return true;
        });
        if (found) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The facts of the by-value form that look past the slice's own statements:
// what else can run while a call of the entry is active (ON-units, code
// reached through addresses, entry values and calls out of the slice) and
// how the data copied is declared. Where one is not proved, the run goes by
// reference.

// The storage a by-value call copies: the copied globals and what the
// calls of the entry in the program pass (variables, elements, members).
DeclarationSet CopiedStorage(const ProgramCalls& calls, CpliProcedure* procedure, const Dependencies& deps) {
    DeclarationSet copied;
    for (CpliDeclare* global : deps.promoted.items)
        if (PassingOf(global, deps) == Passing::Copied) copied.insert(StorageOf(global));
    for (CpliCall* call : calls.Of(procedure))
        for (NodeRef* argument = call->GetArguments()->First(); argument; argument = argument->Next())
            if (CpliDeclare* storage = StoragePassed(argument->Get())) copied.insert(storage);
    return copied;
}

// Every name under which the program reaches the copied storage: the
// storage, DEFINED and BASED data over it, the parameters calls pass it to,
// and the parameters of the sliced procedure, which the copies are.
DeclarationSet NamesOfCopiedStorage(CNode* root, const ProgramCalls& calls, CpliProcedure* procedure,
                                    const Dependencies& deps) {
    DeclarationSet names = NamesOfStorage(root, CopiedStorage(calls, procedure, deps));
    AnyParameter(procedure, [&](CNode* node) {
        if (auto* parameter = NodeIf<CpliDeclare>(node)) names.insert(parameter);
        return false;
    });
    return names;
}

bool NamesCopiedStorage(CpliDeclare* declaration, const DeclarationSet& names) {
    CpliDeclare* top = declaration ? TopLevel(declaration) : nullptr;
    return top && (names.count(top) || names.count(StorageNamed(top)));
}

// The outermost declaration of the data whose address the node takes (ADDR,
// ADDRDATA); null for any other node.
CpliDeclare* AddressTaken(CNode* node) {
    auto* builtin = NodeIf<CpliBuiltinCall>(node);
    if (!builtin || !builtin->GetArguments() ||
        (builtin->description != CpliBuiltinCall::ADDR && builtin->description != CpliBuiltinCall::ADDRDATA))
        return nullptr;
    NodeRef* argument = builtin->GetArguments()->First();
    return argument ? BaseDeclaration(argument->Get()) : nullptr;
}

// 6. The address of copied storage, under any of its names, taken anywhere
// in the program (ADDR(G), ADDR of a parameter a call passes G to, of
// DEFINED data over it): a pointer set from it reaches either the program's
// storage or the copy, and whatever is read or written through it, on
// either side, misses the one the call works on. BASED data can address
// copied storage only through such a pointer. The first such address.
const CNode* AddressOfCopiedStorage(CNode* root, const ProgramCalls& calls, CpliProcedure* procedure,
                                    const Dependencies& deps) {
    const DeclarationSet names = NamesOfCopiedStorage(root, calls, procedure, deps);
    const CNode* found = nullptr;
    AnyNodeBelow(root, [&](CNode* node) {
        if (!NamesCopiedStorage(AddressTaken(node), names)) return false;
        found = node;
        return true;
    });
    return found;
}

// The condition name an ON or SIGNAL statement names (CONDITION(C)),
// upper-cased; "*" when it names one the model does not resolve; empty for
// any other condition.
String ConditionNamed(CpliCondition* condition) {
    if (!condition || condition->type != CpliCondition::ctCONDITION) return String();
    NodeRef* first = condition->GetParameters() ? condition->GetParameters()->First() : nullptr;
    auto* var = first ? NodeIf<CpliVar>(first->Get()) : nullptr;
    CpliDeclare* declaration = var ? var->GetDeclare() : nullptr;
    String name = declaration ? String(declaration->Repr) : String(u"*");
    return name.Upper();
}

// The entry or entry value a call in the procedures of the slice goes to
// when that is no procedure of theirs nor nested in one (an external entry,
// another outermost procedure, an entry value); null for a call of one of
// them or a builtin.
CpliDeclare* CalleeOutsideTheSlice(CNode* node, const Dependencies& deps) {
    auto* call = NodeIf<CpliCall>(node);
    auto* callee = call ? NodeIf<CpliVar>(call->GetValue()) : nullptr;
    CpliDeclare* declaration = callee ? callee->GetDeclare() : nullptr;
    if (!declaration || (!EntryDeclaration(declaration) && !TypeHolds<CpliEntryType>(declaration))) return nullptr;
    CpliProcedure* procedure = ImplementingProcedure(declaration);
    const bool inside = procedure && std::any_of(deps.procedures.items.begin(), deps.procedures.items.end(),
                                                 [&](CpliProcedure* dependent) { return Encloses(dependent, procedure); });
    return inside ? nullptr : declaration;
}

// A call in the procedures of the slice of code outside them, which the
// checks do not walk. The first one; null when there is none.
const CNode* CallOutOfTheSlice(const Dependencies& deps) {
    for (CpliProcedure* dependent : deps.procedures.items) {
        const CNode* found = nullptr;
        AnyNodeBelow(dependent, [&](CNode* node) {
            if (!CalleeOutsideTheSlice(node, deps)) return false;
            found = node;
            return true;
        });
        if (found) return found;
    }
    return nullptr;
}

// Whether code run from an ON-unit (the unit and every procedure it calls,
// followed through the program) may meet the copies: a GO TO (it may leave
// past the copy-back), a reference under any name of the copied storage, or
// a call the program cannot follow (an external entry, an entry value).
bool UnitMayMeetTheCopies(CNode* unit, const DeclarationSet& names) {
    std::unordered_set<const CNode*> walked;
    std::vector<CNode*> pending{unit};
    while (!pending.empty()) {
        CNode* code = pending.back();
        pending.pop_back();
        if (!code || !walked.insert(code).second) continue;
        const bool meets = AnyNodeBelow(code, [&](CNode* node) {
            if (NodeIf<CpliGoto>(node)) return true;
            auto* var = NodeIf<CpliVar>(node);
            CpliDeclare* declaration = var ? var->GetDeclare() : nullptr;
            if (!declaration) return false;
            if (EntryDeclaration(declaration)) {
                CpliProcedure* callee = ImplementingProcedure(declaration);
                if (callee) pending.push_back(callee);
                return callee == nullptr;
            }
            return TypeHolds<CpliEntryType>(declaration) || NamesCopiedStorage(declaration, names);
        });
        if (meets) return true;
    }
    return false;
}

// 3c. An ON-unit established outside the procedures of the slice that may
// be entered while a call is active and may meet the copies: the unit runs
// while the slice works on the copies, its writes are undone by the
// copy-back, its reads miss the slice's writes, and a GO TO out of it skips
// the copy-back. A unit may be entered when its condition is one the
// computation or input/output raises, or a condition name that a SIGNAL of
// the program names, or any when the slice calls code the checks do not
// walk. The first such ON statement.
const CNode* OnUnitMeetingTheCopies(CNode* root, const ProgramCalls& calls, CpliProcedure* procedure,
                                    const Dependencies& deps) {
    const DeclarationSet names = NamesOfCopiedStorage(root, calls, procedure, deps);
    NameSet signalled;
    AnyNodeBelow(root, [&](CNode* node) {
        if (auto* signal = NodeIf<CpliSignal>(node)) signalled.insert(ConditionNamed(signal->GetCondition()));
        return false;
    });
    const bool anySignal = CallOutOfTheSlice(deps) != nullptr || signalled.count(String(u"*"));
    const CNode* first = nullptr;
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (auto* inner = NodeIf<CpliProcedure>(node); inner && deps.procedures.Contains(inner)) continue;
        if (auto* on = NodeIf<CpliOn>(node)) {
            const String name = ConditionNamed(on->GetCondition());
            const bool entered = name.isEmpty() || name == String(u"*") || anySignal || signalled.count(name);
            if ((!first || on->NodeStart() < first->NodeStart()) && entered &&
                UnitMayMeetTheCopies(on->GetUnit(), names))
                first = on;
            continue;
        }
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) pending.push_back(son->Get());
    }
    return first;
}

// Whether a copy of the declared data would not mean it: BYVALUE (the copy
// goes back, which the program's call never does), REFER (the copy's extent
// is fixed when it is made, not read from the data), or a bound or length
// that is no constant (the caller's copy would take it in the caller's
// scope, when the copy is made). A "*" extent is a fact of its own.
bool CopyMeansOtherwise(CpliDeclare* declaration, bool referOnly) {
    if (!referOnly && declaration->byvalue) return true;
    return AnyNodeBelow(declaration, [&](CNode* node) {
        auto* bound = NodeIf<CpliBound>(node);
        if (!bound) return false;
        return bound->GetReferTo() || (!referOnly && VariableBound(bound));
    });
}

// 13. A parameter of the procedure, a copied global or a RETURNS value
// whose copy would not mean it (CopyMeansOtherwise), or an argument of a
// call of the entry with REFER extents. The first such declaration; `name`
// names it.
const CNode* DeclarationCopiedOtherwise(const ProgramCalls& calls, CpliProcedure* procedure, const Dependencies& deps,
                                        String& name) {
    const CNode* found = nullptr;
    auto take = [&](CNode* node, bool referOnly) {
        auto* declaration = NodeIf<CpliDeclare>(node);
        if (found || !declaration || !CopyMeansOtherwise(declaration, referOnly)) return found != nullptr;
        name = String(declaration->Repr);
        found = declaration;
        return true;
    };
    AnyParameter(procedure, [&](CNode* node) { return take(node, false); });
    for (CpliDeclare* global : deps.promoted.items)
        if (PassingOf(global, deps) == Passing::Copied) take(global, false);
    ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
        auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
        CNode* returns = constructor ? constructor->GetReturns() : nullptr;
        if (found || !returns) return;
        const bool variable = AnyNodeBelow(returns, [](CNode* node) {
            auto* bound = NodeIf<CpliBound>(node);
            return bound && VariableBound(bound);
        });
        if (variable) {
            name = String(entry->Repr);
            found = entry;
        }
    });
    // A structure argument unlike its parameter stands in a conversion, yet
    // the data goes across: its REFER extents count there too.
    for (CpliCall* call : calls.Of(procedure))
        for (NodeRef* argument = call->GetArguments()->First(); argument && !found; argument = argument->Next()) {
            CNode* passed = argument->Get();
            while (auto* cast = NodeIf<CpliCast>(passed)) passed = cast->GetSource();
            take(StoragePassed(passed), true);
        }
    return found;
}

// Whether a program of the workspace (or an outermost procedure of this
// one) defines the external entry.
bool DefinedInTheWorkspace(CpliProgram* program, const String& name) {
    if (OutermostProcedures(program).count(String(name).Upper())) return true;
    try {
        return !ProgramOfEntry(name).isEmpty() || !ProgramOfEntry(String(name).Upper()).isEmpty();
    } catch (const RepositoryAccessError&) {
        return false;
    }
}

// 14. Code the slice reaches that the checks cannot look into: a FETCH or
// RELEASE, a call of an entry no program of the workspace defines, an entry
// value passed to an entry outside the procedures of the slice (it may be
// called there, and the procedure called is the complement's, which works on
// the program's storage), or any call out of them while a copied global is
// STATIC (code outside may enter the program again, whose STATIC data is
// what the copy stands for). The first such statement or call; `name`
// names what is called.
const CNode* CodeOutOfSight(CpliProgram* program, const Dependencies& deps, String& name) {
    const bool copiesStatic = std::any_of(deps.promoted.items.begin(), deps.promoted.items.end(), [&](CpliDeclare* g) {
        auto* var = NodeIf<CpliVarDeclare>(g);
        return var && var->storage == CpliVarDeclare::sSTATIC && PassingOf(g, deps) == Passing::Copied;
    });
    for (CpliProcedure* dependent : deps.procedures.items) {
        const CNode* found = nullptr;
        AnyNodeBelow(dependent, [&](CNode* node) {
            if (NodeIf<CpliFetch>(node) || NodeIf<CpliRelease>(node)) return (found = node) != nullptr;
            CpliDeclare* callee = CalleeOutsideTheSlice(node, deps);
            if (!callee) return false;
            name = String(callee->Repr);
            const bool external = EntryDeclaration(callee) && !ImplementingProcedure(callee);
            CSequence* arguments = NodeAs<CpliCall>(node)->GetArguments();
            bool passesEntry = false;
            for (NodeRef* a = arguments ? arguments->First() : nullptr; a; a = a->Next()) {
                auto* argument = NodeIf<CpliVar>(a->Get());
                CpliDeclare* passed = argument ? argument->GetDeclare() : nullptr;
                passesEntry = passesEntry || (passed && (EntryDeclaration(passed) || TypeHolds<CpliEntryType>(passed)));
            }
            if (passesEntry || copiesStatic || (external && !DefinedInTheWorkspace(program, name))) found = node;
            return found != nullptr;
        });
        if (found) return found;
    }
    return nullptr;
}

// Whether the block declares a member of a structure named `name`: a
// reference by that name inside the block takes the member (by partial
// qualification) before a level-1 variable of a block around it.
bool DeclaresMemberNamed(CpliBlock* block, const String& name) {
    String wanted(name);
    wanted.Upper();
    NodeRefPList* declarations = block->GetSubDeclarations();
    for (NodeRefPEntry* e = declarations ? declarations->First() : nullptr; e; e = e->Next()) {
        auto* declaration = NodeIf<CpliDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        if (declaration && AnyNodeBelow(declaration, [&](CNode* node) {
                auto* member = NodeIf<CpliDeclare>(node);
                String text = member && member->GetParent() ? String(member->Repr) : String();
                return !text.isEmpty() && text.Upper() == wanted;
            }))
            return true;
    }
    return false;
}

// 15. A call of the entry in a declaration (an extent, an INITIAL value):
// it runs when its block is entered, where no DO group can go in front of
// it, and it would keep the entry's old name and arguments. The first one.
const CNode* EntryCalledInADeclaration(CNode* root, const ProgramCalls& calls) {
    const CNode* first = nullptr;
    AnyNodeBelow(root, [&](CNode* node) {
        if (!NodeIf<CpliDeclare>(node)) return false;
        AnyNodeBelow(node, [&](CNode* inner) {
            auto* call = NodeIf<CpliCall>(inner);
            auto* callee = call ? NodeIf<CpliVar>(call->GetValue()) : nullptr;
            if (callee && calls.NamesSlicedEntry(callee->GetDeclare()) &&
                (!first || call->NodeStart() < first->NodeStart()))
                first = call;
            return false;
        });
        return false;
    });
    return first;
}

// 16. A procedure of the slice whose text starts in an include member: the
// writers keep a member's text as its %INCLUDE, and a procedure moved out of
// the program with it cannot be written apart (the slice lost its header, the
// complement statements of its own). The first such procedure. (A call of
// the entry in a member's statement is the other part of the row: the
// arguments the globals add have no place in the member's text.)
CpliProcedure* ProcedureInAMember(const Dependencies& deps) {
    for (CpliProcedure* dependent : deps.procedures.items)
        if (dependent->NodeStart().File() != 0) return dependent;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The table.

// Where a condition fails: the node the message names (null while the
// condition holds) and the name it gives beside the procedure's.
struct Breach {
    const CNode* at = nullptr;
    String name;
};

// The slice looked at in one program: the sliced procedure's own, or
// another program of the project that may call the sliced outermost entry.
struct SliceCase {
    CpliProgram* program;
    CpliProcedure* procedure;
    const Dependencies& deps;
    const ProgramCalls& calls;
    CNode* root() const { return program->GetProgramBlock(); }
};

enum class Remedy {
    ByReference,  // no parameter structures: the calls pass the arguments and the globals themselves
    Refuse,       // no sound form: the slice is refused with the message
};

// Where a row looks: at the slice (its procedures, and the calls in the
// sliced procedure's program), or at the calls of the entry in every
// program of the project (those of an outermost entry elsewhere are
// rewritten too, when the results are written).
enum class Where { SliceProgram, EveryProgram };

struct Condition {
    const char* number;  // in the written list
    Remedy remedy;
    int message;  // 0: the by-reference form is taken without a message
    Breach (*check)(const SliceCase&);
    Where where = Where::SliceProgram;
};

Breach At(const CNode* node, String name = String()) { return {node, std::move(name)}; }

// The entry passed as a value in the program looked at (8c).
const CNode* EntryValue(const SliceCase& s) {
    return EntryValueOf(s.root(), [&](CpliDeclare* declaration) { return s.calls.NamesSlicedEntry(declaration); });
}

// Checked in this order: the by-reference rows while parameter structures
// are on (the first that fails switches them off and gives its warning),
// then every refusal. The silent rows come after those with a warning, so
// that a shape with both still names its reason.
const Condition kConditions[] = {
    {"8a", Remedy::ByReference, 19305,
     [](const SliceCase& s) { return At(SubEntryCount(s.procedure) > 1 ? s.procedure : nullptr); }},
    {"7", Remedy::ByReference, 0,
     [](const SliceCase& s) { return At(StarExtentInTheInterface(s.procedure) ? s.procedure : nullptr); }},
    {"2e", Remedy::ByReference, 0,
     [](const SliceCase& s) { return At(TakesParameterStructures(s.procedure) ? s.procedure : nullptr); }},
    {"4a", Remedy::ByReference, 19317,
     [](const SliceCase& s) { return At(CallPassingAGlobal(s.calls, s.procedure, s.deps)); }},
    {"4c", Remedy::ByReference, 19318,
     [](const SliceCase& s) { return At(CallWithMovingArgument(s.calls, s.procedure, s.deps)); },
     Where::EveryProgram},
    {"2b", Remedy::ByReference, 19320,
     [](const SliceCase& s) {
         CpliDeclare* global = s.deps.procedures.items.size() > 1 ? CopiedGlobalNamedLikeAMember(s.deps) : nullptr;
         return global ? At(s.procedure, global->Repr) : Breach();
     }},
    {"4b", Remedy::ByReference, 19325,
     [](const SliceCase& s) { return At(CallWithArgumentsSharingStorage(s.calls, s.procedure)); },
     Where::EveryProgram},
    {"3b", Remedy::ByReference, 19324,
     [](const SliceCase& s) {
         String name;
         const CNode* at = LabelValueFromOutside(s.deps, name);
         return At(at, name);
     }},
    {"3c", Remedy::ByReference, 19316,
     [](const SliceCase& s) { return At(OnUnitMeetingTheCopies(s.root(), s.calls, s.procedure, s.deps)); },
     Where::EveryProgram},
    {"6", Remedy::ByReference, 19327,
     [](const SliceCase& s) { return At(AddressOfCopiedStorage(s.root(), s.calls, s.procedure, s.deps)); },
     Where::EveryProgram},
    {"9", Remedy::ByReference, 19329,
     [](const SliceCase& s) { return At(CallThroughOutsideEntryValue(s.calls, s.procedure, s.deps)); }},
    {"13", Remedy::ByReference, 19330,
     [](const SliceCase& s) {
         String name;
         const CNode* at = DeclarationCopiedOtherwise(s.calls, s.procedure, s.deps, name);
         return At(at, name);
     },
     Where::EveryProgram},
    {"14", Remedy::ByReference, 19331,
     [](const SliceCase& s) {
         String name;
         const CNode* at = CodeOutOfSight(s.program, s.deps, name);
         return At(at, name);
     }},
    {"8b", Remedy::ByReference, 19328,
     [](const SliceCase& s) { return At(InterfaceIsFixed(s.program, s.procedure) ? s.procedure : nullptr); }},
    // An entry value without globals keeps its parameter list: the calls
    // through the value pass what they passed.
    {"8c", Remedy::ByReference, 0,
     [](const SliceCase& s) { return At(PassesNoGlobal(s.deps) ? EntryValue(s) : nullptr); }, Where::EveryProgram},
    {"12", Remedy::ByReference, 0,
     [](const SliceCase& s) { return At(RewrittenMemberIncludedElsewhere(s.procedure, s.deps)); }},
    {"12", Remedy::ByReference, 0, [](const SliceCase& s) { return At(CallInAMember(s.root(), s.calls)); },
     Where::EveryProgram},

    {"1a", Remedy::Refuse, 19302,
     [](const SliceCase& s) { return At(IntermediateDependency(s.procedure, s.deps) ? s.procedure : nullptr); }},
    {"1b", Remedy::Refuse, 19321,
     [](const SliceCase& s) {
         CpliControlDeclare* entry =
             GetParentProcedure(s.procedure) ? ContainerEntryCalled(s.procedure, s.deps) : nullptr;
         return entry ? At(s.procedure, entry->Repr) : Breach();
     }},
    {"3a", Remedy::Refuse, 19313,
     [](const SliceCase& s) {
         CpliControlDeclare* label = LabelOutside(s.deps);
         return label ? At(s.procedure, label->Repr) : Breach();
     }},
    {"2a", Remedy::Refuse, 19319,
     [](const SliceCase& s) {
         CpliDeclare* global = GlobalNamedLikeALocal(s.procedure, s.deps);
         return global ? At(s.procedure, global->Repr) : Breach();
     }},
    {"2c", Remedy::Refuse, 19322,
     [](const SliceCase& s) {
         std::vector<CpliBlock*> blocks;
         String name;
         const CNode* at = CallWhereAGlobalIsShadowed(s.root(), s.procedure, PassedGlobals(s.deps), blocks, name);
         return At(at, name);
     }},
    {"2d", Remedy::Refuse, 19322,
     [](const SliceCase& s) {
         String name;
         const CNode* at = TakenReferenceRebound(s.procedure, s.deps, name);
         return At(at, name);
     }},
    {"2d", Remedy::Refuse, 19322,
     [](const SliceCase& s) {
         String name;
         const CNode* at = MemberReferenceRebound(s.procedure, s.deps, name);
         return At(at, name);
     }},
    {"5", Remedy::Refuse, 19326,
     [](const SliceCase& s) {
         String name;
         const CNode* at = SharedProcedureWithState(s.program, s.procedure, s.deps, name);
         return At(at, name);
     }},
    {"16", Remedy::Refuse, 19333,
     [](const SliceCase& s) {
         if (CpliProcedure* inMember = ProcedureInAMember(s.deps))
             return At(inMember, SliceContext::GetProcedureName(inMember));
         const CNode* call = PassedGlobals(s.deps).empty() ? nullptr : CallInAMember(s.root(), s.calls);
         return At(call, SliceContext::GetProcedureName(s.procedure));
     }},
    {"15", Remedy::Refuse, 19332,
     [](const SliceCase& s) { return At(EntryCalledInADeclaration(s.root(), s.calls)); }, Where::EveryProgram},
    {"10", Remedy::Refuse, 19314,
     [](const SliceCase& s) { return At(UnsoundStatementInFront(s.root(), s.procedure, s.deps)); },
     Where::EveryProgram},
    {"8c", Remedy::Refuse, 19315,
     [](const SliceCase& s) {
         const bool keeps = PassesNoGlobal(s.deps) && !RunCfg->Parametherized;
         return At(keeps ? nullptr : EntryValue(s));
     },
     Where::EveryProgram},
};

// The other programs of the project where the sliced outermost entry may
// be called, each restored from its saved model into an arena of its own
// for the checks, with its file table (for the positions of messages).
class OtherPrograms {
public:
    OtherPrograms(CpliProcedure* procedure) {
        const SliceState& state = *SliceState::Current;
        if (GetParentProcedure(procedure) || !RunCfg->Parametherized) return;
        String mainKey = NormalProjectPath(FileTable->IsEmpty() ? String() : (*FileTable)[0].GetName());
        mainKey.Upper();
        const String name = SliceContext::GetProcedureName(procedure);
        for (const auto& [source, programs] : state.ProjectModel->ProgramsBySource) {
            if (source == mainKey) continue;
            auto other = std::make_unique<Other>();
            {
                NodeArena::Scope scope(other->arena);
                other->program = RestoreProjectProgram(source);
            }
            if (!other->program) continue;
            other->files = *FileTable;
            other->calls = std::make_unique<ProgramCalls>(other->program->GetProgramBlock(), procedure, name);
            others_.push_back(std::move(other));
        }
        // The checks of the slice read the sliced program's file table.
        kept_.PutBack();
    }
    OtherPrograms(const OtherPrograms&) = delete;
    OtherPrograms& operator=(const OtherPrograms&) = delete;

    struct Other {
        NodeArena arena;
        CpliProgram* program = nullptr;
        CFileTable files;
        std::unique_ptr<ProgramCalls> calls;
    };
    const std::vector<std::unique_ptr<Other>>& Programs() const { return others_; }

private:
    // Declared first, gone last: the tables come back after the programs.
    KeptProgramTables kept_;
    std::vector<std::unique_ptr<Other>> others_;
};

// Where a row fails first: in the slice's own program (`in` null), else at a
// call in another program.
struct Found {
    Breach breach;
    const OtherPrograms::Other* in = nullptr;
};

Found FirstBreach(const Condition& condition, const SliceCase& own, const OtherPrograms& others) {
    if (Breach breach = condition.check(own); breach.at) return {std::move(breach)};
    if (condition.where == Where::SliceProgram) return {};
    for (const auto& other : others.Programs()) {
        const SliceCase elsewhere{other->program, own.procedure, own.deps, *other->calls};
        if (Breach breach = condition.check(elsewhere); breach.at) return {std::move(breach), other.get()};
    }
    return {};
}

// The row's message at the breach; one in another program is given when
// the run ends, its file then added to the run's file table.
void Report(const Found& found, int message, const String& name) {
    if (!found.in) {
        ErrorTable->Error(found.breach.at, message, name, found.breach.name);
        return;
    }
    const FileCoordinate at = found.breach.at->NodeStart();
    SliceState::Current->MessagesElsewhere.push_back(
        {found.in->files[at.File()], at, message, name, found.breach.name});
}

}  // namespace

namespace slicing {

bool CheckSliceConditions(CpliProgram* program, CpliProcedure* procedure, const Dependencies& deps) {
    const String name = SliceContext::GetProcedureName(procedure);
    const ProgramCalls calls(program->GetProgramBlock(), procedure, GetParentProcedure(procedure) ? String() : name);
    const SliceCase slice{program, procedure, deps, calls};
    const OtherPrograms others(procedure);
    const Condition* byReference = nullptr;
    Found reason;
    for (const Condition& condition : kConditions) {
        if (condition.remedy != Remedy::ByReference || !RunCfg->Parametherized) continue;
        if (Found found = FirstBreach(condition, slice, others); found.breach.at) {
            RunCfg->Parametherized = false;
            byReference = &condition;
            reason = std::move(found);
        }
    }
    for (const Condition& condition : kConditions) {
        if (condition.remedy != Remedy::Refuse) continue;
        if (Found found = FirstBreach(condition, slice, others); found.breach.at) {
            Report(found, condition.message, name);
            return false;
        }
    }
    if (byReference && byReference->message) Report(reason, byReference->message, name);
    return true;
}

}  // namespace slicing
