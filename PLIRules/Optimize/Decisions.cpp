#include "PLIRules/Optimize/Decisions.h"

#include "PLIRules/Config/RunSettings.h"
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "cicslib/CICSModel.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int msgDecisionDead = 19500;
constexpr int msgDecisionOpen = 19501;

const String kDecision(u"DECISION");

String Upper(String text) {
    text.Upper();
    return text;
}

// What a decision reads of the CICS command it lies at.
enum class CicsRole { Other, Reads, Writes, Map, Service };

struct CicsCommandRole {
    const char16_t* command;  // the command name of our CICS model
    CicsRole role;
};

// The commands whose operands a decision reads, or whose direction a data
// port takes; the file commands as the CICS model's ports read them.
const CicsCommandRole kCicsCommandRoles[] = {
    {u"READ", CicsRole::Reads},          {u"READNEXT", CicsRole::Reads},    {u"READPREV", CicsRole::Reads},
    {u"STARTBR", CicsRole::Reads},       {u"WRITE", CicsRole::Writes},      {u"REWRITE", CicsRole::Writes},
    {u"DELETE", CicsRole::Writes},       {u"RECEIVE MAP", CicsRole::Map},   {u"SEND MAP", CicsRole::Map},
    {u"INVOKE WEBSERVICE", CicsRole::Service}, {u"INVOKE SERVICE", CicsRole::Service},
};

CicsRole RoleOf(const CCICSCommand& command) {
    for (const CicsCommandRole& row : kCicsCommandRoles)
        if (command.Command == String(row.command)) return row.role;
    return CicsRole::Other;
}

CCICSCommand* CicsCommand(CNode* node) { return dynamic_cast<CCICSCommand*>(node); }

// The host expression of the command's first option of these names.
CNode* OptionArgument(const CCICSCommand& command, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names)
        if (const CCICSOption* option = command.FindOption(String(name))) return option->Argument.Get();
    return nullptr;
}

// The node the decision lies at (the call, the I/O statement, the CICS
// command); null when its slot holds none (a model saved without it).
CNode* DecisionNode(const CpliDecision& decision) {
    CNode* node = decision.Statement ? decision.Statement->Get() : nullptr;
    if (!node) return nullptr;
    return node->Family() == CpliNode::iFamily || CicsCommand(node) ? node : nullptr;
}

// The statement that holds the decision's node.
const CNode* DecisionStatement(const CpliDecision& decision) {
    for (const CNode* node = DecisionNode(decision); node; node = TreeInfo::GetParent(node))
        if (NodeIf<CpliStatement>(const_cast<CNode*>(node))) return node;
    return DecisionNode(decision);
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

// Resolves one operand of a decision into its targets.
class DecisionResolver {
public:
    DecisionResolver(const ProgCPInfo& values, const AssignedConstants& assigned, CpliDecision& decision,
                     const String& type)
        : values_(values), assigned_(assigned), decision_(decision), type_(type), node_(DecisionNode(decision)),
          command_(CicsCommand(node_)),
          relation_(u"ResolvesTo" + (type == u"DATAPORT" ? String(u"DataPort") : String(decision.Type))) {}

    // Writes the operand's targets; true when it had a set of values.
    bool Resolve(CNode* operand) {
        CNode* expression = Evaluated(operand);
        CNode* mapSet = nullptr;
        if (type_ == u"MAP") {
            mapSet = MapSet(expression);
            expression = FirstOf(expression);
        }
        if (values_.isUnreachable(DecisionStatement(decision_))) {
            Erd->Entities.Add(kDecision, String(decision_.ID)) << Attr(u"Dead", true, CErdAttr::Boolean);
            ErrorTable->Error(node_, msgDecisionDead, String(decision_.ID));
            return false;
        }
        LatticeValue set = values_.ValueOf(expression);
        // An entry or file variable that another procedure assigns is not
        // followed along the paths; every constant assigned to it is.
        if (set.IsAny()) set = assigned_.ValueOf(expression);
        if (set.Values().empty()) return false;
        decision_.Resolved = true;
        if (!decision_.GetResolvesTo()) decision_.SetResolvesTo(new CSequence());
        decision_.GetResolvesTo()->Reset();
        String name;  // a value naming no target of its own keeps the one before
        for (const ConstValue& value : set.Values()) {
            if (!DecisionValueName(value, decision_, name)) continue;
            name = name.Strip();
            if (type_ == u"DATAPORT") Relate(DataPort(name));
            else if (type_ == u"MAP") RelateMap(name, mapSet);
            else if (type_ == u"SERVICE") RelateService(name, expression);
            else Relate(name);
        }
        return true;
    }

private:
    // A record I/O statement and a stream one on a file are decided by their
    // FILE expression, whatever operand the decision was made on.
    CNode* Evaluated(CNode* operand) const {
        if (NodeIf<CpliRead>(node_) || NodeIf<CpliWrite>(node_) || NodeIf<CpliPutGet>(node_))
            if (CNode* file = NodeAs<CpliIOStatement>(node_)->GetFile()) return file;
        return operand;
    }

    static CNode* FirstOf(CNode* operand) {
        auto* sequence = NodeIf<CSequence>(operand);
        return sequence ? (sequence->First() ? sequence->First()->Get() : nullptr) : operand;
    }

    // The map set of a map decision: the operand's second element, else the
    // map command's MAPSET.
    CNode* MapSet(CNode* operand) const {
        if (auto* sequence = NodeIf<CSequence>(operand))
            if (NodeRef* first = sequence->First(); first && first->Next()) return first->Next()->Get();
        return command_ && RoleOf(*command_) == CicsRole::Map ? OptionArgument(*command_, {u"MAPSET"}) : nullptr;
    }

    void Relate(const String& target) {
        Erd->Relations.Add(kDecision, String(decision_.ID), type_, target, relation_);
    }

    // The names an operand names where the decision lies: those of its
    // values, or its own text when it has no set of values.
    std::vector<String> NamesOf(CNode* operand) const {
        std::vector<String> names;
        const LatticeValue set = values_.ValueOf(operand);
        if (set.Values().empty()) return {GetPLIValue(operand)};
        for (const ConstValue& value : set.Values()) {
            String name;
            if (DecisionValueName(value, decision_, name)) names.push_back(name.Strip());
        }
        return names;
    }

    void RelateMap(const String& map, CNode* mapSet) {
        if (!mapSet) return Relate(map + u"." + map);
        for (const String& set : NamesOf(mapSet)) Relate(set + u"." + map);
    }

    // A service is named by the service and its operation; the decision's
    // operand is one of them, the other is read where the command runs.
    void RelateService(const String& name, CNode* expression) {
        if (!command_ || RoleOf(*command_) != CicsRole::Service) return;
        CNode* service = OptionArgument(*command_, {u"WEBSERVICE", u"SERVICE"});
        CNode* operation = OptionArgument(*command_, {u"OPERATION"});
        if (!service && !operation) return;
        if (!service || !operation) return Relate(name + u"." + name);
        if (service == expression) {
            for (const String& op : NamesOf(operation)) Relate(name + u"." + op);
        } else {
            for (const String& owner : NamesOf(service)) Relate(owner + u"." + name);
        }
    }

    String Direction() const {
        if (command_) {
            const CicsRole role = RoleOf(*command_);
            return role == CicsRole::Reads ? u"IN" : role == CicsRole::Writes ? u"OUT" : u"INOUT";
        }
        if (NodeIf<CpliRead>(node_)) return u"IN";
        if (NodeIf<CpliWrite>(node_)) return u"OUT";
        return String();
    }

    // The data port a value names, written as an entity of its own; its name.
    String DataPort(const String& value) {
        CpliProcedure* block = decision_.GetProc();
        CpliEntry* entry = block ? block->GetMainEntry() : nullptr;
        const String port = (entry ? entry->GetEntryName() : String()) + u"." + value;
        decision_.Type = String(u"DataPort");
        CErdEntity& entity = Erd->Entities.AddProduced(String(u"DATAPORT"), port)
                             << Attr(u"CWID", String(decision_.CWID), CErdAttr::Text)
                             << Attr(u"PortType", u"FILE", CErdAttr::Text)
                             << Attr(u"OnlineFlag", true, CErdAttr::Boolean)
                             << Attr(u"PortName", value, CErdAttr::Text);
        if (const String direction = Direction(); !direction.isEmpty())
            entity << Attr(u"Direction", direction, CErdAttr::Text);
        return port;
    }

    const ProgCPInfo& values_;
    const AssignedConstants& assigned_;
    CpliDecision& decision_;
    const String& type_;
    CNode* node_;
    CCICSCommand* command_;
    const String relation_;
};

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
    const AssignedConstants assigned(program);
    for (NodeRef* slot = decisions->First(); slot; slot = slot->Next()) {
        auto* decision = NodeIf<CpliDecision>(slot->Get());
        if (!decision) break;
        CNode* operand = decision->Var ? decision->Var->Get() : nullptr;
        if (decision->Resolved || !operand || !DecisionNode(*decision)) continue;
        const String type = Upper(String(decision->Type));
        DecisionResolver resolver(values, assigned, *decision, type);
        bool resolved = false;
        auto* sequence = NodeIf<CSequence>(operand);
        if (NodeIf<CpliExpr>(operand) || (sequence && type == u"MAP")) {
            resolved = resolver.Resolve(operand);
        } else if (sequence) {
            for (NodeRef* element = sequence->First(); element; element = element->Next())
                if (element->Get()) resolved |= resolver.Resolve(element->Get());
        }
        if (!resolved) continue;
        if (decision->Resolved)
            Erd->Entities.Add(kDecision, String(decision->ID)) << Attr(u"Completed", true, CErdAttr::Boolean);
        else
            ErrorTable->Error(DecisionNode(*decision), msgDecisionOpen, String(decision->ID));
    }
    return node;
}
