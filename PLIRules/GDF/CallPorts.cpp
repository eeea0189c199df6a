// Call ports and argument relations: a call that leaves the program (an
// external entry, or an entry only known at run time) becomes ports at the
// callee's program entry; a call of an internal procedure relates each
// argument to its parameter as the procedure reads or writes it.
#include "PLIRules/GDF/Ports.h"

#include "PLIRules/Driver.h"
#include "PLIRules/GDF/Relations.h"
#include "PliFlow/MemoryLayout.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/GetByNode.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"

#include <vector>

namespace {

// A pseudo argument stands for data a pointer argument may address.
constexpr int kPseudoArgument = 12;  // flag bit 0x1000

const String kIn(u"IN"), kOut(u"OUT"), kInOut(u"INOUT");
const String kProgramEntry(u"PROGRAMENTRY"), kCall(u"CALL");

bool IsPseudo(const CNode* node) { return node && node->GetAttribute(kPseudoArgument); }

String NameOf(const CpliDeclare* declaration) { return declaration ? declaration->Repr.ToString() : String(); }

// A call through anything but the name of one of the program's own entries
// (an entry variable, an external name) is decided at run time.
bool IsDynamic(CpliCall* call) {
    auto* reference = NodeIf<CpliVar>(call->GetValue());
    return !(reference && NodeIf<CpliControlDeclare>(reference->GetDeclare()));
}

bool IsPointer(const CpliDeclare* declaration) {
    return declaration && dynamic_cast<CpliPointer*>(declaration->Type.Get()) != nullptr;
}

std::vector<NodeRef*> Slots(CSequence* sequence) {
    std::vector<NodeRef*> slots;
    for (NodeRef* slot = sequence ? sequence->First() : nullptr; slot; slot = slot->Next()) slots.push_back(slot);
    return slots;
}

// The declaration a reference argument names; null for an expression or a
// constant.
CpliDeclare* ReferencedDeclaration(CNode* argument) {
    if (auto* cast = NodeIf<CpliCast>(argument)) argument = cast->GetSource();
    const bool reference = NodeIf<CpliVar>(argument) || NodeIf<CpliOf>(argument) || NodeIf<CpliSlice>(argument);
    return reference ? GetDeclareByNode(argument, false) : nullptr;
}

void PortView(CpliCall* call, CpliDeclare* entry, bool dynamic) {
    GdfMaps& maps = *CurrentGdfMaps();
    auto* arguments = NodeIf<CSequence>(call->Arguments.Get());
    maps.argumentCount = 0;
    if (maps.cicsBlockDeclaration) GenInterfaceBlockPort(entry, call);
    const std::vector<NodeRef*> slots = Slots(arguments);
    // The parameter an argument meets counts the real arguments only: the
    // interface block and pseudo arguments take positions, not parameters.
    long parameter = 0;
    // The pseudo arguments of a pointer stand at the pointer's position.
    int next = maps.argumentCount;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        CNode* argument = slots[i]->Get();
        const bool pseudo = IsPseudo(argument);
        const String& direction = pseudo || !IsByValue(entry, parameter) ? kInOut : kOut;
        if (!pseudo) ++parameter;
        maps.argumentCount = pseudo ? next - 1 : next;
        if (!pseudo) ++next;
        GenExprPorts({direction, kProgramEntry, kCall, NameOf(entry), dynamic}, argument, call);
        auto* reference = NodeIf<CpliVar>(argument);
        if (reference && !maps.write && IsPointer(reference->GetDeclare())) {
            // The pointed-to data stand beside the pointer as arguments of their own.
            CSequence* targets = MakePointerTargetArgs({kInOut, kProgramEntry, kCall, String(), false}, reference, entry, call);
            NodeRef* after = slots[i];
            for (CSeqIterator it(targets); it; ++it) after = arguments->InsertAfter(after, *it);
        }
    }
    maps.argumentCount = next;
    if (maps.callTargets) {
        for (CNode* receiver : *maps.callTargets) {
            if (!receiver) continue;
            GenExprPorts({kIn, kProgramEntry, kCall, NameOf(entry), dynamic}, call->GetValue(), call);
            RelateExpressions(call->GetValue(), receiver, false, 6);
        }
    }
    maps.argumentCount = 0;
}

void RelationView(CpliCall* call, CpliDeclare* entry) {
    GdfMaps& maps = *CurrentGdfMaps();
    auto* type = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
    if (!type) return;
    const std::vector<NodeRef*> parameters = Slots(type->GetSubDeclares());
    const std::vector<NodeRef*> arguments = Slots(NodeIf<CSequence>(call->Arguments.Get()));
    for (std::size_t i = 0; i < parameters.size() && i < arguments.size(); ++i) {
        CNode* parameter = parameters[i]->Get();
        CNode* argument = arguments[i]->Get();
        if (!parameter || !argument || IsPseudo(parameter) || IsPseudo(argument)) continue;
        // The access marks are the declaration's: a parameter list names
        // its parameters by reference.
        CpliDeclare* declaration =
            NodeIf<CpliDeclare>(parameter) ? NodeAs<CpliDeclare>(parameter) : GetDeclareByNode(parameter, false);
        if (isDeclarationRead(declaration)) RelateExpressions(argument, parameter, true, -1);
        if (ReferencedDeclaration(argument) && isDeclarationWritten(declaration))
            RelateExpressions(parameter, argument, true, -1);
    }
    // Pseudo arguments and pseudo parameters stand for addressed data both
    // sides may read and change.
    for (NodeRef* argument : arguments) {
        if (!IsPseudo(argument->Get())) continue;
        for (NodeRef* parameter : parameters) {
            if (!IsPseudo(parameter->Get())) continue;
            RelateExpressions(argument->Get(), parameter->Get(), false, -1);
            RelateExpressions(parameter->Get(), argument->Get(), false, -1);
        }
    }
    if (maps.callTargets) {
        std::vector<CNode*>& receivers = maps.returns[entry];
        for (CNode* receiver : *maps.callTargets)
            if (receiver) GdfMaps::AddOnce(receivers, receiver);
    }
}

}  // namespace

void GenCallPorts(CpliCall* call) {
    GdfMaps* maps = CurrentGdfMaps();
    if (!maps || !call || !call->Arguments.Get()) return;
    const bool dynamic = IsDynamic(call);
    CNode* statement = maps->currentStatement;
    if (CpliDeclare* entry = GetDeclareByNode(call, true)) {
        if (entry->external || dynamic || (!maps->write && !PLICfg->GetParamAliasing()))
            PortView(call, entry, dynamic);
        else
            RelationView(call, entry);
    }
    maps->currentStatement = statement;
}

CSequence* MakePointerTargetArgs(const PortText& port, CNode* pointer, CpliDeclare* entry, CNode* statement) {
    GdfMaps& maps = *CurrentGdfMaps();
    auto* sequence = new CSequence();
    sequence->SetNodeStart(pointer->NodeStart());
    sequence->SetNodeEnd(pointer->NodeEnd());
    ++maps.argumentCount;
    auto* declaration = NodeIf<CpliDeclare>(pointer);
    if (!declaration) declaration = GetDeclareByNode(pointer, true);
    if (!declaration) return sequence;
    std::vector<const CpliDeclare*> targets;
    if (maps.alias) targets = maps.alias->GetPointerTarget(declaration);
    if (targets.empty()) {
        const auto known = maps.addressedBy.find(declaration);
        if (known != maps.addressedBy.end()) targets.assign(known->second.begin(), known->second.end());
    }
    for (const CpliDeclare* target : targets) {
        auto* pseudo = new CpliVar(const_cast<CpliDeclare*>(target));
        pseudo->SetNodeStart(pointer->NodeStart());
        pseudo->SetNodeEnd(pointer->NodeEnd());
        pseudo->SetAttribute(kPseudoArgument);
        GenExprPorts({port.direction, port.entity, port.kind, NameOf(entry), false}, pseudo, statement);
        sequence->AddNext(pseudo);
        setReadingWriting(pseudo);
    }
    return sequence;
}
