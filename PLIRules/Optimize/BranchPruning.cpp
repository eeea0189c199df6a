#include "PLIRules/Optimize/BranchPruning.h"

#include "PliEval/Truth.h"
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeCopier.h"

#include <unordered_set>
#include <vector>

namespace {

// The assignment of a SELECT's selector to its temporary carries this mark.
constexpr int kSelectTemporaryAttribute = 11;

class Pruning {
public:
    Pruning(const ProgCPInfo* values, NodeSet* unreachable) : values_(values), unreachable_(unreachable) {}

    bool Run(NodeRef* root) {
        CollectJumpTargets(root->Get());
        bool decided = false;
        std::vector<NodeRef*> pending{root};
        while (!pending.empty()) {
            NodeRef* link = pending.back();
            pending.pop_back();
            decided |= Settle(link);
            if (CNode* node = link->Get())
                for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son);
        }
        return decided;
    }

private:
    bool SetMode() const { return unreachable_ != nullptr; }

    // 1 always true, 0 always false, -1 open.
    int Judge(CNode* condition) const {
        auto* expression = NodeIf<CpliExpr>(condition);
        if (!expression) return -1;
        if (IsAlwaysTrue(expression)) return 1;
        if (IsAlwaysFalse(expression)) return 0;
        return values_ ? values_->TruthOf(expression) : -1;
    }

    void Record(CNode* root) {
        std::vector<CNode*> pending{root};
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (!node || !unreachable_->insert(node).second) continue;
            for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
        }
    }

    // Judges the link's node until it stays as it is; a replacement is
    // judged in turn.
    bool Settle(NodeRef* link) {
        bool decided = false;
        for (CNode* node = link->Get(); node;) {
            if (auto* branch = NodeIf<CpliIf>(node)) decided |= PruneIf(branch, link);
            else if (auto* group = NodeIf<CpliDo>(node)) decided |= PruneWhile(group, link);
            else if (auto* select = NodeIf<CpliSelect>(node)) decided |= PruneSelect(select, link);
            if (link->Get() == node) break;
            node = link->Get();
        }
        return decided;
    }

    bool PruneIf(CpliIf* branch, NodeRef* link) {
        const int truth = Judge(branch->GetCondition());
        if (truth < 0) return false;
        CNode* taken = truth ? branch->GetThen() : branch->GetElse();
        CNode* dropped = truth ? branch->GetElse() : branch->GetThen();
        // A GOTO can still enter the branch judged never taken.
        if (HoldsJumpTarget(dropped)) return false;
        if (SetMode()) {
            if (dropped) Record(dropped);
            return true;
        }
        Replace(link, branch, taken);
        return true;
    }

    bool PruneWhile(CpliDo* group, NodeRef* link) {
        CpliDoHeader* header = group->GetHeader();
        if (!header || !header->GetWhile() || Judge(header->GetWhile()) != 0) return false;
        if (HoldsJumpTarget(group->GetBody())) return false;
        if (SetMode()) {
            Record(group->GetBody());
            return false;
        }
        // An iterative group assigns its start value (and evaluates its
        // limits) before it tests WHILE: the assignment stays in its place.
        CpliAssignment* start = nullptr;
        if (header->GetIterator() || header->GetInit()) {
            start = StartAssignment(group);
            if (!start) return false;
        }
        Replace(link, group, start);
        return true;
    }

    // `I = start;` for a group `DO I = start TO ... WHILE (...)`; null when
    // the group does more before its test than that assignment (a limit
    // that calls something) or is one of several iterations of one DO.
    static CpliAssignment* StartAssignment(CpliDo* group) {
        CpliDoHeader* header = group->GetHeader();
        if (group->GetProsynthesis() || !header->GetIterator() || !header->GetInit()) return nullptr;
        for (CNode* limit : {static_cast<CNode*>(header->GetTo()), static_cast<CNode*>(header->GetBy()),
                             static_cast<CNode*>(header->GetUpthru()), static_cast<CNode*>(header->GetDownthru())})
            if (MayCall(limit)) return nullptr;
        NodeCopier copier;
        auto* assignment = new CpliAssignment();
        assignment->SetDest(NodeAs<CpliExpr>(copier.Copy(header->GetIterator())));
        assignment->SetSrc(NodeAs<CpliExpr>(copier.Copy(header->GetInit())));
        return assignment;
    }

    static bool MayCall(CNode* root) {
        return AnyNodeBelow(root, [](CNode* node) { return NodeIf<CpliCall>(node) || NodeIf<CpliCallOrSlice>(node); });
    }

    // The statements a GOTO or a label value names: a label used anywhere
    // other than in its own prefix.
    void CollectJumpTargets(CNode* root) {
        std::vector<CNode*> pending{root};
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (!node) continue;
            CpliDeclare* declaration = nullptr;
            if (auto* var = NodeIf<CpliVar>(node)) declaration = var->GetDeclare();
            if (auto* var = NodeIf<CpliVarNode>(node)) declaration = var->GetDeclare();
            if (auto* label = NodeIf<CpliControlDeclare>(declaration))
                if (CNode* target = label->GetImplementation(); target && !NodeIf<CpliEntry>(target))
                    jumpTargets_.insert(target);
            for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
        }
    }

    bool HoldsJumpTarget(CNode* root) const {
        return AnyNodeBelow(root, [this](CNode* node) { return jumpTargets_.count(node) > 0; });
    }

    // The link takes the replacement in place of the statement, with its
    // labels; a statement that goes without one leaves its labels on an
    // empty statement, so that a GOTO still names it.
    static void Replace(NodeRef* link, CNode* statement, CNode* replacement) {
        auto* labelled = NodeIf<CpliStatement>(statement);
        if (!replacement && labelled && labelled->GetLabelMarks() && labelled->GetLabelMarks()->First())
            replacement = new CpliEmpty();
        MoveLabels(statement, replacement);
        link->Set(replacement);
    }

    bool PruneSelect(CpliSelect* select, NodeRef* link) {
        CpliWhen* otherwise = nullptr;
        bool allNever = true;
        for (NodeRef* slot = select->GetWhens() ? select->GetWhens()->First() : nullptr; slot; slot = slot->Next()) {
            auto* clause = NodeIf<CpliWhen>(slot->Get());
            if (!clause) continue;
            CSequence* conditions = clause->GetConditions();
            if (!conditions) {
                otherwise = clause;
                continue;
            }
            if (!conditions->First()) continue;
            bool possible = false, never = false, always = false;
            for (NodeRef* c = conditions->First(); c && !always; c = c->Next()) {
                const int truth = Judge(c->Get());
                always = truth == 1;
                never |= truth == 0;
                possible |= truth < 0;
            }
            if (always && allNever && !SetMode() && !OtherClausesHoldJumpTarget(select, clause)) {
                DropSelectTemporary(select);
                Replace(link, select, clause->GetStatement());
                return true;
            }
            if (always) {
                // An earlier clause may still be taken: the SELECT stays, and
                // only the clauses after this one can never run.
                for (NodeRef* rest = slot->Next(); rest; rest = rest->Next())
                    if (auto* later = NodeIf<CpliWhen>(rest->Get())) DropClauseStatement(later);
                return true;
            }
            if (possible) {
                allNever = false;
                continue;
            }
            if (never) DropClauseStatement(clause);
        }
        if (select->GetWhens()) select->GetWhens()->Compact();
        if (!allNever) return false;
        if (SetMode()) return otherwise != nullptr;
        if (OtherClausesHoldJumpTarget(select, otherwise)) return false;
        DropSelectTemporary(select);
        Replace(link, select, otherwise ? otherwise->GetStatement() : nullptr);
        return true;
    }

    bool OtherClausesHoldJumpTarget(CpliSelect* select, CpliWhen* kept) const {
        for (NodeRef* slot = select->GetWhens() ? select->GetWhens()->First() : nullptr; slot; slot = slot->Next())
            if (auto* clause = NodeIf<CpliWhen>(slot->Get()); clause && clause != kept)
                if (HoldsJumpTarget(clause->GetStatement())) return true;
        return false;
    }

    // A clause that can never run keeps its conditions; its statement goes,
    // unless a GOTO can enter it.
    void DropClauseStatement(CpliWhen* clause) {
        CpliStatement* statement = clause->GetStatement();
        if (!statement || HoldsJumpTarget(statement)) return;
        if (SetMode()) {
            Record(statement);
            return;
        }
        auto* empty = new CpliEmpty();
        MoveLabels(statement, empty);
        clause->SetStatement(empty);
    }

    void DropSelectTemporary(CpliSelect* select) {
        auto* sequence = NodeIf<CSequence>(TreeInfo::GetParent(select));
        if (!sequence) return;
        NodeRef* before = nullptr;
        for (NodeRef* slot = sequence->First(); slot && slot->Get() != select; slot = slot->Next())
            if (slot->Get()) before = slot;
        if (!before) return;
        CNode* previous = before->Get();
        if (previous->GetAttribute(kSelectTemporaryAttribute) && NodeIf<CpliAssignment>(previous))
            sequence->KillItem(before);
    }

    // The labels of a statement that goes move to the one in its place (a
    // label's declaration names the link, which holds the replacement).
    static void MoveLabels(CNode* from, CNode* to) {
        auto* old = NodeIf<CpliStatement>(from);
        auto* replacement = NodeIf<CpliStatement>(to);
        if (!old || !replacement) return;
        auto* labels = new CSequence();
        if (CSequence* moved = old->GetLabelMarks()) labels->Insert(moved);
        if (CSequence* own = replacement->GetLabelMarks()) labels->Insert(own);
        replacement->SetLabelMarks(labels);
        old->SetLabelMarks(new CSequence());
    }

    std::unordered_set<const CNode*> jumpTargets_;

    const ProgCPInfo* values_;
    NodeSet* unreachable_;
};

}  // namespace

bool PruneBranches(NodeRef* link, const ProgCPInfo* values, NodeSet* unreachable) {
    return link && Pruning(values, unreachable).Run(link);
}
