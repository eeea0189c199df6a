// Generators of statements and bodies written by hand.
#include "VAZ/Nodes/GeneratedGen.h"

// The level leads only when it is above 0, so an item of level 0 starts straight with its
// variable. IN, SET and the constructor follow, each only when its son exists, and the items below
// this one come last.
void DescribeCpliAllocateNode(GenSink& g, CpliAllocateNode& n) {
    if (n.level > 0) g.Keyword(Whole(n.level, 0), n.Level);
    g.Direct(n.Var.Get() ? ToCpliExpr(n.Var.Get()) : nullptr);
    if (n.Area.Get()) {
        g.Text(u"IN");
        g.Text(u"(");
        g.Direct(ToCpliExpr(n.Area.Get()));
        g.Text(u")");
    }
    if (n.Locator.Get()) {
        g.Text(u"SET");
        g.Text(u"(");
        g.Direct(ToCpliExpr(n.Locator.Get()));
        g.Text(u")");
    }
    if (CNode* constructor = n.Constructor.Get()) {
        if (IsNodeKind(constructor, CpliArrayConstructor::ClassMark())) {
            // Only the dimensions: the element's attributes are the item's own.
            CSequence* dims = AsSequence(NodeAs<CpliArrayConstructor>(constructor)->Dimensions.Get());
            g.NodeKeyword(u"(", n);
            // An empty dimension list still gets its parentheses, because only the list between
            // them depends on this test.
            if (!IsEmptySequence(dims)) g.List(dims, ListItems::Nodes);
            g.Text(u")");
        } else {
            g.Son(constructor);
        }
    }
    CSequence* subs = AsSequence(n.SubAllocates.Get());
    // Testing the count first keeps a comma from being left at the end when there is no item to
    // follow it.
    if (LiveCount(subs) > 0) {
        g.Text(u",");
        g.List(subs, ListItems::Nodes);
    }
}

void WriteCompoundBody(GenSink& g, CpliCompound& compound, BodyWalk walk) {
    CSequence* body = AsSequence(compound.Body.Get());
    g.OnText([&](OutText& out) {
        if (!IsEmptySequence(body) && out.Type() != OutText::Plain) out.SetCurrentOffset(DominantColumn(body));
    });
    // A Direct walk is skipped for a sink that writes no text, while the AsSons walk hands the
    // entries to every sink.
    if (!body || (walk == BodyWalk::Direct && !g.WritesText())) return;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next()) {
        if (!entry->Get()) continue;
        if (walk == BodyWalk::Direct)
            g.Direct(RefToCpliNode(entry));
        else
            g.Son(RefToCpliNode(entry));
    }
}

void DescribeCpliCompound(GenSink& g, CpliCompound& n) { WriteCompoundBody(g, n, BodyWalk::AsSons); }
