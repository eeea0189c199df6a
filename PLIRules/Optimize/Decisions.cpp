#include "PLIRules/Optimize/Decisions.h"

#include "PLIRules/Config/RunSettings.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "pliflow/ConstantPropagation.h"
#include "pliflow/PliFlow.h"

#include <string>

namespace {

constexpr int msgDecisionDead = 19500;
constexpr int msgDecisionOpen = 19501;

const String kDecision(u"DECISION");

String Upper(String text) {
    text.Upper();
    return text;
}

// The node the decision lies at (the call, the I/O statement); null when
// its slot holds none (a model saved without it).
CNode* DecisionNode(const CpliDecision& decision) {
    CNode* node = decision.Statement ? decision.Statement->Get() : nullptr;
    return node && node->Family() == CpliNode::iFamily ? node : nullptr;
}

// The target name a value stands for; false when it names none (an internal
// entry: the decision stays open).
bool DecisionValueName(const ConstValue& value, CpliDecision& decision, String& name) {
    if (value.kind == ConstValue::Constant) {
        auto* constant = const_cast<CNode*>(value.constant);
        if (auto* entry = NodeIf<CpliControlDeclare>(constant)) {
            if (NodeIf<CpliCall>(DecisionNode(decision))) decision.GetResolvesTo()->AddNext(entry);
            if (!entry->external) {
                decision.Resolved = false;
                return false;
            }
        }
        name = String(value.text);
        return true;
    }
    if (value.kind == ConstValue::Characters) {
        name = String(value.text);
        return true;
    }
    return false;
}

// The statement that holds the decision's node.
const CNode* DecisionStatement(const CpliDecision& decision) {
    for (const CNode* node = DecisionNode(decision); node; node = TreeInfo::GetParent(node))
        if (NodeIf<CpliStatement>(const_cast<CNode*>(node))) return node;
    return DecisionNode(decision);
}

void WriteDataPort(CpliDecision& decision, const String& value, String& target) {
    CpliProcedure* block = decision.GetProc();
    CpliEntry* entry = block ? block->GetMainEntry() : nullptr;
    target = (entry ? entry->GetEntryName() : String()) + u"." + value;
    decision.Type = String(u"DataPort");
    Erd->Entities.AddProduced(String(u"DATAPORT"), target)
        << Attr(u"CWID", String(decision.CWID), CErdAttr::Text) << Attr(u"PortType", u"FILE", CErdAttr::Text)
        << Attr(u"OnlineFlag", true, CErdAttr::Boolean) << Attr(u"PortName", value, CErdAttr::Text);
}

// Writes the decision's targets from the operand's values; true when the
// operand had a set of values.
bool ResolveDecision(const ProgCPInfo& values, CpliDecision& decision, const String& type, CNode* operand) {
    const CNode* statement = DecisionStatement(decision);
    if (values.isUnreachable(statement)) {
        Erd->Entities.Add(kDecision, String(decision.ID)) << Attr(u"Dead", true, CErdAttr::Boolean);
        ErrorTable->Error(DecisionNode(decision), msgDecisionDead, String(decision.ID));
        return false;
    }
    const LatticeValue set = values.ValueOf(operand);
    if (set.Values().empty()) return false;
    decision.Resolved = true;
    if (!decision.GetResolvesTo()) decision.SetResolvesTo(new CSequence());
    decision.GetResolvesTo()->Reset();
    const String relation = u"ResolvesTo" + (type == u"DATAPORT" ? String(u"DataPort") : String(decision.Type));
    for (const ConstValue& value : set.Values()) {
        String name;
        if (!DecisionValueName(value, decision, name)) continue;
        name = name.Strip();
        String target = name;
        if (type == u"DATAPORT") WriteDataPort(decision, name, target);
        Erd->Relations.Add(kDecision, String(decision.ID), type, target, relation);
    }
    return true;
}

}  // namespace

CNode* AutoResolveDecisions(CNode* node) {
    StartRunSettings();
    auto* program = NodeIf<CpliProgram>(node);
    CSequence* decisions = program ? program->GetDecisions() : nullptr;
    bool open = false;
    for (NodeRef* slot = decisions ? decisions->First() : nullptr; slot; slot = slot->Next())
        if (auto* decision = NodeIf<CpliDecision>(slot->Get()); decision && !decision->Resolved) open = true;
    if (!open) return node;
    ProgDFAInfo info(program);
    ProgCFGBuilder* graph = info.BuildProgCFG();
    if (!graph) return node;
    ProgCPInfo values(*graph);
    values.PropagateConstants();
    for (NodeRef* slot = decisions->First(); slot; slot = slot->Next()) {
        auto* decision = NodeIf<CpliDecision>(slot->Get());
        if (!decision) break;
        CNode* operand = decision->Var ? decision->Var->Get() : nullptr;
        if (decision->Resolved || !operand || !DecisionNode(*decision)) continue;
        const String type = Upper(String(decision->Type));
        // Maps and services name their target by two operands, which is not
        // resolved here: they stay open.
        if (type == u"MAP" || type == u"SERVICE") continue;
        bool resolved = false;
        if (NodeIf<CpliExpr>(operand)) {
            resolved = ResolveDecision(values, *decision, type, operand);
        } else if (auto* sequence = NodeIf<CSequence>(operand)) {
            for (NodeRef* element = sequence->First(); element; element = element->Next())
                if (element->Get()) resolved |= ResolveDecision(values, *decision, type, element->Get());
        }
        if (!resolved) continue;
        if (decision->Resolved)
            Erd->Entities.Add(kDecision, String(decision->ID)) << Attr(u"Completed", true, CErdAttr::Boolean);
        else
            ErrorTable->Error(DecisionNode(*decision), msgDecisionOpen, String(decision->ID));
    }
    return node;
}
