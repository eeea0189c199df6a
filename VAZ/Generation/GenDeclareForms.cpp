// Generators of the factorised forms of DECLARE and DEFAULT (the items as
// written, with bracketed lists sharing the attributes written after them)
// and of the iSUB dummy subscript.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// "(" at the item's own place, the sub-items separated by ",", ")"; written
// when the list holds at least one node, even if every one is an empty list.
void SubItems(GenSink& g, CpliNode& item, CNode* list) {
    CSequence* items = AsSequence(list);
    bool any = false;
    for (NodeRef* entry = items ? items->First() : nullptr; entry && !any; entry = entry->Next())
        any = entry->Get() != nullptr;
    if (!any) return;
    g.NodeKeyword(u"(", item);
    if (!IsEmptySequence(items)) g.List(items, ListItems::Nodes);
    g.Text(u")");
}

}  // namespace

void DescribeCpliFactorisedDeclare(GenSink& g, CpliFactorisedDeclare& n) {
    const bool level = n.level > 0;
    if (level) {
        g.Begin(ConstrLevel::Line, n);
        g.Keyword(Whole(n.level, 0), n.Level);
    }
    // The name as stored: the written form is not repaired.
    if (auto* declare = NodeIf<CpliDeclare>(n.Declare)) g.Keyword(declare->Repr, declare->Ident);
    if (n.GetAster().Present()) {
        g.Keyword(u"(", n.GetLp());
        g.Keyword(u"*", n.GetAster());
        g.Text(u")");
    }
    SubItems(g, n, n.SubDeclares.Get());
    g.Son(n.Attrs.Get());
    if (level) g.End();
}

void DescribeCpliFactorisedDefault(GenSink& g, CpliFactorisedDefault& n) {
    if (auto* spec = NodeIf<CpliDefault>(n.Default)) g.Son(spec->Target.Get());
    SubItems(g, n, n.SubDefaults.Get());
    g.Son(n.Attrs.Get());
}

// nSUB is one token: the number and SUB with no blank between them.
void DescribeCpliISub(GenSink& g, CpliISub& n) {
    g.Begin(ConstrLevel::Phrase, n);
    g.Keyword(Whole(n.i, 0) + u"SUB", n.Key);
    g.End();
}
