// The end-of-parse declaration pass: one walk of the tree with a scoped
// table of the names that the enclosing blocks declare.
#include "PliParse/ImplicitPass.h"

#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Declarations/LabelArrays.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/NameTable.h"
#include "PliParse/NodeMarks.h"
#include "RAROrer/TypesCast/BuiltinsFrame.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"

#include <atomic>
#include <cstdint>
#include <tuple>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int msgImplicitDeclaration = 5822;

struct PassState {
    NameHashTable names;
    // The block directly under the program level being walked (an outermost
    // procedure, or the main procedure generated around statements written
    // at program level): where undeclared names get their declarations.
    CpliBlock* mainBlock = nullptr;
    int mainLevel = 0;
    // The main blocks (and levels) entered before, to go back to on leaving
    // one: an outermost procedure may stand in a generated main procedure.
    std::vector<std::pair<CpliBlock*, int>> outerMains;
    // The innermost block being walked; stands in for the main block for
    // names met before any block under the program block.
    CpliBlock* currentBlock = nullptr;
    // The target of the assignment most recently entered.
    const CNode* assignmentTarget = nullptr;
    // Names entered and not yet met that are no uses to declare: the member
    // of a qualified name (found or made with its structure by name
    // resolution) and the structure a LIKE names (an undeclared one is no
    // structure: name resolution says so, once).
    std::unordered_set<const CNode*> notDeclared;
};

PassState& State() {
    static PassState state;
    return state;
}

// A list the parser always makes; reported (with the block skipped) when a
// hand-made tree lacks it.
bool Present(const void* list, int line) {
    if (!list && !DoDebug()) _Zv_ASSERT("PliParse\\PliParse", line);
    return list != nullptr;
}

void RegisterBlockDeclarations(const CpliBlock& block, NameHashTable& table, int line) {
    if (!Present(block.SubDeclarations, line)) return;
    for (NodeRefPEntry* e = block.SubDeclarations->First(); e; e = e->Next()) {
        CNode* node = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (node && IsNodeKind(node, CpliDeclare::ClassMark()))
            RegisterDeclaredNames(static_cast<CpliDeclare*>(node), table);
    }
}

// Every parameter of the procedure's entries that the procedure itself does
// not declare is declared in the procedure, even when an enclosing block
// declares the name.
// The procedure's own names are those of the table's current level, which
// EnterBlock has just filled from the same declarations.
void DeclareUndeclaredParameters(CpliProcedure* procedure, NameHashTable& names) {
    Present(procedure->SubDeclarations, 640);
    if (!Present(procedure->SubEntries, 647)) return;
    for (NodeRefPEntry* e = procedure->SubEntries->First(); e; e = e->Next()) {
        CNode* node = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (!node || !IsNodeKind(node, CpliControlDeclare::ClassMark())) continue;
        CNode* implementation = static_cast<CpliControlDeclare*>(node)->GetImplementation();
        if (!implementation || !IsNodeKind(implementation, CpliEntry::ClassMark())) continue;
        CSequence* parameters = static_cast<CpliEntry*>(implementation)->GetParameters();
        if (!parameters) continue;
        for (NodeRef* p = parameters->First(); p; p = p->Next()) {
            CNode* parameter = p->Get();
            if (!parameter || !IsNodeKind(parameter, CpliIdentifier::ClassMark())) continue;
            auto* identifier = static_cast<CpliIdentifier*>(parameter);
            if (names.Find(identifier->Repr, false)) continue;
            CpliDeclare* declaration = DeclareImplicitly(identifier, procedure, true);
            if (!declaration) continue;
            MarkGenerated(declaration);
            names.Insert(identifier->Repr, nullptr);
        }
    }
}

void EnterBlock(PassState& state, CpliBlock* block) {
    state.names.OpenLevel();
    DeclareLabelArrays(*block);
    RegisterBlockDeclarations(*block, state.names, 623);
    if (IsProgramLevel(block->GetParent())) {
        state.outerMains.emplace_back(state.mainBlock, state.mainLevel);
        state.mainBlock = block;
        state.mainLevel = state.names.Level();
    }
    if (IsNodeKind(block, CpliProcedure::ClassMark()))
        DeclareUndeclaredParameters(static_cast<CpliProcedure*>(block), state.names);
}

void LeaveBlock(PassState& state, CpliBlock* block, CpliBlock* outer) {
    state.names.CloseLevel();
    state.currentBlock = outer;
    if (block != state.mainBlock || state.outerMains.empty()) return;
    std::tie(state.mainBlock, state.mainLevel) = state.outerMains.back();
    state.outerMains.pop_back();
}

// The declaration's place and name mark are those of the use it was made for.
CpliDeclare* TakeUsePlace(CpliDeclare* declaration, const CpliIdentifier& identifier) {
    declaration->SetNodeStart(identifier.NodeStart());
    declaration->SetNodeEnd(identifier.NodeEnd());
    declaration->Ident = identifier.Key;
    declaration->Implicit = true;
    return declaration;
}

// A use elsewhere that registered the name (`NULL()`) declares it as that
// use implies; else it is declared BUILTIN and said so.
CpliDeclare* DeclareBuiltinImplicitly(CpliIdentifier* identifier, CpliBlock* block) {
    CpliDeclare* declaration = ApplyImplicitDeclares(identifier, block, false);
    if (!declaration) declaration = DeclareAsBuiltin(identifier, block);
    return declaration ? TakeUsePlace(declaration, *identifier) : nullptr;
}

// An undeclared builtin function that may go without arguments, used as a
// value (`D = DATE;`, `P = NULL;`): compilers take it as the builtin, not as
// an implicit variable. A name first met as an assignment target is the
// program's own variable.
bool TakenAsBuiltin(const PassState& state, const CpliIdentifier& use) {
    return &use != state.assignmentTarget && BuiltinTakesNoArguments(BuiltinFunctionId(use.Repr));
}
bool TakenAsBuiltin(const PassState&, const CpliIdentNode&) { return false; }

bool IsNotDeclared(PassState& state, const CpliIdentifier& use) {
    return !state.notDeclared.empty() && state.notDeclared.erase(&use) != 0;
}
bool IsNotDeclared(PassState&, const CpliIdentNode&) { return false; }

void NoteNotDeclared(PassState& state, const CNode* name) {
    if (const auto* subscripted = NodeIf<CpliCallOrSlice>(name)) name = subscripted->Value.Get();
    if (NodeIf<CpliIdentifier>(name)) state.notDeclared.insert(name);
}

// A use of a name no enclosing block declares: declared once, in the main
// block, and entered at the main level so that every later use finds it.
template <class Use>
void DeclareIfUndeclared(PassState& state, const Use& use) {
    if (IsNotDeclared(state, use) || state.names.Find(use.Repr, true)) return;
    CpliBlock* target = state.mainBlock ? state.mainBlock : state.currentBlock;
    if (!target) return;
    auto* identifier = new CpliIdentifier(use.Repr);
    identifier->SetNodeStart(use.NodeStart());
    identifier->SetNodeEnd(use.NodeEnd());
    identifier->Key = use.Key;
    CpliDeclare* declaration = TakenAsBuiltin(state, use) ? DeclareBuiltinImplicitly(identifier, target)
                                                          : DeclareImplicitly(identifier, target, false);
    if (!declaration) return;
    MarkGenerated(declaration);
    state.names.InsertAtLevel(use.Repr, nullptr, state.mainBlock ? state.mainLevel : state.names.Level());
}

// What the walk does at a node, by its class: whether it is an assignment,
// and whether it is a block, an identifier or another named use.
enum : std::uint8_t {
    kRoleBlock = 1,
    kRoleIdentifier = 2,
    kRoleIdentNode = 4,
    kRoleAssignment = 8,
    kRoleQualified = 16,
    kRoleStructure = 32,
    kRoleActs = kRoleBlock | kRoleIdentifier | kRoleIdentNode | kRoleAssignment | kRoleQualified |
                kRoleStructure,
};

std::uint8_t ComputeRole(const CNode& node) {
    std::uint8_t role = 0;
    if (IsNodeKind(&node, CpliAssignment::ClassMark())) role |= kRoleAssignment;
    if (IsNodeKind(&node, CpliRoughOf::ClassMark())) role |= kRoleQualified;
    if (IsNodeKind(&node, CpliStructureConstructor::ClassMark())) role |= kRoleStructure;
    if (IsNodeKind(&node, CpliBlock::ClassMark()))
        role |= kRoleBlock;
    else if (IsNodeKind(&node, CpliIdentifier::ClassMark()))
        role |= kRoleIdentifier;
    else if (IsNodeKind(&node, CpliIdentNode::ClassMark()))
        role |= kRoleIdentNode;
    return role;
}

// A node's role, asked of its class once: the class tests of the walk cost
// two loads and a compare per node instead of four chains of virtual calls.
// Classes are told apart by their type information (read through the
// virtual table, no call); two classes that meet in one entry are asked
// again in turn. An entry holds the type's address and the role in one
// word, so parses on other threads read either a whole entry or another
// class's.
class RoleCache {
public:
    std::uint8_t RoleOf(const CNode& node) {
        const std::uintptr_t type = reinterpret_cast<std::uintptr_t>(&typeid(node));
        std::atomic<std::uint64_t>& entry = entries_[(type >> 4) % kSize];  // type records are 16 bytes or more apart
        const std::uint64_t held = entry.load(std::memory_order_relaxed);
        return held >> 8 == type ? std::uint8_t(held) : Learn(node, type, entry);
    }

private:
    static constexpr std::size_t kSize = 256;

    [[gnu::noinline]] static std::uint8_t Learn(const CNode& node, std::uintptr_t type, std::atomic<std::uint64_t>& entry) {
        const std::uint8_t role = ComputeRole(node);
        entry.store(std::uint64_t(type) << 8 | role, std::memory_order_relaxed);
        return role;
    }

    std::atomic<std::uint64_t> entries_[kSize] = {};
};
RoleCache gRoles;

[[gnu::always_inline]] inline std::uint8_t RoleOf(const CNode& node) { return gRoles.RoleOf(node); }

// A node with sons, or a block, being walked: the slot of the son to walk
// now (null: done).
struct Frame {
    NodeRef* son;
    CpliBlock* block;  // the node as a block, or null
    CpliBlock* outer;  // the block current before it
};

// Does at `node` what its class asks; a node with sons (or a block) gets a
// frame, which the walk goes on with. Most nodes are leaves (names,
// constants) and need none.
[[gnu::always_inline]] inline bool Enter(PassState& state, std::vector<Frame>& stack, CNode* node) {
    const std::uint8_t role = RoleOf(*node);
    CpliBlock* block = nullptr;
    CpliBlock* const outer = state.currentBlock;
    if (role & kRoleActs) {
        if (role & kRoleAssignment) state.assignmentTarget = NodeAs<CpliAssignment>(node)->Dest.Get();
        if (role & kRoleQualified) NoteNotDeclared(state, NodeAs<CpliRoughOf>(node)->RightPart.Get());
        if (role & kRoleStructure) NoteNotDeclared(state, NodeAs<CpliStructureConstructor>(node)->Like.Get());
        if (role & kRoleBlock) {
            block = NodeAs<CpliBlock>(node);
            EnterBlock(state, block);
            state.currentBlock = block;
        } else if (role & kRoleIdentifier) {
            DeclareIfUndeclared(state, *NodeAs<CpliIdentifier>(node));
        } else if (role & kRoleIdentNode) {
            DeclareIfUndeclared(state, *NodeAs<CpliIdentNode>(node));
        }
    }
    if (!block && node->SonChainHead()->IsEmpty()) return false;
    stack.push_back({node->FirstSon(), block, outer});
    return true;
}

// Iterative, so that the depth of a tree never meets the depth of the stack.
// Sons are taken one at a time after the previous one's subtree is done, as
// a recursive walk would (a subtree's work may append sons): a slot's next
// link is read when its subtree is done.
void Walk(CNode* root) {
    PassState& state = State();
    std::vector<Frame> stack;
    stack.reserve(64);  // deeper than most programs: no regrowth on the way down
    if (root) Enter(state, stack, root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        NodeRef* const slot = top.son;
        if (slot) {
            CNode* const son = slot->Get();
            // A frame pushed for the son leaves `top` to be taken up again
            // when it goes.
            if (!son || !Enter(state, stack, son)) top.son = slot->Next();
            continue;
        }
        if (top.block) LeaveBlock(state, top.block, top.outer);
        stack.pop_back();
        if (!stack.empty()) stack.back().son = stack.back().son->Next();
    }
}

bool IsBuiltinTyped(const CpliDeclare& declaration) {
    CpliConstructor* constructor = declaration.GetTypeConstructor();
    if (!constructor || !IsNodeKind(constructor, CpliSimpleConstructor::ClassMark())) return false;
    CpliType* type = static_cast<CpliSimpleConstructor*>(constructor)->GetType();
    return type && IsNodeKind(type, CpliBuiltin::ClassMark());
}

}  // namespace

void ImplicitDeclarationPass(CNode* node) { Walk(node); }

void RegisterDeclaredNames(CpliDeclare* declaration, NameHashTable& table) {
    if (!declaration) return;
    table.Insert(declaration->Repr, nullptr);
    CpliConstructor* constructor = declaration->GetTypeConstructor();
    if (constructor && IsNodeKind(constructor, CpliArrayConstructor::ClassMark()))
        constructor = static_cast<CpliArrayConstructor*>(constructor)->GetItem();
    if (!constructor || !IsNodeKind(constructor, CpliStructureConstructor::ClassMark())) return;
    CSequence* fields = static_cast<CpliStructureConstructor*>(constructor)->GetFields();
    if (!fields) return;
    for (NodeRef* field = fields->First(); field; field = field->Next()) {
        CNode* member = field->Get();
        if (member && IsNodeKind(member, CpliDeclare::ClassMark()))
            RegisterDeclaredNames(static_cast<CpliDeclare*>(member), table);
    }
}

CpliDeclare* DeclareImplicitly(CpliIdentifier* identifier, CpliBlock* block, bool parameter) {
    // A declaration made from the name's use has reported itself (5934): one
    // message for the one undeclared name.
    CpliDeclare* declaration = ApplyImplicitDeclares(identifier, block, parameter);
    const bool fromUse = declaration != nullptr;
    if (!declaration) declaration = CreateImplicitDeclare(identifier, block, parameter, true);
    if (!declaration) return nullptr;
    TakeUsePlace(declaration, *identifier);
    if (!fromUse && !IsBuiltinTyped(*declaration))
        SyntaxErrorAt(identifier->NodeStart(), msgImplicitDeclaration, identifier->Repr);
    return declaration;
}

void ResetImplicitPass() {
    PassState& state = State();
    state.names.Clear();
    state.mainBlock = nullptr;
    state.mainLevel = 0;
    state.outerMains.clear();
    state.currentBlock = nullptr;
    state.assignmentTarget = nullptr;
    state.notDeclared.clear();
}
