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

// The count's parentheses: the parser may have read them as the count's own
// (`(1)' '` inside an item list), and a writer copying the count writes them
// with it; they are then the count's keys, so the count is written once in
// one pair whichever way it is written.
template <class F>
void ParenthesisedCount(GenSink& g, CNode& node, CNode* count, F&& rest) {
    auto* expr = NodeIf<CpliExpr>(count);
    const bool own = expr && expr->GetLp().Present() && expr->GetRp().Present();
    if (own)
        g.Keyword(u"(", expr->GetLp());
    else
        g.NodeKeyword(u"(", node);
    g.Direct(expr);
    if (own)
        g.Keyword(u")", expr->GetRp());
    else
        g.Text(u")");
    rest();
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
    ParenthesisedCount(g, n, n.Count.Get(), [&] {
        if (live >= 2) g.Text(u"(");
        g.List(items, ListItems::Exprs, Omitted::Skipped);
        if (live >= 2) g.Text(u")");
    });
    g.End();
}

void DescribeCpliDupStr(GenSink& g, CpliDupStr& n) {
    g.Begin(ConstrLevel::Phrase, n);
    ParenthesisedCount(g, n, n.Count.Get(), [&] { g.Son(n.Item.Get()); });
    g.End();
}
