// Making the slice procedure self-contained: its dependencies, its globals
// as parameters passed at every call site, the move into the slice program
// and the entry declarations both sides need.
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Slice/SliceDependencies.h"
#include "PLIRules/Slice/SliceNodes.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/Util/RepositoryLookups.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/SliceProjectModel.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/Find.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/NodeCopier.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace slicing {

CpliDeclare* TopLevel(CpliDeclare* declaration) {
    while (declaration && declaration->GetParent()) declaration = declaration->GetParent();
    return declaration;
}

CpliDefined* DefinedOf(CpliDeclare* declaration) {
    auto* var = NodeIf<CpliVarDeclare>(declaration);
    return var ? var->GetDefined() : nullptr;
}

CpliDeclare* BaseDeclaration(CNode* base) {
    for (int depth = 0; base && depth < 64; ++depth) {
        if (auto* var = NodeIf<CpliVar>(base)) return var->GetDeclare();
        if (auto* slice = NodeIf<CpliSlice>(base)) base = slice->GetValue();
        else if (auto* call = NodeIf<CpliCallOrSlice>(base)) base = call->GetValue();
        else if (auto* member = NodeIf<CpliOf>(base)) base = member->GetField();
        else return nullptr;
    }
    return nullptr;
}

CpliDeclare* DeclarationSeen(const String& text, const std::vector<CpliBlock*>& blocks, CpliBlock*& declaring) {
    const HashedName name(text.view());
    CpliDeclare* declaration = nullptr;
    for (auto b = blocks.rbegin(); b != blocks.rend() && !declaration; ++b)
        if ((declaration = FindDeclareInBlock(*b, name))) declaring = *b;
    for (CpliBlock* b = blocks.front()->GetParent(); b && !declaration; b = b->GetParent())
        if ((declaration = FindDeclareInBlock(b, name))) declaring = b;
    return declaration;
}

static void CollectAccess(CNode* node, const CpliDeclare* global, Access& access) {
    if (!node) return;
    if (auto* var = NodeIf<CpliVar>(node); var && TopLevel(var->GetDeclare()) == global) {
        access.read |= isReading(var);
        access.written |= isWriting(var);
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectAccess(son->Get(), global, access);
}

Access AccessIn(const Dependencies& deps, const CpliDeclare* global) {
    Access access;
    for (CpliProcedure* procedure : deps.procedures.items) CollectAccess(procedure, global, access);
    return access;
}

// A condition name is EXTERNAL unless declared otherwise, and no data: it
// is shared by name like EXTERNAL data, never a member of a structure.
static bool IsConditionName(const CpliDeclare* declaration) {
    NodeRef* type = declaration->Type.GetRef();
    return type && NodeIf<CpliConditionType>(type->Get());
}


// BASED data is a template on its locator (which is passed), DEFINED data
// lies over its base as it did (the base is passed); EXTERNAL data and files
// are shared by name, as SYSPRINT is. A "*" extent, CONTROLLED data and a
// parameter of the enclosing procedure cannot be declared as a caller's
// AUTOMATIC copy: they go across by reference. So does the base of DEFINED
// data: separate copies of an overlay and its base would part what a write
// through one does to the other, and copying both back would undo it.
Passing PassingOf(CpliDeclare* global, const Dependencies& deps) {
    auto* var = NodeIf<CpliVarDeclare>(global);
    if ((var && var->storage == CpliVarDeclare::sBASED) || global->external || DefinedOf(global) ||
        IsConditionName(global))
        return Passing::Declared;
    if (NodeIf<CpliFileDeclare>(global) || HasStarExtent(global) || deps.overlaid.Contains(global))
        return Passing::ByReference;
    if (var && (var->storage == CpliVarDeclare::sCONTROLLED || var->storage == CpliVarDeclare::sPARAMETER))
        return Passing::ByReference;
    return global->parameter ? Passing::ByReference : Passing::Copied;
}

// Whether the entry keeps its parameter list: every global it uses is
// declared in the slice as it was (EXTERNAL data and files such as SYSPRINT,
// BASED and DEFINED data), none becomes a parameter.
bool PassesNoGlobal(const Dependencies& deps) {
    return std::all_of(deps.promoted.items.begin(), deps.promoted.items.end(),
                       [&](CpliDeclare* global) { return PassingOf(global, deps) == Passing::Declared; });
}

}  // namespace slicing

namespace {

using namespace slicing;



void CollectReferredDeclarations(CpliDeclare* declaration, NodeOrder<CpliDeclare>& found);

void CollectReferredIn(CNode* node, const CNode* skipped, NodeOrder<CpliDeclare>& found) {
    if (!node || node == skipped) return;
    if (auto* var = NodeIf<CpliVar>(node)) {
        if (CpliDeclare* declaration = var->GetDeclare(); declaration && found.Add(declaration))
            CollectReferredDeclarations(declaration, found);
        return;
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectReferredIn(son->Get(), skipped, found);
}

// Declarations a declaration refers to (bounds, BASED locators, DEFINED
// bases; not its INITIAL values), each once and followed in turn.
void CollectReferredDeclarations(CpliDeclare* declaration, NodeOrder<CpliDeclare>& found) {
    const CNode* initial = nullptr;
    if (NodeIf<CpliMemoryDeclare>(declaration))
        if (CpliConstructor* constructor = declaration->GetTypeConstructor()) initial = constructor->GetInitial();
    for (NodeRef* son = declaration->FirstSon(); son; son = son->Next()) CollectReferredIn(son->Get(), initial, found);
}


// Internal procedures outside `procedure` that it names as entry values
// (CALL RUN(ACT)): the slice must define them as it defines its callees.
void CollectEntryValues(CNode* node, CpliProcedure* procedure, std::vector<CpliProcedure*>& found) {
    if (!node) return;
    if (auto* var = NodeIf<CpliVar>(node)) {
        CpliProcedure* named = ImplementingProcedure(var->GetDeclare());
        if (named && GetParentProcedure(named) && !Encloses(procedure, named)) found.push_back(named);
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectEntryValues(son->Get(), procedure, found);
}

// Whether the procedure, or one nested in it, declares the entry itself:
// that declaration goes into the slice with it, a copy would declare the
// name twice in its block (5073).
bool DeclaredWithin(CpliProcedure* procedure, CpliControlDeclare* entry) {
    const String text(entry->Repr);
    const HashedName name(text.view());
    for (CpliProcedure* inner : GetProcedures())
        if (Encloses(procedure, inner) && FindDeclareInBlock(inner, name) == entry) return true;
    return false;
}

void CollectProcedureDependencies(CpliProcedure* procedure, Dependencies& deps) {
    if (!deps.procedures.Add(procedure)) return;
    std::vector<CpliProcedure*> named;
    CollectEntryValues(procedure->GetBody(), procedure, named);
    for (CpliProcedure* value : named) CollectProcedureDependencies(value, deps);
    for (CpliDeclare* called : CalledEntries(procedure)) {
        CpliControlDeclare* entry = EntryDeclaration(called);
        if (!entry) continue;
        auto* implementation = NodeIf<CpliEntry>(entry->GetImplementation());
        CpliProcedure* callee = implementation ? implementation->GetProcedure() : nullptr;
        if (callee && GetParentProcedure(callee) && !Encloses(procedure, callee))
            CollectProcedureDependencies(callee, deps);
        else if (!implementation && !DeclaredWithin(procedure, entry))
            deps.externals.Add(entry);
    }
    // What a global's declaration refers to is followed from its outermost
    // declaration, also for a structure reached through a member (the
    // locator of `1 CB BASED(OPEN_DATA_PTR)`, a member of a BASED IOCB, is
    // IOCB's: its locator goes too).
    for (CpliDeclare* declaration : GetUsedGlobalVars(procedure)) {
        std::vector<CpliDeclare*> pending{TopLevel(declaration)};
        deps.promoted.Add(pending.front());
        for (size_t next = 0; next < pending.size(); ++next) {
            NodeOrder<CpliDeclare> referred;
            CollectReferredDeclarations(pending[next], referred);
            for (CpliDeclare* other : referred.items)
                if (CpliDeclare* outer = TopLevel(other); deps.promoted.Add(outer)) pending.push_back(outer);
        }
    }
}

bool IsBuiltinDeclaration(CpliDeclare* declaration) {
    auto* control = NodeIf<CpliControlDeclare>(declaration);
    auto* simple = control ? NodeIf<CpliSimpleConstructor>(control->GetTypeConstructor()) : nullptr;
    return simple && NodeIf<CpliBuiltin>(simple->GetType());
}

bool InsideDependent(CpliBlock* block, const Dependencies& deps) {
    for (; block; block = block->GetParent())
        if (auto* procedure = NodeIf<CpliProcedure>(block); procedure && deps.procedures.Contains(procedure))
            return true;
    return false;
}

bool IsGenericDeclaration(CpliDeclare* declaration) {
    auto* control = NodeIf<CpliControlDeclare>(declaration);
    return control && NodeIf<CpliGenericConstructor>(control->GetTypeConstructor());
}


// The BUILTIN declarations (`DCL (SUBSTR, LENGTH) BUILTIN`, also of names
// the builtin table does not know) and GENERIC declarations of blocks
// outside the procedures taken into the slice that their references name:
// the slice program declares them as the program did (else each became an
// undeclared, implicitly EXTERNAL entry). `blocks` are the blocks around
// `node` inside the procedure walked, innermost last.
void CollectBuiltinsUsed(CNode* node, std::vector<CpliBlock*>& blocks, Dependencies& deps) {
    if (!node) return;
    auto* block = NodeIf<CpliBlock>(node);
    if (block) blocks.push_back(block);
    String named;
    if (auto* builtin = NodeIf<CpliBuiltinCall>(node)) named = String(builtin->Repr);
    else if (auto* var = NodeIf<CpliVar>(node); var && var->GetDeclare() && !blocks.empty()) {
        if (IsBuiltinDeclaration(var->GetDeclare()) || IsGenericDeclaration(var->GetDeclare()))
            named = String(var->GetDeclare()->Repr);
        if (EntryDeclaration(var->GetDeclare())) deps.entriesNamed.insert(String(var->GetDeclare()->Repr));
    }
    if (!named.isEmpty() && !blocks.empty()) {
        CpliBlock* declaring = nullptr;
        CpliDeclare* declaration = DeclarationSeen(named, blocks, declaring);
        if (declaration && (IsBuiltinDeclaration(declaration) || IsGenericDeclaration(declaration)) &&
            !InsideDependent(declaring, deps))
            deps.builtins.Add(declaration);
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectBuiltinsUsed(son->Get(), blocks, deps);
    if (block) blocks.pop_back();
}

// Whether one of the GENERIC declaration's alternatives (declarations
// named after their entries) is one of the entries.
bool HasAlternative(CpliDeclare* generic, const NameSet& entries) {
    return AnyNodeBelow(generic, [&](CNode* node) {
        auto* alternative = NodeIf<CpliDeclare>(node);
        return alternative && alternative != generic && entries.count(String(alternative->Repr)) != 0;
    });
}

// A reference to a GENERIC name resolves to the alternative chosen: the
// GENERIC declarations of the blocks around the procedures taken into the
// slice one of whose alternatives they name go with them.
void CollectGenericsUsed(Dependencies& deps) {
    for (CpliProcedure* procedure : deps.procedures.items)
        for (CpliBlock* block = procedure->GetParent(); block; block = block->GetParent()) {
            if (InsideDependent(block, deps)) continue;
            NodeRefPList* declarations = block->GetSubDeclarations();
            for (NodeRefPEntry* e = declarations ? declarations->First() : nullptr; e; e = e->Next()) {
                auto* declaration = NodeIf<CpliDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr);
                if (declaration && IsGenericDeclaration(declaration) && HasAlternative(declaration, deps.entriesNamed))
                    deps.builtins.Add(declaration);
            }
        }
}

void CollectBuiltins(Dependencies& deps) {
    for (CpliProcedure* procedure : deps.procedures.items) {
        std::vector<CpliBlock*> blocks;
        CollectBuiltinsUsed(procedure, blocks, deps);
    }
    CollectGenericsUsed(deps);
}

// The external entry (declared, without a procedure of the program) that an
// alternative of a GENERIC declaration names, seen from the sliced
// procedure as the references of the name see it; null for any other.
CpliControlDeclare* ExternalAlternative(const CpliDeclare* alternative, const Dependencies& deps) {
    CpliBlock* declaring = nullptr;
    CpliDeclare* seen = DeclarationSeen(String(alternative->Repr), {deps.procedures.items.front()}, declaring);
    CpliControlDeclare* entry = EntryDeclaration(seen);
    if (!entry || entry->GetImplementation() || InsideDependent(declaring, deps)) return nullptr;
    return entry;
}

// A GENERIC declaration the slice copies names each of its alternatives,
// whichever alternative the references choose (a copy naming an
// alternative the slice does not define or declare named it undeclared):
// the internal procedures among them go into the slice with the procedures
// that use the name, the external entries are declared there. Whether a
// procedure was added.
bool TakeGenericAlternatives(Dependencies& deps) {
    const size_t before = deps.procedures.items.size();
    const std::vector<CpliDeclare*> declarations = deps.builtins.items;
    for (CpliDeclare* generic : declarations) {
        if (!IsGenericDeclaration(generic)) continue;
        AnyNodeBelow(generic, [&](CNode* node) {
            auto* alternative = NodeIf<CpliDeclare>(node);
            if (!alternative || alternative == generic) return false;
            for (CpliProcedure* candidate : GetProcedures())
                if (GetParentProcedure(candidate) && SliceContext::GetProcedureName(candidate) == alternative->Repr)
                    CollectProcedureDependencies(candidate, deps);
            if (CpliControlDeclare* entry = ExternalAlternative(alternative, deps)) deps.externals.Add(entry);
            return false;
        });
    }
    return deps.procedures.items.size() > before;
}

// Storage whose address a BASED global's locator takes (BASED(ADDR(Y))):
// the BASED data is that storage, as DEFINED data is its base's.
void CollectAddressed(CNode* node, Dependencies& deps) {
    if (!node) return;
    if (auto* builtin = NodeIf<CpliBuiltinCall>(node); builtin && builtin->description == CpliBuiltinCall::ADDR)
        for (NodeRef* a = builtin->GetArguments() ? builtin->GetArguments()->First() : nullptr; a; a = a->Next())
            if (CpliDeclare* addressed = TopLevel(BaseDeclaration(a->Get()))) deps.overlaid.Add(addressed);
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectAddressed(son->Get(), deps);
}

void CollectOverlaidBases(Dependencies& deps) {
    for (CpliDeclare* global : deps.promoted.items) {
        if (CpliDefined* defined = DefinedOf(global))
            deps.overlaid.Add(TopLevel(BaseDeclaration(defined->GetVariable())));
        if (auto* var = NodeIf<CpliVarDeclare>(global)) CollectAddressed(var->GetBased(), deps);
    }
}

// Calls of `target` under `node`, each with the statement that holds it and
// the variables in it that name the target.
struct CallSite {
    CpliCall* call;
    NodeRef* statement;
};

void CollectCallSites(NodeRef* ref, CpliProcedure* target, std::vector<CallSite>& sites, CpliCall* call,
                      NodeRef* statement) {
    CNode* node = ref ? ref->Get() : nullptr;
    if (!node) return;
    if (SliceContext::IsCallHolderStatement(node)) {
        call = nullptr;
        statement = ref;
    } else if (auto* asCall = NodeIf<CpliCall>(node)) {
        call = asCall;
        if (statement && ProcedureCalled(asCall) == target) sites.push_back({asCall, statement});
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        CollectCallSites(son, target, sites, call, statement);
}

bool InIncludedMember(const CNode* node) { return node->NodeStart().File() != 0 || node->NodeEnd().File() != 0; }

// The DECLARE statement that gives a copy of `declaration` to `procedure`,
// placed where the declaration was written when that is the program's own
// text.
CpliDeclareStatement* DeclareCopy(CpliProcedure* procedure, CpliDeclare* declaration, CpliDeclare*& copy,
                                  NodeRef*& slot) {
    auto* statement = new CpliDeclareStatement(new CSequence());
    SliceContext::AddToBlockBody(procedure, statement);
    NodeCopier copier;
    copy = NodeAs<CpliDeclare>(copier.Copy(declaration));
    copy->Ident.SetChanged(true);
    copy->Level.SetChanged(true);
    if (InIncludedMember(declaration)) {
        ForgetPositions(copy);
    } else {
        statement->NodeStart() = declaration->NodeStart();
        statement->NodeEnd() = declaration->NodeEnd();
    }
    for (KeyLex* key : {&statement->Key, &statement->Semicolon}) {
        key->UnTrap();
        key->SetPresent(true);
        key->SetChanged(true);
    }
    slot = statement->GetVariables()->AddNext(copy);
    procedure->GetSubDeclarations()->AddToTail(slot);
    return statement;
}

// A parameter: storage class PARAMETER, no INITIAL, members alike.
void MakeParameterDeclaration(CpliDeclare* declaration) {
    SliceState& state = *SliceState::Current;
    if (auto* var = NodeIf<CpliVarDeclare>(declaration)) {
        state.SliceInvalidator->Invalidate(var, Invalidator::Touch);
        var->storage = CpliVarDeclare::sPARAMETER;
    }
    if (CpliStructureConstructor* structure = SliceContext::GetStructureConstructor(declaration)) {
        for (NodeRef* field = structure->GetFields() ? structure->GetFields()->First() : nullptr; field;
             field = field->Next())
            if (auto* member = NodeIf<CpliDeclare>(field->Get())) MakeParameterDeclaration(member);
    } else if (NodeIf<CpliMemoryDeclare>(declaration)) {
        CpliConstructor* constructor = declaration->GetTypeConstructor();
        if (constructor && constructor->GetInitial()) {
            state.SliceInvalidator->Invalidate(constructor->GetInitial(), Invalidator::Delete);
            constructor->SetInitial(nullptr);
        }
    }
}


void MarkAccess(const CNode* node, const Access& access) {
    if (access.read && access.written)
        setReadingWriting(node);
    else if (access.read)
        setReading(node);
    else if (access.written)
        setWriting(node);
}

// Every bound or length under `node` that is no constant becomes "*";
// whether any did.
bool StarVariableExtents(CNode* node) {
    bool changed = false;
    AnyNodeBelow(node, [&](CNode* below) {
        if (auto* dimension = NodeIf<CpliDimension>(below)) {
            auto* lower = NodeIf<CpliBound>(dimension->GetLowerBound());
            auto* upper = NodeIf<CpliBound>(dimension->GetUpperBound());
            if ((lower && VariableBound(lower)) || (upper && VariableBound(upper))) {
                dimension->SetLowerBound(nullptr);
                if (upper) upper->SetBound(new CpliAsterisk());
                changed = true;
            }
        } else if (auto* bound = NodeIf<CpliBound>(below); bound && VariableBound(bound)) {
            bound->SetBound(new CpliAsterisk());
            changed = true;
        }
        return false;
    });
    return changed;
}

// A parameter made of a global takes the global's extents with "*" where
// they are not constants: its own bounds would be taken when the procedure
// is entered, in its scope (a parameter named in them may be bound later,
// and a global named there may have changed since the data was made), while
// the argument, the global itself, keeps the extents it was made with.
void TakeExtentsFromTheArgument(CpliDeclare* parameter) {
    if (StarVariableExtents(parameter)) SliceState::Current->SliceInvalidator->Invalidate(parameter, Invalidator::Touch);
}

// Declares the global in the procedure; true when it became a parameter of
// the procedure's entries (appended to their lists), which every call then
// passes in the same place.
bool AddGlobalAsParameter(CpliProcedure* procedure, CpliDeclare* declaration, const Dependencies& deps) {
    SliceState& state = *SliceState::Current;
    CpliDeclare* copy = nullptr;
    NodeRef* slot = nullptr;
    range_info->nodeLinks1->Insert(DeclareCopy(procedure, declaration, copy, slot), procedure);
    state.ParameterCopies[declaration] = copy;
    MarkAccess(copy, AccessIn(deps, declaration));
    if (!RunCfg->PreserveIncludes) state.SliceInvalidator->Invalidate(copy, Invalidator::UnTrap);
    const Passing passing = PassingOf(declaration, deps);
    if (passing == Passing::Declared) return false;
    if (passing == Passing::ByReference) state.PassedByReference.insert(copy);
    // A FILE parameter takes no file description: the constant keeps it.
    if (auto* file = NodeIf<CpliFileDeclare>(copy)) file->SetDescr(nullptr);
    // A CONTROLLED parameter keeps its storage class: the calls pass their
    // generations.
    auto* var = NodeIf<CpliVarDeclare>(copy);
    if (!(var && var->storage == CpliVarDeclare::sCONTROLLED)) {
        MakeParameterDeclaration(copy);
        TakeExtentsFromTheArgument(copy);
    }
    ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
        if (auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor())) {
            constructor->GetParameters()->AddToTail(slot);
            state.SliceInvalidator->Invalidate(constructor, Invalidator::Touch);
        }
        if (auto* implementation = NodeIf<CpliEntry>(entry->GetImplementation())) {
            if (!implementation->GetParameters()) implementation->SetParameters(new CSequence());
            implementation->GetParameters()->AddNext(new CpliVar(copy));
            state.SliceInvalidator->Invalidate(implementation, Invalidator::UnTrap);
        }
    });
    return true;
}

// The receiver's own external declaration of `name` (`DCL F ENTRY(...)` beside
// the internal procedure F), not the procedure's entry itself.
CpliControlDeclare* OwnExternalDeclaration(CpliBlock* receiver, const String& name) {
    NodeRefPList* declarations = receiver->GetSubDeclarations();
    for (NodeRefPEntry* e = declarations ? declarations->First() : nullptr; e; e = e->Next()) {
        auto* d = NodeIf<CpliControlDeclare>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        if (d && d->external && d->Repr == name && !d->GetImplementation()) return d;
    }
    return nullptr;
}

// The entry's parameters as descriptors: copies without names or
// positions, written as their attributes alone (a parameter's own text
// would name it), a bound or length that is no constant as "*" (what it
// names is the slice's, not the caller's).
void DescribeParameters(CpliEntryConstructor* constructor) {
    NodeRefPList* parameters = constructor->GetParameters();
    std::vector<CNode*> descriptors;
    for (NodeRefPEntry* e = parameters ? parameters->First() : nullptr; e; e = e->Next()) {
        NodeCopier copier;
        CNode* descriptor = copier.Copy(e->GetItem()->Get());
        ForgetPositions(descriptor);
        StarVariableExtents(descriptor);
        AnyNodeBelow(descriptor, [](CNode* node) {
            if (auto* declaration = NodeIf<CpliDeclare>(node)) declaration->Repr = String();
            return false;
        });
        descriptors.push_back(descriptor);
    }
    if (descriptors.empty()) return;
    parameters->Reset();
    for (CNode* descriptor : descriptors) parameters->AddToTail(new NodeRef(descriptor));
}

// Declarations of `procedure`'s entries, suffixed and external, for a
// procedure that still calls them. A declaration the receiver has of its own
// stands for the new one (two would declare the name twice) and loses its
// descriptors as the new one does.
void DeclareSliceEntries(CpliProcedure* procedure, CpliProcedure* receiver, bool skipDeclared) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    auto* statement = new CpliDeclareStatement(new CSequence());
    ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
        if (CpliControlDeclare* own = skipDeclared ? nullptr : OwnExternalDeclaration(receiver, entry->Repr)) {
            DropEntryDescriptors(own, receiver);
            return;
        }
        NodeCopier copier;
        auto* copy = NodeAs<CpliControlDeclare>(copier.Copy(entry));
        const String name = entry->Repr;
        copy->Repr = name + run.NameSeparator + SliceContext::DashesToUnderscores(run.SliceName);
        copy->external = true;
        KeyLex external = copy->GetKeyExternal();
        external.UnTrap();
        external.SetPresent(true);
        copy->SetKeyExternal(external);
        copy->SetImplementation(nullptr);
        if (!(skipDeclared && DeclaresEntry(receiver, name))) {
            NodeRef* slot = statement->GetVariables()->AddNext(copy);
            receiver->GetSubDeclarations()->AddToTail(slot);
            state.ComplementInvalidator->Invalidate(copy, Invalidator::UnTrap);
        }
        state.ComplementInvalidator->Invalidate(copy, Invalidator::Touch);
        // Grouped, the calls pass the three structures the slice's callers
        // declare alike; by reference they pass the arguments and the globals
        // as the entry's descriptors say (a BYVALUE parameter, a dummy of
        // another type), so those stay.
        auto* constructor = NodeIf<CpliEntryConstructor>(copy->GetTypeConstructor());
        if (constructor && run.Parametherized) constructor->GetParameters()->Reset();
        else if (constructor) DescribeParameters(constructor);
    });
    if (statement->GetVariables()->IsEmpty()) return;
    SliceContext::AddToBlockBody(receiver, statement);
    compl_info->nodeLinks1->Insert(statement, receiver);
}

// A copy of each declaration in the procedure (external entries, BUILTINs),
// but those of the names `left` holds.
void CopyDeclarations(CpliProcedure* procedure, const NodeOrder<CpliDeclare>& declarations, const NameSet& left) {
    for (CpliDeclare* declaration : declarations.items) {
        if (left.count(String(declaration->Repr))) continue;
        CpliDeclare* copy = nullptr;
        NodeRef* slot = nullptr;
        DeclareCopy(procedure, declaration, copy, slot);
    }
}

// Entry declarations of `procedure` in its parent block, copied into the
// target's declarations and sharing their implementation.
void CopyEntryDeclarations(CpliProcedure* procedure, CpliBlock* target) {
    auto* parent = procedure->GetParent();
    if (!parent || !parent->GetSubDeclarations()) return;
    for (NodeRefPEntry* e = parent->GetSubDeclarations()->First(); e; e = e->Next()) {
        auto* entry = EntryDeclaration(e->GetItem() ? NodeIf<CpliDeclare>(e->GetItem()->Get()) : nullptr);
        auto* implementation = entry ? NodeIf<CpliEntry>(entry->GetImplementation()) : nullptr;
        if (!implementation || implementation->GetProcedure() != procedure) continue;
        NodeCopier copier;
        auto* copy = NodeAs<CpliControlDeclare>(copier.Copy(entry));
        copy->SetImplementation(new NodeRef(implementation));
        target->GetSubDeclarations()->AddToTail(new NodeRef(copy));
    }
}

// `procedure` itself (not a copy) joins the target block's body.
void CopyProcedureInto(CpliBlock* target, CpliProcedure* procedure) {
    SliceCtx->MarkTakenNodes(procedure);
    NodeRef* slot = NodeIf<CpliProcedure>(target) ? SliceContext::AddToBlockBody(target, procedure)
                                                   : target->GetBody()->AddNext(procedure);
    target->GetSubBlocks()->AddToTail(slot);
    CopyEntryDeclarations(procedure, target);
}

void MoveProcedureInto(CpliBlock* target, CpliProcedure* procedure) {
    CopyProcedureInto(target, procedure);
    procedure->SetAttribute(kOmittedAttribute);
    procedure->SetParent(new NodeRef(target));
}


void CompleteProject(SliceProjectModel& model) {
    model.CollectAllPrograms();
    // Only an outermost entry has callers in other programs: the workspace
    // names programs, and an internal procedure named like one of them
    // would take that program's callers for its own.
    if (SliceState::Current->SliceIsOutermost)
        model.CollectCallers(SliceContext::GetProcedureName(RunCfg->SliceProcedure));
    if (String mainSource; SourceOfProgram(SliceCtx->MainEntryName, mainSource))
        model.CollectComplementCallers(mainSource);
    model.CollectProgramSources();
    model.CollectEntries();
}

}  // namespace

namespace {
class ForgetTokens final : public Iter {
public:
    void Visit(KeyLex& key) override {
        key.SetExtent(FileCoordinate::None(), FileCoordinate::None());
        key.UnTrap();
    }
};
}  // namespace

void ForgetPositions(CNode* copy) {
    ForgetTokens forget;
    IterateKey(copy, forget);
    std::vector<CNode*> pending{copy};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        node->SetNodeStart(FileCoordinate::None());
        node->SetNodeEnd(FileCoordinate::None());
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) pending.push_back(son->Get());
    }
}


void CopyProcedureToProgram(CpliProcedure* procedure, CpliProgram* program) {
    SliceCtx->MarkTakenNodes(procedure);
    CpliProgramBlock* block = program->GetProgramBlock();
    NodeRef* slot = block->GetBody()->AddNext(procedure);
    block->GetSubBlocks()->AddToTail(slot);
    CopyEntryDeclarations(procedure, block);
}

bool GlobalizeProcedure(CpliProgram* program, CpliProcedure* procedure) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    CpliProcedure* parent = GetParentProcedure(procedure);
    Dependencies deps;
    if (parent) {
        CollectProcedureDependencies(procedure, deps);
        do CollectBuiltins(deps);
        while (TakeGenericAlternatives(deps));
        CollectOverlaidBases(deps);
    } else {
        deps.procedures.Add(procedure);
        // The project's other programs call an outermost entry too: the
        // checks look at their calls.
        CompleteProject(*state.ProjectModel);
    }
    if (!CheckSliceConditions(program, procedure, deps)) return false;
    if (!parent) {
        NodeRefPList* blocks = program->GetProgramBlock()->GetSubBlocks();
        for (NodeRefPEntry* e = blocks ? blocks->First() : nullptr; e; e = e->Next()) {
            auto* other = NodeIf<CpliProcedure>(e->GetItem() ? e->GetItem()->Get() : nullptr);
            if (other && other != procedure && SliceContext::GetProcedureName(other) != SliceCtx->MainEntryName)
                DeclareSliceEntries(procedure, other, true);
        }
        return true;
    }
    state.ComplementPending = true;
    std::vector<CallSite> sites;
    NodeRef parentBlock(procedure->GetParent());
    CollectCallSites(&parentBlock, procedure, sites, nullptr, nullptr);
    for (const CallSite& site : sites) compl_info->structFlags->Insert(site.call, true);
    // The globals that became parameters, in their order: what every call passes.
    std::vector<CpliDeclare*> passed;
    for (CpliDeclare* declaration : deps.promoted.items)
        if (AddGlobalAsParameter(procedure, declaration, deps)) passed.push_back(declaration);
    if (run.Parametherized) ParameterizeProcedure(procedure);
    MoveProcedureInto(state.SliceProgram->GetProgramBlock(), procedure);
    for (CpliProcedure* dependent : deps.procedures.items) {
        if (dependent == run.SliceProcedure) continue;
        for (CpliDeclare* used : GetUsedGlobalVars(dependent)) {
            CpliControlDeclare* entry = EntryDeclaration(used);
            auto* implementation = entry ? NodeIf<CpliEntry>(entry->GetImplementation()) : nullptr;
            if (entry && !(implementation && GetParentProcedure(implementation->GetProcedure())))
                state.ProjectModel->AddCallClosure(entry->Repr);
        }
        CopyProcedureInto(procedure, dependent);
        range_info->nodeLinks2->Insert(dependent, procedure);
    }
    // The external entries the slice declares belong to the project as those
    // it calls do (a GENERIC alternative no reference chooses among them):
    // their programs are written with it and its declarations renamed alike.
    for (CpliDeclare* external : deps.externals.items) state.ProjectModel->AddCallClosure(external->Repr);
    CompleteProject(*state.ProjectModel);
    DeclareSliceEntries(procedure, parent, false);
    for (const CallSite& site : sites) {
        state.InvalidateBoth(site.call, Invalidator::Touch);
        if (!site.call->GetArguments()) site.call->SetArguments(new CSequence());
        for (CpliDeclare* declaration : passed) site.call->GetArguments()->AddNext(new CpliVar(declaration));
    }
    if (run.Parametherized) {
        const String name = SliceContext::GetProcedureName(procedure);
        RewriteCalls(procedure, name, run.SliceName);
        RewriteCalls(parent, name, run.SliceName + u"_Compl");
    }
    // The programs of the sliced source are copied into the slice program;
    // those of other sources are written apart and stay declared.
    const NameSet* copied = state.ProjectModel->GetPrograms(state.MainSourcePath);
    CopyDeclarations(procedure, deps.externals, copied ? *copied : NameSet());
    CopyDeclarations(procedure, deps.builtins, NameSet());
    return true;
}
