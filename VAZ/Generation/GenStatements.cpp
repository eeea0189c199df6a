// Generators of statements and bodies written by hand.
#include "VAZ/Nodes/GeneratedGen.h"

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
            if (!IsEmptySequence(dims)) g.List(dims, ListItems::Nodes);
            g.Text(u")");
        } else {
            g.Son(constructor);
        }
    }
    CSequence* subs = AsSequence(n.SubAllocates.Get());
    if (LiveCount(subs) > 0) {
        g.Text(u",");
        g.List(subs, ListItems::Nodes);
    }
}

// The body's statements, each bringing its own Begin and End; a layout
// writer is told the column most of them start in.
void DescribeCpliCompound(GenSink& g, CpliCompound& n) {
    CSequence* body = AsSequence(n.Body.Get());
    g.OnText([&](OutText& out) {
        if (!IsEmptySequence(body) && out.Type() != OutText::Plain) out.SetCurrentOffset(DominantColumn(body));
    });
    if (!body) return;
    for (NodeRef* entry = body->First(); entry; entry = entry->Next())
        if (entry->Get()) g.Son(RefToCpliNode(entry));
}
