// Generators of OPEN and of the statement that stands for one OPEN or CLOSE
// naming several files: the keyword once, the items separated by ",".
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// "WORD ( operand )" when the operand is set.
void Option(GenSink& g, const char16_t* word, CNode* operand) {
    if (!operand) return;
    g.Text(word);
    g.Text(u"(");
    g.Direct(ToCpliExpr(operand));
    g.Text(u")");
}

// One OPEN item: FILE (always), the file description, LINESIZE, PAGESIZE
// and TITLE. No keyword, labels or ";".
void OpenItem(GenSink& g, CpliOpen& item) {
    g.Text(u"FILE");
    g.Text(u"(");
    g.Direct(ToCpliExpr(item.File.Get()));
    g.Text(u")");
    if (CNode* description = item.FileDescr.Get()) g.Son(description);
    Option(g, u"LINESIZE", item.LineSize.Get());
    Option(g, u"PAGESIZE", item.PageSize.Get());
    Option(g, u"TITLE", item.Title.Get());
}

void CloseItem(GenSink& g, CpliClose& item) {
    g.Text(u"FILE");
    g.Text(u"(");
    if (CNode* file = item.File.Get()) g.Son(file);
    g.Text(u")");
}

const char16_t* MultiKeyword(CpliMultiStatProsynthesis::apType type) {
    switch (type) {
    case CpliMultiStatProsynthesis::tAlloc:
        return u"ALLOCATE";
    case CpliMultiStatProsynthesis::tClose:
        return u"CLOSE";
    case CpliMultiStatProsynthesis::tFree:
        return u"FREE";
    case CpliMultiStatProsynthesis::tOpen:
        return u"OPEN";
    default:
        return nullptr;
    }
}

}  // namespace

// OPEN takes the statement's place for its keyword.
void DescribeCpliOpen(GenSink& g, CpliOpen& n) {
    g.Begin(ConstrLevel::Line, n);
    g.StatementPrefix(n);
    g.NodeKeyword(u"OPEN", n);
    OpenItem(g, n);
    g.Semicolon(n.Semicolon);
    g.End();
}

// Written whole at every call: the item statements write themselves too.
void DescribeCpliMultiStatProsynthesis(GenSink& g, CpliMultiStatProsynthesis& n) {
    g.Begin(ConstrLevel::Line, n);
    g.ProsynthesisLabels(n);
    if (const char16_t* keyword = MultiKeyword(n.Type)) g.Keyword(keyword, n.Key);
    bool first = true;
    for (NodeRefPEntry* e = n.Statements ? n.Statements->First() : nullptr; e; e = e->Next()) {
        CNode* item = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (!first) g.Text(u",");
        first = false;
        if (auto* open = NodeIf<CpliOpen>(item); open && n.Type == CpliMultiStatProsynthesis::tOpen)
            OpenItem(g, *open);
        else if (auto* close = NodeIf<CpliClose>(item); close && n.Type == CpliMultiStatProsynthesis::tClose)
            CloseItem(g, *close);
    }
    g.Semicolon(n.Semicolon);
    g.End();
}
