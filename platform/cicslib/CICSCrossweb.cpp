// The CICS model's part of the cross-reference export: commands on a file,
// a map or a program are ports (FILE, MAP, PROGRAM) linked to the host
// variables of their data options; every other command is a plain entity
// under which the host language reports its arguments.
#include "cicslib/CICSModel.h"
#include "servicelib/Crossweb.h"
#include "servicelib/ErdPorts.h"
#include "servicelib/Hooks.h"

namespace {

struct PortCommand {
    const char16_t* command;
    const char16_t* option;  // the option that names the port
    const char16_t* portType;
    const char16_t* direction;
};

const PortCommand kPortCommands[] = {
    {u"READ", u"FILE", u"FILE", u"IN"},           {u"READNEXT", u"FILE", u"FILE", u"IN"},
    {u"READPREV", u"FILE", u"FILE", u"IN"},       {u"STARTBR", u"FILE", u"FILE", u"IN"},
    {u"WRITE", u"FILE", u"FILE", u"OUT"},         {u"REWRITE", u"FILE", u"FILE", u"OUT"},
    {u"DELETE", u"FILE", u"FILE", u"OUT"},        {u"RECEIVE MAP", u"MAP", u"MAP", u"IN"},
    {u"SEND MAP", u"MAP", u"MAP", u"OUT"},        {u"LINK", u"PROGRAM", u"PROGRAM", u"INOUT"},
    {u"XCTL", u"PROGRAM", u"PROGRAM", u"OUT"},
};

// The options whose arguments are the data a port moves.
const char16_t* const kDataOptions[] = {u"INTO", u"FROM", u"COMMAREA", u"RIDFLD"};

bool IsCommand(const CNode* node) { return node && node->IsKindOf(CCICSCommand::ClassMark()); }

const PortCommand* PortRowOf(const CCICSCommand& command) {
    for (const PortCommand& row : kPortCommands)
        if (command.Command == String(row.command)) return &row;
    return nullptr;
}

// The option naming the port; file commands may say DATASET for FILE.
const CCICSOption* PortOption(const CCICSCommand& command, const PortCommand& row) {
    const CCICSOption* option = command.FindOption(String(row.option));
    if (!option && String(row.option) == String(u"FILE")) option = command.FindOption(String(u"DATASET"));
    return option;
}

// A constant names the port itself; a variable is named by the host
// language (its value when known, else where it is used).
String PortName(CCICSCommand& command, const PortCommand& row, const CCICSOption& option) {
    String name = QuotedConstantText(option.Text);
    if (name.isEmpty()) name = GeneratePortName ? GeneratePortName(&command, option.Argument.Get()) : option.Text;
    if (String(row.portType) == String(u"MAP") && CorrectPortNameForMapSet) {
        const CCICSOption* mapSet = command.FindOption(String(u"MAPSET"));
        CorrectPortNameForMapSet(name, option.Argument.Get(), mapSet ? mapSet->Argument.Get() : nullptr);
    }
    return name;
}

}  // namespace

CNode* CrosswebCICS(CNode* element, CNode* exec) {
    if (!IsCommand(element)) return nullptr;
    auto& command = static_cast<CCICSCommand&>(*element);
    const PortCommand* row = PortRowOf(command);
    const CCICSOption* option = row ? PortOption(command, *row) : nullptr;
    const String text = String(u"EXEC CICS ") + command.Command;
    if (option) {
        // Unlike the host language's own ports, which the flow export writes
        // from the statements themselves, a command's port reaches the flow
        // database only through these records: it is not marked ignored.
        crossweb::Crossweb.GenPortWithAttrs(element, String(row->direction), String(row->portType),
                                            PortName(command, *row, *option), exec, String(), -1, text);
    } else {
        crossweb::Crossweb.GenEntity(String(u"CICS"), element, exec, text, -1);
    }
    return new CSequence(element);
}

void BuildRelationships(CNode* element, crossweb::Relationship* record) {
    if (!IsCommand(element) || !record) return;
    auto& command = static_cast<CCICSCommand&>(*element);
    const PortCommand* row = PortRowOf(command);
    if (!row || !PortOption(command, *row)) return;
    for (NodeRef* son = command.FirstSon(); son; son = son->Next()) {
        auto* option = dynamic_cast<CCICSOption*>(son->Get());
        if (!option) continue;
        bool data = false;
        for (const char16_t* name : kDataOptions) data = data || option->Name == String(name);
        CNode* variable = data && GetVar ? GetVar(option->Argument.Get()) : nullptr;
        if (variable && (!IsVar || IsVar(variable))) crossweb::Crossweb.GenRelation(record, element, variable);
    }
}
