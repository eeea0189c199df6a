// The CICS model's part of the entity-relationship store: programs reached
// by LINK and XCTL, and the files of the file-control commands.
#include "cicslib/CICSModel.h"
#include "servicelib/ErdPorts.h"

namespace {

struct FileCommand {
    const char16_t* command;
    const char16_t* direction;
    const char16_t* relation;
};

const FileCommand kFileCommands[] = {
    {u"READ", u"IN", u"ReadsDataPort"},       {u"READNEXT", u"IN", u"ReadsDataPort"},
    {u"READPREV", u"IN", u"ReadsDataPort"},   {u"STARTBR", u"IN", u"ReadsDataPort"},
    {u"WRITE", u"OUT", u"InsertsDataPort"},   {u"REWRITE", u"OUT", u"UpdatesDataPort"},
    {u"DELETE", u"OUT", u"DeletesDataPort"},
};

String ConstantOption(const CCICSCommand& command, const char16_t* name) {
    const CCICSOption* option = command.FindOption(String(name));
    return option ? QuotedConstantText(option->Text) : String();
}

int WriteCommandRecords(const CCICSCommand& command) {
    if (command.Command == String(u"LINK") || command.Command == String(u"XCTL")) {
        const String target = ConstantOption(command, u"PROGRAM");
        if (target.isEmpty()) return 0;
        AddErdProgramCall(target);
        return 1;
    }
    for (const FileCommand& row : kFileCommands) {
        if (command.Command != String(row.command)) continue;
        String file = ConstantOption(command, u"FILE");
        if (file.isEmpty()) file = ConstantOption(command, u"DATASET");
        if (file.isEmpty()) return 0;
        AddErdDataPort({file, u"FILE", row.direction, row.relation, true});
        return 1;
    }
    return 0;
}

}  // namespace

int GenerateERDForCICS(CNode* exec) {
    return ForEachEmbeddedNode(exec, CCICSCommand::ClassMark(),
                               [](CNode& node) { return WriteCommandRecords(static_cast<CCICSCommand&>(node)); });
}
