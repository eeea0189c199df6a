// Suffixing of procedure and external entry names: the procedures taken into
// a generated program get a suffix, and the external declarations that call
// them elsewhere get the same one.
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/TreeWalks.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A declaration's name before its first suffix, with the name it was last
// given: an entry counts only while the declaration still has that name, so
// a node of a later tree at a released node's address is never taken for
// the renamed one.
struct SuffixedName {
    String unsuffixed;
    String given;
};
std::unordered_map<const CNode*, SuffixedName> UnsuffixedNames;

const SuffixedName* RecordOf(const CpliDeclare* declaration) {
    const auto found = UnsuffixedNames.find(declaration);
    return found != UnsuffixedNames.end() && found->second.given == String(declaration->Repr) ? &found->second
                                                                                             : nullptr;
}

void Flag(NodeFlagMap* map, CNode* node) {
    if (map) map->SetAt(node, true);
}

// One call's work: the suffix, where renames are invalidated and flagged, and
// which external declarations are renamed.
struct Renaming {
    String suffix;
    Invalidator* invalidator;
    SliceInfo* info;
    const NameSet* targets;
    const NameSet* limits;

    void Suffix(CpliDeclare* declaration) const {
        const SuffixedName* record = RecordOf(declaration);
        const String unsuffixed = record ? record->unsuffixed : String(declaration->Repr);
        const String renamed = unsuffixed + suffix;
        declaration->Repr = renamed;
        UnsuffixedNames[declaration] = {unsuffixed, renamed};
        invalidator->Invalidate(declaration, Invalidator::Touch);
    }

    bool TakesExternal(const String& name) const {
        if (limits) return limits->contains(name) && !targets->contains(name);
        return targets->contains(name);
    }

    void RenameExternalDeclaration(CNode* node) const {
        if (auto* statement = NodeIf<CpliDeclareStatement>(node)) return RenameAlternatives(statement);
        auto* declaration = NodeIf<CpliControlDeclare>(node);
        if (!declaration || !declaration->external) return;
        if (!TakesExternal(SliceContext::UnsuffixedName(declaration))) return;
        Suffix(declaration);
        if (info) Flag(info->nodeFlags3, declaration);  // suffixed externals
    }

    // A GENERIC declaration names its alternatives by the names of their
    // entries (a reference finds the entry by the alternative's name): they
    // follow the external declarations renamed here. The statement is then
    // written from its declarations, not in its form as written, which
    // still holds the old names.
    void RenameAlternatives(CpliDeclareStatement* statement) const {
        bool renamed = false;
        for (CSeqIterator variable(statement->GetVariables()); variable; ++variable) {
            auto* declaration = NodeIf<CpliControlDeclare>(*variable);
            auto* generic = declaration ? NodeIf<CpliGenericConstructor>(declaration->GetTypeConstructor()) : nullptr;
            for (CSeqIterator it(generic ? generic->GetSubDeclares() : nullptr); it; ++it) {
                auto* alternative = NodeIf<CpliDeclare>(*it);
                const SuffixedName* record = alternative ? RecordOf(alternative) : nullptr;
                if (!alternative || !TakesExternal(record ? record->unsuffixed : String(alternative->Repr))) continue;
                Suffix(alternative);
                renamed = true;
            }
        }
        if (!renamed) return;
        statement->SetProsynthesis(nullptr);
        invalidator->Invalidate(statement, Invalidator::Touch);
    }
};

NodeRefPList* SubBlocksOf(CNode* node) {
    if (auto* program = NodeIf<CpliProgram>(node)) {
        CpliProgramBlock* block = program->GetProgramBlock();
        return block ? block->GetSubBlocks() : nullptr;
    }
    auto* block = NodeIf<CpliBlock>(node);
    return block ? block->GetSubBlocks() : nullptr;
}

// The END's label names the procedure it closes, but is bound to what the
// name means in the block around it: an inner procedure of the same name
// there (`A: PROC; ... A: PROC; END A; END A;`) would keep the outer END
// under the old name once the outer one is renamed.
void BindEndLabel(CpliEnd* end, CpliProcedure* procedure) {
    CNode* label = end->GetLabel();
    auto* var = NodeIf<CpliVar>(label);
    auto* varNode = var ? nullptr : NodeIf<CpliVarNode>(label);
    CpliDeclare* bound = var ? var->GetDeclare() : varNode ? varNode->GetDeclare() : nullptr;
    NodeRefPList* entries = procedure->GetSubEntries();
    if (!bound || !entries) return;
    NodeRef* own = nullptr;
    for (NodeRefPEntry* e = entries->First(); e; e = e->Next()) {
        auto* declaration = NodeIf<CpliControlDeclare>(e->GetItem());
        if (declaration == bound) return;
        if (declaration && !own && String(declaration->Repr) == String(bound->Repr)) own = e->GetItem();
    }
    if (!own) return;
    if (var) var->SetDeclare(own);
    else varNode->SetDeclare(own);
}

// The END that closes a block, last in its body; null for none.
CpliEnd* EndOf(CpliBlock* block) {
    CSequence* body = block->GetBody();
    return NodeIf<CpliEnd>(body ? body->Last() : nullptr);
}

void SuffixProcedure(const Renaming& renaming, CpliProcedure* procedure, std::unordered_set<const CNode*>& renamed) {
    CpliEnd* end = EndOf(procedure);
    if (end) BindEndLabel(end, procedure);
    if (NodeRefPList* entries = procedure->GetSubEntries())
        for (NodeRefPEntry* e = entries->First(); e; e = e->Next())
            if (auto* declaration = NodeIf<CpliControlDeclare>(e->GetItem())) {
                renaming.Suffix(declaration);
                renamed.insert(declaration);
                if (renaming.info) Flag(renaming.info->nodeFlags2, declaration);  // suffixed entries
            }
    if (end) renaming.invalidator->Invalidate(end, Invalidator::Touch);
}

// A statement of an include member that names a renamed entry: the member's
// text is written as its %INCLUDE and would call the entry by its old name,
// which nothing declares any more. The statement is marked changed, so the
// writer writes it with the new name into the member, which goes beside the
// output, where the kept %INCLUDE finds it.
void TouchMemberStatementsNaming(CNode* root, const std::unordered_set<const CNode*>& renamed,
                                 Invalidator* invalidator) {
    std::vector<std::pair<CNode*, CpliStatement*>> pending{{root, nullptr}};  // a node and its statement
    while (!pending.empty()) {
        auto [node, statement] = pending.back();
        pending.pop_back();
        if (auto* own = NodeIf<CpliStatement>(node); own && !NodeIf<CpliBlock>(node)) statement = own;
        auto* var = NodeIf<CpliVar>(node);
        if (var && statement && node->NodeStart().File() != 0 && renamed.count(var->GetDeclare()))
            invalidator->Invalidate(statement, Invalidator::Touch);
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) pending.emplace_back(son->Get(), statement);
    }
}

void SuffixPackageLabels(const Renaming& renaming, CpliPackage* package) {
    for (CSeqIterator it(package->GetLabelMarks()); it; ++it)
        if (auto* label = NodeIf<CpliLabel>(it.Node()))
            if (auto* declaration = NodeIf<CpliControlDeclare>(label->GetDeclare())) renaming.Suffix(declaration);
    // Its END names it too: left alone, `END PK;` closes no block of the output.
    if (CpliEnd* end = EndOf(package)) renaming.invalidator->Invalidate(end, Invalidator::Touch);
}

}  // namespace

String SliceContext::UnsuffixedName(const CpliControlDeclare* declaration) {
    const SuffixedName* record = RecordOf(declaration);
    return record ? record->unsuffixed : String(declaration->Repr);
}

void SliceContext::RenameEntries(CNode* node, const String& suffix, SliceInfo* info, const NameSet* targets,
                                 bool skipProcedures, Invalidator* invalidator, bool alsoOmitted,
                                 const NameSet* limits) {
    std::unique_ptr<Invalidator> own;
    if (!invalidator) {
        auto* program = NodeIf<CpliProgram>(node);
        if (!program) return;
        own = std::make_unique<Invalidator>(program);
        invalidator = own.get();
    }
    const Renaming renaming{RunCfg->NameSeparator + DashesToUnderscores(suffix), invalidator, info, targets, limits};
    NodeRefPList* subBlocks = SubBlocksOf(node);
    std::unordered_set<const CNode*> renamed;
    for (NodeRefPEntry* e = subBlocks ? subBlocks->First() : nullptr; e; e = e->Next()) {
        CNode* block = e->GetItem() ? e->GetItem()->Get() : nullptr;
        auto* procedure = NodeIf<CpliProcedure>(block);
        auto* package = NodeIf<CpliPackage>(block);
        if (!procedure && !package) continue;  // begin blocks are neither renamed nor visited
        const bool qualifies = !skipProcedures && (alsoOmitted || !block->GetAttribute(kOmittedAttribute));
        if (qualifies && procedure) SuffixProcedure(renaming, procedure, renamed);
        if (qualifies && package) {
            SuffixPackageLabels(renaming, package);
            RenameEntries(package, suffix, info, nullptr, false, invalidator, alsoOmitted, nullptr);
        }
        if (targets) VisitNodesPostOrder(block, [&](CNode* n) { renaming.RenameExternalDeclaration(n); });
    }
    if (!renamed.empty()) TouchMemberStatementsNaming(node, renamed, invalidator);
    if (own) own->Commit();
}
