// Making the slice procedure self-contained: its dependencies, its globals
// as parameters passed at every call site, the move into the slice program
// and the entry declarations both sides need.
#include "PLIRules/Config/RunSettings.h"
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

namespace {

constexpr int msgDependsOnIntermediate = 19302;
constexpr int msgLabelOutside = 19313;
constexpr int msgCallNotInFront = 19314;
constexpr int msgEntryValue = 19315;
constexpr int msgSignalSeenOutside = 19316;
constexpr int msgArgumentIsGlobal = 19317;
constexpr int msgArgumentMayMove = 19318;
constexpr int msgGlobalNameTaken = 19319;
constexpr int msgGlobalNamedLikeAMember = 19320;
constexpr int msgCallsItsContainer = 19321;

// What the slice procedure needs, each in the order first met.
struct Dependencies {
    NodeOrder<CpliProcedure> procedures;  // the slice procedure and the internal ones it reaches
    NodeOrder<CpliDeclare> promoted;      // top-level declarations of the globals used
    NodeOrder<CpliDeclare> externals;     // entry declarations without an implementation
    NodeOrder<CpliDeclare> overlaid;      // what a DEFINED global lies over or a BASED locator addresses
    NodeOrder<CpliDeclare> builtins;      // BUILTIN and GENERIC declarations of the blocks around them that they use
    NameSet entriesNamed;                 // names of the entries their references resolve to
};

CpliDeclare* TopLevel(CpliDeclare* declaration) {
    while (declaration && declaration->GetParent()) declaration = declaration->GetParent();
    return declaration;
}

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

CpliDefined* DefinedOf(CpliDeclare* declaration) {
    auto* var = NodeIf<CpliVarDeclare>(declaration);
    return var ? var->GetDefined() : nullptr;
}

// The declaration a DEFINED base names: the member of a qualified name, the
// array of a subscripted one (not what its subscripts name).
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

// The declaration of `text` seen from the innermost of `blocks` (the blocks
// around a reference inside the procedure walked, innermost last), and the
// block that holds it.
CpliDeclare* DeclarationSeen(const String& text, const std::vector<CpliBlock*>& blocks, CpliBlock*& declaring) {
    const HashedName name(text.view());
    CpliDeclare* declaration = nullptr;
    for (auto b = blocks.rbegin(); b != blocks.rend() && !declaration; ++b)
        if ((declaration = FindDeclareInBlock(*b, name))) declaring = *b;
    for (CpliBlock* b = blocks.front()->GetParent(); b && !declaration; b = b->GetParent())
        if ((declaration = FindDeclareInBlock(b, name))) declaring = b;
    return declaration;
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

// How the dependent procedures use a global: the marks of their references
// to it or to any of its members.
struct Access {
    bool read = false;
    bool written = false;
};

void CollectAccess(CNode* node, const CpliDeclare* global, Access& access) {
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

void MarkAccess(const CNode* node, const Access& access) {
    if (access.read && access.written)
        setReadingWriting(node);
    else if (access.read)
        setReading(node);
    else if (access.written)
        setWriting(node);
}

// A condition name is EXTERNAL unless declared otherwise, and no data: it
// is shared by name like EXTERNAL data, never a member of a structure.
bool IsConditionName(const CpliDeclare* declaration) {
    NodeRef* type = declaration->Type.GetRef();
    return type && NodeIf<CpliConditionType>(type->Get());
}

// How a global the slice procedure uses reaches it there.
enum class Passing {
    Copied,       // a parameter: a member of a parameter structure when grouped
    ByReference,  // a parameter of its own that each call passes as it is
    Declared,     // declared in the slice as it was, no parameter
};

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

// A global that the slice declares in the procedure itself (a parameter of
// its own, or data declared as it was) under a name the procedure declares
// too: both in one block would be one name twice, and a reference by name
// (a BASED template's locator) would take the procedure's own. The first
// such global; null when there is none.
CpliDeclare* GlobalNamedLikeALocal(CpliProcedure* procedure, const Dependencies& deps) {
    for (CpliDeclare* global : deps.promoted.items) {
        if (RunCfg->Parametherized && PassingOf(global, deps) == Passing::Copied) continue;
        const String text(global->Repr);
        CpliDeclare* local = FindDeclareInBlock(procedure, HashedName(text.view()));
        if (local && local != global) return global;
    }
    return nullptr;
}

// A global that would go into a parameter structure under the name of a
// member of other data the slice declares (SEG_PTR beside SEQ_CB.SEG_PTR):
// a procedure taken along refers to it by name, and as a member of a
// parameter structure the name would be ambiguous, where a global of its
// own is not. The first such global; null when there is none.
CpliDeclare* CopiedGlobalNamedLikeAMember(const Dependencies& deps) {
    NameSet members;
    for (CpliDeclare* global : deps.promoted.items)
        AnyNodeBelow(global, [&](CNode* node) {
            if (auto* member = NodeIf<CpliDeclare>(node); member && member != global)
                members.insert(String(member->Repr));
            return false;
        });
    for (CpliDeclare* global : deps.promoted.items)
        if (PassingOf(global, deps) == Passing::Copied && members.count(String(global->Repr))) return global;
    return nullptr;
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
    if (!(var && var->storage == CpliVarDeclare::sCONTROLLED)) MakeParameterDeclaration(copy);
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
        if (auto* constructor = NodeIf<CpliEntryConstructor>(copy->GetTypeConstructor()))
            constructor->GetParameters()->Reset();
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
const CNode* EntryValueOf(CNode* node, const CpliProcedure* procedure) {
    if (!node) return nullptr;
    auto* call = NodeIf<CpliCall>(node);
    if (auto* var = NodeIf<CpliVar>(node); var && ImplementingProcedure(var->GetDeclare()) == procedure) return var;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (!(call && son->Get() == call->GetValue()))
            if (const CNode* found = EntryValueOf(son->Get(), procedure)) return found;
    return nullptr;
}

// A procedure whose entry goes around as a value cannot take new parameters
// (its globals, or the three structures): the calls through the value still
// pass what they passed.
bool KeepsItsParameters(CpliProgram* program, CpliProcedure* procedure, const Dependencies& deps) {
    if (PassesNoGlobal(deps) && !RunCfg->Parametherized) return true;
    const CNode* value = EntryValueOf(program->GetProgramBlock(), procedure);
    if (value) ErrorTable->Error(value, msgEntryValue, SliceContext::GetProcedureName(procedure));
    return !value;
}

CNode* FirstBelow(CNode* root, bool (*holds)(CNode*)) {
    CNode* found = nullptr;
    AnyNodeBelow(root, [&](CNode* node) { return holds(node) && (found = node); });
    return found;
}

// Whether an ON-unit outside the procedures taken into the slice refers to
// a global that they use and that the slice copies.
bool OnUnitUsesGlobal(CNode* node, const Dependencies& deps, bool inUnit) {
    if (!node) return false;
    if (auto* procedure = NodeIf<CpliProcedure>(node); procedure && deps.procedures.Contains(procedure)) return false;
    inUnit = inUnit || NodeIf<CpliOn>(node);
    if (auto* var = NodeIf<CpliVar>(node); inUnit && var) {
        CpliDeclare* global = TopLevel(var->GetDeclare());
        if (global && deps.promoted.Contains(global) && PassingOf(global, deps) == Passing::Copied) return true;
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (OnUnitUsesGlobal(son->Get(), deps, inUnit)) return true;
    return false;
}

// A SIGNAL in the procedures taken into the slice runs an ON-unit of the
// complement while the slice works on copies of the globals: what the unit
// does to a global the copy-back undoes, what the slice did it does not see.
bool SignalsNoUnitSees(CpliProgram* program, CpliProcedure* procedure, const Dependencies& deps) {
    // Without parameter structures the globals go by reference: the unit
    // and the slice work on the same storage.
    if (!RunCfg->Parametherized) return true;
    CNode* signal = nullptr;
    for (CpliProcedure* dependent : deps.procedures.items)
        if (!signal) signal = FirstBelow(dependent, [](CNode* node) { return NodeIf<CpliSignal>(node) != nullptr; });
    if (!signal || !OnUnitUsesGlobal(program->GetProgramBlock(), deps, false)) return true;
    ErrorTable->Error(signal, msgSignalSeenOutside, SliceContext::GetProcedureName(procedure));
    return false;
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

// The procedure whose entry lists the parameter, and its position there;
// false for a declaration that is no parameter of a procedure.
bool ParameterPosition(const CpliDeclare* parameter, CpliProcedure*& owner, int& index) {
    for (CpliProcedure* procedure : GetProcedures()) {
        ForEachSubEntry(procedure, [&](CpliControlDeclare* entry) {
            auto* implementation = NodeIf<CpliEntry>(entry->GetImplementation());
            CSequence* parameters = implementation ? implementation->GetParameters() : nullptr;
            int at = 0;
            for (NodeRef* p = parameters ? parameters->First() : nullptr; p && !owner; p = p->Next(), ++at)
                if (auto* var = NodeIf<CpliVar>(p->Get()); var && var->GetDeclare() == parameter) {
                    owner = procedure;
                    index = at;
                }
        });
        if (owner) return true;
    }
    return false;
}

using DeclarationSet = std::unordered_set<const CpliDeclare*>;

// The calls with arguments below the root, by the procedure each calls, in
// the order of the walk.
using CallsByProcedure = std::unordered_map<const CpliProcedure*, std::vector<CpliCall*>>;

CallsByProcedure CallsWithArguments(CNode* root) {
    CallsByProcedure calls;
    AnyNodeBelow(root, [&](CNode* node) {
        if (auto* call = NodeIf<CpliCall>(node); call && call->GetArguments())
            calls[ProcedureCalled(call)].push_back(call);
        return false;
    });
    return calls;
}

const std::vector<CpliCall*>& CallsOf(const CallsByProcedure& calls, const CpliProcedure* procedure) {
    static const std::vector<CpliCall*> none;
    const auto found = calls.find(procedure);
    return found == calls.end() ? none : found->second;
}

// Whether the argument may name storage of `reached`: its own storage, or
// for a parameter of the procedure it stands in, what a call of that
// procedure passes there (each parameter followed once).
bool MayName(CNode* argument, const CallsByProcedure& calls, const DeclarationSet& reached,
             DeclarationSet& followed) {
    CpliDeclare* passed = BaseDeclaration(argument);
    CpliDeclare* storage = passed ? StorageOf(passed) : nullptr;
    if (!storage) return false;
    if (reached.count(storage)) return true;
    CpliProcedure* owner = nullptr;
    int index = 0;
    if (!storage->parameter || !followed.insert(storage).second || !ParameterPosition(storage, owner, index))
        return false;
    for (CpliCall* call : CallsOf(calls, owner)) {
        NodeRef* at = call->GetArguments()->First();
        for (int i = 0; at && i < index; ++i) at = at->Next();
        if (at && MayName(at->Get(), calls, reached, followed)) return true;
    }
    return false;
}

// A call of the procedure that passes, as an argument, storage the
// procedure also reaches as a global (CALL P(G) where P uses G, or CALL
// P(Y) where the caller's parameter Y is G): in the program the parameter
// and the global are one storage; in parameter structures they are two
// copies, and the copy-back of one undoes what was done through the other.
// The first such call in the text; null when no call does.
const CpliCall* CallPassingAGlobal(CNode* root, CpliProcedure* procedure, const Dependencies& deps) {
    DeclarationSet reached(deps.overlaid.items.begin(), deps.overlaid.items.end());
    for (CpliDeclare* global : deps.promoted.items) reached.insert(StorageOf(global));
    const CallsByProcedure calls = CallsWithArguments(root);
    const CpliCall* first = nullptr;
    for (CpliCall* call : CallsOf(calls, procedure))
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
bool FixedAcrossCall(CNode* node, const CallsByProcedure& calls, const DeclarationSet& changing) {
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
bool CopiesBackSoundly(CNode* argument, const CallsByProcedure& calls, const DeclarationSet& changing) {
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
const CpliCall* CallWithMovingArgument(CNode* root, CpliProcedure* procedure, const Dependencies& deps) {
    const CallsByProcedure calls = CallsWithArguments(root);
    const CpliCall* first = nullptr;
    for (CpliCall* call : CallsOf(calls, procedure)) {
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

// With parameter structures every function reference of the entry is
// computed in front of its statement; a statement where that would change
// what the program does refuses the slice, before anything changes.
bool CallsComputableInFront(CpliProgram* program, CpliProcedure* procedure, const Dependencies* deps) {
    if (!RunCfg->Parametherized) return true;
    DeclarationSet writes;
    for (CpliDeclare* global : deps ? deps->promoted.items : std::vector<CpliDeclare*>{})
        if (AccessIn(*deps, global).written) writes.insert(StorageNamed(global));
    // The storage is read under every name it has: an overlay, a caller's
    // parameter (P1(G) calling the entry in `RETURN(V * R(1))`).
    if (!writes.empty()) writes = NamesOfStorage(program->GetProgramBlock(), writes);
    const String name = SliceContext::GetProcedureName(procedure);
    const CNode* statement = UnsoundCallStatement(program->GetProgramBlock(), name, writes);
    if (statement) ErrorTable->Error(statement, msgCallNotInFront, name);
    return !statement;
}

void CompleteProject(SliceProjectModel& model) {
    model.CollectAllPrograms();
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
    if (!parent) {
        if (!CallsComputableInFront(program, procedure, nullptr)) return false;
        NodeRefPList* blocks = program->GetProgramBlock()->GetSubBlocks();
        for (NodeRefPEntry* e = blocks ? blocks->First() : nullptr; e; e = e->Next()) {
            auto* other = NodeIf<CpliProcedure>(e->GetItem() ? e->GetItem()->Get() : nullptr);
            if (other && other != procedure && SliceContext::GetProcedureName(other) != SliceCtx->MainEntryName)
                DeclareSliceEntries(procedure, other, true);
        }
        CompleteProject(*state.ProjectModel);
        return true;
    }
    Dependencies deps;
    CollectProcedureDependencies(procedure, deps);
    CollectOverlaidBases(deps);
    CollectBuiltins(deps);
    if (IntermediateDependency(procedure, deps)) {
        ErrorTable->Error(procedure, msgDependsOnIntermediate, SliceContext::GetProcedureName(procedure));
        return false;
    }
    if (CpliControlDeclare* entry = ContainerEntryCalled(procedure, deps)) {
        ErrorTable->Error(procedure, msgCallsItsContainer, SliceContext::GetProcedureName(procedure),
                          String(entry->Repr));
        return false;
    }
    if (CpliControlDeclare* label = LabelOutside(deps)) {
        ErrorTable->Error(procedure, msgLabelOutside, SliceContext::GetProcedureName(procedure), String(label->Repr));
        return false;
    }
    // Both stay one storage when every call passes its arguments and the
    // globals themselves, by reference.
    const CpliCall* aliasing =
        run.Parametherized ? CallPassingAGlobal(program->GetProgramBlock(), procedure, deps) : nullptr;
    const CpliCall* moving = run.Parametherized && !aliasing
                                 ? CallWithMovingArgument(program->GetProgramBlock(), procedure, deps)
                                 : nullptr;
    // An entry passed as a value that has no globals keeps its parameter
    // list: the calls through the value pass what they passed, and every
    // call passes its arguments as it did.
    const bool valueWithoutGlobals = run.Parametherized && PassesNoGlobal(deps) &&
                                     EntryValueOf(program->GetProgramBlock(), procedure);
    CpliDeclare* memberNamed =
        run.Parametherized && deps.procedures.items.size() > 1 ? CopiedGlobalNamedLikeAMember(deps) : nullptr;
    if (aliasing || moving || valueWithoutGlobals || memberNamed) RunCfg->Parametherized = false;
    if (CpliDeclare* global = GlobalNamedLikeALocal(procedure, deps)) {
        ErrorTable->Error(procedure, msgGlobalNameTaken, SliceContext::GetProcedureName(procedure),
                          String(global->Repr));
        return false;
    }
    if (!CallsComputableInFront(program, procedure, &deps) || !KeepsItsParameters(program, procedure, deps) ||
        !SignalsNoUnitSees(program, procedure, deps))
        return false;
    if (aliasing) ErrorTable->Error(aliasing, msgArgumentIsGlobal, SliceContext::GetProcedureName(procedure));
    if (moving) ErrorTable->Error(moving, msgArgumentMayMove, SliceContext::GetProcedureName(procedure));
    if (memberNamed && !aliasing && !moving)
        ErrorTable->Error(procedure, msgGlobalNamedLikeAMember, SliceContext::GetProcedureName(procedure),
                          String(memberNamed->Repr));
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
    CopyDeclarations(procedure, deps.externals, state.ProjectModel->RenamedPrograms(state.MainSourcePath));
    CopyDeclarations(procedure, deps.builtins, NameSet());
    return true;
}
