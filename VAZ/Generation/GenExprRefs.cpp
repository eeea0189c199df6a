// Generators of the constants written by their declaration's name and of the
// iteration factor.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

// The declaration's name, repaired, at the declaration's own token: a
// renamed declaration (Ident changed) renames each constant that refers to
// it. A constant without its declaration (a broken stored tree) has no name.
void DeclaredName(GenSink& g, CNode* declaration) {
    auto* declare = NodeIf<CpliDeclare>(declaration);
    if (!declare) return g.Placeholder();
    String name = declare->Repr;
    name.RepairSOSIBalance(false);
    g.Keyword(name, declare->Ident);
}

}  // namespace

void DescribeCpliControlConst(GenSink& g, CpliControlConst& n) { DeclaredName(g, n.Value.Get()); }

void DescribeCpliFileConst(GenSink& g, CpliFileConst& n) { DeclaredName(g, n.Value.Get()); }

// (n)item, or (n)(a,b) when two entries or more hold a node (omitted ones
// count, though they are not written).
void DescribeCpliDuplicate(GenSink& g, CpliDuplicate& n) {
    CSequence* items = AsSequence(n.Items.Get());
    unsigned live = 0;
    for (NodeRef* entry = items ? items->First() : nullptr; entry && live < 2; entry = entry->Next())
        if (entry->Get()) ++live;
    g.Begin(ConstrLevel::Phrase, n);
    g.NodeKeyword(u"(", n);
    g.Direct(ToCpliExpr(n.Count.Get()));
    g.Text(u")");
    if (live >= 2) g.Text(u"(");
    g.List(items, ListItems::Exprs, Omitted::Skipped);
    if (live >= 2) g.Text(u")");
    g.End();
}
