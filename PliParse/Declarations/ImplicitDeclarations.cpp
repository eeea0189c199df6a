// Contextual and implicit declarations: the registry of what uses of
// undeclared names imply, and the two declaring operations of the
// end-of-parse pass.
#include "PliParse/Declarations/ImplicitDeclarations.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DeclarationMessages.h"
#include "PliParse/NodeMarks.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/LHMap.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Pool.h"

#include <utility>
#include <vector>

namespace {

constexpr int msgContextualDeclaration = 5934;
constexpr int msgTakenAsBuiltin = 5995;

using NameTable = LHMap<String, PliAttr*>;
using BlockTable = LHMap<CNode*, NameTable*>;

// Outermost block -> name -> registered set. Made on first use; the sets
// belong to the program's nodes, so the registry never frees them. The keys
// are listed as they are added: a new parse removes just those instead of
// walking every bucket, and keeps a few emptied name tables for the next one.
struct Registry {
    BlockTable blocks{CompareNodes, GetKeyFromNode};
    std::vector<std::pair<CNode*, NameTable*>> tables;
    std::vector<std::pair<NameTable*, String>> names;
    std::vector<NameTable*> spare;
};

constexpr std::size_t kSpareNameTables = 8;

Registry& ContextualDeclares() {
    static Registry* registry = new Registry;
    return *registry;
}

NameTable* TakeNameTable(Registry& registry) {
    if (registry.spare.empty()) return new NameTable(CompareStrings, GetKeyFromString);
    NameTable* names = registry.spare.back();
    registry.spare.pop_back();
    return names;
}

// The external procedure or package around `block` (the block itself when
// it is one): the last block before the program level.
CpliBlock* OutermostBlock(CpliBlock* block) {
    for (CpliBlock* parent = block->GetParent(); parent && !IsProgramLevel(parent); parent = parent->GetParent())
        block = parent;
    return block;
}

const NodeText* NameOf(CNode* node) {
    if (IsNodeKind(node, CpliIdentifier::ClassMark())) return &static_cast<CpliIdentifier*>(node)->Repr;
    if (IsNodeKind(node, CpliIdentNode::ClassMark())) return &static_cast<CpliIdentNode*>(node)->Repr;
    return nullptr;
}

NameTable* NamesOf(CNode* block) {
    BlockTable::Entry* entry = ContextualDeclares().blocks.Find(block);
    return entry ? entry->value : nullptr;
}

Pos StartOf(const CNode* node) { return Pos(CErrorTable::PositionOf(node)); }

// The attribute names of a completed set, ascending, joined by one space.
String AttributeNames(const PliAttr& set) {
    String text;
    for (int a = 0; a < kAttrCount; ++a) {
        if (!set.Is(Attr(a))) continue;
        const String name = AttrName(Attr(a));
        if (name.isEmpty()) continue;
        if (!text.isEmpty()) text += u' ';
        text += name;
    }
    return text;
}

bool IsBuiltinName(const String& name) {
    return BuiltinFunctionId(name) != CpliBuiltinCall::NOT_BUILTIN ||
           BuiltinSubroutineId(name) != CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE;
}

// The declaration joins the block's implicit declarations and its list of
// all declarations.
void AddToBlock(CpliBlock* block, CpliDeclare* declaration) {
    if (!block->SubDeclarations) block->SubDeclarations = new NodeRefPList();
    block->SubDeclarations->AddToTail(HoldImplicitDeclaration(block, declaration));
}

void MakeParameter(PliAttr& set, const Pos& at) {
    set.AddAttribute(aPARAMETER, &at);
    // The context check of DECLARE items (CheckDeclareAttributes) belongs
    // here once the attribute checks exist.
}

}  // namespace

NodeRef* HoldImplicitDeclaration(CpliBlock* block, CpliDeclare* declaration) {
    if (!block->ImplicitDeclares.Get()) block->SetImplicitDeclares(new CSequence());
    return block->GetImplicitDeclares()->AddNext(declaration);
}

void RegisterContextualDeclare(CNode* node, PliAttr* set) {
    CpliBlock* current = GetCurrentBlock();
    if (!current || !node || !set) return;
    const NodeText* name = NameOf(node);
    if (!name) return;
    CNode* outermost = OutermostBlock(current);
    Registry& registry = ContextualDeclares();
    NameTable* names = NamesOf(outermost);
    if (!names) {
        names = TakeNameTable(registry);
        registry.blocks.Insert(outermost, names);
        registry.tables.emplace_back(outermost, names);
    }
    // Replacing keeps one entry per name: the later registration wins.
    String key = name->ToString();
    if (NameTable::Entry* entry = names->Find(key)) {
        entry->value = set;
        return;
    }
    names->Insert(key, set);
    registry.names.emplace_back(names, std::move(key));
}

namespace {

// The set registered for `node`'s name in the current external procedure,
// or null.
PliAttr* RegisteredSet(CNode* node) {
    CpliBlock* current = GetCurrentBlock();
    const NodeText* name = current && node ? NameOf(node) : nullptr;
    NameTable* names = name ? NamesOf(OutermostBlock(current)) : nullptr;
    NameTable::Entry* entry = names ? names->Find(name->ToString()) : nullptr;
    return entry ? entry->value : nullptr;
}

// The attributes of `implied` as one mask; null when one is listed twice
// (a new set reports that).
_int256_ DistinctAttributes(std::initializer_list<Attr> implied) {
    _int256_ mask;
    for (Attr a : implied) {
        if (!(mask & _int256_::Bit(a)).IsNull()) return _int256_();
        mask |= _int256_::Bit(a);
    }
    return mask;
}

}  // namespace

void RegisterContextualUse(CNode* node, std::initializer_list<Attr> implied, const Pos* at) {
    // A name used the same way again keeps its registered set while nothing
    // has completed it: a new set would hold the same attributes and nothing
    // else, and every use of a called or file name would cost a whole set.
    const _int256_ mask = DistinctAttributes(implied);
    if (PliAttr* registered = RegisteredSet(node))
        if (registered->contextual && !registered->defaultsApplied && !mask.IsNull() && registered->GetMask() == mask) {
            CNode::Creator();  // the number the new set had taken: later nodes keep theirs in the dumps
            return;
        }
    auto* set = new PliAttr();
    set->contextual = true;
    for (Attr a : implied) set->AddAttribute(a, at);
    RegisterContextualDeclare(node, set);
}

bool UndeclaredCalleesAreExternal() {
    static const String externalEntries("IBM_VISUAL_AGE_20");
    return PLICfg && PLICfg->DialectText() == externalEntries;
}

void RegisterUndeclaredCallee(CNode* node) {
    if (UndeclaredCalleesAreExternal())
        RegisterContextualUse(node, {aENTRY, aEXTERNAL});
    else
        RegisterContextualUse(node, {aBUILTIN, aINTERNAL});
}

CpliDeclare* ApplyImplicitDeclares(CpliIdentifier* identifier, CpliBlock* block, bool parameter) {
    if (!identifier || !block) return nullptr;
    CpliBlock* outermost = OutermostBlock(block);
    NameTable* names = NamesOf(outermost);
    if (!names) {
        CpliBlock* program = outermost->GetParent();
        if (program) names = NamesOf(program);
    }
    if (!names) return nullptr;
    NameTable::Entry* entry = names->Find(identifier->Repr);
    if (!entry || !entry->value) return nullptr;
    PliAttr& set = *entry->value;

    const Pos at = StartOf(identifier);
    if (parameter && !set.Is(aPARAMETER)) MakeParameter(set, at);
    CpliDeclare* declaration = set.CompleteDeclareAttributes(identifier->Repr, &at);
    if (!set.Is(aBUILTIN) || !IsBuiltinName(identifier->Repr))
        DeclarationError(&at, msgContextualDeclaration, AttributeNames(set), identifier->Repr);
    if (declaration) AddToBlock(block, declaration);
    return declaration;
}

CpliDeclare* CreateImplicitDeclare(CpliIdentifier* identifier, CpliBlock* block, bool parameter,
                                   bool /*flag*/) {
    if (!identifier || !block) return nullptr;
    const Pos at = StartOf(identifier);
    auto* set = new PliAttr();
    if (parameter) MakeParameter(*set, at);
    // The comparison upper-cases the identifier's name in place.
    String name = identifier->Repr;
    if (EqualNormalisedNames(name, String("SYSIN")) || EqualNormalisedNames(name, String("SYSPRINT")))
        set->AddAttribute(aFILE, &at);
    if (name != identifier->Repr) identifier->Repr = name;
    CpliDeclare* declaration = set->CompleteDeclareAttributes(identifier->Repr, &at);
    if (declaration) AddToBlock(block, declaration);
    return declaration;
}

CpliDeclare* DeclareAsBuiltin(CpliIdentifier* identifier, CpliBlock* block) {
    if (!identifier || !block) return nullptr;
    const Pos at = StartOf(identifier);
    auto* set = new PliAttr();
    set->AddAttribute(aBUILTIN, &at);
    set->AddAttribute(aINTERNAL, &at);
    CpliDeclare* declaration = set->CompleteDeclareAttributes(identifier->Repr, &at);
    if (!declaration) return nullptr;
    AddToBlock(block, declaration);
    DeclarationError(&at, msgTakenAsBuiltin, identifier->Repr);
    return declaration;
}

void ResetContextualDeclares() {
    Registry& registry = ContextualDeclares();
    for (auto& [names, key] : registry.names) names->Remove(key);
    registry.names.clear();
    for (auto [block, names] : registry.tables) {
        registry.blocks.Remove(block);
        // A table that grew keeps pages an empty one does not need.
        if (registry.spare.size() < kSpareNameTables && names->Buckets() == NameTable::kPageSize)
            registry.spare.push_back(names);
        else
            delete names;
    }
    registry.tables.clear();
}

bool EqualNormalisedNames(String& a, String& b) {
    a.Upper();
    b.Upper();
    return a.GetFullWidth() == b.GetFullWidth();
}

bool EqualNormalisedNames(String& a, const String& b) {
    String copy = b;
    return EqualNormalisedNames(a, copy);
}
