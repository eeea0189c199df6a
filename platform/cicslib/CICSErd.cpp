// The CICS model's part of the entity-relationship store: programs reached
// by LINK and XCTL, the files of the file-control commands, and the open
// decisions of commands whose file, map or service a variable names.
#include "baselib/Erd.h"
#include "cicslib/CICSModel.h"
#include "servicelib/Crossweb.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/ErdPorts.h"
#include "servicelib/Hooks.h"

#include <initializer_list>

namespace {

struct FileCommand {
    const char16_t* command;
    const char16_t* direction;
    const char16_t* relation;
    const char16_t* decisionRelation;
};

const FileCommand kFileCommands[] = {
    {u"READ", u"IN", u"ReadsDataPort", u"ReadsDataPortDecision"},
    {u"READNEXT", u"IN", u"ReadsDataPort", u"ReadsDataPortDecision"},
    {u"READPREV", u"IN", u"ReadsDataPort", u"ReadsDataPortDecision"},
    {u"STARTBR", u"IN", u"ReadsDataPort", u"ReadsDataPortDecision"},
    {u"WRITE", u"OUT", u"InsertsDataPort", u"InsertsDataPortDecision"},
    {u"REWRITE", u"OUT", u"UpdatesDataPort", u"UpdatesDataPortDecision"},
    {u"DELETE", u"OUT", u"DeletesDataPort", u"DeletesDataPortDecision"},
};

// Commands that name a map or a service by two operands: the first is the
// decision's operand, and either being a variable leaves the target open.
struct NamedTargetCommand {
    const char16_t* command;
    const char16_t* decisionType;
    const char16_t* decisionRelation;
    const char16_t* name;    // the option naming the target
    const char16_t* within;  // the option naming what holds it
};

const NamedTargetCommand kNamedTargetCommands[] = {
    {u"RECEIVE MAP", u"MAP", u"ReceivesMapDecision", u"MAP", u"MAPSET"},
    {u"SEND MAP", u"MAP", u"SendsMapDecision", u"MAP", u"MAPSET"},
    {u"INVOKE WEBSERVICE", u"SERVICE", u"InvokesServiceDecision", u"WEBSERVICE", u"OPERATION"},
    {u"INVOKE SERVICE", u"SERVICE", u"InvokesServiceDecision", u"SERVICE", u"OPERATION"},
};

const CCICSOption* FirstOption(const CCICSCommand& command, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names)
        if (const CCICSOption* option = command.FindOption(String(name))) return option;
    return nullptr;
}

String ConstantOption(const CCICSCommand& command, std::initializer_list<const char16_t*> names) {
    const CCICSOption* option = FirstOption(command, names);
    return option ? QuotedConstantText(option->Text) : String();
}

// An option whose value is known only at run time: a variable (or any
// expression) in place of a quoted constant.
bool IsVariableOption(const CCICSOption* option) {
    if (!option || option->Text.isEmpty()) return false;
    if (CNode* argument = option->Argument.Get(); argument && IsVar) return IsVar(argument);
    return QuotedConstantText(option->Text).isEmpty();
}

String ValueTextOf(CNode* node, const String& fallback) {
    return node && GetValueConstORVar ? GetValueConstORVar(node) : fallback;
}

// The open decision of the command at `slot`: recorded in the program model
// (AddDecision) on the operand's argument, with its DECISION entity and the
// relation from the program.
void WriteDecision(NodeRef& slot, CCICSOption& operand, const char16_t* type, const char16_t* relation) {
    const String& program = Erd->Name;
    if (program.isEmpty()) return;
    auto& command = static_cast<CCICSCommand&>(*slot.Get());
    CNode* argument = operand.Argument.Get();
    const String decision = ValueTextOf(&command, program + u"." + command.Command);
    const String variable = ValueTextOf(argument, operand.Text);
    const String kind(u"DECISION");
    CNode* named = argument ? argument : &command;
    Erd->Entities.AddProduced(kind, decision)
        << Attr(u"CWID", crossweb::Crossweb.AddLazyCWID(decision, kind, String(u"CWID"), crossweb::GetCWID(named), named),
                CErdAttr::Text)
        << Attr(u"DecisionType", type, CErdAttr::Text)
        << Attr(u"AKA", program + u"." + command.Command + u"." + variable, CErdAttr::Text)
        << Attr(u"VariableName", variable, CErdAttr::Text);
    // After the entity, which gives the operand its id: the decision node keeps it.
    if (AddDecision) AddDecision(&slot, &operand.Argument, String(type), decision);
    Erd->Relations.Add(String(u"PROGRAM"), program, kind, decision, String(relation));
}

int WriteFileCommand(NodeRef& slot, const FileCommand& row) {
    auto& command = static_cast<CCICSCommand&>(*slot.Get());
    const CCICSOption* option = FirstOption(command, {u"FILE", u"DATASET"});
    if (IsVariableOption(option)) {
        WriteDecision(slot, const_cast<CCICSOption&>(*option), u"DATAPORT", row.decisionRelation);
        return 1;
    }
    const String file = ConstantOption(command, {u"FILE", u"DATASET"});
    if (file.isEmpty()) return 0;
    AddErdDataPort({file, u"FILE", row.direction, row.relation, true});
    return 1;
}

int WriteNamedTargetCommand(NodeRef& slot, const NamedTargetCommand& row) {
    auto& command = static_cast<CCICSCommand&>(*slot.Get());
    const CCICSOption* name = command.FindOption(String(row.name));
    if (!name || !(IsVariableOption(name) || IsVariableOption(command.FindOption(String(row.within))))) return 0;
    WriteDecision(slot, const_cast<CCICSOption&>(*name), row.decisionType, row.decisionRelation);
    return 1;
}

int WriteCommandRecords(NodeRef& slot) {
    const auto& command = static_cast<const CCICSCommand&>(*slot.Get());
    if (command.Command == String(u"LINK") || command.Command == String(u"XCTL")) {
        const String target = ConstantOption(command, {u"PROGRAM"});
        if (target.isEmpty()) return 0;
        AddErdProgramCall(target);
        return 1;
    }
    for (const FileCommand& row : kFileCommands)
        if (command.Command == String(row.command)) return WriteFileCommand(slot, row);
    for (const NamedTargetCommand& row : kNamedTargetCommands)
        if (command.Command == String(row.command)) return WriteNamedTargetCommand(slot, row);
    return 0;
}

// The commands under an EXEC node, directly or in a sequence, by the slot
// that holds each (a decision keeps it).
int ForEachCommandSlot(CNode* holder, int (*write)(NodeRef&)) {
    int written = 0;
    for (NodeRef* son = holder ? holder->FirstSon() : nullptr; son; son = son->Next()) {
        CNode* held = son->Get();
        if (!held) continue;
        if (held->IsKindOf(CCICSCommand::ClassMark()))
            written += write(*son);
        else if (held->IsKindOf(CSequence::ClassMark()))
            written += ForEachCommandSlot(held, write);
    }
    return written;
}

}  // namespace

int GenerateERDForCICS(CNode* exec) { return ForEachCommandSlot(exec, &WriteCommandRecords); }
