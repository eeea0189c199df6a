/*
 * Tracks which blocks and groups are open while a program is parsed, and turns labels, entry names
 * and temporaries into declarations of the current block. EnterBlock saves the surrounding state
 * in a context and opens a level in the label and parameter tables; LeaveBlocks pops contexts up
 * to the one an END names and restores that state. CloseBlocks builds on this, adding END nodes to
 * the closed groups and then either flagging a finished body statement or throwing EndInfo to the
 * enclosing parsers. All of it works on one process-wide state, which ResetBlocks empties.
 */
#include "PliParse/Block.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Keywords.h"
#include "PliParse/NameTable.h"
#include "PliParse/NodeMarks.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

// One open group and what to restore when it is left. The block and
// procedure stacks only grow and shrink with the nesting of groups, so their
// depths on entry are enough to restore them.
struct BlockContext {
    NodeRef* block;
    // The level of the label table before this group opened its own. It serves for the parameter
    // table too, because both tables open and close their levels together.
    int savedLevel;
    std::size_t blockDepth;
    std::size_t procedureDepth;
    DefaultRuleList defaultRules;
    int scopeDepth;
};

// The contexts cover all open groups, while the blocks and procedures lists hold only those of
// their kind, so the three may differ in length.
struct BlockState {
    std::vector<std::unique_ptr<BlockContext>> contexts;  // innermost last
    std::vector<NodeRef*> blocks;                         // open CpliBlocks
    std::vector<NodeRef*> procedures;                     // open CpliProcedures
    // The values are bare pointers to contexts. They stay valid while the contexts vector grows
    // because each context is allocated on its own; a level must be closed before its context is
    // destroyed.
    NameHashTable labels;      // block label -> BlockContext*
    NameHashTable parameters;  // parameter name -> nothing
    std::unordered_set<const CNode*> prelude;
    // The statement a group's loop reads (see BodyStatement).
    CpliCompound* bodyOffer = nullptr;
    // The compound whose body statement is being read, with the position where that statement
    // starts; null and -1 when there is none.
    CpliCompound* bodyReader = nullptr;
    int bodyStart = -1;
    // Set by CloseBlocks when an END closes the body reader itself, and kept until TakeClosedBody
    // collects it.
    CpliCompound* closedBody = nullptr;
};

// At namespace scope: statements ask for it many times each, and a
// function's static would be checked for its construction every time.
BlockState gBlockState;

BlockState& State() { return gBlockState; }

int temporaryCounter = 0;  // runs on across parses: temporaries stay unique per process

}  // namespace

// A process that parses program after program (a verify worker) numbers each
// one's temporaries as a fresh process would, and makes the default rules,
// which outlive every program, before its first program, so that making
// them takes no node numbers from any program.
extern "C" PLIPARSE_API void StartFreshProgram() { temporaryCounter = 0; }
extern "C" PLIPARSE_API void MakeSharedNodes() { BuiltinDefaultRules(); }

namespace {

void CloseLevelsTo(NameHashTable& table, int level) {
    while (table.Level() > level) table.CloseLevel();
}

// Installed into AttachLabelMarks once this module is loaded.
[[maybe_unused]] const bool labelDeclarerInstalled = (SetLabelDeclarer(DeclareLabels), true);

}  // namespace

NodeRef* CurrentBlock() {
    const auto& blocks = State().blocks;
    return blocks.empty() ? nullptr : blocks.back();
}

// The innermost open procedure may lie several blocks further out than CurrentBlock; null outside
// any procedure.
NodeRef* CurrentProcedureBlock() {
    const auto& procedures = State().procedures;
    return procedures.empty() ? nullptr : procedures.back();
}

// Linking to the parent has to come before EnterBlock, which makes this block the current one;
// afterwards CurrentBlock would return the block itself. A group that is no CpliBlock is entered
// without being linked.
void OpenBlock(NodeRef* block, CSequence* labels, const lex* token) {
    if (auto* opened = NodeIf<CpliBlock>(block)) {
        if (auto* current = NodeIf<CpliBlock>(CurrentBlock())) {
            current->GetSubBlocks()->AddToTail(block);
            opened->SetParent(CurrentBlock());
        }
        if (!token && IsNodeKind(opened, CpliProcedure::ClassMark()) && !DoDebug()) _Zv_ASSERT("PliParse\\Block", 312);
    }
    EnterBlock(block, labels);
}

void EnterBlock(NodeRef* block, CSequence* labels) {
    BlockState& s = State();
    // The snapshot is taken before any level is opened or stack pushed, so it describes the state
    // outside the group. With two blocks open, blockDepth is 2, and leaving cuts the list back to
    // 2.
    auto context = std::make_unique<BlockContext>(BlockContext{
        block, s.labels.Level(), s.blocks.size(), s.procedures.size(), CurrentDefaultRules(), DiagnosticScopeDepth()});
    s.labels.OpenLevel();
    s.parameters.OpenLevel();
    BlockContext* entered = context.get();
    s.contexts.push_back(std::move(context));
    if (auto* opened = NodeIf<CpliBlock>(block)) {
        s.blocks.push_back(block);
        ::EnterBlock(opened);  // the model's block context: contextual declarations register there
    }
    if (auto* procedure = NodeIf<CpliProcedure>(block)) {
        s.procedures.push_back(block);
        SetProcedure(procedure);
    }
    // The group's labels go into the level just opened, so they vanish with the group, and each
    // leads an END of that name back to this context.
    for (CSeqIterator it(labels); it; ++it)
        if (CpliLabel* label = NodeIf<CpliLabel>(*it)) s.labels.Insert(label->GetLabelName(), entered);
}

// An END with a known label closes that group and everything nested in it; without a label, or
// with no END node at all, just the innermost group is closed. An unknown label is reported as
// 5709 and then treated like a missing one. The result lists the closed groups outermost first,
// and is empty when nothing was open.
std::vector<NodeRef*> LeaveBlocks(CpliEnd* end, const Pos& where) {
    BlockState& s = State();
    std::vector<NodeRef*> closed;
    auto* label = end ? NodeIf<CpliIdentNode>(end->GetLabel()) : nullptr;
    const BlockContext* target = nullptr;
    if (label) {
        if (NameHashTable::Entry* found = s.labels.Find(label->Repr, true))
            target = static_cast<const BlockContext*>(found->value);
        else
            SyntaxError(where, 5709);
    }
    if (!target) {
        if (s.contexts.empty()) {
            // With a label, 5709 has already been reported by the failed lookup, so it is not
            // repeated here.
            if (!label) SyntaxError(where, 5709);
            return closed;
        }
        target = s.contexts.back().get();
    }

    // The target's fields go with its context: keep what the restore needs.
    const BlockContext restore = *target;
    // The levels go first, while the contexts their entries point to still exist.
    CloseLevelsTo(s.labels, restore.savedLevel);
    CloseLevelsTo(s.parameters, restore.savedLevel);
    for (;;) {
        // The comparison is made before the pop, which destroys the context that target points to.
        const bool isTarget = s.contexts.back().get() == target;
        NodeRef* leaving = s.contexts.back()->block;
        // Inserting at the front reverses the popping order: with A, B, C open and END A, the loop
        // meets C, B, A and returns A, B, C.
        closed.insert(closed.begin(), leaving);
        // Mirrors EnterBlock, which opened the model's block context for a CpliBlock only.
        if (NodeIf<CpliBlock>(leaving)) LeaveBlock();
        s.contexts.pop_back();
        if (isTarget) break;
    }
    s.blocks.resize(restore.blockDepth);
    s.procedures.resize(restore.procedureDepth);
    CurrentDefaultRules() = restore.defaultRules;
    CloseDiagnosticScopesTo(restore.scopeDepth);
    // Must follow the resize, so that the procedure found is the one around the closed groups.
    SetProcedure(NodeIf<CpliProcedure>(CurrentProcedureBlock()));
    return closed;
}

// The written END goes to the outermost closed group, the one it names; each group inside gets a
// generated END at the same position. If END A closes A, B and C, then A receives the written node
// and B and C a generated one each. The casts require every closed group to be a CpliCompound.
// Without an END node the innermost group is still left, but nothing is added or thrown.
void CloseBlocks(CpliEnd* end, const Pos& where, bool bodyStatement) {
    const std::vector<NodeRef*> closed = LeaveBlocks(end, where);
    if (!end || closed.empty()) return;
    static_cast<CpliCompound*>(closed.front()->Get())->GetBody()->AddNext(end);
    for (std::size_t i = 1; i < closed.size(); ++i) {
        auto* generated = new CpliEnd();
        CopyStart(generated, end);
        CopyEnd(generated, end);
        MarkGenerated(generated);
        static_cast<CpliCompound*>(closed[i]->Get())->GetBody()->AddNext(generated);
    }
    BlockState& s = State();
    // When the END closes exactly the group whose body statement is being read, a flag is enough
    // and control returns normally. An END that closes several groups takes the throw below, as
    // the parsers of the inner groups have to be unwound too.
    if (bodyStatement && closed.size() == 1 && s.bodyReader && closed.front()->Get() == s.bodyReader) {
        s.closedBody = s.bodyReader;
        return;
    }
    throw EndInfo{closed.front(), where};
}

void OfferBodyStatement(CpliCompound* compound) { State().bodyOffer = compound; }

// Taking the offer clears it, so one offer serves a single reader.
CpliCompound* TakeBodyStatementOffer() { return std::exchange(State().bodyOffer, nullptr); }

// The previous reader is saved before being replaced and put back by the destructor, so body
// statements can nest and an EndInfo passing through still restores it. A null compound leaves the
// shared state untouched in both.
BodyStatement::BodyStatement(CpliCompound* compound, int start)
    : compound_(compound), savedCompound_(State().bodyReader), savedStart_(State().bodyStart) {
    if (!compound_) return;
    State().bodyReader = compound_;
    State().bodyStart = start;
}

BodyStatement::~BodyStatement() {
    if (!compound_) return;
    State().bodyReader = savedCompound_;
    State().bodyStart = savedStart_;
}

// Only looks at the flag; TakeClosedBody is what clears it.
bool BodyStatement::ClosedByEnd() const { return compound_ && State().closedBody == compound_; }

bool IsBodyStatementStart(int position) {
    const BlockState& s = State();
    return s.bodyReader && s.bodyStart == position;
}

bool TakeClosedBody(CpliCompound* compound) {
    BlockState& s = State();
    if (!compound || s.closedBody != compound) return false;
    s.closedBody = nullptr;
    return true;
}

// One attribute set with LABEL serves all the labels. Each resulting declaration takes the label's
// position and points back to the label's slot as its implementation.
void DeclareLabels(CpliStatement*, CSequence* labels) {
    if (!labels) return;
    PliAttr attributes;
    attributes.AddAttribute(aLABEL, nullptr);
    auto* block = NodeIf<CpliBlock>(CurrentBlock());
    for (NodeRef* slot = labels->First(); slot; slot = slot->Next()) {
        CpliLabel* label = NodeIf<CpliLabel>(slot->Get());
        if (!label) continue;
        // Read before SetDeclare below replaces it, since its Ident is still needed for the new
        // declaration.
        const CpliControlDeclare* written = label->GetDeclare();
        CpliDeclare* made = attributes.CompleteDeclareAttributes(label->GetLabelName(), nullptr);
        auto* declaration = ToCpliControlDeclare(made);
        if (!declaration) continue;
        // The name's mark stays: a writer keeping the source copies the
        // label as written (`lab:` came back `LAB:`).
        if (written) declaration->Ident = written->Ident;
        declaration->SetImplementation(slot);
        declaration->from_implementation = true;
        declaration->SetNodeStart(label->NodeStart());
        declaration->SetNodeEnd(label->NodeEnd());
        label->SetDeclare(declaration);
        // The block lists the label's own Declare slot, so label and block share one reference to
        // the declaration.
        if (block) block->GetSubDeclarations()->AddToTail(&label->Declare);
    }
}

// A procedure or entry point named by an element of a label array.
constexpr int msgSubscriptedEntryName = 5996;

// Gives every label of a procedure or entry point a declaration built from the caller's
// attributes. If the labels are null or one of the three references is not of its expected kind,
// nothing happens at all, and the parameters are not registered either.
void DeclareEntryLabels(NodeRef* entryRef, PliAttr& attributes, CSequence* labels, NodeRef* procedureRef,
                        NodeRef* blockRef) {
    if (!labels || !blockRef) return;
    auto* entry = NodeIf<CpliEntry>(entryRef);
    auto* procedure = NodeIf<CpliProcedure>(procedureRef);
    auto* block = NodeIf<CpliBlock>(blockRef);
    if (!entry || !procedure || !block) return;
    auto* entryLabels = new CSequence();
    entry->SetLabelMarks(entryLabels);
    for (CSeqIterator it(labels); it; ++it) {
        CpliLabel* label = NodeIf<CpliLabel>(*it);
        if (!label) {
            // Items that are no labels stay with the procedure as label marks; the sequence is
            // created when the first one turns up.
            if (!procedure->GetLabelMarks()) procedure->SetLabelMarks(new CSequence());
            procedure->GetLabelMarks()->AddNext(*it);
            continue;
        }
        // The entry is named by the label's name; its subscript stays as
        // written.
        if (label->IsSubscripted())
            SyntaxError(Pos(CErrorTable::PositionOf(label)), msgSubscriptedEntryName, label->GetLabelName());
        const CpliControlDeclare* written = label->GetDeclare();
        auto* declaration = ToCpliControlDeclare(attributes.CompleteDeclareAttributes(label->GetLabelName(), nullptr));
        if (!declaration) continue;
        declaration->SetImplementation(entryRef);
        declaration->from_implementation = true;
        if (written) {
            declaration->Ident = written->Ident;
            declaration->Level = written->Level;
        }
        CopyStart(declaration, label);
        CopyEnd(declaration, label);
        label->SetDeclare(declaration);
        // The same slot is listed twice: in the block, as a declared name, and in the procedure,
        // as one of its entries.
        block->GetSubDeclarations()->AddToTail(&label->Declare);
        procedure->GetSubEntries()->AddToTail(&label->Declare);
        entryLabels->AddNext(label);
    }
    entry->SetProcedure(procedureRef);
    // The names go into the innermost open level of the parameter table and are dropped when that
    // level closes.
    RegisterParameters(entry->GetParameters());
}

void RegisterParameters(CSequence* parameters) {
    for (CSeqIterator it(parameters); it; ++it)
        if (auto* name = ToCpliIdentifier(*it)) State().parameters.Insert(name->Repr, nullptr);
}

// Parameters are stored with a null value, so the test is whether an entry exists, not what it
// holds.
bool IsParameterName(const String& name) { return State().parameters.Find(name, false) != nullptr; }

// Statements are known by address alone, so the set is only meaningful for the current program;
// ResetBlocks empties it.
void AddPreludeDeclaration(CNode* statement) { State().prelude.insert(statement); }

bool IsPreludeDeclaration(const CNode* statement) { return State().prelude.count(statement) != 0; }

// Appends two statements, the declaration of a new variable and the assignment of the source to
// it, and hands back the identifier and the declaration. The source must not be null, because its
// position is copied to the new nodes.
void MakeTemporary(CpliExpr* source, CSequence& statements, CSequence* labels, NodeRef* prosynthesis,
                   CpliIdentifier*& identifier, CpliVarDeclare*& declaration) {
    declaration = new CpliVarDeclare();
    identifier = new CpliIdentifier();
    auto* statement = new CpliDeclareStatement();
    // The first temporary after StartFreshProgram is _0, the next _1.
    const String name(("_" + std::to_string(temporaryCounter++)).c_str());
    declaration->Repr = name;
    identifier->Repr = name;

    auto* variables = new CSequence();
    NodeRef* declared = variables->AddNext(declaration);
    statement->SetVariables(variables);
    if (auto* block = NodeIf<CpliBlock>(CurrentBlock())) block->GetSubDeclarations()->AddToTail(declared);
    statements.AddNext(statement);
    statement->SetProsynthesis(prosynthesis);

    auto* assignment = new CpliAssignment();
    assignment->SetDest(identifier);
    assignment->SetSrc(source);
    statements.AddNext(assignment);
    assignment->SetProsynthesis(prosynthesis);

    auto* typeOf = new CpliProsynthesisConstructor();
    // The type is left to be taken from the assigned expression; the reference is to the
    // assignment's Src slot, which SetSrc has filled above.
    typeOf->SetExpression(&assignment->Src);
    declaration->SetTypeConstructor(typeOf);

    // The temporary stands on the expression it holds, so that a message
    // about it points at the statement that made it.
    for (CNode* made : {static_cast<CNode*>(declaration), static_cast<CNode*>(assignment),
                        static_cast<CNode*>(statement)}) {
        MarkTemporary(made);
        MarkGenerated(made);
        made->SetNodeStart(source->NodeStart());
        made->SetNodeEnd(source->NodeEnd());
    }
    // The identifier gets the position but not the temporary and generated marks.
    identifier->SetNodeStart(source->NodeStart());
    identifier->SetNodeEnd(source->NodeEnd());
    if (prosynthesis && prosynthesis->Get())
        static_cast<CpliProsynthesis*>(prosynthesis->Get())->SetLabels(&statement->LabelMarks);
    // The labels go on the declare statement because it comes first of the two.
    AttachLabelMarks(statement, labels);
}

void ResetBlocks() {
    BlockState& s = State();
    // LeaveBlock runs once per open CpliBlock to undo the model's block contexts, so the count
    // must be taken before the list is cleared.
    for (std::size_t n = s.blocks.size(); n > 0; --n) LeaveBlock();
    s.contexts.clear();
    s.blocks.clear();
    s.procedures.clear();
    s.labels.Clear();
    s.parameters.Clear();
    s.prelude.clear();
    s.bodyOffer = s.bodyReader = s.closedBody = nullptr;
    s.bodyStart = -1;
}
