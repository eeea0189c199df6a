// Plain entries the analysis host calls for its inspection commands.
#include "VAZ/Common/Export.h"
#include "VAZ/Nodes/Nodes.h"

#include <string>
#include <vector>

// The node family, one line per class: index, class, base, declaring file.
extern "C" VAZ_API const char* NodeFamilyTable() {
    static const std::string text = NodeFamilyText();
    return text.c_str();
}

// The summary text (Info) of every statement below `program`, in tree order,
// one a line: "line:column summary" (the statement's start, counted from 1).
// The text stays valid until the next call.
extern "C" VAZ_API const char* ProgramStatementSummaries(CNode* program) {
    static std::string text;
    text.clear();
    // Depth-first over the son chains without recursion: a stored tree may be
    // deeper than the stack allows.
    std::vector<NodeRef*> pending;
    if (program) pending.push_back(program->FirstSon());
    auto summarise = [](CNode* node) {
        const FileCoordinate& start = node->NodeStart();
        text += std::to_string(start.Line() + 1) + ':' + std::to_string(start.Column() + 1) + ' ';
        text += node->Info().ToConstChar();
        text += '\n';
    };
    if (program && IsNodeKind(program, CpliStatement::ClassMark())) summarise(program);
    while (!pending.empty()) {
        NodeRef* slot = pending.back();
        if (!slot) {
            pending.pop_back();
            continue;
        }
        pending.back() = slot->Next();
        CNode* node = slot->Get();
        if (!node) continue;
        if (IsNodeKind(node, CpliStatement::ClassMark())) summarise(node);
        pending.push_back(node->FirstSon());
    }
    return text.c_str();
}
